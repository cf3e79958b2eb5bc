#pragma once
/// The look-at camera whose matrix the renderer sends as the model transform of every batch.

#include <kov/matrix.h>

namespace KOV {

/// A camera standing in front of the logical screen so that, with the renderer's view and
/// projection, a point (x, y, 0) lands on pixel (x, y). Owned by the renderer.
class KC_CAMERA {
public:
    KC_MATRIX m_matrix;
    f32 m_position[3] = {0.0f, 0.0f, 0.0f};
    f32 m_forward[3] = {0.0f, 0.0f, 0.0f};
    f32 m_up[3] = {0.0f, 0.0f, 0.0f};
    f32 m_right[3] = {0.0f, 0.0f, 0.0f};

    /// Identity matrix, every vector 0, then SetPerspective.
    void Init(f32 width, f32 height);
    /// Places the eye at the screen's centre, at the distance where pi/4 spans the height.
    void SetPerspective(f32 width, f32 height);
    /// Rebuilds the axes and the left-handed look-at matrix from position, forward and up.
    void Orthonormalize();
};

}  // namespace KOV
