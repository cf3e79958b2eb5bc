// The one decision about a frame: what is filled and what is shown, which boxes start from kept
// copies and which are kept, and what is handed to the next frame, from the frame the window shows,
// the frame to show, the state the last plan handed on and what happened since.
#include <kov/frame_plan.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace KOV;

namespace {

constexpr i32 kW = 1024, kH = 768;

// Logical pixels straight to clip space: the plan's boxes are then the quads' own pixels.
KC_DEVICE_SNAPSHOT PixelState() {
    KC_DEVICE_SNAPSHOT s;
    s.m_projection.At(0, 0) = 2.0f / kW;
    s.m_projection.At(3, 0) = -1.0f;
    s.m_projection.At(1, 1) = -2.0f / kH;
    s.m_projection.At(3, 1) = 1.0f;
    return s;
}

struct QUAD {
    f32 x, y, w, h;
};

KC_FRAME MakeFrame(const std::vector<QUAD>& quads, u32 clear = 0xFF000000u, i32 width = kW, i32 height = kH) {
    KC_FRAME f;
    f.m_clear = clear;
    f.m_width = width;
    f.m_height = height;
    std::vector<KC_VERTEX> vertices;
    std::vector<u16> indices;
    for (const QUAD& q : quads) {
        const u16 base = static_cast<u16>(vertices.size());
        vertices.push_back({q.x, q.y, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0});
        vertices.push_back({q.x + q.w, q.y, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 0});
        vertices.push_back({q.x + q.w, q.y + q.h, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 1});
        vertices.push_back({q.x, q.y + q.h, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 1});
        for (const int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<u16>(base + k));
    }
    f.AddDraw(PixelState(), KC_PRIMITIVE::TRIANGLE_LIST, vertices, indices,
              static_cast<u32>(quads.size() * 2));
    return f;
}

const std::vector<QUAD> kRow = {
    {20, 300, 32, 32}, {100, 300, 32, 32}, {700, 300, 32, 32}, {900, 600, 32, 32}};

std::vector<QUAD> With(std::size_t index, QUAD quad) {
    std::vector<QUAD> row = kRow;
    row[index] = quad;
    return row;
}

// Each quad a draw of its own; draw `blended` (if any) under blending.
KC_FRAME DrawPerQuad(const std::vector<QUAD>& quads, u32 clear = 0xFF000000u, int blended = -1) {
    KC_FRAME f;
    f.m_clear = clear;
    f.m_width = kW;
    f.m_height = kH;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const QUAD& q = quads[i];
        const KC_VERTEX v[4] = {{q.x, q.y, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0},
                                {q.x + q.w, q.y, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 0},
                                {q.x + q.w, q.y + q.h, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 1},
                                {q.x, q.y + q.h, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 1}};
        const u16 indices[6] = {0, 1, 2, 0, 2, 3};
        KC_DEVICE_SNAPSHOT state = PixelState();
        if (static_cast<int>(i) == blended) state.m_states |= StatePart(KC_DEVICE_STATE::ALPHA_BLEND);
        f.AddDraw(state, KC_PRIMITIVE::TRIANGLE_LIST, v, indices, 2);
    }
    return f;
}

TEST(FramePlanTest, TwoFramesShareTheDrawsTheyBeginWithAlike) {
    const KC_FRAME shown = DrawPerQuad(kRow);
    std::vector<QUAD> longer = kRow, shorter = kRow;
    longer.push_back({500, 500, 10, 10});
    shorter.pop_back();
    struct Case {
        const char* name;
        KC_FRAME frame;
        u32 common;
    };
    const Case cases[] = {
        {"the same frame", DrawPerQuad(kRow), 4},
        {"the third quad moved", DrawPerQuad(With(2, {701, 300, 32, 32})), 2},
        {"the first quad moved", DrawPerQuad(With(0, {20, 301, 32, 32})), 0},
        {"a draw more at the end", DrawPerQuad(longer), 4},
        {"the last draw gone", DrawPerQuad(shorter), 3},
        {"the second draw blended", DrawPerQuad(kRow, 0xFF000000u, 1), 1},
        {"another clear colour", DrawPerQuad(kRow, 0xFF102030u), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommonDraws(shown, c.frame), c.common) << c.name;
        EXPECT_EQ(CommonDraws(c.frame, shown), c.common) << c.name << ", the other way";
    }
}

