#include <kov/callback.h>
#include <kov/input.h>
#include <kov/platform.h>
#include <kov/render.h>
#include <kov/window.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>

namespace KOV {

KC_WINDOW* g_window = nullptr;

namespace {

KC_WINDOW_BACKEND* BackendFromPlatform() {
    KC_PLATFORM* platform = GetPlatform();
    return platform != nullptr ? platform->CreateWindowBackend() : nullptr;
}

// One handler per event kind: what the pump writes into the input state or which slot fires.
using EVENT_HANDLER = void (*)(KC_WINDOW& window, const KC_WINDOW_EVENT& event);

void OnKeyDown(KC_WINDOW&, const KC_WINDOW_EVENT& e) {
    if (e.m_code == KEY_SHIFT)
        g_input->OnShiftDown();
    else
        g_input->OnKeyDown(e.m_code);
}
void OnKeyUp(KC_WINDOW&, const KC_WINDOW_EVENT& e) {
    if (e.m_code == KEY_SHIFT)
        g_input->OnShiftUp();
    else
        g_input->OnKeyUp(e.m_code);
}
void OnButtonDown(KC_WINDOW&, const KC_WINDOW_EVENT& e) { g_input->OnMouseButtonDown(e.m_code); }
void OnButtonUp(KC_WINDOW&, const KC_WINDOW_EVENT& e) { g_input->OnMouseButtonUp(e.m_code); }
void OnMouseMove(KC_WINDOW& window, const KC_WINDOW_EVENT& e) {
    // A move inside says the pointer is there; a held button also reports moves outside.
    if (window.m_window_width <= 0 || window.m_window_height <= 0 ||
        (e.m_x >= 0 && e.m_y >= 0 && e.m_x < window.m_window_width && e.m_y < window.m_window_height))
        window.m_pointer_inside = true;
    i32 x = 0, y = 0;
    window.MapMouse(e.m_x, e.m_y, x, y);
    g_input->OnMouseMove(x, y);
}
void OnText(KC_WINDOW&, const KC_WINDOW_EVENT& e) { g_input->OnChar(e.m_char, e.m_code != 0); }
void OnFocusGained(KC_WINDOW&, const KC_WINDOW_EVENT&) { FireSlot(g_on_focus_gained); }
void OnFocusLost(KC_WINDOW&, const KC_WINDOW_EVENT&) { FireSlot(g_on_focus_lost); }
// Closing only asks the game to quit; the window stays.
void OnClose(KC_WINDOW&, const KC_WINDOW_EVENT&) { FireSlot(g_on_quit); }
// The window may hold a picture of the new size only a frame or two later: frames go whole meanwhile.
void OnResized(KC_WINDOW& window, const KC_WINDOW_EVENT&) {
    window.UpdateLetterbox();
    if (g_render != nullptr) g_render->DoubtSize();
}
void OnPointerEntered(KC_WINDOW& window, const KC_WINDOW_EVENT&) { window.m_pointer_inside = true; }
void OnPointerLeft(KC_WINDOW& window, const KC_WINDOW_EVENT&) { window.m_pointer_inside = false; }
// The window lost what it showed, though the frame's calls are the same: the next frame shows whole.
void OnExposed(KC_WINDOW&, const KC_WINDOW_EVENT&) {
    if (g_render != nullptr) g_render->ForcePresent();
}

struct EVENT_ROUTE {
    EVENT_HANDLER m_handler;
    bool m_needs_input;
};

constexpr EVENT_ROUTE kRoutes[] = {
    {OnKeyDown, true},   {OnKeyUp, true},        {OnButtonDown, true}, {OnButtonUp, true}, {OnMouseMove, true},
    {OnText, true},      {OnFocusGained, false}, {OnFocusLost, false}, {OnClose, false},
    {OnResized, false},  {OnPointerEntered, false}, {OnPointerLeft, false}, {OnExposed, false},
};
static_assert(std::size(kRoutes) == static_cast<std::size_t>(KC_WINDOW_EVENT_KIND::EXPOSED) + 1);

// The key byte a key or button event changes (Shift's own byte for Shift).
u8 KeyByte(const KC_WINDOW_EVENT& e) { return g_input->m_keys[e.m_code & 0xFFu]; }

// True when handling the event now would overwrite what the game has not seen yet: a release of a
// key pressed since the last update, a press of one released since it, a second typed character,
// or a move away from where a button changed in this pump (the button is judged where it changed).
bool WouldHideInput(const KC_WINDOW_EVENT& e, bool button_changed) {
    if (g_input == nullptr) return false;
    switch (e.m_kind) {
        case KC_WINDOW_EVENT_KIND::MOUSE_MOVE: return button_changed;
        case KC_WINDOW_EVENT_KIND::KEY_UP:
        case KC_WINDOW_EVENT_KIND::BUTTON_UP: return KeyByte(e) == KEY_STATE_PRESSED;
        case KC_WINDOW_EVENT_KIND::KEY_DOWN:
        case KC_WINDOW_EVENT_KIND::BUTTON_DOWN: return KeyByte(e) == KEY_STATE_RELEASED;
        case KC_WINDOW_EVENT_KIND::TEXT: return g_input->m_chars[0] != L'\0';
        default: return false;
    }
}

// The pointer's coming and going keeps its place among the moves.
bool IsInput(const KC_WINDOW_EVENT& e) {
    return e.m_kind <= KC_WINDOW_EVENT_KIND::TEXT || e.m_kind == KC_WINDOW_EVENT_KIND::POINTER_ENTERED ||
           e.m_kind == KC_WINDOW_EVENT_KIND::POINTER_LEFT;
}
bool IsButton(const KC_WINDOW_EVENT& e) {
    return e.m_kind == KC_WINDOW_EVENT_KIND::BUTTON_DOWN || e.m_kind == KC_WINDOW_EVENT_KIND::BUTTON_UP;
}

}  // namespace

KC_RECT PlaceWindowOnDesktop(i32 width, i32 height, const KC_RECT& desktop, const KC_RECT& frame) {
    const i32 desktop_w = desktop.m_right - desktop.m_left;
    const i32 desktop_h = desktop.m_bottom - desktop.m_top;
    const i32 frame_w = frame.m_left + frame.m_right;
    const i32 frame_h = frame.m_top + frame.m_bottom;
    const i32 room_w = std::max(desktop_w - frame_w, 1);
    const i32 room_h = std::max(desktop_h - frame_h, 1);
    i32 w = std::max(width, 1);
    i32 h = std::max(height, 1);
    if (w > room_w || h > room_h) {
        // The side that runs out of room first decides; the other keeps the game's shape.
        const bool wide = static_cast<i64>(room_w) * h <= static_cast<i64>(room_h) * w;
        const i32 fitted_w = wide ? room_w : static_cast<i32>(static_cast<i64>(room_h) * w / h);
        const i32 fitted_h = wide ? static_cast<i32>(static_cast<i64>(room_w) * h / w) : room_h;
        w = std::max(fitted_w, 1);
        h = std::max(fitted_h, 1);
    }
    const i32 left = desktop.m_left + std::max(desktop_w / 2 - (w + frame_w) / 2, 0) + frame.m_left;
    const i32 top = desktop.m_top + std::max(desktop_h / 2 - (h + frame_h) / 2, 0) + frame.m_top;
    return KC_RECT{left, top, left + w, top + h};
}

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
    // Between full screen and window the window is mapped anew, maybe at another size and place:
    // what it showed is gone even where the frame's calls stay the same.
    if (g_render != nullptr) g_render->Force(KC_FORCE_MODE_SWITCH);
    m_width = width;
    m_height = height;
    m_full_screen = full_screen ? 1 : 0;
    m_use_desktop_size = use_desktop_size ? 1 : 0;
    if (m_backend && m_open) {
        if (full_screen && !m_backend->SetFullScreen(width, height, use_desktop_size)) {
            std::fprintf(stderr, "Full screen is not available on this display; the game stays in a window.\n");
            std::fflush(stderr);
            m_full_screen = 0;
        }
        if (m_full_screen == 0) {
            ApplyWindowedStyle();
            m_backend->SetWindowed(width, height);
            m_backend->ClipCursor(nullptr);
        }
    }
    UpdateLetterbox();
}

