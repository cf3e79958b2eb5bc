// The left panel over the real players file: the rank walk and experience bar, packs opened by
// experience, the count-up after a level and the five buttons.
#include "game/shell/menus_fixture.h"

#include <kov/repository.h>

#include <fstream>
#include <string>

using kov_test::MenusTest;

namespace {

// The fixture stands the manager on the packs screen with the left panel in view. Each test then
// sets the profile and the manager's counters by hand, runs UpdateRank, UpdateLeftPanel or Update,
// and reads the outcome from the panel's own parts, from the profile and, where saving matters,
// from a second profile loaded from the players file.
class LeftPanelTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        // The shown and the requested screen must be equal here, because a difference between them
        // is a pending screen change, which an update of the panel may carry out.
        m->m_screen = SCREEN_PACKS;
        m->m_requested_screen = SCREEN_PACKS;
        ShowLeftPanel();
    }

    // Measures the quad as it is drawn, from its vertices. m_width can't serve for this, since the
    // tests use it as the width of a full bar.
    float BarWidth() const { return m->m_xp_bar->m_vertices[1].x - m->m_xp_bar->m_vertices[0].x; }

    // The players file with its ranks element replaced by `ranks` (empty: none at all).
    void ReplaceRanks(const std::string& ranks) {
        // The ranks are changed on the disk, not in the manager: a test calls UpdateRank
        // afterwards, with no reload between, and expects the new ranks to count. A failed ASSERT
        // here leaves only this helper, and the calling test goes on.
        pugi::xml_document players;
        ASSERT_TRUE(players.load_file(m->m_players_file.c_str()));
        players.remove_child("ranks");
        if (!ranks.empty()) {
            pugi::xml_document extra;
            ASSERT_TRUE(extra.load_string(ranks.c_str()));
            // The copy is deep and belongs to `players`, so it outlives `extra`, which ends with
            // this block. Only the first top-level node is taken, so `ranks` has to be one
            // element.
            players.append_copy(extra.first_child());
        }
        ASSERT_TRUE(players.save_file(m->m_players_file.c_str()));
    }

    // Starts a count-up directly, without a screen change. The profile holds the figures on their
    // way up and m_count_up_money and m_count_up_xp hold the targets. Both timers go back to zero
    // so that the delays run in full; the delays and the step value are left as the test or an
    // earlier count-up set them.
    void CountUp(int money_from, int money_to, float xp_from, int xp_to) {
        Profile().m_money = money_from;
        Profile().m_xp = xp_from;
        m->m_count_up_money = money_to;
        m->m_count_up_xp = xp_to;
        m->m_count_up_delay_timer = 0;
        m->m_count_up_step_timer = 0;
        m->m_is_counting_up = true;
    }
};

}  // namespace

TEST_F(LeftPanelTest, TheRankBeginsAtItsOwnExperienceAndTheBarFillsTowardsTheNext) {
    // The data set's ranks: 0, 20, 40, 60, 80 and 100.
    const float width = static_cast<float>(m->m_xp_bar->m_width);
    // `share` is the way from the rank's own threshold to the next one, not from zero: 99 lies
    // between 80 and 100, so it is 19 / 20 = 0.95. The last rank has nothing to fill towards,
    // hence a next value and a share of 0 at 100 and far above it.
    const struct {
        float xp;
        const char* rank;
        int next;
        float share;
    } cases[] = {
        {0, "Candidate", 20, 0},      {10, "Candidate", 20, 0.5f}, {19.9f, "Candidate", 20, 0.995f},
        {20, "Novice", 40, 0},        {30, "Novice", 40, 0.5f},    {99, "Master", 100, 0.95f},
        {100, "Grand Master", 0, 0},  {5000, "Grand Master", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xp);
        Profile().m_xp = c.xp;
        m->UpdateRank(false);
        EXPECT_EQ(m->m_rank_title, m->m_rank_names[c.rank]);
        EXPECT_FALSE(m->m_rank_title.empty());
        EXPECT_EQ(m->m_next_rank_xp, c.next);
        // The bar is cut to whole pixels: half of a width of 101 would be 50. The texture
        // coordinate has to follow the cut width and not the exact share, so that the picture is
        // cropped and not squeezed.
        const float fill = static_cast<float>(static_cast<int>(c.share * width));
        EXPECT_FLOAT_EQ(BarWidth(), fill);
        EXPECT_FLOAT_EQ(m->m_xp_bar->m_vertices[1].u, fill / width);
        EXPECT_FALSE(m->m_is_rank_flash);
    }
}

