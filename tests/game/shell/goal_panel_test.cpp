// The goal panel over a real level: its task lines, the wait for the board, Play by button or key,
// the way out to the levels screen, and where it draws its Play button.
#include "game/shell/menus_fixture.h"

#include "core/board.h"
#include "core/hud.h"
#include "core/level_file.h"

#include <kov/font.h>

#include <string>

using kov_test::MenusTest;

namespace {

// SetUp takes level 3 of pack 1 through StartLevelOf to the moment the goal panel's screen begins,
// with no update run yet. From there tests either wait for the panel with WaitForPanel or put
// their own tasks on the board with Tasks.
class GoalPanelTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        m->m_pack = 1;
        m->m_screen = SCREEN_LEVELS;
        Profile().m_tutorial_show = 0;
        ASSERT_TRUE(m->StartLevelOf(1, 3));
        // Both slides are stopped so that the change of screen can be applied at once, without
        // playing the levels screen's way out. If the change did not happen, the ASSERT below ends
        // the set-up.
        m->m_slide.m_active = 0;
        m->m_content_slide.m_active = 0;
        m->ApplyScreenChange();
        ASSERT_EQ(m->m_screen, SCREEN_GOAL_PANEL);
        KOV::SetFrameStep(0.02f);
    }

    // The tasks are written into the running board and the panel is built again from it, so tests
    // can try kinds and values that no level file has to contain. Building also affects the panel
    // itself, so a test that needs it at a certain place positions it after this call.
    void Tasks(EXTRA_TASK_KIND kind1, int value1, EXTRA_TASK_KIND kind2, int value2) {
        m->m_board->m_task1_kind = kind1;
        m->m_board->m_task1_value = value1;
        m->m_board->m_task2_kind = kind2;
        m->m_board->m_task2_value = value2;
        m->BuildGoalPanel();
    }

    float PanelY() const { return m->m_finish_panel->GetPosition().y; }

    // Updates until the panel stands still in the middle of the screen.
    void WaitForPanel() {
        // Both conditions are needed: m_is_panel_shown is set when the panel starts on its way in,
        // while the slide is still moving. At rest it stands at 768 / 2 - 13 = 371.
        RunUntil([&] { return m->m_is_panel_shown && m->m_slide.m_active == 0; }, [&] { m->Update(); });
        ASSERT_TRUE(m->m_is_panel_shown);
        ASSERT_FLOAT_EQ(PanelY(), 768 / 2 - 13);
    }
};

}  // namespace

