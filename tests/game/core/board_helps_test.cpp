// The shuffle bonus (charge, use, re-deal), the hint pair, the no-moves events and the shading.

#include "board_fixture.h"

#include <kov/button.h>
#include <kov/sprite.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace kov_test;

namespace {

// A small pyramid of 16 chips whose faces the deal chooses: 12 on layer 0 (three rows of four
// neighbours), 4 on layer 1 over the middle.
std::vector<TILE> Pyramid() {
    // Positions are in half tiles, so a step of 2 in x makes the chips of a row touch, while a
    // step of 4 in y leaves a whole tile of space between rows. Face -1 writes no fixed type into
    // the level.
    std::vector<TILE> tiles;
    for (float row = 0; row < 3; ++row)
        for (float col = 0; col < 4; ++col) tiles.push_back({2 * col, 4 * row, 0, -1});
    // Col 0 and 1 give x 1 and 3 at y 0; col 2 and 3 give 2 x 2 - 3 = 1 and 2 x 3 - 3 = 3 at y 4.
    // The odd x lays each upper chip across two neighbours, for example 1 over those at 0 and 2.
    for (float col = 0; col < 4; ++col)
        tiles.push_back({col < 2 ? 1 + 2 * col : 2 * col - 3, col < 2 ? 0.0f : 4.0f, 1, -1});
    return tiles;
}

TEST_F(BoardTest, ShuffleSpendsAFullChargeOnlyAndReDealsABoardThatPlaysOut) {
    Start(Pyramid());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Shuffle().charge, Shuffle().recover) << "every level starts fully charged";
    ASSERT_EQ(m_board->m_is_shuffle_ready, 1);

    ASSERT_TRUE(m_board->UseShuffleBonus());
    EXPECT_EQ(Shuffle().charge, 0);
    EXPECT_EQ(m_profile.m_totalbonusused, 1);
    EXPECT_TRUE(m_board->m_drop_out.m_running);
    EXPECT_FALSE(m_board->UseShuffleBonus()) << "an empty charge is not spent";

    // Only the calls that return false are counted. A hide time of 0.25 at 1/16 a step makes four
    // of them, and the fifth call finishes. The bound of 50 makes a drop-out that never ends fail
    // instead of hang.
    int updates = 0;
    while (!m_board->UpdateShuffle() && updates < 50) ++updates;
    EXPECT_EQ(updates, 4) << "the drop-out of a quarter second";
    EXPECT_FALSE(m_board->m_is_shuffle_pending);
    for (const CHIP* chip : m_board->m_chips)
        EXPECT_LT(chip->m_y, chip->m_rest_y) << "lifted for the drop-in";
    Land();
    for (const CHIP* chip : m_board->m_chips) EXPECT_EQ(chip->m_y, chip->m_rest_y);

    std::vector<KOV::i32> events;
    // Sixteen chips are eight pairs, hence eight turns. A flight lasts 4 updates, so the 6 allowed
    // after each pair cover its landing, and the win is reported there, not by the last click.
    for (int turn = 0; turn < 8; ++turn) {
        const auto pair = FreePair();
        ASSERT_NE(pair.first, nullptr) << "the re-dealt board offers a pair at turn " << turn;
        events.push_back(TakePair(pair));
        if (const KOV::i32 after = UpdateUntilEvent(6); after != 0) events.push_back(after);
        if (events.back() == BOARD_EVENT_LEVEL_WON) break;
    }
    EXPECT_TRUE(m_board->m_chips.empty());
    EXPECT_EQ(events.back(), BOARD_EVENT_LEVEL_WON);
}

TEST_F(BoardTest, ChipsStillFlyingWhenTheShuffleReDealsLeaveAsUsual) {
    m_settings.flight = 1;  // longer than the drop-out
    Start(SpreadTiles({1, 1, 2, 2, 3, 3, 4, 4}));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(TakePair(FreePair()), BOARD_EVENT_PAIR_REMOVED);
    ASSERT_TRUE(m_board->UseShuffleBonus());
    while (!m_board->UpdateShuffle()) m_board->Update();
    EXPECT_EQ(m_board->m_chips.size(), 8u) << "the flying pair took part in the re-deal";
    // A flight of 1 takes 16 updates and the drop-out has used about 4 of them, so 20 more outlast
    // it. The drop-in and the flights advance through separate calls, so both are made in each
    // pass.
    for (int i = 0; i < 20; ++i) {
        m_board->UpdateDropIn();
        m_board->Update();
    }
    EXPECT_EQ(m_board->m_chips.size(), 6u);
    for (const CHIP* chip : m_board->m_chips) EXPECT_FALSE(chip->m_is_removing);
    EXPECT_NE(FreePair().first, nullptr) << "the resting chips were dealt in pairs";
}

