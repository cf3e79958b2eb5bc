#pragma once
/// A window backend for tests: events come from a script, and every display change is kept.

#include <kov/window.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace KOV {

/// The scripted native window. Tests queue events with the helpers and read what was asked of it.
class KC_SCRIPTED_WINDOW final : public KC_WINDOW_BACKEND {
public:
    /// A display change as the window saw it.
    struct MODE {
        bool m_full_screen = false;
        i32 m_width = 0;
        i32 m_height = 0;
        bool m_use_desktop_size = false;
    };

    explicit KC_SCRIPTED_WINDOW(i32 desktop_width = 1024, i32 desktop_height = 768)
        : m_desktop_width(desktop_width), m_desktop_height(desktop_height) {}

    void GetDesktopSize(i32& width, i32& height) override;
    bool Open(const std::string& caption, i32 width, i32 height) override;
    void SetWindowed(i32 width, i32 height) override;
    /// Takes the desktop's size, unless m_refuse_full_screen.
    bool SetFullScreen(i32 width, i32 height, bool use_desktop_size) override;
    void SetStyle(bool caption, bool resizable) override;
    void GetWindowSize(i32& width, i32& height) override;
    /// The window's size times m_pixels_per_point.
    void GetDrawableSize(i32& width, i32& height) override;
    void ClipCursor(const KC_RECT* rect) override;
    void SetTitle(const std::string& title) override { m_title = title; }
    bool PollEvent(KC_WINDOW_EVENT& event) override;

    KC_SCRIPTED_WINDOW& KeyDown(u32 code) { return Push({KC_WINDOW_EVENT_KIND::KEY_DOWN, code, 0, 0, 0}); }
    KC_SCRIPTED_WINDOW& KeyUp(u32 code) { return Push({KC_WINDOW_EVENT_KIND::KEY_UP, code, 0, 0, 0}); }
    KC_SCRIPTED_WINDOW& ButtonDown(u32 code) { return Push({KC_WINDOW_EVENT_KIND::BUTTON_DOWN, code, 0, 0, 0}); }
    KC_SCRIPTED_WINDOW& ButtonUp(u32 code) { return Push({KC_WINDOW_EVENT_KIND::BUTTON_UP, code, 0, 0, 0}); }
    KC_SCRIPTED_WINDOW& MouseMove(i32 x, i32 y) { return Push({KC_WINDOW_EVENT_KIND::MOUSE_MOVE, 0, x, y, 0}); }
    KC_SCRIPTED_WINDOW& Text(wchar_t c) { return Push({KC_WINDOW_EVENT_KIND::TEXT, 0, 0, 0, c}); }
    /// An input method's commit of several characters at once.
    KC_SCRIPTED_WINDOW& Commit(const std::wstring& text) {
        for (wchar_t c : text) Push({KC_WINDOW_EVENT_KIND::TEXT, text.size() > 1 ? 1u : 0u, 0, 0, c});
        return *this;
    }
    KC_SCRIPTED_WINDOW& Focus(bool gained) {
        return Push({gained ? KC_WINDOW_EVENT_KIND::FOCUS_GAINED : KC_WINDOW_EVENT_KIND::FOCUS_LOST, 0, 0, 0, 0});
    }
    KC_SCRIPTED_WINDOW& Close() { return Push({KC_WINDOW_EVENT_KIND::CLOSE, 0, 0, 0, 0}); }
    KC_SCRIPTED_WINDOW& Pointer(bool entered) {
        return Push({entered ? KC_WINDOW_EVENT_KIND::POINTER_ENTERED : KC_WINDOW_EVENT_KIND::POINTER_LEFT, 0,
                     0, 0, 0});
    }
    /// The window manager gives the window a new size (in points) and says so.
    KC_SCRIPTED_WINDOW& Resize(i32 width, i32 height) {
        m_window_width = width;
        m_window_height = height;
        return Push({KC_WINDOW_EVENT_KIND::RESIZED, 0, 0, 0, 0});
    }
    KC_SCRIPTED_WINDOW& Push(const KC_WINDOW_EVENT& event) {
        m_events.push_back(event);
        return *this;
    }

    i32 m_desktop_width;
    i32 m_desktop_height;
    bool m_fail_open = false;
    bool m_refuse_full_screen = false;
    i32 m_pixels_per_point = 1;  ///< 2 for a high-DPI display
    i32 m_window_width = 0;
    i32 m_window_height = 0;
    bool m_has_caption = false;
    bool m_is_resizable = false;
    bool m_open = false;
    std::string m_caption;
    std::string m_title;
    std::vector<MODE> m_modes;
    std::optional<KC_RECT> m_clip;  ///< empty when the pointer is free
    std::deque<KC_WINDOW_EVENT> m_events;
};

}  // namespace KOV
