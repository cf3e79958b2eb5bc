// The tutorial over the first level of the data set: its band rises and leaves between steps, the
// tile steps leave only the shown pair free, the button steps block every tile, step 9 holds the
// multiplier at its rise, and skipping or finishing switches it off in the players file.
#include "game/shell/menus_fixture.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/hud.h"

#include <kov/button.h>
#include <kov/progress.h>
#include <kov/sprite.h>

#include <algorithm>
#include <cmath>

using kov_test::MenusTest;

namespace {

// Starts each test on a loaded board with the tutorial on at step 0. Tests then reach a step
// through EnterStep, or write the step number directly when the steps between do not matter.
class TutorialTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        m->m_pack = 1;
        m->m_level = 1;
        m->m_board = new MAHJONG_BOARD(Profile().m_tileset, m->m_profile, 0, 0, m->m_board_dark_layer);
        ASSERT_TRUE(m->m_board->LoadLevel("pk1lv1.xml"));
        m->m_board->StartLevel(1, 1);
        // Puts the tiles at rest at once, so no test has to wait for them to drop; a test that
        // wants falling tiles lifts them itself.
        m->m_board->SnapChipsToRest();
        m->m_board->UpdateFreeChips();
        m->m_screen = SCREEN_PLAY;
        m->m_requested_screen = SCREEN_PLAY;
        // Set before the start so that tests can tell an ending that clears the flag from one that
        // leaves it.
        Profile().m_tutorial_show = 1;
        m->StartTutorial();
    }

    float H() const { return static_cast<float>(KOV::g_engine->m_height); }

    // Updates until the band has stopped sliding.
    void Settle() {
        // The updates may bring the next step while the band is away, which starts a new slide.
        // One call can therefore cover the way out and the next way in.
        RunUntil([this] { return m->m_tutorial_slide.m_active == 0; }, [this] { m->UpdateTutorial(false); });
    }

    // The band slides away and the tutorial moves on by itself (or after `next` asks it to).
    void EnterStep(int step) {
        // Each round sends the band away, since a step is refused while it slides. Some steps
        // follow by themselves during the first Settle; the explicit call serves those that do
        // not. The loop also ends when the tutorial switches off. A step that shows a pair must
        // find it among the free tiles, so callers run UpdateFreeChips first where an earlier step
        // has blocked them.
        while (m->m_is_tutorial_on != 0 && m->m_tutorial_step < step) {
            m->HideTutorialPanel();
            Settle();
            m->NextTutorialStep();
            Settle();
        }
        // Catches a step that was jumped over as well as a tutorial that ended early.
        ASSERT_EQ(m->m_tutorial_step, step);
    }

    // Keeps the order of m_chips, which the tests rely on: the tutorial searches from the end, so
    // the last entry here is the first it finds. The pointers still belong to the board.
    std::vector<CHIP*> FreeChips() const {
        std::vector<CHIP*> free;
        for (CHIP* chip : m->m_board->m_chips) {
            if (chip->IsFreeAndPresent()) free.push_back(chip);
        }
        return free;
    }
};

}  // namespace

// Tries to advance in three states: band sliding, band at rest in view, and band away. Only the
// last may bring the next step.
TEST_F(TutorialTest, EachStepRisesOnlyOnceTheBandIsAwayAndStill) {
    EXPECT_EQ(m->m_tutorial_step, 0);
    EXPECT_GT(m->m_tutorial_panel.y, H()) << "it starts below the screen";
    m->NextTutorialStep();
    EXPECT_EQ(m->m_tutorial_step, 1);
    m->NextTutorialStep();
    EXPECT_EQ(m->m_tutorial_step, 1) << "not while the band slides";
    Settle();
    EXPECT_FLOAT_EQ(m->m_tutorial_panel.y, 669);
    m->UpdateTutorial(false);
    EXPECT_EQ(m->m_tutorial_step, 1) << "not while the band is in view";

    m->HideTutorialPanel();
    EXPECT_FLOAT_EQ(m->m_tutorial_slide.m_to, H() + 300);
    Settle();
    // The single Settle above saw the band leave, step 2 begin and the band rise again, which is
    // why it is back at 669 below.
    EXPECT_EQ(m->m_tutorial_step, 2) << "step 1 moves on by itself once the band is away";
    EXPECT_FLOAT_EQ(m->m_tutorial_panel.y, 669);
}

