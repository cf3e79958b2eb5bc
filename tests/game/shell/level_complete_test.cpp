// The level-complete panel over a real level of the data set: what its start records, the task
// lines and the order of the stars, and the way out to the levels or the packs screen.
#include "game/shell/shell_fixture.h"

#include "core/board.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "shell/message_box.h"

#include <kov/bots.h>
#include <kov/input.h>
#include <kov/render.h>
#include <kov/sprite.h>

#include <string>
#include <vector>

using kov_test::ShellEngineTest;

namespace {

class LevelCompleteTest : public ShellEngineTest {
protected:
    void SetUp() override {
        ShellEngineTest::SetUp();
        UseGameData();
        LoadGame();
        m = &GetGameManager();
        ASSERT_NO_FATAL_FAILURE(kov_test::StartManagerBoard(*m, "pk1lv1.xml"));
        m->CreateLevelButtons();
        m->BuildGoalPanel();
        m->m_screen = SCREEN_PLAY;
        m->m_requested_screen = SCREEN_PLAY;
        m->m_is_panel_shown = true;
        m->m_fade.m_active = 0;
        for (auto& pack : m->m_profile->m_level_results) pack.fill(NO_RESULT);
        KOV::SetFrameStep(0.01f);
    }

    // The level just won, with its tasks and what the run did.
    void Won(int pack, int level, EXTRA_TASK_KIND kind1 = EXTRA_TASK_NONE, int value1 = 0,
             EXTRA_TASK_KIND kind2 = EXTRA_TASK_NONE, int value2 = 0) {
        m->m_pack = pack;
        m->m_level = level;
        m->m_board->m_task1_kind = kind1;
        m->m_board->m_task1_value = value1;
        m->m_board->m_task2_kind = kind2;
        m->m_board->m_task2_value = value2;
        Result(pack, level) = 1;
    }

    KOV::i32& Result(int pack, int level) {
        return m->m_profile
            ->m_level_results[static_cast<std::size_t>(pack - 1)][static_cast<std::size_t>(level - 1)];
    }

    // One update and one drawn frame of the game.
    void Frame() {
        m->Update();
        ASSERT_EQ(KOV::g_render->BeginFrame(), 1);
        m->DrawLevelComplete();
        KOV::g_render->EndFrame();
    }

    // Frames until the panel has slid in.
    void UntilPanelIn() {
        for (int i = 0; i < 1000 && m->m_slide.m_active != 0; ++i) Frame();
        ASSERT_EQ(m->m_complete_panel->GetPosition().y, 768.0f / 2 - 18);
    }

    // The key's byte says "released" for one update.
    void Release(KOV::i32 key) {
        KOV::g_input->m_keys[key] = 255;
        Frame();
        KOV::g_input->m_keys[key] = 0;
    }

    MAHJONG_GAME_MANAGER* m = nullptr;
};

}  // namespace