TEST_F(BoardTest, PairsChargeTheShuffleUpToItsRecoverAndMakeItReady) {
    Start(SpreadTiles({1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}));
    ASSERT_FALSE(HasFatalFailure());
    // The level start has already filled the charge, so a lower recover still leaves enough to
    // spend. With 3, four pairs can show the filling, the moment it is full and the cap.
    Shuffle().recover = 3;
    ASSERT_TRUE(m_board->UseShuffleBonus());
    while (!m_board->UpdateShuffle()) {
    }
    Land();
    m_board->m_hud->m_bonus_slot.m_button->SetDisabled();  // as the click on it left it
    struct Row {
        int charge;
        int ready;
        bool flash_starts;
    };
    // Each row is the state after one more pair, counted from an empty charge: 1 and 2 fall short
    // of 3, the third pair fills it and starts the flash, and the fourth changes nothing.
    const Row rows[] = {{1, 0, false}, {2, 0, false}, {3, 1, true}, {3, 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.charge);
        // Cleared before each pair, so a set flag can only come from the pair taken next.
        m_board->m_hud->m_bonus_slot.m_is_flashing = false;
        ASSERT_EQ(TakePair(FreePair()), BOARD_EVENT_PAIR_REMOVED);
        EXPECT_EQ(Shuffle().charge, row.charge);
        EXPECT_EQ(m_board->m_is_shuffle_ready, row.ready);
        EXPECT_EQ(m_board->m_hud->m_bonus_slot.m_is_flashing, row.flash_starts);
    }
}

TEST_F(BoardTest, ANonMatchingBoardReportsNoMovesWithTheShuffleState) {
    Start(SpreadTiles({1, 2}));
    ASSERT_FALSE(HasFatalFailure());
    PointAway();
    EXPECT_EQ(m_board->Update(), BOARD_EVENT_NO_MOVES_SHUFFLE_READY);
    EXPECT_EQ(m_board->Update(), BOARD_EVENT_NO_MOVES_SHUFFLE_READY) << "every update until answered";

    // The charge is still full from the level start. It is the disabled button, taken in by
    // UpdateShuffleReady, that turns the event into the one without a shuffle.
    m_board->m_hud->m_bonus_slot.m_button->SetDisabled();
    m_board->UpdateShuffleReady();
    EXPECT_EQ(m_board->Update(), BOARD_EVENT_NO_MOVES);
    m_board->m_available_pairs = 100;  // the play screen's answer
    EXPECT_EQ(m_board->Update(), 0);
}

TEST_F(BoardTest, NoMovesIsCountedAgainWhenAnOddNumberOfChipsIsLeft) {
    Start(SpreadTiles({1, 1, 2}));
    ASSERT_FALSE(HasFatalFailure());
    Shuffle().charge = 0;  // spent earlier
    m_board->m_hud->m_bonus_slot.m_button->SetDisabled();
    m_board->UpdateShuffleReady();
    // SpreadTiles puts its chips 4 half tiles apart, so these two are the 1s, and the 2 at x 8 is
    // left over.
    ASSERT_EQ(TakePair({ChipAt(0), ChipAt(4)}), BOARD_EVENT_PAIR_REMOVED);
    EXPECT_EQ(UpdateUntilEvent(6), BOARD_EVENT_NO_MOVES) << "one chip left, no pair";
}

// A quick player takes the last pair while the one before still flies: when that one lands no
// chip is left at rest, and the level ends without a no-moves box.
TEST_F(BoardTest, TheLastPairTakenWhileTheOneBeforeStillFliesEndsTheLevelWithoutNoMoves) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(TakePair(FreePair()), BOARD_EVENT_PAIR_REMOVED);
    m_board->Update();  // a step of the first pair's flight
    ASSERT_EQ(TakePair(FreePair()), BOARD_EVENT_PAIR_REMOVED);
    // UpdateUntilEvent returns the first event that is not 0, so a no-moves event at the first
    // landing would appear here in place of the win.
    EXPECT_EQ(UpdateUntilEvent(20), BOARD_EVENT_LEVEL_WON);
}

TEST_F(BoardTest, HintNamesAFreeSpecialPairFirstAndFallsBackToTheFirstFreePair) {
    std::vector<TILE> tiles = SpreadTiles({1, 1, 2, 2, 3, 3});
    // The specials stand last in the list, so a plain search in list order would find the 1s
    // before them.
    tiles[4].special = tiles[5].special = true;
    Start(tiles);
    ASSERT_FALSE(HasFatalFailure());
    m_board->FindHintPair();
    ASSERT_NE(m_board->m_hint_a, nullptr);
    EXPECT_TRUE(m_board->m_hint_a->m_is_special && m_board->m_hint_b->m_is_special);

    // TakePair receives copies of both pointers, so the board may clear its hint during the clicks
    // without the second click losing its chip.
    ASSERT_EQ(TakePair({m_board->m_hint_a, m_board->m_hint_b}), BOARD_EVENT_PAIR_REMOVED);
    EXPECT_EQ(m_board->m_hint_a, nullptr) << "taking the hinted pair clears the hint";
    m_board->FindHintPair();
    ASSERT_NE(m_board->m_hint_a, nullptr);
    EXPECT_FALSE(m_board->m_hint_a->m_is_special) << "the specials in flight are no candidates";
    EXPECT_EQ(m_board->m_hint_a->m_face, m_board->m_hint_b->m_face);
}

