// The update order around the screens and the work of screen changes, on the loaded game.
#include "game/shell/shell_fixture.h"

#include "core/player_profile.h"

#include <kov/button.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <array>
#include <vector>

using kov_test::ShellEngineTest;

namespace {

// Drives the loaded game's manager directly: tests set the current and requested screens and apply
// the change, without waiting for the fades and slides that lead there in play.
class DispatchTest : public ShellEngineTest {
protected:
    void SetUp() override {
        ShellEngineTest::SetUp();
        UseGameData();
        LoadGame();
        m_manager = &GetGameManager();
        // A fade still running from loading would otherwise mix with the one a test expects.
        m_manager->m_fade.m_active = 0;
    }

    // Twenty level buttons of our own, so the test sees every state the screen change sets.
    void MakeLevelButtons() {
        // Taken by reference to the pointer, so the new button replaces the old one in the
        // manager's own array after that one is destroyed.
        for (KOV::KC_BUTTON*& button : m_manager->m_level_buttons) {
            if (button != nullptr) button->Destroy();
            button =
                new KOV::KC_BUTTON(KOV::GetTextureByName("Levels_button.png"), nullptr, KOV::HIT_RECT, 0, 0);
            button->SetPosition(700, 300);
        }
    }

    // Results for the first `finished` levels of pack `pack`, none for the rest.
    void FinishLevels(int pack, int finished) {
        // Packs count from 1 but the table from 0, so pack 2 is row 1.
        auto& results = m_manager->m_profile->m_level_results[static_cast<std::size_t>(pack - 1)];
        for (int level = 0; level < LEVELS_PER_PACK; ++level)
            results[static_cast<std::size_t>(level)] = level < finished ? 2 : NO_RESULT;
    }

    // Applies one change at once, outside Update. The assertion proves the request was accepted
    // and not put off; on failure it leaves only this helper, and the calling test goes on.
    void Change(GAME_SCREEN from, GAME_SCREEN to) {
        m_manager->m_screen = from;
        m_manager->m_requested_screen = to;
        m_manager->ApplyScreenChange();
        ASSERT_EQ(m_manager->m_screen, to);
    }

    MAHJONG_GAME_MANAGER* m_manager = nullptr;
};

}  // namespace