TEST_F(TutorialTest, TheSkipButtonStandsAboveTheBandLeftOfTheCentreClearOfTheSkillSlot) {
    EnterStep(1);
    m->UpdateTutorial(false);
    const KOV::KC_POINT at = m->m_tutorial_skip->GetPosition();
    const float w = static_cast<float>(KOV::g_engine->m_width);
    // The distance is worked out in whole numbers: a width of 1024 gives 341 + 90 = 431 to the
    // left of the band's centre.
    EXPECT_FLOAT_EQ(at.x, m->m_tutorial_panel.x - static_cast<float>(static_cast<int>(w) / 3 + 90));
    EXPECT_FLOAT_EQ(at.y, m->m_tutorial_panel.y - 10);
    // Round pictures: the mark's circle and each picture of the skill slot, as drawn, keep apart.
    const float mark = static_cast<float>(m->m_tutorial_skip->m_sprite->m_width) / 2;
    const GAME_HUD& hud = *m->m_board->m_hud;
    const struct {
        const char* what;
        const KOV::KC_SPRITE* sprite;
        KOV::KC_POINT at;
    } parts[] = {
        {"slot", hud.m_skill_slot_back, GetMahjongConsts().pos_skill_slot},
        {"button", hud.m_skill_slot.m_button->m_sprite, GetMahjongConsts().pos_btn_skill},
        {"icon", hud.m_skill_slot.m_icon, GetMahjongConsts().pos_btn_skill},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.what);
        // The longer side counts as the diameter. Two circles keep apart when their centres are
        // further away than both radii together: a part of 100 by 80 and a mark 40 wide need more
        // than 50 + 20 = 70.
        const float reach = static_cast<float>(std::max(part.sprite->m_width, part.sprite->m_height)) / 2;
        EXPECT_GT(std::hypot(at.x - part.at.x, at.y - part.at.y), reach + mark);
    }
}

TEST_F(TutorialTest, ATileStepLeavesOnlyItsFramedPairFree) {
    EnterStep(1);
    // The tiles still drop in (as after the shuffle) when the step comes: arrows and frames go to
    // where the pair comes to rest, not to where it falls through above the screen.
    for (CHIP* chip : m->m_board->m_chips) chip->m_y = chip->m_rest_y - 600;
    // The step works while the tiles are 600 above their rest places, so using the current y
    // instead of the rest y would fail the checks below.
    EnterStep(2);
    const std::vector<CHIP*> free = FreeChips();
    ASSERT_EQ(free.size(), 2u);
    EXPECT_TRUE(free[0]->Matches(*free[1]));
    ASSERT_EQ(m->m_tutorial_arrows.size(), 2u);
    ASSERT_EQ(m->m_tutorial_frames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The first arrow and frame belong to the later tile of the list, so the index is turned
        // round: i = 0 is compared with free[1].
        const CHIP* chip = free[1 - i];  // found from the end of the list
        EXPECT_FLOAT_EQ(m->m_tutorial_arrows[i].x, chip->m_rest_x);
        EXPECT_FLOAT_EQ(m->m_tutorial_arrows[i].y, chip->m_rest_y);
        // Frames follow the tile's layer while arrows do not. On layer 2 the frame moves right by
        // two layer offsets and up by three; on layer 0 it moves up by one only.
        EXPECT_FLOAT_EQ(m->m_tutorial_frames[i].x,
                        chip->m_rest_x + static_cast<float>(chip->m_layer * g_layer_offset_x));
        EXPECT_FLOAT_EQ(m->m_tutorial_frames[i].y,
                        chip->m_rest_y - static_cast<float>((chip->m_layer + 1) * g_layer_offset_y));
    }
}

TEST_F(TutorialTest, TheButtonStepsBlockEveryTileAndTheShuffleStepChargesTheShuffle) {
    EnterStep(2);
    // Frees the tiles that step 2 blocked, so the empty list below is the work of step 3 itself.
    m->m_board->UpdateFreeChips();
    EnterStep(3);
    EXPECT_TRUE(FreeChips().empty());
    ASSERT_EQ(m->m_tutorial_arrows.size(), 1u);
    EXPECT_FLOAT_EQ(m->m_tutorial_arrows[0].y, H() - 90);

    m->m_tutorial_step = 6;  // moves on by itself once the band is away
    // Starts from an empty charge, so the full one checked below must come from step 7.
    Profile().m_bonuses[1].charge = 0;
    m->m_board->UpdateFreeChips();
    m->HideTutorialPanel();
    Settle();
    ASSERT_EQ(m->m_tutorial_step, 7);
    EXPECT_TRUE(FreeChips().empty());
    EXPECT_EQ(Profile().m_bonuses[1].charge, Profile().m_bonuses[1].recover);
    EXPECT_NE(m->m_board->m_is_shuffle_ready, 0);
}

