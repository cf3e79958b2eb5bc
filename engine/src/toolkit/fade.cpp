#include <kov/fade.h>
#include <kov/sprite.h>

#include <algorithm>

#include "toolkit/toolkit_common.h"

using namespace KOV;

void FADE_EFFECT::SetAlpha(u32 alpha) {
    if (m_sprite == nullptr) return;
    const u32 rgb = m_sprite->m_vertices[0].color & 0x00FFFFFFu;
    m_sprite->SetColor(rgb | (alpha << 24));
}

void FADE_EFFECT::Start(KC_SPRITE* sprite, bool fade_in, f32 duration) {
    if (sprite == nullptr) return;
    m_sprite = sprite;
    m_fade_in = fade_in ? 1 : 0;
    m_duration = duration;
    m_time = 0.0f;
    m_active = 1;
    m_skipped_step = 0;
    SetAlpha(fade_in ? 0u : 255u);
}

void FADE_EFFECT::Finish() {
    m_active = 0;
    SetAlpha(m_fade_in != 0 ? 255u : 0u);
}

void FADE_EFFECT::Update() {
    if (m_active == 0 || m_sprite == nullptr) return;
    // A step as long as the whole fade is a stall (a dragged window, a slow load), not time the
    // player saw pass: it is skipped rather than ending the fade unseen. A second one in a row
    // means the game runs slower than the fade lasts; that fade, like one without a duration
    // (a screen waits for it), ends rather than hanging.
    const f32 step = toolkit::FrameStep();
    const bool stall = step >= m_duration;
    if (m_duration <= 0.0f || (stall && m_skipped_step != 0)) {
        m_time = m_duration + 1.0f;
        Finish();
        return;
    }
    m_skipped_step = stall ? 1 : 0;
    if (stall) return;
    m_time += step;
    const f32 t = m_time / m_duration;
    if (t >= 1.0f) {
        m_time = m_duration + 1.0f;
        Finish();
        return;
    }
    const f32 level = m_fade_in != 0 ? t : 1.0f - t;
    SetAlpha(static_cast<u32>(255.0f * level));
}

void FLOAT_TWEEN::Start(f32 from, f32 to, f32 duration) {
    m_from = from;
    m_to = to;
    m_duration = duration;
    m_value = from;
    m_time = 0.0f;
    m_active = 1;
}

void FLOAT_TWEEN::Update() {
    if (m_active == 0) return;
    if (m_duration <= 0.0f) {
        m_value = m_to;
        m_active = 0;
        return;
    }
    if (m_time > m_duration) m_active = 0;
    m_time += toolkit::FrameStep();
    const f32 t = std::min(m_time / m_duration, 1.0f);
    m_value = m_from + (m_to - m_from) * t;
}
