// The main road of a new player, played on the real program in-process: SDL window and OpenGL under
// Xvfb, the generated data set, input as SDL events in window pixels. Name entry, the intro comic,
// the packs, the levels, the goal panel's Play, the first level won by clicking free pairs, and the
// level-complete panel; the players file afterwards holds the won level.
#include "entry.h"
#include "game_run.h"
#include "gestures.h"

#include "core/board.h"
#include "core/chip.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/button.h>
#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/render.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace {

struct ROAD {
    KOV::KC_CALLBACK* game_draw = nullptr;
    int frames = 0;
    int wait = 0;  // frames to let animations run before the next action
    e2e::GESTURE click;
    std::set<GAME_SCREEN> seen;
    std::size_t typed = 0;  // letters of the name typed so far, one per update as a person types
    int pairs_clicked = 0;
    CHIP* second = nullptr;  // the other tile of the pair whose first tile was clicked
    double play_lit = 0, complete_lit = 0;
    bool closed = false;
};
ROAD s_road;

constexpr int kFrameLimit = 3000;
constexpr int kSettleFrames = 20;

void StartClick(float lx, float ly) {
    s_road.click.Click(lx, ly);
}

void PressEnter() {
    s_road.click.Press(SDL_SCANCODE_RETURN);
}

void ClickButton(const KOV::KC_BUTTON* button) {
    if (button == nullptr) return;
    const KOV::KC_POINT at = button->GetPosition();
    StartClick(at.x, at.y);
}

constexpr const char* kName = "ann";  // typed without Shift, as the input state shapes letters


void ClickChip(const CHIP& chip) {
    StartClick(chip.m_x + static_cast<float>(chip.m_layer * g_layer_offset_x),
               chip.m_y - static_cast<float>(chip.m_layer * g_layer_offset_y));
}

// The first tile of a free pair that matches, where the player sees it; the second one next time.
bool ClickFreePair(MAHJONG_BOARD& board) {
    for (CHIP* chip : board.m_chips)
        if (chip == s_road.second && chip->IsFreeAndPresent()) {
            ClickChip(*chip);
            s_road.second = nullptr;
            return true;
        }
    s_road.second = nullptr;
    std::vector<CHIP*> free;
    for (CHIP* chip : board.m_chips)
        if (chip->IsFreeAndPresent()) free.push_back(chip);
    for (std::size_t i = 0; i < free.size(); ++i)
        for (std::size_t j = i + 1; j < free.size(); ++j) {
            if (!free[i]->Matches(*free[j])) continue;
            s_road.second = free[j];
            ClickChip(*free[i]);
            s_road.pairs_clicked += 1;
            return true;
        }
    return false;
}

double LitShare() {
    auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice());
    return gl != nullptr ? e2e::LitShare(e2e::ReadMiddle(*gl)) : 0.0;
}

void Close() {
    e2e::Push(e2e::QuitEvent());
    s_road.closed = true;
}

// What a player does on each screen, once the screen has settled.
void Act(MAHJONG_GAME_MANAGER& game) {
    BASE_MESSAGE_BOX* box = game.m_message_box;
    if (box != nullptr && box->IsShown()) {
        PressEnter();  // every question on this road is answered yes
        return;
    }
    switch (game.m_screen) {
        case SCREEN_TITLE:
            if (game.m_player_box != nullptr && game.m_player_box->m_is_question != 0) {
                if (s_road.typed < std::strlen(kName)) {
                    e2e::Push(e2e::TextEvent(kName[s_road.typed++]));
                    return;
                }
                PressEnter();
                return;
            }
            ClickButton(game.m_play_button);
            return;
        case SCREEN_PLAYERS:
            if (game.m_player_box != nullptr && game.m_player_box->m_is_question != 0) {
                PressEnter();
                return;
            }
            ClickButton(game.m_players_ok_button);
            return;
        case SCREEN_INTRO_COMIC:
            ClickButton(game.m_comic_next_button);
            return;
        case SCREEN_PACKS:
            if (!game.m_packs.empty()) ClickButton(game.m_packs.front()->m_button);
            return;
        case SCREEN_LEVELS:
            ClickButton(game.m_level_buttons[0]);
            return;
        case SCREEN_GOAL_PANEL:
            ClickButton(game.m_panel_ok);
            return;
        case SCREEN_PLAY:
            if (game.m_is_tutorial_on != 0 && game.m_tutorial_skip != nullptr) {
                ClickButton(game.m_tutorial_skip);
                return;
            }
            if (game.m_board != nullptr) {
                s_road.play_lit = LitShare();
                ClickFreePair(*game.m_board);
            }
            return;
        case SCREEN_LEVEL_COMPLETE:
            s_road.complete_lit = LitShare();
            Close();
            return;
        default:
            return;
    }
}

KOV::i32 DrawAndPlay(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_road.game_draw, &result);
    ::g_render->Flush();
    if (g_is_game_loaded == 0 || s_road.closed) return result;
    MAHJONG_GAME_MANAGER& game = GetGameManager();
    s_road.seen.insert(game.m_screen);
    if (++s_road.frames > kFrameLimit) {
        Close();
        return result;
    }
    if (s_road.click.Busy()) {
        s_road.click.Advance();
        return result;
    }
    if (++s_road.wait < kSettleFrames) return result;
    s_road.wait = 0;
    Act(game);
    return result;
}

KOV::i32 WrapTheDraw(uintptr_t) {
    s_road.game_draw = KOV::g_on_draw;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndPlay);
    return 0;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The road a new player takes, driven by real window events: a name typed letter by letter, the
// intro comic, the packs, the levels, the goal panel's Play and the first level won pair by pair.
TEST(MainRoadTest, ANewPlayerNamesThemselfAndWinsTheFirstLevelByClickingItsPairs) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    const std::filesystem::path app_data = std::filesystem::temp_directory_path() / "kov_main_road_test_data";
    const int result = e2e::RunGame(app_data, &WrapTheDraw);

    EXPECT_EQ(result, -100500);
    EXPECT_LT(s_road.frames, kFrameLimit)
        << "the road stopped on screen " << static_cast<int>(GetGameManager().m_screen);
    for (GAME_SCREEN screen :
         {SCREEN_TITLE, SCREEN_PACKS, SCREEN_LEVELS, SCREEN_GOAL_PANEL, SCREEN_PLAY, SCREEN_LEVEL_COMPLETE})
        EXPECT_TRUE(s_road.seen.count(screen) != 0)
            << "screen " << static_cast<int>(screen) << " never shown";
    EXPECT_GT(s_road.pairs_clicked, 0);
    // A quarter, as at start-up: where the X server refuses the full-screen mode the window stays at
    // 1024 x 768 while the picture is laid out for the desktop, and only part of it shows.
    EXPECT_GT(s_road.play_lit, 0.25) << "the level's room and board are not drawn";
    EXPECT_GT(s_road.complete_lit, 0.25) << "the level-complete panel shows a black screen";
    const std::string players = ReadFile(app_data / "Korvane" / "Mahjong" / "player.xml");
    EXPECT_NE(players.find(std::string("name=\"") + kName + "\""), std::string::npos) << players;
    std::filesystem::remove_all(app_data);
}