// Faces set on free tiles, so that equal faces sit beside the pair the step must choose.
TEST_F(TutorialTest, TheSeasonAndFlowerStepsShowTwoDifferentFaces) {
    const struct {
        int step;
        TILE_FACE first;
    } cases[] = {{5, FACE_SEASONS_FIRST}, {6, FACE_FLOWERS_FIRST}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The case before left only its pair free, and this one needs at least three free tiles to
        // lay its faces on.
        m->m_board->UpdateFreeChips();
        std::vector<CHIP*> free = FreeChips();
        ASSERT_GE(free.size(), 3u);
        // Clears leftover seasons and flowers from the free tiles, so the three faces set below
        // are the only candidates.
        for (CHIP* chip : free) chip->m_face = 0;
        // From the end of the list: two equal faces first, the different one last.
        free[free.size() - 1]->m_face = c.first;
        // A search that simply took the first two matches from the end would pick these equal
        // faces and fail; it has to go on to free[0].
        free[free.size() - 2]->m_face = c.first;
        free[0]->m_face = c.first + 1;
        // Builds by hand the state in which a step may come: the step before it, no slide running
        // and the band below the screen.
        m->m_tutorial_step = c.step - 1;
        m->m_tutorial_slide.m_active = 0;
        m->m_tutorial_panel.y = H() + 300;
        m->NextTutorialStep();
        ASSERT_EQ(m->m_tutorial_step, c.step);
        const std::vector<CHIP*> shown = FreeChips();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[0]->m_face, shown[1]->m_face);
    }
}

TEST_F(TutorialTest, AfterARemovedPairTheStepWaitsForThePairItShowsNext) {
    EnterStep(4);
    m->m_board->UpdateFreeChips();
    // Goes through every tile, not only the free ones, so no season is left anywhere on the board
    // to make a pair.
    for (CHIP* chip : m->m_board->m_chips) {
        if (chip->IsSeason()) chip->m_face = 0;
    }
    // True reports a removed pair. The first report only sends the band away; the second, after
    // Settle, asks for the next step and finds no pair for it.
    m->UpdateTutorial(true);  // the band leaves
    Settle();
    m->UpdateTutorial(true);
    EXPECT_EQ(m->m_tutorial_step, 4) << "no pair of seasons: the step waits";

    std::vector<CHIP*> free = FreeChips();
    ASSERT_GE(free.size(), 2u);
    free[free.size() - 1]->m_face = FACE_SEASONS_FIRST;
    free[0]->m_face = FACE_SEASONS_FIRST + 2;
    // The band is already away, so one report is enough now that two different seasons are free.
    m->UpdateTutorial(true);
    EXPECT_EQ(m->m_tutorial_step, 5);
}

// The expected value is the multiplier times m_multi_incr_ap, so a multiplier of 2 holds twice the
// progress of 1. Progress starts at zero and a single update must bring it up.
TEST_F(TutorialTest, StepNineHoldsTheMultiplierAtItsRise) {
    EnterStep(2);
    m->m_tutorial_step = 9;
    m->m_board->m_multiplier_progress = 0;
    m->UpdateTutorial(false);
    EXPECT_EQ(m->m_board->m_multiplier_progress,
              m->m_board->m_hud->m_multiplier * m->m_board->m_multi_incr_ap);
}

TEST_F(TutorialTest, PassingTheLastStepSwitchesTheTutorialOffForGood) {
    EnterStep(2);
    m->m_tutorial_step = 9;
    // The blocks set by step 2 are lifted before moving on from the step number written by hand.
    m->m_board->UpdateFreeChips();
    EnterStep(10);
    ASSERT_EQ(m->m_tutorial_arrows.size(), 1u);
    EXPECT_FLOAT_EQ(m->m_tutorial_arrows[0].x, m->m_board->m_hud->m_mult_back->m_placement->m_x);
    // There is no step after this one, so sending the band away ends the tutorial, both in the
    // running game and in the profile.
    m->HideTutorialPanel();
    Settle();
    m->UpdateTutorial(false);
    EXPECT_EQ(m->m_is_tutorial_on, 0);
    EXPECT_EQ(Profile().m_tutorial_show, 0);
}

