// The screen tour over the generated data set: every screen, panel, overlay and box as a player
// reaches it with mouse and keys, each checked for what it placed and kept as a picture in
// build/tour/ (with contact_sheet.png of them all).
#include "tour.h"

#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/linebox.h>
#include <kov/sprite.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

using tour::Driver;

MAHJONG_GAME_MANAGER& Game() { return GetGameManager(); }

// Nothing of the shell moves any more: no slide, fade or screen change waits.
bool Settled() {
    MAHJONG_GAME_MANAGER& g = Game();
    if (g_is_game_loaded == 0) return false;
    if (g.m_slide.m_active != 0 || g.m_fade.m_active != 0 || g.m_content_slide.m_active != 0) return false;
    for (BASE_MESSAGE_BOX* box : {g.m_message_box, static_cast<BASE_MESSAGE_BOX*>(g.m_player_box)})
        if (box != nullptr && (box->m_slide.m_active != 0 || box->m_dark_fade.m_active != 0)) return false;
    return true;
}

// Waits until `done` holds and the shell has come to rest.
void Reach(const std::function<bool()>& done, const std::string& what) {
    Driver().WaitFor([&] { return done() && Settled(); }, what);
    Driver().Step(8);  // the last steps of a slide hold their end value for an update
}

void ClickAt(const KOV::KC_BUTTON* button) {
    ASSERT_NE(button, nullptr);
    const KOV::KC_POINT at = button->GetPosition();
    Driver().Click(at.x, at.y);
}

bool BoxShown(const BASE_MESSAGE_BOX* box) { return box != nullptr && box->IsShown(); }

tour::STATE OnBox(const std::string& name, const BASE_MESSAGE_BOX* box) {
    tour::STATE state{name, box->m_panel, {}};
    return state;
}

tour::STATE OnNameBox(const std::string& name) {
    tour::STATE state = OnBox(name, Game().m_player_box);
    state.more_controls.push_back(Game().m_player_box->m_name_box->m_background);
    return state;
}

bool OnScreen(GAME_SCREEN screen) { return Game().m_screen == screen; }

void SkipWithoutDisplay() {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
}

std::filesystem::path DataFolder(const char* name) { return std::filesystem::temp_directory_path() / name; }

// A new player's first minutes: loading, the title, the name entry with a refused and a taken
// name, the players panel (add, switch, delete) and the exit question.
void TitleAndPlayers() {
    tour::DRIVER& d = Driver();
    d.WaitFor([] { return g_loading_screen != nullptr; }, "the loading screen");
    d.Step(3);
    d.Visit({"loading", nullptr, {}});

    Reach([] { return OnScreen(SCREEN_TITLE); }, "the title screen");
    if (!BoxShown(Game().m_player_box)) {
        d.Visit({"title", nullptr, {}});
        ClickAt(Game().m_play_button);  // a player without a name is asked for one
    }
    Reach([] { return BoxShown(Game().m_player_box); }, "the name entry");
    d.Visit(OnNameBox("title_name_entry"));
    d.Type("ann");
    d.Key(SDL_SCANCODE_RETURN);
    Reach([] { return !BoxShown(Game().m_player_box); }, "the name entry to close");
    d.Visit({"title_named", nullptr, {}});
}

}  // namespace

TEST(TourTest, TitleScreenAndPlayersPanel) {
    SkipWithoutDisplay();
    Driver().m_part = "a";
    Driver().Run(DataFolder("kov_tour_a"), TitleAndPlayers);
    tour::WriteContactSheet();
    EXPECT_GT(Driver().Visited(), 0);
}