// Whether `box` holds the quad with a pixel to spare, and hardly more.
bool Holds(const KC_PIXEL_BOX& pixels, const QUAD& q) {
    const f32 left = static_cast<f32>(pixels.m_left), top = static_cast<f32>(pixels.m_top);
    const f32 right = static_cast<f32>(pixels.m_right), bottom = static_cast<f32>(pixels.m_bottom);
    return left <= q.x - 1 && top <= q.y - 1 && right >= q.x + q.w + 1 && bottom >= q.y + q.h + 1 &&
           left >= q.x - 3 && top >= q.y - 3 && right <= q.x + q.w + 3 && bottom <= q.y + q.h + 3;
}

// A state handed on by a frame shown whole with nothing standing.
KC_PLAN_STATE Settled() {
    KC_PLAN_STATE state;
    state.m_forces = 0;
    return state;
}

KC_PLAN_INPUT Raised(u32 forces) {
    KC_PLAN_INPUT input;
    input.m_raised = forces;
    return input;
}

// Two quads at the picture's corners, the far one reaching `right` x `bottom`, and the row between.
KC_FRAME Corners(f32 right, f32 bottom, u32 colour) {
    KC_FRAME f = MakeFrame({{0, 0, 10, 10}, {right - 10, bottom - 10, 10, 10}});
    f.m_vertices[0].color = f.m_vertices[4].color = colour;
    return f;
}