TEST_F(GoalPanelTest, TaskLinesShowTimesAsMinutesAndSecondsAndOtherTasksAsNumbers) {
    const struct {
        const char* name;
        EXTRA_TASK_KIND kind1;
        int value1;
        EXTRA_TASK_KIND kind2;
        int value2;
        // Keyed by the kind of task, so the lines come out in kind order whichever slot of the
        // board a task is in. A time of 75 seconds is 75 / 60 = 1 minute and 15 seconds, "01:15".
        // Minutes do not roll over into hours, so 6000 seconds give "100:00".
        std::map<KOV::i32, std::wstring> lines;
    } cases[] = {
        {"no tasks", EXTRA_TASK_NONE, 0, EXTRA_TASK_NONE, 0, {}},
        {"75 seconds", EXTRA_TASK_TIME, 75, EXTRA_TASK_NONE, 0, {{EXTRA_TASK_TIME, L"01:15"}}},
        {"95 seconds and moves", EXTRA_TASK_TIME, 95, EXTRA_TASK_MOVES, 40,
         {{EXTRA_TASK_TIME, L"01:35"}, {EXTRA_TASK_MOVES, L"40"}}},
        {"ten minutes", EXTRA_TASK_TIME, 600, EXTRA_TASK_NONE, 0, {{EXTRA_TASK_TIME, L"10:00"}}},
        {"a hundred minutes", EXTRA_TASK_TIME, 6000, EXTRA_TASK_NONE, 0, {{EXTRA_TASK_TIME, L"100:00"}}},
        {"money before time, shown in kind order", EXTRA_TASK_MONEY, 1500, EXTRA_TASK_TIME, 9,
         {{EXTRA_TASK_TIME, L"00:09"}, {EXTRA_TASK_MONEY, L"1500"}}},
        {"a task of value 0 shows nothing", EXTRA_TASK_MONEY, 0, EXTRA_TASK_MOVES, 12, {{EXTRA_TASK_MOVES, L"12"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tasks(c.kind1, c.value1, c.kind2, c.value2);
        EXPECT_EQ(m->m_goal_lines, c.lines);
    }
}

TEST_F(GoalPanelTest, ThePanelWaitsForTheBoardThenSlidesInOverTheDarkLayer) {
    EXPECT_FALSE(m->m_is_panel_shown);
    const float start_y = PanelY();
    EXPECT_LT(start_y, 0);
    // A single update is not enough for the board to finish dropping in, so the panel must not
    // have moved at all.
    m->Update();
    EXPECT_FLOAT_EQ(PanelY(), start_y);
    EXPECT_FALSE(m->m_is_panel_shown);
    RunUntil([&] { return m->m_is_panel_shown; }, [&] { m->Update(); });
    EXPECT_EQ(m->m_board->m_drop_in.m_running, 0);
    EXPECT_FLOAT_EQ(m->m_board->m_hud->m_slots_back_offset, 0);
    EXPECT_EQ(m->m_fade.m_sprite, m->m_dark_layer);
    EXPECT_EQ(m->m_fade.m_fade_in, 1);
    // Measured while the panel is still sliding and compared again at rest: the button has to
    // travel with the panel, not on a path of its own.
    const float ok_below_panel = m->m_panel_ok->GetPosition().y - PanelY();
    WaitForPanel();
    EXPECT_FLOAT_EQ(m->m_panel_ok->GetPosition().y - PanelY(), ok_below_panel);
    EXPECT_EQ(m->m_requested_screen, SCREEN_GOAL_PANEL);
}

// The board drops in layer by layer before the panel comes; the data's timings keep the whole way in
// short enough that a player meets a panel at rest, on the deepest levels too.
TEST_F(GoalPanelTest, EveryLevelsPanelComesToRestWithinAboutASecond) {
    // At 120 updates a second the limit of 1.1 seconds allows 132 updates, counted from the change
    // of screen and so including the board's drop.
    constexpr float kStep = 1.0f / 120, kAboutASecond = 1.1f;  // the game runs 120 updates a second
    KOV::SetFrameStep(kStep);
    for (int pack = 1; pack <= 6; ++pack) {
        for (int level = 1; level <= 20; ++level) {
            SCOPED_TRACE("pack " + std::to_string(pack) + " level " + std::to_string(level));
            // The round before ended on the goal panel's screen, so the levels screen is restored
            // before the next level is started from it.
            m->m_screen = SCREEN_LEVELS;
            m->m_pack = pack;
            ASSERT_TRUE(m->StartLevelOf(pack, level));
            m->m_slide.m_active = 0;
            m->m_content_slide.m_active = 0;
            m->ApplyScreenChange();
            // The last round left the panel at rest in the middle. It goes back to its hidden
            // height, or this round would not measure the full way in.
            m->m_finish_panel->SetPosition(static_cast<float>(KOV::g_engine->m_width / 2),
                                           static_cast<float>(GetMahjongConsts().hidden_panel_y));
            int updates = 0;
            // The bound of 1000 updates, over 8 seconds of game time, makes a panel that never
            // comes to rest fail its case instead of hanging the run.
            while (!(m->m_is_panel_shown && m->m_slide.m_active == 0) && updates < 1000) {
                m->Update();
                ++updates;
            }
            EXPECT_LE(static_cast<float>(updates) * kStep, kAboutASecond);
            EXPECT_FLOAT_EQ(PanelY(), 768 / 2 - 13);
        }
    }
}

TEST_F(GoalPanelTest, PlayStartsByButtonEnterOrEscapeButNotWhileTheTutorialPanelSlides) {
    WaitForPanel();
    const struct {
        const char* name;
        bool tutorial_sliding;
        bool plays;
    } cases[] = {{"enter", false, true}, {"escape", false, true}, {"the button", false, true},
                 {"enter while the tutorial panel slides", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that plays leaves a requested screen, a running slide and a hint period behind.
        // They are put back here so the next case shows its own effect, and a hint period of 0
        // makes the value set by Play visible.
        m->m_requested_screen = SCREEN_GOAL_PANEL;
        m->m_slide.m_active = 0;
        m->m_tutorial_slide.m_active = c.tutorial_sliding ? 1 : 0;
        m->m_board->m_hint_period = 0;
        const std::string name(c.name);
        if (name == "the button") {
            // UpdateGoalPanel is called directly, not through Update, so the new request and the
            // started slide can be read before any change of screen follows from them.
            Click(m->m_panel_ok, [&] { m->UpdateGoalPanel(); });
        } else {
            Release(name == "escape" ? KOV::KEY_ESCAPE : KOV::KEY_RETURN, [&] { m->UpdateGoalPanel(); });
        }
        EXPECT_EQ(m->m_requested_screen, c.plays ? SCREEN_PLAY : SCREEN_GOAL_PANEL);
        EXPECT_EQ(m->m_slide.m_active != 0, c.plays);
        if (c.plays) {
            // Play sends the panel to -300, above the top edge, and turns the dark layer's fade
            // round to fade out.
            EXPECT_FLOAT_EQ(m->m_slide.m_to, -300);
            EXPECT_FLOAT_EQ(m->m_board->m_hint_period, GetMahjongConsts().ability_tip_lvl3);
            EXPECT_EQ(m->m_board->m_shading_toggle, 1);
            EXPECT_EQ(m->m_fade.m_fade_in, 0);
        }
    }
    // The last case leaves the tutorial's slide marked as running, the very state that blocks
    // Play.
    m->m_tutorial_slide.m_active = 0;
}

TEST_F(GoalPanelTest, PlaySavesTheProfileAndTheLevelBeginsOnceThePanelHasLeft) {
    WaitForPanel();
    Profile().m_money = 4321;
    Profile().m_do_tiles_shadowing = 1;
    ForgetSounds();
    Release(KOV::KEY_RETURN, [&] { m->Update(); });
    EXPECT_TRUE(Played("button_click.ogg"));
    // A second profile is read from the players file under the same name, so the amount is checked
    // as saved and not as held in memory.
    EXPECT_EQ(PLAYER_PROFILE(m->m_players_file, Profile().m_name).m_money, 4321);
    // The request made by Play takes effect after the panel has slid out, so the updates go on
    // until the screen itself changes.
    RunUntil([&] { return m->m_screen == SCREEN_PLAY; }, [&] { m->Update(); });
    EXPECT_EQ(m->m_screen, SCREEN_PLAY);
    EXPECT_FLOAT_EQ(PanelY(), -300);
}

TEST_F(GoalPanelTest, TheWayOutDropsTheBoardAndSendsTheSlotBacksAwayBeforeTheLevels) {
    WaitForPanel();
    // As the play screen leaves after the exit question: the panel above the screen, still shown.
    m->m_finish_panel->SetPosition(512, -300);
    m->m_requested_screen = SCREEN_LEVELS;
    m->UpdateGoalPanel();
    EXPECT_FALSE(m->m_is_panel_shown);
    EXPECT_EQ(m->m_board->m_drop_out.m_running, 1);
    // The content slide carries the backs of the HUD slots; 300 moves them out of view while the
    // board drops out. The levels screen is entered after that, and by then the board is gone.
    EXPECT_FLOAT_EQ(m->m_content_slide.m_to, 300);
    RunUntil([&] { return m->m_screen != SCREEN_GOAL_PANEL; }, [&] { m->Update(); });
    EXPECT_EQ(m->m_screen, SCREEN_LEVELS);
    EXPECT_EQ(m->m_board, nullptr);
}

TEST_F(GoalPanelTest, ThePlayButtonStandsBelowTheLastTaskLine) {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    // The fractions are deliberate. The drawing starts from whole pixels, cut and not rounded, so
    // 512.75 and 371.5 count as 512 and 371.
    m->m_finish_panel->SetPosition(512.75f, 371.5f);
    const float px = 512;
    const float py = 371;
    const struct {
        const char* name;
        EXTRA_TASK_KIND kind1;
        EXTRA_TASK_KIND kind2;
        int lines;
    } cases[] = {{"no task", EXTRA_TASK_NONE, EXTRA_TASK_NONE, 0},
                 {"one task", EXTRA_TASK_TIME, EXTRA_TASK_NONE, 1},
                 {"two tasks", EXTRA_TASK_MOVES, EXTRA_TASK_MONEY, 2}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Tasks(t.kind1, t.kind1 == EXTRA_TASK_NONE ? 0 : 30, t.kind2, t.kind2 == EXTRA_TASK_NONE ? 0 : 50);
        // Set again because Tasks has just rebuilt the panel.
        m->m_finish_panel->SetPosition(512.75f, 371.5f);
        m->DrawGoalPanel();
        float x = px;
        float y = py;
        // The position is cut to whole pixels after every line, not once at the end, so the loop
        // must repeat the steps in that order: with fractional offsets a single sum for two lines
        // could come out a pixel off.
        for (int n = 0; n < t.lines; ++n) {
            x = static_cast<float>(static_cast<int>(x + c.tasks_offset_x));
            y = static_cast<float>(static_cast<int>(y + c.tasks_offset_y));
        }
        EXPECT_FLOAT_EQ(m->m_panel_ok->GetPosition().x, x + c.pos_ok_btn_start.x);
        EXPECT_FLOAT_EQ(m->m_panel_ok->GetPosition().y, y + c.pos_ok_btn_start.y);
    }
    EXPECT_EQ(m->m_font->m_alignment, KOV::ALIGN_CENTER);
}

TEST_F(GoalPanelTest, TheHudSlotsStandAtTheScreensLowerCornersWhileThePanelShows) {
    const HUD_SLOT& skill = m->m_board->m_hud->m_skill_slot;
    const HUD_SLOT& bonus = m->m_board->m_hud->m_bonus_slot;
    ASSERT_NE(skill.m_button, nullptr);
    ASSERT_NE(bonus.m_button, nullptr);
    EXPECT_FLOAT_EQ(skill.m_button->GetPosition().x, 60);
    EXPECT_FLOAT_EQ(bonus.m_button->GetPosition().x, 1024 - 60);
    for (const HUD_SLOT* slot : {&skill, &bonus}) {
        EXPECT_FLOAT_EQ(slot->m_button->GetPosition().y, 768 - 50);
        // A slot can be without an icon, while its button is there from the start. Both stand 50
        // pixels above the bottom edge, at 718.
        if (slot->m_icon != nullptr) {
            EXPECT_FLOAT_EQ(slot->m_icon->GetPosition().y, 768 - 50);
        }
    }
}
