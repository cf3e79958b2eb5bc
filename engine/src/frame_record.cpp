#include <kov/frame_record.h>

#include <algorithm>

namespace KOV {

namespace {

constexpr KC_DEVICE_STATE kStates[] = {
    KC_DEVICE_STATE::ALPHA_BLEND,  KC_DEVICE_STATE::ADDITIVE,          KC_DEVICE_STATE::DEPTH_TEST,
    KC_DEVICE_STATE::LIGHTING,     KC_DEVICE_STATE::NORMALIZE_NORMALS, KC_DEVICE_STATE::SPECULAR,
    KC_DEVICE_STATE::POINT_SPRITE, KC_DEVICE_STATE::CULLING,
};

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
    // The state is handed between the record and the plan by swaps: both keep room.
    for (KC_PLAN_STATE* state : {&m_state, &m_plan.m_next}) {
        state->m_kept.reserve(KC_FRAME_PLAN::kMaxKept);
        state->m_filled.reserve(2 * KC_FRAME_PLAN::kMaxBoxes);
    }
    m_plan.m_box_fills.reserve(2 * KC_FRAME_PLAN::kMaxBoxes);
}

KC_FRAME_RECORD::~KC_FRAME_RECORD() {
    FreeHeld();
    m_device.SetPendingFill(nullptr);
}

KC_PLAN_INPUT KC_FRAME_RECORD::PlanInput() const {
    KC_PLAN_INPUT input;
    input.m_raised = m_raised;
    input.m_picture_kept = m_device.KeepsPicture() && m_device.PictureIntact();
    input.m_filled = m_begun_whole;
    input.m_presents_boxes = m_device.PresentsBoxes();
    input.m_frees_textures = !m_held.empty();
    return input;
}

i32 KC_FRAME_RECORD::Open(u32 argb, i32 width, i32 height) {
    m_frame.m_clear = argb;
    m_frame.m_width = width;
    m_frame.m_height = height;
    // A frame whose scene cannot begin is not drawn at all (its fill begins the scene again).
    if (!m_device.BeginScene()) return 0;
    // Without a picture of its own the device is filled whole every frame: its clear comes first,
    // so that the frame's opening can answer for it.
    if (!m_device.KeepsPicture()) {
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
    m_raised |= KC_FORCE_TEXTURE_FREED;
    if (!m_frame.m_draws.empty()) return m_held.push_back(texture);
    m_feed.Freed(texture);
    m_device.ReleaseTexture(texture);
}

void KC_FRAME_RECORD::FreeHeld() {
    for (KC_DEVICE_TEXTURE* texture : m_held) {
        m_feed.Freed(texture);
        m_device.ReleaseTexture(texture);
    }
    m_held.clear();
}

// The picture starts anew from the frame's clear; its draws follow as FillRest sends them.
bool KC_FRAME_RECORD::BeginWhole() {
    m_last_restored = 0;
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

// Each box starts from its kept copy, or from the clear. A copy the device does not hold is
// dropped, and its box filled from the clear.
void KC_FRAME_RECORD::StartBoxes() {
    m_last_restored = 0;
    for (std::size_t b = 0; b < m_plan.m_boxes.size(); ++b) {
        const KC_PIXEL_BOX& box = m_plan.m_boxes[b];
        KC_BOX_FILL& fill = m_plan.m_box_fills[b];
        m_last_fill_area += box.Area();
        if (fill.m_restore >= 0 && m_device.RestoreBox(static_cast<u32>(fill.m_restore), box)) {
            ++m_last_restored;
            continue;
        }
        if (fill.m_restore >= 0)
            m_plan.m_next.m_kept[static_cast<std::size_t>(fill.m_restore)] = KC_KEPT_BOX{};
        fill = KC_BOX_FILL{-1, 0, fill.m_save};
        m_device.SetFillBox(&box);
        m_device.Clear(m_frame.m_clear, 1.0f);
    }
}

void KC_FRAME_RECORD::SaveBoxes() {
    for (std::size_t b = 0; b < m_plan.m_boxes.size(); ++b) {
        const i32 slot = m_plan.m_box_fills[b].m_save;
        if (slot < 0) continue;
        if (!m_device.SaveBox(static_cast<u32>(slot), m_plan.m_boxes[b]))
            m_plan.m_next.m_kept[static_cast<std::size_t>(slot)] = KC_KEPT_BOX{};
    }
}

// One pass over the draws, each sent once for every box it reaches: boxes never overlap, so the
// order within each box is the frame's.
void KC_FRAME_RECORD::FillBoxes() {
    m_last_fill_area = 0;
    const u32 common = m_plan.m_common;
    StartBoxes();
    m_draw_boxes.resize(m_frame.m_draws.size());
    for (std::size_t i = 0; i < m_frame.m_draws.size(); ++i) m_draw_boxes[i] = m_frame.DrawBox(i);
    for (std::size_t i = 0; i < m_frame.m_draws.size(); ++i) {
        if (i == common) SaveBoxes();
        const KC_FRAME_DRAW& d = m_frame.m_draws[i];
        bool parted = false;  // m_part_boxes holds this draw's
        for (std::size_t b = 0; b < m_plan.m_boxes.size(); ++b) {
            const KC_PIXEL_BOX& box = m_plan.m_boxes[b];
            if (i < m_plan.m_box_fills[b].m_from || !BoxesTouch(m_draw_boxes[i], box)) continue;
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

// The plan is carried out: what it handed on stands, and what was raised is answered.
void KC_FRAME_RECORD::Carried() {
    std::swap(m_state, m_plan.m_next);
    m_raised = 0;
}

void KC_FRAME_RECORD::Shown() {
    Carried();
    std::swap(m_shown, m_frame);
    m_has_shown = true;
    ++m_presented;
}

void KC_FRAME_RECORD::Close() {
    if (!m_open) return;
    m_open = false;
    PlanFrame(m_has_shown ? &m_shown : nullptr, m_frame, m_state, PlanInput(), m_plan);
    if (m_plan.m_show == KC_SHOW::NOTHING) {
        Carried();
        m_begun_whole = false;
        m_frame.Forget();  // the window shows this frame already
        return FreeHeld();
    }
    if (m_begun_whole) {
        FillRest();
    } else {
        if (!m_device.BeginScene()) {
            // Nothing was shown: what was raised stands for the next plan, with the device's loss.
            m_raised |= KC_FORCE_DEVICE_NEW;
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
