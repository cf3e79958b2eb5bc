#include <kov/frame_record.h>
#include <kov/render.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace KOV {

// ---- what a draw sends ----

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

// ---- where the picture lies ----

namespace {

// Window pixels of a point through `all`; false behind the eye.
bool ToPixel(const KC_MATRIX& all, f32 x, f32 y, f32 z, i32 vw, i32 vh, f32& px, f32& py) {
    f32 clip[4];
    for (int c = 0; c < 4; ++c)
        clip[c] = x * all.At(0, c) + y * all.At(1, c) + z * all.At(2, c) + all.At(3, c);
    if (!(clip[3] > 0.0f)) return false;
    px = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<f32>(vw);
    py = (1.0f - clip[1] / clip[3]) * 0.5f * static_cast<f32>(vh);
    return std::isfinite(px) && std::isfinite(py);
}

struct EXTENT {
    f32 m_left = 1e30f, m_top = 1e30f, m_right = -1e30f, m_bottom = -1e30f;
    void Add(f32 x, f32 y, f32 spread) {
        m_left = std::min(m_left, x - spread), m_right = std::max(m_right, x + spread);
        m_top = std::min(m_top, y - spread), m_bottom = std::max(m_bottom, y + spread);
    }
    // Widened to whole pixels and one more: rounding never loses a pixel, and a linear filter's
    // reach past a quad's edge is inside.
    KC_PIXEL_BOX Pixels(i32 vw, i32 vh) const {
        const auto pixel = [](f32 v, i32 limit) {
            return static_cast<i32>(std::clamp(v, -1.0f, static_cast<f32>(limit) + 1.0f));
        };
        return KC_PIXEL_BOX{pixel(std::floor(m_left) - 1.0f, vw), pixel(std::floor(m_top) - 1.0f, vh),
                            pixel(std::ceil(m_right) + 1.0f, vw), pixel(std::ceil(m_bottom) + 1.0f, vh)};
    }
};

KC_MATRIX AllOf(const KC_FRAME_RECORD::SNAPSHOT& s) {
    return MatrixProduct(MatrixProduct(s.m_world, s.m_view), s.m_projection);
}

constexpr u32 Bit(KC_DEVICE_STATE state) {
    return 1u << static_cast<u32>(state);
}

constexpr KC_DEVICE_STATE kStates[] = {
    KC_DEVICE_STATE::ALPHA_BLEND,  KC_DEVICE_STATE::ADDITIVE,          KC_DEVICE_STATE::DEPTH_TEST,
    KC_DEVICE_STATE::LIGHTING,     KC_DEVICE_STATE::NORMALIZE_NORMALS, KC_DEVICE_STATE::SPECULAR,
    KC_DEVICE_STATE::POINT_SPRITE, KC_DEVICE_STATE::CULLING,
};

bool SameMatrix(const KC_MATRIX& a, const KC_MATRIX& b) {
    return std::memcmp(a.m_m, b.m_m, sizeof(a.m_m)) == 0;
}

bool Touch(const KC_PIXEL_BOX& a, const KC_PIXEL_BOX& b) {
    return a.m_left <= b.m_right && b.m_left <= a.m_right && a.m_top <= b.m_bottom && b.m_top <= a.m_bottom;
}

// Merges into `boxes` until none touches another and at most `most` are left.
void MergeBoxes(std::vector<KC_PIXEL_BOX>& boxes, std::size_t most) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j)
                if (Touch(boxes[i], boxes[j])) {
                    boxes[i] = boxes[i].United(boxes[j]);
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    while (boxes.size() > most) {
        // The pair whose union adds the least area.
        std::size_t bi = 0, bj = 1;
        i64 best = std::numeric_limits<i64>::max();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const i64 growth = boxes[i].United(boxes[j]).Area() - boxes[i].Area() - boxes[j].Area();
                if (growth < best) best = growth, bi = i, bj = j;
            }
        boxes[bi] = boxes[bi].United(boxes[bj]);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
        MergeBoxes(boxes, boxes.size());
    }
}

}  // namespace

bool ProjectToPixels(const KC_MATRIX& all, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, i32 vw, i32 vh,
                     KC_PIXEL_BOX& out) {
    EXTENT e;
    for (const f32 x : {x0, x1})
        for (const f32 y : {y0, y1}) {
            f32 px = 0, py = 0;
            if (!ToPixel(all, x, y, z, vw, vh, px, py)) return false;
            e.Add(px, py, 0.0f);
        }
    out = e.Pixels(vw, vh);
    return true;
}