TEST(FramePlanTest, WhatIsFilledAndShownFollowsTheChangeAndTheForces) {
    const KC_FRAME shown = MakeFrame(kRow);
    std::vector<QUAD> added = kRow, removed = kRow, last_gone = kRow;
    added.insert(added.begin() + 2, {500, 500, 20, 20});
    removed.erase(removed.begin() + 1);
    last_gone.pop_back();
    KC_PLAN_INPUT lost, filled, no_box_present;
    lost.m_picture_kept = false;
    filled.m_filled = true;
    filled.m_raised = KC_FORCE_EXPOSED;
    no_box_present.m_presents_boxes = false;
    struct Case {
        const char* name;
        bool has_shown;
        KC_FRAME frame;
        KC_PLAN_INPUT input;
        KC_FILL fill;
        KC_SHOW show;
        std::vector<QUAD> boxes;  // each held by one box of the plan
    };
    const QUAD moved = {104, 300, 32, 32};
    const Case cases[] = {
        {"nothing shown yet", false, MakeFrame(kRow), {}, KC_FILL::WHOLE, KC_SHOW::WHOLE, {}},
        {"the same frame", true, MakeFrame(kRow), {}, KC_FILL::NOTHING, KC_SHOW::NOTHING, {}},
        {"the same frame, the window exposed",
         true,
         MakeFrame(kRow),
         Raised(KC_FORCE_EXPOSED),
         KC_FILL::NOTHING,
         KC_SHOW::WHOLE,
         {}},
        {"one quad moved",
         true,
         MakeFrame(With(1, moved)),
         {},
         KC_FILL::BOXES,
         KC_SHOW::BOXES,
         {{100, 300, 36, 32}}},
        {"one quad moved, the window exposed",
         true,
         MakeFrame(With(1, moved)),
         Raised(KC_FORCE_EXPOSED),
         KC_FILL::BOXES,
         KC_SHOW::WHOLE,
         {{100, 300, 36, 32}}},
        {"one quad moved, on a device that shows no boxes alone",
         true,
         MakeFrame(With(1, moved)),
         no_box_present,
         KC_FILL::BOXES,
         KC_SHOW::WHOLE,
         {{100, 300, 36, 32}}},
        {"two quads apart changed",
         true,
         [] {
             std::vector<QUAD> row = With(0, {24, 300, 32, 32});
             row[3] = {904, 600, 32, 32};
             return MakeFrame(row);
         }(),
         {},
         KC_FILL::BOXES,
         KC_SHOW::BOXES,
         {{20, 300, 36, 32}, {900, 600, 36, 32}}},
        {"most of the picture changed",
         true,
         MakeFrame(With(2, {0, 0, 1024, 700})),
         {},
         KC_FILL::WHOLE,
         KC_SHOW::WHOLE,
         {}},
        {"another clear colour", true, MakeFrame(kRow, 0xFF102030u), {}, KC_FILL::WHOLE, KC_SHOW::WHOLE, {}},
        {"a drawable of another size",
         true,
         MakeFrame(kRow, 0xFF000000u, 800, 600),
         {},
         KC_FILL::WHOLE,
         KC_SHOW::WHOLE,
         {}},
        // Pieces that come or go shift the rest: the frames are matched from both ends.
        {"a quad that comes, among the others",
         true,
         MakeFrame(added),
         {},
         KC_FILL::BOXES,
         KC_SHOW::BOXES,
         {{500, 500, 20, 20}}},
        {"a quad that goes, among the others",
         true,
         MakeFrame(removed),
         {},
         KC_FILL::BOXES,
         KC_SHOW::BOXES,
         {{100, 300, 32, 32}}},
        // As the pointer's own picture, drawn last, comes while a piece below it moves.
        {"one quad moved and one come after the last",
         true,
         [&] {
             std::vector<QUAD> row = With(1, moved);
             row.push_back({600, 100, 16, 16});
             return MakeFrame(row);
         }(),
         {},
         KC_FILL::BOXES,
         KC_SHOW::BOXES,
         {{100, 300, 36, 32}, {600, 100, 16, 16}}},
        {"the last quad gone, the rest in draws of their own",
         true,
         DrawPerQuad(last_gone),
         {},
         KC_FILL::BOXES,
         KC_SHOW::BOXES,
         {{900, 600, 32, 32}}},
        {"the device new",
         true,
         MakeFrame(kRow),
         Raised(KC_FORCE_DEVICE_NEW),
         KC_FILL::WHOLE,
         KC_SHOW::WHOLE,
         {}},
        {"the size in doubt",
         true,
         MakeFrame(With(1, moved)),
         Raised(KC_FORCE_SIZE_IN_DOUBT),
         KC_FILL::WHOLE,
         KC_SHOW::WHOLE,
         {}},
        {"a mode switch",
         true,
         MakeFrame(kRow),
         Raised(KC_FORCE_MODE_SWITCH),
         KC_FILL::WHOLE,
         KC_SHOW::WHOLE,
         {}},
        {"a texture freed",
         true,
         MakeFrame(kRow),
         Raised(KC_FORCE_TEXTURE_FREED),
         KC_FILL::WHOLE,
         KC_SHOW::WHOLE,
         {}},
        {"the picture lost", true, MakeFrame(kRow), lost, KC_FILL::WHOLE, KC_SHOW::WHOLE, {}},
        {"filled as it came", true, MakeFrame(With(1, moved)), filled, KC_FILL::NOTHING, KC_SHOW::WHOLE, {}},
    };
    KC_FRAME_PLAN plan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanFrame(c.has_shown ? &shown : nullptr, c.frame, Settled(), c.input, plan);
        EXPECT_EQ(plan.m_fill, c.fill);
        EXPECT_EQ(plan.m_show, c.show);
        EXPECT_EQ(plan.m_boxes.size(), c.boxes.size());
        for (const QUAD& q : c.boxes)
            EXPECT_TRUE(std::any_of(plan.m_boxes.begin(), plan.m_boxes.end(),
                                    [&](const KC_PIXEL_BOX& box) { return Holds(box, q); }))
                << "no box holds " << q.x << "," << q.y;
    }
}

// The boxes reach the window in one copy of their bounding box; past 60 % of the picture a whole
// present costs no more. Two changed quads at the corners span 614 x 768 pixels (59.96 %) or one
// pixel more (60.06 %), with the box's pixel to spare on each side.
TEST(FramePlanTest, BoxesWhoseBoundingBoxPassesTheShareAreShownWhole) {
    struct Case {
        const char* name;
        f32 right;
        KC_SHOW show;
    };
    const Case cases[] = {
        {"just under the share", 612, KC_SHOW::BOXES},
        {"just past the share", 613, KC_SHOW::WHOLE},
    };
    KC_FRAME_PLAN plan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KC_FRAME shown = Corners(c.right, kH - 2.5f, 0xFFFFFFFFu);
        PlanFrame(&shown, Corners(c.right, kH - 2.5f, 0xFF00FF00u), Settled(), {}, plan);
        EXPECT_EQ(plan.m_fill, KC_FILL::BOXES);
        EXPECT_EQ(plan.m_boxes.size(), 2u);
        EXPECT_EQ(plan.m_show, c.show);
    }
}

