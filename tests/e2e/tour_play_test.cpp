// The screen tour through play: the first level with its tutorial, the HUD's buttons, the pause
// menu and each of its buttons, the no-moves box, leaving and restarting a level, the
// level-complete panel and a won trophy's box, each state checked and kept as a picture in
// build/tour/.
#include "game_run.h"
#include "tour_steps.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/hud.h"
#include "core/pause_menu.h"
#include "core/player_profile.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/progress.h>
#include <kov/random.h>
#include <kov/sprite.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace tour;

MAHJONG_BOARD& Board() {
    if (Game().m_board == nullptr) throw ABORT{"no board: " + Describe()};
    return *Game().m_board;
}

GAME_HUD& Hud() {
    if (Board().m_hud == nullptr) throw ABORT{"the board has no HUD"};
    return *Board().m_hud;
}

// ---- the tutorial ----

// No tile in flight (and so no pair's points popping up over the board).
bool BoardStill() {
    const MAHJONG_BOARD* board = Game().m_board;
    if (board == nullptr) return true;
    for (const CHIP* chip : board->m_chips)
        if (chip->m_is_removing != 0) return false;
    return true;
}

// The opacity of the frame drawn around hinted tiles.
KOV::u32 FrameAlpha() {
    const KOV::KC_SPRITE* frame = Game().m_tile_frame;
    return frame != nullptr ? frame->m_vertices[0].color >> 24 : 0u;
}

// The step's tip has risen and stands still.
bool TipStill(int step) {
    const MAHJONG_GAME_MANAGER& g = Game();
    return g.m_is_tutorial_on != 0 && g.m_tutorial_step == step && g.m_tutorial_slide.m_active == 0 &&
           g.m_tutorial_panel.y <= static_cast<float>(kScreenHeight);
}

// The box of the last quad `sprite` drew in the last frame; ABORT when it drew none.
KOV::KC_PLACED_BOX DrawnBox(const KOV::KC_SPRITE* sprite, const char* what) {
    const KOV::KC_SCREEN_RECORD& r = Driver().Record();
    for (std::size_t i = r.m_quad_count; i-- > 0;)
        if (r.m_quads[i].sprite == sprite) return r.m_quads[i].box;
    throw ABORT{std::string(what) + " is not drawn"};
}

KOV::KC_PLACED_BOX FaceOf(const CHIP& chip) {
    const KOV::KC_POINT at(chip.m_x + static_cast<float>(chip.m_layer * g_layer_offset_x),
                           chip.m_y - static_cast<float>(chip.m_layer * g_layer_offset_y));
    const float w = static_cast<float>(g_tile_width) / 2, h = static_cast<float>(g_tile_height) / 2;
    return KOV::KC_PLACED_BOX{at.x - w, at.y - h, at.x + w, at.y + h};
}