// ---- the record ----

bool KC_FRAME_RECORD::SNAPSHOT::operator==(const SNAPSHOT& o) const {
    if (m_states != o.m_states || m_mag != o.m_mag || m_min != o.m_min || m_u != o.m_u || m_v != o.m_v ||
        m_w != o.m_w || m_texture != o.m_texture || m_has_clip != o.m_has_clip)
        return false;
    if (m_has_clip && !(m_clip == o.m_clip)) return false;
    return SameMatrix(m_world, o.m_world) && SameMatrix(m_view, o.m_view) &&
           SameMatrix(m_projection, o.m_projection);
}

void KC_FRAME_RECORD::FRAME::Forget() {
    m_snapshots.clear();
    m_draws.clear();
    m_items.clear();
    m_vertices.clear();
    m_indices.clear();
    m_points.clear();
}

KC_FRAME_RECORD::KC_FRAME_RECORD(KC_RENDER_DEVICE& device) : m_device(device) {
    m_device.SetPendingFill(this);
    for (FRAME* f : {&m_frame, &m_last}) {
        f->m_vertices.reserve(KC_RENDER::kVertexCapacity * 4);
        f->m_indices.reserve(KC_RENDER::kIndexCapacity * 4);
        f->m_points.reserve(KC_RENDER::kPointCapacity);
        f->m_draws.reserve(1024);
        f->m_snapshots.reserve(1024);
        f->m_items.reserve(KC_RENDER::kVertexCapacity);
    }
    m_boxes.reserve(64);
}

KC_FRAME_RECORD::~KC_FRAME_RECORD() {
    m_device.SetPendingFill(nullptr);
}

// A device made or reset has lost its picture and starts from its own defaults.
bool KC_FRAME_RECORD::Create(const KC_PRESENT_PARAMS& params) {
    m_sent_known = false;
    m_force_fill = true;
    return m_device.Create(params);
}

bool KC_FRAME_RECORD::Reset(const KC_PRESENT_PARAMS& params) {
    m_sent_known = false;
    m_force_fill = true;
    return m_device.Reset(params);
}

KC_DEVICE_STATUS KC_FRAME_RECORD::TestCooperativeLevel() {
    const KC_DEVICE_STATUS status = m_device.TestCooperativeLevel();
    // A lost device keeps no picture: the first frame it draws again is drawn whole.
    if (status != KC_DEVICE_STATUS::OK) m_force_fill = true;
    return status;
}

bool KC_FRAME_RECORD::BeginScene() {
    if (!m_device.KeepsPicture()) return m_device.BeginScene();
    m_in_frame = true;
    m_live = false;
    m_snapshot_open = false;
    m_frame.Forget();
    m_device.GetDisplaySize(m_frame.m_width, m_frame.m_height);
    return true;
}

void KC_FRAME_RECORD::EndScene() {
    // A held frame ends at its present, which decides whether it is filled at all.
    if (!m_in_frame) m_device.EndScene();
}

bool KC_FRAME_RECORD::Clear(u32 argb, f32 depth) {
    if (!m_in_frame) return m_device.Clear(argb, depth);
    m_frame.m_clear = argb;
    m_snapshot_open = false;
    if (m_live) return m_device.Clear(argb, depth);
    return true;
}

void KC_FRAME_RECORD::SetState(KC_DEVICE_STATE state, bool on) {
    m_now.m_states = on ? (m_now.m_states | Bit(state)) : (m_now.m_states & ~Bit(state));
    StateChanged();
    if (m_in_frame && !m_live) return;
    m_device.SetState(state, on);
    m_sent.m_states = m_now.m_states;
}

void KC_FRAME_RECORD::SetFilter(KC_FILTER mag, KC_FILTER min) {
    m_now.m_mag = mag, m_now.m_min = min;
    StateChanged();
    if (m_in_frame && !m_live) return;
    m_device.SetFilter(mag, min);
    m_sent.m_mag = mag, m_sent.m_min = min;
}

void KC_FRAME_RECORD::SetAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w) {
    m_now.m_u = u, m_now.m_v = v, m_now.m_w = w;
    StateChanged();
    if (m_in_frame && !m_live) return;
    m_device.SetAddress(u, v, w);
    m_sent.m_u = u, m_sent.m_v = v, m_sent.m_w = w;
}

