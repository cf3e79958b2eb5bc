/*
 * Checks which points a circle or rectangle centred on a placement contains. The area keeps a
 * pointer to the placement, so moves, turns and scales made after its construction count in the
 * next Contains call.
 */
#include <kov/hit_area.h>

#include <gtest/gtest.h>

#include <numbers>

using namespace KOV;

namespace {

struct Probe {
    f32 x, y;
    bool inside;
};

void ExpectProbes(const KC_HIT_AREA& area, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) {
        EXPECT_EQ(area.Contains(p.x, p.y), p.inside) << "at (" << p.x << ", " << p.y << ")";
    }
}

TEST(HitAreaTest, CircleBorderIsOutsideAndScaleIsIgnored) {
    KC_PLACEMENT placement;
    placement.SetPosition(100, 100, 0);
    const KC_HIT_AREA circle{HIT_CIRCLE, 30, 0, &placement};
    // Radius 30 around (100, 100): x 129 is 29 away and inside, x 130 is exactly 30 away and
    // outside.
    ExpectProbes(circle, {{129, 100, true}, {130, 100, false}, {100, 71, true}, {100, 70, false}});
    placement.m_scale_x = placement.m_scale_y = 2.0f;
    ExpectProbes(circle, {{129, 100, true}, {130, 100, false}});
}

TEST(HitAreaTest, RectangleBordersAreOutside) {
    KC_PLACEMENT placement;
    placement.SetPosition(200, 200, 0);
    const KC_HIT_AREA rect{HIT_RECT, 100, 40, &placement};
    // Half of 100 x 40 gives x between 150 and 250 and y between 180 and 220, with the limits
    // themselves outside.
    ExpectProbes(
        rect, {{249, 219, true}, {250, 200, false}, {200, 220, false}, {151, 181, true}, {150, 200, false}});
}

TEST(HitAreaTest, TurnedRectangleStandsUpright) {
    KC_PLACEMENT placement;
    placement.SetPosition(200, 200, 0);
    placement.m_rotation_z = std::numbers::pi_v<f32> / 2;
    const KC_HIT_AREA rect{HIT_RECT, 100, 40, &placement};
    // The quarter turn swaps the extents: (240, 200) would be inside the unturned shape, but now
    // the half width is 20.
    ExpectProbes(rect, {{200, 249, true}, {200, 251, false}, {219, 200, true}, {240, 200, false}});
}

TEST(HitAreaTest, ScaleNarrowsOnlyTheQuickRejectionSquare) {
    KC_PLACEMENT placement;
    placement.SetPosition(200, 200, 0);
    const KC_HIT_AREA rect{HIT_RECT, 100, 40, &placement};
    placement.m_scale_x = placement.m_scale_y = 0.5f;
    // The shrunken square cuts off x 230, 30 from the centre, although the half width is 50.
    ExpectProbes(rect, {{230, 200, false}, {220, 200, true}});
    placement.m_scale_x = placement.m_scale_y = 3.0f;
    ExpectProbes(rect, {{249, 200, true}, {260, 200, false}});  // the unscaled extent stays
}

TEST(HitAreaTest, FollowsTheParentChain) {
    KC_PLACEMENT parent;
    parent.SetPosition(1000, 0, 0);
    KC_PLACEMENT placement;
    placement.SetPosition(10, 10, 0);
    placement.m_parent = &parent;
    const KC_HIT_AREA rect{HIT_RECT, 4, 4, &placement};
    // The parent's 1000 is added to the local 10.
    ExpectProbes(rect, {{1010, 10, true}, {10, 10, false}});
}

TEST(HitAreaTest, NoShapeOrNoPlacementContainsNothing) {
    KC_PLACEMENT placement;
    ExpectProbes(KC_HIT_AREA{HIT_NONE, 100, 100, &placement}, {{0, 0, false}});
    ExpectProbes(KC_HIT_AREA{static_cast<KC_HIT_SHAPE>(7), 100, 100, &placement}, {{0, 0, false}});
    ExpectProbes(KC_HIT_AREA{HIT_RECT, 100, 100, nullptr}, {{0, 0, false}});
}

}  // namespace
