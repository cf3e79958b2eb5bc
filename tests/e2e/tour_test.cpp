// The screen tour over the generated data set: every screen, panel, overlay and box as a player
// reaches it with mouse and keys, each checked for what it placed and kept as a picture in
// build/tour/ (with contact_sheet.png of them all).
#include "game_run.h"
#include "tour_steps.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/music_player.h"
#include "core/pause_menu.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"
#include "shell/options_slider.h"
#include "shell/pack_entry.h"

#include <kov/button.h>
#include <kov/linebox.h>
#include <kov/progress.h>
#include <kov/sprite.h>
#include <kov/window.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

using namespace tour;

// ---- the title screen, the name entry and the players panel ----

// The players panel's highlight stands on `name`'s row.
bool Highlighted(const wchar_t* name) {
    // Rows are compared by y alone, because the highlight carries no name of its own. The first
    // entry with this name decides the answer.
    for (const MAHJONG_GAME_MANAGER::PLAYER_ENTRY& entry : Game().m_player_entries)
        if (entry.m_name == name)
            return Game().m_player_highlight->GetPosition().y == entry.m_delete_button->GetPosition().y;
    // No row has this name, so a wait on it keeps waiting until its limit.
    return false;
}

// Starts on the title screen with "ann" as the one player and returns there, which is where
// ExitQuestion picks up. The row count goes from 1 to 2 with "bob" and back to 1 after the delete,
// and the waits below rely on those exact counts.
void PlayersPanel() {
    tour::DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    ClickAt(g.m_players_button, "Players");
    Reach([] { return OnScreen(SCREEN_PLAYERS); }, "the players panel");
    d.Visit(OnPanel("players", g.m_players_panel));

    ClickAt(g.m_add_player_button, "the add button");
    Reach([] { return Shown(Game().m_player_box); }, "the panel's name entry");
    // This is the name the first player already has, typed on purpose to bring up the notice. The
    // box stays open after it, so the name must be erased before "bob" is typed, or the two would
    // run together.
    d.Type("ann");
    d.Key(SDL_SCANCODE_RETURN);
    Reach([] { return Game().m_player_box->m_is_name_taken != 0; }, "the taken name's notice");
    d.Visit(OnNameBox("players_name_taken"));
    EraseName();
    d.Type("bob");
    ClickAt(g.m_player_box->m_ok_button, "OK");
    // Both halves are needed: the box closing does not show that a player was added, and the new
    // row does not show that the box has gone from over the panel.
    Reach([] { return !Shown(Game().m_player_box) && Game().m_player_entries.size() == 2; },
          "the second row");
    d.Visit(OnPanel("players_added", g.m_players_panel));

    // The point comes from the text printed in the last frame, so it has to be looked up after the
    // panel has come to rest with both rows in it.
    const KOV::KC_POINT ann = TextAt(L"ann");
    d.Click(ann.x, ann.y);  // switch to the first player
    Reach([] { return Highlighted(L"ann"); }, "the highlight on ann's row");
    d.Visit(OnPanel("players_switched", g.m_players_panel));

    // The entries are read again here rather than held from before, since the list has grown since
    // the panel was opened.
    ClickAt(g.m_player_entries.back().m_delete_button, "the delete button");
    Reach([] { return Shown(Game().m_player_box); }, "the delete question");
    d.Visit(OnBox("players_delete_question", g.m_player_box));
    d.Key(SDL_SCANCODE_RETURN);
    Reach([] { return !Shown(Game().m_player_box) && Game().m_player_entries.size() == 1; },
          "the row deleted");

    // The panel has two ways out, its OK and Escape. Each is tried from a freshly opened panel and
    // has to end on the title screen.
    ClickAt(g.m_players_ok_button, "the panel's OK");
    Reach([] { return OnScreen(SCREEN_TITLE); }, "the title after the panel's OK");
    ClickAt(g.m_players_button, "Players");
    Reach([] { return OnScreen(SCREEN_PLAYERS); }, "the players panel again");
    d.Key(SDL_SCANCODE_ESCAPE);  // acts like OK
    Reach([] { return OnScreen(SCREEN_TITLE); }, "the title after Escape in the panel");
    d.Visit(Plain("title_named"));
}

