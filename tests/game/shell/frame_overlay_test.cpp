// The frame overlay's letterbox and cursor as the device receives them, the pause menu's handlers,
// and the developer keys on the loaded game.
#include "game/shell/overlay_fixture.h"

#include "core/music_player.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/engine.h>
#include <kov/font.h>
#include <kov/render.h>
#include <kov/window.h>
#include <kov_testing/scripted_window.h>

#include <algorithm>
#include <vector>

using kov_test::OverlayTest;

namespace {

// Two opposite corners, not a position and a size, so an expected bar can be written straight in
// logical screen coordinates, where the game screen runs from 0 to 1024 across and from 0 to 768
// down.
struct QUAD {
    float left, top, right, bottom;
};

// Switches on the shared constants and the profile's display options are set by the tests.
// DrawnQuads then turns one frame into plain rectangles and Has looks one of them up, so the
// checks rest on what reached the device and not on the overlay's own state.
class FrameOverlayTest : public OverlayTest {
protected:
    // The switches live in the constants that GetMahjongConsts hands out, not in the manager, so a
    // test that turned them on must put them back here or the next test starts with them on.
    void TearDown() override {
        GetMahjongConsts().is_cheats_on = 0;
        GetMahjongConsts().is_fps_on = 0;
        OverlayTest::TearDown();
    }

    // Every quad the overlay sends in one frame, as the device gets it.
    std::vector<QUAD> DrawnQuads() {
        EXPECT_EQ(::g_render->BeginFrame(), 1);
        // Forgetting comes after BeginFrame and reading after EndFrame, so calls made by opening
        // the frame are left out, while quads handed over at its end still count.
        m_device->ForgetCalls();
        m->DrawFrameOverlay();
        ::g_render->EndFrame();
        std::vector<QUAD> quads;
        // One draw call may carry several quads of four vertices. Vertices 0 and 2 of a group are
        // taken as its opposite corners. The bound is written as i + 3 < size because size is
        // unsigned: size - 3 would wrap round for an empty call.
        for (const KOV::KC_RECORDED_CALL* call : m_device->Calls(KOV::KC_DEVICE_CALL::DRAW_INDEXED))
            for (std::size_t i = 0; i + 3 < call->m_vertices.size(); i += 4) {
                const auto& v = call->m_vertices;
                quads.push_back({v[i].x, v[i].y, v[i + 2].x, v[i + 2].y});
            }
        return quads;
    }

    // The comparison is exact, so wanted edges have to be the floats the overlay computes. A bar
    // of 25.6 logical pixels is found by its rounded edge, 795, and not by 793.6.
    static bool Has(const std::vector<QUAD>& quads, QUAD wanted) {
        return std::any_of(quads.begin(), quads.end(), [&](const QUAD& q) {
            return q.left == wanted.left && q.top == wanted.top && q.right == wanted.right && q.bottom == wanted.bottom;
        });
    }

    // Full screen entered afresh on a desktop of that size.
    void FullScreenOn(int desktop_w, int desktop_h) {
        // Full screen is switched off and applied first, so the second ApplyPlayerOptions is a
        // real change of mode that meets the new desktop size. The size goes to both the engine
        // and the scripted window to keep the two in agreement. The custom cursor is off so that
        // it adds no quad of its own.
        m->m_profile->m_custom_cursor = 0;
        m->m_profile->m_full_screen = 0;
        m->ApplyPlayerOptions();
        KOV::g_engine->m_desktop_width = m_window->m_desktop_width = desktop_w;
        KOV::g_engine->m_desktop_height = m_window->m_desktop_height = desktop_h;
        m->m_profile->m_full_screen = 1;
        m->ApplyPlayerOptions();
    }

    // The whole list goes into a single Release call around HandleDebugKeys. Tests use this to
    // pair a key with H and see whether the handling got as far as H.
    void DebugKeys(std::initializer_list<KOV::u32> keys) {
        Release(keys, [this] { m->HandleDebugKeys(); });
    }
};

}  // namespace

