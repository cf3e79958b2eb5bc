// The screen tour of the campaign's end: a player who has won every level but the last plays the
// last level of the last pack by clicking its pairs, leaves its level-complete panel, is shown the
// final comic once, and comes back to the packs screen; the comic is not shown a second time.
#include "game_run.h"
#include "tour.h"
#include "tour_steps.h"

#include "shell/game_manager.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/button.h>
#include <kov/sprite.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using tour::ClickAt;
using tour::Driver;
using tour::Game;
using tour::OnScreen;
using tour::Plain;
using tour::Reach;
using tour::Shown;

namespace fs = std::filesystem;

constexpr int kLastPack = 6;
constexpr int kLastLevel = 20;

using e2e::PlayersFile;
using e2e::ReadText;

// The game's own template with one player, "eve", who has seen the intro comic, has every pack
// open at the top rank and one star on every level but the last of the last pack.
void PrepareTheLastLevel(const fs::path& app_data) {
    std::string file = ReadText(fs::path(KOV_TEST_SOURCE_DIR) / "data" / "config" / "default_player.xml");
    const std::string empty_last = "lpname=\"\"";
    file.replace(file.find(empty_last), empty_last.size(), "lpname=\"eve\"");
    std::string levels;
    for (int pack = 1; pack <= kLastPack; ++pack)
        for (int level = 1; level <= kLastLevel; ++level)
            if (pack != kLastPack || level != kLastLevel)
                levels += " lvl" + std::to_string(pack) + std::to_string(level) + "=\"1\"";
    file +=
        "<player name=\"eve\" totalscore=\"90000\" tileset=\"2\" count_change_title=\"0\" money=\"9000\" "
        "XP=\"119\""
        " rank=\"5\" ability_slots=\"1\" bonus_slots=\"1\" totaltilesremoved=\"0\" totalbonusused=\"0\""
        " custom_cursor=\"false\" full_screen=\"false\" sound_volume=\"1\" music_volume=\"1\""
        " seen_start_comics=\"true\" DoTilesShadowing=\"false\" seen_end_comics=\"false\" "
        "tutorial_show=\"false\""
        " lastlevel=\"20\" lastpack=\"6\" sessionscount=\"3\">\n"
        "\t<bonuses slot1=\"2\" slot2=\"0\" slot3=\"0\"/>\n\t<abilities slot1=\"3\" slot2=\"0\" "
        "slot3=\"0\"/>\n"
        "\t<trophies/>\n\t<packs id1=\"\" id2=\"\" id3=\"\" id4=\"\" id5=\"\" id6=\"\"/>\n"
        "\t<levels" +
        levels + "/>\n\t<levels_info/>\n</player>\n";
    fs::create_directories(PlayersFile(app_data).parent_path());
    std::ofstream(PlayersFile(app_data)) << file;
}

constexpr const char* kPart = "f";  // after the play tour's parts

// Boxes the way to the level may open (a rank's trophy on the packs screen) are closed with Enter.
void CloseBoxes() {
    for (int i = 0; i < 8 && (Shown(Game().m_message_box) || Shown(Game().m_trophy_box)); ++i)
        tour::CloseBoxWithEnter();
}

void TitleToPacks() {
    Reach([] { return OnScreen(SCREEN_TITLE); }, "the title screen");
    ClickAt(Game().m_play_button, "Play");  // the intro comic was seen: straight to the packs
    Reach([] { return OnScreen(SCREEN_PACKS) || Shown(Game().m_trophy_box) || Shown(Game().m_message_box); },
          "the packs", 3000);
    CloseBoxes();
}