// Tries the three answers to the exit question. The two that keep the program running, Escape and
// Cancel, come first, since nothing can be clicked once OK has been taken.
void ExitQuestion() {
    tour::DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    ClickAt(g.m_quit_button, "Quit");
    Reach([] { return Shown(Game().m_player_box); }, "the exit question");
    d.Visit(OnBox("title_exit_question", g.m_player_box));
    d.Key(SDL_SCANCODE_ESCAPE);
    Reach([] { return !Shown(Game().m_player_box); }, "the exit question closed by Escape");
    ClickAt(g.m_quit_button, "Quit");
    Reach([] { return Shown(Game().m_player_box); }, "the exit question again");
    ClickAt(g.m_player_box->m_second_button, "Cancel");
    Reach([] { return !Shown(Game().m_player_box); }, "the exit question closed by Cancel");
    ClickAt(g.m_quit_button, "Quit");
    Reach([] { return Shown(Game().m_player_box); }, "the exit question once more");
    // The click is passed in as a function so that ExpectEnd can watch for the program's end while
    // the click is being handled. This has to stay the last step of its tour part.
    EXPECT_TRUE(d.ExpectEnd([&] { ClickAt(g.m_player_box->m_ok_button, "OK"); }))
        << "OK on the exit question does not end the program";
}

void TitleAndPlayers() {
    tour::DRIVER& d = Driver();
    // WaitFor is used instead of Reach, which would also wait for the shell to come to rest, while
    // this screen has to be caught while it is still up.
    d.WaitFor([] { return g_loading_screen != nullptr; }, "the loading screen");
    d.Step(3);
    d.Visit(Plain("loading"));
    NameTheFirstPlayer(true);
    PlayersPanel();
    ExitQuestion();
}

// ---- the menus: comic, packs, left panel, options, credits, help, trophies, levels ----

