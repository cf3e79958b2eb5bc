/*
 * Decides whether a point lies inside a circle or rectangle, measured from the position of its
 * combined placement. Edges count as outside, and so does everything when the placement is null or
 * the shape is another kind.
 */
#include <kov/hit_area.h>

#include <algorithm>
#include <cmath>

namespace KOV {

bool KC_HIT_AREA::Contains(f32 x, f32 y) const {
    if ((m_shape != HIT_CIRCLE && m_shape != HIT_RECT) || m_placement == nullptr) return false;
    KC_PLACEMENT p;
    m_placement->GetCombined(p);
    const f32 dx = x - p.m_x;
    const f32 dy = y - p.m_y;
    if (m_shape == HIT_CIRCLE) return std::sqrt(dx * dx + dy * dy) < m_width;

    const f32 half = std::max(m_width * p.m_scale_x, m_height * p.m_scale_y) * 0.5f;
    if (!(p.m_x - half < x && x < p.m_x + half && p.m_y - half < y && y < p.m_y + half)) return false;
    f32 lx = dx;
    f32 ly = dy;
    // Turning the offset back by the rotation puts it on the rectangle's own axes. At a quarter
    // turn, offset (0, 10) becomes (10, 0), which is then compared with half the width.
    if (p.m_rotation_z != 0.0f) {
        const f64 c = std::cos(-static_cast<f64>(p.m_rotation_z));
        const f64 s = std::sin(-static_cast<f64>(p.m_rotation_z));
        const f64 ddx = static_cast<f64>(dx);
        const f64 ddy = static_cast<f64>(dy);
        lx = static_cast<f32>(ddx * c - ddy * s);
        ly = static_cast<f32>(ddy * c + ddx * s);
    }
    return std::fabs(lx) < m_width * 0.5f && std::fabs(ly) < m_height * 0.5f;
}

}  // namespace KOV