// Asks the skip question twice, first answering no with Escape, then yes with Return, so one test
// shows that no changes nothing and yes ends it.
TEST_F(TutorialTest, ConfirmingTheSkipQuestionSavesTheTutorialOffAndFreesTheTiles) {
    EnterStep(2);
    Click(m->m_tutorial_skip, [this] { m->UpdateTutorial(false); });
    ASSERT_EQ(m->m_message_box->m_text, m->m_tutorial_skip_text);
    const int step = m->m_tutorial_step;
    m->UpdateTutorial(false);
    EXPECT_EQ(m->m_tutorial_step, step) << "the question holds the tutorial";

    // The key is released again on each round, so the test does not depend on when the box begins
    // to accept an answer.
    RunUntil([this] { return !m->m_message_box->IsShown(); },
             [this] { Release(KOV::KEY_ESCAPE, [this] { m->UpdateTutorial(false); }); });
    EXPECT_FALSE(m->m_message_box->IsShown());
    EXPECT_EQ(m->m_is_tutorial_on, 1) << "no: the tutorial goes on where it was";
    EXPECT_EQ(m->m_tutorial_step, step);
    // Still only the shown pair: answering no must not lift the block on the other tiles.
    EXPECT_EQ(FreeChips().size(), 2u);

    Click(m->m_tutorial_skip, [this] { m->UpdateTutorial(false); });
    ASSERT_TRUE(m->m_message_box->IsShown());
    // Waits for the tutorial to switch off and not for the box to close, because that is the
    // effect of yes.
    RunUntil([this] { return m->m_is_tutorial_on == 0; },
             [this] { Release(KOV::KEY_RETURN, [this] { m->UpdateTutorial(false); }); });
    EXPECT_EQ(m->m_is_tutorial_on, 0);
    // More than two free tiles show that the block has been lifted as well.
    EXPECT_GT(FreeChips().size(), 2u);
    EXPECT_NE(PlayersFileText().find("tutorial_show=\"false\""), std::string::npos);
}

// Drives the whole game update instead of the tutorial alone, to show that the box advances once
// per frame although both could update it.
TEST_F(TutorialTest, TheSkipQuestionSlidesInAtItsOwnPaceOnThePlayAndGoalScreens) {
    EnterStep(2);
    for (const GAME_SCREEN screen : {SCREEN_PLAY, SCREEN_GOAL_PANEL}) {
        SCOPED_TRACE(screen);
        m->m_screen = screen;
        m->m_requested_screen = screen;
        Click(m->m_tutorial_skip, [this] { m->Update(); });
        ASSERT_TRUE(m->IsTutorialSkipAsked());
        // Read after the click, whose own updates may already have moved the slide; only the
        // difference counts.
        const float start = m->m_message_box->m_slide.m_time;
        for (int i = 0; i < 3; ++i) m->Update();
        // Three updates of 0.01 give 0.03; a box updated twice per frame would show 0.06.
        EXPECT_FLOAT_EQ(m->m_message_box->m_slide.m_time - start, 3 * 0.01f) << "one step per update";
        RunUntil([this] { return !m->m_message_box->IsShown(); },
                 [this] { Release(KOV::KEY_ESCAPE, [this] { m->Update(); }); });
        ASSERT_FALSE(m->m_message_box->IsShown());
        EXPECT_EQ(m->m_is_tutorial_on, 1);
    }
}

TEST_F(TutorialTest, WithoutABoardTheTutorialStopsInsteadOfStepping) {
    EnterStep(1);
    delete m->m_board;
    // The manager would otherwise keep a pointer to the deleted board; null is what tells the
    // tutorial there is none.
    m->m_board = nullptr;
    m->HideTutorialPanel();
    Settle();
    m->UpdateTutorial(false);
    EXPECT_EQ(m->m_is_tutorial_on, 0);
    // Unlike finishing or skipping, this ending leaves the profile flag set.
    EXPECT_EQ(Profile().m_tutorial_show, 1) << "it comes back with the first level";
}

// With a slide time of zero, one update must both put the band at its place and end the slide;
// otherwise the steps, which wait for a still band, could not go on.
TEST_F(TutorialTest, ABandWithoutSlideTimeStillArrives) {
    g_fade_in_out_time = 0;
    m->NextTutorialStep();
    m->UpdateTutorial(false);
    EXPECT_EQ(m->m_tutorial_slide.m_active, 0);
    EXPECT_FLOAT_EQ(m->m_tutorial_panel.y, 669);
}
