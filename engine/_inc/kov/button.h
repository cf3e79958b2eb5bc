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

/// The push button: a sprite over a five-frame strip and a hit area on one placement. Owns its
/// sprite and hit area, and its placement when it made it; borrows the hook slots. Draws nothing by
/// itself: the owner draws m_sprite.
class KC_BUTTON {
public:
    /// `placement` null makes an own one; width or height 0 take one frame of the texture.
    KC_BUTTON(KC_TEXTURE* texture, KC_PLACEMENT* placement, KC_HIT_SHAPE shape, f32 width, f32 height);
    KC_BUTTON(const KC_BUTTON&) = delete;
    KC_BUTTON& operator=(const KC_BUTTON&) = delete;
    ~KC_BUTTON();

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
    /// Shows the frame of `state`.
    void ShowFrame(i32 state);
    /// Deletes the button with what it owns.
    void Destroy() { delete this; }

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

private:
    i32 UpdateNormal(bool hit, u8 left);
    i32 UpdateHover(bool hit, u8 left, u8 right);
    i32 UpdatePressed(bool hit, u8 left, u8 right);
    void Leave();
};

/// The checkbox on the same strip: BUTTON_SELECTED means ticked. Owns its sprite, hit area and
/// placement; borrows the hook slots.
class KC_TOGGLE_BUTTON {
public:
    explicit KC_TOGGLE_BUTTON(KC_TEXTURE* texture);
    KC_TOGGLE_BUTTON(const KC_TOGGLE_BUTTON&) = delete;
    KC_TOGGLE_BUTTON& operator=(const KC_TOGGLE_BUTTON&) = delete;
    ~KC_TOGGLE_BUTTON();

    /// One update; KC_RESULT_CLICKED when a click ticks or unticks it, else 0.
    i32 Update();
    /// Draws the frame of its state; when ticked, the background frame and the tick over it.
    void Draw();
    /// Shows the frame of `state`.
    void ShowFrame(i32 state);

    u8 m_hover = 0;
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

private:
    void HoverPresses(u8 left, u8 right);
    i32 UpdateSelected(bool hit, u8 left, u8 right);
};

/// True when the mouse lies in [x, x + width] x [y, y + height], borders included.
bool IsMouseInRect(f32 x, f32 y, f32 width, f32 height);

}  // namespace KOV