bool Holds(const KOV::KC_PLACED_BOX& box, float x, float y) {
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// What a tip's arrows name: the goal panel, the pair it lets the player take, a HUD button.
std::vector<KOV::KC_PLACED_BOX> Named(int step) {
    MAHJONG_GAME_MANAGER& g = Game();
    switch (step) {
        case 1:
            return {DrawnBox(g.m_finish_panel, "the goal panel")};
        case 3:
            return {DrawnBox(Hud().m_skill_slot.m_button->m_sprite, "the skill button")};
        case 7:
            return {DrawnBox(Hud().m_bonus_slot.m_button->m_sprite, "the shuffle button")};
        case 10:
            return {DrawnBox(Hud().m_mult_back->m_sprite, "the multiplier")};
        default: {
            // Only the named pair is left free while its tip shows.
            std::vector<KOV::KC_PLACED_BOX> faces;
            for (const CHIP* chip : Board().m_chips)
                if (chip->IsFreeAndPresent()) faces.push_back(FaceOf(*chip));
            if (faces.size() != 2)
                ADD_FAILURE() << "tip " << step << " leaves " << faces.size() << " tiles free";
            return faces;
        }
    }
}

std::string NamedText(const std::vector<KOV::KC_PLACED_BOX>& named) {
    std::string text = "; it names";
    for (const KOV::KC_PLACED_BOX& box : named)
        text += " (" + std::to_string(static_cast<int>(box.left)) + ", " +
                std::to_string(static_cast<int>(box.top)) + ")-(" +
                std::to_string(static_cast<int>(box.right)) + ", " +
                std::to_string(static_cast<int>(box.bottom)) + ")";
    return text;
}

// Each arrow's tip (the picture's top-left corner, its pivot) on one of the things the tip names,
// and every one of them pointed at.
void CheckArrows(int step) {
    const KOV::KC_SCREEN_RECORD& r = Driver().Record();
    const std::vector<KOV::KC_PLACED_BOX> named = Named(step);
    std::vector<bool> pointed(named.size(), false);
    int arrows = 0;
    for (std::size_t i = 0; i < r.m_quad_count; ++i) {
        if (r.m_quads[i].sprite != Game().m_tutorial_arrow) continue;
        ++arrows;
        const float x = r.m_quads[i].first_x, y = r.m_quads[i].first_y;
        bool on = false;
        for (std::size_t n = 0; n < named.size(); ++n)
            if (Holds(named[n], x, y)) on = pointed[n] = true;
        EXPECT_TRUE(on) << "tip " << step << ": an arrow points at (" << x << ", " << y
                        << "), on nothing the tip names" << NamedText(named);
    }
    EXPECT_EQ(static_cast<std::size_t>(arrows), named.size())
        << "tip " << step << " draws the wrong number of arrows";
    for (std::size_t n = 0; n < named.size(); ++n)
        EXPECT_TRUE(pointed[n]) << "tip " << step << ": no arrow points at what it names (" << named[n].left
                                << ", " << named[n].top << ")";
}

void VisitTip(int step) {
    CheckArrows(step);
    // The band and its close mark lie below the goal panel, not on it.
    Driver().Visit(Plain("tutorial_" + std::to_string(step)));
}

// Both clicks of the pair the tip names: the first selects its tile, the second takes the pair.
void TakeNamedPair(int step) {
    const auto [a, b] = FreePair(Board());
    if (a == nullptr) throw ABORT{"tip " + std::to_string(step) + " names no pair"};
    ClickTile(*a);
    EXPECT_EQ(Board().m_selected, a) << "tip " << step
                                     << ": the first click on the named pair selects nothing";
    ClickTile(*b);
    Driver().Step(2);
    EXPECT_TRUE(a->m_is_removing != 0 && b->m_is_removing != 0)
        << "tip " << step << ": the second click does not take the named pair";
}

// Clicks the first matching pair among `free`; false when there is none.
bool TakePairAmong(const std::vector<CHIP*>& free) {
    for (std::size_t i = 0; i < free.size(); ++i)
        for (std::size_t j = i + 1; j < free.size(); ++j)
            if (free[i]->Matches(*free[j])) {
                ClickTile(*free[i]);
                Driver().Step(4);
                ClickTile(*free[j]);
                Driver().Step(4);
                return true;
            }
    return false;
}

// Between tips a player waits for the next one: the golden and bonus tiles, which later tips name,
// stay while any other free pair is there.
bool TakePlainPair() {
    std::vector<CHIP*> free;
    for (CHIP* chip : Board().m_chips)
        if (chip->IsFreeAndPresent() && chip->m_is_special == 0 && chip->m_is_bonus == 0)
            free.push_back(chip);
    return TakePairAmong(free) || ClickFreePair();
}

// A player who takes golden pairs between tips while two of them are left: the ninth tip's pair is
// then the level's last golden pair, and the level is won with the tenth tip showing.
bool TakeOneGoldenPair() {
    std::vector<CHIP*> golden;
    int left = 0;
    for (CHIP* chip : Board().m_chips) {
        if (chip->m_is_special == 0 || chip->m_is_removing != 0) continue;
        ++left;
        if (chip->IsFreeAndPresent()) golden.push_back(chip);
    }
    return (left >= 4 && TakePairAmong(golden)) || TakePlainPair();
}

void ClickHudSlot(const HUD_SLOT& slot, const char* what) {
    ClickAt(slot.m_button, what);
}

// A trophy won on the way shows its box over whatever screen is current; OK closes it.
void CloseTrophyBoxes(const std::string& name) {
    MAHJONG_GAME_MANAGER& g = Game();
    for (int n = 0; n < 5 && Shown(g.m_trophy_box); ++n) {
        Reach([] { return Shown(Game().m_trophy_box); }, "the trophy box");
        Driver().Visit(OnBox(name, g.m_trophy_box));
        ClickAt(g.m_trophy_box->m_ok_button, "the trophy box's OK");
        Reach([] { return !Shown(Game().m_trophy_box); }, "the trophy box closed");
    }
}

// How a player goes through the tips: what is taken while no tip shows, and whether each tip is
// kept as a picture.
struct TUTORIAL_PLAYER {
    bool (*between_tips)();
    bool visit;
};

// Level 1 with its ten tips, each tip checked for its arrows (and visited) once it stands, and what
// it asks for done with the mouse; between tips the player's pairs are taken until the next one
// comes. The tenth tip's pair is taken only while the level still runs.
void PlayTheTutorial(const TUTORIAL_PLAYER& player = {&TakePlainPair, true}) {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    Reach([] { return TipStill(1); }, "the tutorial's first tip");
    if (player.visit) VisitTip(1);
    ClickAt(g.m_panel_ok, "the goal panel's Play");
    Reach([] { return OnScreen(SCREEN_PLAY); }, "play after the goal panel's Play");
    std::set<int> seen = {1};
    for (int turn = 0; turn < 600 && g.m_is_tutorial_on != 0 && !OnScreen(SCREEN_LEVEL_COMPLETE); ++turn) {
        const int step = g.m_tutorial_step;
        if (Shown(g.m_trophy_box)) {
            CloseTrophyBoxes("tutorial_trophy");
            continue;
        }
        // Each choice is made at rest: which tiles are free, and whether a tip comes, is then the
        // same on any machine. While a tip rises its pair is left alone; once it has gone, free
        // pairs bring the next.
        if (!Settled() || !BoardStill()) {
            d.Step();
            continue;
        }
        const bool tip_away = g.m_tutorial_panel.y > static_cast<float>(kScreenHeight);
        if (!TipStill(step)) {
            if (!tip_away || !player.between_tips()) d.Step(5);
            continue;
        }
        if (seen.insert(step).second) {
            if (player.visit) {
                VisitTip(step);
            } else {
                CheckArrows(step);
            }
        }
        if (step == 3) {
            ClickHudSlot(Hud().m_skill_slot, "the skill button");
            Reach([] { return Game().m_tutorial_step != 3 || !TipStill(3); }, "the skill tip to leave");
        } else if (step == 7) {
            ClickHudSlot(Hud().m_bonus_slot, "the shuffle button");
            Reach([] { return !TipStill(7); }, "the shuffle tip to leave");
        } else if (step == 10) {
            if (Board().m_is_running != 0) ClickFreePair();
        } else {
            TakeNamedPair(step);
        }
        d.Step(5);
    }
    for (int step = 1; step <= 10; ++step)
        EXPECT_TRUE(seen.count(step) != 0) << "tip " << step << " never showed";
    EXPECT_EQ(g.m_is_tutorial_on, 0) << "the tutorial is still on after its tips";
}

// ---- the level-complete panel and the trophy box ----

void LevelComplete(const std::string& name, SDL_Scancode key) {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    Reach([] { return OnScreen(SCREEN_LEVEL_COMPLETE) && Game().m_slide.m_active == 0; },
          "the level-complete panel", 3000);
    CloseTrophyBoxes(name + "_trophy");
    Reach([] { return OnScreen(SCREEN_LEVEL_COMPLETE); }, "the stars revealed");
    d.Visit(OnPanel(name, g.m_complete_panel));
    if (key == SDL_SCANCODE_UNKNOWN) {
        ClickAt(g.m_panel_ok, "the level-complete panel's OK");
    } else {
        d.Key(key);
    }
    Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels after the level-complete panel", 3000);
}

// The generator's state the first level is dealt from: a deal on which every tip comes, its
// golden tiles lasting past tip 9. The particles draw from a sequence of their own, so the
// deal is the same however fast the machine runs.
constexpr KOV::u32 kTutorialDeal = 2;

void Tutorial() {
    NameTheFirstPlayer(false);
    IntroComic(false);
    KOV::g_random->state = kTutorialDeal;
    OpenLevel(1);
    PlayTheTutorial();
    WinLevel();
    EXPECT_EQ(Game().m_is_tutorial_on, 0) << "the tutorial's tip stays over the level-complete panel";
    LevelComplete("level_complete", SDL_SCANCODE_UNKNOWN);
    Driver().Visit(Plain("levels_after_level_1"));
    EXPECT_EQ(Game().m_is_tutorial_on, 0) << "the tutorial came back after its last tip";
}

// The generator's state of a first-level deal on which the ninth tip's pair is the last golden pair
// once a player has taken one golden pair between tips.
constexpr KOV::u32 kLastTipDeal = 5;

// The first level won by the ninth tip's pair, under the tenth tip: every tip has been seen, the
// players file says so, and the first level starts again without the tutorial.
void TutorialWonUnderTheLastTip() {
    MAHJONG_GAME_MANAGER& g = Game();
    NameTheFirstPlayer(false);
    IntroComic(false);
    KOV::g_random->state = kLastTipDeal;
    OpenLevel(1);
    PlayTheTutorial({&TakeOneGoldenPair, false});
    ASSERT_EQ(g.m_tutorial_step, 10) << "the level was not won under the last tip";
    Reach([] { return OnScreen(SCREEN_LEVEL_COMPLETE) && Game().m_slide.m_active == 0; },
          "the level-complete panel", 3000);
    for (int n = 0; n < 5 && Shown(g.m_trophy_box); ++n) {
        ClickAt(g.m_trophy_box->m_ok_button, "the trophy box's OK");
        Reach([] { return !Shown(Game().m_trophy_box); }, "the trophy box closed");
    }
    ClickAt(g.m_panel_ok, "the level-complete panel's OK");
    Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels after the level-complete panel", 3000);
    EXPECT_EQ(g.m_profile->m_tutorial_show, 0) << "the tutorial is kept after every tip was seen";
    EXPECT_NE(e2e::ReadText(g.m_players_file).find("tutorial_show=\"false\""), std::string::npos);
    OpenLevel(1);
    Reach([] { return Game().m_slide.m_active == 0; }, "the goal panel at rest");
    EXPECT_EQ(g.m_is_tutorial_on, 0) << "the tutorial came back with the first level";
    Driver().Visit(OnPanel("level_1_after_the_tutorial", g.m_finish_panel));
}

// ---- play: the HUD, the pause menu, the boxes of a running level ----

bool Asks(const std::wstring& text) {
    return Shown(Game().m_message_box) && Game().m_message_box->m_text == text;
}

bool Playing() {
    return OnScreen(SCREEN_PLAY) && !Shown(Game().m_message_box) && !Game().m_is_options_open &&
           !Game().m_is_help_open && Game().m_board != nullptr && !Board().m_hud->m_pause_menu.m_is_open &&
           BoardStill();
}

PAUSE_MENU& Menu() {
    return Hud().m_pause_menu;
}

STATE OnMessage(const std::string& name) {
    return OnBox(name, Game().m_message_box);
}

// The tutorial's close mark asks whether to skip it: Escape keeps it, OK ends it for good.
void SkipTheTutorial() {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    Reach([] { return TipStill(1); }, "the tutorial's first tip");
    ClickAt(g.m_tutorial_skip, "the tutorial's close mark");
    Reach([] { return Game().IsTutorialSkipAsked(); }, "the tutorial's skip question");
    d.Visit(OnMessage("tutorial_skip_question"));
    d.Key(SDL_SCANCODE_ESCAPE);
    Reach([] { return !Shown(Game().m_message_box); }, "the skip question closed by Escape");
    EXPECT_NE(g.m_is_tutorial_on, 0) << "Escape on the skip question ended the tutorial";
    ClickAt(g.m_tutorial_skip, "the tutorial's close mark");
    Reach([] { return Game().IsTutorialSkipAsked(); }, "the tutorial's skip question again");
    ClickAt(g.m_message_box->m_ok_button, "the skip question's OK");
    Reach([] { return !Shown(Game().m_message_box); }, "the skip question closed by OK");
    EXPECT_EQ(g.m_is_tutorial_on, 0) << "OK on the skip question left the tutorial on";
    Reach([] { return OnScreen(SCREEN_GOAL_PANEL) && Game().m_is_panel_shown; }, "the goal panel alone");
    d.Visit(OnPanel("goal_panel_without_tutorial", g.m_finish_panel));
}

// The skill button shades the blocked tiles and a second click lifts the shading; a hint frames a
// free pair once the player has waited long enough.
void SkillAndHint() {
    DRIVER& d = Driver();
    const bool shaded = Game().m_profile->m_do_tiles_shadowing != 0;
    ClickHudSlot(Hud().m_skill_slot, "the skill button");
    Reach([&] { return (Game().m_profile->m_do_tiles_shadowing != 0) != shaded; }, "the shading to change");
    d.Visit(Plain(shaded ? "play_unshaded" : "play_shaded"));
    ClickHudSlot(Hud().m_skill_slot, "the skill button again");
    d.WaitFor([&] { return (Game().m_profile->m_do_tiles_shadowing != 0) == shaded; }, "the shading back");
    d.MoveTo(900, 400);  // away from the board, as a player who waits
    d.WaitFor([] { return Game().m_board->m_hint_a != nullptr; }, "a hint", 4000);
    // The hint's frame flickers for as long as it stands: it is looked at when fully shown.
    d.WaitFor([] { return Game().m_board->m_hint_a != nullptr && Settled() && FrameAlpha() == 0xFFu; },
              "the hint's frame fully shown");
    d.Visit(Plain("play_hint"));
}

// The toggle opens the menu, a click beside it closes it; Escape opens it and keeps it open.
void OpenMenu(bool by_key) {
    if (by_key) {
        Driver().Key(SDL_SCANCODE_ESCAPE);
    } else {
        ClickAt(Menu().m_toggle_button, "the pause menu's toggle");
    }
    Reach([] { return Menu().m_is_open; }, "the pause menu open");
}

void PauseMenu() {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    OpenMenu(false);
    // The toggle stays where it was, above the back it opens: the four buttons lie on the back.
    d.Visit(Plain("pause_menu"));
    const KOV::KC_PLACED_BOX back = DrawnBox(Menu().m_back, "the pause menu's back");
    for (const KOV::KC_BUTTON* button : {Menu().m_main_menu_button, Menu().m_options_button,
                                         Menu().m_replay_button, Menu().m_tutorials_button}) {
        const KOV::KC_PLACED_BOX box = DrawnBox(button->m_sprite, "a pause menu button");
        EXPECT_TRUE(box.left >= back.left && box.right <= back.right && box.top >= back.top &&
                    box.bottom <= back.bottom)
            << "a pause menu button at (" << box.left << ", " << box.top << ") leaves the menu's back";
    }
    d.Key(SDL_SCANCODE_ESCAPE);
    d.WaitFor([] { return e2e::InputTaken() && Settled(); }, "Escape taken by the open pause menu");
    EXPECT_TRUE(Menu().m_is_open) << "Escape closed the open pause menu";
    d.Click(900, 600);
    Reach([] { return !Menu().m_is_open; }, "the pause menu closed by a click beside it");

    OpenMenu(true);
    ClickAt(Menu().m_tutorials_button, "the pause menu's Tutorials");
    Reach([] { return Game().m_is_help_open; }, "the help from the pause menu");
    EXPECT_FALSE(Menu().m_is_open) << "the pause menu stays open under the help";
    d.Visit(OnPanel("pause_help", g.m_help_panel));
    d.Key(SDL_SCANCODE_ESCAPE);
    Reach([] { return !Game().m_is_help_open && OnScreen(SCREEN_PLAY); }, "play after the help");

    OpenMenu(false);
    ClickAt(Menu().m_options_button, "the pause menu's Options");
    Reach([] { return Game().m_is_options_open; }, "the options from the pause menu");
    d.Visit(OnPanel("pause_options", g.m_options_panel));
    ClickAt(g.m_options_ok, "the options' OK");
    Reach([] { return !Game().m_is_options_open && OnScreen(SCREEN_PLAY); }, "play after the options");

    OpenMenu(true);
    ClickAt(Menu().m_replay_button, "the pause menu's Replay");
    Reach([] { return Asks(Game().m_txt_game_dlg_restart); }, "the restart question");
    d.Visit(OnMessage("pause_restart_question"));
    ClickAt(g.m_message_box->m_second_button, "the restart question's Cancel");
    Reach([] { return !Shown(Game().m_message_box) && OnScreen(SCREEN_PLAY); }, "play after Cancel");

    OpenMenu(false);
    ClickAt(Menu().m_main_menu_button, "the pause menu's Main menu");
    Reach([] { return Asks(Game().m_txt_title_dlg_exit_confirm); }, "the exit question");
    d.Visit(OnMessage("pause_exit_question"));
    d.Key(SDL_SCANCODE_ESCAPE);
    Reach([] { return !Shown(Game().m_message_box) && OnScreen(SCREEN_PLAY); }, "play after Escape");
}

// How many free pairs the board would have with `a` and `b` gone.
int PairsWithout(MAHJONG_BOARD& board, CHIP* a, CHIP* b) {
    a->m_is_removing = b->m_is_removing = 1;
    board.UpdateFreeChips();
    int pairs = 0;
    std::vector<const CHIP*> free;
    for (const CHIP* chip : board.m_chips)
        if (chip->IsFreeAndPresent()) free.push_back(chip);
    for (std::size_t i = 0; i < free.size(); ++i)
        for (std::size_t j = i + 1; j < free.size(); ++j) pairs += free[i]->Matches(*free[j]) ? 1 : 0;
    a->m_is_removing = b->m_is_removing = 0;
    board.UpdateFreeChips();
    board.CountAvailablePairs();
    return pairs;
}

// Takes the pair a careful player (the one that leaves the most pairs free) or a careless one
// (the fewest) takes; the golden tiles, whose last pair wins the level, only when nothing else is
// free. False without a free pair.
bool TakeChosenPair(bool careful) {
    MAHJONG_BOARD& board = Board();
    std::vector<CHIP*> free;
    for (CHIP* chip : board.m_chips)
        if (chip->IsFreeAndPresent()) free.push_back(chip);
    CHIP *best_a = nullptr, *best_b = nullptr;
    int best = 1 << 30;
    for (std::size_t i = 0; i < free.size(); ++i)
        for (std::size_t j = i + 1; j < free.size(); ++j) {
            if (!free[i]->Matches(*free[j])) continue;
            const int golden = free[i]->m_is_special != 0 || free[j]->m_is_special != 0 ? 1000 : 0;
            const int left = PairsWithout(board, free[i], free[j]);
            const int cost = golden + (careful ? -left : left);
            if (cost < best) best = cost, best_a = free[i], best_b = free[j];
        }
    if (best_a == nullptr) return false;
    ClickTile(*best_a);
    Driver().Step(4);
    ClickTile(*best_b);
    Driver().Step(4);
    return true;
}

bool ShuffleCharged() {
    for (const PLAYER_BONUS& bonus : Game().m_profile->m_bonuses)
        if (bonus.id == BONUS_TOSSCHIPS) return bonus.charge >= bonus.recover;
    return false;
}

// The shuffle charges while pairs are taken; once it is ready its button deals the tiles anew.
void Shuffle() {
    DRIVER& d = Driver();
    for (int pairs = 0; pairs < 40 && !ShuffleCharged(); ++pairs) {
        d.WaitFor([] { return Shown(Game().m_message_box) || Playing(); }, "play to go on");
        if (Shown(Game().m_message_box)) {
            AnswerNoMoves();
            continue;
        }
        if (!TakeChosenPair(true)) break;
    }
    if (!ShuffleCharged()) throw ABORT{"the shuffle never charged"};
    d.WaitFor(Playing, "play before the shuffle");
    d.Visit(Plain("play_shuffle_ready"));
    ClickHudSlot(Hud().m_bonus_slot, "the shuffle button");
    d.WaitFor([] { return !ShuffleCharged(); }, "the shuffle to be used");
    Reach(Playing, "play after the shuffle");
    d.Visit(Plain("play_shuffled"));
}

// A careless player, until no pair is left.
void PlayIntoNoMoves() {
    DRIVER& d = Driver();
    for (int pairs = 0; pairs < 80 && !Shown(Game().m_message_box); ++pairs) {
        d.WaitFor([] { return Shown(Game().m_message_box) || Playing() || OnScreen(SCREEN_LEVEL_COMPLETE); },
                  "play to go on");
        if (Shown(Game().m_message_box) || OnScreen(SCREEN_LEVEL_COMPLETE) || !TakeChosenPair(false)) break;
    }
    Driver().WaitFor(
        [] {
            return Shown(Game().m_message_box) || Shown(Game().m_trophy_box) ||
                   OnScreen(SCREEN_LEVEL_COMPLETE);
        },
        "no moves");
    // A trophy won with the last pair comes first; the no-moves box follows it.
    CloseTrophyBoxes("play_trophy");
}

// The no-moves box as a careless player meets it; when the deal lets even that player win, the
// next level is tried.
void NoMoves() {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    for (int level = 2; level <= 4; ++level) {
        OpenLevel(level);
        d.Key(SDL_SCANCODE_RETURN);
        Reach(Playing, "play on the next level");
        PlayIntoNoMoves();
        if (!OnScreen(SCREEN_LEVEL_COMPLETE)) break;
        Reach([] { return OnScreen(SCREEN_LEVEL_COMPLETE) && Game().m_slide.m_active == 0; }, "the panel");
        CloseTrophyBoxes("level_complete_trophy");
        d.Key(SDL_SCANCODE_RETURN);
        Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels after a won level", 3000);
    }
    Reach([] { return Shown(Game().m_message_box); }, "the no-moves box");
    const bool shuffle = Asks(g.m_txt_game_dlg_no_moves_shuffle);
    if (!shuffle && !Asks(g.m_txt_game_dlg_no_moves_no_shuffle))
        throw ABORT{"a box other than no moves came"};
    d.Visit(OnMessage(shuffle ? "no_moves_shuffle" : "no_moves"));
    AnswerNoMoves();  // OK shuffles, or starts the level again from its goal panel
    for (int again = 0; again < 5 && Shown(g.m_message_box); ++again) AnswerNoMoves();
    Reach(Playing, "play after the no-moves box");
    d.Visit(Plain(shuffle ? "play_after_no_moves_shuffle" : "play_after_no_moves_restart"));
}

// The pause menu's Replay confirmed: the level starts again from its goal panel.
void Restart() {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    Reach(Playing, "play before the restart");
    OpenMenu(true);
    ClickAt(Menu().m_replay_button, "the pause menu's Replay");
    Reach([] { return Asks(Game().m_txt_game_dlg_restart); }, "the restart question");
    d.Key(SDL_SCANCODE_RETURN);
    Reach([] { return OnScreen(SCREEN_GOAL_PANEL) && Game().m_is_panel_shown; },
          "the restarted level's goal panel", 3000);
    d.Visit(OnPanel("goal_panel_restarted", g.m_finish_panel));
    EXPECT_EQ(Board().m_pairs_removed, 0) << "the restarted level keeps the pairs taken before";
    d.Key(SDL_SCANCODE_ESCAPE);  // Escape starts play as Play does
    Reach([] { return OnScreen(SCREEN_PLAY); }, "play after Escape on the goal panel");
}

// The pause menu's Main menu confirmed: the level is left for the levels screen.
void Leave() {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    Reach(Playing, "play before leaving");
    OpenMenu(false);
    ClickAt(Menu().m_main_menu_button, "the pause menu's Main menu");
    Reach([] { return Asks(Game().m_txt_title_dlg_exit_confirm); }, "the exit question");
    ClickAt(g.m_message_box->m_ok_button, "the exit question's OK");
    Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels after leaving the level", 3000);
    d.Visit(Plain("levels_after_leaving"));
}

void Play() {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    NameTheFirstPlayer(false);
    IntroComic(false);
    OpenLevel(1);
    SkipTheTutorial();
    ClickAt(g.m_panel_ok, "the goal panel's Play");
    Reach(Playing, "play after the goal panel's Play");
    d.Visit(Plain("play"));
    SkillAndHint();
    PauseMenu();
    Shuffle();
    WinLevel();
    LevelComplete("level_complete", SDL_SCANCODE_UNKNOWN);
    NoMoves();
}

// A fresh player, the tutorial skipped: a level restarted, a level left, levels won and their
// panels closed by mouse, Enter and Escape.
void RestartLeaveAndWin() {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    NameTheFirstPlayer(false);
    IntroComic(false);
    OpenLevel(1);
    Reach([] { return TipStill(1); }, "the tutorial's first tip");
    ClickAt(g.m_tutorial_skip, "the tutorial's close mark");
    Reach([] { return Game().IsTutorialSkipAsked(); }, "the tutorial's skip question");
    d.Key(SDL_SCANCODE_RETURN);
    Reach([] { return !Shown(Game().m_message_box); }, "the skip question closed by Enter");
    EXPECT_TRUE(OnScreen(SCREEN_GOAL_PANEL)) << "Enter on the skip question started the level too";
    d.Key(SDL_SCANCODE_RETURN);
    Reach(Playing, "play after Enter on the goal panel");
    ClickFreePair();
    Restart();
    Leave();
    OpenLevel(1);
    d.Key(SDL_SCANCODE_RETURN);
    Reach(Playing, "play after Enter on the goal panel");
    WinLevel();
    LevelComplete("level_complete_again", SDL_SCANCODE_RETURN);
    OpenLevel(2);
    d.Key(SDL_SCANCODE_RETURN);
    Reach(Playing, "play on level 2");
    d.Visit(Plain("play_level_2"));
    WinLevel();
    LevelComplete("level_2_complete", SDL_SCANCODE_ESCAPE);
}

}  // namespace

TEST(TourTest, FirstLevelWithTheTutorialTipByTipToTheLevelCompletePanel) {
    KOV_SKIP_WITHOUT_DISPLAY();
    RunTour("c1", Tutorial);
}

TEST(TourTest, FirstLevelWonUnderTheTutorialsLastTipEndsTheTutorialForGood) {
    KOV_SKIP_WITHOUT_DISPLAY();
    RunTour("c4", TutorialWonUnderTheLastTip);
}

TEST(TourTest, PlayHudPauseMenuShuffleAndNoMoves) {
    KOV_SKIP_WITHOUT_DISPLAY();
    RunTour("c2", Play);
}

TEST(TourTest, RestartLeaveAndLevelCompleteByMouseEnterAndEscape) {
    KOV_SKIP_WITHOUT_DISPLAY();
    RunTour("c3", RestartLeaveAndWin);
}
