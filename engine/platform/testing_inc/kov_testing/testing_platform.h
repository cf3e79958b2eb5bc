#pragma once
/// The platform tests install: a manual clock, recorded sleeps and message boxes, and factories
/// through which each test plugs in the window backend, render device and audio device it needs.

#include <kov/platform.h>

#include <functional>
#include <string>
#include <vector>

namespace KOV {

/// A platform whose time moves only when a test (or a sleep) moves it.
class KC_TESTING_PLATFORM : public KC_PLATFORM {
public:
    struct MESSAGE {
        std::string caption;
        std::string text;
    };

    /// The manual clock; every read also moves it by `m_ms_per_read` (0 by default).
    u32 Milliseconds() override;
    /// Records the sleep and, with `m_sleep_advances`, moves the clock by it.
    void SleepMs(u32 ms) override;
    /// Records the box instead of showing it.
    void ShowMessage(const std::string& caption, const std::string& text) override;
    /// Records whether the system cursor is shown.
    void ShowSystemCursor(bool show) override { m_system_cursor_shown = show; }
    /// Counts the calls.
    void GiveBackFreedMemory() override { ++m_memory_given_back; }
    /// The factories' objects, or null when a test set none; the caller owns them.
    KC_WINDOW_BACKEND* CreateWindowBackend() override;
    KC_RENDER_DEVICE* CreateRenderDevice(KC_WINDOW_BACKEND* window) override;
    KC_AUDIO_DEVICE* CreateAudioDevice() override;

    /// Moves the clock on by `ms` (wraps at 2^32 like the real one).
    void Advance(u32 ms) { m_now += ms; }

    u32 m_now = 0;
    u32 m_ms_per_read = 0;
    bool m_sleep_advances = true;
    bool m_system_cursor_shown = true;
    int m_memory_given_back = 0;
    std::vector<u32> m_sleeps;
    std::vector<MESSAGE> m_messages;
    std::function<KC_WINDOW_BACKEND*()> m_make_window;
    std::function<KC_RENDER_DEVICE*(KC_WINDOW_BACKEND*)> m_make_render_device;
    std::function<KC_AUDIO_DEVICE*()> m_make_audio_device;
};

/// Installs a platform for the lifetime of this object and puts the previous one back after.
class KC_SCOPED_PLATFORM {
public:
    explicit KC_SCOPED_PLATFORM(KC_PLATFORM* platform) : m_previous(GetPlatform()) { SetPlatform(platform); }
    ~KC_SCOPED_PLATFORM() { SetPlatform(m_previous); }
    KC_SCOPED_PLATFORM(const KC_SCOPED_PLATFORM&) = delete;
    KC_SCOPED_PLATFORM& operator=(const KC_SCOPED_PLATFORM&) = delete;

private:
    KC_PLATFORM* m_previous;
};

}  // namespace KOV
