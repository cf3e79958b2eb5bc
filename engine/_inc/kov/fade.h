#pragma once
/// Two small value types that screens embed and advance once per update by g_frame_step: an alpha
/// fade of one sprite and a linear tween of one float. Neither owns anything.

#include <kov/types.h>

namespace KOV {
class KC_SPRITE;
}

/// Fades one borrowed sprite's alpha in (0 to 255) or out (255 to 0); the red, green and blue of
/// every vertex come from vertex 0.
struct FADE_EFFECT {
    /// Starts from alpha 0 (in) or 255 (out). A null sprite starts nothing.
    void Start(KOV::KC_SPRITE* sprite, bool fade_in, KOV::f32 duration);
    /// One step. A duration of 0 or less finishes the fade; a step not shorter than the duration
    /// is skipped, and a second such step in a row finishes it; a step reaching the end finishes it.
    void Update();
    /// Ends now with alpha 255 (in) or 0 (out).
    void Finish();

    KOV::u8 m_active = 0;
    KOV::u8 m_fade_in = 0;
    KOV::f32 m_duration = 0.0f;
    KOV::f32 m_time = 0.0f;
    KOV::KC_SPRITE* m_sprite = nullptr;
    KOV::u8 m_skipped_step = 0;  ///< the last step was skipped as a stall

private:
    void SetAlpha(KOV::u32 alpha);
};

/// Moves a value linearly from m_from to m_to; the owner reads m_value after each update and learns
/// from m_active that it has ended.
struct FLOAT_TWEEN {
    /// value = from, time 0, active.
    void Start(KOV::f32 from, KOV::f32 to, KOV::f32 duration);
    /// One step. The end value holds for one more update before m_active drops; a duration of 0 or
    /// less ends at once on the end value.
    void Update();

    KOV::u8 m_active = 0;
    KOV::f32 m_time = 0.0f;
    KOV::f32 m_duration = 0.0f;
    KOV::f32 m_to = 0.0f;
    KOV::f32 m_from = 0.0f;
    KOV::f32 m_value = 0.0f;
};
