/*
 * Turns a percentage into what two kinds of progress widget show, and reports once when the widget
 * becomes full. SetPercent works out the fraction, the value and the done flag, then calls
 * Refresh, which each kind implements by adjusting its sprites. Both versions of Refresh end in
 * ApplyFinishedRule, so the finished callback runs after the picture is up to date.
 */
#include <kov/progress.h>
#include <kov/render.h>
#include <kov/sprite.h>

#include <algorithm>
#include <cmath>

#include "toolkit/toolkit_common.h"

namespace KOV {

namespace {

constexpr u32 kProgressBarId = 34;
constexpr u32 kAnimationBarId = 1;

// Sizes the quad and pivots its placement at the quad's centre.
void SizeQuad(KC_SPRITE* sprite, i32 w, i32 h) {
    sprite->SetQuadSize(static_cast<f32>(w), static_cast<f32>(h));
    sprite->m_placement->m_pivot_x = static_cast<f32>(w) * 0.5f;
    sprite->m_placement->m_pivot_y = static_cast<f32>(h) * 0.5f;
}

i32 TextureWidth(const KC_TEXTURE* t) {
    return t != nullptr ? static_cast<i32>(t->m_width) : 0;
}
i32 TextureHeight(const KC_TEXTURE* t) {
    return t != nullptr ? static_cast<i32>(t->m_height) : 0;
}

void ReleaseSpriteTexture(const KC_SPRITE* sprite) {
    toolkit::FireWith(g_on_texture_release, reinterpret_cast<uintptr_t>(sprite->m_texture));
}

}  // namespace

// NaN counts as 0, and other input is held to 0 to 100 percent. With a range of 0 to 200, 25
// percent gives a fraction of 0.25 and a value of 50.
void KC_BASEPROGRESS::SetPercent(f32 percent) {
    m_fraction = std::isnan(percent) ? 0.0f : std::clamp(percent / 100.0f, 0.0f, 1.0f);
    m_value = m_min + (m_max - m_min) * m_fraction;
    m_done = m_fraction >= 1.0f ? 1 : 0;
    Refresh();
}

void KC_BASEPROGRESS::ApplyFinishedRule() {
    if (m_done == 0) {
        m_armed = 1;
        return;
    }
    if (m_armed == 0) return;
    // Disarmed before the callback runs, so a callback that sets 100 percent again does not fire
    // itself a second time. Dropping below full arms it again.
    m_armed = 0;
    toolkit::FireWith(m_on_finished, reinterpret_cast<uintptr_t>(this));
}

// ---- progress bar ----

KC_GUI_PROGRESS_BAR::KC_GUI_PROGRESS_BAR(KC_TEXTURE* texture) : KC_BASEPROGRESS(kProgressBarId) {
    m_kind = GUI_PROGRESS_BAR;
    m_bar = new KC_SPRITE(texture, m_placement);
    // The texture holds two pictures side by side, the empty bar on the left and the fill on the
    // right. A texture 200 wide therefore makes a bar 100 wide.
    m_width = static_cast<i32>(static_cast<f32>(TextureWidth(texture)) * 0.5f);
    m_height = TextureHeight(texture);
    SizeQuad(m_bar, m_width, m_height);
    m_bar->SetUV(0.0f, 0.0f, 0.5f, 1.0f);
    m_fill = new KC_SPRITE(texture, nullptr);
    // The fill has a placement of its own, hung below the widget's, so it follows the bar when
    // that moves.
    m_fill->m_placement->m_parent = m_placement;
    m_fill->SetQuadSize(0.0f, static_cast<f32>(m_height));
    m_fill->SetUV(0.5f, 0.0f, 1.0f, 1.0f);
}

KC_GUI_PROGRESS_BAR::~KC_GUI_PROGRESS_BAR() {
    // Both sprites share one texture, so it is announced once, and before the sprite that holds
    // the pointer is deleted.
    ReleaseSpriteTexture(m_bar);
    delete m_fill;
    delete m_bar;
}

void KC_GUI_PROGRESS_BAR::Refresh() {
    const i32 fill = static_cast<i32>(static_cast<f32>(m_width) * m_fraction);
    m_fill->SetQuadSize(static_cast<f32>(fill), static_cast<f32>(m_height));
    // The quad and its texture range shrink together, so the picture is cut off instead of
    // squeezed: at 0.25 a bar 100 wide shows 25 pixels and ends at u = 0.625.
    m_fill->SetUV(0.5f, 0.0f, 0.5f + 0.5f * m_fraction, 1.0f);
    // Pivoted at the bar's half width, the fill starts at the bar's left edge.
    m_fill->m_placement->m_pivot_x = static_cast<f32>(m_width) * 0.5f;
    m_fill->m_placement->m_pivot_y = static_cast<f32>(m_height) * 0.5f;
    ApplyFinishedRule();
}

void KC_GUI_PROGRESS_BAR::SetSize(i32 width, i32 height) {
    m_width = width;
    m_height = height;
    SizeQuad(m_bar, width, height);
    Refresh();
}

void KC_GUI_PROGRESS_BAR::Draw() {
    m_bar->Draw();
    m_fill->Draw();
}

// ---- animation bar ----

KC_GUI_ANIMATION_BAR::KC_GUI_ANIMATION_BAR(KC_TEXTURE* texture) : KC_BASEPROGRESS(kAnimationBarId) {
    m_kind = GUI_ANIMATION_BAR;
    m_sprite = new KC_SPRITE(texture, m_placement);
    m_frame_width = TextureWidth(texture) / m_columns;
    m_frame_height = TextureHeight(texture) / m_rows;
    SizeQuad(m_sprite, m_frame_width, m_frame_height);
    m_sprite->SetFrame(m_columns, m_rows, 0);
}

KC_GUI_ANIMATION_BAR::~KC_GUI_ANIMATION_BAR() {
    delete m_sprite;
}

void KC_GUI_ANIMATION_BAR::Refresh() {
    const i32 frame = static_cast<i32>(static_cast<f32>(m_frames) * m_fraction);
    m_sprite->SetFrame(m_columns, m_rows, frame);
    ApplyFinishedRule();
}

void KC_GUI_ANIMATION_BAR::SetSize(i32 width, i32 height) {
    m_frame_width = width;
    m_frame_height = height;
    SizeQuad(m_sprite, width, height);
}

void KC_GUI_ANIMATION_BAR::Draw() {
    m_sprite->Draw();
}

}  // namespace KOV