void KC_FRAME_RECORD::SetTexture(KC_DEVICE_TEXTURE* texture) {
    m_now.m_texture = texture;
    StateChanged();
    if (m_in_frame && !m_live) return;
    m_device.SetTexture(texture);
    m_sent.m_texture = texture;
}

void KC_FRAME_RECORD::SetTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix) {
    KC_MATRIX& now = kind == KC_TRANSFORM_KIND::WORLD  ? m_now.m_world
                     : kind == KC_TRANSFORM_KIND::VIEW ? m_now.m_view
                                                       : m_now.m_projection;
    now = matrix;
    StateChanged();
    if (m_in_frame && !m_live) return;
    m_device.SetTransform(kind, matrix);
    KC_MATRIX& sent = kind == KC_TRANSFORM_KIND::WORLD  ? m_sent.m_world
                      : kind == KC_TRANSFORM_KIND::VIEW ? m_sent.m_view
                                                        : m_sent.m_projection;
    sent = matrix;
}

void KC_FRAME_RECORD::SetClip(const KC_CLIP_RECT* rect) {
    m_now.m_has_clip = rect != nullptr;
    if (rect != nullptr) m_now.m_clip = *rect;
    StateChanged();
    if (m_in_frame && !m_live) return;
    m_device.SetClip(rect);
    m_sent.m_has_clip = m_now.m_has_clip;
    m_sent.m_clip = m_now.m_clip;
}

u32 KC_FRAME_RECORD::CurrentSnapshot() {
    if (!m_snapshot_open || m_frame.m_snapshots.empty()) {
        m_frame.m_snapshots.push_back(m_now);
        m_snapshot_open = true;
    }
    return static_cast<u32>(m_frame.m_snapshots.size() - 1);
}

void KC_FRAME_RECORD::DrawIndexed(KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices,
                                  std::span<const u16> indices, u32 primitives) {
    if (!m_in_frame || m_live) m_device.DrawIndexed(kind, vertices, indices, primitives);
    if (!m_in_frame) return;
    FRAME& f = m_frame;
    DRAW d;
    d.m_snapshot = CurrentSnapshot();
    d.m_kind = kind;
    d.m_primitives = primitives;
    d.m_first = static_cast<u32>(f.m_vertices.size());
    d.m_count = static_cast<u32>(vertices.size());
    d.m_first_index = static_cast<u32>(f.m_indices.size());
    d.m_index_count = static_cast<u32>(indices.size());
    f.m_vertices.insert(f.m_vertices.end(), vertices.begin(), vertices.end());
    f.m_indices.insert(f.m_indices.end(), indices.begin(), indices.end());
    // Quads of their own (every sprite and glyph): each is compared and placed by itself.
    const std::size_t quads = vertices.size() / 4;
    d.m_quads = kind == KC_PRIMITIVE::TRIANGLE_LIST && quads > 0 && vertices.size() % 4 == 0 &&
                indices.size() == quads * 6 && primitives == quads * 2;
    for (std::size_t i = 0; d.m_quads && i < indices.size(); ++i) d.m_quads = indices[i] / 4 == i / 6;
    const u32 draw = static_cast<u32>(f.m_draws.size());
    f.m_draws.push_back(d);
    if (!d.m_quads) return f.m_items.push_back(ITEM{draw, 0});
    for (u32 q = 0; q < quads; ++q) f.m_items.push_back(ITEM{draw, q});
}

void KC_FRAME_RECORD::DrawPointList(std::span<const KC_POINT_VERTEX> points) {
    if (!m_in_frame || m_live) m_device.DrawPointList(points);
    if (!m_in_frame) return;
    FRAME& f = m_frame;
    DRAW d;
    d.m_snapshot = CurrentSnapshot();
    d.m_points = true;
    d.m_first = static_cast<u32>(f.m_points.size());
    d.m_count = static_cast<u32>(points.size());
    f.m_points.insert(f.m_points.end(), points.begin(), points.end());
    const u32 draw = static_cast<u32>(f.m_draws.size());
    f.m_draws.push_back(d);
    for (u32 p = 0; p < d.m_count; ++p) f.m_items.push_back(ITEM{draw, p});
}

bool KC_FRAME_RECORD::GetImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info) {
    return m_device.GetImageInfo(bytes, info);
}

KC_DEVICE_TEXTURE* KC_FRAME_RECORD::CreateTextureFromImage(std::span<const std::byte> bytes,
                                                           const KC_IMAGE_INFO& info) {
    return m_device.CreateTextureFromImage(bytes, info);
}