TEST_F(LevelCompleteTest, TheStartOpensTheNextLevelOnceAndKeepsTheBestScoreInThePlayersFile) {
    const struct {
        const char* name;
        int level;
        bool next_finished;
        KOV::u64 best_before;
        KOV::i32 score;
        std::vector<KOV::i32> queued;
        int last_level;
        KOV::u64 best;
    } cases[] = {
        {"level 7 for the first time", 7, false, 0, 1200, {7}, 8, 1200},
        {"level 7 again", 7, true, 2000, 1200, {}, 3, 2000},
        {"level 20", 20, false, 500, 900, {}, 3, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& pack : m->m_profile->m_level_results) pack.fill(NO_RESULT);
        Won(2, c.level);
        if (c.next_finished) Result(2, c.level + 1) = 2;
        m->m_levels_to_open.clear();
        m->m_profile->m_lastlevel = 3;
        m->m_profile->m_lastpack = 1;
        m->m_profile->m_levels_info.clear();
        if (c.best_before != 0) m->m_profile->SetMaxScore(2, c.level, c.best_before);
        m->m_board->m_hud->m_score = c.score;
        m->m_screen = SCREEN_PLAY;
        m->StartLevelComplete();
        EXPECT_EQ(m->m_screen, SCREEN_LEVEL_COMPLETE);
        EXPECT_EQ(m->m_requested_screen, SCREEN_PLAY);
        EXPECT_EQ(m->m_levels_to_open, c.queued);
        EXPECT_EQ(m->m_profile->m_lastlevel, c.last_level);
        EXPECT_EQ(m->m_profile->m_lastpack, c.queued.empty() ? 1 : 2);
        EXPECT_EQ(m->m_level_score, static_cast<KOV::u64>(c.score));
        EXPECT_EQ(m->m_best_score, c.best);
        EXPECT_EQ(m->m_stars_shown, 1);
        const PLAYER_PROFILE saved(m->m_players_file, m->m_profile->m_name);
        EXPECT_EQ(saved.GetMaxScore(2, c.level), c.best);
        EXPECT_EQ(saved.m_lastlevel, c.last_level);
    }
}

