// The play screen over a real level of the data set: board events become boxes or tutorial steps,
// the board waits while a box shows, and a restart's drop-out ends in the goal panel.
#include "game/shell/shell_fixture.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/input.h>
#include <kov/render.h>
#include <kov/services.h>

#include <string>
#include <utility>
#include <vector>

using kov_test::ShellEngineTest;

namespace {

// Checks the play screen over the first level of the game's data: which box or tutorial step
// follows a board event, what goes on under a box, and what an answer does to the level. The
// fixture loads and starts the board, puts its tiles at rest and makes play both the current and
// the requested screen. Tests then set the board's state by hand and step UpdatePlay, or hand a
// question's text to ApplyPlayAnswer as its answer. Others draw into a recording device and count
// or measure the vertices, and the last one drives the ad delegate and the board directly.
class PlayScreenTest : public ShellEngineTest {
protected:
    void SetUp() override {
        ShellEngineTest::SetUp();
        UseGameData();
        LoadGame();
        m = &GetGameManager();
        m->m_pack = 1;
        m->m_level = 1;
        m->m_board = new MAHJONG_BOARD(m->m_profile->m_tileset, m->m_profile, 0, 0, m->m_board_dark_layer);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a board
        // without a level.
        ASSERT_TRUE(m->m_board->LoadLevel("pk1lv1.xml"));
        m->m_board->StartLevel(1, 1);
        // Without this the tiles would still be dropping in during the first updates of each test.
        m->m_board->SnapChipsToRest();
        m->m_screen = SCREEN_PLAY;
        m->m_requested_screen = SCREEN_PLAY;
        m->m_is_tutorial_on = 0;
        // The loops of up to 2000 updates below thus cover at most 20 seconds of game time.
        KOV::SetFrameStep(0.01f);
    }

    // Messages and questions share one box but have a flag each, so both are asked.
    bool BoxShows() const {
        return m->m_message_box->m_is_message != 0 || m->m_message_box->m_is_question != 0;
    }

    // The board finds no free pair this update.
    void NoPairs(bool shuffle_ready) {
        // Set by hand instead of playing down to a dead end; call it right before the update that
        // should notice.
        m->m_board->m_available_pairs = 0;
        m->m_board->m_is_shuffle_ready = shuffle_ready ? 1 : 0;
    }

    MAHJONG_GAME_MANAGER* m = nullptr;
};

}  // namespace