KC_DEVICE_TEXTURE* KC_FRAME_RECORD::CreateBlankTexture(u32 width, u32 height) {
    return m_device.CreateBlankTexture(width, height);
}

void KC_FRAME_RECORD::ReleaseTexture(KC_DEVICE_TEXTURE* texture) {
    // A held frame that drew the texture is filled while the texture still exists.
    if (m_in_frame && !m_live) {
        for (const SNAPSHOT& s : m_frame.m_snapshots)
            if (s.m_texture == texture) {
                FillNow();
                break;
            }
    }
    // The record knows textures by address: another made where this one was would look the same
    // with other pixels. The next frame is drawn whole, and no kept frame names the address after it.
    m_force_fill = true;
    m_device.ReleaseTexture(texture);
    if (m_sent.m_texture == texture) m_sent.m_texture = nullptr;  // the device unbinds what it frees
}

bool KC_FRAME_RECORD::ItemsEqual(const FRAME& a, const ITEM& ia, const FRAME& b, const ITEM& ib) const {
    const DRAW& da = a.m_draws[ia.m_draw];
    const DRAW& db = b.m_draws[ib.m_draw];
    if (da.m_points != db.m_points || da.m_quads != db.m_quads || da.m_kind != db.m_kind) return false;
    if (!(a.m_snapshots[da.m_snapshot] == b.m_snapshots[db.m_snapshot])) return false;
    if (da.m_points)
        return std::memcmp(&a.m_points[da.m_first + ia.m_part], &b.m_points[db.m_first + ib.m_part],
                           sizeof(KC_POINT_VERTEX)) == 0;
    if (da.m_quads) {
        if (std::memcmp(&a.m_vertices[da.m_first + ia.m_part * 4], &b.m_vertices[db.m_first + ib.m_part * 4],
                        4 * sizeof(KC_VERTEX)) != 0)
            return false;
        for (u32 k = 0; k < 6; ++k)
            if (a.m_indices[da.m_first_index + ia.m_part * 6 + k] - ia.m_part * 4 !=
                b.m_indices[db.m_first_index + ib.m_part * 6 + k] - ib.m_part * 4)
                return false;
        return true;
    }
    return da.m_primitives == db.m_primitives && da.m_count == db.m_count &&
           da.m_index_count == db.m_index_count &&
           std::memcmp(&a.m_vertices[da.m_first], &b.m_vertices[db.m_first],
                       da.m_count * sizeof(KC_VERTEX)) == 0 &&
           std::equal(a.m_indices.begin() + da.m_first_index,
                      a.m_indices.begin() + da.m_first_index + da.m_index_count,
                      b.m_indices.begin() + db.m_first_index);
}

bool KC_FRAME_RECORD::ItemBox(const FRAME& f, const ITEM& item, KC_PIXEL_BOX& box) const {
    const DRAW& d = f.m_draws[item.m_draw];
    const SNAPSHOT& s = f.m_snapshots[d.m_snapshot];
    const KC_MATRIX all = AllOf(s);
    EXTENT e;
    f32 px = 0, py = 0;
    if (d.m_points) {
        const KC_POINT_VERTEX& p = f.m_points[d.m_first + item.m_part];
        const bool sprite = (s.m_states & Bit(KC_DEVICE_STATE::POINT_SPRITE)) != 0;
        if (!ToPixel(all, p.x, p.y, p.z, f.m_width, f.m_height, px, py)) return false;
        e.Add(px, py, (sprite ? std::max(p.size, 1.0f) : 1.0f) * 0.5f);
    } else {
        const u32 first = d.m_quads ? d.m_first + item.m_part * 4 : d.m_first;
        const u32 count = d.m_quads ? 4 : d.m_count;
        for (u32 i = first; i < first + count; ++i) {
            const KC_VERTEX& v = f.m_vertices[i];
            if (!ToPixel(all, v.x, v.y, v.z, f.m_width, f.m_height, px, py)) return false;
            e.Add(px, py, d.m_kind == KC_PRIMITIVE::TRIANGLE_LIST ? 0.0f : 1.0f);
        }
    }
    box = e.Pixels(f.m_width, f.m_height);
    return true;
}

