#pragma once
// Small pieces the left panel, the packs and levels screens and the goal panel share.

#include "shell/game_manager.h"

#include "core/board.h"
#include "core/sound_bank.h"

#include <kov/engine.h>
#include <kov/font.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <algorithm>
#include <string>

namespace menus {

inline KOV::i32 ScreenWidth() { return KOV::g_engine != nullptr ? KOV::g_engine->m_width : 1024; }
inline KOV::i32 ScreenHeight() { return KOV::g_engine != nullptr ? KOV::g_engine->m_height : 768; }

inline void PlayEffect(const char* name) {
    if (g_sound_bank != nullptr) SOUND_BANK::Play(name);
}

/// Colours the font's whole page; nothing without a font.
inline void ColourFont(KOV::KC_FONT* font, const KOV::KC_COLOR& colour) {
    if (font != nullptr) SetSpriteVertexColor(font, colour.Argb());
}

inline void SetAlignment(KOV::KC_FONT* font, KOV::i32 alignment) {
    if (font != nullptr) font->m_alignment = static_cast<KOV::KC_ALIGNMENT>(std::clamp(alignment, 0, 8));
}

inline void DrawSprite(KOV::KC_SPRITE* sprite) {
    if (sprite != nullptr) sprite->Draw();
}

/// A sprite of a repository picture with its own placement (the default texture when missing).
inline KOV::KC_SPRITE* NewSprite(const char* picture) { return new KOV::KC_SPRITE(KOV::GetTextureByName(picture)); }

/// Pivot at the left end of the middle of its picture.
inline void PivotLeftMiddle(KOV::KC_SPRITE* sprite) {
    sprite->m_placement->m_pivot_x = 0;
    sprite->m_placement->m_pivot_y = static_cast<KOV::f32>(sprite->m_height / 2);
}

/// The quad is one frame of a strip of `columns` frames side by side.
inline void CutToFrame(KOV::KC_SPRITE* sprite, KOV::i32 columns, KOV::i32 index) {
    sprite->SetQuadSize(static_cast<KOV::f32>(sprite->m_width / columns), static_cast<KOV::f32>(sprite->m_height));
    sprite->SetFrame(columns, 1, index);
}

inline KOV::f32 QuadWidth(const KOV::KC_SPRITE* sprite) { return sprite->m_vertices[1].x - sprite->m_vertices[0].x; }
inline KOV::f32 QuadHeight(const KOV::KC_SPRITE* sprite) { return sprite->m_vertices[3].y - sprite->m_vertices[0].y; }

/// One step of the grow-and-fade flash of a pack button, a pack's lock or a level button: the
/// sprite grows for incr_time, then keeps growing while it fades out over fade_time. True when the
/// flash has ended: time back to 0 and the sprite opaque white again, so the next flash shows.
inline bool StepScaleFlash(KOV::KC_SPRITE* sprite, KOV::f32& time, const SCALE_FLASH_PARAMS& flash) {
    const bool fading = time >= flash.m_incr_time;
    if (fading && time >= flash.m_incr_time + flash.m_fade_time) {
        time = 0;
        if (sprite != nullptr) sprite->SetColor(0xFFFFFFFFu);
        return true;
    }
    time += KOV::GetFrameStep();
    if (sprite == nullptr) return false;
    const KOV::f32 grown = flash.m_incr_time > 0 ? time / flash.m_incr_time : 1.0f;
    const KOV::f32 scale = 1.0f + grown * (flash.m_incr_to_scale - 1.0f);
    sprite->m_placement->m_scale_x = scale;
    sprite->m_placement->m_scale_y = scale;
    sprite->m_placement->m_scale_z = 1.0f;
    if (fading) {
        // A step past the end must not wrap the alpha round.
        const KOV::f32 left = flash.m_fade_time > 0 ? 1.0f - (time - flash.m_incr_time) / flash.m_fade_time : 0.0f;
        const auto alpha = static_cast<KOV::u32>(std::clamp(left, 0.0f, 1.0f) * 255.0f);
        sprite->SetColor((alpha << 24) | 0x00FFFFFFu);
    }
    return false;
}

/// The narrow page label's width in the font, which places the page arrows.
inline KOV::i32 PageLabelWidth(const KOV::KC_FONT* font) { return font != nullptr ? font->GetTextWidth(" %i/2") : 0; }

/// Where a page arrow stands on page 1 (pointing right) and page 2 (pointing left).
inline KOV::KC_POINT RightArrowPosition(const KOV::KC_FONT* font) {
    return {static_cast<KOV::f32>(ScreenWidth() / 2 + 222 + PageLabelWidth(font) / 2),
            static_cast<KOV::f32>(ScreenHeight() - 37)};
}
inline KOV::KC_POINT LeftArrowPosition(const KOV::KC_FONT* font) {
    return {static_cast<KOV::f32>(ScreenWidth() / 2 - PageLabelWidth(font) / 2 + 82),
            static_cast<KOV::f32>(ScreenHeight() - 37)};
}

}  // namespace menus
