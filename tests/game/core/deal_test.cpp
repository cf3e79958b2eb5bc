/*
 * Deals faces to mahjong boards read from small levels built in memory, then checks the outcome,
 * the faces and the order in which the pairs can be taken off. A tile list goes through LevelXml
 * into level text, Board parses that into a board, ShuffleChips or DealPair puts faces on its
 * chips, and ReplayClears judges the pairs recorded in m_deal_order. The random source, the face
 * use counts and the tile distance are globals that a deal reads or changes, so the fixture resets
 * them before a test, and a test that compares two deals rewinds what it needs itself.
 */
#include "core/board.h"
#include "core/deal_check.h"

#include <kov/random.h>
#include <kov_testing/testing_platform.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

struct TILE {
    int u;  // half tiles across
    int v;  // half tiles down
    int layer;
    std::string extra = "";  // more attributes, e.g. fixed="true" type="5"
};

std::string LevelXml(const std::vector<TILE>& tiles, const std::string& tiles_attrs = "",
                     const std::string& more = "") {
    std::string xml = "<tiles " + tiles_attrs + ">";
    for (const TILE& t : tiles) {
        // The default type goes in just when extra has none: with two type attributes a lookup by
        // name would find the first, 42, and lose the wanted face. A tile read with 42 holds
        // FACE_TILE_BODY until it is dealt.
        xml += "<tile posx=\"" + std::to_string(t.u) + "\" posy=\"" + std::to_string(t.v) + "\" level=\"" +
               std::to_string(t.layer) + "\" " +
               (t.extra.find("type=") == std::string::npos ? "type=\"42\" " : "") + t.extra + "/>";
    }
    return xml + "</tiles>" + more;
}

std::unique_ptr<MAHJONG_BOARD> Board(const std::string& xml) {
    pugi::xml_document doc;
    // ASSERT can't be used in a function that returns a value, so a failure is recorded and the
    // caller still gets a board.
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    auto board = std::make_unique<MAHJONG_BOARD>();
    // Tests that tell chips apart by pixels rely on this origin: a chip at u = 0 passes m_x < 100,
    // one further right does not.
    board->m_origin_x = 96;
    board->m_origin_y = 101;
    EXPECT_TRUE(board->ReadLevelFrom(doc, "pk1lv1.xml"));
    return board;
}

// A stepped pyramid: each layer a rectangle one tile smaller on every side.
std::vector<TILE> Pyramid(int columns, int rows, int layers) {
    std::vector<TILE> tiles;
    // Layer l leaves out l tiles at each edge, bottom layer first. For 8 by 6 with 3 layers that
    // is 48 + 24 + 8 = 80 tiles, so index 40 is on the bottom and 60 on layer 1.
    for (int l = 0; l < layers; ++l) {
        for (int r = l; r < rows - l; ++r) {
            for (int c = l; c < columns - l; ++c) tiles.push_back({2 * c, 2 * r, l});
        }
    }
    // An odd count gets one more bottom tile, set a tile's width away from the widest row so that
    // it neither covers nor is covered.
    if (tiles.size() % 2) tiles.push_back({2 * columns + 2, 0, 0});
    return tiles;
}

// Two towers joined by a one-row bridge, with half-tile offsets on the upper layers.
std::vector<TILE> Bridge() {
    // 12 in the row, 9 + 4 + 1 = 14 in a tower and one more at the end make 41, an odd count, so a
    // deal of this layout leaves a chip over.
    std::vector<TILE> tiles;
    for (int c = 0; c < 12; ++c) tiles.push_back({2 * c, 6, 0});
    for (int side = 0; side < 2; ++side) {
        const int x0 = side ? 18 : 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) tiles.push_back({x0 + 2 * c, 2 * r, 1});
        // Half a tile of offset both ways rests a tile here on four of the layer below, and the
        // one on layer 3 rests on these four, so it has to go first.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) tiles.push_back({x0 + 1 + 2 * c, 1 + 2 * r, 2});
        tiles.push_back({x0 + 2, 2, 3});
    }
    tiles.push_back({10, 2, 0});
    return tiles;
}