void KC_FRAME_RECORD::AddBox(const FRAME& f, const ITEM& item, std::vector<KC_PIXEL_BOX>& boxes,
                             bool& whole) const {
    KC_PIXEL_BOX box;
    if (whole) return;
    if (!ItemBox(f, item, box)) {
        whole = true;  // behind the eye: no box to speak of
        return;
    }
    if (box.IsEmpty()) return;
    boxes.push_back(box);
    if (boxes.size() > 4 * kMaxBoxes) MergeBoxes(boxes, kMaxBoxes);
}

// The boxes where the open frame differs from the last presented one; false when it differs so
// much (or so unknowably) that it is filled whole.
bool KC_FRAME_RECORD::Damage(std::vector<KC_PIXEL_BOX>& boxes) {
    const FRAME& a = m_last;
    const FRAME& b = m_frame;
    // Another clear colour changes every pixel; a drawable of another size has the picture
    // letterboxed anew into it, and nothing kept fits.
    if (a.m_clear != b.m_clear || a.m_width != b.m_width || a.m_height != b.m_height) return false;
    const std::size_t na = a.m_items.size(), nb = b.m_items.size();
    bool whole = false;
    if (na == nb) {
        // The same shape: only the pieces that differ, each where it was and where it is.
        for (std::size_t i = 0; i < na && !whole; ++i) {
            if (ItemsEqual(a, a.m_items[i], b, b.m_items[i])) continue;
            AddBox(a, a.m_items[i], boxes, whole);
            AddBox(b, b.m_items[i], boxes, whole);
        }
    } else {
        // Pieces came or went: what lies between the common start and the common end.
        const std::size_t shorter = std::min(na, nb);
        std::size_t head = 0, tail = 0;
        while (head < shorter && ItemsEqual(a, a.m_items[head], b, b.m_items[head])) ++head;
        while (tail < shorter - head && ItemsEqual(a, a.m_items[na - 1 - tail], b, b.m_items[nb - 1 - tail]))
            ++tail;
        for (std::size_t i = head; i < na - tail && !whole; ++i) AddBox(a, a.m_items[i], boxes, whole);
        for (std::size_t i = head; i < nb - tail && !whole; ++i) AddBox(b, b.m_items[i], boxes, whole);
    }
    if (whole) return false;
    MergeBoxes(boxes, kMaxBoxes);
    i64 area = 0;
    for (const KC_PIXEL_BOX& box : boxes) area += box.Area();
    return static_cast<f32>(area) <= kWholeShare * static_cast<f32>(b.m_width) * static_cast<f32>(b.m_height);
}

void KC_FRAME_RECORD::Send(const SNAPSHOT& s) {
    const bool all = !m_sent_known;
    for (const KC_DEVICE_STATE state : kStates)
        if (all || ((s.m_states ^ m_sent.m_states) & Bit(state)) != 0)
            m_device.SetState(state, (s.m_states & Bit(state)) != 0);
    if (all || s.m_mag != m_sent.m_mag || s.m_min != m_sent.m_min) m_device.SetFilter(s.m_mag, s.m_min);
    if (all || s.m_u != m_sent.m_u || s.m_v != m_sent.m_v || s.m_w != m_sent.m_w)
        m_device.SetAddress(s.m_u, s.m_v, s.m_w);
    if (all || s.m_texture != m_sent.m_texture) m_device.SetTexture(s.m_texture);
    if (all || !SameMatrix(s.m_world, m_sent.m_world))
        m_device.SetTransform(KC_TRANSFORM_KIND::WORLD, s.m_world);
    if (all || !SameMatrix(s.m_view, m_sent.m_view)) m_device.SetTransform(KC_TRANSFORM_KIND::VIEW, s.m_view);
    if (all || !SameMatrix(s.m_projection, m_sent.m_projection))
        m_device.SetTransform(KC_TRANSFORM_KIND::PROJECTION, s.m_projection);
    if (all || s.m_has_clip != m_sent.m_has_clip || (s.m_has_clip && !(s.m_clip == m_sent.m_clip)))
        m_device.SetClip(s.m_has_clip ? &s.m_clip : nullptr);
    m_sent = s;
    m_sent_known = true;
}

void KC_FRAME_RECORD::SendDraw(const FRAME& f, const DRAW& d) {
    Send(f.m_snapshots[d.m_snapshot]);
    if (d.m_points) {
        m_device.DrawPointList(std::span<const KC_POINT_VERTEX>(f.m_points.data() + d.m_first, d.m_count));
        return;
    }
    m_device.DrawIndexed(d.m_kind, std::span<const KC_VERTEX>(f.m_vertices.data() + d.m_first, d.m_count),
                         std::span<const u16>(f.m_indices.data() + d.m_first_index, d.m_index_count),
                         d.m_primitives);
}

