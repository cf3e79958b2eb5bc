#include <kov/draw_plan.h>
#include <kov/render.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KOV {

namespace {

constexpr u32 kAlphaBits = 0xFF000000u;

// Whether every vertex's alpha bits are `alpha` (0 for fully transparent, kAlphaBits for opaque).
bool AllAlphaAre(const KC_VERTEX* vertices, u32 count, u32 alpha) {
    for (u32 i = 0; i < count; ++i)
        if ((vertices[i].color & kAlphaBits) != alpha) return false;
    return true;
}

bool IsOpaque(const KC_TEXTURE* texture, const KC_RENDER_STATE& key) {
    return (key.m_flags & KC_RS_TEXTURED) != 0 && texture != nullptr &&
           texture->m_device_texture != nullptr && texture->m_device_texture->m_opaque;
}

constexpr f32 kInfinity = std::numeric_limits<f32>::infinity();
// A clip pays for the batch it breaks only when it leaves out this much, in logical pixels.
constexpr f32 kClipWorthArea = 128.0f * 128.0f;

struct SPAN {
    f32 m_lo, m_hi;
};

// One axis of a quad: positions a..b carry texture coordinates ta..tb over `size` texels, of which
// only seen_lo up to seen_hi show. Outside the span it gives, every pixel samples clear texels alone:
// a texel is kept to spare on each side for linear filtering, and a showing edge texel, which
// clamped addressing repeats outward, keeps that side open.
SPAN SeenSpan(f32 a, f32 b, f32 ta, f32 tb, u32 size, u32 seen_lo, u32 seen_hi) {
    const SPAN whole{std::min(a, b), std::max(a, b)};
    if (a == b || ta == tb || size == 0) return whole;
    const f32 n = static_cast<f32>(size);
    const f32 slope = (b - a) / (tb - ta);
    const auto at = [&](f32 t) { return a + (t - ta) * slope; };
    const f32 from = seen_lo == 0 ? -kInfinity * slope : at((static_cast<f32>(seen_lo) - 1.0f) / n);
    const f32 to = seen_hi >= size ? kInfinity * slope : at((static_cast<f32>(seen_hi) + 1.0f) / n);
    return SPAN{std::max(whole.m_lo, std::min(from, to)), std::min(whole.m_hi, std::max(from, to))};
}

enum class COVER : u8 { WHOLE, PART, NOTHING };

bool IsStraight(const KC_VERTEX* q) {
    return q[0].y == q[1].y && q[3].y == q[2].y && q[0].x == q[3].x && q[1].x == q[2].x && q[0].v == q[1].v &&
           q[3].v == q[2].v && q[0].u == q[3].u && q[1].u == q[2].u && q[0].z == q[1].z && q[0].z == q[2].z &&
           q[0].z == q[3].z;
}

// Which part of a placed quad its blend can change: a clear texel blends to the pixel it covers, so
// where only clear texels are sampled nothing changes. Only upright quads of clamped pictures are
// looked into.
COVER SeenPart(const KC_VERTEX* q, const KC_TEXTURE* texture, const KC_RENDER_STATE& key,
               KC_CLIP_RECT& part) {
    if (!key.Blends() || (key.m_flags & KC_RS_TEXTURED) == 0 || key.m_address_mode != TEXTURE_ADDRESS_CLAMP ||
        texture == nullptr || texture->m_device_texture == nullptr)
        return COVER::WHOLE;
    const KC_DEVICE_TEXTURE& t = *texture->m_device_texture;
    if (t.m_seen.IsEmpty()) return COVER::NOTHING;
    if (!IsStraight(q)) return COVER::WHOLE;
    const SPAN x = SeenSpan(q[0].x, q[1].x, q[0].u, q[1].u, t.m_width, t.m_seen.m_left, t.m_seen.m_right);
    const SPAN y = SeenSpan(q[0].y, q[3].y, q[0].v, q[3].v, t.m_height, t.m_seen.m_top, t.m_seen.m_bottom);
    if (x.m_lo > x.m_hi || y.m_lo > y.m_hi) return COVER::NOTHING;
    const f32 whole = std::abs((q[1].x - q[0].x) * (q[3].y - q[0].y));
    if (whole - (x.m_hi - x.m_lo) * (y.m_hi - y.m_lo) < kClipWorthArea) return COVER::WHOLE;
    part = KC_CLIP_RECT{x.m_lo, y.m_lo, x.m_hi, y.m_hi, q[0].z};
    return COVER::PART;
}

}  // namespace

KC_DRAW_PLAN PlanDraw(const KC_VERTEX* vertices, u32 count, const KC_TEXTURE* texture,
                      const KC_RENDER_STATE& key) {
    KC_DRAW_PLAN plan;
    plan.m_flags = key.m_flags;
    // Blended with alpha 0 everywhere, the triangles would leave every pixel as it was: not worth
    // filling (full-screen overlays at rest are exactly that).
    if (key.Blends() && AllAlphaAre(vertices, count, 0)) {
        plan.m_skip = true;
        return plan;
    }
    // An opaque picture at full alpha blends to itself: the same pixels without reading the old ones.
    if (key.Blends() && (key.m_flags & KC_RS_ADDITIVE) == 0 && IsOpaque(texture, key) &&
        AllAlphaAre(vertices, count, kAlphaBits))
        plan.m_flags |= KC_RS_OPAQUE;
    // A quad is placed first: where it stands decides whether it needs the whole picture.
    if (count != 4) return plan;
    KC_RENDER_STATE applied{plan.m_flags, key.m_address_mode};
    KC_CLIP_RECT part;
    const COVER cover = SeenPart(vertices, texture, applied, part);
    if (cover == COVER::NOTHING) plan.m_skip = true;
    if (cover == COVER::PART) plan.m_clip = part;
    return plan;
}

}  // namespace KOV