// The share of pixels two pictures of the screen differ in.
double ChangedShare(const PICTURE& a, const PICTURE& b) {
    // Pictures of different sizes, or an empty one, count as unchanged. This avoids a division by
    // zero and makes a caller that expects a change fail instead of pass.
    if (a.pixels.size() != b.pixels.size() || a.Empty()) return 0.0;
    std::size_t changed = 0;
    // The mask leaves out the top byte, so only the lower 24 bits count. 0xFF102030 against
    // 0x00102030 is no change, while 0xFF102030 against 0xFF102031 is one changed pixel.
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        changed += ((a.pixels[i] ^ b.pixels[i]) & 0x00FFFFFFu) != 0 ? 1u : 0u;
    // Without the casts this would be an integer division, giving 0 for anything short of a full
    // change. With them, 50 changed pixels of 1000 give 0.05.
    return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

// What the options act on, as the game has it.
struct OPTIONS_SEEN {
    float sound = 0, music = 0;
    bool own_cursor = false, full_screen = false;
};

// Returns plain copies, so a snapshot taken before the options are touched keeps its values. The
// full-screen state comes from the window, the other three from the current player's profile.
OPTIONS_SEEN SeenOptions() {
    const PLAYER_PROFILE& p = *Game().m_profile;
    return {p.m_sound_volume, p.m_music_volume, p.m_custom_cursor != 0, ::g_window->m_full_screen != 0};
}

// Both sliders dragged down and both checkboxes clicked, then the options closed: the volumes are
// set where they play, the cursor and the window's mode switched, and the players file says so.
void ExpectOptionsTook(const OPTIONS_SEEN& before) {
    const OPTIONS_SEEN now = SeenOptions();
    // The comparison is strict, so the volumes must start above their lowest value for a drag down
    // to show.
    EXPECT_LT(now.sound, before.sound) << "the sound slider dragged down left the volume";
    EXPECT_LT(now.music, before.music) << "the music slider dragged down left the volume";
    // Without a sound bank there is nothing to compare, and the check is passed over. The music
    // check below also needs MUSIC to be on in the constants.
    if (g_sound_bank != nullptr) {
        EXPECT_FLOAT_EQ(g_sound_bank->m_volume, now.sound) << "the effects play at another volume";
    }
    if (g_music_player != nullptr && GetMahjongConsts().MUSIC != 0) {
        EXPECT_FLOAT_EQ(g_music_player->m_volume, now.music) << "the music plays at another volume";
    }
    // One click flips a checkbox, so the test asks for a difference and does not depend on which
    // way it stood at first.
    EXPECT_NE(now.own_cursor, before.own_cursor) << "the cursor checkbox did not switch the cursor";
    // SDL_QUERY only asks for the cursor's state without changing it. The system cursor must be
    // visible exactly when the game's own cursor is off.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE, !now.own_cursor)
        << "the system cursor is not as chosen";
    EXPECT_NE(now.full_screen, before.full_screen) << "the full-screen checkbox did not switch the mode";
    auto* sdl = dynamic_cast<KOV::KC_SDL_WINDOW*>(::g_window->GetBackend());
    if (sdl != nullptr) {
        // SDL's desktop full-screen flag contains the SDL_WINDOW_FULLSCREEN bit, so either kind of
        // full screen passes this test.
        EXPECT_EQ((SDL_GetWindowFlags(sdl->GetSdlWindow()) & SDL_WINDOW_FULLSCREEN) != 0, now.full_screen)
            << "the window is not in the mode the game says";
    }
    pugi::xml_document file;
    // A failed ASSERT leaves only this function. OptionsAndCredits carries on after it with the
    // options' second opening.
    ASSERT_TRUE(file.load_file(e2e::PlayersFile(Driver().AppData()).c_str()));
    const pugi::xml_node player = file.find_child_by_attribute("player", "name", "ann");
    ASSERT_TRUE(player) << "ann is not in the players file";
    // A missing attribute reads as -1, which is far from a volume of 0 or more and so fails. The
    // tolerance leaves room for rounding in the file: 0.43 saved for 0.434 differs by 0.004 and
    // passes.
    EXPECT_NEAR(player.attribute("sound_volume").as_float(-1), now.sound, 0.01);
    EXPECT_NEAR(player.attribute("music_volume").as_float(-1), now.music, 0.01);
    EXPECT_STREQ(player.attribute("custom_cursor").value(), now.own_cursor ? "true" : "false");
    EXPECT_STREQ(player.attribute("full_screen").value(), now.full_screen ? "true" : "false");
}

// Runs over the packs screen and leaves the changed options in force, so Help, Trophies and
// FirstLevel go on with the lowered volumes and the switched cursor and window mode.
void OptionsAndCredits() {
    tour::DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    ClickAt(g.m_options_button, "the options button");
    Reach([] { return Game().m_is_options_open; }, "the options");
    auto options = [&](const std::string& name) {
        STATE state = OnPanel(name, g.m_options_panel);
        // A slider is its bar; the knob rides on it.
        for (OPTIONS_SLIDER* slider : {g.m_sound_slider, g.m_music_slider})
            state.more_controls.push_back(slider->m_bar->m_bar);
        return state;
    };
    d.Visit(options("options"));
    // Must be taken before the first drag, as ExpectOptionsTook measures every change against it.
    const OPTIONS_SEEN before = SeenOptions();
    for (OPTIONS_SLIDER* slider : {g.m_sound_slider, g.m_music_slider}) {
        // The position is copied because the knob moves during the drag. The pointer goes 60 to
        // the left at the same height, for example from x 400 to x 340.
        const KOV::KC_POINT knob = slider->m_knob->GetPosition();
        d.Drag(knob.x, knob.y, knob.x - 60, knob.y);
    }
    for (KOV::KC_TOGGLE_BUTTON* box : {g.m_cursor_checkbox, g.m_full_screen_checkbox}) {
        // A checkbox's place comes from its placement. Without one the click goes to (0, 0) rather
        // than through a null pointer.
        const KOV::KC_POINT at = box->m_placement != nullptr
                                     ? KOV::KC_POINT(box->m_placement->m_x, box->m_placement->m_y)
                                     : KOV::KC_POINT(0, 0);
        d.Click(at.x, at.y);
    }
    ClickAt(g.m_tile_set_next, "the next tile set");
    // No field is read here to tell which tile set is chosen, so the wait is for the click to be
    // taken and the shell to settle. Otherwise the click on the other arrow could come too early.
    d.WaitFor([] { return e2e::InputTaken() && Settled(); }, "the next tile set's click taken");
    ClickAt(g.m_tile_set_prev, "the previous tile set");
    d.WaitFor([] { return e2e::InputTaken() && Settled(); }, "the previous tile set's click taken");
    d.Visit(options("options_changed"));

    ClickAt(g.m_credits_button, "the credits button");
    Reach([] { return Game().m_is_credits_open != 0; }, "the credits");
    d.Visit(OnPanel("credits", g.m_credits_panel));
    d.Key(SDL_SCANCODE_ESCAPE);  // the credits close by their OK alone
    d.Key(SDL_SCANCODE_RETURN);
    // The condition already holds when this is called. What it adds is the wait for rest, so that
    // a close started by either key would have had its effect before the credits' OK is clicked.
    Reach([] { return Game().m_is_credits_open != 0; }, "the credits to stay");
    ClickAt(g.m_credits_ok, "the credits' OK");
    // Closing the credits must uncover the options and not close them as well, hence both
    // conditions.
    Reach([] { return Game().m_is_credits_open == 0 && Game().m_is_options_open; },
          "the options after the credits");
    d.Key(SDL_SCANCODE_ESCAPE);
    Reach([] { return !Game().m_is_options_open; }, "the options closed by Escape");
    // Called with the options closed, since the check also reads the players file.
    ExpectOptionsTook(before);
    ClickAt(g.m_options_button, "the options button");
    Reach([] { return Game().m_is_options_open; }, "the options again");
    ClickAt(g.m_options_ok, "the options' OK");
    Reach([] { return !Game().m_is_options_open; }, "the options closed by OK");
}

void Help() {
    tour::DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    ClickAt(g.m_help_button, "the help button");
    Reach([] { return Game().m_is_help_open; }, "the help");
    // The loop counts visits, while the pictures are named by the game's own page number. Four
    // pages are visited with three clicks on the arrow, as the last page is not left forward.
    for (int page = 1; page <= 4; ++page) {
        d.Visit(OnPanel("help_" + std::to_string(g.m_help_page), g.m_help_panel));
        if (page < 4) {
            // Both the number and the picture of the current page are kept before the click,
            // because the game's page number changes under the wait.
            const int shown = g.m_help_page;
            const PICTURE before = d.Capture();
            ClickAt(g.m_help_next, "the help's next arrow");
            Reach([shown] { return Game().m_help_page == shown + 1; }, "the next help page");
            // The page number alone could move on while the old page stays drawn, so more than one
            // percent of the screen's pixels must differ too.
            EXPECT_GT(ChangedShare(before, d.Capture()), 0.01)
                << "help page " << shown + 1 << " shows page " << shown;
        }
    }
    ClickAt(g.m_help_prev, "the help's previous arrow");
    d.Step(10);
    d.Key(SDL_SCANCODE_ESCAPE);
    Reach([] { return !Game().m_is_help_open; }, "the help closed by Escape");
    ClickAt(g.m_help_button, "the help button");
    Reach([] { return Game().m_is_help_open; }, "the help again");
    ClickAt(g.m_help_ok, "the help's OK");
    Reach([] { return !Game().m_is_help_open; }, "the help closed by OK");
}

// Starts from the packs and returns there by the packs button. One arrow serves both directions,
// so two clicks on it lead from page 1 to 2 and back to 1.
void Trophies() {
    tour::DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    ClickAt(g.m_trophies_button, "the trophies button");
    Reach([] { return OnScreen(SCREEN_TROPHIES); }, "the trophies screen");
    d.Visit(Plain("trophies_1"));
    ClickAt(g.m_trophy_page_arrow, "the trophies' arrow");
    Reach([] { return Game().m_trophy_page == 2; }, "the second trophies page");
    d.Visit(Plain("trophies_2"));
    ClickAt(g.m_trophy_page_arrow, "the trophies' arrow back");
    Reach([] { return Game().m_trophy_page == 1; }, "the first trophies page again");
    ClickAt(g.m_packs_button, "the packs button");
    Reach([] { return OnScreen(SCREEN_PACKS); }, "the packs from the trophies");
}

// Begins and ends on the packs screen, so the parts of Menus that follow find the buttons they
// click.
void PacksAndLevels() {
    tour::DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    d.Visit(Plain("packs"));
    // The locked pack's message can only be asked for when there is a second pack. With a single
    // pack this stretch is skipped and no picture of it is made.
    if (g.m_packs.size() > 1) {
        ClickAt(g.m_packs[1]->m_button, "a locked pack");
        Reach([] { return Shown(Game().m_message_box); }, "why the pack is locked");
        d.Visit(OnBox("packs_locked", g.m_message_box));
        d.Key(SDL_SCANCODE_RETURN);
        Reach([] { return !Shown(Game().m_message_box); }, "the lock message closed");
    }
    ClickAt(g.m_back_button, "the back button");
    Reach([] { return OnScreen(SCREEN_TITLE); }, "the title from the packs");
    ClickAt(g.m_play_button, "Play");
    Reach([] { return OnScreen(SCREEN_PACKS); }, "the packs from the title");
    ClickAt(g.m_packs.front()->m_button, "the first pack");
    Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels");
    d.Visit(Plain("levels_1"));
    ClickAt(g.m_page_arrow, "the levels' arrow");
    Reach([] { return Game().m_page == 2; }, "the second levels page");
    d.Visit(Plain("levels_2"));
    ClickAt(g.m_page_arrow, "the levels' arrow back");
    Reach([] { return Game().m_page == 1; }, "the first levels page again");
    ClickAt(g.m_back_button, "the back button");
    Reach([] { return OnScreen(SCREEN_PACKS); }, "the packs from the levels");
}

// The first level's goal panel, with the tutorial's first tip under it.
void FirstLevel() {
    // Leaves the goal panel open over the level, which is why Menus runs this last: the menu
    // buttons used by the other parts belong to the screens before it.
    tour::DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    ClickAt(g.m_packs.front()->m_button, "the first pack");
    Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels");
    ClickAt(g.m_level_buttons[0], "the first level");
    Reach([] { return OnScreen(SCREEN_GOAL_PANEL) && Game().m_is_panel_shown; }, "the goal panel");
    // The tutorial's first tip stands below the panel; the panel alone is checked where the tip is
    // skipped (tour part c2).
    Reach([] { return Game().m_tutorial_step == 1; }, "the tutorial's first tip");
    d.Visit(Plain("goal_panel"));
}

// Each part starts on the screen where the one before it ended, so the order matters. The name
// entry is passed through without pictures, as TitleAndPlayers visits its states.
void Menus() {
    NameTheFirstPlayer(false);
    IntroComic(true);
    PacksAndLevels();
    OptionsAndCredits();
    Help();
    Trophies();
    FirstLevel();
}

}  // namespace

TEST(TourTest, TitleScreenNameEntryPlayersPanelAndExitQuestion) {
    // GTEST_SKIP returns from the function it stands in, so the macro has to be in the test's
    // body, ahead of RunTour. In a helper it would not stop the test.
    KOV_SKIP_WITHOUT_DISPLAY();
    RunTour("a", TitleAndPlayers);
}

TEST(TourTest, IntroComicPacksLevelsOptionsCreditsHelpAndTrophies) {
    KOV_SKIP_WITHOUT_DISPLAY();
    // The run begins with an emptied application-data folder, so no player carries over from part
    // "a" and Menus has to name "ann" anew.
    RunTour("b", Menus);
}
