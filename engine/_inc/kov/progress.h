#pragma once
/// Progress bars of the GUI tree: a cropped fill over a bar, and a grid of animation frames. Both
/// fire their finished callback once each time they become full.

#include <kov/callback.h>
#include <kov/gui.h>
#include <kov/types.h>

namespace KOV {

class KC_SPRITE;
struct KC_TEXTURE;

/// A value between m_min and m_max shown as a fraction.
class KC_BASEPROGRESS : public KC_GUI_OBJECT {
public:
    explicit KC_BASEPROGRESS(u32 id) : KC_GUI_OBJECT(id) {}

    /// Shows the current fraction and applies the finished rule.
    virtual void Refresh() {}
    /// fraction = percent / 100 clamped to 0..1; then Refresh.
    void SetPercent(f32 percent);

    u8 m_done = 0;
    f32 m_min = 0.0f;
    f32 m_max = 100.0f;
    f32 m_value = 0.0f;
    f32 m_fraction = 0.0f;
    u8 m_armed = 1;                        ///< the finished callback may fire on the next reach of full
    KC_CALLBACK* m_on_finished = nullptr;  ///< borrowed; fired with the bar itself as argument

protected:
    /// Re-arms below full; fires m_on_finished once on reaching full.
    void ApplyFinishedRule();
};

/// A bar over the left half of its texture, filled from the right half (event id 34). Owns both
/// sprites.
class KC_GUI_PROGRESS_BAR : public KC_BASEPROGRESS {
public:
    /// An empty bar of half the texture's width.
    explicit KC_GUI_PROGRESS_BAR(KC_TEXTURE* texture);
    ~KC_GUI_PROGRESS_BAR() override;

    void Draw() override;
    void SetSize(i32 width, i32 height) override;
    void Refresh() override;

    i32 m_width = 0;
    i32 m_height = 0;
    KC_SPRITE* m_bar = nullptr;
    KC_SPRITE* m_fill = nullptr;
};

/// One frame of a 5 x 7 grid (32 frames used) chosen by the fraction (event id 1). Owns its
/// sprite.
class KC_GUI_ANIMATION_BAR : public KC_BASEPROGRESS {
public:
    /// Frame 0 of the grid, one cell of the texture in size.
    explicit KC_GUI_ANIMATION_BAR(KC_TEXTURE* texture);
    ~KC_GUI_ANIMATION_BAR() override;

    void Draw() override;
    void SetSize(i32 width, i32 height) override;
    f32 GetWidth() override { return static_cast<f32>(m_frame_width); }
    f32 GetHeight() override { return static_cast<f32>(m_frame_height); }
    void Refresh() override;

    i32 m_columns = 5;
    i32 m_rows = 7;
    i32 m_frames = 32;
    i32 m_frame_width = 0;
    i32 m_frame_height = 0;
    KC_SPRITE* m_sprite = nullptr;
};

}  // namespace KOV