// A moved quad is filled where it was and where it is, with a pixel to spare and hardly more.
TEST(FramePlanTest, TheBoxOfAMovedQuadHoldsItsOldAndNewPlace) {
    const KC_FRAME shown = MakeFrame(kRow);
    KC_FRAME_PLAN plan;
    PlanFrame(&shown, MakeFrame(With(1, {110.5f, 300, 32, 32})), Settled(), {}, plan);
    ASSERT_EQ(plan.m_boxes.size(), 1u);
    const KC_PIXEL_BOX& box = plan.m_boxes[0];
    EXPECT_LE(box.m_left, 99);
    EXPECT_GE(box.m_left, 97);
    EXPECT_GE(box.m_right, 143);
    EXPECT_LE(box.m_right, 146);
    EXPECT_LE(box.m_top, 299);
    EXPECT_GE(box.m_bottom, 333);
}

// Frames planned one after another, each state handed on as the record hands it once the frame is
// shown.
class PLANNER {
public:
    explicit PLANNER(KC_PLAN_STATE state = Settled()) : m_state(std::move(state)) {}
    const KC_FRAME_PLAN& Plan(const KC_FRAME& frame, const KC_PLAN_INPUT& input = {}) {
        PlanFrame(m_has_shown ? &m_shown : nullptr, frame, m_state, input, m_plan);
        m_state = m_plan.m_next;
        if (m_plan.m_show != KC_SHOW::NOTHING) m_shown = frame, m_has_shown = true;
        return m_plan;
    }
    const KC_PLAN_STATE& State() const { return m_state; }

private:
    KC_PLAN_STATE m_state;
    KC_FRAME m_shown;
    bool m_has_shown = false;
    KC_FRAME_PLAN m_plan;
};

struct STEP {
    KC_FILL fill;
    KC_SHOW show;
    bool operator==(const STEP&) const = default;
};
constexpr STEP kBoxes{KC_FILL::BOXES, KC_SHOW::BOXES}, kWhole{KC_FILL::WHOLE, KC_SHOW::WHOLE};

