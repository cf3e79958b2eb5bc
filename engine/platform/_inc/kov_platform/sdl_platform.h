#pragma once
/// The real platform: SDL2's clock and sleep, the SDL window, the OpenGL device and OpenAL.

#include <kov/platform.h>

#include <functional>
#include <string>

namespace KOV {

/// The services of a Linux desktop through SDL2, OpenGL and OpenAL Soft.
class KC_SDL_PLATFORM : public KC_PLATFORM {
public:
    using MESSAGE_BOX = std::function<void(const std::string& caption, const std::string& text)>;

    KC_SDL_PLATFORM();
    /// Quits SDL: whatever it still holds (the display connection, its signal handlers) goes.
    ~KC_SDL_PLATFORM() override;

    u32 Milliseconds() override;
    void SleepMs(u32 ms) override;
    /// Goes through `m_message_box` (replaceable); by default a modal SDL box, or "caption: text"
    /// on stderr when KOV_MESSAGE_BOX=stderr or there is no display (a box under Xvfb waits forever).
    void ShowMessage(const std::string& caption, const std::string& text) override;
    /// True unless messages go to stderr (MessagesGoToStderr).
    bool ShowsBoxes() const override;
    void ShowSystemCursor(bool show) override;
    /// glibc's malloc_trim: the free pages inside the heap go back too, not only its top.
    void GiveBackFreedMemory() override;
    KC_WINDOW_BACKEND* CreateWindowBackend() override;
    KC_RENDER_DEVICE* CreateRenderDevice(KC_WINDOW_BACKEND* window) override;
    KC_AUDIO_DEVICE* CreateAudioDevice() override;

    MESSAGE_BOX m_message_box;
};

/// Prints "caption: text" and a line break on stderr.
void PrintMessageToStderr(const std::string& caption, const std::string& text);
/// True when boxes must not wait for a click: KOV_MESSAGE_BOX=stderr, no X11 or Wayland display,
/// or the display connection lost.
bool MessagesGoToStderr();

}  // namespace KOV