TEST_F(FrameOverlayTest, TheLetterboxFillsTheBarsOutsideTheScreenWithTheEdgeOnItsBorders) {
    // The screen is scaled by 1080 / 768 = 1.40625 and becomes 1440 pixels wide, which leaves 240
    // pixels, about 171 logical ones, on each side. The fill is expected 500 wide and 1536 high,
    // well past the bar, so here its size does not follow the desktop's.
    FullScreenOn(1920, 1080);
    std::vector<QUAD> quads = DrawnQuads();
    EXPECT_EQ(m->m_side_stripes, 1);
    EXPECT_TRUE(Has(quads, {-500, 0, 0, 1536})) << "fill left of the screen";
    EXPECT_TRUE(Has(quads, {1024, 0, 1524, 1536})) << "fill right of it";
    // The golden stripe straddles the border, half over the bar and half over the screen, and its
    // size comes from the loaded texture, so new art does not break the test. Unlike the fill it
    // ends at 768.
    const float edge = static_cast<float>(m->m_golden_stripe->m_texture->m_width) / 2;
    EXPECT_TRUE(Has(quads, {-edge, 0, edge, 768})) << "edge centred on x 0";
    EXPECT_TRUE(Has(quads, {1024 - edge, 0, 1024 + edge, 768})) << "edge centred on x 1024";

    // 1280 x 1024 shows the screen at 1.25 with bars of 32 pixels, 25.6 logical pixels, above and below.
    FullScreenOn(1280, 1024);
    quads = DrawnQuads();
    EXPECT_EQ(m->m_top_bottom_stripes, 1);
    // The expected depth is the bar rounded up plus one more pixel: 25.6 gives 26, then 27, so the
    // fill ends at 768 + 27 = 795. The portrait case below follows the same sum, 527 + 1 = 528.
    EXPECT_TRUE(Has(quads, {0, 768, 1024, 795})) << "fill below";
    EXPECT_TRUE(Has(quads, {0, -27, 1024, 0})) << "fill above";
    const float band = static_cast<float>(m->m_golden_stripe->m_texture->m_height) / 2;
    EXPECT_TRUE(Has(quads, {0, -band, 1024, band}));
    EXPECT_TRUE(Has(quads, {0, 768 - band, 1024, 768 + band}));

    // A portrait desktop: bars of 395 pixels at scale 0.75 are 527 logical pixels deep.
    FullScreenOn(768, 1366);
    quads = DrawnQuads();
    EXPECT_TRUE(Has(quads, {0, 768, 1024, 1296})) << "fill below";
    EXPECT_TRUE(Has(quads, {0, -528, 1024, 0})) << "fill above";
}

TEST_F(FrameOverlayTest, AWindowShowsBarsOnlyWhenItIsNotOfTheScreensShape) {
    // Starting from a desktop that needs bars above and below makes the zero expected in
    // m_top_bottom_stripes a result of leaving full screen, not just the value of a fresh manager.
    FullScreenOn(1280, 1024);
    m->m_profile->m_full_screen = 0;
    m->ApplyPlayerOptions();
    EXPECT_TRUE(DrawnQuads().empty()) << "a window of the logical size has no bars";
    EXPECT_EQ(m->m_top_bottom_stripes, 0);
    // The width still fits at scale 1, so the 1000 - 768 = 232 spare pixels are split into 116
    // above and 116 below, and the fill is expected one pixel deeper, 117.
    m_window->Resize(1024, 1000);  // the window manager makes the window taller
    ::g_window->PumpMessages();
    const std::vector<QUAD> quads = DrawnQuads();
    EXPECT_TRUE(Has(quads, {0, 768, 1024, 885})) << "fill below";
    EXPECT_TRUE(Has(quads, {0, -117, 1024, 0})) << "fill above";
}

TEST_F(FrameOverlayTest, TheChosenCursorIsDrawnWithItsCornerOnTheMouse) {
    m->m_profile->m_full_screen = 0;
    m->m_profile->m_custom_cursor = 1;
    MouseAt(300, 200);
    const std::vector<QUAD> quads = DrawnQuads();
    // A window of the logical size has no bars, so the cursor must be the only quad, and its first
    // corner can be read without searching.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].left, 300);
    EXPECT_FLOAT_EQ(quads[0].top, 200);
    m->m_profile->m_custom_cursor = 0;
    EXPECT_TRUE(DrawnQuads().empty());
}