TEST_F(LeftPanelTest, DamagedRanksGiveAnEmptyTitleAndABarThatStaysWithinItsFrame) {
    // Plain arithmetic would go wrong in two of these. With 5 experience and ranks at 10 and 30
    // the share would be -5 / 20, and with two ranks at 20 the span to divide by is 0; both must
    // give an empty bar. A rank without an xp attribute counts as starting at 0, so 10 of 40 fills
    // a quarter.
    const struct {
        const char* name;
        std::string ranks;
        float xp;
        const char* title;
        int next;
        float share;
    } cases[] = {
        {"no ranks", "", 50, "", 0, 0},
        {"an empty ranks element", "<ranks/>", 50, "", 0, 0},
        {"below the first rank", R"(<ranks><rank title="Novice" xp="10"/><rank title="Expert" xp="30"/></ranks>)", 5,
         "Novice", 30, 0},
        {"two ranks at one threshold",
         R"(<ranks><rank title="Novice" xp="20"/><rank title="Expert" xp="20"/><rank title="Master" xp="50"/></ranks>)",
         10, "Novice", 20, 0},
        {"a rank without experience", R"(<ranks><rank title="Novice"/><rank title="Expert" xp="40"/></ranks>)", 10,
         "Novice", 40, 0.25f},
        {"a title nobody knows", R"(<ranks><rank title="Admiral" xp="0"/></ranks>)", 10, "Admiral", 0, 0},
    };
    // Three stars on level 20 of the first pack meet the other condition for opening pack 2, so at
    // the end of the test only the missing ranks can be what keeps it shut.
    Profile().m_level_results[0][19] = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceRanks(c.ranks);
        Profile().m_xp = c.xp;
        m->UpdateRank(true);
        EXPECT_EQ(m->m_rank_title, m->m_rank_names[c.title]);
        EXPECT_EQ(m->m_next_rank_xp, c.next);
        EXPECT_FLOAT_EQ(BarWidth(), static_cast<float>(static_cast<int>(c.share * static_cast<float>(m->m_xp_bar->m_width))));
    }
    // The loop compares the title with this same lookup, so it would also pass if the unknown name
    // had some text. This line settles that the text is empty.
    EXPECT_TRUE(m->m_rank_names["Admiral"].empty());
    // Without ranks no pack opens, however much experience there is.
    ReplaceRanks("");
    Profile().m_xp = 500;
    m->UpdateRank(true);
    EXPECT_EQ(m->m_packs[1]->m_is_unlocking, 0);
}

