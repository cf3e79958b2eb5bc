// The one decision about a frame: what is filled and what is shown, from the frame the window shows,
// the frame now and the forces that stand.
#include <kov/frame_plan.h>

#include <gtest/gtest.h>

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
        if (static_cast<int>(i) == blended)
            state.m_states |= KC_DEVICE_SNAPSHOT::Bit(KC_DEVICE_STATE::ALPHA_BLEND);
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

TEST(FramePlanTest, WhatIsFilledAndShownFollowsTheChangeAndTheForces) {
    const KC_FRAME shown = MakeFrame(kRow);
    struct Case {
        const char* name;
        bool has_shown;
        KC_FRAME frame;
        u32 forces;
        KC_FILL fill;
        KC_SHOW show;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"nothing shown yet", false, MakeFrame(kRow), 0, KC_FILL::WHOLE, KC_SHOW::WHOLE, 0},
        {"the same frame", true, MakeFrame(kRow), 0, KC_FILL::NOTHING, KC_SHOW::NOTHING, 0},
        {"the same frame, the window exposed", true, MakeFrame(kRow), KC_FORCE_EXPOSED, KC_FILL::NOTHING,
         KC_SHOW::WHOLE, 0},
        {"one quad moved", true, MakeFrame(With(1, {104, 300, 32, 32})), 0, KC_FILL::BOXES, KC_SHOW::BOXES,
         1},
        {"one quad moved, the window exposed", true, MakeFrame(With(1, {104, 300, 32, 32})), KC_FORCE_EXPOSED,
         KC_FILL::BOXES, KC_SHOW::WHOLE, 1},
        {"two quads apart changed", true,
         [] {
             std::vector<QUAD> row = With(0, {24, 300, 32, 32});
             row[3] = {904, 600, 32, 32};
             return MakeFrame(row);
         }(),
         0, KC_FILL::BOXES, KC_SHOW::BOXES, 2},
        {"most of the picture changed", true, MakeFrame(With(2, {0, 0, 1024, 700})), 0, KC_FILL::WHOLE,
         KC_SHOW::WHOLE, 0},
        {"another clear colour", true, MakeFrame(kRow, 0xFF102030u), 0, KC_FILL::WHOLE, KC_SHOW::WHOLE, 0},
        {"a drawable of another size", true, MakeFrame(kRow, 0xFF000000u, 800, 600), 0, KC_FILL::WHOLE,
         KC_SHOW::WHOLE, 0},
        {"a quad added", true,
         [] {
             std::vector<QUAD> row = kRow;
             row.push_back({500, 500, 20, 20});
             return MakeFrame(row);
         }(),
         0, KC_FILL::BOXES, KC_SHOW::BOXES, 1},
        {"the device new", true, MakeFrame(kRow), KC_FORCE_DEVICE_NEW, KC_FILL::WHOLE, KC_SHOW::WHOLE, 0},
        {"the size in doubt", true, MakeFrame(With(1, {104, 300, 32, 32})), KC_FORCE_SIZE_IN_DOUBT,
         KC_FILL::WHOLE, KC_SHOW::WHOLE, 0},
        {"a mode switch", true, MakeFrame(kRow), KC_FORCE_MODE_SWITCH, KC_FILL::WHOLE, KC_SHOW::WHOLE, 0},
        {"a texture freed", true, MakeFrame(kRow), KC_FORCE_TEXTURE_FREED, KC_FILL::WHOLE, KC_SHOW::WHOLE, 0},
        {"the picture lost", true, MakeFrame(kRow), KC_FORCE_PICTURE_LOST, KC_FILL::WHOLE, KC_SHOW::WHOLE, 0},
        {"filled as it came", true, MakeFrame(With(1, {104, 300, 32, 32})),
         KC_FORCE_FILLED | KC_FORCE_EXPOSED, KC_FILL::NOTHING, KC_SHOW::WHOLE, 0},
    };
    KC_FRAME_PLAN plan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanFrame(c.has_shown ? &shown : nullptr, c.frame, c.forces, plan);
        EXPECT_EQ(plan.m_fill, c.fill);
        EXPECT_EQ(plan.m_show, c.show);
        EXPECT_EQ(plan.m_boxes.size(), c.boxes);
    }
}

// A moved quad is filled where it was and where it is, with a pixel to spare and hardly more.
TEST(FramePlanTest, TheBoxOfAMovedQuadHoldsItsOldAndNewPlace) {
    const KC_FRAME shown = MakeFrame(kRow);
    KC_FRAME_PLAN plan;
    PlanFrame(&shown, MakeFrame(With(1, {110.5f, 300, 32, 32})), 0, plan);
    ASSERT_EQ(plan.m_boxes.size(), 1u);
    const KC_PIXEL_BOX& box = plan.m_boxes[0];
    EXPECT_LE(box.m_left, 99);
    EXPECT_GE(box.m_left, 97);
    EXPECT_GE(box.m_right, 143);
    EXPECT_LE(box.m_right, 146);
    EXPECT_LE(box.m_top, 299);
    EXPECT_GE(box.m_bottom, 333);
}

}  // namespace
