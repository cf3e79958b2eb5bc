/*
 * Builds a view matrix from a position and three axes. Init clears the state and hands over to
 * SetPerspective, which places the camera for a view size; Orthonormalize then squares the axes
 * and writes the matrix.
 */
#include <kov/camera.h>

#include <cmath>
#include <numbers>

namespace KOV {

namespace {

f32 Dot(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const f32* a, const f32* b, f32* out) {
    const f32 x = a[1] * b[2] - a[2] * b[1];
    const f32 y = a[2] * b[0] - a[0] * b[2];
    const f32 z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void Normalize(f32* v) {
    const f32 length = std::sqrt(Dot(v, v));
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void Set(f32* v, f32 x, f32 y, f32 z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

}  // namespace

void KC_CAMERA::Init(f32 width, f32 height) {
    m_matrix.Identity();
    Set(m_position, 0, 0, 0);
    Set(m_forward, 0, 0, 0);
    Set(m_up, 0, 0, 0);
    Set(m_right, 0, 0, 0);
    SetPerspective(width, height);
}

void KC_CAMERA::SetPerspective(f32 width, f32 height) {
    // Half the height over tan(22.5 degrees): at this distance a 45 degree vertical view spans
    // exactly the height at z = 0. A height of 600 gives about 724.
    const f32 distance =
        static_cast<f32>(static_cast<double>(height / 2.0f) / std::tan(std::numbers::pi / 8.0));
    Set(m_position, width / 2.0f, height / 2.0f, distance);
    Set(m_forward, 0, 0, 1);
    Set(m_up, 0, 1, 0);
    Set(m_right, 1, 0, 0);
    m_matrix.At(0, 3) = 0.0f;
    m_matrix.At(1, 3) = 0.0f;
    m_matrix.At(2, 3) = 0.0f;
    Orthonormalize();
}

// Forward keeps its direction, while right and then up are rebuilt from it, so the order matters.
// An up parallel to forward leaves both at zero.
void KC_CAMERA::Orthonormalize() {
    Normalize(m_forward);
    Cross(m_up, m_forward, m_right);
    Normalize(m_right);
    Cross(m_forward, m_right, m_up);
    Normalize(m_up);
    for (int r = 0; r < 3; ++r) {
        m_matrix.At(r, 0) = m_right[r];
        m_matrix.At(r, 1) = m_up[r];
        m_matrix.At(r, 2) = m_forward[r];
        m_matrix.At(r, 3) = 0.0f;
    }
    m_matrix.At(3, 0) = -Dot(m_position, m_right);
    m_matrix.At(3, 1) = -Dot(m_position, m_up);
    m_matrix.At(3, 2) = -Dot(m_position, m_forward);
    m_matrix.At(3, 3) = 1.0f;
}

}  // namespace KOV
