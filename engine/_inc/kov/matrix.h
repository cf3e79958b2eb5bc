#pragma once
/// The small value types of drawing: a 4 x 4 matrix in row-vector layout, a packed colour, a point
/// and the 2D placement that every sprite, button, glyph and hit area is drawn at.

#include <kov/types.h>

namespace KOV {

/// A 4 x 4 float matrix, element (r, c) at index r * 4 + c. Points are row vectors multiplied from
/// the left (p' = p x M, w = 1), so the translation lives in row 3. The same 16 floats are an
/// OpenGL column-vector matrix of the same transform.
struct KC_MATRIX {
    f32 m_m[16];

    /// Makes the identity.
    KC_MATRIX();

    /// Element (r, c).
    f32& At(int r, int c) { return m_m[r * 4 + c]; }
    /// Element (r, c).
    f32 At(int r, int c) const { return m_m[r * 4 + c]; }

    /// Becomes the identity.
    void Identity();
    /// out = b x this: this matrix is applied after `b`; this one is unchanged.
    void Multiply(KC_MATRIX& out, const KC_MATRIX& b) const;
    /// this = T x this, T the translation by (x, y, z).
    void Translate(f32 x, f32 y, f32 z);
    /// For each of the angles x, y, z (radians) that is not exactly 0: this = R x this.
    void Rotate(f32 x, f32 y, f32 z);
    /// this = S x this, S the diagonal (x, y, z, 1).
    void Scale(f32 x, f32 y, f32 z);
    /// Moves the point (x, y, z, 1) through the matrix, without the division by w.
    void TransformPoint(f32& x, f32& y, f32& z) const;
};

/// a x b: a point goes through `a` first, then through `b`.
KC_MATRIX MatrixProduct(const KC_MATRIX& a, const KC_MATRIX& b);
/// Left-handed perspective with a vertical field of view, clip z from 0 to w.
KC_MATRIX MatrixPerspectiveFovLH(f32 fov_y, f32 aspect, f32 near_z, f32 far_z);
/// Roll about z, then pitch about x, then yaw about y.
KC_MATRIX MatrixRotationYawPitchRoll(f32 yaw, f32 pitch, f32 roll);

/// A colour packed as 0xAARRGGBB; in memory the bytes are blue, green, red, alpha.
struct KC_COLOR {
    u8 m_b = 0;
    u8 m_g = 0;
    u8 m_r = 0;
    u8 m_a = 0;

    KC_COLOR() = default;
    /// Unpacks 0xAARRGGBB.
    explicit KC_COLOR(u32 argb);
    /// Packs back to 0xAARRGGBB.
    u32 Argb() const;
};

/// Packs four channels of 0..1 into 0xAARRGGBB: >= 1 gives 255, <= 0 and NaN give 0, otherwise
/// value * 255 + 0.5 truncated.
u32 ColorToArgb(f32 r, f32 g, f32 b, f32 a);

/// A point of floats.
struct KC_POINT {
    f32 x = 0.0f;
    f32 y = 0.0f;

    KC_POINT() = default;
    KC_POINT(f32 px, f32 py) : x(px), y(py) {}
    /// Back to (0, 0).
    void SetZero() { x = y = 0.0f; }
};

/// Where a thing is drawn: a pivot in its own pixels, rotations about x, y, z in radians (z is the
/// 2D angle, clockwise on screen), scales, a position in logical pixels, and an optional parent
/// that it does not own.
struct KC_PLACEMENT {
    f32 m_pivot_x = 0.0f, m_pivot_y = 0.0f, m_pivot_z = 0.0f;
    f32 m_rotation_x = 0.0f, m_rotation_y = 0.0f, m_rotation_z = 0.0f;
    f32 m_scale_x = 1.0f, m_scale_y = 1.0f, m_scale_z = 1.0f;
    f32 m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
    KC_PLACEMENT* m_parent = nullptr;

    /// Copies every field, the parent pointer included.
    void Copy(const KC_PLACEMENT& other) { *this = other; }
    /// Sets the position.
    void SetPosition(f32 x, f32 y, f32 z) {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    /// The placement as seen on the screen: the whole parent chain applied from the root down. The
    /// pivot, z and parent pointer stay this placement's own.
    void GetCombined(KC_PLACEMENT& out) const;
};

}  // namespace KOV
