// The main road of a new player, played on the real program in-process: SDL window and OpenGL under
// Xvfb, the generated data set, input as SDL events in window pixels. Name entry, the intro comic,
// the packs, the levels, the goal panel's Play, the first level won by clicking free pairs, and the
// level-complete panel; the players file afterwards holds the won level.
#include "game_run.h"
#include "tour.h"
#include "tour_steps.h"

#include "core/board.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using tour::ClickAt;
using tour::Driver;
using tour::Game;
using tour::OnScreen;
using tour::Reach;
using tour::Shown;

constexpr const char* kName = "ann";  // typed without Shift, as the input state shapes letters

// What the road saw, for the test to judge after the program ended.
struct ROAD {
    int pairs_clicked = 0;
    double play_lit = 0, complete_lit = 0;
};
ROAD s_road;

double LitShare() {
    return e2e::LitShare(Driver().Capture().pixels);
}

// The name typed a letter an update, as a person types, and the intro comic paged through.
void NameAndComic() {
    tour::NameTheFirstPlayer(false);
    tour::IntroComic(false);
}

void ToTheFirstLevel() {
    MAHJONG_GAME_MANAGER& g = Game();
    Reach([] { return OnScreen(SCREEN_PACKS); }, "the packs", 3000);
    if (g.m_packs.empty()) throw tour::ABORT{"no packs to choose"};
    ClickAt(g.m_packs.front()->m_button, "the first pack");
    Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels");
    ClickAt(g.m_level_buttons[0], "the first level");
    Reach([] { return OnScreen(SCREEN_GOAL_PANEL) && Game().m_is_panel_shown; }, "the goal panel");
    // Play counts once the tutorial's first tip has come to rest.
    Driver().WaitFor(
        [] {
            return Game().m_is_tutorial_on == 0 ||
                   (Game().m_tutorial_step >= 1 && Game().m_tutorial_slide.m_active == 0);
        },
        "the tutorial's first tip");
    ClickAt(g.m_panel_ok, "Play");
    Reach([] { return OnScreen(SCREEN_PLAY); }, "the play screen");
    if (g.m_is_tutorial_on != 0) {  // the tutorial is skipped: its question answered yes
        ClickAt(g.m_tutorial_skip, "the tutorial's skip");
        Reach([] { return Game().IsTutorialSkipAsked(); }, "the skip question");
        Driver().Key(SDL_SCANCODE_RETURN);
        Reach([] { return !Shown(Game().m_message_box) && Game().m_is_tutorial_on == 0; },
              "the tutorial skipped");
    }
}

void Road() {
    NameAndComic();
    ToTheFirstLevel();
    s_road.play_lit = LitShare();
    s_road.pairs_clicked = tour::WinLevelThroughBoxes();
    Reach([] { return OnScreen(SCREEN_LEVEL_COMPLETE); }, "the level-complete panel");
    s_road.complete_lit = LitShare();
}

}  // namespace

// The road a new player takes, driven by real window events: a name typed letter by letter, the
// intro comic, the packs, the levels, the goal panel's Play and the first level won pair by pair.
TEST(MainRoadTest, ANewPlayerNamesThemselfAndWinsTheFirstLevelByClickingItsPairs) {
    KOV_SKIP_WITHOUT_DISPLAY();
    Driver().m_describe = tour::Describe;
    Driver().m_part = "road";  // where it stopped, if it does, without taking a tour part's name
    const int result = Driver().Run(Road);

    EXPECT_EQ(result, -100500);
    EXPECT_GT(s_road.pairs_clicked, 0);
    EXPECT_GT(s_road.play_lit, 0.5) << "the level's room and board are not drawn";
    EXPECT_GT(s_road.complete_lit, 0.5) << "the level-complete panel shows a black screen";
    // The players file holds the player, and the first level of the first pack won with a star.
    const std::string players = e2e::ReadText(e2e::PlayersFile(Driver().AppData()));
    pugi::xml_document file;
    ASSERT_TRUE(file.load_string(players.c_str())) << players;
    const pugi::xml_node player = file.find_child_by_attribute("player", "name", kName);
    ASSERT_TRUE(player) << players;
    EXPECT_GE(player.child("levels").attribute("lvl11").as_int(0), 1)
        << "the won level is not kept: " << players;
}