// The box of every draw of the open frame: a fill in one box sends only the draws that reach it,
// since the device's vertex work for a draw costs as much whatever its scissor leaves.
void KC_FRAME_RECORD::PlaceDraws() {
    const FRAME& f = m_frame;
    m_draw_boxes.assign(f.m_draws.size(), KC_PIXEL_BOX{});
    const KC_PIXEL_BOX everywhere{0, 0, f.m_width, f.m_height};
    u32 snapshot = ~0u;
    KC_MATRIX all;
    for (std::size_t i = 0; i < f.m_draws.size(); ++i) {
        const DRAW& d = f.m_draws[i];
        if (d.m_snapshot != snapshot) all = AllOf(f.m_snapshots[snapshot = d.m_snapshot]);
        EXTENT e;
        bool placed = true;
        f32 px = 0, py = 0;
        for (u32 k = d.m_first; placed && k < d.m_first + d.m_count; ++k) {
            if (d.m_points) {
                const KC_POINT_VERTEX& p = f.m_points[k];
                placed = ToPixel(all, p.x, p.y, p.z, f.m_width, f.m_height, px, py);
                e.Add(px, py, std::max(p.size, 1.0f) * 0.5f);
            } else {
                const KC_VERTEX& v = f.m_vertices[k];
                placed = ToPixel(all, v.x, v.y, v.z, f.m_width, f.m_height, px, py);
                e.Add(px, py, 1.0f);
            }
        }
        m_draw_boxes[i] = placed ? e.Pixels(f.m_width, f.m_height) : everywhere;
    }
}

// The open frame, clear and draws in order, inside `box` (null: everywhere).
void KC_FRAME_RECORD::Fill(const KC_PIXEL_BOX* box) {
    m_device.SetFillBox(box);
    m_device.Clear(m_frame.m_clear, 1.0f);
    for (std::size_t i = 0; i < m_frame.m_draws.size(); ++i)
        if (box == nullptr || Touch(m_draw_boxes[i], *box)) SendDraw(m_frame, m_frame.m_draws[i]);
}

void KC_FRAME_RECORD::FillNow() {
    if (!m_in_frame || m_live) return;
    if (!m_device.BeginScene()) return;
    Fill(nullptr);
    m_live = true;
    // The rest of the frame goes on from the state the renderer has set by now.
    Send(m_now);
}

void KC_FRAME_RECORD::Finish() {
    std::swap(m_last, m_frame);
    m_frame.Forget();
    m_has_last = true;
    m_force_fill = false;
    m_force_present = false;
    ++m_presented;
}

void KC_FRAME_RECORD::Present() {
    if (!m_in_frame) {
        m_device.Present();
        ++m_presented;
        return;
    }
    m_in_frame = false;
    const i64 whole_area = static_cast<i64>(m_frame.m_width) * m_frame.m_height;
    m_boxes.clear();
    if (m_live) {
        m_device.EndScene();
        m_device.Present();
        m_last_fill_area = whole_area;
        return Finish();
    }
    // Filled whole: when forced, or when nothing kept can stand for the frame (the first one, a
    // picture made anew at another size).
    bool whole = m_force_fill || !m_has_last || !m_device.PictureIntact();
    if (!whole && !Damage(m_boxes)) whole = true;
    if (!whole && m_boxes.empty() && !m_force_present) {
        m_frame.Forget();  // the screen shows this frame already
        return;
    }
    if (!m_device.BeginScene()) {
        m_force_fill = true;
        m_frame.Forget();
        return;
    }
    m_last_fill_area = 0;
    if (whole) {
        m_boxes.clear();
        Fill(nullptr);
        m_last_fill_area = whole_area;
    } else {
        PlaceDraws();
        for (const KC_PIXEL_BOX& box : m_boxes) {
            Fill(&box);
            m_last_fill_area += box.Area();
        }
        m_device.SetFillBox(nullptr);
    }
    // The device presents its kept picture whole, whatever part of it was filled now; told the
    // boxes, it may bring only those to the screen.
    m_device.EndScene();
    if (m_boxes.empty())
        m_device.Present();
    else
        m_device.PresentChanged(m_boxes);
    Finish();
}

}  // namespace KOV
