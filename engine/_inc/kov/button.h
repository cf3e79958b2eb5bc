#pragma once
/// Push buttons and checkboxes over a strip of five equal frames, polled once per update.

#include <kov/callback.h>
#include <kov/hit_area.h>
#include <kov/matrix.h>
#include <kov/types.h>

namespace KOV {

class KC_SPRITE;
struct KC_TEXTURE;

/// A button's state, which is also the frame it shows.
enum KC_BUTTON_STATE : i32 {
    BUTTON_NORMAL = 0,
    BUTTON_HOVER = 1,
    BUTTON_PRESSED = 2,
    BUTTON_SELECTED = 3,
    BUTTON_DISABLED = 4,
};

/// What the push button and the checkbox share: a sprite over the strip and a hit area on one
/// placement, the mouse-button flags and the hooks. Owns the sprite and the hit area, and the
/// placement when m_owns_placement is set; borrows the hook slots.
class KC_BUTTON_BASE {
public:
    KC_BUTTON_BASE(const KC_BUTTON_BASE&) = delete;
    KC_BUTTON_BASE& operator=(const KC_BUTTON_BASE&) = delete;

    /// Shows the frame of `state`.
    void ShowFrame(i32 state);

    u8 m_left_down = 0;
    u8 m_right_down = 0;
    KC_BUTTON_STATE m_state = BUTTON_NORMAL;
    KC_SPRITE* m_sprite = nullptr;
    KC_HIT_AREA* m_hit_area = nullptr;
    KC_PLACEMENT* m_placement = nullptr;
    KC_CALLBACK* m_on_enter = nullptr;
    KC_CALLBACK* m_on_leave = nullptr;
    KC_CALLBACK* m_on_down = nullptr;
    KC_CALLBACK* m_on_click = nullptr;
    KC_CALLBACK* m_on_right_click = nullptr;
    u8 m_owns_placement = 0;

protected:
    /// The mouse as one update sees it: over the hit area, and the left and right bytes.
    struct MOUSE {
        bool hit = false;
        u8 bytes[2] = {0, 0};
    };

    /// Makes the sprite on `placement` (a new own one when null) cut to one w x h frame, pivoted at
    /// its centre, and a hit area of `shape` with the given size on the same placement.
    KC_BUTTON_BASE(KC_TEXTURE* texture, KC_PLACEMENT* placement, KC_HIT_SHAPE shape, f32 w, f32 h, f32 hit_w,
                   f32 hit_h);
    ~KC_BUTTON_BASE();

    MOUSE ReadMouse() const;
    /// The down flag of mouse button 0 (left) or 1 (right).
    u8& Down(int button) { return button == 0 ? m_left_down : m_right_down; }
    /// The hook a click of mouse button 0 or 1 fires.
    KC_CALLBACK* ClickHook(int button) const { return button == 0 ? m_on_click : m_on_right_click; }
    /// The mouse button that went down over this one and is released now (left first), or -1.
    int Released(const MOUSE& mouse);
    /// Marks the mouse buttons that went down this update and fires m_on_down for each; true if any.
    bool TakePresses(const MOUSE& mouse);
};

/// The push button. Draws nothing by itself: the owner draws m_sprite.
class KC_BUTTON : public KC_BUTTON_BASE {
public:
    /// `placement` null makes an own one; width or height 0 take one frame of the texture.
    KC_BUTTON(KC_TEXTURE* texture, KC_PLACEMENT* placement, KC_HIT_SHAPE shape, f32 width, f32 height);

    /// One update of the state machine: 1 entered, 2 entered and pressed, KC_RESULT_CLICKED on the
    /// release of a press made over it (left or right), else 0.
    i32 Update();
    /// Back to BUTTON_NORMAL, frame 0.
    void SetNormal();
    /// BUTTON_DISABLED, frame 4.
    void SetDisabled();
    /// Placement position (x, y, 0).
    void SetPosition(f32 x, f32 y);
    /// Placement position.
    KC_POINT GetPosition() const;
    /// Deletes the button with what it owns.
    void Destroy() { delete this; }

private:
    i32 UpdateNormal(const MOUSE& mouse);
    i32 UpdateHover(const MOUSE& mouse);
    i32 UpdatePressed(const MOUSE& mouse);
    void Leave();
};

/// The checkbox on the same strip, on a placement of its own: BUTTON_SELECTED means ticked.
class KC_TOGGLE_BUTTON : public KC_BUTTON_BASE {
public:
    /// A checkbox over one frame of the strip, with a hit rectangle of that frame.
    explicit KC_TOGGLE_BUTTON(KC_TEXTURE* texture);

    /// One update; KC_RESULT_CLICKED when a click ticks or unticks it, else 0.
    i32 Update();
    /// Draws the frame of its state; when ticked, the background frame and the tick over it.
    void Draw();

    u8 m_hover = 0;

private:
    i32 UpdateHover(const MOUSE& mouse);
    i32 UpdatePressed(const MOUSE& mouse);
    i32 UpdateSelected(const MOUSE& mouse);
};

/// True when the mouse lies in [x, x + width] x [y, y + height], borders included.
bool IsMouseInRect(f32 x, f32 y, f32 width, f32 height);

}  // namespace KOV