TEST_F(FrameOverlayTest, ThePauseMenuHandlersAskTheQuestionsThePlayScreenAnswers) {
    // The pause menu's handlers are static and take a single integer, so the manager travels as
    // its own address.
    const auto manager = reinterpret_cast<uintptr_t>(m);
    MAHJONG_GAME_MANAGER::OnPauseReplay(manager);
    EXPECT_EQ(m->m_message_box->m_text, m->m_txt_game_dlg_restart);
    EXPECT_EQ(m->m_message_box->m_is_question, 1);
    // Hidden between the two handlers, so the second question is put to a closed box and its text
    // cannot be left over from the first.
    m->m_message_box->Hide();
    MAHJONG_GAME_MANAGER::OnPauseMainMenu(manager);
    EXPECT_EQ(m->m_message_box->m_text, m->m_txt_title_dlg_exit_confirm);
    m->m_message_box->Hide();

    MAHJONG_GAME_MANAGER::OnPauseOptions(manager);
    EXPECT_TRUE(m->m_is_options_open);
    // Cleared by hand because no update runs here that would close the options; the tutorials
    // handler then starts with them shut.
    m->m_is_options_open = false;
    MAHJONG_GAME_MANAGER::OnPauseTutorials(manager);
    EXPECT_TRUE(m->m_is_help_open);
    m->m_is_help_open = false;
}

TEST_F(FrameOverlayTest, DeveloperKeysDoNothingWithoutTheSwitch) {
    m->m_screen = SCREEN_PACKS;
    const KOV::i32 score = m->m_profile->m_totalscore;
    // The same keys that act in the tests below, on a screen where they are allowed, so the
    // missing switch is the one thing that can hold them back.
    DebugKeys({'P', 'M', 'H', 'X'});
    EXPECT_EQ(GetMahjongConsts().is_fps_on, 0);
    EXPECT_EQ(m->m_profile->m_totalscore, score);
    EXPECT_TRUE(m->m_is_hud_visible);
}