void KC_WINDOW::UpdateLetterbox() {
    m_window_width = m_drawable_width = m_width;
    m_window_height = m_drawable_height = m_height;
    if (m_backend && m_open) {
        m_backend->GetWindowSize(m_window_width, m_window_height);
        m_backend->GetDrawableSize(m_drawable_width, m_drawable_height);
    }
    const bool sized = m_drawable_width > 0 && m_drawable_height > 0 && m_width > 0 && m_height > 0;
    if (sized && (m_drawable_width != m_width || m_drawable_height != m_height)) {
        const f32 dw = static_cast<f32>(m_drawable_width);
        const f32 dh = static_cast<f32>(m_drawable_height);
        m_scale = std::min(dw / static_cast<f32>(m_width), dh / static_cast<f32>(m_height));
        m_offset_x = (dw - static_cast<f32>(m_width) * m_scale) * 0.5f;
        m_offset_y = (dh - static_cast<f32>(m_height) * m_scale) * 0.5f;
    } else {
        m_scale = 1.0f;
        m_offset_x = 0.0f;
        m_offset_y = 0.0f;
    }
    if (m_backend && m_open) {
        if (m_full_screen != 0 && m_scale != 1.0f) {
            // The clip is in window points; the letterbox is in drawable pixels.
            const f32 px = m_window_width > 0 ? static_cast<f32>(m_drawable_width) / static_cast<f32>(m_window_width) : 1;
            const f32 py =
                m_window_height > 0 ? static_cast<f32>(m_drawable_height) / static_cast<f32>(m_window_height) : 1;
            const KC_RECT clip{static_cast<i32>(m_offset_x / px), static_cast<i32>(m_offset_y / py),
                               static_cast<i32>((static_cast<f32>(m_drawable_width) - m_offset_x) / px),
                               static_cast<i32>((static_cast<f32>(m_drawable_height) - m_offset_y) / py)};
            m_backend->ClipCursor(&clip);
        } else {
            m_backend->ClipCursor(nullptr);
        }
    }
    if (g_render != nullptr) g_render->ResizeBackBuffer();
}