// The greedy passes take T with G and then F with E, and strand S and its twin two layers up,
// one exactly on the other: a pair the distance rule ("farther than 0") can never make.
std::vector<TILE> Stranding() {
    // Three tiles share the spot (0, 8) and three stand apart in a row. Two on one spot can't
    // pair, so a full clearing matches each stacked tile with one of the row; a pair made within
    // the row strands two of the stack.
    return {{0, 8, 3}, {0, 8, 2}, {0, 8, 0}, {8, 0, 0}, {12, 0, 0}, {16, 0, 0}};
}

struct LAYOUT {
    const char* name;
    std::vector<TILE> tiles;
    std::string attrs;
};

std::vector<LAYOUT> Layouts() {
    std::vector<TILE> with_specials = Pyramid(8, 6, 3);
    // Steps of 9 through 80 tiles mark indices 0 to 72: nine chips over all three layers, of which
    // specsTotal="3" is to keep three.
    for (size_t i = 0; i < with_specials.size(); i += 9) with_specials[i].extra = "isspecial=\"\"";
    return {
        {"pyramid", Pyramid(8, 6, 3), ""},
        {"pyramid with distance", Pyramid(8, 6, 3), "tilesDistance=\"150\""},
        {"pyramid with specials", with_specials, "specsTotal=\"3\""},
        {"bridge", Bridge(), ""},
        {"bridge with distance", Bridge(), "tilesDistance=\"150\""},
        {"stranding", Stranding(), ""},
    };
}

class DealTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApplyTileGeometry(60, 76, 6, 6, 14, 8);
        KOV::g_random = &m_random;
        // Counts carry over from deal to deal and a level can set the distance, so one test would
        // otherwise change the next.
        g_face_use_counts.fill(0);
        g_tiles_distance = 0;
    }
    void TearDown() override { KOV::g_random = nullptr; }

    KOV::KC_RANDOM m_random;
    // The deal's clock stands still unless a test moves it, so no deal here runs out of time.
    KOV::KC_TESTING_PLATFORM m_platform;
    // Declared after m_platform, whose address it is given: members are destroyed in reverse
    // order, so the scope ends while the platform still exists.
    KOV::KC_SCOPED_PLATFORM m_scoped{&m_platform};
};

// A level of the most tiles, all on one spot: the search has nothing to find and the passes pair
// nothing free. Once the clock says the time is up the rest is paired in list order, so the deal
// ends and every tile gets a face, in matching pairs.
TEST_F(DealTest, ALevelOfTheMostTilesOnOneSpotDealsEveryTileOnceItsTimeIsUp) {
    m_platform.m_ms_per_read = DEAL_TIME_BUDGET_MS;  // each look at the clock moves it a whole budget
    auto board = Board(LevelXml(std::vector<TILE>(1024, TILE{10, 10, 0})));
    EXPECT_EQ(board->ShuffleChips(false), DEAL_FELL_BACK);
    EXPECT_TRUE(board->m_deal_out_of_time);
    ASSERT_EQ(board->m_chips.size(), 1024u);
    EXPECT_EQ(board->m_deal_order.size(), 512u);
    for (const auto& [a, b] : board->m_deal_order) {
        // Faces of one pair (Matches itself refuses two chips on one spot).
        EXPECT_TRUE(a->m_face == b->m_face || (a->IsFlower() && b->IsFlower()) ||
                    (a->IsSeason() && b->IsSeason()));
        EXPECT_GE(a->m_face, 0);
        EXPECT_LT(a->m_face, FACE_COUNT);
    }
    // The next deal has its own time: with the clock still, it is never cut short.
    m_platform.m_ms_per_read = 0;
    auto small = Board(LevelXml(Pyramid(8, 6, 3)));
    EXPECT_EQ(small->ShuffleChips(false), DEAL_CLEAN);
    EXPECT_FALSE(small->m_deal_out_of_time);
}

