/*
 * Pins the matrix, colour, placement and camera arithmetic to numbers worked out by hand. Points
 * are row vectors with the translation in row 3, so a factor multiplied on the left acts on a
 * point first, and that is where Translate, Rotate and Scale put theirs. Placements combine in the
 * same sense along their parent pointers, and the camera turns a screen size into a single
 * translation. Each test builds its own objects, so none depends on another.
 */
#include <kov/camera.h>
#include <kov/matrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace KOV;

namespace {

constexpr f32 kHalfPi = std::numbers::pi_v<f32> / 2.0f;

// TransformPoint writes its result back into the three values it gets. x and y are copies here, so
// a caller can use one matrix for several points; the resulting z is not compared.
void ExpectPoint(const KC_MATRIX& m, f32 x, f32 y, f32 ex, f32 ey) {
    f32 z = 0.0f;
    m.TransformPoint(x, y, z);
    EXPECT_NEAR(x, ex, 1e-4f);
    EXPECT_NEAR(y, ey, 1e-4f);
}

TEST(MatrixTest, SpriteSequenceMovesByPivotThenScalesThenTurnsThenPlaces) {
    // How a sprite is drawn: position, rotation, scale, minus pivot, each new factor on the left.
    KC_MATRIX m;
    // For a point the calls read from last to first: (9, 4) less the pivot is (1, 0), scaled (2,
    // 0), turned (0, 2), placed (100, 52). With Scale and Rotate swapped the turned point would be
    // scaled by 3 and land at 53.
    m.Translate(100, 50, 0);
    m.Rotate(0, 0, kHalfPi);
    m.Scale(2, 3, 1);
    m.Translate(-8, -4, 0);
    ExpectPoint(m, 8, 4, 100, 50);    // the pivot sits at the position
    ExpectPoint(m, 9, 4, 100, 52);    // +x: scaled by 2, then turned clockwise onto +y
    ExpectPoint(m, 8, 5, 97, 50);     // +y: scaled by 3, then turned onto -x
}

TEST(MatrixTest, TranslateAndScaleEqualTheProductWithTheirMatrixOnTheLeft) {
    KC_MATRIX m = MatrixRotationYawPitchRoll(0.3f, -1.1f, 2.0f);  // every entry in play
    // A rotation alone leaves the fourth column at 0, 0, 0, 1. These entries show that the
    // shortcuts carry that column along as the full product does: after the move, At(3, 3) is 3 *
    // 0.25 + 2 = 2.75.
    m.At(3, 0) = 7.0f;
    m.At(0, 3) = 0.25f;
    m.At(3, 3) = 2.0f;
    KC_MATRIX t, s;
    t.At(3, 0) = 3.0f, t.At(3, 1) = -4.0f, t.At(3, 2) = 0.5f;
    s.At(0, 0) = 2.0f, s.At(1, 1) = -3.0f, s.At(2, 2) = 0.75f;
    KC_MATRIX moved = m, scaled = m;
    moved.Translate(3.0f, -4.0f, 0.5f);
    scaled.Scale(2.0f, -3.0f, 0.75f);
    const KC_MATRIX want_moved = MatrixProduct(t, m), want_scaled = MatrixProduct(s, m);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(moved.m_m[i], want_moved.m_m[i]) << i;
        EXPECT_FLOAT_EQ(scaled.m_m[i], want_scaled.m_m[i]) << i;
    }
}

TEST(MatrixTest, ZeroRotationIsSkippedAndTranslationStaysUnscaled) {
    KC_MATRIX m;
    m.Translate(5, 6, 7);
    const KC_MATRIX before = m;
    m.Rotate(0, 0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m_m[i], before.m_m[i]) << i;

    m.Scale(2, 2, 2);
    EXPECT_EQ(m.At(3, 0), 5.0f);
    EXPECT_EQ(m.At(3, 1), 6.0f);
    EXPECT_EQ(m.At(3, 2), 7.0f);
    EXPECT_EQ(m.At(0, 0), 2.0f);

    KC_MATRIX nan_turn;
    // NaN is not equal to zero, so the skip for a zero turn must not catch it; the bad angle has
    // to show up in the matrix.
    nan_turn.Rotate(std::numeric_limits<f32>::quiet_NaN(), 0, 0);
    EXPECT_TRUE(std::isnan(nan_turn.At(1, 1)));
}

TEST(MatrixTest, MultiplyAppliesTheOtherMatrixFirst) {
    KC_MATRIX move, scale, out;
    move.Translate(10, 0, 0);
    scale.Scale(2, 2, 2);
    // (1, 0) is moved to (11, 0) and then scaled to (22, 0). The other order would give 12.
    scale.Multiply(out, move);  // out = move x scale: moved, then scaled
    ExpectPoint(out, 1, 0, 22, 0);
}