TEST_F(LevelCompleteTest, ATaskLineSetsWhatTheRunDidAgainstTheGoal) {
    const struct {
        EXTRA_TASK_KIND kind;
        int value;
        KOV::f32 elapsed;
        int pairs;
        KOV::i32 score;
        const char* line;
        bool met;
    } cases[] = {
        {EXTRA_TASK_TIME, 120, 95.4f, 0, 0, "01:35 / 02:00", true},
        {EXTRA_TASK_TIME, 120, 120.0f, 0, 0, "02:00 / 02:00", true},
        {EXTRA_TASK_TIME, 120, 120.5f, 0, 0, "02:00 / 02:00", false},
        {EXTRA_TASK_TIME, 6005, 10.0f, 0, 0, "00:10 / 100:05", true},
        {EXTRA_TASK_MOVES, 40, 0, 40, 0, "40 / 40", true},
        {EXTRA_TASK_MOVES, 40, 0, 41, 0, "41 / 40", false},
        {EXTRA_TASK_MONEY, 5000, 0, 0, 5000, "5000 / 5000", true},
        {EXTRA_TASK_MONEY, 5000, 0, 0, 4999, "4999 / 5000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m->m_board->m_elapsed = c.elapsed;
        MAHJONG_BOARD::FormatClock(c.elapsed, m->m_board->m_clock_text);
        m->m_board->m_pairs_removed = c.pairs;
        m->m_board->m_hud->m_score = c.score;
        bool met = !c.met;
        EXPECT_EQ(m->CompleteTaskLine(c.kind, c.value, met), c.line);
        EXPECT_EQ(met, c.met);
    }
}

TEST_F(LevelCompleteTest, EachFinishedPulseRevealsTheNextStarEarnedTaskOneBeforeTaskTwo) {
    const struct {
        const char* name;
        int task1, task2;  // moves allowed; 20 pairs were removed
        std::vector<KOV::i32> reveal;
    } cases[] = {
        {"both met", 30, 40, {1, 2, 3}},
        {"only task 1", 30, 10, {1, 2}},
        {"only task 2: straight to its star", 10, 40, {1, 3}},
        {"neither", 10, 10, {1}},
        {"no extra task", 0, 0, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Won(1, 4, c.task1 != 0 ? EXTRA_TASK_MOVES : EXTRA_TASK_NONE, c.task1,
            c.task2 != 0 ? EXTRA_TASK_MOVES : EXTRA_TASK_NONE, c.task2);
        m->m_board->m_pairs_removed = 20;
        m->m_is_panel_shown = true;
        m->StartLevelComplete();
        std::vector<KOV::i32> reveal = {m->m_stars_shown};
        for (int i = 0; i < 500; ++i) {
            Frame();
            if (m->m_stars_shown != reveal.back()) reveal.push_back(m->m_stars_shown);
        }
        EXPECT_EQ(reveal, c.reveal);
        EXPECT_EQ(m->m_star_blob->Step(), KOV::KC_RESULT_FINISHED);
        // The panel stays until it is confirmed.
        EXPECT_EQ(m->m_screen, SCREEN_LEVEL_COMPLETE);
        EXPECT_EQ(m->m_requested_screen, SCREEN_PLAY);
    }
}

TEST_F(LevelCompleteTest, ConfirmingLeadsToTheLevelsAtOnceOrToThePacksThroughTheBlackMask) {
    const struct {
        const char* name;
        int pack, level;
        KOV::i32 key;
        GAME_SCREEN to;
        bool masked;
    } cases[] = {
        {"a level before the last, Enter", 2, 5, KOV::KEY_RETURN, SCREEN_LEVELS, false},
        {"the last level of a pack, Escape", 3, 20, KOV::KEY_ESCAPE, SCREEN_PACKS, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (m->m_board == nullptr) {
            ASSERT_NO_FATAL_FAILURE(kov_test::StartManagerBoard(*m, "pk1lv1.xml"));
        }
        m->m_board->m_hud->m_slots_back_offset = 0;
        m->m_content_slide.m_active = 0;  // the levels' slide of the case before has long ended in play
        Won(c.pack, c.level);
        m->m_levels_to_open = {4};
        m->m_screen = SCREEN_PLAY;
        m->m_requested_screen = SCREEN_PLAY;
        m->m_is_panel_shown = true;
        m->StartLevelComplete();
        UntilPanelIn();
        Release(c.key);
        EXPECT_EQ(m->m_requested_screen, c.to);
        bool dropped = false;
        KOV::f32 slots_offset = 0;
        for (int i = 0; i < 2000 && m->m_screen == SCREEN_LEVEL_COMPLETE; ++i) {
            dropped = dropped || m->m_board->m_drop_out.m_running != 0;
            slots_offset = m->m_board->m_hud->m_slots_back_offset;
            Frame();
        }
        ASSERT_EQ(m->m_screen, c.to);
        EXPECT_TRUE(dropped);
        EXPECT_EQ(slots_offset, 300.0f);
        // Behind the mask the change ran when it was opaque, and it now fades out over the new screen.
        EXPECT_EQ(m->m_fade_mask->m_vertices[0].color >> 24, c.masked ? 255u : 0u);
        EXPECT_EQ(m->m_fade.m_active != 0 && m->m_fade.m_sprite == m->m_fade_mask && m->m_fade.m_fade_in == 0,
                  c.masked);
        EXPECT_EQ(m->m_board, nullptr);  // the change deletes it
        EXPECT_EQ(m->m_levels_to_open.empty(), c.masked);
    }
}

// The first level can be won under one of the tutorial's tips: the tip leaves with the board. Won
// under the last tip (the ninth tip's pair may be the last golden pair), every tip has been seen and
// the tutorial is off for good in the players file; won earlier, the profile keeps it. And a trophy
// won with the level announces itself over the panel, whose Escape and OK wait for it.
TEST_F(LevelCompleteTest, TheTutorialsTipLeavesAndATrophyBoxOverThePanelKeepsItInPlace) {
    for (const int step : {9, 10}) {
        SCOPED_TRACE(step);
        Won(1, 1);
        m->m_profile->m_tutorial_show = 1;
        m->m_is_tutorial_on = 1;
        m->m_tutorial_step = step;
        m->StartLevelComplete();
        EXPECT_EQ(m->m_is_tutorial_on, 0);
        const bool seen = step == 10;
        EXPECT_EQ(m->m_profile->m_tutorial_show, seen ? 0 : 1);
        EXPECT_NE(PlayersFileText().find(seen ? "tutorial_show=\"false\"" : "tutorial_show=\"true\""),
                  std::string::npos);
    }
    UntilPanelIn();
    if (m->m_trophy_box == nullptr) m->CreateTrophyShelf();
    ASSERT_NE(m->m_trophy_box, nullptr);
    m->AwardTrophy(21);
    for (int i = 0; i < 1000 && m->m_trophy_box->m_slide.m_active != 0; ++i) Frame();
    ASSERT_TRUE(m->m_trophy_box->IsShown());
    Release(KOV::KEY_ESCAPE);
    EXPECT_EQ(m->m_requested_screen, SCREEN_PLAY) << "Escape meant for the trophy box left the panel";
    Release(KOV::KEY_RETURN);  // closes the box alone
    EXPECT_EQ(m->m_requested_screen, SCREEN_PLAY);
    for (int i = 0; i < 1000 && m->m_trophy_box->IsShown(); ++i) Frame();
    Release(KOV::KEY_ESCAPE);
    EXPECT_EQ(m->m_requested_screen, SCREEN_LEVELS);
}

TEST_F(LevelCompleteTest, ConfirmingWhileTheFirstPulseWaitsStopsTheReveal) {
    Won(1, 4, EXTRA_TASK_MOVES, 30, EXTRA_TASK_MOVES, 40);
    m->m_board->m_pairs_removed = 20;
    m->StartLevelComplete();
    UntilPanelIn();
    ASSERT_GT(m->m_star_blob->m_delay_left, 0.0f);
    Release(KOV::KEY_RETURN);
    for (int i = 0; i < 2000 && m->m_screen == SCREEN_LEVEL_COMPLETE; ++i) {
        EXPECT_EQ(m->m_stars_shown, 1);
        Frame();
    }
    EXPECT_EQ(m->m_screen, SCREEN_LEVELS);
}

TEST_F(LevelCompleteTest, AStarShowsItsEarnedHalfOnlyOnceTheRevealHasReachedIt) {
    // A star picture of its own, so its quads can be told from the others in the recorded frame.
    const auto bytes = KOV::MakeFakeImage(40, 20);
    KOV::KC_TEXTURE* star = KOV::g_render->LoadTextureFromMemory(bytes.data(), bytes.size());
    m->m_star->SetTexture(star);
    m->m_star->SetQuadSize(20, 20);
    auto drawn_halves = [&] {
        m_device->ForgetCalls();
        KOV::g_render->BeginFrame();
        m->DrawLevelComplete();
        KOV::g_render->EndFrame();
        std::vector<KOV::f32> lefts;  // the left texture edge of each star quad, in drawing order
        const KOV::KC_DEVICE_TEXTURE* current = nullptr;
        for (const KOV::KC_RECORDED_CALL* call : m_device->CallsExcept({})) {
            if (call->m_call == KOV::KC_DEVICE_CALL::SET_TEXTURE) current = call->m_texture;
            if (call->m_call != KOV::KC_DEVICE_CALL::DRAW_INDEXED || current != star->m_device_texture)
                continue;
            for (std::size_t i = 0; i + 3 < call->m_vertices.size(); i += 4)
                lefts.push_back(call->m_vertices[i].u);
        }
        return lefts;
    };
    const std::vector<KOV::f32> earned_unearned_unearned = {0.0f, 0.5f, 0.5f};
    const std::vector<KOV::f32> earned_earned_unearned = {0.0f, 0.0f, 0.5f};
    Won(1, 4, EXTRA_TASK_MOVES, 30, EXTRA_TASK_MOVES, 10);  // 20 pairs: task 1 met, task 2 not
    m->m_board->m_pairs_removed = 20;
    m->StartLevelComplete();
    EXPECT_EQ(drawn_halves(), earned_unearned_unearned);
    for (int i = 0; i < 500 && m->m_stars_shown < 2; ++i) Frame();
    EXPECT_EQ(drawn_halves(), earned_earned_unearned);
    Won(1, 5);
    m->StartLevelComplete();
    EXPECT_EQ(drawn_halves(), std::vector<KOV::f32>{0.0f});
}
