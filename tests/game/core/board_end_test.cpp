// The end of a level: the goal test, the events of a level played out, the rewards and stars, and
// the leftover chips flying off one by one.

#include "board_fixture.h"

#include <algorithm>
#include <vector>

using namespace kov_test;

namespace {

// Plays levels through real clicks where the events matter, and calls FinishLevel directly where
// only the rewards do.
class LevelEnd : public BoardTest {
protected:
    // Takes free pairs one by one, letting each land, and collects the events up to the level's end.
    std::vector<KOV::i32> Play() {
        std::vector<KOV::i32> events;
        // Forty turns are far more than these levels need; the bound only stops a level that never
        // ends.
        for (int turn = 0; turn < 40; ++turn) {
            const std::pair<CHIP*, CHIP*> pair = FreePair();
            if (pair.first == nullptr) break;
            events.push_back(TakePair(pair));
            // Six updates let the pair land before the next one is taken. An event of 0 means
            // nothing happened and is left out of the list.
            if (const KOV::i32 after = UpdateUntilEvent(6); after != 0) events.push_back(after);
            if (events.back() == BOARD_EVENT_LEVEL_WON) break;
        }
        return events;
    }
};

TEST_F(LevelEnd, ALevelWithoutSpecialsIsWonOnlyWhenTheLastChipLands) {
    Start(SpreadTiles({1, 1, 2, 2, 3, 3}));
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<KOV::i32> events = Play();
    // Landing pairs add no event of their own until the last one, so the win follows the third
    // removal directly.
    const std::vector<KOV::i32> want = {BOARD_EVENT_PAIR_REMOVED, BOARD_EVENT_PAIR_REMOVED,
                                        BOARD_EVENT_PAIR_REMOVED, BOARD_EVENT_LEVEL_WON};
    EXPECT_EQ(events, want);
    EXPECT_TRUE(m_board->m_chips.empty());
}

TEST_F(LevelEnd, TheLastSpecialLandingWinsWithNormalChipsLeftAndTheLeftoversThenClearTheBoard) {
    std::vector<TILE> tiles = SpreadTiles({1, 1, 2, 2, 3, 3});
    // SpreadTiles puts tile i at x = 4 x i, so the special tiles 2 and 3 are the chips found at 8
    // and 12 below.
    tiles[2].special = tiles[3].special = true;
    Start(tiles);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(TakePair({ChipAt(0), ChipAt(4)}), BOARD_EVENT_PAIR_REMOVED);
    EXPECT_EQ(UpdateUntilEvent(6), 0) << "normal chips landing do not end the level";
    ASSERT_EQ(TakePair({ChipAt(8), ChipAt(12)}), BOARD_EVENT_PAIR_REMOVED);
    EXPECT_EQ(UpdateUntilEvent(6), BOARD_EVENT_LEVEL_WON);
    // Of the six chips one pair has landed and the special pair has been taken, which leaves two
    // that are not being removed.
    const auto resting = std::count_if(m_board->m_chips.begin(), m_board->m_chips.end(),
                                       [](const CHIP* chip) { return !chip->m_is_removing; });
    EXPECT_EQ(resting, 2) << "won as the first special landed, its partner still in the air";

    m_board->ScoreLeftoverChips();
    std::vector<KOV::i32> events;
    PointAway();
    // The loop runs on after the board is clear because the event must then be repeated in every
    // update, not reported once.
    for (int i = 0; i < 40; ++i) {
        // This has to be read before Update, which takes the last chip off the list in the same
        // call that reports the clear board.
        const bool chips_left = !m_board->m_chips.empty();
        const KOV::i32 event = m_board->Update();
        if (event == 0) continue;
        EXPECT_EQ(event, BOARD_EVENT_BOARD_CLEARED) << "only cleared, every update";
        if (events.empty()) {
            EXPECT_TRUE(chips_left) << "first reported in the update the last chip landed";
        }
        events.push_back(event);
    }
    EXPECT_FALSE(events.empty());
    EXPECT_TRUE(m_board->m_chips.empty());
}

TEST_F(LevelEnd, AfterTheEndNoKeyClickOrClockTouchesTheLevel) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    m_board->FinishLevel();
    // The values are taken after the first FinishLevel, so they already hold the level's reward
    // and any later change would be a second payment.
    const int money = m_profile.m_money;
    const float elapsed = m_board->m_elapsed;
    Release('U');
    EXPECT_EQ(m_board->Update(), 0) << "the developer key cannot finish it twice";
    ClearKeys();
    // The chips still lie on the board, so a click does find one. It must neither select it nor
    // report an event.
    EXPECT_EQ(ClickOn(m_board->m_chips[0]), 0);
    EXPECT_EQ(m_board->m_selected, nullptr);
    EXPECT_EQ(m_board->m_elapsed, elapsed);
    m_board->FinishLevel();
    EXPECT_EQ(m_profile.m_money, money) << "a level pays once";
}

