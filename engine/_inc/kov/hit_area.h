#pragma once
/// Whether a point of the logical screen lies on a button or text box.

#include <kov/matrix.h>
#include <kov/types.h>

namespace KOV {

/// The shape of a hit area.
enum KC_HIT_SHAPE : i32 {
    HIT_NONE = 0,
    HIT_CIRCLE = 1,
    HIT_RECT = 2,
};

/// A circle or rectangle around a placement's position (its pivot is the centre of what it covers).
/// The placement belongs to whoever made the hit area.
struct KC_HIT_AREA {
    KC_HIT_SHAPE m_shape = HIT_NONE;
    f32 m_width = 0.0f;   ///< rectangle width; circle radius
    f32 m_height = 0.0f;  ///< rectangle height
    KC_PLACEMENT* m_placement = nullptr;

    /// True when (x, y) lies strictly inside. The placement's scale narrows only the quick-rejection
    /// square of a rectangle; a circle's radius is never scaled.
    bool Contains(f32 x, f32 y) const;
};

}  // namespace KOV
