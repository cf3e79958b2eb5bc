/*
 * Checks the rules of a single CHIP and of plain chip lists: when a chip is free, what it matches,
 * where it is hit, how lists are sorted, and how its trail and highlight change with time. Chips
 * are built from half-tile coordinates and kept in unique_ptrs, while the tested functions get
 * lists of raw pointers, so the owners must outlive the lists. Tile size is global state, which
 * the fixture sets again before each test. One test goes through the board's level reader to get
 * positions computed from a file.
 */
#include "core/chip.h"
#include "core/board.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace {

// Tiles of 60 x 76 with the board origin of a 14 x 8 layout on a 1024 x 768 screen.
constexpr f32 kOriginX = 96;
constexpr f32 kOriginY = 101;

// A chip's place in half tiles from the origin: one u is 30 pixels and one v is 38. Negative
// values lie left of or above it.
struct TILE {
    f32 u;  // half tiles across
    f32 v;  // half tiles down
    i32 layer;
    bool flying = false;
};

// Turns half tiles into a centre point; {2, 1, 0} lands at (156, 139). The flight flag is set
// directly, so such a chip counts as flying without a running flight.
std::unique_ptr<CHIP> MakeChip(const TILE& t) {
    auto chip =
        std::make_unique<CHIP>(nullptr, kOriginX + t.u * 30, kOriginY + t.v * 38, t.layer, false, false);
    chip->m_is_removing = t.flying ? 1 : 0;
    return chip;
}

class ChipTest : public ::testing::Test {
protected:
    // The last test replaces the global tile size, so each test has to start by setting it.
    void SetUp() override { ApplyTileGeometry(60, 76, 6, 6, 14, 8); }
};