TEST_F(DispatchTest, AnOpenOverlayTakesTheWholeUpdateButTheScreenFadeStillRuns) {
    // Covers each overlay alone, both together and neither; only the last lets the screen
    // underneath run.
    const struct {
        const char* name;
        bool help;
        bool options;
        bool screen_runs;
    } cases[] = {{"help", true, false, false},
                 {"options", false, true, false},
                 {"help over options", true, true, false},
                 {"no overlay", false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager->m_screen = SCREEN_PACKS;
        m_manager->m_requested_screen = SCREEN_PACKS;  // no change waits for the hidden left panel
        m_manager->m_is_help_open = c.help;
        m_manager->m_is_options_open = c.options;
        // Serves as a probe: the screen's own update clears this flag, so finding it still set
        // shows that the overlay kept that update from running.
        m_manager->m_check_rank_trophies = true;
        m_manager->m_fade.Start(m_manager->m_fade_mask, true, 1.0f);
        KOV::SetFrameStep(0.25f);
        EXPECT_EQ(m_manager->Update(), 0);
        // One step of 0.25 must arrive exactly once: 0 would mean the overlay stopped the fade,
        // 0.5 that it was advanced twice.
        EXPECT_FLOAT_EQ(m_manager->m_fade.m_time, 0.25f);
        EXPECT_EQ(m_manager->m_check_rank_trophies, !c.screen_runs);
    }
    m_manager->m_is_help_open = false;
    m_manager->m_is_options_open = false;
}

TEST_F(DispatchTest, EnteringTheLevelsShowsThePageOfTheNextLevelToPlay) {
    MakeLevelButtons();
    m_manager->m_pack = 2;
    // With 12 levels finished, the next to play is 13, which lies on page 2, so the content slides
    // to -0.55 * 1024 = -563.2 and locking starts at 14. With all 20 finished there is no next
    // level, and page 1 is shown with nothing locked.
    const struct {
        int finished;
        int page;
        float slide_to;
        int first_locked;  // 1-based; 21 when none
    } cases[] = {{0, 1, 390, 2}, {3, 1, 390, 5}, {12, 2, -0.55f * 1024, 14}, {20, 1, 390, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finished);
        // Results are written before the change, since entering the levels is what derives the
        // page and the button states from them.
        FinishLevels(2, c.finished);
        Change(SCREEN_PACKS, SCREEN_LEVELS);
        EXPECT_EQ(m_manager->m_page, c.page);
        EXPECT_EQ(m_manager->m_content_slide.m_active, 1);
        EXPECT_FLOAT_EQ(m_manager->m_content_slide.m_from, 700);
        EXPECT_FLOAT_EQ(m_manager->m_content_slide.m_to, c.slide_to);
        for (int level = 1; level <= LEVELS_PER_PACK; ++level) {
            const bool locked = level >= c.first_locked;
            EXPECT_EQ(m_manager->m_level_buttons[level - 1]->m_state,
                      locked ? KOV::BUTTON_DISABLED : KOV::BUTTON_NORMAL)
                << "level " << level;
        }
    }
}

TEST_F(DispatchTest, TheLevelsFadeInFromThePacksButNotBackFromALevel) {
    MakeLevelButtons();
    m_manager->m_pack = 1;
    FinishLevels(1, 1);
    Change(SCREEN_PACKS, SCREEN_LEVELS);
    EXPECT_EQ(m_manager->m_fade.m_active, 1);
    EXPECT_EQ(m_manager->m_fade.m_fade_in, 0);
    // The mask is already opaque when the change returns, before any update, so the new screen
    // does not flash up ahead of the fade.
    EXPECT_EQ(m_manager->m_fade_mask->m_vertices[0].color >> 24, 0xFFu);

    for (GAME_SCREEN from : {SCREEN_GOAL_PANEL, SCREEN_LEVEL_COMPLETE, SCREEN_PLAY}) {
        SCOPED_TRACE(from);
        m_manager->m_fade.m_active = 0;
        // Starting from an opaque mask shows that the change itself clears it; with no fade
        // running, nothing else would, and the levels would stay hidden.
        m_manager->m_fade_mask->SetColor(0xFF000000u);
        MakeLevelButtons();  // the way back rebuilds the menus
        Change(from, SCREEN_LEVELS);
        EXPECT_EQ(m_manager->m_fade.m_active, 0);
        // Checks every corner, as a mask cleared at only some vertices would still show a
        // gradient.
        for (const KOV::KC_VERTEX& v : m_manager->m_fade_mask->m_vertices) EXPECT_EQ(v.color >> 24, 0u);
        EXPECT_EQ(m_manager->m_board, nullptr);
    }
}

// The recording device knows only its own pictures: six rooms of our own, told apart by width.
TEST_F(ShellEngineTest, EachPackShowsItsOwnRoomCentredOnTheScreen) {
    const std::array<const char*, 6> rooms = {"Lotus_room.jpg",   "Crane_room2.jpg",     "Bamboo_room3.jpg",
                                              "Phoenix_room.jpg", "CherryTree_room.jpg", "Dragon_room6.jpg"};
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        // Widths run from 101 for the first room to 106 for the sixth, so a width read back from
        // the sprite names the picture that was loaded.
        const std::vector<std::byte> picture = KOV::MakeFakeImage(static_cast<KOV::u32>(101 + i), 64);
        files.emplace_back(rooms[i],
                           std::string(reinterpret_cast<const char*>(picture.data()), picture.size()));
    }
    StartOwnData(files);
    // A manager of its own is enough here, because the room is picked from the pack number during
    // the screen change and the full game data is not loaded.
    MAHJONG_GAME_MANAGER manager;
    const struct {
        int pack;
        int width;
    } cases[] = {{1, 101}, {2, 102}, {3, 103}, {4, 104}, {5, 105}, {6, 106}, {0, 101}, {7, 101}};
    // Packs 0 and 7 lie outside the six rooms and fall back to the first, width 101.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pack);
        manager.m_pack = c.pack;
        // Set again in every round, because the previous change left the manager on the levels.
        manager.m_screen = SCREEN_PACKS;
        manager.m_requested_screen = SCREEN_LEVELS;
        manager.ApplyScreenChange();
        ASSERT_NE(manager.m_room_back, nullptr);
        EXPECT_EQ(manager.m_room_back->m_width, c.width);
        // Half of the 1024 by 768 screen, whatever the width of the picture.
        EXPECT_EQ(manager.m_room_back->GetPosition().x, 512);
        EXPECT_EQ(manager.m_room_back->GetPosition().y, 384);
    }
}