void PacksToTheLastLevel() {
    MAHJONG_GAME_MANAGER& g = Game();
    Reach([] { return OnScreen(SCREEN_PACKS); }, "the packs at rest", 3000);
    if (g.m_packs.size() < kLastPack) throw tour::ABORT{"fewer packs than six"};
    ClickAt(g.m_packs[kLastPack - 1]->m_button, "the last pack");
    Reach([] { return OnScreen(SCREEN_LEVELS); }, "the last pack's levels");
    // The levels open on the page of the next level to play; the last level is on the second.
    if (g.m_page != 2) ClickAt(g.m_page_arrow, "the levels' arrow");
    Reach([] { return Game().m_page == 2; }, "the second levels page");
    ClickAt(g.m_level_buttons[kLastLevel - 1], "the last level");
    Reach([] { return OnScreen(SCREEN_GOAL_PANEL) && Game().m_is_panel_shown; },
          "the last level's goal panel");
    ClickAt(g.m_panel_ok, "Play");
    Reach([] { return OnScreen(SCREEN_PLAY); }, "the last level");
}

// The final comic: its picture, particles, caption and next button; keys do not leave it.
void FinalComic() {
    tour::DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    d.WaitFor([] { return OnScreen(SCREEN_FINAL_COMIC); }, "the final comic", 3000);
    d.WaitFor([] { return Game().m_fade.m_active == 0; }, "the final comic revealed");
    // The fireworks spread; nothing judged depends on it: they fly above the caption and the button.
    d.Step(120);
    d.Visit(Plain("final_comic"));
    // Only its next button leaves it, at any opacity.
    d.Key(SDL_SCANCODE_ESCAPE);
    d.Key(SDL_SCANCODE_RETURN);
    // The panel slide that play left standing does not run here.
    d.WaitFor([] { return e2e::InputTaken() && Game().m_fade.m_active == 0; },
              "the keys taken by the final comic");
    EXPECT_TRUE(OnScreen(SCREEN_FINAL_COMIC) && g.m_requested_screen == SCREEN_FINAL_COMIC)
        << "a key left the final comic";
    d.Visit(Plain("final_comic_later"));
    ClickAt(g.m_comic_next_button, "the comic's next button");
    d.WaitFor([] { return Game().m_requested_screen == SCREEN_PACKS; }, "the final comic's end");
    EXPECT_NE(ReadText(PlayersFile(Driver().AppData())).find("seen_end_comics=\"true\""), std::string::npos)
        << "the comic is not recorded as seen when its end begins";
    Reach([] { return OnScreen(SCREEN_PACKS) || Shown(Game().m_trophy_box) || Shown(Game().m_message_box); },
          "the packs after the final comic", 3000);
    CloseBoxes();
    Reach([] { return OnScreen(SCREEN_PACKS); }, "the packs after the final comic at rest", 3000);
    EXPECT_EQ(g.m_board, nullptr) << "the last level's board outlived the comic";
    d.Visit(Plain("packs_after_the_end"));
}

// Once seen, the last level's panel leads to the packs screen instead.
void NoSecondComic() {
    tour::DRIVER& d = Driver();
    PacksToTheLastLevel();
    tour::WinLevelThroughBoxes();
    Reach([] { return OnScreen(SCREEN_LEVEL_COMPLETE) && Game().m_is_panel_shown; }, "the panel again");
    ClickAt(Game().m_panel_ok, "the panel's OK");
    d.WaitFor([] { return OnScreen(SCREEN_PACKS) || OnScreen(SCREEN_FINAL_COMIC); },
              "the way out of the panel", 3000);
    EXPECT_TRUE(OnScreen(SCREEN_PACKS)) << "the final comic was shown a second time";
}

void Ending() {
    tour::DRIVER& d = Driver();
    TitleToPacks();
    PacksToTheLastLevel();
    d.Visit(Plain("last_level"));
    const int pairs = tour::WinLevelThroughBoxes();
    EXPECT_GT(pairs, 0);
    Reach([] { return OnScreen(SCREEN_LEVEL_COMPLETE) && Game().m_is_panel_shown; },
          "the last level's panel");
    d.Visit(tour::OnPanel("last_level_complete", Game().m_complete_panel));
    d.Key(SDL_SCANCODE_RETURN);  // Enter confirms the panel as its OK does
    FinalComic();
    NoSecondComic();
}

}  // namespace

TEST(TourTest, TheLastLevelWonLeadsThroughTheFinalComicToThePacksOnce) {
    KOV_SKIP_WITHOUT_DISPLAY();
    tour::RunTour(kPart, Ending, PrepareTheLastLevel);
}
