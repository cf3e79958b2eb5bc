// The manager's life: the staged loader, the rebuild after a player change, the trophy lookup.
#include "game/shell/shell_fixture.h"

#include "core/consts.h"
#include "core/player_profile.h"
#include "shell/message_box.h"

#include <kov/sprite.h>

using kov_test::ShellEngineTest;

TEST_F(ShellEngineTest, TheLoaderBuildsEverythingInNineCallsAndATenthChangesNothing) {
    UseGameData();
    StartGame();
    // The loader keeps its progress in a global, not in the manager, so it is set back to 0 for
    // this local manager to run through all the steps.
    g_load_step = 0;
    MAHJONG_GAME_MANAGER manager;
    // Eight calls reach 90, not 80, because the progress goes from 30 straight to 50. SCREEN_PLAY
    // is merely the value a new manager starts with; the title comes with the ninth call.
    for (int call = 1; call <= 8; ++call) {
        manager.LoadStep();
        EXPECT_EQ(manager.m_screen, SCREEN_PLAY) << "call " << call;
    }
    EXPECT_EQ(g_load_step, 90);
    EXPECT_EQ(GetAchievementsService().m_is_ready, 0);
    manager.LoadStep();
    EXPECT_EQ(g_load_step, 100);
    EXPECT_EQ(manager.m_screen, SCREEN_TITLE);
    EXPECT_EQ(GetAchievementsService().m_is_ready, 1);

    ASSERT_NE(manager.m_profile, nullptr);
    ASSERT_NE(manager.m_message_box, nullptr);
    ASSERT_NE(manager.m_cursor, nullptr);
    // With the pivot at 0, 0 the cursor's top left corner, not its middle, lies on the mouse
    // position.
    EXPECT_EQ(manager.m_cursor->m_placement->m_pivot_x, 0);
    EXPECT_EQ(manager.m_cursor->m_placement->m_pivot_y, 0);
    ASSERT_NE(manager.m_pattern, nullptr);
    EXPECT_EQ(manager.m_pattern->m_render_state.m_address_mode, 3u);
    ASSERT_NE(manager.m_screen_back, nullptr);
    EXPECT_EQ(manager.m_screen_back->GetPosition().x, 512);
    EXPECT_EQ(manager.m_screen_back->GetPosition().y, 384);
    EXPECT_NE(manager.m_arrow_left_texture, nullptr);
    EXPECT_EQ(manager.m_shelf_row_offsets[0], 310);
    EXPECT_EQ(manager.m_shelf_row_offsets[1], 510);
    EXPECT_NE(manager.m_font, nullptr);
    EXPECT_NE(manager.m_title_font, nullptr);
    ASSERT_NE(manager.m_fade_mask, nullptr);
    // White with an alpha of 0: the mask is built fully transparent, so it covers nothing until a
    // fade raises its alpha.
    for (const KOV::KC_VERTEX& v : manager.m_fade_mask->m_vertices) EXPECT_EQ(v.color, 0x00FFFFFFu);
    // The title's button plate comes down from hidden_panel_y above its place.
    EXPECT_EQ(manager.m_slide.m_active, 1);
    EXPECT_FLOAT_EQ(manager.m_slide.m_to - manager.m_slide.m_from,
                    static_cast<float>(GetMahjongConsts().hidden_panel_y));
    EXPECT_GT(g_fade_in_out_time, 0.0f);
    EXPECT_FLOAT_EQ(manager.m_slide.m_duration, g_fade_in_out_time);
    EXPECT_FALSE(manager.m_is_counting_up);

    BASE_MESSAGE_BOX* box = manager.m_message_box;
    // The slide is stopped by hand so that a tenth call which entered the title again would show
    // as an active slide, and the kept pointer would reveal a rebuilt box.
    manager.m_slide.m_active = 0;
    manager.LoadStep();
    EXPECT_EQ(g_load_step, 100);
    EXPECT_EQ(manager.m_message_box, box);
    EXPECT_EQ(manager.m_slide.m_active, 0);
}

TEST_F(ShellEngineTest, APlayerChangeGivesANewMessageBoxAndTheOpenOneIsGone) {
    UseGameData();
    LoadGame();
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    // The box is left open on purpose: its flags and text must not carry over into the one
    // RebuildMenus makes.
    manager.m_message_box->ShowMessage(L"open", 512, 384);
    manager.RebuildMenus();
    ASSERT_NE(manager.m_message_box, nullptr);
    EXPECT_EQ(manager.m_message_box->m_is_message, 0);
    EXPECT_EQ(manager.m_message_box->m_is_question, 0);
    EXPECT_NE(manager.m_message_box->m_text, L"open");
}

TEST_F(ShellEngineTest, TrophiesAreOwnedOnlyWhenTheCurrentProfileListsThem) {
    StartOwnData({});
    MAHJONG_GAME_MANAGER manager;
    // Asking before a profile is chosen is allowed and answers no, so callers need no check of
    // their own.
    EXPECT_FALSE(manager.IsTrophyOwned(3));  // no profile yet
    PLAYER_PROFILE profile;
    profile.m_trophies = {3, 17};
    manager.m_profile = &profile;
    EXPECT_TRUE(manager.IsTrophyOwned(3));
    EXPECT_TRUE(manager.IsTrophyOwned(17));
    EXPECT_FALSE(manager.IsTrophyOwned(4));
    // The profile is declared after the manager and so is destroyed before it. Clearing the
    // pointer keeps the manager's destructor from finding the address of a dead object.
    manager.m_profile = nullptr;
}

TEST_F(ShellEngineTest, ResettingTheGameStateKeepsTheCurrentScreen) {
    StartOwnData({});
    MAHJONG_GAME_MANAGER manager;
    EXPECT_EQ(manager.m_requested_screen, SCREEN_TITLE);
    EXPECT_EQ(manager.m_screen, SCREEN_PLAY);
    EXPECT_TRUE(manager.m_is_hud_visible);
    // Values that differ from a new manager's, so each reset can be seen. The shown screen
    // survives while the requested one goes back to the title.
    manager.m_screen = SCREEN_LEVELS;
    manager.m_requested_screen = SCREEN_PACKS;
    manager.m_is_counting_up = true;
    manager.m_count_up_money = 90;
    manager.m_is_tutorial_on = 1;
    manager.ResetGameState();
    EXPECT_EQ(manager.m_screen, SCREEN_LEVELS);
    EXPECT_EQ(manager.m_requested_screen, SCREEN_TITLE);
    EXPECT_FALSE(manager.m_is_counting_up);
    EXPECT_EQ(manager.m_count_up_money, 0);
    EXPECT_EQ(manager.m_is_tutorial_on, 0);
    EXPECT_EQ(manager.m_board, nullptr);
}
