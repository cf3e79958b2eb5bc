// Play through MAHJONG_BOARD::Update with scripted mouse and frame steps: hover, selection, pairs,
// scoring, the multiplier and its decay, the clock, flights and the shake.

#include "board_fixture.h"

#include <algorithm>
#include <string>

using namespace kov_test;

namespace {

// Twelve free chips, six pairs of faces 0..5.
const std::vector<int> kSixPairs = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};

// Six pairs are taken in turn, and each row is the state after one of them. Progress grows by 10 a
// pair, so 30 lifts the multiplier to 2 and 60 lifts it to 3. Points are counted before the rise:
// the third pair still adds 10 (20 to 30) and the sixth adds 20 (70 to 90).
TEST_F(BoardTest, MultiplierRisesOnTheThirdAndSixthPairWithItsPoints) {
    Start(SpreadTiles(kSixPairs));
    ASSERT_FALSE(HasFatalFailure());
    struct Row {
        int multiplier;
        int progress;
        int score;
    };
    // multi_pair 1 and multi_incr_ap 3 are kept as 10 and 30; each pair scores 10 x the multiplier it met.
    const Row rows[] = {{1, 10, 10}, {1, 20, 20}, {2, 30, 30}, {2, 40, 50}, {2, 50, 70}, {3, 60, 90}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.progress);
        // The rows are cumulative, so a failed pair ends the test instead of putting the later
        // rows out of step.
        ASSERT_EQ(TakePair(FreePair()), BOARD_EVENT_PAIR_REMOVED);
        EXPECT_EQ(m_board->m_hud->m_multiplier, row.multiplier);
        EXPECT_EQ(m_board->m_multiplier_progress, row.progress);
        EXPECT_EQ(m_board->m_hud->GetScore(), row.score);
    }
    // The first rise starts from 1 and the second from 2, so the best is 2 while the HUD already
    // shows 3.
    EXPECT_EQ(m_board->m_best_multiplier, 2)
        << "the best moves only when the multiplier before a rise beats it";
    EXPECT_EQ(m_board->m_pairs_removed, 6);
    EXPECT_EQ(m_profile.m_totaltilesremoved, 6);
}

TEST_F(BoardTest, MultiplierDecaysOneTenthPerPeriodThenDropsAStep) {
    Start(SpreadTiles(kSixPairs));
    ASSERT_FALSE(HasFatalFailure());
    // Four pairs leave progress 10 above the floor of multiplier 2, which gives the rows both
    // plain decay and a drop to check.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(TakePair(FreePair()), BOARD_EVENT_PAIR_REMOVED);
    ASSERT_EQ(m_board->m_hud->m_multiplier, 2);
    ASSERT_EQ(m_board->m_multiplier_progress, 40);

    // multi_time_decr 20: one step every two seconds; the floor of multiplier 2 is 30.
    struct Row {
        float seconds;
        int progress;
        int multiplier;
    };
    // From 40, one step gives 39 and ten give 30. The next step finds progress on the floor, so it
    // lowers the multiplier and leaves 30 as it is. Then 24 s gives 29, 28 more steps give 1 at 80
    // s, and from there progress stops at 0 instead of going negative.
    const Row rows[] = {{2, 39, 2}, {20, 30, 2}, {22, 30, 1}, {24, 29, 1},
                        {80, 1, 1}, {84, 0, 1},  {90, 0, 1}};
    // This time runs on through the rows, so their seconds count from here and must ascend. It
    // matches the board's clock only while the frame step equals kStep.
    float at = 0;
    PointAway();
    for (const Row& row : rows) {
        for (; at < row.seconds; at += kStep) m_board->Update();
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(m_board->m_multiplier_progress, row.progress);
        EXPECT_EQ(m_board->m_hud->m_multiplier, row.multiplier);
    }
}

