#include <kov_testing/scripted_window.h>

namespace KOV {

void KC_SCRIPTED_WINDOW::GetDesktopSize(i32& width, i32& height) {
    width = m_desktop_width;
    height = m_desktop_height;
}

bool KC_SCRIPTED_WINDOW::Open(const std::string& caption, i32 width, i32 height) {
    if (m_fail_open) return false;
    m_open = true;
    m_caption = caption;
    m_title = caption;
    m_modes.push_back({false, width, height, false});
    return true;
}

void KC_SCRIPTED_WINDOW::SetWindowed(i32 width, i32 height) { m_modes.push_back({false, width, height, false}); }

void KC_SCRIPTED_WINDOW::SetFullScreen(i32 width, i32 height, bool use_desktop_size) {
    m_modes.push_back({true, width, height, use_desktop_size});
}

void KC_SCRIPTED_WINDOW::ClipCursor(const KC_RECT* rect) {
    if (rect != nullptr)
        m_clip = *rect;
    else
        m_clip.reset();
}

bool KC_SCRIPTED_WINDOW::PollEvent(KC_WINDOW_EVENT& event) {
    if (m_events.empty()) return false;
    event = m_events.front();
    m_events.pop_front();
    return true;
}

}  // namespace KOV
