#include <kov/frame_record.h>

#include <algorithm>
#include <cstring>

namespace KOV {

namespace {

constexpr KC_DEVICE_STATE kStates[] = {
    KC_DEVICE_STATE::ALPHA_BLEND,  KC_DEVICE_STATE::ADDITIVE,          KC_DEVICE_STATE::DEPTH_TEST,
    KC_DEVICE_STATE::LIGHTING,     KC_DEVICE_STATE::NORMALIZE_NORMALS, KC_DEVICE_STATE::SPECULAR,
    KC_DEVICE_STATE::POINT_SPRITE, KC_DEVICE_STATE::CULLING,
};

bool SameMatrix(const KC_MATRIX& a, const KC_MATRIX& b) {
    return std::memcmp(a.m_m, b.m_m, sizeof(a.m_m)) == 0;
}

}  // namespace

// ---- the feed ----

void KC_DEVICE_FEED::Bring(const KC_DEVICE_SNAPSHOT& s) {
    m_stale |= m_device.TakeOwnChanges();
    const auto differs = [&](u32 part, bool changed) { return changed || (m_stale & part) != 0; };
    for (const KC_DEVICE_STATE state : kStates)
        if (differs(StatePart(state), ((s.m_states ^ m_sent.m_states) & StatePart(state)) != 0))
            m_device.SetState(state, (s.m_states & StatePart(state)) != 0);
    if (differs(KC_PART_FILTER, s.m_mag != m_sent.m_mag || s.m_min != m_sent.m_min))
        m_device.SetFilter(s.m_mag, s.m_min);
    if (differs(KC_PART_ADDRESS, s.m_u != m_sent.m_u || s.m_v != m_sent.m_v || s.m_w != m_sent.m_w))
        m_device.SetAddress(s.m_u, s.m_v, s.m_w);
    if (differs(KC_PART_TEXTURE, s.m_texture != m_sent.m_texture)) m_device.SetTexture(s.m_texture);
    for (const KC_TRANSFORM_KIND kind :
         {KC_TRANSFORM_KIND::WORLD, KC_TRANSFORM_KIND::VIEW, KC_TRANSFORM_KIND::PROJECTION}) {
        const KC_MATRIX& m = s.Matrix(kind);
        if (differs(TransformPart(kind), !SameMatrix(m, m_sent.Matrix(kind)))) m_device.SetTransform(kind, m);
    }
    if (differs(KC_PART_CLIP,
                s.m_has_clip != m_sent.m_has_clip || (s.m_has_clip && !(s.m_clip == m_sent.m_clip))))
        m_device.SetClip(s.m_has_clip ? &s.m_clip : nullptr);
    m_sent = s;
    m_stale = 0;
}

void KC_DEVICE_FEED::Draw(const KC_FRAME& f, const KC_FRAME_DRAW& d) {
    Bring(f.m_snapshots[d.m_snapshot]);
    if (d.m_points) {
        m_device.DrawPointList(std::span<const KC_POINT_VERTEX>(f.m_points.data() + d.m_first, d.m_count));
        return;
    }
    m_device.DrawIndexed(d.m_kind, std::span<const KC_VERTEX>(f.m_vertices.data() + d.m_first, d.m_count),
                         std::span<const u16>(f.m_indices.data() + d.m_first_index, d.m_index_count),
                         d.m_primitives);
}

void KC_DEVICE_FEED::DrawSome(const KC_FRAME& f, const KC_FRAME_DRAW& d, std::span<const u16> indices,
                              std::span<const KC_POINT_VERTEX> points) {
    Bring(f.m_snapshots[d.m_snapshot]);
    if (d.m_points) return m_device.DrawPointList(points);
    m_device.DrawIndexed(d.m_kind, std::span<const KC_VERTEX>(f.m_vertices.data() + d.m_first, d.m_count),
                         indices, static_cast<u32>(indices.size() / 3));
}

// Another texture made at the freed one's address must be bound anew, whatever the device bound
// when it freed it.
void KC_DEVICE_FEED::Freed(const KC_DEVICE_TEXTURE* texture) {
    if (m_sent.m_texture == texture) m_stale |= KC_PART_TEXTURE;
}

// ---- the record ----

KC_FRAME_RECORD::KC_FRAME_RECORD(KC_RENDER_DEVICE& device) : m_device(device), m_feed(device) {
    m_device.SetPendingFill(this);
    m_frame.Reserve();
    m_shown.Reserve();
    m_plan.m_boxes.reserve(64);
    m_draw_boxes.reserve(1024);
    m_part_boxes.reserve(4096);
    m_some_indices.reserve(6 * 4096);
    m_some_points.reserve(4096);
    m_held.reserve(16);
    m_saved.reserve(kMaxSavedBoxes);
    m_filled.reserve(2 * KC_FRAME_PLAN::kMaxBoxes);
    m_box_from.reserve(2 * KC_FRAME_PLAN::kMaxBoxes);
    m_box_slot.reserve(2 * KC_FRAME_PLAN::kMaxBoxes);
}

KC_FRAME_RECORD::~KC_FRAME_RECORD() {
    FreeHeld();
    m_device.SetPendingFill(nullptr);
}

u32 KC_FRAME_RECORD::Forces() const {
    u32 forces = m_forces;
    if (m_size_doubt > 0) forces |= KC_FORCE_SIZE_IN_DOUBT;
    if (!m_device.KeepsPicture() || !m_device.PictureIntact()) forces |= KC_FORCE_PICTURE_LOST;
    if (m_begun_whole) forces |= KC_FORCE_FILLED;
    return forces;
}

i32 KC_FRAME_RECORD::Open(u32 argb, i32 width, i32 height) {
    m_frame.m_clear = argb;
    m_frame.m_width = width;
    m_frame.m_height = height;
    // Without a picture of its own the device is filled whole every frame: its scene and its clear
    // come first, so that the frame's opening can answer for both.
    if (!m_device.KeepsPicture()) {
        if (!m_device.BeginScene()) return 0;
        if (!BeginWhole()) {
            m_begun_whole = false;
            m_device.EndScene();  // a scene left begun would make every later one fail
            return -1;
        }
    }
    m_open = true;
    return 1;
}

void KC_FRAME_RECORD::AddDraw(const KC_DEVICE_SNAPSHOT& state, KC_PRIMITIVE kind,
                              std::span<const KC_VERTEX> vertices, std::span<const u16> indices,
                              u32 primitives) {
    m_frame.AddDraw(state, kind, vertices, indices, primitives);
}

void KC_FRAME_RECORD::AddPoints(const KC_DEVICE_SNAPSHOT& state, std::span<const KC_POINT_VERTEX> points) {
    m_frame.AddPoints(state, points);
}

void KC_FRAME_RECORD::ReleaseTexture(KC_DEVICE_TEXTURE* texture) {
    // Known by address, another texture made where this one was would look the same with other
    // pixels: the next frame is filled whole.
    m_forces |= KC_FORCE_TEXTURE_FREED;
    if (!m_frame.m_draws.empty()) return m_held.push_back(texture);
    m_feed.Freed(texture);
    m_device.ReleaseTexture(texture);
}

void KC_FRAME_RECORD::FreeHeld() {
    for (KC_DEVICE_TEXTURE* texture : m_held) {
        m_feed.Freed(texture);
        m_device.ReleaseTexture(texture);
    }
    // Freed after the frame that drew them: the next one may see their addresses again.
    if (!m_held.empty()) m_forces |= KC_FORCE_TEXTURE_FREED;
    m_held.clear();
}

// The picture starts anew from the frame's clear; its draws follow as FillRest sends them.
bool KC_FRAME_RECORD::BeginWhole() {
    DropSavedBoxes();
    m_device.SetFillBox(nullptr);
    m_begun_whole = true;
    m_sent_draws = 0;
    m_last_fill_area = static_cast<i64>(m_frame.m_width) * m_frame.m_height;
    return m_device.Clear(m_frame.m_clear, 1.0f);
}

void KC_FRAME_RECORD::FillRest() {
    for (; m_sent_draws < m_frame.m_draws.size(); ++m_sent_draws)
        m_feed.Draw(m_frame, m_frame.m_draws[m_sent_draws]);
}

void KC_FRAME_RECORD::FillWhole() {
    BeginWhole();
    FillRest();
}

void KC_FRAME_RECORD::DropSavedBoxes() {
    m_saved.clear();
    m_filled.clear();
    m_last_restored = 0;
}

// A box filled where it was the frame before (a pulse, a glow) is kept as the draws both frames
// begin with leave it; from then on it starts from that copy, not from the clear and every layer
// under what changes. Copies of draws that test depth would lack the depth they wrote.
i32 KC_FRAME_RECORD::SlotToSave(const KC_PIXEL_BOX& box, u32 common) const {
    if (common == 0 || common >= m_frame.m_draws.size()) return -1;
    if (std::find(m_filled.begin(), m_filled.end(), box) == m_filled.end()) return -1;
    for (u32 i = 0; i < common; ++i)
        if ((m_frame.m_snapshots[m_frame.m_draws[i].m_snapshot].m_states &
             KC_DEVICE_SNAPSHOT::Bit(KC_DEVICE_STATE::DEPTH_TEST)) != 0)
            return -1;
    i64 area = box.Area();
    for (const SAVED_BOX& saved : m_saved) area += saved.m_box.Area();
    if (area * kSavedShareDivisor > static_cast<i64>(m_frame.m_width) * m_frame.m_height) return -1;
    for (std::size_t slot = 0; slot < m_saved.size(); ++slot)
        if (m_saved[slot].m_box.IsEmpty()) return static_cast<i32>(slot);
    return m_saved.size() < kMaxSavedBoxes ? static_cast<i32>(m_saved.size()) : -1;
}

// Each box starts from its kept copy, or from the clear.
void KC_FRAME_RECORD::StartBoxes(u32 common) {
    // A copy stands while every frame since it was taken began with the draws it holds.
    for (SAVED_BOX& saved : m_saved)
        if (saved.m_draws > common) saved = SAVED_BOX{};
    m_box_from.assign(m_plan.m_boxes.size(), 0);
    m_box_slot.assign(m_plan.m_boxes.size(), -1);
    m_last_restored = 0;
    for (std::size_t b = 0; b < m_plan.m_boxes.size(); ++b) {
        const KC_PIXEL_BOX& box = m_plan.m_boxes[b];
        m_last_fill_area += box.Area();
        const auto kept = std::find_if(m_saved.begin(), m_saved.end(),
                                       [&](const SAVED_BOX& saved) { return saved.m_box == box; });
        if (kept != m_saved.end() && m_device.RestoreBox(static_cast<u32>(kept - m_saved.begin()), box)) {
            m_box_from[b] = kept->m_draws;
            ++m_last_restored;
            continue;
        }
        if (kept != m_saved.end()) *kept = SAVED_BOX{};
        m_device.SetFillBox(&box);
        m_device.Clear(m_frame.m_clear, 1.0f);
        m_box_slot[b] = SlotToSave(box, common);
        if (m_box_slot[b] < 0) continue;
        const auto slot = static_cast<std::size_t>(m_box_slot[b]);
        if (slot >= m_saved.size()) m_saved.resize(slot + 1);
        m_saved[slot].m_box = box;  // taken, so no other box of the frame is given the slot
    }
}

void KC_FRAME_RECORD::SaveBoxes(u32 common) {
    for (std::size_t b = 0; b < m_plan.m_boxes.size(); ++b) {
        if (m_box_slot[b] < 0) continue;
        const u32 slot = static_cast<u32>(m_box_slot[b]);
        if (m_device.SaveBox(slot, m_plan.m_boxes[b]))
            m_saved[slot] = SAVED_BOX{m_plan.m_boxes[b], common};
        else
            m_saved[slot] = SAVED_BOX{};
    }
}

// One pass over the draws, each sent once for every box it reaches: boxes never overlap, so the
// order within each box is the frame's.
void KC_FRAME_RECORD::FillBoxes() {
    m_last_fill_area = 0;
    const u32 common = m_has_shown ? CommonDraws(m_shown, m_frame) : 0;
    StartBoxes(common);
    m_draw_boxes.resize(m_frame.m_draws.size());
    for (std::size_t i = 0; i < m_frame.m_draws.size(); ++i) m_draw_boxes[i] = m_frame.DrawBox(i);
    for (std::size_t i = 0; i < m_frame.m_draws.size(); ++i) {
        if (i == common) SaveBoxes(common);
        const KC_FRAME_DRAW& d = m_frame.m_draws[i];
        bool parted = false;  // m_part_boxes holds this draw's
        for (std::size_t b = 0; b < m_plan.m_boxes.size(); ++b) {
            const KC_PIXEL_BOX& box = m_plan.m_boxes[b];
            if (i < m_box_from[b] || !BoxesTouch(m_draw_boxes[i], box)) continue;
            m_device.SetFillBox(&box);
            // A batch reaching past the box (falling petals, a row of tiles) gives it only the
            // parts that reach it: the driver would transform and set up all of them, box by box,
            // for the scissor to drop them.
            const bool inside = box.United(m_draw_boxes[i]) == box;
            if (!inside && !parted) parted = m_frame.PartBoxes(i, m_part_boxes);
            if (inside || !parted)
                m_feed.Draw(m_frame, d);
            else
                DrawPartsIn(d, box);
        }
    }
    m_device.SetFillBox(nullptr);
    m_filled.assign(m_plan.m_boxes.begin(), m_plan.m_boxes.end());
}

void KC_FRAME_RECORD::DrawPartsIn(const KC_FRAME_DRAW& d, const KC_PIXEL_BOX& box) {
    m_some_indices.clear();
    m_some_points.clear();
    for (u32 p = 0; p < m_part_boxes.size(); ++p) {
        if (!BoxesTouch(m_part_boxes[p], box)) continue;
        if (d.m_points) {
            m_some_points.push_back(m_frame.m_points[d.m_first + p]);
        } else {
            const auto quad = m_frame.m_indices.begin() + d.m_first_index + p * 6;
            m_some_indices.insert(m_some_indices.end(), quad, quad + 6);
        }
    }
    if (m_some_indices.empty() && m_some_points.empty()) return;
    m_feed.DrawSome(m_frame, d, m_some_indices, m_some_points);
}

void KC_FRAME_RECORD::FillNow() {
    if (!m_open) return;
    if (!m_begun_whole) {
        if (!m_device.BeginScene()) return;
        BeginWhole();
    }
    FillRest();
}

// A shown frame answers the forces it met: a whole fill those that ask for one, a whole show the
// window's loss.
void KC_FRAME_RECORD::Shown() {
    const bool filled_whole = m_plan.m_fill == KC_FILL::WHOLE || m_begun_whole;
    if (filled_whole) m_forces &= ~KC_FORCES_FILL_WHOLE;
    if (m_plan.m_show == KC_SHOW::WHOLE) {
        m_forces &= ~KC_FORCE_EXPOSED;
        if (filled_whole && m_size_doubt > 0) --m_size_doubt;
    }
    std::swap(m_shown, m_frame);
    m_has_shown = true;
    ++m_presented;
}

void KC_FRAME_RECORD::Close() {
    if (!m_open) return;
    m_open = false;
    PlanFrame(m_has_shown ? &m_shown : nullptr, m_frame, Forces(), m_plan);
    if (m_plan.m_show == KC_SHOW::NOTHING) {
        m_frame.Forget();  // the window shows this frame already
        return FreeHeld();
    }
    if (m_begun_whole) {
        FillRest();
    } else {
        if (!m_device.BeginScene()) {
            m_forces |= KC_FORCE_DEVICE_NEW;
            m_frame.Forget();
            return FreeHeld();
        }
        if (m_plan.m_fill == KC_FILL::WHOLE) FillWhole();
        if (m_plan.m_fill == KC_FILL::BOXES) FillBoxes();
        if (m_plan.m_fill == KC_FILL::NOTHING) m_last_fill_area = 0;
    }
    m_device.EndScene();
    if (m_plan.m_show == KC_SHOW::BOXES)
        m_device.PresentBoxes(m_plan.m_boxes);
    else
        m_device.Present();
    Shown();
    m_begun_whole = false;
    m_frame.Forget();  // the next frame gathers here, its early draws too
    FreeHeld();
}

}  // namespace KOV