TEST_F(DispatchTest, BackFromALevelWithMoreMoneyTheLeftPanelCountsUpFromTheOldValues) {
    PLAYER_PROFILE& profile = *m_manager->m_profile;
    // A gain in money or experience alone starts the count, but only on the way to a menu screen.
    // Going back into play starts none, even with both gained.
    const struct {
        const char* name;
        GAME_SCREEN from;
        GAME_SCREEN to;
        int money_before;
        int xp_before;
        float xp_now;
        bool counts;
    } cases[] = {
        {"to the levels", SCREEN_LEVEL_COMPLETE, SCREEN_LEVELS, 200, 20, 30.5f, true},
        {"after the final comic", SCREEN_FINAL_COMIC, SCREEN_PACKS, 200, 20, 30.5f, true},
        {"only experience gained", SCREEN_LEVEL_COMPLETE, SCREEN_LEVELS, 500, 20, 30.5f, true},
        {"nothing gained", SCREEN_LEVEL_COMPLETE, SCREEN_LEVELS, 500, 30, 30.0f, false},
        {"replaying the level", SCREEN_LEVEL_COMPLETE, SCREEN_PLAY, 200, 20, 30.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLevelButtons();
        profile.m_money = 500;
        profile.m_xp = c.xp_now;
        m_manager->m_is_counting_up = false;
        // Before the change these two fields hold the values from before the level; once counting
        // starts they hold the targets instead.
        m_manager->m_count_up_money = c.money_before;
        m_manager->m_count_up_xp = c.xp_before;
        Change(c.from, c.to);
        if (c.counts) {
            EXPECT_TRUE(m_manager->m_is_counting_up);
            // The two sides trade places: the profile drops back to the old 200 so the panel can
            // count up, and the earned 500 waits as the target. Until the count ends, the
            // profile's money is not the real total.
            EXPECT_EQ(profile.m_money, c.money_before);
            EXPECT_EQ(m_manager->m_count_up_money, 500);
            EXPECT_FLOAT_EQ(profile.m_xp, 20.0f);
            // The target is a whole number, so 30.5 is cut to 30.
            EXPECT_EQ(m_manager->m_count_up_xp, 30);
        } else if (c.to != SCREEN_PLAY) {
            EXPECT_FALSE(m_manager->m_is_counting_up);
            EXPECT_EQ(profile.m_money, 500);
        } else {
            EXPECT_FALSE(m_manager->m_is_counting_up);
            // Entering play records the values before the level instead.
            EXPECT_EQ(m_manager->m_count_up_money, 500);
            EXPECT_EQ(m_manager->m_count_up_xp, 30);
        }
    }
}

TEST_F(DispatchTest, LeavingTheTitleFadesTheMaskOutAndSlidesTheLeftPanelIn) {
    // An arbitrary colour with zero alpha: the change must make the mask opaque and leave the
    // other three channels as they were.
    m_manager->m_fade_mask->SetColor(0x00123456u);
    Change(SCREEN_TITLE, SCREEN_PACKS);
    EXPECT_EQ(m_manager->m_fade.m_active, 1);
    EXPECT_EQ(m_manager->m_fade.m_fade_in, 0);
    EXPECT_EQ(m_manager->m_fade_mask->m_vertices[0].color, 0xFF123456u);
    EXPECT_EQ(m_manager->m_slide.m_active, 1);
    // Only the distance is checked, so the panel's resting place can move without breaking the
    // test.
    EXPECT_FLOAT_EQ(m_manager->m_slide.m_to - m_manager->m_slide.m_from, 300);
    EXPECT_FLOAT_EQ(m_manager->m_content_slide.m_to, 475);
}

TEST_F(DispatchTest, ScreensWithoutANumberUpdateAndDrawNothing) {
    // Two values that no screen uses and a negative one: they must pass through update and draw
    // without falling into some screen's code.
    for (int value : {5, 12, -1}) {
        SCOPED_TRACE(value);
        m_manager->m_screen = static_cast<GAME_SCREEN>(value);
        EXPECT_EQ(m_manager->Update(), 0);
        ASSERT_EQ(::g_render->BeginFrame(), 1);
        // Forgotten after the frame has begun, so only calls from Draw and the end of the frame
        // are counted.
        m_device->ForgetCalls();
        m_manager->Draw();
        ::g_render->EndFrame();
        // Counted after the frame ends, which also takes in geometry that is sent to the device
        // only then.
        EXPECT_EQ(m_device->Count(KOV::KC_DEVICE_CALL::DRAW_INDEXED), 0u);
        EXPECT_EQ(m_device->Count(KOV::KC_DEVICE_CALL::DRAW_POINTS), 0u);
    }
}