TEST_F(BoardTest, OnlyTwoSpecialsScoreTheSpecialPairPoints) {
    std::vector<TILE> tiles = SpreadTiles({7, 7, 8, 8, 9, 9});
    tiles[0].special = tiles[1].special = true;  // the special pair
    tiles[2].special = true;                     // a special with a normal partner
    Start(tiles);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        int face;
        int points;
    };
    // The special pair comes third, and a third pair still meets multiplier 1, so 40 is its plain
    // value with no multiplier in it.
    const Case cases[] = {{"special and normal", 8, 10}, {"two normal", 9, 10}, {"two specials", 7, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHIP* a = ChipWithFace(c.face);
        CHIP* b = nullptr;
        // Each face lies on exactly two tiles, so the other chip with this face is the one
        // possible partner.
        for (CHIP* chip : m_board->m_chips)
            if (chip != a && chip->m_face == c.face) b = chip;
        const int before = m_board->m_hud->GetScore();
        ASSERT_EQ(TakePair({a, b}), BOARD_EVENT_PAIR_REMOVED);
        EXPECT_EQ(m_board->m_hud->GetScore() - before, c.points);
    }
}

TEST_F(BoardTest, ClickingAFreeChipThatDoesNotMatchSelectsItInstead) {
    Start(SpreadTiles({1, 2, 1, 2}));
    ASSERT_FALSE(HasFatalFailure());
    // The first chip in the list has to carry face 1 here; with face 2 it would be the other chip
    // itself or its match, and no reselection would happen.
    CHIP* first = m_board->m_chips[0];
    CHIP* other = ChipWithFace(2);
    EXPECT_EQ(ClickOn(first), 0);
    EXPECT_EQ(m_board->m_selected, first);
    EXPECT_EQ(ClickOn(other), 0);
    EXPECT_EQ(m_board->m_selected, other);
    EXPECT_EQ(m_board->m_pairs_removed, 0);
}

TEST_F(BoardTest, TheTopmostOfTwoOverlappingChipsStaysHoveredAndIsTheOneClicked) {
    // Two free neighbours share a border line; both rectangles contain it.
    Start({{0, 0, 0, 3}, {2, 0, 0, 4}, {8, 0, 0, 3}, {12, 0, 0, 4}});
    ASSERT_FALSE(HasFatalFailure());
    CHIP* left = ChipAt(0);
    CHIP* right = ChipAt(2);
    // The distance must equal the tile width of 60, or the point 30 to the right of the left
    // centre would not lie on both borders.
    ASSERT_EQ(right->m_x - left->m_x, 60.0f);
    const auto& chips = m_board->m_chips;
    // The chip later in the list counts as the one on top, so the expected winner is taken from
    // the list order and not from the tile order given above.
    const CHIP* top =
        std::find(chips.begin(), chips.end(), left) > std::find(chips.begin(), chips.end(), right) ? left
                                                                                                   : right;
    m_input.m_mouse_x = static_cast<KOV::i32>(left->m_x) + 30;
    m_input.m_mouse_y = static_cast<KOV::i32>(left->m_y);
    // Several updates with a still mouse show that the hover does not switch back and forth
    // between the two chips.
    for (int i = 0; i < 5; ++i) {
        m_board->Update();
        EXPECT_EQ(m_board->m_hovered, top) << "update " << i;
    }
    Release(KOV::KEY_LBUTTON);
    m_board->Update();
    EXPECT_EQ(m_board->m_selected, top);
}

TEST_F(BoardTest, ClickOnABlockedChipWithNothingHoveredShakesItAndPutsItBack) {
    // The middle of three neighbours is blocked on both sides.
    Start({{0, 0, 0, 1}, {2, 0, 0, 2}, {4, 0, 0, 1}});
    ASSERT_FALSE(HasFatalFailure());
    CHIP* middle = ChipWithFace(2);
    ASSERT_FALSE(middle->m_is_free);
    KOV::SetFrameStep(1.0f / 128);  // each shake move lasts 0.01 s and moves only in steps shorter than that
    const float rest = middle->m_x;
    EXPECT_EQ(ClickOn(middle), 0);
    EXPECT_EQ(m_board->m_hovered, nullptr);
    // One shake is queued as six moves, and the count below relies on that.
    EXPECT_EQ(m_board->m_bots.size(), 6u);

    bool moved = false;
    // The position is watched over several updates, because a single look could catch the chip
    // just as it passes its resting place.
    for (int i = 0; i < 3; ++i) {
        m_board->Update();
        moved = moved || middle->m_x != rest;
    }
    EXPECT_TRUE(moved);
    ClickOn(middle);
    // A second shake would add six moves to those still waiting and push the count over 6.
    EXPECT_LE(m_board->m_bots.size(), 6u) << "no second shake while one runs";
    for (int i = 0; i < 13; ++i) m_board->Update();
    EXPECT_TRUE(m_board->m_bots.empty());
    // The comparison is exact, so no rounding error may remain after the moves.
    EXPECT_EQ(middle->m_x, rest);

    // With a free chip hovered a click selects, never shakes.
    EXPECT_EQ(ClickOn(ChipWithFace(1)), 0);
    EXPECT_TRUE(m_board->m_bots.empty());
}