TEST_F(DealTest, EveryDealClearsInItsOwnOrder) {
    for (const LAYOUT& layout : Layouts()) {
        for (KOV::u32 state = 0; state < 12; ++state) {
            SCOPED_TRACE(testing::Message() << layout.name << ", state " << state);
            m_random.state = state * 2654435761u;
            auto board = Board(LevelXml(layout.tiles, layout.attrs));
            // Read after Board, because the level's tilesDistance sets this global. The deal may
            // relax it on the way and has to put it back.
            const i32 distance = g_tiles_distance;
            EXPECT_EQ(board->ShuffleChips(false), DEAL_CLEAN);
            EXPECT_EQ(g_tiles_distance, distance);
            std::string why;
            EXPECT_TRUE(ReplayClears(board->m_chips, board->m_deal_order, &why)) << why;
            for (const CHIP* chip : board->m_chips) {
                EXPECT_GE(chip->m_face, 0);
                EXPECT_LT(chip->m_face, FACE_COUNT);
            }
        }
    }
}

TEST_F(DealTest, SearchKeepsTheGreedyDealWhereverThatSucceeds) {
    int compared = 0;
    for (const LAYOUT& layout : Layouts()) {
        for (KOV::u32 state = 0; state < 12; ++state) {
            SCOPED_TRACE(testing::Message() << layout.name << ", state " << state);
            const KOV::u32 start = state * 2654435761u;
            // Both deals must start alike to be comparable, so the random state and the face
            // counts are noted here and put back before the second.
            const auto counts = g_face_use_counts;
            m_random.state = start;
            auto greedy = Board(LevelXml(layout.tiles, layout.attrs));
            greedy->m_deal_search = false;
            if (greedy->ShuffleChips(false) != DEAL_CLEAN ||
                !ReplayClears(greedy->m_chips, greedy->m_deal_order)) {
                // No comparison where the greedy passes fail. Their counts stay in place, and the
                // next round copies what it finds.
                continue;
            }
            const KOV::u32 greedy_end = m_random.state;
            const auto greedy_counts = g_face_use_counts;
            g_face_use_counts = counts;
            m_random.state = start;
            auto searched = Board(LevelXml(layout.tiles, layout.attrs));
            ASSERT_EQ(searched->ShuffleChips(false), DEAL_CLEAN);
            ++compared;
            EXPECT_EQ(m_random.state, greedy_end);
            EXPECT_EQ(g_face_use_counts, greedy_counts);
            ASSERT_EQ(searched->m_chips.size(), greedy->m_chips.size());
            for (size_t i = 0; i < greedy->m_chips.size(); ++i) {
                EXPECT_EQ(searched->m_chips[i]->m_face, greedy->m_chips[i]->m_face) << "chip " << i;
            }
            EXPECT_EQ(searched->m_deal_undone, 0);
        }
    }
    // 72 rounds are tried at most; the floor keeps the test from passing when nearly all were
    // skipped.
    EXPECT_GT(compared, 20);
}

TEST_F(DealTest, GreedyPassesStrandAStackedPairThatTheSearchAvoids) {
    auto greedy = Board(LevelXml(Stranding()));
    greedy->m_deal_search = false;
    EXPECT_EQ(greedy->ShuffleChips(false), DEAL_GAVE_UP);
    int bodies = 0;
    // A chip left undealt still has the body face from the level: six chips less two pairs leaves
    // the stranded two.
    for (const CHIP* chip : greedy->m_chips) bodies += chip->m_face == FACE_TILE_BODY;
    EXPECT_EQ(bodies, 2);

    auto searched = Board(LevelXml(Stranding()));
    EXPECT_EQ(searched->ShuffleChips(false), DEAL_CLEAN);
    EXPECT_GE(searched->m_deal_undone, 1);
    EXPECT_TRUE(ReplayClears(searched->m_chips, searched->m_deal_order));
}