TEST_F(BoardTest, HintComesEveryPeriodAndNeverForTwoChipsAtOnePlace) {
    Start({{0, 0, 0, 1}, {0, 0, 0, 1}, {8, 0, 0, 2}, {12, 0, 0, 3}});
    ASSERT_FALSE(HasFatalFailure());
    m_board->FindHintPair();
    EXPECT_EQ(m_board->m_hint_a, nullptr) << "two chips lying at one place are not a pair";

    m_board->m_available_pairs = 100;  // answered: play goes on
    m_board->m_hint_period = 0.5f;
    ChipAt(12)->m_face = 1;
    PointAway();
    // The period of 0.5 is 8 steps of 1/16: the seventh update reaches 0.4375 and must show
    // nothing, the eighth reaches 0.5 exactly.
    for (int i = 0; i < 7; ++i) m_board->Update();
    EXPECT_EQ(m_board->m_hint_a, nullptr) << "not before the period";
    m_board->Update();
    EXPECT_NE(m_board->m_hint_a, nullptr);
}

TEST_F(BoardTest, SkillToggleFadesTheShadingSpriteInAndOut) {
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_board->m_shading_sprite->m_vertices[0].color >> 24, 0u) << "transparent after the start";
    m_board->FadeShading(true);
    for (int i = 0; i < 4; ++i) m_board->UpdateLayerFade();
    EXPECT_EQ(m_board->m_shading_sprite->m_vertices[0].color >> 24, 255u);
    m_board->FadeShading(false);
    // A single step leaves the fade-out unfinished, so the toggle back starts part of the way and
    // must still end at full alpha.
    m_board->UpdateLayerFade();
    m_board->FadeShading(true);  // the second toggle replaces the first fade
    for (int i = 0; i < 4; ++i) m_board->UpdateLayerFade();
    EXPECT_EQ(m_board->m_shading_sprite->m_vertices[0].color >> 24, 255u);
}

}  // namespace

TEST_F(BoardTest, ABonusPairRefillsTheShuffleOfANewPlayerAndOfOneWhoseFileDoesNotSay) {
    std::vector<TILE> tiles = SpreadTiles({1, 1, 2, 2, 3, 3, 4, 4});
    tiles[2].bonus = true;
    Make(tiles);
    ASSERT_FALSE(HasFatalFailure());
    // The players file as an older game wrote it: no `set` on the bonus records.
    PLAYER_PROFILE written;
    written.Reset(L"Older");
    ASSERT_TRUE(written.Save(m_profile.m_file));
    std::stringstream file;
    file << std::ifstream(m_profile.m_file).rdbuf();
    const std::string text = std::regex_replace(file.str(), std::regex(" set=\"[0-9]+\""), "");
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the profile below reads it.
    std::ofstream(m_profile.m_file) << text;
    const PLAYER_PROFILE older(m_profile.m_file, L"Older");

    PLAYER_PROFILE fresh;
    fresh.Reset(L"New");
    const struct {
        const char* name;
        const PLAYER_PROFILE& player;
    } cases[] = {{"new player", fresh}, {"file without set", older}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.player.m_bonuses.size(), 4u);
        // Only the bonus records are copied over, because the board was made with a pointer to
        // m_profile and goes on using that object.
        m_profile.m_bonuses = c.player.m_bonuses;
        m_board->LoadLevelAndStart(m_settings.level_name);
        Land();
        ASSERT_TRUE(m_board->UseShuffleBonus());
        while (!m_board->UpdateShuffle()) {
        }
        Land();
        m_board->m_hud->m_bonus_slot.m_button->SetDisabled();  // as the click on it left it
        ASSERT_EQ(Shuffle().charge, 0);
        // The deal gave new faces: find the bonus chip's partner among the free chips.
        CHIP* bonus = nullptr;
        for (CHIP* chip : m_board->m_chips)
            if (chip->m_is_bonus != 0) bonus = chip;
        ASSERT_NE(bonus, nullptr);
        CHIP* partner = nullptr;
        for (CHIP* chip : m_board->m_chips)
            if (chip != bonus && chip->IsFreeAndPresent() && chip->Matches(*bonus)) partner = chip;
        ASSERT_NE(partner, nullptr);
        // An ordinary pair adds one to the charge, so going from 0 to the full recover in one step
        // can only come from the bonus chip.
        ASSERT_EQ(TakePair({bonus, partner}), BOARD_EVENT_PAIR_REMOVED);
        EXPECT_EQ(Shuffle().charge, Shuffle().recover) << "the bonus pair fills it at once";
    }
}