TEST_F(BoardTest, ClockTextShowsMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Seconds are cut, not rounded, so 59.9 stays 00:59. 425 is 7 x 60 + 5, and 7439 is 123 x 60 +
    // 59: minutes run past 99 and never turn into hours.
    const Case cases[] = {{0, "00:00"}, {59.9f, "00:59"}, {60, "01:00"}, {425, "07:05"}, {7439, "123:59"}};
    for (const Case& c : cases) {
        std::string text;
        MAHJONG_BOARD::FormatClock(c.seconds, text);
        EXPECT_EQ(text, c.text) << c.seconds;
    }
}

TEST_F(BoardTest, ClockStandsWhilePausedAndTakesAtMostATenthPerUpdate) {
    Start(SpreadTiles(kSixPairs));
    ASSERT_FALSE(HasFatalFailure());
    PointAway();
    for (int i = 0; i < 16; ++i) m_board->Update();
    EXPECT_FLOAT_EQ(m_board->m_elapsed, 1.0f);
    EXPECT_EQ(m_board->m_clock_text, "00:01");

    m_board->ShowMenu(true);
    for (int i = 0; i < 16; ++i) m_board->Update();
    EXPECT_FLOAT_EQ(m_board->m_elapsed, 1.0f);
    m_board->ShowMenu(false);

    KOV::SetFrameStep(5.0f);  // a stall of five seconds
    m_board->Update();
    // Of the five seconds one tenth is counted, so 1.0 becomes 1.1.
    EXPECT_FLOAT_EQ(m_board->m_elapsed, 1.1f);
}

TEST_F(BoardTest, ProgressRingShowsTheShareOfTheNextStep) {
    // A step of 0 would make the share a division by zero; the ring has to show a plain 0 instead.
    m_settings.multi_incr_ap = 0;
    Start(SpreadTiles(kSixPairs));
    ASSERT_FALSE(HasFatalFailure());
    PointAway();
    m_board->Update();
    EXPECT_EQ(m_board->m_hud->m_mult_percent, 0.0f) << "a zero step shows an empty ring";

    // The board's own field holds the step times ten, so 30 stands for a setting of 3, and
    // progress 20 of 30 is 66.67 percent.
    m_board->m_multi_incr_ap = 30;
    m_board->m_multiplier_progress = 20;
    m_board->Update();
    EXPECT_NEAR(m_board->m_hud->m_mult_percent, 66.67f, 0.01f);
}

TEST_F(BoardTest, AFlightWithoutDurationLandsAtOnce) {
    // The setting has to be in place before Start. With no duration a single update takes both
    // chips off the list, leaving two of four.
    m_settings.flight = 0;
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(TakePair(FreePair()), BOARD_EVENT_PAIR_REMOVED);
    PointAway();
    m_board->Update();
    EXPECT_EQ(m_board->m_chips.size(), 2u);
}

TEST_F(BoardTest, FlightsEndAtTheEndPointAndLeaveTheList) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    auto [a, b] = FreePair();
    ASSERT_EQ(TakePair({a, b}), BOARD_EVENT_PAIR_REMOVED);
    EXPECT_TRUE(a->m_is_removing && b->m_is_removing);
    // The first chip carries no points, so the pair's score is not shown twice.
    EXPECT_EQ(a->m_points, 0);
    EXPECT_EQ(b->m_points_text, "10") << "the second chip clicked shows the popup";
    PointAway();
    m_board->Update();
    m_board->Update();
    EXPECT_EQ(m_board->m_chips.size(), 4u) << "still flying halfway";
    EXPECT_NE(a->m_x, a->m_rest_x);
    m_board->Update();
    // After the fourth update both chips have left the list, and the test no longer reads a or b.
    m_board->Update();
    EXPECT_EQ(m_board->m_chips.size(), 2u);
}

}  // namespace