TEST_F(LeftPanelTest, APackOpensByExperienceOnlyAfterTheLastLevelOfThePackBeforeHasAStar) {
    // Pack 2 needs both 20 experience, with the threshold itself counting, and at least one star
    // on level 20, which is index 19 of the first pack's results. NO_RESULT and 0 stars both fail.
    // The last case meets both conditions and still opens nothing, because UpdateRank(false) only
    // refreshes the rank.
    const struct {
        const char* name;
        float xp;
        int last_level_result;
        bool open_and_flash;
        bool opens;
    } cases[] = {
        {"enough experience and a star", 25, 1, true, true},
        {"experience exactly the rank's", 20, 2, true, true},
        {"no star on level 20", 25, 0, true, false},
        {"level 20 not played", 25, NO_RESULT, true, false},
        {"too little experience", 19, 3, true, false},
        {"the pack screen's walk opens nothing", 25, 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the entries anew, so that the unlocking and flashing marks of the case before
        // don't carry over.
        m->CreatePacks();
        Profile().m_lastpack = 1;
        Profile().m_lastlevel = 7;
        Profile().m_xp = c.xp;
        Profile().m_level_results[0][19] = c.last_level_result;
        m->UpdateRank(c.open_and_flash);
        PACK_ENTRY& second = *m->m_packs[1];
        EXPECT_EQ(second.m_is_unlocking != 0, c.opens);
        EXPECT_EQ(second.m_is_flashing != 0, c.opens);
        EXPECT_TRUE(second.IsLocked()) << "the button opens when its animation ends";
        // The profile has the pack as open at once, while the entry stays locked for its
        // animation. The last pack and level move to pack 2, level 1 in the same call; otherwise
        // they keep 1 and 7.
        EXPECT_EQ(Profile().m_pack_unlocked[1], c.opens ? 1 : 0);
        EXPECT_EQ(Profile().m_lastpack, c.opens ? 2 : 1);
        EXPECT_EQ(Profile().m_lastlevel, c.opens ? 1 : 7);
        EXPECT_EQ(m->m_is_rank_flash, c.open_and_flash);
        if (c.opens) {
            EXPECT_EQ(m->m_pack_highlight->GetPosition().x, second.m_picture->GetPosition().x);
            EXPECT_EQ(m->m_level_highlight->GetPosition().x, m->m_level_buttons[0]->GetPosition().x);
            // Loads a second profile from the file, which shows that the walk saved the unlocking
            // itself: the test never calls Save.
            PLAYER_PROFILE saved(m->m_players_file, Profile().m_name);
            EXPECT_EQ(saved.m_pack_unlocked[1], 1);
        }
        // Without this the next case would begin with pack 2 already open in the profile.
        Profile().m_pack_unlocked[1] = 0;
        m->m_is_rank_flash = false;
    }
}

TEST_F(LeftPanelTest, NoTwoPacksOpenInOneWalk) {
    Profile().m_xp = 1000;
    // Full stars everywhere and experience far above the last rank's 100 make every pack ready at
    // once, so only the walk's own limit of one pack holds them back.
    for (auto& results : Profile().m_level_results) results.fill(3);
    m->CreatePacks();
    for (std::size_t pack = 1; pack < m->m_packs.size(); ++pack) {
        SCOPED_TRACE(pack);
        m->UpdateRank(true);
        for (std::size_t other = 1; other < m->m_packs.size(); ++other) {
            // The marks of earlier walks remain, since no animation runs between the calls: after
            // the second walk indexes 1 and 2 are unlocking and the later ones are not.
            EXPECT_EQ(m->m_packs[other]->m_is_unlocking != 0, other <= pack) << "pack " << other + 1;
        }
        EXPECT_EQ(Profile().m_lastpack, static_cast<int>(pack) + 1);
    }
}

TEST_F(LeftPanelTest, AveragesCountOnlyPlayedLevelsOfOpenPacks) {
    Profile().m_pack_unlocked[1] = 1;
    Profile().m_level_results[0].fill(NO_RESULT);
    Profile().m_level_results[0][0] = 3;
    Profile().m_level_results[0][1] = 2;
    // A level finished with no star is still a played level. It adds nothing to the sum but counts
    // in the divisor; left out, the average would be 5 / 2 = 2.
    Profile().m_level_results[0][2] = 0;
    // Pack 2 is open but has no played level, so there is nothing to divide by and the average
    // must be 0.
    Profile().m_level_results[1].fill(NO_RESULT);
    Profile().m_level_results[2].fill(3);  // pack 3 is locked
    // The averages are worked out while the packs are created, so the results and the open packs
    // have to be in the profile first.
    m->CreatePacks();
    EXPECT_EQ(m->m_packs[0]->m_average_stars, 1);  // 5 / 3 in whole stars
    EXPECT_EQ(m->m_packs[1]->m_average_stars, 0);
    EXPECT_EQ(m->m_packs[2]->m_average_stars, 0);
}

TEST_F(LeftPanelTest, TheCountUpStepsMoneyByItsStepValueAndExperienceByOne) {
    // With both delays at zero every update is a step, so the recorded lists hold one entry for
    // each step.
    m->m_count_up_effect_delay = 0;
    m->m_count_up_incr_delay = 0;
    m->m_count_up_increment = 10;
    ForgetSounds();
    CountUp(0, 8, 0, 4);
    std::vector<int> money;
    std::vector<float> xp;
    RunUntil([&] { return !m->m_is_counting_up; }, [&] {
        m->UpdateLeftPanel();
        money.push_back(Profile().m_money);
        xp.push_back(Profile().m_xp);
    });
    // The step of 3.2 adds whole threes. Money passes its target at 9 while experience is still at
    // 3 of 4, and the count-up runs until both have arrived; the update that ends it sets money to
    // exactly 8.
    EXPECT_EQ(money, (std::vector<int>{3, 6, 9, 8}));
    EXPECT_EQ(xp, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(m->m_count_up_step, 3.2f);
    EXPECT_TRUE(Played("money.ogg"));
    EXPECT_TRUE(m->m_is_rank_flash);

    // A later count-up of the run goes on with the same step.
    CountUp(100, 110, 4, 4);
    money.clear();
    RunUntil([&] { return !m->m_is_counting_up; }, [&] {
        m->UpdateLeftPanel();
        money.push_back(Profile().m_money);
    });
    // The step value is kept from the first count-up. Both new step values seen in these tests are
    // two fifths of the distance (3.2 for 8, 40 for 100), which for this distance of 10 would have
    // given 104 first.
    EXPECT_EQ(money, (std::vector<int>{103, 106, 109, 110}));
}

// A save while the panel counts up (an award, a pack opened by experience), the exit's save and a
// level started before the count-up ended all keep the player's true totals, never a figure on
// its way up to them.
TEST_F(LeftPanelTest, NoSaveDuringACountUpWritesAFigureOnItsWayUp) {
    enum END { SAVED_MIDWAY, GAME_EXIT, LEVEL_STARTED };
    for (const END end : {SAVED_MIDWAY, GAME_EXIT, LEVEL_STARTED}) {
        SCOPED_TRACE(end);
        Profile().m_name = L"Ann";
        Profile().m_money = 300;  // as the level's end saved them
        Profile().m_xp = 12.5f;
        ASSERT_TRUE(Profile().Save(m->m_players_file));
        m->m_count_up_money = 100;  // as they were before the level
        m->m_count_up_xp = 5;
        m->m_count_up_effect_delay = 0;
        m->m_count_up_incr_delay = 0;
        m->m_count_up_increment = 10;
        m->m_screen = SCREEN_LEVEL_COMPLETE;
        m->m_requested_screen = SCREEN_LEVELS;
        // This call turns the roles round. Before it the profile has the new totals and the
        // m_count_up fields the old ones; after it the profile climbs from 100 and the m_count_up
        // fields hold 300 and the new experience as targets. A save must therefore not simply
        // write the profile's current figures.
        m->ApplyScreenChange();
        ASSERT_TRUE(m->m_is_counting_up);
        m->UpdateLeftPanel();
        m->UpdateLeftPanel();
        // The two asserts make sure the count-up is really midway. At either end of the range a
        // save could write the right total by chance.
        ASSERT_GT(Profile().m_money, 100);
        ASSERT_LT(Profile().m_money, 300);
        switch (end) {
            case SAVED_MIDWAY:
                ASSERT_TRUE(Profile().Save(m->m_players_file));
                EXPECT_FLOAT_EQ(PLAYER_PROFILE(m->m_players_file, L"Ann").m_xp, 12.5f);
                break;
            case GAME_EXIT:
                EXPECT_EQ(GameExit(0), 1);
                break;
            case LEVEL_STARTED:
                // A failed ASSERT inside the helper would leave only the helper, so the wrapper is
                // needed to stop this test as well.
                ASSERT_NO_FATAL_FAILURE(kov_test::StartManagerBoard(*m, "pk1lv1.xml"));
                m->m_screen = SCREEN_GOAL_PANEL;
                m->m_requested_screen = SCREEN_PLAY;
                m->ApplyScreenChange();
                EXPECT_FALSE(m->m_is_counting_up);
                EXPECT_EQ(m->m_count_up_money, 300) << "the next count-up starts from the true totals";
                ASSERT_TRUE(Profile().Save(m->m_players_file));  // as the level's end does
                break;
        }
        EXPECT_EQ(PLAYER_PROFILE(m->m_players_file, L"Ann").m_money, 300);
        // The bound is 12 and not 12.5: only the save midway is held to the exact fraction, by its
        // own check above.
        EXPECT_GE(PLAYER_PROFILE(m->m_players_file, L"Ann").m_xp, 12.0f);
        // The first two ends don't check that the count-up has stopped, so it is closed here
        // before the next pass sets new figures.
        m->EndCountUp();
    }
}

TEST_F(LeftPanelTest, ACountUpWaitsForItsDelaysAndAlwaysReachesItsTargets) {
    m->m_count_up_effect_delay = 0.5f;
    m->m_count_up_incr_delay = 0.25f;
    m->m_count_up_increment = 1000;
    // An eighth of a second is exact in binary, so four steps add up to exactly 0.5 and two to
    // exactly 0.25, and the update on which the first step falls is certain.
    KOV::SetFrameStep(0.125f);
    CountUp(0, 100, 0, 0);
    for (int i = 0; i < 6; ++i) m->UpdateLeftPanel();  // 4 updates of delay, 2 of the step delay
    EXPECT_EQ(Profile().m_money, 0);
    m->UpdateLeftPanel();
    EXPECT_EQ(Profile().m_money, 40);

    // A step value below one still raises the money, so the count-up ends.
    m->m_count_up_incr_delay = 0;
    // Cut to a whole number, 0.3 would add nothing and the count-up would never end. The value is
    // set by hand because a step that already exists is kept. The effect delay is still 0.5, so
    // four updates pass before the money moves.
    m->m_count_up_step = 0.3f;
    CountUp(0, 3, 0, 0);
    const int updates = RunUntil([&] { return !m->m_is_counting_up; }, [&] { m->UpdateLeftPanel(); });
    EXPECT_LT(updates, 20);
    EXPECT_EQ(Profile().m_money, 3);
}

TEST_F(LeftPanelTest, WhileTheMessageBoxShowsThePanelStandsStill) {
    // A count-up, a rank flash and a click are all under way together, and each would leave its
    // own trace in the checks below if the panel were updated behind the message box.
    CountUp(0, 8, 0, 4);
    m->m_count_up_effect_delay = 0;
    m->m_is_rank_flash = true;
    m->m_rank_flash_time = 0;
    m->m_message_box->ShowMessage(L"wait", 512, 384);
    Click(m->m_back_button, [&] { m->UpdateLeftPanel(); });
    EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
    EXPECT_EQ(Profile().m_money, 0);
    EXPECT_FLOAT_EQ(m->m_rank_flash_time, 0);
}

TEST_F(LeftPanelTest, ButtonsAskForTheirScreensAndSlideTheContentAway) {
    const float hidden = static_cast<float>(GetMahjongConsts().hidden_panel_y);
    // Where the content slides to depends on the screen being left, not on the button: 1540 from
    // the levels, 1675 from the packs. The panel itself leaves only on the way to the title, since
    // the other screens asked for here keep it.
    const struct {
        const char* name;
        GAME_SCREEN screen;
        KOV::KC_BUTTON* MAHJONG_GAME_MANAGER::*button;
        GAME_SCREEN requested;
        bool panel_slides;
        float content_to;
    } cases[] = {
        {"back on the levels", SCREEN_LEVELS, &MAHJONG_GAME_MANAGER::m_back_button, SCREEN_PACKS, false, 1540},
        {"back on the packs", SCREEN_PACKS, &MAHJONG_GAME_MANAGER::m_back_button, SCREEN_TITLE, true, 1675},
        {"packs on the levels", SCREEN_LEVELS, &MAHJONG_GAME_MANAGER::m_packs_button, SCREEN_PACKS, false, 1540},
        {"trophies on the packs", SCREEN_PACKS, &MAHJONG_GAME_MANAGER::m_trophies_button, SCREEN_TROPHIES, false, 1675},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m->m_screen = c.screen;
        m->m_requested_screen = c.screen;
        m->ResetLeftPanelButtons();
        if (c.screen == SCREEN_PACKS) m->SelectLeftPanelButton(m->m_packs_button);
        // The slides and the fade started by the case before may still be running and would pass
        // for the work of this click.
        m->m_slide.m_active = 0;
        m->m_content_slide.m_active = 0;
        m->m_fade.m_active = 0;
        ForgetSounds();
        const float panel_x = m->m_panel_back->GetPosition().x;
        Click(m->*c.button, [&] { m->UpdateLeftPanel(); });
        EXPECT_EQ(m->m_requested_screen, c.requested);
        EXPECT_TRUE(Played("button_click.ogg"));
        EXPECT_EQ(m->m_slide.m_active != 0, c.panel_slides);
        if (c.panel_slides) {
            // hidden_panel_y is used as a sideways offset here: it is added to the panel's x from
            // before the click.
            EXPECT_FLOAT_EQ(m->m_slide.m_to, panel_x + hidden);
        }
        EXPECT_EQ(m->m_content_slide.m_active, 1);
        EXPECT_FLOAT_EQ(m->m_content_slide.m_to, c.content_to);
        // The back button is left out because it is not expected to become the selected one. The
        // others are, and the glow's placement becomes a child of the button's.
        if (c.button != &MAHJONG_GAME_MANAGER::m_back_button) {
            KOV::KC_BUTTON* selected = m->*c.button;
            EXPECT_EQ(selected->m_state, KOV::BUTTON_SELECTED);
            EXPECT_EQ(m->m_button_glow->m_placement->m_parent, selected->m_placement);
        }
        // Leaving the levels or sending the panel away starts a fade; going from the packs to the
        // trophies starts none.
        EXPECT_EQ(m->m_fade.m_active != 0, c.screen == SCREEN_LEVELS || c.panel_slides);
    }
}

TEST_F(LeftPanelTest, TheSelectedPacksButtonDoesNotRespondOnThePacksScreen) {
    // On the packs screen this button is the selected one. A click on it must neither ask for a
    // screen nor start the content's slide, which would carry the packs away with nothing to
    // follow.
    m->ResetLeftPanelButtons();
    m->SelectLeftPanelButton(m->m_packs_button);
    Click(m->m_packs_button, [&] { m->UpdateLeftPanel(); });
    EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
    EXPECT_EQ(m->m_content_slide.m_active, 0);
}

TEST_F(LeftPanelTest, BackEndsACountUpAtItsTargetsAndTheTitleFollowsOnceThePanelHasLeft) {
    CountUp(10, 500, 3, 30);
    // With the delay this long no step can run, so the jump from 10 to 500 can only come from the
    // click on the back button.
    m->m_count_up_effect_delay = 100;  // no step before the click
    Click(m->m_back_button, [&] { m->Update(); });
    EXPECT_FALSE(m->m_is_counting_up);
    EXPECT_EQ(Profile().m_money, 500);
    EXPECT_FLOAT_EQ(Profile().m_xp, 30);
    const int updates = RunUntil([&] { return m->m_screen == SCREEN_TITLE; }, [&] { m->Update(); });
    EXPECT_LT(updates, 1000);
    EXPECT_EQ(m->m_screen, SCREEN_TITLE);
    // The title may appear only when the panel is wholly off the left edge, with two units to
    // spare.
    EXPECT_LT(m->m_panel_back->GetPosition().x + 2, 0);
}

TEST_F(LeftPanelTest, ThePanelSlidesAsOneAndTheGlowFollowsItsButton) {
    const float x = m->m_panel_back->GetPosition().x;
    const KOV::KC_POINT packs_before = CentreOf(m->m_packs_button);
    const KOV::KC_POINT xp_before = m->m_xp_bar->GetPosition();
    m->SelectLeftPanelButton(m->m_packs_button);
    m->m_slide.Start(x, x - 300, 0.25f);
    KOV::SetFrameStep(0.0625f);
    RunUntil([&] { return m->m_slide.m_active == 0; }, [&] { m->UpdateLeftPanel(); });
    EXPECT_FLOAT_EQ(m->m_panel_back->GetPosition().x, x - 300);
    EXPECT_FLOAT_EQ(CentreOf(m->m_packs_button).x, packs_before.x - 300);
    EXPECT_FLOAT_EQ(m->m_xp_bar->GetPosition().x, xp_before.x - 300);
    // The glow is placed relative to its button, so its own x would not show the move. The
    // combined placement adds up the parents and gives the position on the screen.
    KOV::KC_PLACEMENT glow;
    m->m_button_glow->m_placement->GetCombined(glow);
    EXPECT_FLOAT_EQ(glow.m_x, packs_before.x - 300);
}

TEST_F(LeftPanelTest, AHiddenPanelChangesTheScreenOnlyWhenAChangeWasAskedFor) {
    m->CreateLeftPanel();  // back at its hidden start
    ASSERT_LT(m->m_panel_back->GetPosition().x + 2, 0);
    // Entering the packs screen would start this slide again, so clearing it first makes it the
    // sign of an unwanted second entry; m_screen alone would read SCREEN_PACKS either way.
    m->m_content_slide.m_active = 0;
    m->UpdateLeftPanel();
    EXPECT_EQ(m->m_screen, SCREEN_PACKS);
    EXPECT_EQ(m->m_content_slide.m_active, 0) << "the packs were not entered again";
    m->m_requested_screen = SCREEN_TITLE;
    // The panel is already out of view, so one update is enough to carry out the change, with no
    // slide to wait for.
    m->UpdateLeftPanel();
    EXPECT_EQ(m->m_screen, SCREEN_TITLE);
}
