#pragma once
/// What a draw of the renderer sends at all, decided before it reaches the batch: a blend at alpha 0
/// everywhere is left out, an opaque picture at full alpha is drawn without blending, and a quad
/// whose picture is partly clear is clipped to where it shows.

#include <kov/render_device.h>
#include <kov/types.h>

#include <optional>

namespace KOV {

struct KC_RENDER_STATE;
struct KC_TEXTURE;

/// What a draw of the renderer becomes before it reaches the batch.
struct KC_DRAW_PLAN {
    bool m_skip = false;  ///< changes no pixel: nothing is sent
    u32 m_flags = 0;      ///< the key's flags as applied (opaque added where it blends to itself)
    std::optional<KC_CLIP_RECT> m_clip;  ///< where a partly clear quad can change pixels
};

/// Decides what `count` vertices (already moved to the batch's space) of `texture` under `key` send.
KC_DRAW_PLAN PlanDraw(const KC_VERTEX* vertices, u32 count, const KC_TEXTURE* texture,
                      const KC_RENDER_STATE& key);

}  // namespace KOV
