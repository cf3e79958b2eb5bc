#include <kov/button.h>
#include <kov/input.h>
#include <kov/sprite.h>

#include "toolkit/toolkit_common.h"

namespace KOV {

namespace {

constexpr i32 kStripFrames = 5;
constexpr u8 kWentDown = 1;
constexpr u8 kReleased = 255;

struct MouseNow {
    bool hit = false;
    u8 left = 0;
    u8 right = 0;
};

MouseNow ReadMouse(const KC_HIT_AREA* area) {
    MouseNow now;
    if (g_input == nullptr) return now;
    now.hit = area->Contains(static_cast<f32>(g_input->m_mouse_x), static_cast<f32>(g_input->m_mouse_y));
    now.left = g_input->m_keys[1];
    now.right = g_input->m_keys[2];
    return now;
}

f32 TextureWidth(const KC_TEXTURE* t) {
    return t != nullptr ? static_cast<f32>(t->m_width) : 0.0f;
}
f32 TextureHeight(const KC_TEXTURE* t) {
    return t != nullptr ? static_cast<f32>(t->m_height) : 0.0f;
}

// Cuts the sprite's quad to w x h (truncated) and pivots the placement at its centre.
void CutToFrame(KC_SPRITE* sprite, KC_PLACEMENT* placement, f32 w, f32 h) {
    const f32 qw = static_cast<f32>(static_cast<i32>(w));
    const f32 qh = static_cast<f32>(static_cast<i32>(h));
    sprite->SetQuadSize(qw, qh);
    placement->m_pivot_x = qw * 0.5f;
    placement->m_pivot_y = qh * 0.5f;
}

}  // namespace

// ---- push button ----

KC_BUTTON::KC_BUTTON(KC_TEXTURE* texture, KC_PLACEMENT* placement, KC_HIT_SHAPE shape, f32 width,
                     f32 height) {
    if (placement == nullptr) {
        placement = new KC_PLACEMENT();
        m_owns_placement = 1;
    }
    m_placement = placement;
    m_sprite = new KC_SPRITE(texture, placement);
    if (shape == HIT_CIRCLE && height == 0.0f) height = width;
    const f32 w = width != 0.0f ? width : TextureWidth(texture) * 0.2f;
    const f32 h = height != 0.0f ? height : TextureHeight(texture);
    m_hit_area = new KC_HIT_AREA{shape, shape == HIT_CIRCLE ? w * 0.5f : w, h, placement};
    CutToFrame(m_sprite, placement, w, h);
    ShowFrame(BUTTON_NORMAL);
}

KC_BUTTON::~KC_BUTTON() {
    delete m_sprite;
    delete m_hit_area;
    if (m_owns_placement != 0) delete m_placement;
}

void KC_BUTTON::ShowFrame(i32 state) {
    m_sprite->SetFrame(kStripFrames, 1, state);
}

void KC_BUTTON::SetNormal() {
    m_state = BUTTON_NORMAL;
    ShowFrame(BUTTON_NORMAL);
}

void KC_BUTTON::SetDisabled() {
    m_state = BUTTON_DISABLED;
    ShowFrame(BUTTON_DISABLED);
}

void KC_BUTTON::SetPosition(f32 x, f32 y) {
    m_placement->SetPosition(x, y, 0.0f);
}

KC_POINT KC_BUTTON::GetPosition() const {
    return KC_POINT(m_placement->m_x, m_placement->m_y);
}

void KC_BUTTON::Leave() {
    m_state = BUTTON_NORMAL;
    m_left_down = 0;
    m_right_down = 0;
    toolkit::Fire(m_on_leave);
}

i32 KC_BUTTON::UpdateNormal(bool hit, u8 left) {
    if (!hit) return 0;
    // The new frame shows from the next update on.
    m_state = BUTTON_HOVER;
    toolkit::Fire(m_on_enter);
    if (left != kWentDown) return 1;
    m_left_down = 1;
    m_state = BUTTON_PRESSED;
    toolkit::Fire(m_on_down);
    return 2;
}

i32 KC_BUTTON::UpdateHover(bool hit, u8 left, u8 right) {
    if (!hit) {
        Leave();
    } else {
        if (left == kWentDown) {
            m_left_down = 1;
            m_state = BUTTON_PRESSED;
            toolkit::Fire(m_on_down);
        }
        if (right == kWentDown) {
            m_right_down = 1;
            m_state = BUTTON_PRESSED;
            toolkit::Fire(m_on_down);
        }
    }
    ShowFrame(m_state);
    return 0;
}

i32 KC_BUTTON::UpdatePressed(bool hit, u8 left, u8 right) {
    if (!hit) {
        Leave();
    } else if (m_left_down != 0 && left == kReleased) {
        m_left_down = 0;
        m_state = BUTTON_HOVER;
        ShowFrame(BUTTON_HOVER);
        if (m_right_down == 0) toolkit::Fire(m_on_click);
        return KC_RESULT_CLICKED;
    } else if (m_right_down != 0 && right == kReleased) {
        // A right click reports a click like a left one.
        m_right_down = 0;
        m_state = BUTTON_HOVER;
        ShowFrame(BUTTON_HOVER);
        if (m_left_down == 0) toolkit::Fire(m_on_right_click);
        return KC_RESULT_CLICKED;
    }
    ShowFrame(m_state);
    return 0;
}

i32 KC_BUTTON::Update() {
    const MouseNow now = ReadMouse(m_hit_area);
    switch (m_state) {
        case BUTTON_NORMAL:
            return UpdateNormal(now.hit, now.left);
        case BUTTON_HOVER:
            return UpdateHover(now.hit, now.left, now.right);
        case BUTTON_PRESSED:
            return UpdatePressed(now.hit, now.left, now.right);
        default:
            return 0;
    }
}

// ---- checkbox ----

KC_TOGGLE_BUTTON::KC_TOGGLE_BUTTON(KC_TEXTURE* texture) {
    m_placement = new KC_PLACEMENT();
    m_sprite = new KC_SPRITE(texture, m_placement);
    const f32 w = TextureWidth(texture) * 0.2f;
    const f32 h = TextureHeight(texture);
    m_hit_area = new KC_HIT_AREA{HIT_RECT, w, h, m_placement};
    CutToFrame(m_sprite, m_placement, w, h);
    ShowFrame(BUTTON_NORMAL);
}

KC_TOGGLE_BUTTON::~KC_TOGGLE_BUTTON() {
    delete m_sprite;
    delete m_hit_area;
    delete m_placement;
}

void KC_TOGGLE_BUTTON::ShowFrame(i32 state) {
    m_sprite->SetFrame(kStripFrames, 1, state);
}

void KC_TOGGLE_BUTTON::HoverPresses(u8 left, u8 right) {
    if (left == kWentDown) {
        m_left_down = 1;
        m_state = BUTTON_PRESSED;
        toolkit::Fire(m_on_down);
    }
    if (right == kWentDown) {
        m_right_down = 1;
        m_state = BUTTON_PRESSED;
        toolkit::Fire(m_on_down);
    }
    ShowFrame(m_state);
}

i32 KC_TOGGLE_BUTTON::UpdateSelected(bool hit, u8 left, u8 right) {
    if (m_left_down != 0 && left == kReleased) {
        m_left_down = 0;
        if (m_right_down == 0) {
            m_state = BUTTON_HOVER;
            ShowFrame(BUTTON_HOVER);
            toolkit::Fire(m_on_click);
        }
        return KC_RESULT_CLICKED;
    }
    if (m_right_down != 0 && right == kReleased) {
        m_right_down = 0;
        if (m_left_down == 0) {
            m_state = BUTTON_HOVER;
            ShowFrame(BUTTON_HOVER);
            toolkit::Fire(m_on_right_click);
        }
        return KC_RESULT_CLICKED;
    }
    if (!hit) {
        m_hover = 0;
        m_left_down = 0;
        m_right_down = 0;
        return 0;
    }
    // Ticked: it follows the mouse through its flags without leaving the ticked state.
    m_hover = 1;
    if (left == kWentDown) {
        m_left_down = 1;
        toolkit::Fire(m_on_down);
    }
    if (right == kWentDown) {
        m_right_down = 1;
        toolkit::Fire(m_on_down);
    }
    return 0;
}

i32 KC_TOGGLE_BUTTON::Update() {
    const MouseNow now = ReadMouse(m_hit_area);
    switch (m_state) {
        case BUTTON_NORMAL:
            if (now.hit) {
                m_state = BUTTON_HOVER;
                toolkit::Fire(m_on_enter);
                ShowFrame(BUTTON_HOVER);
            }
            return 0;
        case BUTTON_PRESSED:
            if (m_left_down != 0 && now.left == kReleased) {
                m_left_down = 0;
                m_state = BUTTON_SELECTED;
                ShowFrame(BUTTON_SELECTED);
                if (m_right_down == 0) toolkit::Fire(m_on_click);
                return KC_RESULT_CLICKED;
            }
            if (m_right_down != 0 && now.right == kReleased) {
                m_right_down = 0;
                m_state = BUTTON_SELECTED;
                ShowFrame(BUTTON_SELECTED);
                if (m_left_down == 0) toolkit::Fire(m_on_right_click);
                return KC_RESULT_CLICKED;
            }
            [[fallthrough]];
        case BUTTON_HOVER:
            if (!now.hit) {
                m_state = BUTTON_NORMAL;
                m_left_down = 0;
                m_right_down = 0;
                toolkit::Fire(m_on_leave);
                ShowFrame(BUTTON_NORMAL);
            } else {
                HoverPresses(now.left, now.right);
            }
            return 0;
        case BUTTON_SELECTED:
            return UpdateSelected(now.hit, now.left, now.right);
        default:
            return 0;
    }
}

void KC_TOGGLE_BUTTON::Draw() {
    if (m_state != BUTTON_SELECTED) {
        m_sprite->DrawLocal();
        return;
    }
    const bool down = m_left_down != 0 || m_right_down != 0;
    ShowFrame(m_hover == 0 ? BUTTON_NORMAL : down ? BUTTON_PRESSED : BUTTON_HOVER);
    m_sprite->DrawLocal();
    ShowFrame(BUTTON_SELECTED);
    m_sprite->DrawLocal();
}

bool IsMouseInRect(f32 x, f32 y, f32 width, f32 height) {
    if (g_input == nullptr) return false;
    const f32 mx = static_cast<f32>(g_input->m_mouse_x);
    const f32 my = static_cast<f32>(g_input->m_mouse_y);
    return mx >= x && mx <= x + width && my >= y && my <= y + height;
}

}  // namespace KOV