// With a shuffle ready, the tutorial keeps the box away at steps 3 and 7 but not at step 4.
// Without a shuffle it is kept away at step 5. Outside the tutorial the box shows in both
// situations, with a text that depends on the shuffle.
TEST_F(PlayScreenTest, NoMovesShowTheirMessageUnlessTheTutorialGuidesThePlayer) {
    const struct {
        const char* name;
        bool shuffle_ready;
        bool tutorial;
        int step;
        bool box;
    } cases[] = {
        {"no shuffle", false, false, 0, true},
        {"shuffle ready", true, false, 0, true},
        {"no shuffle in the tutorial", false, true, 5, false},
        {"shuffle ready at tutorial step 3", true, true, 3, false},
        {"shuffle ready at tutorial step 7", true, true, 7, false},
        {"shuffle ready at another tutorial step", true, true, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m->m_message_box->Hide();
        // An open box makes the board wait, so one left from the case before would hide what this
        // case does. The flags are cleared along with hiding the box.
        m->m_message_box->m_is_message = 0;
        m->m_message_box->m_is_question = 0;
        m->m_is_tutorial_on = c.tutorial ? 1 : 0;
        m->m_tutorial_step = c.step;
        NoPairs(c.shuffle_ready);
        m->UpdatePlay();
        EXPECT_EQ(BoxShows(), c.box);
        if (c.box) {
            EXPECT_EQ(m->m_message_box->m_text, c.shuffle_ready ? m->m_txt_game_dlg_no_moves_shuffle
                                                                : m->m_txt_game_dlg_no_moves_no_shuffle);
        }
    }
}

// A trophy won with the last pair comes first; the no-moves box follows once it has been closed.
TEST_F(PlayScreenTest, NoMovesWaitForTheTrophyBoxToClose) {
    // The trophy box comes with the shelf, which may not have been built yet on the way straight
    // into a level.
    if (m->m_trophy_box == nullptr) m->CreateTrophyShelf();
    ASSERT_NE(m->m_trophy_box, nullptr);
    m->AwardTrophy(21);
    ASSERT_TRUE(m->m_trophy_box->IsShown());
    NoPairs(true);
    m->UpdatePlay();
    EXPECT_FALSE(BoxShows()) << "the no-moves box lies under the trophy box";
    // Clearing the flag stands for the player's click. NoPairs is not called again: the lack of
    // pairs has outlasted the wait and raises the box in the next update.
    m->m_trophy_box->m_is_message = 0;  // closed
    m->UpdatePlay();
    EXPECT_TRUE(BoxShows());
}

// Both times are read after the drop-out has started. Five updates later the clock has to be where
// it was, while the drop-out has moved on.
TEST_F(PlayScreenTest, WhileABoxShowsTheBoardWaitsButItsDropOutGoesOn) {
    m->m_message_box->ShowQuestion(m->m_txt_game_dlg_restart, 512, 384);
    ASSERT_TRUE(BoxShows());
    m->m_board->StartDropOut();
    const float elapsed = m->m_board->m_elapsed;
    const float drop = m->m_board->m_drop_out.m_time;
    for (int i = 0; i < 5; ++i) m->UpdatePlay();
    EXPECT_FLOAT_EQ(m->m_board->m_elapsed, elapsed) << "the level's clock ran under the box";
    EXPECT_GT(m->m_board->m_drop_out.m_time, drop);
}

// A drop-out together with a request for the goal panel is what a restart looks like to
// UpdatePlay. The 42 seconds are far above what a newly dealt level can show, so a clock under one
// second means the level was started again.
TEST_F(PlayScreenTest, WhenARestartsDropOutEndsTheLevelIsDealtAgainOnTheGoalPanel) {
    m->m_board->StartDropOut();
    m->m_requested_screen = SCREEN_GOAL_PANEL;
    m->m_board->m_elapsed = 42;
    for (int i = 0; i < 2000 && m->m_screen == SCREEN_PLAY; ++i) m->UpdatePlay();
    EXPECT_EQ(m->m_screen, SCREEN_GOAL_PANEL);
    EXPECT_FALSE(m->m_board->m_chips.empty());
    EXPECT_LT(m->m_board->m_elapsed, 1.0f) << "the level started again";
}

// Here the request stays at play and only the tile set flag is raised. When the drop-out ends, the
// flag is cleared and a drop-in starts, with no visit to the goal panel.
TEST_F(PlayScreenTest, ANewTileSetDropsTheSameDealInAgain) {
    std::vector<TILE_FACE> faces;
    // The faces are copied in the order of the tiles, so the comparison at the end covers the
    // order of the deal as well as its contents.
    for (const CHIP* chip : m->m_board->m_chips) faces.push_back(chip->m_face);
    m->m_board->StartDropOut();
    m->m_is_tile_set_changed = 1;
    for (int i = 0; i < 2000 && m->m_is_tile_set_changed != 0; ++i) m->UpdatePlay();
    EXPECT_EQ(m->m_is_tile_set_changed, 0);
    EXPECT_EQ(m->m_screen, SCREEN_PLAY);
    EXPECT_EQ(m->m_board->m_drop_in.m_running, 1);
    std::vector<TILE_FACE> after;
    for (const CHIP* chip : m->m_board->m_chips) after.push_back(chip->m_face);
    EXPECT_EQ(after, faces);
}

TEST_F(PlayScreenTest, TheExitQuestionsOkLeavesThroughTheGoalPanelToTheLevels) {
    m->m_is_tutorial_on = 1;
    // An answer is recognised by the text of the question it belongs to, so the same string that
    // was shown has to be passed in.
    m->ApplyPlayAnswer(m->m_txt_title_dlg_exit_confirm);
    EXPECT_EQ(m->m_is_tutorial_on, 0);
    EXPECT_EQ(m->m_screen, SCREEN_GOAL_PANEL);
    EXPECT_EQ(m->m_requested_screen, SCREEN_LEVELS);
    EXPECT_EQ(m->m_slide.m_active, 1);
    // A slide from a place to itself moves nothing. It serves as a clock that holds the goal panel
    // screen for the length of the fade before the levels come.
    EXPECT_FLOAT_EQ(m->m_slide.m_from, m->m_slide.m_to);
    EXPECT_FLOAT_EQ(m->m_slide.m_duration, g_fade_in_out_time);
}

// The tutorial is on after a restart only when the profile still wants it shown and the level is
// the first of the first pack; it then begins again at step 0. Level 1-2 and level 2-1 each miss
// one half of that condition and switch it off.
TEST_F(PlayScreenTest, ARestartDropsTheTilesAndSwitchesTheTutorialOnOnlyForTheFirstLevel) {
    const struct {
        const char* name;
        bool no_moves;  // the no-moves message rather than the replay question
        int pack;
        int level;
        bool tutorial_shown;
        bool tutorial_after;
    } cases[] = {
        {"replay of 1-1", false, 1, 1, true, true},           {"no moves on 1-1", true, 1, 1, true, true},
        {"replay of 1-2", false, 1, 2, true, false},          {"replay of 2-1", false, 2, 1, true, false},
        {"tutorial already seen", false, 1, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m->m_pack = c.pack;
        m->m_level = c.level;
        m->m_profile->m_tutorial_show = c.tutorial_shown ? 1 : 0;
        // Starting with the tutorial on and at step 6 makes both outcomes visible: being switched
        // off, and being taken back to step 0.
        m->m_is_tutorial_on = 1;
        m->m_tutorial_step = 6;
        m->m_requested_screen = SCREEN_PLAY;
        // Cleared so that a running drop-out is the work of this case's answer.
        m->m_board->m_drop_out.m_running = 0;
        m->m_board->m_available_pairs = 5;
        m->ApplyPlayAnswer(c.no_moves ? m->m_txt_game_dlg_no_moves_no_shuffle : m->m_txt_game_dlg_restart);
        EXPECT_EQ(m->m_board->m_drop_out.m_running, 1);
        EXPECT_EQ(m->m_requested_screen, SCREEN_GOAL_PANEL);
        EXPECT_EQ(m->m_screen, SCREEN_PLAY) << "the goal panel comes when the tiles are gone";
        EXPECT_EQ(m->m_is_tutorial_on != 0, c.tutorial_after);
        if (c.tutorial_after) {
            EXPECT_EQ(m->m_tutorial_step, 0);
        }
        // The no-moves answer overwrites the pair count with 100, away from the 0 that reports a
        // dead end; a plain replay leaves the 5 set above.
        EXPECT_EQ(m->m_board->m_available_pairs, c.no_moves ? 100 : 5);
    }
}

TEST_F(PlayScreenTest, OkOnTheShuffleMessageShufflesWithoutARestart) {
    PLAYER_BONUS* shuffle = nullptr;
    // Taken by reference, so the pointer leads to the profile's own bonus and not to a copy.
    for (PLAYER_BONUS& bonus : m->m_profile->m_bonuses) {
        if (bonus.id == BONUS_TOSSCHIPS) shuffle = &bonus;
    }
    ASSERT_NE(shuffle, nullptr);
    shuffle->charge = shuffle->recover;  // fully charged
    // A hint pair is found first, so that its absence afterwards shows the answer has dropped it.
    m->m_board->FindHintPair();
    m->ApplyPlayAnswer(m->m_txt_game_dlg_no_moves_shuffle);
    EXPECT_EQ(m->m_board->m_hint_a, nullptr);
    EXPECT_EQ(m->m_board->m_hud->m_bonus_slot.m_button->m_state, KOV::BUTTON_DISABLED);
    EXPECT_EQ(m->m_board->m_available_pairs, 100);
    EXPECT_EQ(m->m_requested_screen, SCREEN_PLAY);
    // The answer only marks the shuffle as pending, and the request stays at play, so the level is
    // not dealt again.
    EXPECT_EQ(m->m_board->m_is_shuffle_pending, 1);
}

// A level won by its last pair and left while the leftover tiles still fly off keeps what its
// panel would have kept: the best score and the next level, in the players file too.
TEST_F(PlayScreenTest, AWonLevelLeftDuringTheLeftoverFlightsKeepsItsBestScoreAndOpensTheNextLevel) {
    const struct {
        const char* name;
        int level;
        bool won;
        void (*leave)(MAHJONG_GAME_MANAGER&);
    } cases[] = {
        {"the pause menu's exit", 1, true,
         [](MAHJONG_GAME_MANAGER& g) { g.ApplyPlayAnswer(g.m_txt_title_dlg_exit_confirm); }},
        {"the pause menu's replay", 2, true,
         [](MAHJONG_GAME_MANAGER& g) { g.ApplyPlayAnswer(g.m_txt_game_dlg_restart); }},
        {"the game's end", 3, true, [](MAHJONG_GAME_MANAGER&) { GameExit(0); }},
        {"the exit from a level not won", 4, false,
         [](MAHJONG_GAME_MANAGER& g) { g.ApplyPlayAnswer(g.m_txt_title_dlg_exit_confirm); }},
    };
    // With the pack's results emptied, a level that was not won must still report a best score of
    // 0.
    m->m_profile->m_level_results[0].fill(NO_RESULT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager keeps a plain pointer to its board, so the old one is freed before the next
        // is put in its place.
        delete m->m_board;
        m->m_board = new MAHJONG_BOARD(m->m_profile->m_tileset, m->m_profile, 0, 0, m->m_board_dark_layer);
        ASSERT_TRUE(m->m_board->LoadLevel("pk1lv" + std::to_string(c.level) + ".xml"));
        m->m_board->StartLevel(1, c.level);
        m->m_board->SnapChipsToRest();
        m->m_level = c.level;
        m->m_screen = SCREEN_PLAY;
        m->m_requested_screen = SCREEN_PLAY;
        m->m_levels_to_open.clear();
        m->m_board->m_hud->SetScore(700);
        if (c.won) {
            // What the board and the play screen do when the last pair lands.
            m->m_board->FinishLevel();
            m->m_board->ScoreLeftoverChips();
        }
        // At 0.01 s each this is 0.3 s, short enough that leftover tiles remain, which the next
        // line makes sure of.
        for (int i = 0; i < 30; ++i) m->UpdatePlay();
        ASSERT_FALSE(m->m_board->m_chips.empty()) << "the leftover tiles are still on the board";
        ASSERT_EQ(m->m_screen, SCREEN_PLAY);
        // Read just before leaving, so it includes whatever was added to the 700 in the meantime.
        const auto score = static_cast<KOV::u64>(m->m_board->m_hud->GetScore());

        c.leave(*m);
        // Read anew from the players file, which proves the result was written out and not only
        // kept in memory.
        const PLAYER_PROFILE saved(m->m_players_file, m->m_profile->m_name);
        for (const PLAYER_PROFILE* profile : {static_cast<const PLAYER_PROFILE*>(m->m_profile), &saved}) {
            EXPECT_EQ(profile->GetMaxScore(1, c.level), c.won ? score : 0u);
            // After level 1 is won the last level is 2. The level 4 case is not won and must not
            // move it to 5; it still stands at 4 from the win before.
            EXPECT_EQ(profile->m_lastlevel == c.level + 1, c.won);
        }
        // The list holds the number of the level that was won, not of the one to be opened.
        EXPECT_EQ(m->m_levels_to_open, c.won ? std::vector<KOV::i32>{c.level} : std::vector<KOV::i32>{})
            << "the levels screen opens the next level";
        // In the third case this is the second exit in a row, and the level must still be listed
        // once.
        GameExit(0);  // the game ends too, after a replay still over the won board
        EXPECT_EQ(m->m_levels_to_open.size(), c.won ? 1u : 0u) << "the next level opens once";
    }
}

TEST_F(PlayScreenTest, AnyOtherAnswerChangesNothing) {
    m->ApplyPlayAnswer(L"some other question");
    EXPECT_EQ(m->m_screen, SCREEN_PLAY);
    EXPECT_EQ(m->m_requested_screen, SCREEN_PLAY);
    EXPECT_EQ(m->m_board->m_drop_out.m_running, 0);
}

TEST_F(PlayScreenTest, HintFramesStandOverTheHintedTilesAndPulseWhileTheTutorialIsOff) {
    m->m_board->m_hint_period = 5;
    // Play is entered from the goal panel through ApplyScreenChange, so that the frame picture is
    // there for the checks below.
    m->m_screen = SCREEN_GOAL_PANEL;
    m->m_requested_screen = SCREEN_PLAY;
    m->ApplyScreenChange();
    ASSERT_NE(m->m_tile_frame, nullptr);
    const float width = static_cast<float>(g_tile_width + 6 * g_layer_offset_x);
    const float height = static_cast<float>(g_tile_height + 4 * g_layer_offset_y);

    m->m_board->FindHintPair();
    const CHIP* a = m->m_board->m_hint_a;
    const CHIP* b = m->m_board->m_hint_b;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(::g_render->BeginFrame(), 1);
    // Forgotten after the frame has begun, so the record holds nothing but what the hint frames
    // draw.
    m_device->ForgetCalls();
    m->DrawHintFrames();
    ::g_render->EndFrame();
    std::vector<KOV::KC_VERTEX> corners;  // the first corner of each frame's quad
    for (const KOV::KC_RECORDED_CALL* call : m_device->Calls(KOV::KC_DEVICE_CALL::DRAW_INDEXED)) {
        // A quad has four vertices, and both frames may share one draw call or have one each;
        // stepping by four finds them either way.
        for (std::size_t i = 0; i + 3 < call->m_vertices.size(); i += 4)
            corners.push_back(call->m_vertices[i]);
        ASSERT_GE(call->m_vertices.size(), 4u);
        // Vertices 0 and 2 are opposite corners, so their distance in x is the frame's width.
        EXPECT_FLOAT_EQ(call->m_vertices[2].x - call->m_vertices[0].x, width);
    }
    ASSERT_EQ(corners.size(), 2u);
    // Each frame is shifted up and to the right by its tile's layer, one layer more up.
    auto anchor_x = [](const CHIP* chip) {
        return chip->m_x + static_cast<float>(chip->m_layer * g_layer_offset_x);
    };
    auto anchor_y = [](const CHIP* chip) {
        return chip->m_y - static_cast<float>((chip->m_layer + 1) * g_layer_offset_y);
    };
    // Only the distance between the two frames is compared, so an offset that both frames share
    // cancels out.
    EXPECT_FLOAT_EQ(corners[1].x - corners[0].x, anchor_x(b) - anchor_x(a));
    EXPECT_FLOAT_EQ(corners[1].y - corners[0].y, anchor_y(b) - anchor_y(a));
    EXPECT_GT(height, 0.0f);

    m->m_tile_frame_fade.m_active = 0;
    m->m_tile_frame_fade.m_fade_in = 0;
    m->m_is_tutorial_on = 1;
    m->UpdateHintFrames();
    EXPECT_EQ(m->m_tile_frame_fade.m_active, 0) << "the tutorial's own frames hold still";
    m->m_is_tutorial_on = 0;
    // The fade direction was set to 0 above, so the first pulse fades in and each later one turns
    // the direction round: 1, 0, 1.
    for (int fade_in : {1, 0, 1}) {
        m->m_tile_frame_fade.Finish();
        // Marks the previous pulse as over, since a new one is awaited only after the last has
        // ended.
        m->m_tile_frame_fade.m_active = 0;
        m->UpdateHintFrames();
        EXPECT_EQ(m->m_tile_frame_fade.m_active, 1);
        EXPECT_EQ(m->m_tile_frame_fade.m_fade_in, fade_in);
        EXPECT_FLOAT_EQ(m->m_tile_frame_fade.m_duration, GetMahjongConsts().ability_show_tip_flickering);
    }
}

TEST_F(PlayScreenTest, ThePlayScreenDrawsTheHudOnlyWhenItIsVisibleAndTheGoalPanelAlways) {
    // Counts the vertices of one whole frame. The goal panel itself is kept hidden, so the counts
    // of the two screens differ by nothing but the HUD.
    auto vertices_drawn = [this](GAME_SCREEN screen, bool hud_visible) {
        m->m_screen = screen;
        m->m_is_hud_visible = hud_visible;
        m->m_is_panel_shown = false;
        EXPECT_EQ(::g_render->BeginFrame(), 1);
        m_device->ForgetCalls();
        m->Draw();
        ::g_render->EndFrame();
        std::size_t count = 0;
        for (const KOV::KC_RECORDED_CALL* call : m_device->Calls(KOV::KC_DEVICE_CALL::DRAW_INDEXED)) {
            count += call->m_vertices.size();
        }
        return count;
    };
    const std::size_t with_hud = vertices_drawn(SCREEN_PLAY, true);
    const std::size_t without_hud = vertices_drawn(SCREEN_PLAY, false);
    EXPECT_GT(without_hud, 0u) << "the room and the board";
    EXPECT_GT(with_hud, without_hud);
    // The goal panel screen draws as much with the HUD flag off as play does with it on, so it
    // ignores the flag.
    EXPECT_EQ(vertices_drawn(SCREEN_GOAL_PANEL, false), with_hud);
    m->m_is_hud_visible = true;
}

namespace {

// An ad provider as an outside service would register it: it only notes what it is asked for.
class NOTING_AD_WRAPPER : public KIAdWrapper {
public:
    bool Init(KCPropertyMap*) override { return true; }
    void LoadAd(KOV::i32 kind, const std::string& location) override { m_loads.emplace_back(kind, location); }
    std::vector<std::pair<KOV::i32, std::string>> m_loads;
};

}  // namespace

// Only the rewarded provider refills the bonus, enables its button and asks for one more ad. The
// ready flag depends on the button's place as well: moved 40 to the right, the bonus is refilled
// and the button enabled, but the flag stays 0.
TEST_F(PlayScreenTest, ARewardedAdRefillsTheShuffleAndReadiesItsButtonOnlyFromItsProvider) {
    KIAdDelegate* delegate = KCAdManager::Instance().m_delegate;
    ASSERT_NE(delegate, nullptr) << "the game installs its delegate at start";
    NOTING_AD_WRAPPER ads;
    // The manager keeps the address of this local object, so the entry has to be erased again
    // before the test ends.
    KCAdManager::Instance().m_wrappers[AD_PROVIDER_UNITYADS] = &ads;
    PLAYER_BONUS& shuffle = m->m_profile->m_bonuses[1];
    KOV::KC_BUTTON* button = m->m_board->m_hud->m_bonus_slot.m_button;
    const float rest_x = button->GetPosition().x;
    const struct {
        const char* name;
        KOV::i32 provider;
        float button_x;
        bool refilled;
        int ready;
    } cases[] = {
        {"another provider", AD_PROVIDER_ADMOB, rest_x, false, 0},
        {"the rewarded provider", AD_PROVIDER_UNITYADS, rest_x, true, 1},
        {"the button away from its place", AD_PROVIDER_UNITYADS, rest_x + 40, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shuffle.charge = 0;
        button->SetDisabled();
        button->SetPosition(c.button_x, button->GetPosition().y);
        m->m_board->m_is_shuffle_ready = 0;
        ads.m_loads.clear();
        delegate->OnAdReward(c.provider, 1);
        EXPECT_EQ(shuffle.charge, c.refilled ? shuffle.recover : 0);
        EXPECT_EQ(button->m_state, c.refilled ? KOV::BUTTON_NORMAL : KOV::BUTTON_DISABLED);
        EXPECT_EQ(m->m_board->m_is_shuffle_ready, c.ready);
        EXPECT_EQ(ads.m_loads.size(), c.refilled ? 1u : 0u) << "the next ad is prepared";
        if (!ads.m_loads.empty()) {
            EXPECT_EQ(ads.m_loads[0], std::make_pair(KOV::i32{2}, std::string()));
        }
    }
    // The last case left the button 40 away from its place.
    button->SetPosition(rest_x, button->GetPosition().y);
    KCAdManager::Instance().m_wrappers.erase(AD_PROVIDER_UNITYADS);

    // With a ready shuffle the player's click on the bonus button now shuffles.
    m->m_board->SnapChipsToRest();
    KOV::g_input->m_mouse_x = static_cast<KOV::i32>(rest_x);
    KOV::g_input->m_mouse_y = static_cast<KOV::i32>(button->GetPosition().y);
    KOV::i32 event = 0;
    // Over the button, pressed, released: a click needs an update for each. The event is
    // overwritten every time, so the one checked is that of the release.
    for (const KOV::u8 key : {KOV::u8{0}, KOV::u8{1}, KOV::u8{255}}) {
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = key;
        event = m->m_board->Update();
    }
    // The input is shared, so the button is not left in its released state.
    KOV::g_input->m_keys[KOV::KEY_LBUTTON] = 0;
    EXPECT_EQ(event, BOARD_EVENT_BONUS_USED);
}
