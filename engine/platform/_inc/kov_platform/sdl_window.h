#pragma once
/// The SDL2 window: an OpenGL 2.1 compatibility window and its events in virtual-key codes.

#include <kov/window.h>

#include <deque>
#include <string>
#include <utility>

struct SDL_Window;
union SDL_Event;

namespace KOV {

/// The native window of the real platform. Owns its SDL window; the GL device draws into it.
class KC_SDL_WINDOW final : public KC_WINDOW_BACKEND {
public:
    KC_SDL_WINDOW();
    ~KC_SDL_WINDOW() override;
    KC_SDL_WINDOW(const KC_SDL_WINDOW&) = delete;
    KC_SDL_WINDOW& operator=(const KC_SDL_WINDOW&) = delete;

    void GetDesktopSize(i32& width, i32& height) override;
    bool Open(const std::string& caption, i32 width, i32 height) override;
    void SetWindowed(i32 width, i32 height) override;
    bool SetFullScreen(i32 width, i32 height, bool use_desktop_size) override;
    void SetStyle(bool caption, bool resizable) override;
    void GetWindowSize(i32& width, i32& height) override;
    void GetDrawableSize(i32& width, i32& height) override;
    void ClipCursor(const KC_RECT* rect) override;
    void SetTitle(const std::string& title) override;
    bool PollEvent(KC_WINDOW_EVENT& event) override;

    /// The SDL window, null until Open succeeds; owned by this object.
    SDL_Window* GetSdlWindow() const { return m_window; }

private:
    bool Translate(const SDL_Event& sdl, KC_WINDOW_EVENT& event);
    bool GetX11Size(i32& width, i32& height);
    /// Whether an X event of our window's was a new size (kept) or a repaint to ask for.
    bool TranslateX11Event(const SDL_Event& sdl, KC_WINDOW_EVENT& event);
    /// True once another client has destroyed the window.
    bool WindowGone();
    bool CoversDesktop();
    /// Puts the window whole on the desktop at the windowed size asked for, with the frame the
    /// window manager has said; unless `always`, a window already there is left alone.
    void PlaceWindowed(bool always);
    void QueueText(const char* utf8);

    bool m_video = false;
    bool m_has_caption = true;
    bool m_is_resizable = false;
    bool m_gone_told = false;  ///< the window's destruction from outside was reported as a close
    SDL_Window* m_window = nullptr;
    bool m_x11_size_known = false;  ///< the two below hold the server's size (asked once, then from events)
    i32 m_x11_width = 0;
    i32 m_x11_height = 0;
    i32 m_windowed_width = 0;  ///< the client size asked for while windowed; 0 in full screen
    i32 m_windowed_height = 0;
    std::deque<std::pair<wchar_t, bool>> m_pending_text;  ///< character, part of a commit
};

/// True once the X server has gone or closed the connection (the run is then ending): from then on
/// the window, the platform and the GL device call neither X nor GL.
bool DisplayLost();

/// True when the video start reached no display (none named, or its server refused or closed the
/// connection): a box would not show either.
bool NoDisplay();

/// Ends the run as the loss of the display does: the exit save, one line on stderr and the
/// display-lost status, with no X or GL call on the way.
[[noreturn]] void EndRunForLostDisplay();

/// The socket of the game window's X connection, or -1 (no window on X11, or the display lost).
int DisplayConnection();

/// Hides the game window while it shows nothing of the game (no GL context is current): the box
/// of a start that found no usable OpenGL shows alone.
void HideBlankWindow();

}  // namespace KOV