TEST_F(FrameOverlayTest, ProgressKeysChangeTheProfileOffTheProtectedScreensAndEndTheHandlingOnThem) {
    GetMahjongConsts().is_cheats_on = 1;
    // The key under test is handled ahead of H. On a protected screen it ends the handling, so H
    // is never reached: M on the title adds nothing and the HUD stays visible, while M on the
    // packs adds 100000 and H still hides the HUD.
    const struct {
        const char* name;
        GAME_SCREEN screen;
        KOV::u32 key;
        KOV::i32 score_added;
        float xp_added;
        bool hud_toggled;  // H is released in the same update
    } cases[] = {
        {"score on the packs", SCREEN_PACKS, 'M', 100000, 0, true},
        {"score on the title", SCREEN_TITLE, 'M', 0, 0, false},
        {"experience on the levels", SCREEN_LEVELS, 'X', 0, 5, true},
        {"experience on the players", SCREEN_PLAYERS, 'X', 0, 0, false},
        {"experience in a comic", SCREEN_INTRO_COMIC, 'X', 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m->m_screen = c.screen;
        m->m_is_hud_visible = true;
        // Cleared before each case, since a gain in experience raises it and the expectation is
        // that a gain in score does not.
        m->m_check_rank_trophies = false;
        // The saved profile is read before and after as well as the live one, so a gain that stays
        // in memory and never reaches the file fails the case.
        const PLAYER_PROFILE before = SavedProfile();
        const KOV::i32 score = m->m_profile->m_totalscore;
        const float xp = m->m_profile->m_xp;
        DebugKeys({c.key, 'H'});
        EXPECT_EQ(m->m_profile->m_totalscore, score + c.score_added);
        EXPECT_FLOAT_EQ(m->m_profile->m_xp, xp + c.xp_added);
        EXPECT_EQ(m->m_check_rank_trophies, c.xp_added > 0);
        EXPECT_EQ(!m->m_is_hud_visible, c.hud_toggled);
        const PLAYER_PROFILE after = SavedProfile();
        EXPECT_EQ(after.m_totalscore, before.m_totalscore + c.score_added) << "saved at once";
        EXPECT_FLOAT_EQ(after.m_xp, before.m_xp + c.xp_added);
    }
}

TEST_F(FrameOverlayTest, OOpensTheLevelsOfThePackOnItsScreenAndEveryPackElsewhereWithoutSaving) {
    GetMahjongConsts().is_cheats_on = 1;
    PLAYER_PROFILE& profile = *m->m_profile;
    m->m_screen = SCREEN_LEVELS;
    // m_pack counts from 1 while the profile's arrays count from 0, so pack 3 is
    // m_level_results[2], and m_pack_unlocked[3] is the pack after it. O fills the first 19 of its
    // 20 levels, and with the last one still open the next pack stays locked.
    m->m_pack = 3;
    DebugKeys({'O'});
    for (int level = 0; level < LEVELS_PER_PACK; ++level)
        EXPECT_EQ(profile.m_level_results[2][static_cast<std::size_t>(level)], level < 19 ? 1 : 0) << "level " << level + 1;
    EXPECT_EQ(profile.m_pack_unlocked[3], 0);

    m->m_screen = SCREEN_PACKS;
    DebugKeys({'O'});
    for (std::size_t pack = 0; pack < PACK_COUNT; ++pack) {
        EXPECT_EQ(profile.m_pack_unlocked[pack], 1);
        EXPECT_EQ(profile.m_level_results[pack][19], 1);
        // The profile has room for PACK_COUNT packs, but the loaded game may hold fewer, and only
        // a loaded pack has a button to check.
        if (pack < m->m_packs.size()) {
            EXPECT_EQ(m->m_packs[pack]->m_button->m_state, KOV::BUTTON_NORMAL);
        }
    }
    EXPECT_EQ(SavedProfile().m_pack_unlocked[5], 0) << "nothing is saved";

    m->m_screen = SCREEN_PLAY;
    // The press on the packs screen unlocked everything, so the flags are wiped to make an
    // unlocking during play visible. Unlike M and X on a protected screen, an ignored O lets the
    // handling go on to H.
    profile.m_pack_unlocked.fill(0);
    m->m_is_hud_visible = true;
    DebugKeys({'O', 'H'});
    EXPECT_EQ(profile.m_pack_unlocked[0], 0) << "not during play";
    EXPECT_FALSE(m->m_is_hud_visible) << "and the keys after it still work";
}

TEST_F(FrameOverlayTest, JSilencesTheMusicUntilKStartsTheNextTrack) {
    if (g_music_player == nullptr || g_music_player->m_tracks.empty()) GTEST_SKIP() << "no music in this data set";
    GetMahjongConsts().is_cheats_on = 1;
    m->m_screen = SCREEN_PACKS;
    // Music is started here and confirmed by the ASSERT below, so the null m_current after J is
    // the work of J. The second J covers the case where there is no current track to stop.
    g_music_player->PlayNextTrack();
    ASSERT_NE(g_music_player->m_current, nullptr);
    DebugKeys({'J'});
    EXPECT_EQ(g_music_player->m_current, nullptr);
    DebugKeys({'J'});
    EXPECT_EQ(g_music_player->m_current, nullptr) << "a second J finds nothing to stop";
    DebugKeys({'K'});
    EXPECT_NE(g_music_player->m_current, nullptr);
}

TEST_F(FrameOverlayTest, PSwitchesTheRatesAndTheirPrintIsWhite) {
    GetMahjongConsts().is_cheats_on = 1;
    // In a window of the logical size without a custom cursor the overlay draws nothing, so any
    // quad found after P belongs to the printed rates, and the empty list at the end shows that
    // they are gone.
    m->m_profile->m_full_screen = 0;
    m->m_profile->m_custom_cursor = 0;
    m->m_screen = SCREEN_PACKS;
    DebugKeys({'P'});
    EXPECT_EQ(GetMahjongConsts().is_fps_on, 1);
    const std::vector<QUAD> quads = DrawnQuads();
    EXPECT_FALSE(quads.empty());
    for (const KOV::KC_VERTEX& v : m->m_font->m_page->m_vertices) EXPECT_EQ(v.color, 0xFFFFFFFFu);
    DebugKeys({'P'});
    EXPECT_EQ(GetMahjongConsts().is_fps_on, 0);
    EXPECT_TRUE(DrawnQuads().empty());
}
