#include <kov/frame_plan.h>
#include <kov/render.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace KOV {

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

KC_MATRIX AllOf(const KC_DEVICE_SNAPSHOT& s) {
    return MatrixProduct(MatrixProduct(s.m_world, s.m_view), s.m_projection);
}

// Merges into `boxes` until none touches another and at most `most` are left.
void MergeBoxes(std::vector<KC_PIXEL_BOX>& boxes, std::size_t most) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j)
                if (BoxesTouch(boxes[i], boxes[j])) {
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

// Compares the draws of two frames. Items of one draw share its snapshot, so a run of them
// compares the two snapshots once.
class COMPARE {
public:
    COMPARE(const KC_FRAME& a, const KC_FRAME& b) : m_a(a), m_b(b) {}

    // Whether two draws are alike whole: states, kind and every vertex and index, or every point.
    bool Draws(const KC_FRAME_DRAW& da, const KC_FRAME_DRAW& db) {
        if (!SameKind(da, db) || da.m_primitives != db.m_primitives || da.m_count != db.m_count ||
            da.m_index_count != db.m_index_count)
            return false;
        if (da.m_points)
            return std::memcmp(&m_a.m_points[da.m_first], &m_b.m_points[db.m_first],
                               da.m_count * sizeof(KC_POINT_VERTEX)) == 0;
        return std::memcmp(&m_a.m_vertices[da.m_first], &m_b.m_vertices[db.m_first],
                           da.m_count * sizeof(KC_VERTEX)) == 0 &&
               std::equal(m_a.m_indices.begin() + da.m_first_index,
                          m_a.m_indices.begin() + da.m_first_index + da.m_index_count,
                          m_b.m_indices.begin() + db.m_first_index);
    }

    bool Items(const KC_FRAME_ITEM& ia, const KC_FRAME_ITEM& ib) {
        const KC_FRAME_DRAW& da = m_a.m_draws[ia.m_draw];
        const KC_FRAME_DRAW& db = m_b.m_draws[ib.m_draw];
        if (!da.m_points && !da.m_quads) return Draws(da, db);
        if (!SameKind(da, db)) return false;
        if (da.m_points)
            return std::memcmp(&m_a.m_points[da.m_first + ia.m_part], &m_b.m_points[db.m_first + ib.m_part],
                               sizeof(KC_POINT_VERTEX)) == 0;
        if (std::memcmp(&m_a.m_vertices[da.m_first + ia.m_part * 4],
                        &m_b.m_vertices[db.m_first + ib.m_part * 4], 4 * sizeof(KC_VERTEX)) != 0)
            return false;
        for (u32 k = 0; k < 6; ++k)
            if (m_a.m_indices[da.m_first_index + ia.m_part * 6 + k] - ia.m_part * 4 !=
                m_b.m_indices[db.m_first_index + ib.m_part * 6 + k] - ib.m_part * 4)
                return false;
        return true;
    }

private:
    // The preamble of both: the same sort of draw under the same snapshot.
    bool SameKind(const KC_FRAME_DRAW& da, const KC_FRAME_DRAW& db) {
        if (da.m_points != db.m_points || da.m_quads != db.m_quads || da.m_kind != db.m_kind) return false;
        if (da.m_snapshot != m_last_a || db.m_snapshot != m_last_b) {
            m_last_a = da.m_snapshot, m_last_b = db.m_snapshot;
            m_last_same = m_a.m_snapshots[da.m_snapshot] == m_b.m_snapshots[db.m_snapshot];
        }
        return m_last_same;
    }

    const KC_FRAME& m_a;
    const KC_FRAME& m_b;
    u32 m_last_a = std::numeric_limits<u32>::max(), m_last_b = std::numeric_limits<u32>::max();
    bool m_last_same = false;
};

// The pixels quad or point `part` of draw `d` can reach through `all`; false behind the eye.
bool PartBox(const KC_FRAME& f, const KC_FRAME_DRAW& d, const KC_MATRIX& all, u32 part, KC_PIXEL_BOX& box) {
    EXTENT e;
    f32 px = 0, py = 0;
    if (d.m_points) {
        const KC_POINT_VERTEX& p = f.m_points[d.m_first + part];
        const KC_DEVICE_SNAPSHOT& s = f.m_snapshots[d.m_snapshot];
        const bool sprite = (s.m_states & StatePart(KC_DEVICE_STATE::POINT_SPRITE)) != 0;
        if (!ToPixel(all, p.x, p.y, p.z, f.m_width, f.m_height, px, py)) return false;
        e.Add(px, py, (sprite ? std::max(p.size, 1.0f) : 1.0f) * 0.5f);
    } else {
        const u32 first = d.m_quads ? d.m_first + part * 4 : d.m_first;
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

bool ItemBox(const KC_FRAME& f, const KC_FRAME_ITEM& item, KC_PIXEL_BOX& box) {
    const KC_FRAME_DRAW& d = f.m_draws[item.m_draw];
    return PartBox(f, d, f.m_all[d.m_snapshot], item.m_part, box);
}

i64 AreaOf(const std::vector<KC_PIXEL_BOX>& boxes) {
    i64 area = 0;
    for (const KC_PIXEL_BOX& box : boxes) area += box.Area();
    return area;
}

bool TooMuch(const KC_FRAME& f, const std::vector<KC_PIXEL_BOX>& boxes) {
    return static_cast<f32>(AreaOf(boxes)) >
           KC_FRAME_PLAN::kWholeShare * static_cast<f32>(f.m_width) * static_cast<f32>(f.m_height);
}

// Adds the box of one item; false when it has none to speak of (behind the eye), or when the boxes
// already cover so much that the frame is filled whole (a frame changed whole stops here early).
bool AddBox(const KC_FRAME& f, const KC_FRAME_ITEM& item, std::vector<KC_PIXEL_BOX>& boxes) {
    KC_PIXEL_BOX box;
    if (!ItemBox(f, item, box)) return false;
    if (box.IsEmpty()) return true;
    boxes.push_back(box);
    if (boxes.size() <= 2 * KC_FRAME_PLAN::kMaxBoxes) return true;
    MergeBoxes(boxes, KC_FRAME_PLAN::kMaxBoxes);
    return !TooMuch(f, boxes);
}

// Pieces came or went in one run: what lies between the common start and the common end.
bool RunDamage(const KC_FRAME& a, const KC_FRAME& b, COMPARE& same, std::vector<KC_PIXEL_BOX>& boxes) {
    const std::size_t na = a.m_items.size(), nb = b.m_items.size();
    const std::size_t shorter = std::min(na, nb);
    std::size_t head = 0, tail = 0;
    while (head < shorter && same.Items(a.m_items[head], b.m_items[head])) ++head;
    while (tail < shorter - head && same.Items(a.m_items[na - 1 - tail], b.m_items[nb - 1 - tail])) ++tail;
    for (std::size_t i = head; i < na - tail; ++i)
        if (!AddBox(a, a.m_items[i], boxes)) return false;
    for (std::size_t i = head; i < nb - tail; ++i)
        if (!AddBox(b, b.m_items[i], boxes)) return false;
    MergeBoxes(boxes, KC_FRAME_PLAN::kMaxBoxes);
    return !TooMuch(b, boxes);
}

// Each piece against the one in its place, and the pieces one frame has past the other's last:
// right where pieces changed in place and others came or went at the end (the pointer's own
// picture, drawn last, comes and goes while a piece below moves).
bool InPlaceDamage(const KC_FRAME& a, const KC_FRAME& b, COMPARE& same, std::vector<KC_PIXEL_BOX>& boxes) {
    const std::size_t na = a.m_items.size(), nb = b.m_items.size();
    for (std::size_t i = 0; i < std::max(na, nb); ++i) {
        const bool in_a = i < na, in_b = i < nb;
        if (in_a && in_b && same.Items(a.m_items[i], b.m_items[i])) continue;
        if (in_a && !AddBox(a, a.m_items[i], boxes)) return false;
        if (in_b && !AddBox(b, b.m_items[i], boxes)) return false;
    }
    MergeBoxes(boxes, KC_FRAME_PLAN::kMaxBoxes);
    return !TooMuch(b, boxes);
}

// The boxes where `b` differs from `a`; false when it differs so much (or so unknowably) that it is
// filled whole. When the piece count changed, the smaller of the two readings of where (`other`
// is room for the second).
bool Damage(const KC_FRAME& a, const KC_FRAME& b, std::vector<KC_PIXEL_BOX>& boxes,
            std::vector<KC_PIXEL_BOX>& other) {
    // Another clear colour changes every pixel; a drawable of another size has the picture
    // letterboxed anew into it, and nothing kept fits.
    if (a.m_clear != b.m_clear || a.m_width != b.m_width || a.m_height != b.m_height) return false;
    COMPARE same(a, b);
    // The same shape: only the pieces that differ, each where it was and where it is.
    if (a.m_items.size() == b.m_items.size()) return InPlaceDamage(a, b, same, boxes);
    other.clear();
    const bool run = RunDamage(a, b, same, boxes);
    const bool in_place = InPlaceDamage(a, b, same, other);
    if (in_place && (!run || AreaOf(other) < AreaOf(boxes))) boxes.swap(other);
    return run || in_place;
}

}  // namespace

bool SameMatrix(const KC_MATRIX& a, const KC_MATRIX& b) {
    return std::memcmp(a.m_m, b.m_m, sizeof(a.m_m)) == 0;
}

bool BoxesTouch(const KC_PIXEL_BOX& a, const KC_PIXEL_BOX& b) {
    return a.m_left <= b.m_right && b.m_left <= a.m_right && a.m_top <= b.m_bottom && b.m_top <= a.m_bottom;
}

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

bool KC_DEVICE_SNAPSHOT::operator==(const KC_DEVICE_SNAPSHOT& o) const {
    if (m_states != o.m_states || m_mag != o.m_mag || m_min != o.m_min || m_u != o.m_u || m_v != o.m_v ||
        m_w != o.m_w || m_texture != o.m_texture || m_has_clip != o.m_has_clip)
        return false;
    if (m_has_clip && !(m_clip == o.m_clip)) return false;
    return SameMatrix(m_world, o.m_world) && SameMatrix(m_view, o.m_view) &&
           SameMatrix(m_projection, o.m_projection);
}

// One batch's worth: a frame of more grows its buffers once and keeps them.
void KC_FRAME::Reserve() {
    m_vertices.reserve(KC_RENDER::kVertexCapacity);
    m_indices.reserve(KC_RENDER::kVertexCapacity / 4 * 6);
    m_points.reserve(KC_RENDER::kPointChunk);
    m_draws.reserve(256);
    m_snapshots.reserve(256);
    m_all.reserve(256);
    m_items.reserve(KC_RENDER::kVertexCapacity / 4);
}

void KC_FRAME::Forget() {
    m_snapshots.clear();
    m_all.clear();
    m_draws.clear();
    m_items.clear();
    m_vertices.clear();
    m_indices.clear();
    m_points.clear();
}

u32 KC_FRAME::Snapshot(const KC_DEVICE_SNAPSHOT& state) {
    if (m_snapshots.empty() || !(m_snapshots.back() == state)) {
        m_snapshots.push_back(state);
        m_all.push_back(AllOf(state));
    }
    return static_cast<u32>(m_snapshots.size() - 1);
}

void KC_FRAME::AddDraw(const KC_DEVICE_SNAPSHOT& state, KC_PRIMITIVE kind,
                       std::span<const KC_VERTEX> vertices, std::span<const u16> indices, u32 primitives) {
    KC_FRAME_DRAW d;
    d.m_snapshot = Snapshot(state);
    d.m_kind = kind;
    d.m_primitives = primitives;
    d.m_first = static_cast<u32>(m_vertices.size());
    d.m_count = static_cast<u32>(vertices.size());
    d.m_first_index = static_cast<u32>(m_indices.size());
    d.m_index_count = static_cast<u32>(indices.size());
    m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.end());
    m_indices.insert(m_indices.end(), indices.begin(), indices.end());
    // Quads of their own (every sprite and glyph): each is compared and placed by itself.
    const std::size_t quads = vertices.size() / 4;
    d.m_quads = kind == KC_PRIMITIVE::TRIANGLE_LIST && quads > 0 && vertices.size() % 4 == 0 &&
                indices.size() == quads * 6 && primitives == quads * 2;
    for (std::size_t i = 0; d.m_quads && i < indices.size(); ++i) d.m_quads = indices[i] / 4 == i / 6;
    const u32 draw = static_cast<u32>(m_draws.size());
    m_draws.push_back(d);
    if (!d.m_quads) return m_items.push_back(KC_FRAME_ITEM{draw, 0});
    for (u32 q = 0; q < quads; ++q) m_items.push_back(KC_FRAME_ITEM{draw, q});
}

void KC_FRAME::AddPoints(const KC_DEVICE_SNAPSHOT& state, std::span<const KC_POINT_VERTEX> points) {
    KC_FRAME_DRAW d;
    d.m_snapshot = Snapshot(state);
    d.m_points = true;
    d.m_first = static_cast<u32>(m_points.size());
    d.m_count = static_cast<u32>(points.size());
    m_points.insert(m_points.end(), points.begin(), points.end());
    const u32 draw = static_cast<u32>(m_draws.size());
    m_draws.push_back(d);
    for (u32 p = 0; p < d.m_count; ++p) m_items.push_back(KC_FRAME_ITEM{draw, p});
}

// A fill in a box sends only the draws that reach it: the device's vertex work for a draw costs as
// much whatever its scissor leaves.
KC_PIXEL_BOX KC_FRAME::DrawBox(std::size_t index) const {
    const KC_FRAME_DRAW& d = m_draws[index];
    const KC_MATRIX& all = m_all[d.m_snapshot];
    EXTENT e;
    f32 px = 0, py = 0;
    for (u32 k = d.m_first; k < d.m_first + d.m_count; ++k) {
        const bool placed =
            d.m_points
                ? ToPixel(all, m_points[k].x, m_points[k].y, m_points[k].z, m_width, m_height, px, py)
                : ToPixel(all, m_vertices[k].x, m_vertices[k].y, m_vertices[k].z, m_width, m_height, px, py);
        if (!placed) return KC_PIXEL_BOX{0, 0, m_width, m_height};
        e.Add(px, py, d.m_points ? std::max(m_points[k].size, 1.0f) * 0.5f : 1.0f);
    }
    return e.Pixels(m_width, m_height);
}

bool KC_FRAME::PartBoxes(std::size_t index, std::vector<KC_PIXEL_BOX>& boxes) const {
    boxes.clear();
    const KC_FRAME_DRAW& d = m_draws[index];
    if (!d.m_points && !d.m_quads) return false;
    const KC_MATRIX& all = m_all[d.m_snapshot];
    const u32 parts = d.m_points ? d.m_count : d.m_count / 4;
    boxes.resize(parts);
    for (u32 p = 0; p < parts; ++p)
        if (!PartBox(*this, d, all, p, boxes[p])) {
            boxes.clear();
            return false;
        }
    return true;
}

u32 CommonDraws(const KC_FRAME& a, const KC_FRAME& b) {
    if (a.m_clear != b.m_clear || a.m_width != b.m_width || a.m_height != b.m_height) return 0;
    const std::size_t n = std::min(a.m_draws.size(), b.m_draws.size());
    std::size_t i = 0;
    COMPARE same(a, b);
    while (i < n && same.Draws(a.m_draws[i], b.m_draws[i])) ++i;
    return static_cast<u32>(i);
}

namespace {

// The forces standing for a frame: those handed on, those raised since, and the device's.
u32 StandingForces(const KC_PLAN_STATE& state, const KC_PLAN_INPUT& input) {
    u32 forces = (state.m_forces | input.m_raised) & ~KC_FORCE_SIZE_IN_DOUBT;
    if (state.m_size_doubt > 0 || (input.m_raised & KC_FORCE_SIZE_IN_DOUBT) != 0)
        forces |= KC_FORCE_SIZE_IN_DOUBT;
    if (!input.m_picture_kept) forces |= KC_FORCE_PICTURE_LOST;
    if (input.m_filled) forces |= KC_FORCE_FILLED;
    return forces;
}

// What is filled and what is shown, and the boxes.
void Decide(const KC_FRAME* shown, const KC_FRAME& frame, u32 forces, bool presents_boxes,
            KC_FRAME_PLAN& plan) {
    plan.m_fill = KC_FILL::WHOLE;
    plan.m_show = KC_SHOW::WHOLE;
    // Filled whole before its end (its picture was read), the picture holds the frame already.
    if ((forces & KC_FORCE_FILLED) != 0) {
        plan.m_fill = KC_FILL::NOTHING;
        return;
    }
    if (shown == nullptr || (forces & KC_FORCES_FILL_WHOLE) != 0 ||
        !Damage(*shown, frame, plan.m_boxes, plan.m_other_boxes)) {
        plan.m_boxes.clear();
        return;
    }
    const bool exposed = (forces & KC_FORCE_EXPOSED) != 0;
    if (plan.m_boxes.empty()) {
        // The picture holds the frame; a window that lost it is given it whole.
        plan.m_fill = KC_FILL::NOTHING;
        plan.m_show = exposed ? KC_SHOW::WHOLE : KC_SHOW::NOTHING;
        return;
    }
    plan.m_fill = KC_FILL::BOXES;
    // The boxes go to the window in one copy of their bounding box: past the share, a whole present
    // costs no more.
    KC_PIXEL_BOX around;
    for (const KC_PIXEL_BOX& box : plan.m_boxes) around = around.United(box);
    const bool small =
        static_cast<f32>(around.Area()) <=
        KC_FRAME_PLAN::kWholeShare * static_cast<f32>(frame.m_width) * static_cast<f32>(frame.m_height);
    plan.m_show = !exposed && presents_boxes && small ? KC_SHOW::BOXES : KC_SHOW::WHOLE;
}

// A box filled where it was the frame before (a pulse, a glow) is kept as the draws both frames
// begin with leave it; from then on it starts from that copy, not from the clear and every layer
// under what changes. Copies of draws that test depth would lack the depth they wrote.
i32 SlotToKeep(const KC_FRAME& frame, const KC_PIXEL_BOX& box, u32 common, const KC_PLAN_STATE& state,
               const std::vector<KC_KEPT_BOX>& kept) {
    if (common == 0 || common >= frame.m_draws.size()) return -1;
    if (std::find(state.m_filled.begin(), state.m_filled.end(), box) == state.m_filled.end()) return -1;
    for (u32 i = 0; i < common; ++i)
        if ((frame.m_snapshots[frame.m_draws[i].m_snapshot].m_states &
             StatePart(KC_DEVICE_STATE::DEPTH_TEST)) != 0)
            return -1;
    i64 area = box.Area();
    for (const KC_KEPT_BOX& copy : kept) area += copy.m_box.Area();
    if (area * KC_FRAME_PLAN::kKeptShareDivisor > static_cast<i64>(frame.m_width) * frame.m_height) return -1;
    for (std::size_t slot = 0; slot < kept.size(); ++slot)
        if (kept[slot].m_box.IsEmpty()) return static_cast<i32>(slot);
    return kept.size() < KC_FRAME_PLAN::kMaxKept ? static_cast<i32>(kept.size()) : -1;
}

// Each box starts from its kept copy, or from the clear and is then perhaps kept.
void PlanBoxes(const KC_FRAME* shown, const KC_FRAME& frame, const KC_PLAN_STATE& state,
               KC_FRAME_PLAN& plan) {
    plan.m_common = CommonDraws(*shown, frame);
    std::vector<KC_KEPT_BOX>& kept = plan.m_next.m_kept;
    // A copy stands while every frame since it was taken began with the draws it holds.
    kept.assign(state.m_kept.begin(), state.m_kept.end());
    for (KC_KEPT_BOX& copy : kept)
        if (copy.m_draws > plan.m_common) copy = KC_KEPT_BOX{};
    plan.m_box_fills.assign(plan.m_boxes.size(), KC_BOX_FILL{});
    for (std::size_t b = 0; b < plan.m_boxes.size(); ++b) {
        const KC_PIXEL_BOX& box = plan.m_boxes[b];
        KC_BOX_FILL& fill = plan.m_box_fills[b];
        const auto copy =
            std::find_if(kept.begin(), kept.end(), [&](const KC_KEPT_BOX& k) { return k.m_box == box; });
        if (copy != kept.end()) {
            fill.m_restore = static_cast<i32>(copy - kept.begin());
            fill.m_from = copy->m_draws;
            continue;
        }
        fill.m_save = SlotToKeep(frame, box, plan.m_common, state, kept);
        if (fill.m_save < 0) continue;
        const auto slot = static_cast<std::size_t>(fill.m_save);
        if (slot >= kept.size()) kept.resize(slot + 1);
        kept[slot] = KC_KEPT_BOX{box, plan.m_common};
    }
    plan.m_next.m_filled.assign(plan.m_boxes.begin(), plan.m_boxes.end());
}

// What the frame once shown hands on: a whole fill answers the forces that ask for one (a new size
// only after its frames), a whole show the window's loss, and textures freed after the frame force
// the next.
void HandOn(const KC_PLAN_STATE& state, const KC_PLAN_INPUT& input, KC_FRAME_PLAN& plan) {
    KC_PLAN_STATE& next = plan.m_next;
    next.m_forces = (state.m_forces | input.m_raised) & ~KC_FORCE_SIZE_IN_DOUBT;
    next.m_size_doubt =
        (input.m_raised & KC_FORCE_SIZE_IN_DOUBT) != 0 ? KC_FRAME_PLAN::kSizeDoubtFrames : state.m_size_doubt;
    if (plan.m_fill != KC_FILL::BOXES) {
        next.m_kept.assign(state.m_kept.begin(), state.m_kept.end());
        next.m_filled.assign(state.m_filled.begin(), state.m_filled.end());
    }
    const bool filled_whole = plan.m_fill == KC_FILL::WHOLE || input.m_filled;
    if (plan.m_show != KC_SHOW::NOTHING && filled_whole) {
        next.m_forces &= ~KC_FORCES_FILL_WHOLE;
        next.m_kept.clear();
        next.m_filled.clear();
    }
    if (plan.m_show == KC_SHOW::WHOLE) {
        next.m_forces &= ~KC_FORCE_EXPOSED;
        if (filled_whole && next.m_size_doubt > 0) --next.m_size_doubt;
    }
    if (input.m_frees_textures) next.m_forces |= KC_FORCE_TEXTURE_FREED;
}

}  // namespace

void PlanFrame(const KC_FRAME* shown, const KC_FRAME& frame, const KC_PLAN_STATE& state,
               const KC_PLAN_INPUT& input, KC_FRAME_PLAN& plan) {
    plan.m_boxes.clear();
    plan.m_box_fills.clear();
    plan.m_common = 0;
    plan.m_forces = StandingForces(state, input);
    Decide(shown, frame, plan.m_forces, input.m_presents_boxes, plan);
    if (plan.m_fill == KC_FILL::BOXES) PlanBoxes(shown, frame, state, plan);
    HandOn(state, input, plan);
}

}  // namespace KOV