TEST_F(LevelEnd, EscapeOpensThePauseMenuDuringTheLeftoverFlightsUntilTheBoardIsClear) {
    Start(SpreadTiles({1, 1, 2, 2, 3, 3, 4, 4}));
    ASSERT_FALSE(HasFatalFailure());
    m_board->FinishLevel();
    m_board->ScoreLeftoverChips();
    // FinishLevel rounds the elapsed time, so it is read only afterwards, to be compared once the
    // leftovers are gone.
    const float elapsed = m_board->m_elapsed;
    const int money = m_profile.m_money;
    // A charged shuffle makes a forbidden use visible: the charge would no longer be 3.
    Shuffle().charge = 3;
    PointAway();

    Release(KOV::KEY_ESCAPE);
    EXPECT_EQ(m_board->Update(), 0);
    ClearKeys();
    EXPECT_TRUE(m_board->m_hud->m_pause_menu.m_is_open);
    EXPECT_EQ(m_board->m_is_paused, 1);

    // The developer keys and the shuffle stay blocked; the leftovers fly on under the menu.
    for (const KOV::u32 key : {KOV::u32{'U'}, KOV::u32{'B'}, KOV::u32{'T'}}) {
        Release(key);
        EXPECT_EQ(m_board->Update(), 0);
        ClearKeys();
    }
    EXPECT_EQ(Shuffle().charge, 3);
    EXPECT_EQ(m_profile.m_money, money);
    KOV::i32 event = 0;
    // The loop stops at the first event, which must be the clear board; the open menu must not
    // hold up the flights.
    for (int i = 0; i < 200 && event == 0; ++i) event = m_board->Update();
    EXPECT_EQ(event, BOARD_EVENT_BOARD_CLEARED);
    EXPECT_TRUE(m_board->m_chips.empty());
    EXPECT_EQ(m_board->m_elapsed, elapsed) << "the time judged is the time shown";
    EXPECT_FALSE(m_board->m_hud->m_pause_menu.m_is_open) << "the level-complete panel takes over";
    EXPECT_EQ(m_board->m_is_paused, 0);
}

