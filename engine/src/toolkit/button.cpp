/*
 * Runs a push button and a checkbox whose looks are the frames of one texture strip, picked by
 * state. Each Update takes one reading of the mouse and hands it to the handler for the current
 * state, which moves m_state, fires the hooks and chooses the frame. A click takes two steps: a
 * press over the control sets that button's Down flag, and a later release counts only if the flag
 * is set. The base class holds the sprite, the hit area and the placement they share.
 */
#include <kov/button.h>
#include <kov/input.h>
#include <kov/screen_record.h>
#include <kov/sprite.h>

#include "toolkit/toolkit_common.h"

namespace KOV {

namespace {

constexpr i32 kStripFrames = 5;
// Only these two key values are acted on; any other leaves the Down flags as they are.
constexpr u8 kWentDown = 1;
constexpr u8 kReleased = 255;

f32 TextureWidth(const KC_TEXTURE* t) {
    return t != nullptr ? static_cast<f32>(t->m_width) : 0.0f;
}
f32 TextureHeight(const KC_TEXTURE* t) {
    return t != nullptr ? static_cast<f32>(t->m_height) : 0.0f;
}

}  // namespace

// ---- shared parts ----

KC_BUTTON_BASE::KC_BUTTON_BASE(KC_TEXTURE* texture, KC_PLACEMENT* placement, KC_HIT_SHAPE shape, f32 w, f32 h,
                               f32 hit_w, f32 hit_h) {
    // A placement passed in stays the caller's and must outlive the button. Only one made here is
    // deleted by the destructor.
    if (placement == nullptr) {
        placement = new KC_PLACEMENT();
        m_owns_placement = 1;
    }
    m_placement = placement;
    m_sprite = new KC_SPRITE(texture, placement);
    m_hit_area = new KC_HIT_AREA{shape, hit_w, hit_h, placement};
    // The quad is cut to whole pixels while the hit area keeps the exact size: a width of 51.2
    // draws 51 wide with its pivot at 25.5.
    const f32 qw = static_cast<f32>(static_cast<i32>(w));
    const f32 qh = static_cast<f32>(static_cast<i32>(h));
    m_sprite->SetQuadSize(qw, qh);
    // This overwrites the pivot of a caller's placement too, so its position means the middle of
    // the button.
    placement->m_pivot_x = qw * 0.5f;
    placement->m_pivot_y = qh * 0.5f;
    ShowFrame(BUTTON_NORMAL);
}

KC_BUTTON_BASE::~KC_BUTTON_BASE() {
    delete m_sprite;
    delete m_hit_area;
    // The sprite and the hit area point to the placement, so it goes last.
    if (m_owns_placement != 0) delete m_placement;
}

void KC_BUTTON_BASE::ShowFrame(i32 state) {
    m_sprite->SetFrame(kStripFrames, 1, state);
}

KC_BUTTON_BASE::MOUSE KC_BUTTON_BASE::ReadMouse() const {
    MOUSE mouse;
    // Without input the default reading is returned.
    if (g_input == nullptr) return mouse;
    mouse.hit =
        m_hit_area->Contains(static_cast<f32>(g_input->m_mouse_x), static_cast<f32>(g_input->m_mouse_y));
    mouse.bytes[0] = g_input->m_keys[1];
    mouse.bytes[1] = g_input->m_keys[2];
    return mouse;
}

int KC_BUTTON_BASE::Released(const MOUSE& mouse) {
    for (int b = 0; b < 2; ++b) {
        // The flag must be set, so letting go of a press that began elsewhere is not a click. The
        // left button is looked at first, and one release is reported per call.
        if (Down(b) != 0 && mouse.bytes[b] == kReleased) {
            Down(b) = 0;
            return b;
        }
    }
    return -1;
}

bool KC_BUTTON_BASE::TakePresses(const MOUSE& mouse) {
    bool any = false;
    for (int b = 0; b < 2; ++b) {
        if (mouse.bytes[b] != kWentDown) continue;
        Down(b) = 1;
        // Fires once per button, so both going down in the same update call the hook twice.
        toolkit::Fire(m_on_down);
        any = true;
    }
    return any;
}

// ---- push button ----

namespace {
f32 FrameWidth(const KC_TEXTURE* t, f32 width) {
    // A width of 0 means one frame of the strip, a fifth of the texture: 320 pixels give 64.
    return width != 0.0f ? width : TextureWidth(t) * 0.2f;
}
f32 FrameHeight(const KC_TEXTURE* t, KC_HIT_SHAPE shape, f32 width, f32 height) {
    // A circle without a height takes its width. If that is 0 as well, the texture's height is
    // used.
    if (shape == HIT_CIRCLE && height == 0.0f) height = width;
    return height != 0.0f ? height : TextureHeight(t);
}
}  // namespace

KC_BUTTON::KC_BUTTON(KC_TEXTURE* texture, KC_PLACEMENT* placement, KC_HIT_SHAPE shape, f32 width, f32 height)
    : KC_BUTTON_BASE(texture, placement, shape, FrameWidth(texture, width),
                     FrameHeight(texture, shape, width, height),
                     // A circle's width is its diameter: the hit area keeps the radius.
                     shape == HIT_CIRCLE ? FrameWidth(texture, width) * 0.5f : FrameWidth(texture, width),
                     FrameHeight(texture, shape, width, height)) {}

void KC_BUTTON::SetNormal() {
    m_state = BUTTON_NORMAL;
    ShowFrame(BUTTON_NORMAL);
}

void KC_BUTTON::SetDisabled() {
    // Update ignores the mouse in this state, so the button stays disabled until SetNormal is
    // called.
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
    // Forgetting the presses here keeps a later release from counting as a click when the mouse
    // comes back. The frame is left to the caller.
    m_left_down = 0;
    m_right_down = 0;
    toolkit::Fire(m_on_leave);
}

i32 KC_BUTTON::UpdateNormal(const MOUSE& mouse) {
    if (!mouse.hit) return 0;
    // The new frame shows from the next update on.
    m_state = BUTTON_HOVER;
    toolkit::Fire(m_on_enter);
    // The result is 1 for entering alone and 2 when the left button went down in the same update.
    if (mouse.bytes[0] != kWentDown) return 1;
    m_left_down = 1;
    m_state = BUTTON_PRESSED;
    toolkit::Fire(m_on_down);
    return 2;
}

i32 KC_BUTTON::UpdateHover(const MOUSE& mouse) {
    if (!mouse.hit) {
        Leave();
    } else if (TakePresses(mouse)) {
        m_state = BUTTON_PRESSED;
    }
    // Shown once for all three outcomes: left, pressed or still hovering.
    ShowFrame(m_state);
    return 0;
}

i32 KC_BUTTON::UpdatePressed(const MOUSE& mouse) {
    if (!mouse.hit) {
        Leave();
        ShowFrame(m_state);
        return 0;
    }
    const int b = Released(mouse);
    if (b < 0) {
        ShowFrame(m_state);
        return 0;
    }
    // A right click reports a click like a left one; the hook fires only when the other button is up.
    m_state = BUTTON_HOVER;
    ShowFrame(BUTTON_HOVER);
    if (Down(1 - b) == 0) toolkit::Fire(ClickHook(b));
    return KC_RESULT_CLICKED;
}

i32 KC_BUTTON::Update() {
    if (g_screen_record != nullptr) g_screen_record->AddControl(*this);
    const MOUSE mouse = ReadMouse();
    switch (m_state) {
        case BUTTON_NORMAL:
            return UpdateNormal(mouse);
        case BUTTON_HOVER:
            return UpdateHover(mouse);
        case BUTTON_PRESSED:
            return UpdatePressed(mouse);
        default:
            return 0;
    }
}

// ---- checkbox ----

KC_TOGGLE_BUTTON::KC_TOGGLE_BUTTON(KC_TEXTURE* texture)
    : KC_BUTTON_BASE(texture, nullptr, HIT_RECT, TextureWidth(texture) * 0.2f, TextureHeight(texture),
                     TextureWidth(texture) * 0.2f, TextureHeight(texture)) {}

i32 KC_TOGGLE_BUTTON::UpdateHover(const MOUSE& mouse) {
    if (!mouse.hit) {
        m_state = BUTTON_NORMAL;
        m_left_down = 0;
        m_right_down = 0;
        toolkit::Fire(m_on_leave);
    } else if (TakePresses(mouse)) {
        m_state = BUTTON_PRESSED;
    }
    ShowFrame(m_state);
    return 0;
}

i32 KC_TOGGLE_BUTTON::UpdatePressed(const MOUSE& mouse) {
    const int b = Released(mouse);
    // Without a release the hover rules still fit: leaving resets the box, a press of the second
    // button is noted, and otherwise m_state stays BUTTON_PRESSED.
    if (b < 0) return UpdateHover(mouse);
    m_state = BUTTON_SELECTED;
    ShowFrame(BUTTON_SELECTED);
    if (Down(1 - b) == 0) toolkit::Fire(ClickHook(b));
    return KC_RESULT_CLICKED;
}

i32 KC_TOGGLE_BUTTON::UpdateSelected(const MOUSE& mouse) {
    const int b = Released(mouse);
    if (b >= 0) {
        // The tick is removed only when the other button is up too; until then the box stays
        // ticked.
        if (Down(1 - b) == 0) {
            m_state = BUTTON_HOVER;
            ShowFrame(BUTTON_HOVER);
            toolkit::Fire(ClickHook(b));
        }
        return KC_RESULT_CLICKED;
    }
    // Ticked: it follows the mouse through its flags without leaving the ticked state.
    if (!mouse.hit) {
        m_hover = 0;
        m_left_down = 0;
        m_right_down = 0;
        return 0;
    }
    m_hover = 1;
    // The result is not needed: the flags it sets pick the frame in Draw and let the next release
    // untick the box, while m_state stays BUTTON_SELECTED.
    TakePresses(mouse);
    return 0;
}

i32 KC_TOGGLE_BUTTON::Update() {
    if (g_screen_record != nullptr) g_screen_record->AddControl(*this);
    const MOUSE mouse = ReadMouse();
    switch (m_state) {
        case BUTTON_NORMAL:
            if (mouse.hit) {
                m_state = BUTTON_HOVER;
                toolkit::Fire(m_on_enter);
                ShowFrame(BUTTON_HOVER);
            }
            return 0;
        case BUTTON_HOVER:
            return UpdateHover(mouse);
        case BUTTON_PRESSED:
            return UpdatePressed(mouse);
        case BUTTON_SELECTED:
            return UpdateSelected(mouse);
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
    // A ticked box is drawn in two layers, first the frame that follows the mouse and then the
    // tick over it. The order matters, and the sprite is left on BUTTON_SELECTED.
    ShowFrame(m_hover == 0 ? BUTTON_NORMAL : down ? BUTTON_PRESSED : BUTTON_HOVER);
    m_sprite->DrawLocal();
    ShowFrame(BUTTON_SELECTED);
    m_sprite->DrawLocal();
}

bool IsMouseInRect(f32 x, f32 y, f32 width, f32 height) {
    if (g_input == nullptr) return false;
    const f32 mx = static_cast<f32>(g_input->m_mouse_x);
    const f32 my = static_cast<f32>(g_input->m_mouse_y);
    // Both edges count as inside: x = 10 with width 20 takes in 10 and 30.
    return mx >= x && mx <= x + width && my >= y && my <= y + height;
}

}  // namespace KOV