TEST_F(DealTest, BoardWithNoClearingOrderReportsTheFallback) {
    // A tower of half-tile steps: only its top is ever free.
    auto board = Board(LevelXml({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
    // Each tile overlaps a quarter of the one below and so covers it; two chips are not free at
    // once, and a recorded order can't replay.
    EXPECT_EQ(board->ShuffleChips(false), DEAL_FELL_BACK);
    EXPECT_EQ(board->m_chips.size(), 4u);
    EXPECT_FALSE(ReplayClears(board->m_chips, board->m_deal_order));
}

TEST_F(DealTest, TilesDistanceIsRestoredAfterEveryKindOfDeal) {
    struct Case {
        const char* name;
        std::string xml;
    };
    // One case per way out: success within the distance, success after relaxing it, and giving up.
    // The result differs, so the loop ignores it.
    const Case cases[] = {
        {"clean", LevelXml(Pyramid(6, 4, 2), "tilesDistance=\"90\"")},
        {"too far apart", LevelXml({{0, 0, 0}, {4, 0, 0}}, "tilesDistance=\"5000\"")},
        {"special alone on the last chip",
         LevelXml({{0, 0, 0}, {0, 0, 1, "isspecial=\"\""}}, "tilesDistance=\"77\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = Board(c.xml);
        const i32 distance = g_tiles_distance;
        board->ShuffleChips(false);
        EXPECT_EQ(g_tiles_distance, distance);
    }
}

TEST_F(DealTest, FarApartPairStillDealsOnceTheDistanceRelaxes) {
    auto board = Board(LevelXml({{0, 0, 0}, {4, 0, 0}}, "tilesDistance=\"5000\""));
    EXPECT_EQ(board->ShuffleChips(false), DEAL_CLEAN);
    EXPECT_TRUE(board->m_chips[0]->Matches(*board->m_chips[1]));
}

TEST_F(DealTest, SpecialOnTopOfTheLastOtherChipGivesUpAndKeepsTheList) {
    auto board = Board(LevelXml({{0, 0, 0}, {0, 0, 1, "isspecial=\"\""}}));
    const std::vector<CHIP*> before = board->m_chips;
    EXPECT_EQ(board->ShuffleChips(false), DEAL_GAVE_UP);
    EXPECT_EQ(board->m_chips, before);
}

TEST_F(DealTest, ChooseSpecialChipsKeepsTheLevelsCountAndNeverDrawsTheLastMarked) {
    struct Case {
        i32 specs_total;
        bool dealt;
        int kept;
    };
    // With three chips marked, 0 sets no limit and keeps all, 1 to 3 keep that many, and 4 asks
    // for more than there are, so the call returns false and the marks stay.
    const Case cases[] = {{0, true, 3}, {1, true, 1}, {2, true, 2}, {3, true, 3}, {4, false, 3}};
    for (const Case& c : cases) {
        for (KOV::u32 state = 0; state < 8; ++state) {
            SCOPED_TRACE(testing::Message() << "specsTotal " << c.specs_total << ", state " << state);
            m_random.state = state * 977u;
            auto board = Board(LevelXml({{0, 0, 0, "isspecial=\"\""},
                                         {4, 0, 0, "isspecial=\"\""},
                                         {8, 0, 0, "isspecial=\"\""},
                                         {12, 0, 0}},
                                        "specsTotal=\"" + std::to_string(c.specs_total) + "\""));
            const std::vector<CHIP*> marked = board->m_chips;  // all on one layer, in list order
            // Collected before the call, which clears m_is_special on the chips it drops while
            // m_special_chips goes on listing all three.
            std::vector<CHIP*> specials;
            for (CHIP* chip : marked) {
                if (chip->m_is_special) specials.push_back(chip);
            }
            EXPECT_EQ(board->ChooseSpecialChips(), c.dealt);
            EXPECT_EQ(board->m_special_chips, specials);
            int kept = 0;
            for (CHIP* chip : specials) kept += chip->m_is_special;
            EXPECT_EQ(kept, c.kept);
            // Two of three are kept and the last is not drawn, so the first two keep their marks
            // in all eight states.
            if (c.specs_total == 2) {
                EXPECT_EQ(specials.back()->m_is_special, 0);
            }
        }
    }
}

TEST_F(DealTest, LevelWithMoreSpecialsThanMarkedKeepsTheFilesFaces) {
    auto board = Board(LevelXml({{0, 0, 0, "isspecial=\"\""}, {4, 0, 0}}, "specsTotal=\"2\""));
    EXPECT_EQ(board->ShuffleChips(false), DEAL_NOT_DEALT);
    for (const CHIP* chip : board->m_chips) EXPECT_EQ(chip->m_face, FACE_TILE_BODY);
}

TEST_F(DealTest, DealPairGivesMatchingFacesAndRespectsFixedChips) {
    struct Case {
        const char* name;
        std::string a;  // attributes of chip a
        std::string b;
        i32 result;
        TILE_FACE face_b;  // -2: any dealt face
    };
    const Case cases[] = {
        {"two free chips", "", "", 0, -2},
        {"fixed a lends its face", "fixed=\"\" type=\"7\"", "", 0, 7},
        {"fixed b lends its face", "", "fixed=\"\" type=\"12\"", 0, 12},
        {"two fixed equal", "fixed=\"\" type=\"3\"", "fixed=\"\" type=\"3\"", 0, 3},
        {"two fixed different", "fixed=\"\" type=\"3\"", "fixed=\"\" type=\"4\"", -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = Board(LevelXml({{0, 0, 0, c.a}, {8, 0, 0, c.b}}));
        CHIP* a = nullptr;
        CHIP* b = nullptr;
        // The conditional names a or b itself, so the assignment fills the right one whatever the
        // list order: u = 0 lies at 96, u = 8 past 100.
        for (CHIP* chip : board->m_chips) (chip->m_x < 100 ? a : b) = chip;
        const TILE_FACE a_before = a->m_face;
        EXPECT_EQ(board->DealPair(a, b), c.result);
        if (c.result != 0) {
            EXPECT_EQ(a->m_face, a_before);
            EXPECT_EQ(b->m_face, c.face_b);
            continue;
        }
        if (c.face_b != -2) {
            EXPECT_EQ(b->m_face, c.face_b);
        }
        EXPECT_TRUE(a->Matches(*b));
    }
}

TEST_F(DealTest, FlowerAndSeasonPairsShowTwoDifferentFaces) {
    // Flowers match flowers and seasons match seasons, so a partner can differ and still match.
    // The rounds repeat because its face may change from one to the next.
    for (TILE_FACE face : {34, 36, 38, 41}) {
        for (int round = 0; round < 6; ++round) {
            auto board =
                Board(LevelXml({{0, 0, 0, "fixed=\"\" type=\"" + std::to_string(face) + "\""}, {8, 0, 0}}));
            CHIP* fixed = board->m_chips[0]->m_is_fixed ? board->m_chips[0] : board->m_chips[1];
            CHIP* other = fixed == board->m_chips[0] ? board->m_chips[1] : board->m_chips[0];
            ASSERT_EQ(board->DealPair(other, fixed), 0);
            EXPECT_NE(other->m_face, fixed->m_face);
            EXPECT_TRUE(other->Matches(*fixed));
        }
    }
}

TEST_F(DealTest, DealtFacesStayInTheLevelsSuits) {
    struct Case {
        const char* suits;
        TILE_FACE low;
        TILE_FACE high;
    };
    // Both ends are inclusive. 32 chips make 16 pairs, more than the 4 winds or 9 dots, so faces
    // must repeat within the suit.
    const Case cases[] = {
        {"<suits dots=\"\"/>", 9, 17},
        {"<suits winds=\"\"/>", 30, 33},
        {"<suits seasons=\"\"/>", 38, 41},
        {"<suits/>", 18, 26},  // none enabled: bamboo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suits);
        auto board = Board(LevelXml(Pyramid(6, 4, 2), "", c.suits));
        board->ShuffleChips(false);
        for (const CHIP* chip : board->m_chips) {
            EXPECT_GE(chip->m_face, c.low);
            EXPECT_LE(chip->m_face, c.high);
        }
    }
}

TEST_F(DealTest, ChipLeftOverFromAnOddCountGetsARealFace) {
    for (const char* suits : {"", "<suits/>", "<suits winds=\"\"/>"}) {
        SCOPED_TRACE(suits);
        auto board = Board(LevelXml({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}, "", suits));
        EXPECT_EQ(board->ShuffleChips(false), DEAL_CLEAN);
        for (const CHIP* chip : board->m_chips) {
            EXPECT_GE(chip->m_face, 0);
            EXPECT_LT(chip->m_face, FACE_COUNT);
        }
    }
}

TEST_F(DealTest, FaceCountsCarryAcrossDealsAndClearWhenEveryFaceIsUsedTwice) {
    auto board = Board(LevelXml(Pyramid(4, 2, 1)));  // 8 chips, 4 pairs
    board->ShuffleChips(false);
    int total = 0;
    for (i32 n : g_face_use_counts) total += n;
    // A pair counts once: 8 chips add 4, and the second board brings the sum to 8 because the
    // counts carry over.
    EXPECT_EQ(total, 4);
    auto next = Board(LevelXml(Pyramid(4, 2, 1)));
    next->ShuffleChips(false);
    total = 0;
    for (i32 n : g_face_use_counts) total += n;
    EXPECT_EQ(total, 8);

    // With all faces at two, the next deal clears the counts before adding its one pair, so the
    // sum is 1; otherwise the twos would still be in it.
    g_face_use_counts.fill(2);
    auto full = Board(LevelXml({{0, 0, 0}, {8, 0, 0}}));
    full->ShuffleChips(false);
    total = 0;
    for (i32 n : g_face_use_counts) total += n;
    EXPECT_EQ(total, 1);
}

TEST_F(DealTest, MostlyFixedBoardDealsOnlyItsFreeChips) {
    auto board = Board(LevelXml({{0, 0, 0, "fixed=\"\" type=\"5\""},
                                 {4, 0, 0, "fixed=\"\" type=\"5\""},
                                 {8, 0, 0, "fixed=\"\" type=\"35\""},
                                 {12, 0, 0, "fixed=\"\" type=\"36\""},
                                 {16, 0, 0},
                                 {20, 0, 0}}));
    EXPECT_EQ(board->ShuffleChips(false), DEAL_CLEAN);
    int fives = 0;
    int flowers = 0;
    for (const CHIP* chip : board->m_chips) {
        if (!chip->m_is_fixed) continue;
        fives += chip->m_face == 5;
        flowers += chip->IsFlower();
    }
    EXPECT_EQ(fives, 2);
    EXPECT_EQ(flowers, 2);
    // The fixed chips already match, the fives by face and 35 with 36 as flowers, so just the two
    // free ones are dealt and recorded.
    ASSERT_EQ(board->m_deal_order.size(), 1u);
    EXPECT_FALSE(board->m_deal_order[0].first->m_is_fixed);
}

TEST_F(DealTest, ForcedReDealWithChipsInFlightAndFixedChipsStaysClearable) {
    for (KOV::u32 state = 0; state < 10; ++state) {
        SCOPED_TRACE(testing::Message() << "state " << state);
        m_random.state = state * 7919u;
        std::vector<TILE> tiles = Pyramid(8, 6, 3);
        tiles[3].extra = "fixed=\"\" type=\"20\"";
        tiles[40].extra = "fixed=\"\" type=\"20\"";
        tiles[11].extra = "fixed=\"\" type=\"37\"";
        tiles[60].extra = "fixed=\"\" type=\"39\"";
        auto board = Board(LevelXml(tiles));
        ASSERT_EQ(board->ShuffleChips(false), DEAL_CLEAN);
        // Play the first two pairs; the first stays in flight, the second has landed.
        auto order = board->m_deal_order;
        std::vector<CHIP*> flying{order[0].first, order[0].second};
        for (CHIP* chip : flying) chip->m_is_removing = 1;
        for (CHIP* chip : {order[1].first, order[1].second}) {
            // Off the list before they are freed, or the next deal would follow dead pointers.
            std::erase(board->m_chips, chip);
            delete chip;
        }
        const TILE_FACE flying_face = flying[0]->m_face;
        // 76 of the 80 chips are still in play and two in flight. Those two keep their face and
        // stay out of the new order.
        EXPECT_EQ(board->ShuffleChips(true), DEAL_CLEAN);
        EXPECT_EQ(flying[0]->m_face, flying_face);
        std::vector<CHIP*> present;
        for (CHIP* chip : board->m_chips) {
            if (!chip->m_is_removing) present.push_back(chip);
        }
        for (const auto& [a, b] : board->m_deal_order) {
            EXPECT_FALSE(a->m_is_removing || b->m_is_removing);
        }
        std::string why;
        EXPECT_TRUE(ReplayClears(present, board->m_deal_order, &why)) << why;
    }
}

}  // namespace

namespace {

// The replay is the tests' judge of a deal, so it must refuse every kind of wrong order.
TEST_F(DealTest, ReplayRefusesCoveredNonMatchingAndUnfinishedOrders) {
    // A row of three with a fourth on the middle one: the top pairs with the left end, then the
    // uncovered middle with the right end.
    auto board = Board(LevelXml({{0, 0, 0, "fixed=\"\" type=\"1\""},
                                 {2, 0, 0, "fixed=\"\" type=\"2\""},
                                 {4, 0, 0, "fixed=\"\" type=\"2\""},
                                 {2, 0, 1, "fixed=\"\" type=\"1\""}}));
    CHIP* left = nullptr;
    CHIP* middle = nullptr;
    CHIP* right = nullptr;
    CHIP* top = nullptr;
    for (CHIP* c : board->m_chips) {
        // The layer is tested first because the top shares the middle's column. The row stands at
        // u = 0, 2 and 4 from an origin of 96, so 100 and 200 split it in three.
        CHIP*& slot = c->m_layer == 1 ? top : c->m_x < 100 ? left : c->m_x > 200 ? right : middle;
        slot = c;
    }
    using ORDER = std::vector<std::pair<CHIP*, CHIP*>>;
    struct Case {
        const char* name;
        ORDER order;
        bool clears;
    };
    // Top and left carry 1, middle and right 2. The refusals are, in turn, a covered chip, 1
    // against 2, two chips left over, and chips already gone.
    const Case cases[] = {
        {"top with the end, then the rest", {{top, left}, {middle, right}}, true},
        {"the covered one too early", {{middle, right}, {top, left}}, false},
        {"faces that differ", {{top, right}, {middle, left}}, false},
        {"stops short", {{top, left}}, false},
        {"a chip twice", {{top, left}, {top, left}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(ReplayClears(board->m_chips, c.order, &why), c.clears) << why;
        EXPECT_EQ(why.empty(), c.clears);
    }
    const SOLVE_RESULT solved = SolveBoard(board->m_chips);
    ASSERT_TRUE(solved.solved);
    EXPECT_TRUE(ReplayClears(board->m_chips, solved.order));
    // The faces are now 1, 2, 2 and 3, so two chips have no partner.
    top->m_face = 3;  // the pile can no longer be paired
    EXPECT_FALSE(SolveBoard(board->m_chips).solved);
}

}  // namespace
