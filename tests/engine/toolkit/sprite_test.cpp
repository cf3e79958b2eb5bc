/*
 * Checks where a sprite's four vertices land on screen and which part of the texture they show.
 * Most tests set a position, anchor, frame or parent placement, draw, and read the quads back from
 * the recording device; the texture tests read the sprite's own vertices without drawing. Quads()
 * sends the held draws first and forgets the recorded calls afterwards, so each reading covers
 * only what was drawn since the last one.
 */
#include <kov/sprite.h>

#include <numbers>

#include "engine/toolkit/toolkit_fixture.h"

using namespace KOV;
using kov_test::DRAWN_QUAD;

namespace {

using SpriteTest = kov_test::ToolkitFixture;

// Compares only the top left and bottom right vertices, so it describes a quad fully only when
// that quad is not turned.
void ExpectRect(const DRAWN_QUAD& q, f32 left, f32 top, f32 right, f32 bottom) {
    EXPECT_FLOAT_EQ(q.Left(), left);
    EXPECT_FLOAT_EQ(q.Top(), top);
    EXPECT_FLOAT_EQ(q.Right(), right);
    EXPECT_FLOAT_EQ(q.Bottom(), bottom);
}

TEST_F(SpriteTest, OwnPlacementCentresTheQuadOnItsPosition) {
    KC_SPRITE sprite(Texture(64, 32));
    sprite.SetPosition(100, 100);
    sprite.Draw();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // Half of 64 by 32 is 32 by 16, so the quad runs from (100 - 32, 100 - 16) to (132, 116).
    ExpectRect(quads[0], 68, 84, 132, 116);
    // Vertices go clockwise from the top left: 1 is the top right, 2 the bottom right and 3 the
    // bottom left.
    EXPECT_EQ(quads[0].v[1].u, 1.0f);
    EXPECT_EQ(quads[0].v[3].v, 1.0f);
    EXPECT_EQ(quads[0].v[2].color, 0xFFFFFFFFu);
}

TEST_F(SpriteTest, AnchorsPutTheirPointAtThePositionWithIntegerHalves) {
    struct Case {
        KC_ALIGNMENT anchor;
        f32 left, top;
    };
    // The far anchors use the full size, 100 - 5 = 95, and the middle ones the integer half, 100 -
    // 2 = 98.
    const Case cases[] = {
        {ALIGN_TOP_LEFT, 100, 100},   {ALIGN_TOP, 98, 100},   {ALIGN_TOP_RIGHT, 95, 100},
        {ALIGN_LEFT, 100, 98},        {ALIGN_CENTER, 98, 98}, {ALIGN_RIGHT, 95, 98},
        {ALIGN_BOTTOM_LEFT, 100, 95}, {ALIGN_BOTTOM, 98, 95}, {ALIGN_BOTTOM_RIGHT, 95, 95},
    };
    KC_SPRITE sprite(Texture(5, 5));  // 5 / 2 = 2: the centre anchor is (2, 2), not (2.5, 2.5)
    sprite.SetPosition(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        sprite.SetAnchor(c.anchor, 0, 0);
        sprite.Draw();
        const auto quads = Quads();
        ASSERT_EQ(quads.size(), 1u);
        ExpectRect(quads[0], c.left, c.top, c.left + 5, c.top + 5);
    }
    // The two numbers are added to the anchor point, which is (0, 0) for the top left, and may be
    // negative.
    sprite.SetAnchor(ALIGN_TOP_LEFT, 3, -1);
    EXPECT_EQ(sprite.m_placement->m_pivot_x, 3.0f);
    EXPECT_EQ(sprite.m_placement->m_pivot_y, -1.0f);
}

TEST_F(SpriteTest, FramesPickOneCellOfTheGrid) {
    struct Case {
        i32 columns, rows, index;
        f32 u0, v0, u1, v1;
    };
    // Frames count along a row first. Index 5 in a grid of 4 by 2 is column 1, row 1, so u runs
    // from 1/4 to 2/4 and v from 1/2 to 1. Index 16 in 5 by 7 is column 1, row 3.
    const Case cases[] = {
        {5, 1, 3, 0.6f, 0.0f, 0.8f, 1.0f},
        {4, 2, 5, 0.25f, 0.5f, 0.5f, 1.0f},
        {5, 7, 16, 0.2f, 3.0f / 7.0f, 0.4f, 4.0f / 7.0f},
    };
    KC_SPRITE sprite(Texture(10, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        sprite.SetFrame(c.columns, c.rows, c.index);
        EXPECT_FLOAT_EQ(sprite.m_vertices[0].u, c.u0);
        EXPECT_FLOAT_EQ(sprite.m_vertices[0].v, c.v0);
        EXPECT_FLOAT_EQ(sprite.m_vertices[2].u, c.u1);
        EXPECT_FLOAT_EQ(sprite.m_vertices[2].v, c.v1);
        EXPECT_FLOAT_EQ(sprite.m_vertices[1].u, c.u1);
        EXPECT_FLOAT_EQ(sprite.m_vertices[3].v, c.v1);
        EXPECT_EQ(sprite.m_vertices[2].x, 10.0f);  // positions stay
    }
}

TEST_F(SpriteTest, UnscaledUvMapsOneTexelPerPixel) {
    KC_SPRITE sprite(Texture(256, 128));
    // The width is cut to whole pixels before the division: 64 / 256 is 0.25, where 64.5 would
    // give about 0.252.
    sprite.SetQuadSize(64.5f, 32);
    sprite.SetUnscaledUV();
    EXPECT_FLOAT_EQ(sprite.m_vertices[2].u, 0.25f);
    EXPECT_FLOAT_EQ(sprite.m_vertices[2].v, 0.25f);
    EXPECT_EQ(sprite.m_vertices[0].u, 0.0f);
}

TEST_F(SpriteTest, DrawAppliesTheParentChainAndDrawLocalIgnoresIt) {
    KC_PLACEMENT parent;
    parent.SetPosition(200, 100, 0);
    parent.m_scale_x = parent.m_scale_y = 2.0f;
    KC_PLACEMENT child;
    child.SetPosition(10, 0, 0);
    child.m_parent = &parent;
    KC_SPRITE sprite(Texture(8, 4), &child);  // borrowed placement: pivot stays (0, 0)
    sprite.Draw();
    sprite.DrawLocal();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // The parent's scale of 2 acts on the child's offset as well as its size: left is 200 + 10 * 2
    // = 220 and right is 220 + 8 * 2 = 236. The local draw below uses the child's (10, 0) and the
    // plain 8 by 4 size.
    ExpectRect(quads[0], 220, 100, 236, 108);
    ExpectRect(quads[1], 10, 0, 18, 4);
}

TEST_F(SpriteTest, TurnedParentMovesTheChildAboutItsPosition) {
    KC_PLACEMENT parent;
    parent.SetPosition(100, 100, 0);
    parent.m_rotation_z = std::numbers::pi_v<f32> / 2;
    KC_PLACEMENT child;
    child.SetPosition(10, 0, 0);
    child.m_parent = &parent;
    KC_SPRITE sprite(Texture(4, 2), &child);
    sprite.Draw();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // The child sits at (100, 110) and its quad is turned a quarter clockwise with it.
    EXPECT_NEAR(quads[0].v[0].x, 100, 1e-3);
    EXPECT_NEAR(quads[0].v[0].y, 110, 1e-3);
    // After the quarter turn the width of 4 runs down the screen, to y 114, and the height of 2
    // runs left, to x 98. The tolerance covers the rounding of pi and of the sine and cosine.
    EXPECT_NEAR(quads[0].v[1].x, 100, 1e-3);
    EXPECT_NEAR(quads[0].v[1].y, 114, 1e-3);
    EXPECT_NEAR(quads[0].v[3].x, 98, 1e-3);
}

TEST_F(SpriteTest, DrawAtDrawsOnceAndPutsThePlacementBack) {
    KC_SPRITE sprite(Texture(8, 8));
    // A reference to the sprite's own placement, so the checks after the draw read what DrawAt
    // left behind.
    KC_PLACEMENT& p = *sprite.m_placement;
    p.SetPosition(5, 6, 3);
    p.m_rotation_x = 0.5f;
    p.m_scale_x = 3;
    p.m_scale_y = 0;
    p.m_scale_z = 7;
    sprite.DrawAt(100, 50, 0, 2);  // scaleY 0: both scales 2
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // The pivot (4, 4) is scaled too, so the left edge is 100 - 4 * 2 = 92. The stored x rotation
    // of 0.5 does not tilt this draw, yet it is back afterwards.
    ExpectRect(quads[0], 92, 42, 108, 58);
    EXPECT_EQ(p.m_x, 5.0f);
    EXPECT_EQ(p.m_y, 6.0f);
    EXPECT_EQ(p.m_rotation_x, 0.5f);
    EXPECT_EQ(p.m_scale_x, 3.0f);
    EXPECT_EQ(p.m_scale_y, 3.0f);  // a former y scale of 0 comes back as the x scale
    // Depth and z scale do not return to the 3 and 7 set above; they are left at 0 and 1.
    EXPECT_EQ(p.m_z, 0.0f);
    EXPECT_EQ(p.m_scale_z, 1.0f);
}

TEST_F(SpriteTest, ColourGoesOnEveryVertex) {
    KC_SPRITE sprite(Texture(2, 2));
    sprite.SetColor(0x80FFFFFFu);
    sprite.Draw();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    for (const KC_VERTEX& v : quads[0].v) EXPECT_EQ(v.color, 0x80FFFFFFu);
}

TEST_F(SpriteTest, NullTextureDrawsNothing) {
    KC_SPRITE sprite(static_cast<KC_TEXTURE*>(nullptr));
    sprite.SetPosition(10, 10);
    sprite.Draw();
    sprite.DrawLocal();
    sprite.DrawAt(1, 1, 0, 1);
    EXPECT_TRUE(Quads().empty());
    // With no texture to measure, the width is 0.
    EXPECT_EQ(sprite.m_width, 0);
}

TEST_F(SpriteTest, SpritesOfOneTextureShareADrawCall) {
    KC_TEXTURE* texture = Texture(4, 4);
    KC_SPRITE a(texture), b(texture);
    a.SetPosition(10, 10);
    b.SetPosition(50, 10);
    a.Draw();
    b.Draw();
    // Draws are held until sent, which is what lets two sprites with one texture join. The count
    // is taken straight from the device because Quads() would forget the calls.
    SendHeldDraws(m_render);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED), 1u);
}

}  // namespace
