#include <kov/platform.h>
#include <kov/window.h>

KOV::KC_WINDOW* g_window = nullptr;

namespace KOV {

namespace {
KC_WINDOW_BACKEND* BackendFromPlatform() {
    KC_PLATFORM* platform = GetPlatform();
    return platform != nullptr ? platform->CreateWindowBackend() : nullptr;
}
}  // namespace

KC_WINDOW::KC_WINDOW() : KC_WINDOW(std::unique_ptr<KC_WINDOW_BACKEND>(BackendFromPlatform())) {}

KC_WINDOW::KC_WINDOW(std::unique_ptr<KC_WINDOW_BACKEND> backend) : m_backend(std::move(backend)) {
    if (m_backend) m_backend->GetDesktopSize(m_desktop_width, m_desktop_height);
}

KC_WINDOW::~KC_WINDOW() = default;

i32 KC_WINDOW::Create(std::string caption) {
    if (m_backend) m_open = m_backend->Open(caption, m_width, m_height);
    return KC_RESULT_OK;
}
void KC_WINDOW::SetMode(i32 width, i32 height, bool full_screen, bool use_desktop_size) {
    m_width = width;
    m_height = height;
    m_full_screen = full_screen ? 1 : 0;
    m_use_desktop_size = use_desktop_size ? 1 : 0;
}
void KC_WINDOW::UpdateLetterbox() {}
void KC_WINDOW::ApplyWindowedStyle() {}
void KC_WINDOW::PumpMessages() {
    if (!m_backend) return;
    KC_WINDOW_EVENT event;
    while (m_backend->PollEvent(event)) HandleEvent(event);
}
void KC_WINDOW::HandleEvent(const KC_WINDOW_EVENT&) {}
void KC_WINDOW::MapMouse(i32 x, i32 y, i32& out_x, i32& out_y) const {
    out_x = x;
    out_y = y;
}
void KC_WINDOW::SetTitle(const std::wstring&) {}

}  // namespace KOV