TEST(MatrixTest, MirroringViewAndPerspective) {
    // The half turn about z gives (-1, -2, 3) and the one about y then (1, -2, -3), so x survives
    // while y and z are mirrored.
    const KC_MATRIX view = MatrixRotationYawPitchRoll(std::numbers::pi_v<f32>, 0, std::numbers::pi_v<f32>);
    f32 x = 1, y = 2, z = 3;
    view.TransformPoint(x, y, z);
    EXPECT_NEAR(x, 1, 1e-5f);
    EXPECT_NEAR(y, -2, 1e-5f);
    EXPECT_NEAR(z, -3, 1e-5f);

    // A right angle of view gives the cotangent of 45 degrees, 1, for y, and the aspect of 2
    // halves it for x. The 1 at (2, 3) and 0 at (3, 3) put the depth into w for the divide.
    const KC_MATRIX p = MatrixPerspectiveFovLH(std::numbers::pi_v<f32> / 2.0f, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(p.At(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(p.At(0, 0), 0.5f, 1e-6f);
    EXPECT_EQ(p.At(2, 3), 1.0f);
    EXPECT_EQ(p.At(3, 3), 0.0f);
    EXPECT_NEAR(p.At(3, 2) / p.At(2, 2), -1.0f, 1e-5f);  // depth 0 at the near plane
}

TEST(ColorTest, ChannelsPackAsArgbAndClampOutOfRange) {
    struct Case {
        f32 r, g, b, a;
        u32 argb;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF8000u},
        {0.999f, 1.0f, -3.0f, 0.0f, 0x00FFFF00u},
        {nan, 0.2f, 2.0f, nan, 0x000033FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argb);
        EXPECT_EQ(ColorToArgb(c.r, c.g, c.b, c.a), c.argb);
    }
    const KC_COLOR color(0x11223344u);
    EXPECT_EQ(color.m_b, 0x44);
    EXPECT_EQ(color.m_a, 0x11);
    EXPECT_EQ(color.Argb(), 0x11223344u);
    static_assert(sizeof(KC_COLOR) == 4);
}

TEST(PlacementTest, CombinedPlacementAppliesTheParentChainFromTheRoot) {
    KC_PLACEMENT turned;
    turned.SetPosition(100, 100, 0);
    turned.m_rotation_z = kHalfPi;
    KC_PLACEMENT child;
    child.SetPosition(10, 0, 5);
    child.m_pivot_x = 3;
    child.m_parent = &turned;
    KC_PLACEMENT out;
    // The parent's quarter turn takes (10, 0) to (0, 10), and its position makes that (100, 110).
    // The child's pivot of 3 takes no part in the sum and is handed on as it is.
    child.GetCombined(out);
    EXPECT_NEAR(out.m_x, 100, 1e-4f);
    EXPECT_NEAR(out.m_y, 110, 1e-4f);
    EXPECT_FLOAT_EQ(out.m_rotation_z, kHalfPi);
    EXPECT_EQ(out.m_z, 5);           // z, pivot and parent are the child's own
    EXPECT_EQ(out.m_pivot_x, 3);
    EXPECT_EQ(out.m_parent, &turned);

    // root scales by 2 at (50, 0); middle sits at (10, 10) under it; leaf at (1, 0) under the middle.
    KC_PLACEMENT root, middle, leaf;
    root.SetPosition(50, 0, 0);
    root.m_scale_x = root.m_scale_y = 2;
    middle.SetPosition(10, 10, 0);
    middle.m_parent = &root;
    leaf.SetPosition(1, 0, 0);
    leaf.m_parent = &middle;
    leaf.GetCombined(out);
    EXPECT_FLOAT_EQ(out.m_x, 1 * 2 + 70);  // the middle is at (70, 20) on screen with scale 2
    EXPECT_FLOAT_EQ(out.m_y, 20);
    EXPECT_FLOAT_EQ(out.m_scale_x, 2);  // the root's scale reaches the leaf through the middle
}

TEST(CameraTest, StandsWhereThePerspectiveSpansTheLogicalScreen) {
    struct Case {
        f32 w, h;
        f32 distance;
    };
    KC_CAMERA camera;
    camera.Init(1024, 768);
    // Both distances are half the height times 2.41421, the cotangent of 22.5 degrees: 384 gives
    // 927.058 and 300 gives 724.264. One camera serves both cases, so the second also shows that
    // SetPerspective replaces the earlier placement.
    for (const Case c : {Case{1024, 768, 927.0580f}, Case{800, 600, 724.2640f}}) {
        SCOPED_TRACE(c.w);
        camera.SetPerspective(c.w, c.h);
        KC_MATRIX expected;
        expected.Translate(-c.w / 2, -c.h / 2, -c.distance);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(camera.m_matrix.m_m[i], expected.m_m[i], 1e-3f) << i;
    }
}

}  // namespace
