#pragma once
/// The volume slider of the options overlay: a progress bar as the track and a knob dragged along it.

#include <kov/types.h>

namespace KOV {
class KC_GUI_PROGRESS_BAR;
class KC_SPRITE;
struct KC_TEXTURE;
}  // namespace KOV

/// A track (its fraction 0..1 is the value, range 0..100) and a knob. Owns both; the textures stay
/// the repository's.
class OPTIONS_SLIDER {
public:
    /// The track over `track` (half its width wide), the knob over `knob` pivoted at its centre.
    OPTIONS_SLIDER(KOV::KC_TEXTURE* track, KOV::KC_TEXTURE* knob);
    ~OPTIONS_SLIDER();
    OPTIONS_SLIDER(const OPTIONS_SLIDER&) = delete;
    OPTIONS_SLIDER& operator=(const OPTIONS_SLIDER&) = delete;

    /// One update of the drag: 1 while dragging and once when a drag is released, else 0.
    KOV::i32 Update();
    /// The track with its children, then the knob.
    void Draw();
    /// The track's centre at (x, y); the knob follows.
    void SetPosition(KOV::f32 x, KOV::f32 y);
    /// Shows `fraction` on the track and puts the knob there.
    void SetFraction(KOV::f32 fraction);
    /// The knob at the track's fraction, on the track's line.
    void PlaceKnob();
    KOV::f32 Fraction() const;

    KOV::KC_GUI_PROGRESS_BAR* m_bar = nullptr;
    KOV::KC_SPRITE* m_knob = nullptr;
    KOV::u8 m_is_dragging = 0;

private:
    void Drag(KOV::f32 mouse_x);
};
