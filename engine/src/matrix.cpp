#include <kov/matrix.h>

#include <cmath>

namespace KOV {

namespace {

// Rotations are evaluated in double precision and stored as floats.
void SinCos(f32 angle, f32& s, f32& c) {
    s = static_cast<f32>(std::sin(static_cast<double>(angle)));
    c = static_cast<f32>(std::cos(static_cast<double>(angle)));
}

// A turn in the plane of axes i and j: (i, i) = c, (i, j) = s, (j, i) = -s, (j, j) = c.
// Axis x turns the plane (1, 2), y the plane (2, 0), z the plane (0, 1).
KC_MATRIX PlaneRotation(f32 angle, int i, int j) {
    f32 s, c;
    SinCos(angle, s, c);
    KC_MATRIX r;
    r.At(i, i) = c;
    r.At(i, j) = s;
    r.At(j, i) = -s;
    r.At(j, j) = c;
    return r;
}

KC_MATRIX RotationX(f32 angle) { return PlaneRotation(angle, 1, 2); }
KC_MATRIX RotationY(f32 angle) { return PlaneRotation(angle, 2, 0); }
KC_MATRIX RotationZ(f32 angle) { return PlaneRotation(angle, 0, 1); }

u32 Channel(f32 value) {
    if (value >= 1.0f) return 255;
    if (!(value > 0.0f)) return 0;  // also NaN
    return static_cast<u32>(value * 255.0f + 0.5f);
}

}  // namespace

KC_MATRIX::KC_MATRIX() { Identity(); }

void KC_MATRIX::Identity() {
    for (int i = 0; i < 16; ++i) m_m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

KC_MATRIX MatrixProduct(const KC_MATRIX& a, const KC_MATRIX& b) {
    KC_MATRIX out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            f32 sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.At(r, k) * b.At(k, c);
            out.At(r, c) = sum;
        }
    }
    return out;
}

void KC_MATRIX::Multiply(KC_MATRIX& out, const KC_MATRIX& b) const { out = MatrixProduct(b, *this); }

// The product with a translation, done in place: every sprite of every frame is placed this way,
// and only the last row changes.
void KC_MATRIX::Translate(f32 x, f32 y, f32 z) {
    for (int c = 0; c < 4; ++c) At(3, c) = x * At(0, c) + y * At(1, c) + z * At(2, c) + At(3, c);
}

void KC_MATRIX::Rotate(f32 x, f32 y, f32 z) {
    // Exactly zero skips its factor; NaN does not.
    if (x != 0.0f) *this = MatrixProduct(RotationX(x), *this);
    if (y != 0.0f) *this = MatrixProduct(RotationY(y), *this);
    if (z != 0.0f) *this = MatrixProduct(RotationZ(z), *this);
}

// The product with a scale, in place as the translation is: each of the first three rows scales.
void KC_MATRIX::Scale(f32 x, f32 y, f32 z) {
    const f32 factor[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) At(r, c) *= factor[r];
}

void KC_MATRIX::TransformPoint(f32& x, f32& y, f32& z) const {
    const f32 px = x, py = y, pz = z;
    x = px * m_m[0] + py * m_m[4] + pz * m_m[8] + m_m[12];
    y = px * m_m[1] + py * m_m[5] + pz * m_m[9] + m_m[13];
    z = px * m_m[2] + py * m_m[6] + pz * m_m[10] + m_m[14];
}

KC_MATRIX MatrixPerspectiveFovLH(f32 fov_y, f32 aspect, f32 near_z, f32 far_z) {
    const f32 y_scale = static_cast<f32>(1.0 / std::tan(static_cast<double>(fov_y) * 0.5));
    KC_MATRIX p;
    p.At(0, 0) = y_scale / aspect;
    p.At(1, 1) = y_scale;
    p.At(2, 2) = far_z / (far_z - near_z);
    p.At(2, 3) = 1.0f;
    p.At(3, 2) = -near_z * far_z / (far_z - near_z);
    p.At(3, 3) = 0.0f;
    return p;
}

KC_MATRIX MatrixRotationYawPitchRoll(f32 yaw, f32 pitch, f32 roll) {
    return MatrixProduct(MatrixProduct(RotationZ(roll), RotationX(pitch)), RotationY(yaw));
}

KC_COLOR::KC_COLOR(u32 argb)
    : m_b(static_cast<u8>(argb & 0xFF)),
      m_g(static_cast<u8>((argb >> 8) & 0xFF)),
      m_r(static_cast<u8>((argb >> 16) & 0xFF)),
      m_a(static_cast<u8>(argb >> 24)) {}

u32 KC_COLOR::Argb() const {
    return static_cast<u32>(m_a) << 24 | static_cast<u32>(m_r) << 16 | static_cast<u32>(m_g) << 8 | m_b;
}

u32 ColorToArgb(f32 r, f32 g, f32 b, f32 a) {
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

void KC_PLACEMENT::GetCombined(KC_PLACEMENT& out) const {
    out = *this;
    if (m_parent == nullptr) return;
    KC_PLACEMENT parent;
    m_parent->GetCombined(parent);

    out.m_scale_x *= parent.m_scale_x;
    out.m_scale_y *= parent.m_scale_y;
    out.m_scale_z *= parent.m_scale_z;
    out.m_x *= parent.m_scale_x;
    out.m_y *= parent.m_scale_y;

    out.m_x += parent.m_x;
    out.m_y += parent.m_y;

    if (parent.m_rotation_z != 0.0f) {
        f32 s, c;
        SinCos(parent.m_rotation_z, s, c);
        const f32 dx = out.m_x - parent.m_x;
        const f32 dy = out.m_y - parent.m_y;
        out.m_x = dx * c + parent.m_x - dy * s;
        out.m_y = dy * c + parent.m_y + dx * s;
    }
    out.m_rotation_x += parent.m_rotation_x;
    out.m_rotation_y += parent.m_rotation_y;
    out.m_rotation_z += parent.m_rotation_z;
}

}  // namespace KOV