void KC_WINDOW::ApplyWindowedStyle() {
    if (m_full_screen != 0 || !m_backend || !m_open) return;
    m_backend->SetStyle(m_has_caption != 0, m_is_resizable != 0);
}

bool KC_WINDOW::Defer(const KC_WINDOW_EVENT& event) {
    if (m_held_count == kHeldCapacity) return false;  // a flood: handled at once, as without holding
    m_held[(m_held_first + m_held_count) % kHeldCapacity] = event;
    ++m_held_count;
    return true;
}

void KC_WINDOW::ReleaseHeld(bool& button_changed) {
    while (m_held_count > 0) {
        const KC_WINDOW_EVENT event = m_held[m_held_first];
        if (WouldHideInput(event, button_changed)) return;  // waits one more update
        m_held_first = (m_held_first + 1) % kHeldCapacity;
        --m_held_count;
        button_changed |= IsButton(event);
        HandleEvent(event);
    }
}

void KC_WINDOW::PumpMessages() {
    if (!m_backend) return;
    bool button_changed = false;
    ReleaseHeld(button_changed);
    KC_WINDOW_EVENT event;
    while (m_backend->PollEvent(event)) {
        // Input keeps its order: once one event waits, the later ones wait behind it.
        if (IsInput(event) && (m_held_count > 0 || WouldHideInput(event, button_changed)) && Defer(event)) continue;
        button_changed |= IsButton(event);
        HandleEvent(event);
    }
}

void KC_WINDOW::HandleEvent(const KC_WINDOW_EVENT& event) {
    const std::size_t kind = static_cast<std::size_t>(event.m_kind);
    if (kind >= std::size(kRoutes)) return;
    const EVENT_ROUTE& route = kRoutes[kind];
    if (route.m_needs_input && g_input == nullptr) return;
    route.m_handler(*this, event);
}

void KC_WINDOW::MapMouse(i32 x, i32 y, i32& out_x, i32& out_y) const {
    f32 px = static_cast<f32>(x);
    f32 py = static_cast<f32>(y);
    // Points to drawable pixels (they differ on high-DPI displays).
    if (m_window_width > 0 && m_window_height > 0 && m_drawable_width > 0 && m_drawable_height > 0) {
        px = px * static_cast<f32>(m_drawable_width) / static_cast<f32>(m_window_width);
        py = py * static_cast<f32>(m_drawable_height) / static_cast<f32>(m_window_height);
    }
    const f32 scale = m_scale != 0.0f ? m_scale : 1.0f;
    out_x = static_cast<i32>((px - m_offset_x) / scale);
    out_y = static_cast<i32>((py - m_offset_y) / scale);
}

void KC_WINDOW::SetTitle(const std::wstring& title) {
    if (m_backend) m_backend->SetTitle(pugi::as_utf8(title));
}

}  // namespace KOV
