#include <kov/callback.h>
#include <kov/input.h>
#include <kov/platform.h>
#include <kov/window.h>

#include <pugixml.hpp>

#include <algorithm>

namespace KOV {

KC_WINDOW* g_window = nullptr;

namespace {

KC_WINDOW_BACKEND* BackendFromPlatform() {
    KC_PLATFORM* platform = GetPlatform();
    return platform != nullptr ? platform->CreateWindowBackend() : nullptr;
}

// One handler per event kind: what the pump writes into the input state or which slot fires.
using EVENT_HANDLER = void (*)(const KC_WINDOW& window, const KC_WINDOW_EVENT& event);

void OnKeyDown(const KC_WINDOW&, const KC_WINDOW_EVENT& e) {
    if (e.m_code == KEY_SHIFT)
        g_input->OnShiftDown();
    else
        g_input->OnKeyDown(e.m_code);
}
void OnKeyUp(const KC_WINDOW&, const KC_WINDOW_EVENT& e) {
    if (e.m_code == KEY_SHIFT)
        g_input->OnShiftUp();
    else
        g_input->OnKeyUp(e.m_code);
}
void OnButtonDown(const KC_WINDOW&, const KC_WINDOW_EVENT& e) { g_input->OnMouseButtonDown(e.m_code); }
void OnButtonUp(const KC_WINDOW&, const KC_WINDOW_EVENT& e) { g_input->OnMouseButtonUp(e.m_code); }
void OnMouseMove(const KC_WINDOW& window, const KC_WINDOW_EVENT& e) {
    i32 x = 0, y = 0;
    window.MapMouse(e.m_x, e.m_y, x, y);
    g_input->OnMouseMove(x, y);
}
void OnText(const KC_WINDOW&, const KC_WINDOW_EVENT& e) { g_input->OnChar(e.m_char); }
void OnFocusGained(const KC_WINDOW&, const KC_WINDOW_EVENT&) { FireSlot(g_on_focus_gained); }
void OnFocusLost(const KC_WINDOW&, const KC_WINDOW_EVENT&) { FireSlot(g_on_focus_lost); }
// Closing only asks the game to quit; the window stays.
void OnClose(const KC_WINDOW&, const KC_WINDOW_EVENT&) { FireSlot(g_on_quit); }

struct EVENT_ROUTE {
    EVENT_HANDLER m_handler;
    bool m_needs_input;
};

constexpr EVENT_ROUTE kRoutes[] = {
    {OnKeyDown, true},   {OnKeyUp, true},        {OnButtonDown, true}, {OnButtonUp, true}, {OnMouseMove, true},
    {OnText, true},      {OnFocusGained, false}, {OnFocusLost, false}, {OnClose, false},
};
static_assert(std::size(kRoutes) == static_cast<std::size_t>(KC_WINDOW_EVENT_KIND::CLOSE) + 1);

}  // namespace

KC_WINDOW::KC_WINDOW() : KC_WINDOW(std::unique_ptr<KC_WINDOW_BACKEND>(BackendFromPlatform())) {}

KC_WINDOW::KC_WINDOW(std::unique_ptr<KC_WINDOW_BACKEND> backend) : m_backend(std::move(backend)) {
    if (m_backend) m_backend->GetDesktopSize(m_desktop_width, m_desktop_height);
}

KC_WINDOW::~KC_WINDOW() = default;

i32 KC_WINDOW::Create(std::string caption) {
    if (!m_backend) return KC_RESULT_OK;
    m_open = m_backend->Open(caption, m_width, m_height);
    if (!m_open) return KC_RESULT_OK;
    ApplyWindowedStyle();
    SetMode(m_width, m_height, m_full_screen != 0, m_use_desktop_size != 0);
    return KC_RESULT_OK;
}

void KC_WINDOW::SetMode(i32 width, i32 height, bool full_screen, bool use_desktop_size) {
    m_width = width;
    m_height = height;
    m_full_screen = full_screen ? 1 : 0;
    m_use_desktop_size = use_desktop_size ? 1 : 0;
    if (m_backend && m_open) {
        if (full_screen) {
            m_backend->SetFullScreen(width, height, use_desktop_size);
        } else {
            ApplyWindowedStyle();
            m_backend->SetWindowed(width, height);
            m_backend->ClipCursor(nullptr);
        }
    }
    UpdateLetterbox();
}

void KC_WINDOW::UpdateLetterbox() {
    if (m_full_screen == 0) return;
    if (m_width != m_desktop_width || m_height != m_desktop_height) {
        const f32 dw = static_cast<f32>(m_desktop_width);
        const f32 dh = static_cast<f32>(m_desktop_height);
        m_scale = std::min(dw / static_cast<f32>(m_width), dh / static_cast<f32>(m_height));
        m_offset_x = (dw - static_cast<f32>(m_width) * m_scale) * 0.5f;
        m_offset_y = (dh - static_cast<f32>(m_height) * m_scale) * 0.5f;
        const KC_RECT clip{static_cast<i32>(m_offset_x), static_cast<i32>(m_offset_y),
                           static_cast<i32>(dw - m_offset_x), static_cast<i32>(dh - m_offset_y)};
        if (m_backend && m_open) m_backend->ClipCursor(&clip);
    } else {
        m_scale = 1.0f;
        m_offset_x = 0.0f;
        m_offset_y = 0.0f;
        if (m_backend && m_open) m_backend->ClipCursor(nullptr);
    }
}

// A native window has one captioned look; the style flags stay for the options that read them.
void KC_WINDOW::ApplyWindowedStyle() {}

void KC_WINDOW::PumpMessages() {
    if (!m_backend) return;
    KC_WINDOW_EVENT event;
    while (m_backend->PollEvent(event)) HandleEvent(event);
}

void KC_WINDOW::HandleEvent(const KC_WINDOW_EVENT& event) {
    const std::size_t kind = static_cast<std::size_t>(event.m_kind);
    if (kind >= std::size(kRoutes)) return;
    const EVENT_ROUTE& route = kRoutes[kind];
    if (route.m_needs_input && g_input == nullptr) return;
    route.m_handler(*this, event);
}

void KC_WINDOW::MapMouse(i32 x, i32 y, i32& out_x, i32& out_y) const {
    if (m_full_screen != 0 && m_use_desktop_size != 0 && m_scale != 0.0f) {
        out_x = static_cast<i32>((static_cast<f32>(x) - m_offset_x) / m_scale);
        out_y = static_cast<i32>((static_cast<f32>(y) - m_offset_y) / m_scale);
        return;
    }
    out_x = x;
    out_y = y;
}

void KC_WINDOW::SetTitle(const std::wstring& title) {
    if (m_backend) m_backend->SetTitle(pugi::as_utf8(title));
}

}  // namespace KOV
