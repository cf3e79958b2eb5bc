// The screen tour's shared steps.
#include "tour_steps.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/button.h>
#include <kov/linebox.h>
#include <kov/matrix.h>
#include <kov/sprite.h>

#include "shell/options_slider.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

namespace tour {

MAHJONG_GAME_MANAGER& Game() {
    return GetGameManager();
}

void Reach(const std::function<bool()>& done, const std::string& what, int limit) {
    Driver().WaitFor([&] { return done() && Settled(); }, what, limit);
    Driver().Step(10);  // the last steps of a slide hold their end value for an update
    if (!done()) throw ABORT{what + " did not stay"};
}

void ClickAt(const KOV::KC_BUTTON* button, const char* what) {
    if (button == nullptr) throw ABORT{std::string("no ") + what + " to click"};
    // Where the button really stands: a button on a parent (the pause menu's) keeps its own
    // position relative to it.
    KOV::KC_PLACEMENT at;
    if (button->m_placement != nullptr) {
        button->m_placement->GetCombined(at);
    } else {
        const KOV::KC_POINT p = button->GetPosition();
        at.m_x = p.x;
        at.m_y = p.y;
    }
    Driver().Click(at.m_x, at.m_y);
}

bool Shown(const BASE_MESSAGE_BOX* box) {
    return box != nullptr && box->IsShown();
}

bool OnScreen(GAME_SCREEN screen) {
    return Game().m_screen == screen;
}

KOV::KC_POINT TextAt(const wchar_t* text) {
    const KOV::KC_SCREEN_RECORD& r = Driver().Record();
    for (std::size_t i = 0; i < r.m_text_count; ++i)
        if (r.m_texts[i].glyphs != 0 && std::wcsncmp(r.m_texts[i].text, text, std::wcslen(text)) == 0)
            return KOV::KC_POINT((r.m_texts[i].box.left + r.m_texts[i].box.right) / 2,
                                 (r.m_texts[i].box.top + r.m_texts[i].box.bottom) / 2);
    throw ABORT{"no text on the screen reads " + std::string(text, text + std::wcslen(text))};
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

namespace {

// What the game names as a text and the plate it labels, for the states that show them.
std::vector<LABEL> GameLabels() {
    const MAHJONG_GAME_MANAGER& g = Game();
    std::vector<LABEL> labels;
    auto add = [&](std::wstring text, const KOV::KC_SPRITE* plate, LABEL::KIND kind = LABEL::INSIDE) {
        if (plate != nullptr) labels.push_back(LABEL{std::move(text), plate, kind});
    };
    add(g.m_title_greeting, g.m_title_top);
    // Captions that the layout sets on their buttons and plates.
    auto on = [](const KOV::KC_BUTTON* button) { return button != nullptr ? button->m_sprite : nullptr; };
    const std::pair<const std::wstring*, const KOV::KC_SPRITE*> captions[] = {
        {&g.m_txt_title_btn_play, on(g.m_play_button)},
        {&g.m_txt_title_btn_profiles, on(g.m_players_button)},
        {&g.m_txt_menu_btn_packs, on(g.m_packs_button)},
        {&g.m_txt_menu_btn_achievements, on(g.m_trophies_button)},
        {&g.m_txt_options_txt_header, on(g.m_options_button)},
        {&g.m_txt_menu_btn_help, on(g.m_help_button)},
        {&g.m_txt_options_btn_credits, on(g.m_credits_button)},
        {&g.m_txt_achievements_txt_header, g.m_trophy_header},
    };
    for (const auto& [text, plate] : captions) add(*text, plate, LABEL::CENTRED);
    for (const PACK_ENTRY* pack : g.m_packs)
        if (pack->m_button->m_state == KOV::BUTTON_DISABLED)
            add(pack->m_rank_name, g.m_rank_plate, LABEL::CENTRED);
    if (g.m_player_box != nullptr && g.m_player_box->m_name_box != nullptr)
        add(g.m_player_box->m_name_box->GetText(), g.m_player_box->m_name_box->m_background);
    // A count-up shows a figure on its way.
    if (g.m_profile != nullptr && !g.m_is_counting_up)
        add(std::to_wstring(g.m_profile->m_money), g.m_money_back);
    if (g.m_board != nullptr && g.m_board->m_hud != nullptr) {
        const GAME_HUD& hud = *g.m_board->m_hud;
        add(std::wstring(hud.m_score_text, hud.m_score_text + std::strlen(hud.m_score_text)),
            hud.m_money_back);
        add(std::to_wstring(g.m_board->m_pairs_removed), hud.m_step_back);
    }
    if (g.m_is_options_open) {
        add(g.m_txt_options_txt_sound, g.m_sound_slider->m_knob, LABEL::BESIDE);
        add(g.m_txt_options_txt_music, g.m_music_slider->m_knob, LABEL::BESIDE);
        add(g.m_txt_options_txt_fullscreen, g.m_full_screen_checkbox->m_sprite, LABEL::BESIDE);
        add(g.m_txt_options_txt_cursor, g.m_cursor_checkbox->m_sprite, LABEL::BESIDE);
    }
    return labels;
}

}  // namespace

STATE Plain(const std::string& name) {
    return STATE{name, nullptr, {}, GameLabels()};
}

STATE OnPanel(const std::string& name, const KOV::KC_SPRITE* panel) {
    return STATE{name, panel, {}, GameLabels()};
}

STATE OnBox(const std::string& name, const BASE_MESSAGE_BOX* box) {
    return STATE{name, box->m_panel, {}, GameLabels()};
}

STATE OnNameBox(const std::string& name) {
    return STATE{
        name, Game().m_player_box->m_panel, {Game().m_player_box->m_name_box->m_background}, GameLabels()};
}

std::string Describe() {
    const MAHJONG_GAME_MANAGER& g = Game();
    char text[260];
    const char* moving = e2e::Moving();
    std::snprintf(text, sizeof text, "screen %d, requested %d, tutorial %d step %d, still moving: %s",
                  g.m_screen, g.m_requested_screen, g.m_is_tutorial_on, g.m_tutorial_step,
                  moving != nullptr ? moving : "nothing");
    return text;
}

namespace {

// Pictures of an earlier run of this part would land on the contact sheet as if this run took them.
void RemoveOldPictures(const std::string& part) {
    if (!std::filesystem::exists(PictureFolder())) return;
    const std::string prefix = part + "_";
    for (const auto& entry : std::filesystem::directory_iterator(PictureFolder())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && name.rfind(prefix, 0) == 0)
            std::filesystem::remove(entry.path());
    }
}

}  // namespace

void RunTour(const char* part, void (*script)(),
             const std::function<void(const std::filesystem::path&)>& prepare, PROGRAM program) {
    RemoveOldPictures(part);
    Driver().m_part = part;
    Driver().m_describe = Describe;
    Driver().Run(script, prepare, program);
    WriteContactSheet();
    EXPECT_GT(Driver().Visited(), 0);
}

// ---- the first start ----

void EraseName() {
    for (std::size_t i = Game().m_player_box->TypedName().size(); i > 0; --i)
        Driver().Key(SDL_SCANCODE_BACKSPACE);
}

void NameTheFirstPlayer(bool visit) {
    DRIVER& d = Driver();
    Reach([] { return OnScreen(SCREEN_TITLE); }, "the title screen");
    if (visit) d.Visit(Plain("title"));
    ClickAt(Game().m_play_button, "Play");  // a player without a name is asked for one
    Reach([] { return Shown(Game().m_player_box); }, "the name entry");
    if (visit) {
        d.Visit(OnNameBox("title_name_entry"));
        ClickAt(Game().m_player_box->m_ok_button, "OK");  // nothing typed: the box stays
        Reach([] { return Shown(Game().m_player_box); }, "the name entry to stay");
        d.Type("a/<b");  // characters a name may not hold are not taken
        Reach([] { return Game().m_player_box->TypedName() == L"ab"; }, "the refused characters left out");
        d.Visit(OnNameBox("title_name_refused"));
        EraseName();
    }
    d.Type("ann");
    d.Key(SDL_SCANCODE_RETURN);
    Reach([] { return !Shown(Game().m_player_box); }, "the name entry to close");
}

void IntroComic(bool visit) {
    DRIVER& d = Driver();
    ClickAt(Game().m_play_button, "Play");
    d.WaitFor([] { return OnScreen(SCREEN_INTRO_COMIC); }, "the intro comic");
    // The panels appear one after another, the next button last; it takes clicks once it is whole.
    auto next_shown = [] {
        const KOV::KC_BUTTON* next = Game().m_comic_next_button;
        return !OnScreen(SCREEN_INTRO_COMIC) ||
               (next != nullptr && next->m_sprite->m_vertices[0].color >> 24 == 0xFFu &&
                Game().m_fade.m_active == 0);
    };
    for (int page = 1; page <= 3 && OnScreen(SCREEN_INTRO_COMIC); ++page) {
        d.WaitFor(next_shown, "the comic's next button", 1500);
        if (!OnScreen(SCREEN_INTRO_COMIC)) break;
        if (visit) d.Visit(Plain("intro_comic_" + std::to_string(page)));
        const int phase = Game().m_comic_phase;
        ClickAt(Game().m_comic_next_button, "the comic's next button");
        d.WaitFor([phase] { return !OnScreen(SCREEN_INTRO_COMIC) || Game().m_comic_phase != phase; },
                  "the comic's next page");
    }
    Reach([] { return OnScreen(SCREEN_PACKS); }, "the packs after the intro comic", 3000);
}

void OpenLevel(int level) {
    MAHJONG_GAME_MANAGER& g = Game();
    if (!OnScreen(SCREEN_LEVELS)) {
        ClickAt(g.m_packs.front()->m_button, "the first pack");
        Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels");
    }
    ClickAt(g.m_level_buttons[level - 1], "the level's button");
    Reach([] { return OnScreen(SCREEN_GOAL_PANEL) && Game().m_is_panel_shown; }, "the goal panel");
}

// ---- play ----

namespace {

// The chip a click at the point reaches: the topmost one under it, as the board looks.
const CHIP* TopmostAt(const MAHJONG_BOARD& board, float x, float y) {
    for (auto it = board.m_chips.rbegin(); it != board.m_chips.rend(); ++it)
        if ((*it)->HitTest(x, y)) return *it;
    return nullptr;
}

}  // namespace

KOV::KC_POINT TileAt(const CHIP& chip) {
    const KOV::KC_POINT face(chip.m_x + static_cast<float>(chip.m_layer * g_layer_offset_x),
                             chip.m_y - static_cast<float>(chip.m_layer * g_layer_offset_y));
    const MAHJONG_BOARD* board = Game().m_board;
    if (board == nullptr) return face;
    // A tile of the layer above may lie over the face's middle: a player clicks where it shows.
    const float dx = static_cast<float>(g_tile_width) / 3, dy = static_cast<float>(g_tile_height) / 3;
    for (const KOV::KC_POINT offset :
         {KOV::KC_POINT(0, 0), KOV::KC_POINT(-dx, 0), KOV::KC_POINT(dx, 0), KOV::KC_POINT(0, dy),
          KOV::KC_POINT(0, -dy), KOV::KC_POINT(-dx, dy), KOV::KC_POINT(dx, dy), KOV::KC_POINT(-dx, -dy),
          KOV::KC_POINT(dx, -dy)}) {
        const KOV::KC_POINT at(face.x + offset.x, face.y + offset.y);
        if (TopmostAt(*board, at.x, at.y) == &chip) return at;
    }
    return face;
}

void ClickTile(const CHIP& chip) {
    const KOV::KC_POINT at = TileAt(chip);
    Driver().Click(at.x, at.y);
}

std::pair<CHIP*, CHIP*> FreePair(const MAHJONG_BOARD& board) {
    // The deal's own clearing order first: taken in it, a level that was dealt solvable ends.
    for (const auto& [a, b] : board.m_deal_order)
        if (a->IsFreeAndPresent() && b->IsFreeAndPresent() && a->Matches(*b)) return {a, b};
    std::vector<CHIP*> free;
    for (CHIP* chip : board.m_chips)
        if (chip->IsFreeAndPresent()) free.push_back(chip);
    for (std::size_t i = 0; i < free.size(); ++i)
        for (std::size_t j = i + 1; j < free.size(); ++j)
            if (free[i]->Matches(*free[j])) return {free[i], free[j]};
    return {nullptr, nullptr};
}

namespace {

// The tiles stand where they are seen: no drop-in or drop-out (after a shuffle) runs.
bool TilesAtRest() {
    const MAHJONG_BOARD* board = Game().m_board;
    return board == nullptr || (board->m_drop_in.m_running == 0 && board->m_drop_out.m_running == 0);
}

}  // namespace

bool ClickFreePair() {
    Driver().WaitFor(TilesAtRest, "the tiles to come to rest", 1500);
    MAHJONG_BOARD* board = Game().m_board;
    if (board == nullptr) return false;
    if (board->m_is_paused != 0) throw ABORT{"the board is paused: " + Describe()};
    const auto [a, b] = FreePair(*board);
    if (a == nullptr) return false;
    ClickTile(*a);
    Driver().Step(4);
    ClickTile(*b);
    Driver().Step(4);
    return true;
}

namespace {

int TilesLeft(const MAHJONG_BOARD& board) {
    int left = 0;
    for (const CHIP* chip : board.m_chips) left += chip->m_is_removing == 0 ? 1 : 0;
    return left;
}

}  // namespace

// A no-moves box on the way is answered as a player who wants to go on answers it: OK shuffles,
// or starts the level again from its goal panel, whose Play Enter gives.
void AnswerNoMoves() {
    MAHJONG_GAME_MANAGER& g = Game();
    const bool no_moves = g.m_message_box->m_text == g.m_txt_game_dlg_no_moves_shuffle ||
                          g.m_message_box->m_text == g.m_txt_game_dlg_no_moves_no_shuffle;
    if (!no_moves) throw ABORT{"a box stopped the level: " + Describe()};
    Reach([] { return Shown(Game().m_message_box); }, "the no-moves box");
    Driver().Key(SDL_SCANCODE_RETURN);
    // The box slides out; a board that is stuck again after the shuffle asks at once anew.
    Driver().WaitFor([] { return Game().m_message_box->m_slide.m_active != 0; }, "the no-moves box to leave");
    Reach([] { return Game().m_message_box->m_slide.m_active == 0; }, "the no-moves box gone");
    if (OnScreen(SCREEN_GOAL_PANEL) || g.m_requested_screen == SCREEN_GOAL_PANEL) {
        Reach([] { return OnScreen(SCREEN_GOAL_PANEL) && Game().m_is_panel_shown; },
              "the restarted goal panel", 3000);
        Driver().Key(SDL_SCANCODE_RETURN);
        Reach([] { return OnScreen(SCREEN_PLAY); }, "play after the restarted goal panel");
    }
}

void WinLevel(int limit) {
    constexpr int kPatience = 300;  // updates for pairs in flight to land and tips to slide away
    for (int pairs = 0; pairs < limit; ++pairs) {
        int waited = 0;
        while (!OnScreen(SCREEN_LEVEL_COMPLETE) && !ClickFreePair()) {
            if (Game().m_board != nullptr && TilesLeft(*Game().m_board) == 0) {
                Driver().WaitFor([] { return OnScreen(SCREEN_LEVEL_COMPLETE); }, "the level's end", 3000);
                return;
            }
            if (Shown(Game().m_message_box)) {
                AnswerNoMoves();
                waited = 0;
                continue;
            }
            if (++waited > kPatience) throw ABORT{"no free pair left on the board: " + Describe()};
            Driver().Step();
        }
        if (OnScreen(SCREEN_LEVEL_COMPLETE)) return;
    }
    throw ABORT{"the level did not end after " + std::to_string(limit) + " pairs"};
}

void CloseBoxWithEnter() {
    const auto box_shown = [] { return Shown(Game().m_message_box) || Shown(Game().m_trophy_box); };
    // A box may also go by itself before it stands: then there is nothing to close.
    Driver().WaitFor([&] { return !box_shown() || Settled(); }, "the box to stand");
    if (!box_shown()) return;
    const BASE_MESSAGE_BOX* box = Shown(Game().m_trophy_box) ? Game().m_trophy_box : Game().m_message_box;
    Driver().Key(SDL_SCANCODE_RETURN);
    // The box slides out; another may follow it at once.
    Driver().WaitFor([box] { return !Shown(box) || box->m_slide.m_active != 0; }, "the box to leave");
    Driver().WaitFor([box] { return !Shown(box) || box->m_slide.m_active == 0; }, "the box gone");
}

int WinLevelThroughBoxes(int limit) {
    DRIVER& d = Driver();
    constexpr int kPatience = 60;  // idle turns for pairs in flight to land
    int pairs = 0, idle = 0, untaken = 0, last_left = -1;
    for (int turn = 0; turn < limit; ++turn) {
        if (OnScreen(SCREEN_LEVEL_COMPLETE)) return pairs;
        if (OnScreen(SCREEN_GOAL_PANEL)) {  // "No more moves." restarted the level
            Reach([] { return OnScreen(SCREEN_GOAL_PANEL) && Game().m_is_panel_shown; },
                  "the goal panel again");
            ClickAt(Game().m_panel_ok, "Play");
            Reach([] { return OnScreen(SCREEN_PLAY); }, "the level again");
            idle = untaken = 0;
            last_left = -1;
            continue;
        }
        if (Shown(Game().m_message_box) || Shown(Game().m_trophy_box)) {
            CloseBoxWithEnter();
            idle = 0;
        } else if (ClickFreePair()) {
            ++pairs;
            idle = 0;
            const int left = Game().m_board != nullptr ? TilesLeft(*Game().m_board) : 0;
            untaken = left == last_left ? untaken + 1 : 0;
            last_left = left;
            if (untaken > 4) throw ABORT{"clicked pairs are not taken: " + Describe()};
        } else if (++idle > kPatience) {
            const int left = Game().m_board != nullptr ? TilesLeft(*Game().m_board) : -1;
            throw ABORT{"no free pair and no box after " + std::to_string(pairs) + " pairs, " +
                        std::to_string(left) + " tiles left: " + Describe()};
        } else {
            d.Step(10);
        }
    }
    throw ABORT{"the level did not end: " + Describe()};
}

}  // namespace tour
