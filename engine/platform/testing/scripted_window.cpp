/*
 * Plays a window with nothing on the screen: its sizes, style, cursor clip and waiting events are
 * plain members. Open, SetWindowed and SetFullScreen add what was asked to m_modes and set the
 * size that GetWindowSize and GetDrawableSize work from. A refused Open or SetFullScreen returns
 * before it changes anything.
 */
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
    m_window_width = width;
    m_window_height = height;
    return true;
}

void KC_SCRIPTED_WINDOW::SetWindowed(i32 width, i32 height) {
    m_modes.push_back({false, width, height, false});
    m_window_width = width;
    m_window_height = height;
}

bool KC_SCRIPTED_WINDOW::SetFullScreen(i32 width, i32 height, bool use_desktop_size) {
    if (m_refuse_full_screen) return false;
    m_modes.push_back({true, width, height, use_desktop_size});
    // The window takes the desktop's size whatever was asked: 800 by 600 on a 1920 by 1080 desktop
    // is logged as 800 by 600 but measures 1920 by 1080.
    m_window_width = m_desktop_width;
    m_window_height = m_desktop_height;
    return true;
}

void KC_SCRIPTED_WINDOW::SetStyle(bool caption, bool resizable) {
    m_has_caption = caption;
    m_is_resizable = resizable;
}

void KC_SCRIPTED_WINDOW::GetWindowSize(i32& width, i32& height) {
    width = m_window_width;
    height = m_window_height;
}

void KC_SCRIPTED_WINDOW::GetDrawableSize(i32& width, i32& height) {
    width = m_window_width * m_pixels_per_point;
    height = m_window_height * m_pixels_per_point;
}

void KC_SCRIPTED_WINDOW::ClipCursor(const KC_RECT* rect) {
    if (rect != nullptr)
        m_clip = *rect;
    else
        m_clip.reset();
}

bool KC_SCRIPTED_WINDOW::PollEvent(KC_WINDOW_EVENT& event) {
    // An empty queue leaves event untouched.
    if (m_events.empty()) return false;
    event = m_events.front();
    m_events.pop_front();
    return true;
}

}  // namespace KOV