TEST_F(LevelEnd, FinishPaysTheEndPointsOfRestingChipsOnly) {
    m_settings.score_end_level = 50;
    Start(SpreadTiles({1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(TakePair({ChipAt(0), ChipAt(4)}), BOARD_EVENT_PAIR_REMOVED);  // two chips in flight
    // The score is set after the pair is taken, so whatever that pair earned is overwritten and
    // the sums below start from 1000.
    m_board->m_hud->SetScore(1000);
    m_profile.m_money = 5;
    m_profile.m_totalscore = 7;
    m_board->FinishLevel();
    EXPECT_EQ(m_board->m_hud->GetScore(), 1600) << "12 resting chips x 50";
    EXPECT_STREQ(m_board->m_hud->m_score_text, "1600");
    // The whole score is paid out, not just the end points: 5 + 1600 for the money and 7 + 1600
    // for the total score.
    EXPECT_EQ(m_profile.m_money, 1605);
    EXPECT_EQ(m_profile.m_totalscore, 1607);
}

TEST_F(LevelEnd, TasksAreMetAtTheirBoundAndNotOnePast) {
    struct Case {
        const char* name;
        int kind;
        int value;
        int seconds;
        int moves;
        int score;
        bool met;
    };
    // Time and moves are upper limits and money is a lower one, so the missing case lies one above
    // the bound for the first two and one below it for money. An unknown kind is never met.
    const Case cases[] = {
        {"time at the bound", EXTRA_TASK_TIME, 150, 150, 0, 0, true},
        {"time one past", EXTRA_TASK_TIME, 150, 151, 0, 0, false},
        {"moves at the bound", EXTRA_TASK_MOVES, 20, 0, 20, 0, true},
        {"moves one past", EXTRA_TASK_MOVES, 20, 0, 21, 0, false},
        {"money at the bound", EXTRA_TASK_MONEY, 1600, 0, 0, 1600, true},
        {"money one short", EXTRA_TASK_MONEY, 1600, 0, 0, 1599, false},
        {"unknown kind", 7, 1, 0, 0, 1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MAHJONG_BOARD::IsTaskMet(c.kind, c.value, c.seconds, c.moves, c.score), c.met) << c.name;
}

TEST_F(LevelEnd, StarsCountTheTasksMetAndAZeroValueIsNoTask) {
    MAHJONG_BOARD board;
    // The pairs removed are the moves a task is judged by: 20 meets a limit of 20 or 25 and misses
    // 19.
    board.m_pairs_removed = 20;
    struct Case {
        const char* name;
        EXTRA_TASK_KIND k1;
        int v1;
        EXTRA_TASK_KIND k2;
        int v2;
        int stars;
    };
    // Finishing gives one star and each task met adds one, independently of the other: a missed
    // first task does not cost the star of the second. The level ends after 90 seconds with a
    // score of 800.
    const Case cases[] = {
        {"no tasks", EXTRA_TASK_NONE, 0, EXTRA_TASK_NONE, 0, 1},
        {"first met", EXTRA_TASK_MOVES, 20, EXTRA_TASK_NONE, 0, 2},
        {"both met", EXTRA_TASK_MOVES, 25, EXTRA_TASK_TIME, 100, 3},
        {"second alone", EXTRA_TASK_TIME, 0, EXTRA_TASK_MONEY, 500, 2},
        {"first missed, second met", EXTRA_TASK_MOVES, 19, EXTRA_TASK_MONEY, 500, 2},
        {"zero moves is no task", EXTRA_TASK_MOVES, 0, EXTRA_TASK_NONE, 0, 1},
    };
    for (const Case& c : cases) {
        board.m_task1_kind = c.k1;
        board.m_task1_value = c.v1;
        board.m_task2_kind = c.k2;
        board.m_task2_value = c.v2;
        EXPECT_EQ(board.CountStars(90, 800), c.stars) << c.name;
    }
}

TEST_F(LevelEnd, TheElapsedTimeIsRoundedBeforeTheTimeTask) {
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    m_board->m_task1_kind = EXTRA_TASK_TIME;
    m_board->m_task1_value = 150;
    m_board->m_elapsed = 149.6f;
    m_board->FinishLevel();
    EXPECT_EQ(m_board->m_elapsed, 150.0f);
    // Rounding 149.6 gives 150, which is still within the limit, so the result is one star for
    // finishing and one for the task. The indices count from zero: pack 2, level 3.
    EXPECT_EQ(m_profile.m_level_results[1][2], 2);
}

TEST_F(LevelEnd, NewStarsRaiseTheResultAndTheExperienceByTheGainOnly) {
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    struct Finish {
        int tasks_met;
        int result;
        float xp;
    };
    // Two stars give 2 experience, then three stars add only the gain of 1. The last run earns a
    // single star, and neither the result nor the experience falls.
    const Finish finishes[] = {{1, 2, 2}, {2, 3, 3}, {0, 3, 3}};
    m_board->m_task1_kind = m_board->m_task2_kind = EXTRA_TASK_MONEY;
    for (const Finish& f : finishes) {
        SCOPED_TRACE(f.result);
        // The level must be started again each time, because a finished level ignores a further
        // FinishLevel.
        m_board->StartLevel(0, 3);
        // The score is 10 plus the end points of two chips, so a bound of 1 is surely met and
        // 100000 surely missed. The bounds are set after StartLevel and before the finish that
        // judges them.
        m_board->m_task1_value = f.tasks_met >= 1 ? 1 : 100000;
        m_board->m_task2_value = f.tasks_met >= 2 ? 1 : 100000;
        m_board->m_hud->SetScore(10);
        m_board->FinishLevel();
        EXPECT_EQ(m_profile.m_level_results[1][2], f.result) << "pack 2 level 3";
        EXPECT_EQ(m_profile.m_xp, f.xp);
    }
}

TEST_F(LevelEnd, FinishSavesTheRewardsToThePlayersFile) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    m_board->m_hud->SetScore(300);
    m_board->FinishLevel();
    // A second profile read from the same file shows what was really written, not what is still in
    // memory.
    const PLAYER_PROFILE saved(m_profile.m_file, L"Tester");
    // Four resting chips add 50 each to the score of 300. No task is set, so the level gives one
    // star and 1 experience.
    EXPECT_EQ(saved.m_money, 300 + 4 * 50);
    EXPECT_EQ(saved.m_totalscore, 500);
    EXPECT_EQ(saved.m_level_results[1][2], 1);
    EXPECT_EQ(saved.m_xp, 1.0f);
}

// Money and total score at their maximum stay there, in the profile and in the file.
TEST_F(LevelEnd, RewardsBeyondTheMaximumStopThereAndAreSavedSo) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    // The score itself still fits after 4 x 50 more points, at 2147483200. Only adding it to the
    // money and to the total score would pass the 32-bit limit.
    m_board->m_hud->SetScore(2147483000);
    m_profile.m_money = 2147483647;
    m_profile.m_totalscore = 2147483000;
    m_board->FinishLevel();
    EXPECT_EQ(m_board->m_hud->GetScore(), 2147483200);
    EXPECT_EQ(m_profile.m_money, PROFILE_COUNT_MAX);
    EXPECT_EQ(m_profile.m_totalscore, PROFILE_COUNT_MAX);
    const PLAYER_PROFILE saved(m_profile.m_file, L"Tester");
    EXPECT_EQ(saved.m_money, PROFILE_COUNT_MAX);
    EXPECT_EQ(saved.m_totalscore, PROFILE_COUNT_MAX);
}

TEST_F(LevelEnd, ALevelOutsideTheCampaignFinishesWithoutAResult) {
    m_settings.level_name = "mylevel.xml";  // no pack in the name: pack 0
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(m_board->m_pack, 0);
    m_board->FinishLevel();
    // Every result must still be -1, the value of a level without one, so pack 0 has not been
    // written into some other pack's row.
    for (const auto& pack : m_profile.m_level_results)
        for (int result : pack) EXPECT_EQ(result, -1);
    EXPECT_EQ(m_profile.m_xp, 0.0f);
}

TEST_F(LevelEnd, LeftoverChipsStartTheirFlightsStepSecondsApartInListOrder) {
    Start(SpreadTiles({1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    ASSERT_FALSE(HasFatalFailure());
    // The step is much smaller than the 0.2 seconds between two starts, so each start can be told
    // from the next.
    KOV::SetFrameStep(1.0f / 64);
    // A chip from the middle of the list is already flying, so the test shows whether its place in
    // the order is skipped or kept.
    CHIP* flying = m_board->m_chips[2];
    CHIP* partner = nullptr;
    for (CHIP* chip : m_board->m_chips)
        if (chip != flying && chip->m_face == flying->m_face) partner = chip;
    ASSERT_EQ(TakePair({flying, partner}), BOARD_EVENT_PAIR_REMOVED);
    // The copy keeps the original order and positions, as the board's own list shrinks while chips
    // land.
    const std::vector<CHIP*> chips = m_board->m_chips;
    m_board->FinishLevel();
    m_board->ScoreLeftoverChips();
    EXPECT_EQ(m_board->m_bots.size(), 8u) << "the two flying chips get no bot";

    std::vector<float> started(chips.size(), -1);
    float t = 0;
    PointAway();
    for (int i = 0; i < 200 && !m_board->m_chips.empty(); ++i) {
        // A chip that has landed has left the board's list, so its pointer may be read only after
        // the search has found it there.
        for (std::size_t c = 0; c < chips.size(); ++c)
            if (started[c] < 0 &&
                std::find(m_board->m_chips.begin(), m_board->m_chips.end(), chips[c]) !=
                    m_board->m_chips.end() &&
                chips[c]->m_is_removing)
                started[c] = t;
        m_board->Update();
        t += 1.0f / 64;
    }
    for (std::size_t c = 0; c < chips.size(); ++c) {
        if (chips[c] == flying || chips[c] == partner) continue;
        // Chips already in flight keep their slot: the chip at index 3 is due at 0.1 + 0.6 = 0.7
        // seconds even though index 2 gets no bot. One frame either way is allowed, since starts
        // are seen only between updates.
        const float due = 0.1f + 0.2f * static_cast<float>(c);  // position in the whole list counts
        EXPECT_GE(started[c], due - 1.0f / 64) << "chip " << c;
        EXPECT_LE(started[c], due + 1.0f / 64) << "chip " << c;
    }
    EXPECT_TRUE(m_board->m_chips.empty());
}

}  // namespace