TEST_F(ChipTest, FreeTestFollowsCoversAndBothSideNeighbours) {
    struct Case {
        const char* name;
        std::vector<TILE> others;
        bool free;
    };
    // Touching edges do not count as overlap: neighbours a full tile lower leave the chip free,
    // while half a tile still blocks. A neighbour at -3 leaves a gap of 30 pixels. Of the chips
    // above, only those exactly one layer up cover.
    const Case cases[] = {
        {"alone", {}, true},
        {"left only", {{-2, 0, 0}}, true},
        {"right only", {{2, 0, 0}}, true},
        {"both sides", {{-2, 0, 0}, {2, 0, 0}}, false},
        {"both sides half a tile lower", {{-2, 1, 0}, {2, 1, 0}}, false},
        {"both sides half a tile higher", {{-2, -1, 0}, {2, -1, 0}}, false},
        {"both sides a full tile lower", {{-2, 2, 0}, {2, 2, 0}}, true},
        {"both sides one and a half tiles apart", {{-3, 0, 0}, {3, 0, 0}}, true},
        {"both sides but on the layer below", {{-2, 0, -1}, {2, 0, -1}}, true},
        {"cover straight above", {{0, 0, 1}}, false},
        {"cover half a tile off in x and y", {{1, 1, 1}}, false},
        {"cover half a tile off up and left", {{-1, -1, 1}}, false},
        {"cover a full tile off in x", {{2, 0, 1}}, true},
        {"cover a full tile off in y", {{0, 2, 1}}, true},
        {"cover two layers up", {{0, 0, 2}}, true},
        {"cover in flight", {{0, 0, 1, true}}, true},
        {"one side neighbour in flight", {{-2, 0, 0, true}, {2, 0, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CHIP>> owned;
        std::vector<CHIP*> list;
        // The tested chip sits on layer 1 and the others are raised by one to match, so a case can
        // use -1 for the layer below. It is also in the list itself and must not count as its own
        // neighbour.
        owned.push_back(MakeChip({0, 0, 1}));
        for (const TILE& t : c.others) owned.push_back(MakeChip({t.u, t.v, t.layer + 1, t.flying}));
        for (auto& chip : owned) list.push_back(chip.get());
        EXPECT_EQ(UpdateChipFreeAmong(list[0], list), c.free);
        EXPECT_EQ(list[0]->m_is_free, c.free ? 1 : 0);
    }
}

TEST_F(ChipTest, ChipInFlightIsNeverFreeAndKeepsItsFlag) {
    auto chip = MakeChip({0, 0, 0, true});
    chip->m_is_free = 1;
    std::vector<CHIP*> list{chip.get()};
    // For a flying chip the test returns false early and leaves the old flag at 1, so the flag
    // alone does not tell whether a chip can be taken; IsFreeAndPresent also looks at the flight.
    // A null chip gives false as well.
    EXPECT_FALSE(UpdateChipFreeAmong(chip.get(), list));
    EXPECT_EQ(chip->m_is_free, 1);
    EXPECT_FALSE(chip->IsFreeAndPresent());
    EXPECT_FALSE(UpdateChipFreeAmong(nullptr, list));
}

// Read through the level file so the positions are the ones the game computes: far from the
// origin, float-noisy positions made the middle of a row test free.
TEST_F(ChipTest, MiddleOfALongRowReadFromAFileIsBlocked) {
    pugi::xml_document doc;
    std::string xml = "<tiles>";
    // Twelve tiles from posx 7 to 29 in steps of 2 touch edge to edge, so just the two ends may be
    // free.
    for (int i = 0; i < 12; ++i) xml += "<tile posx=\"" + std::to_string(7 + 2 * i) + "\" posy=\"13\"/>";
    xml += "</tiles>";
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    MAHJONG_BOARD board;
    // Fractional origins make the computed positions inexact, which is the condition this test
    // needs.
    board.m_origin_x = 96.3f;
    board.m_origin_y = 101.7f;
    ASSERT_TRUE(board.ReadLevelFrom(doc, "row.xml"));
    int free = 0;
    for (CHIP* chip : board.m_chips) free += chip->m_is_free;
    EXPECT_EQ(free, 2);
}

TEST_F(ChipTest, MatchingTakesEqualFacesAndAnyTwoFlowersOrSeasons) {
    struct Case {
        TILE_FACE a;
        TILE_FACE b;
        bool match;
    };
    // Faces 34 to 37 form one group and 38 to 41 another. Within a group any two match; 34 with 38
    // crosses groups and 33 lies just outside.
    const Case cases[] = {
        {5, 5, true},   {5, 6, false},   {34, 37, true},  {35, 34, true},  {38, 41, true},
        {40, 39, true}, {34, 38, false}, {37, 41, false}, {33, 34, false}, {27, 27, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " with " << c.b);
        auto a = MakeChip({0, 0, 0});
        auto b = MakeChip({4, 0, 0});
        a->m_face = c.a;
        b->m_face = c.b;
        EXPECT_EQ(a->Matches(*b), c.match);
        EXPECT_EQ(b->Matches(*a), c.match);
    }
    auto a = MakeChip({0, 0, 0});
    auto same_place = MakeChip({0, 0, 0});
    auto same_place_other_layer = MakeChip({0, 0, 1});
    a->m_face = same_place->m_face = same_place_other_layer->m_face = 3;
    EXPECT_FALSE(a->Matches(*a));
    // Two separate objects at the same place and layer count as the same chip, so equal faces are
    // not enough. This is why the pairs above are placed apart.
    EXPECT_FALSE(a->Matches(*same_place));
    EXPECT_TRUE(a->Matches(*same_place_other_layer));
}

TEST_F(ChipTest, HitTestIncludesTheBordersOfTheShiftedRectangle) {
    // Half of 60 x 76 around the shifted centre (212, 288) gives these edges.
    CHIP chip(nullptr, 200, 300, 2, false, false);
    // Layer 2 shifts by (12, -12): the rectangle is x 182..242, y 250..326.
    struct Case {
        f32 x, y;
        bool hit;
    };
    const Case cases[] = {{182, 250, true},     {242, 326, true},     {181.9f, 300, false},
                          {242.1f, 300, false}, {200, 249.9f, false}, {200, 326.1f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(chip.HitTest(c.x, c.y), c.hit);
    }
}

TEST_F(ChipTest, DrawOrderIsLayersUpThenFarthestFromTheLowerLeftFirst) {
    std::vector<std::unique_ptr<CHIP>> owned;
    owned.push_back(MakeChip({0, 8, 1}));   // 0: upper layer
    owned.push_back(MakeChip({0, 8, 0}));   // 1: lower left
    owned.push_back(MakeChip({10, 0, 0}));  // 2: upper right
    owned.push_back(MakeChip({4, 4, 0}));   // 3: between
    std::vector<CHIP*> list;
    for (auto& c : owned) list.push_back(c.get());
    SortChipList(list, 1, true, 1024, 768);
    // The lower left corner is (0, 768). On layer 0 the chips at (396, 101), (216, 253) and (96,
    // 405) come ever closer to it, and the upper layer follows last.
    EXPECT_EQ(list, (std::vector<CHIP*>{owned[2].get(), owned[3].get(), owned[1].get(), owned[0].get()}));
    SortChipList(list, -1, false, 1024, 768);
    EXPECT_EQ(list.front(), owned[0].get());
    const std::vector<CHIP*> before = list;
    // A direction other than 1 or -1 leaves the order alone.
    SortChipList(list, 7, false, 1024, 768);
    EXPECT_EQ(list, before);
}

TEST_F(ChipTest, TrailGrowsWhileFlyingAndShrinksOneSamplePerPeriodAfter) {
    CHIP chip(nullptr, 100, 100, 0, false, false);
    chip.StartRemoval({1.0f, 0.25f, 3.0f, false});
    chip.StartRemoval({9.0f, 9.0f, 9.0f, true});  // a second start changes nothing
    EXPECT_EQ(chip.m_trail.m_duration, 1.0f);
    std::vector<size_t> sizes;
    for (int i = 0; i < 16; ++i) {
        chip.Update(0.25f);
        sizes.push_back(chip.m_trail.m_samples.size());
    }
    // A sample every other update (the interval is counted first); reaching the length drops the
    // oldest; after the flight one goes per period until none is left.
    const std::vector<size_t> expected{0, 1, 1, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(sizes, expected);
}

TEST_F(ChipTest, HighlightTweenReachesItsTargetAndStops) {
    CHIP chip(nullptr, 0, 0, 0, false, false);
    // The tween writes through this address in later updates, so the chip must stay where it is
    // while the tween runs.
    chip.m_highlight_tween.Start(&chip.m_highlight_alpha, 200, 1.0f);
    chip.Update(0.25f);
    EXPECT_EQ(chip.m_highlight_alpha, 50);
    // These updates reach 1.25 s, past the end, so the value must stop at 200 and not run on to
    // 250.
    for (int i = 0; i < 4; ++i) chip.Update(0.25f);
    EXPECT_EQ(chip.m_highlight_alpha, 200);
    EXPECT_EQ(chip.m_highlight_tween.m_active, 0);
}

TEST_F(ChipTest, GeometryBelowTwoPixelsTakesTheBuiltInSize) {
    // Width 0 and height 1 are both under the limit, so both fall back.
    ApplyTileGeometry(0, 1, 0, 0, 0, 0);
    EXPECT_EQ(g_tile_width, DEFAULT_TILE_WIDTH);
    EXPECT_EQ(g_tile_height, DEFAULT_TILE_HEIGHT);
}

}  // namespace
