#pragma once
/// The game window: its display state, the letterbox that maps the mouse back to logical pixels,
/// and the message pump that feeds the input state and the slots. `g_window` is the one object.

#include <kov/types.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace KOV {

/// What happened at the native window, in Windows virtual-key codes (mouse buttons 1, 2, 4).
enum class KC_WINDOW_EVENT_KIND : u8 {
    KEY_DOWN,     ///< m_code: the key (auto-repeat sends it again)
    KEY_UP,       ///< m_code: the key
    BUTTON_DOWN,  ///< m_code: 1 left, 2 right, 4 middle
    BUTTON_UP,    ///< m_code: 1 left, 2 right, 4 middle
    MOUSE_MOVE,   ///< m_x, m_y: the pointer in window pixels
    TEXT,         ///< m_char: one typed character; m_code 1 when part of an input method's commit
    FOCUS_GAINED,
    FOCUS_LOST,
    CLOSE,            ///< the user asked to close the window, or the window is gone
    RESIZED,          ///< the window or its drawable changed size
    POINTER_ENTERED,  ///< the pointer came into the window
    POINTER_LEFT,     ///< the pointer left the window
    EXPOSED,          ///< the window must be shown again: uncovered, mapped or repainted
};

/// One event of the native window.
struct KC_WINDOW_EVENT {
    KC_WINDOW_EVENT_KIND m_kind = KC_WINDOW_EVENT_KIND::MOUSE_MOVE;
    u32 m_code = 0;
    i32 m_x = 0;
    i32 m_y = 0;
    wchar_t m_char = 0;
};

/// A rectangle in desktop pixels, right and bottom excluded.
struct KC_RECT {
    i32 m_left = 0;
    i32 m_top = 0;
    i32 m_right = 0;
    i32 m_bottom = 0;
};

/// Where a window with a client area of width x height goes on `desktop` (the part of it windows
/// may take) when its frame is `frame` wide on each side: the client rectangle. The whole window,
/// frame and all, is centred on the desktop; where it cannot fit, its client area is made as large
/// as fits with the same shape (the picture is letterboxed into it), against the desktop's edges on
/// the side that ran out of room.
KC_RECT PlaceWindowOnDesktop(i32 width, i32 height, const KC_RECT& desktop, const KC_RECT& frame);

/// The native window and its event queue, made by the platform (SDL2) or by tests (scripted).
class KC_WINDOW_BACKEND {
public:
    virtual ~KC_WINDOW_BACKEND() = default;

    /// The desktop size in pixels.
    virtual void GetDesktopSize(i32& width, i32& height) = 0;
    /// Opens the window windowed with a client area of width x height; false when it cannot.
    virtual bool Open(const std::string& caption, i32 width, i32 height) = 0;
    /// A captioned window of that client size, centred on the desktop; on a desktop too small for
    /// it, the largest window of its shape that fits (PlaceWindowOnDesktop).
    virtual void SetWindowed(i32 width, i32 height) = 0;
    /// Borderless full screen; with `use_desktop_size` the picture keeps the desktop's size. False
    /// when the window could not be made full screen (it is then left as it was).
    virtual bool SetFullScreen(i32 width, i32 height, bool use_desktop_size) = 0;
    /// The windowed look: a caption (title bar and frame) or none, resizable by the user or not.
    virtual void SetStyle(bool caption, bool resizable) = 0;
    /// The window's size in the units of its mouse positions (points).
    virtual void GetWindowSize(i32& width, i32& height) = 0;
    /// The size in pixels of the picture drawn into the window (larger than the window on high DPI).
    virtual void GetDrawableSize(i32& width, i32& height) = 0;
    /// Holds the pointer inside `rect`; null lets it go.
    virtual void ClipCursor(const KC_RECT* rect) = 0;
    /// Sets the title (UTF-8).
    virtual void SetTitle(const std::string& title) = 0;
    /// Takes the next waiting event; false when none waits.
    virtual bool PollEvent(KC_WINDOW_EVENT& event) = 0;
};

/// The game window and its display state. Owns its backend.
class KC_WINDOW {
public:
    /// Takes the backend from the platform (none when no platform is installed).
    KC_WINDOW();
    /// Takes ownership of `backend`.
    explicit KC_WINDOW(std::unique_ptr<KC_WINDOW_BACKEND> backend);
    ~KC_WINDOW();

    /// Opens the window windowed at m_width x m_height with the caption (UTF-8); 1 always.
    i32 Create(std::string caption);
    /// Switches between windowed and full screen and updates the letterbox. When full screen cannot
    /// be had the window stays windowed (m_full_screen 0) and says so on stderr.
    void SetMode(i32 width, i32 height, bool full_screen, bool use_desktop_size);
    /// Reads the real drawable size and works out the letterbox that centres the logical screen in
    /// it, in any mode; hands the size to the renderer; in full screen clips the cursor to the picture.
    void UpdateLetterbox();
    /// The windowed look from m_has_caption and m_is_resizable (only when not full screen).
    void ApplyWindowedStyle();
    /// Turns the waiting events into the input state and the slots. Input that would hide an
    /// earlier change from the game (a release of a press it has not seen, a second typed
    /// character, a move away from a button that just changed) waits, with everything after it,
    /// for the next pump.
    void PumpMessages();
    /// Handles one event as the pump does, at once.
    void HandleEvent(const KC_WINDOW_EVENT& event);
    /// A window position (points) in logical pixels, through the letterbox.
    void MapMouse(i32 x, i32 y, i32& out_x, i32& out_y) const;
    /// Sets the window title.
    void SetTitle(const std::wstring& title);
    /// The native window, owned by this object; null when none could be made.
    KC_WINDOW_BACKEND* GetBackend() const { return m_backend.get(); }

    i32 m_width = 1024;
    i32 m_height = 768;
    u8 m_full_screen = 0;
    u8 m_has_caption = 1;
    u8 m_is_resizable = 0;
    u8 m_has_minimize_box = 1;
    u8 m_has_maximize_box = 0;
    f32 m_scale = 1.0f;
    f32 m_offset_x = 0.0f;
    f32 m_offset_y = 0.0f;
    u8 m_use_desktop_size = 0;
    i32 m_desktop_width = 0;
    i32 m_desktop_height = 0;
    i32 m_window_width = 0;     ///< the window's real size in points, read at every size change
    i32 m_window_height = 0;
    i32 m_drawable_width = 0;   ///< the drawable's real size in pixels, read at every size change
    i32 m_drawable_height = 0;
    bool m_open = false;
    bool m_pointer_inside = true;  ///< false from the pointer's leaving the window until it is back

    /// Events held back for the next pump, oldest first; a fixed ring, so pumping allocates nothing.
    static constexpr std::size_t kHeldCapacity = 256;

private:
    bool Defer(const KC_WINDOW_EVENT& event);
    void ReleaseHeld(bool& button_changed);

    std::unique_ptr<KC_WINDOW_BACKEND> m_backend;
    std::array<KC_WINDOW_EVENT, kHeldCapacity> m_held{};
    std::size_t m_held_first = 0;
    std::size_t m_held_count = 0;
};

/// The one window, made by InitEngine and deleted at the end of the run; null before and after.
extern KC_WINDOW* g_window;

}  // namespace KOV

// Also reachable unqualified, as code outside the namespace has used it from the start.
using KOV::g_window;