// How long each force lasts: raised once (or said by the device for the first frame only) before
// frames that each move one quad, it shapes the plans listed, and the frame after them is filled and
// shown in boxes again.
TEST(FramePlanTest, EachForceLastsTheFramesItIsFor) {
    KC_PLAN_INPUT lost, filled, freed_inside, doubt_filled;
    lost.m_picture_kept = false;
    filled.m_filled = true;
    freed_inside.m_raised = KC_FORCE_TEXTURE_FREED;
    freed_inside.m_frees_textures = true;
    doubt_filled.m_raised = KC_FORCE_SIZE_IN_DOUBT | KC_FORCE_DEVICE_NEW;
    doubt_filled.m_filled = true;
    struct Case {
        const char* name;
        KC_PLAN_INPUT first;  // what the first frame is planned with
        std::vector<STEP> steps;
    };
    const STEP shown_whole{KC_FILL::BOXES, KC_SHOW::WHOLE}, filled_before{KC_FILL::NOTHING, KC_SHOW::WHOLE};
    const Case cases[] = {
        {"nothing", {}, {}},
        {"the device new", Raised(KC_FORCE_DEVICE_NEW), {kWhole}},
        // The window may take a frame or two to hold a picture of a new size.
        {"the size in doubt", Raised(KC_FORCE_SIZE_IN_DOUBT), {kWhole, kWhole, kWhole}},
        {"a mode switch", Raised(KC_FORCE_MODE_SWITCH), {kWhole}},
        {"a texture freed between frames", Raised(KC_FORCE_TEXTURE_FREED), {kWhole}},
        // Freed after the frame that drew it: the next may meet its address again.
        {"a texture freed inside the frame", freed_inside, {kWhole, kWhole}},
        {"the picture lost", lost, {kWhole}},
        {"the window exposed", Raised(KC_FORCE_EXPOSED), {shown_whole}},
        {"two at once", Raised(KC_FORCE_EXPOSED | KC_FORCE_MODE_SWITCH), {kWhole}},
        {"filled as it came", filled, {filled_before}},
        // A frame filled as it came is filled whole: it answers the forces for a fill, and is the
        // first of a new size's frames.
        {"the device new and the size in doubt, filled as it came",
         doubt_filled,
         {filled_before, kWhole, kWhole}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLANNER planner;
        planner.Plan(MakeFrame(kRow));
        std::vector<STEP> steps;
        for (std::size_t i = 0; i < c.steps.size() + 1; ++i) {
            const KC_FRAME frame = MakeFrame(With(1, {i % 2 == 0 ? 104.0f : 100.0f, 300, 32, 32}));
            const KC_FRAME_PLAN& plan = planner.Plan(frame, i == 0 ? c.first : KC_PLAN_INPUT{});
            steps.push_back({plan.m_fill, plan.m_show});
        }
        std::vector<STEP> expected = c.steps;
        expected.push_back(kBoxes);
        EXPECT_EQ(steps, expected);
    }
}

// Nothing is kept before the first frame.
TEST(FramePlanTest, TheFirstFrameIsFilledWhole) {
    PLANNER planner{KC_PLAN_STATE{}};
    const KC_FRAME_PLAN& plan = planner.Plan(MakeFrame(kRow));
    EXPECT_EQ(plan.m_fill, KC_FILL::WHOLE);
    EXPECT_NE(plan.m_forces & KC_FORCE_DEVICE_NEW, 0u);
    EXPECT_EQ(planner.Plan(MakeFrame(With(1, {104, 300, 32, 32}))).m_fill, KC_FILL::BOXES);
}

// A background of two draws, and `pulses` quads in a draw of their own over it whose colour pulses;
// `depth` has the background's first draw test depth, `size` sets the pulses' size.
KC_FRAME Pulse(u32 colour, std::size_t pulses = 1, bool depth = false, f32 size = 40, f32 second_x = 20) {
    KC_FRAME f;
    f.m_clear = 0xFF000000u;
    f.m_width = kW;
    f.m_height = kH;
    const auto quad = [&](const QUAD& q, u32 c, std::vector<KC_VERTEX>& v, std::vector<u16>& i) {
        const u16 base = static_cast<u16>(v.size());
        v.push_back({q.x, q.y, 0, 0, 0, 0, c, 0, 0});
        v.push_back({q.x + q.w, q.y, 0, 0, 0, 0, c, 1, 0});
        v.push_back({q.x + q.w, q.y + q.h, 0, 0, 0, 0, c, 1, 1});
        v.push_back({q.x, q.y + q.h, 0, 0, 0, 0, c, 0, 1});
        for (const int k : {0, 1, 2, 0, 2, 3}) i.push_back(static_cast<u16>(base + k));
    };
    const auto draw = [&](const std::vector<QUAD>& quads, u32 c, bool test_depth) {
        std::vector<KC_VERTEX> v;
        std::vector<u16> i;
        for (const QUAD& q : quads) quad(q, c, v, i);
        KC_DEVICE_SNAPSHOT state = PixelState();
        if (test_depth) state.m_states |= StatePart(KC_DEVICE_STATE::DEPTH_TEST);
        f.AddDraw(state, KC_PRIMITIVE::TRIANGLE_LIST, v, i, static_cast<u32>(quads.size() * 2));
    };
    draw({{0, 0, 1024, 768}}, 0xFF203040u, depth);
    draw({{second_x, 20, 50, 50}}, 0xFF808080u, false);
    std::vector<QUAD> quads;
    for (std::size_t p = 0; p < pulses; ++p)
        quads.push_back({100.0f + 100.0f * static_cast<f32>(p % 9), 100.0f + 200.0f * static_cast<f32>(p / 9),
                         size, size});
    draw(quads, colour, false);
    return f;
}

// A box filled where it was the frame before is kept as the draws both frames begin with leave it,
// and the frame after starts it from that copy.
TEST(FramePlanTest, ABoxFilledInTheSamePlaceAgainIsKeptAndStartsFromItsCopy) {
    struct Case {
        const char* name;
        std::size_t pulses;
        bool depth;
        f32 size;
        std::size_t kept;  // boxes kept on the third frame
    };
    const Case cases[] = {
        {"a pulse", 1, false, 40, 1},
        // Copies of draws that test depth would lack the depth they wrote.
        {"over draws that test depth", 1, true, 40, 0},
        // The copies cover a quarter of the picture at most (443.4 pixels square): the pulse's box is
        // two pixels wider than the pulse.
        {"a pulse just under a quarter of the picture", 1, false, 441, 1},
        {"a pulse just over a quarter of the picture", 1, false, 442, 0},
        {"nine pulses, one more than the copies kept", 9, false, 40, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLANNER planner;
        planner.Plan(Pulse(0xFF000001u, c.pulses, c.depth, c.size));
        // The first box there is not kept: one frame is no pulse.
        const KC_FRAME_PLAN& second = planner.Plan(Pulse(0xFF000002u, c.pulses, c.depth, c.size));
        EXPECT_EQ(second.m_fill, KC_FILL::BOXES);
        EXPECT_EQ(second.m_box_fills.size(), c.pulses);
        EXPECT_EQ(second.m_common, 2u);
        for (const KC_BOX_FILL& fill : second.m_box_fills) EXPECT_EQ(fill.m_save, -1);

        const KC_FRAME_PLAN& third = planner.Plan(Pulse(0xFF000003u, c.pulses, c.depth, c.size));
        EXPECT_EQ(third.m_box_fills.size(), c.pulses);
        std::size_t saved = 0;
        for (const KC_BOX_FILL& fill : third.m_box_fills) {
            EXPECT_EQ(fill.m_restore, -1);
            saved += fill.m_save >= 0 ? 1 : 0;
        }
        EXPECT_EQ(saved, c.kept);

        const KC_FRAME_PLAN& fourth = planner.Plan(Pulse(0xFF000004u, c.pulses, c.depth, c.size));
        std::size_t restored = 0;
        for (const KC_BOX_FILL& fill : fourth.m_box_fills) {
            if (fill.m_restore < 0) {
                EXPECT_EQ(fill.m_from, 0u) << "a box not kept starts from the clear";
                continue;
            }
            ++restored;
            EXPECT_EQ(fill.m_from, 2u) << "the copy holds the two draws of the background";
            EXPECT_EQ(fill.m_save, -1);
        }
        EXPECT_EQ(restored, c.kept);
    }
}

// The slot of the kept copy the plan's first box starts from; -1: none, or no box.
i32 FirstRestore(const KC_FRAME_PLAN& plan) {
    return plan.m_box_fills.empty() ? -1 : plan.m_box_fills[0].m_restore;
}

// A copy stands while every frame begins with the draws it holds, a frame filled whole drops them
// all, and a frame shown whole but filled in boxes keeps them. A pulse is kept on the third frame;
// the fourth is planned as the case says, and the fifth is the fourth again.
TEST(FramePlanTest, ACopyGoesWithTheDrawsItHolds) {
    struct Case {
        const char* name;
        f32 second_x;  // where the background's second draw stands from the fourth frame on
        KC_PLAN_INPUT input;
        i32 fourth;  // the copy the fourth frame's box starts from
        i32 fifth;   // and the fifth frame's
        u32 from;    // the fifth frame's first draw in its box
    };
    const Case cases[] = {
        {"the same draws first", 20, {}, 0, 0, 2},
        // The copy held two draws; kept anew as the one draw in common leaves it.
        {"the background's second draw moved", 24, {}, -1, 0, 1},
        // Filled there only once since: not kept again yet.
        {"a frame filled whole", 20, Raised(KC_FORCE_MODE_SWITCH), -1, -1, 0},
        {"a frame shown whole for an expose, filled in boxes", 20, Raised(KC_FORCE_EXPOSED), 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLANNER planner;
        for (const u32 colour : {0xFF000001u, 0xFF000002u, 0xFF000003u}) planner.Plan(Pulse(colour));
        EXPECT_EQ(planner.State().m_kept.size(), 1u);
        EXPECT_EQ(FirstRestore(planner.Plan(Pulse(0xFF000004u, 1, false, 40, c.second_x), c.input)),
                  c.fourth);
        const KC_FRAME_PLAN& fifth = planner.Plan(Pulse(0xFF000005u, 1, false, 40, c.second_x));
        if (fifth.m_box_fills.size() != 1u) {
            ADD_FAILURE() << "the fifth frame was not filled in its one box";
            continue;
        }
        EXPECT_EQ(fifth.m_box_fills[0].m_restore, c.fifth);
        EXPECT_EQ(fifth.m_box_fills[0].m_from, c.from);
        if (c.fifth < 0) {
            EXPECT_EQ(fifth.m_box_fills[0].m_save, -1);
        }
    }
}

}  // namespace
