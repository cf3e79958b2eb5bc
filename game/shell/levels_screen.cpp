// The levels screen: the twenty levels of the current pack on two pages, their pictures and stars,
// the opening flash of a new level, and the click that creates the board and starts a level.
#include "shell/game_manager.h"

#include "core/archive_password.h"
#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/level_file.h"
#include "core/player_profile.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/convert.h>
#include <kov/font.h>
#include <kov/localization.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <cmath>
#include <iterator>
#include <string>

using namespace KOV;
using namespace menus;

namespace {

// Lays out a pack's level buttons as a grid that moves as one body: every position is derived from
// the first button's x, so a slide only has to supply that one number. The per-frame update works
// in strict order, with a running content slide first, then the exit test, then the message box,
// and only then flash, paging and clicks. A click builds or reuses the board, reads the level file
// before any level state changes, and requests the goal panel. Drawing takes stars from the
// profile and shares the queue of newly opened levels with the level-complete code.
constexpr f32 kLevelsSlideOutX = 1590;
// The content slide carries the first level button 50 pixels right of its value.
constexpr f32 kContentSlideOffset = 50;

// Start positions, right of the screen; levels 11-20 stand 960 pixels right of levels 1-10.
KC_POINT LevelStart(i32 index) {
    // Three columns 220 pixels apart. Index 13 is slot 3 of page 1, so it takes column 0 and row
    // 1: x is 1590 + 960 = 2550 and y is 320.
    static constexpr f32 kColumns[] = {1590, 1810, 2030};
    const i32 page = index / 10;
    const i32 slot = index % 10;
    // The tenth level of a page stands alone in the fourth row, under the middle column. Its y of
    // 620 is what the row formula would give too; only its x departs from the grid.
    const f32 x = slot == 9 ? 1810.0f : kColumns[slot % 3];
    const f32 y = slot == 9 ? 620.0f : static_cast<f32>(170 + 150 * (slot / 3));
    return {x + 960.0f * static_cast<f32>(page), y};
}

// A button takes another strip: the quad is cut back to one frame of the new texture.
void SetButtonTexture(KC_BUTTON* button, KC_TEXTURE* texture) {
    if (button == nullptr || texture == nullptr) return;
    button->m_sprite->SetTexture(texture);
    // The strip holds five frames side by side, one for each button state, so the quad is a fifth
    // of the width. The width is read after the texture change, since the two arrow strips need
    // not be equally wide.
    button->m_sprite->SetQuadSize(static_cast<f32>(button->m_sprite->m_width / 5),
                                  static_cast<f32>(button->m_sprite->m_height));
    // Shows the frame of the state the button is already in, so the swap does not reset its look.
    button->ShowFrame(button->m_state);
}

void PlaceButton(KC_BUTTON* button, KC_POINT at) {
    if (button != nullptr) button->SetPosition(at.x, at.y);
}

// Both numbers count from 1 and carry no padding: pack 2, level 13 gives "pk2lv13.xml".
std::string LevelFileOf(i32 pack, i32 level) {
    return "pk" + std::to_string(pack) + "lv" + std::to_string(level) + ".xml";
}

// The player's words for each fault, in LEVEL_FAULT order; a tile's number is their %i.
constexpr const char* kRefusalKeys[] = {
    "",
    "levels_dlg_refused_missing",
    "levels_dlg_refused_not_xml",
    "levels_dlg_refused_position",
    "levels_dlg_refused_layer",
    "levels_dlg_refused_face",
    "levels_dlg_refused_no_tiles",
    "levels_dlg_refused_too_many_tiles",
    "levels_dlg_refused_odd_count",
    "levels_dlg_refused_overlap",
    "levels_dlg_refused_too_large",
};
// This checks the number of keys, not their order. A fault added before the last one stops the
// build until it has a key, but a key put in the wrong place still compiles and shows the wrong
// reason.
static_assert(std::size(kRefusalKeys) == LEVEL_FAULT_TOO_LARGE + 1, "a text for every fault");

// Without a string table the result is empty, so callers need no check of their own.
std::wstring LocalText(const KC_LOCALIZATION_TABLE* strings, const char* key) {
    return strings != nullptr ? pugi::as_wide(strings->Get(key)) : std::wstring();
}

// "This level cannot be played" and why, in the player's language.
std::wstring RefusalText(const KC_LOCALIZATION_TABLE* strings, const LEVEL_REFUSAL& refusal) {
    // The fault is used as an index, so a value outside the table falls back to entry 0 instead of
    // reading past the end.
    const auto fault = static_cast<std::size_t>(refusal.fault);
    const char* key = fault < std::size(kRefusalKeys) ? kRefusalKeys[fault] : kRefusalKeys[0];
    wchar_t reason[256];
    // The translated text itself is the format string, so a translation may use at most the one %i
    // for the tile's number.
    FormatWide(reason, std::size(reason), LocalText(strings, key).c_str(), static_cast<i32>(refusal.tile));
    wchar_t text[512];
    // The finished reason becomes the argument of the outer sentence, so that translation needs
    // one string placeholder and the reason has to be formatted first.
    FormatWide(text, std::size(text), LocalText(strings, "levels_dlg_level_refused").c_str(),
               std::wstring(reason));
    return text;
}

}  // namespace

// ----- Building -------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::CreateLevelButtons() {
    // Sprites and buttons are made once and kept. A later call only puts the buttons back at their
    // start positions and returns to page 1.
    if (m_level_flash == nullptr) m_level_flash = NewSprite("flash.png");
    m_page = 1;
    for (i32 i = 0; i < LEVELS_PER_PACK; ++i) {
        KC_BUTTON*& button = m_level_buttons[i];
        if (button == nullptr) button = new KC_BUTTON(GetTextureByName("Levels_button.png"), nullptr, HIT_RECT, 0, 0);
        // The first button now stands exactly where UpdateLevels takes the screen for finished, so
        // a content slide has to be running before the next update, or the screen would be left at
        // once.
        PlaceButton(button, LevelStart(i));
    }
    if (m_star == nullptr) {
        m_star = NewSprite("star_active_passive.png");
        CutToFrame(m_star, 2, 1);
    }
}

void MAHJONG_GAME_MANAGER::LoadLevelBackgrounds() {
    // The old references go back before the purge and before the new pack is fetched. Until the
    // loop below sets new textures, the sprites still point at the released ones, so nothing may
    // draw them in between.
    for (KC_SPRITE* picture : m_level_backgrounds) {
        if (picture != nullptr) ReleaseTexture(picture->m_texture);  // the default texture is refused
    }
    if (g_repository != nullptr) g_repository->Purge();
    if (m_page_arrow == nullptr) m_page_arrow = new KC_BUTTON(GetTextureByName("RightPoint_smoll.png"), nullptr, HIT_CIRCLE, 0, 0);
    PlaceButton(m_page_arrow, RightArrowPosition(m_font));
    const std::string repository = "data/bgnd/" + std::to_string(m_pack);
    // The pack's archive has to be mounted before its pictures are looked up by name.
    if (g_repository != nullptr) MountGameData(repository, GetArchivePassword());
    for (i32 level = 1; level <= LEVELS_PER_PACK; ++level) {
        // The name is the repository path, a space and the level: pack 3, level 7 is "data/bgnd/3
        // 7.png".
        KC_TEXTURE* texture = GetTextureByName(repository + " " + std::to_string(level) + ".png");
        KC_SPRITE*& picture = m_level_backgrounds[level - 1];
        if (picture == nullptr) {
            picture = new KC_SPRITE(texture);
        } else {
            picture->SetTexture(texture);
        }
    }
}

// ----- Update ---------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::MoveLevelButtons(f32 first_x) {
    if (m_level_buttons[0] == nullptr) return;
    // Taken before the loop, which moves button 0 and would leave a difference of zero. The
    // highlight has no place in the grid, so it can only follow by this distance.
    const f32 dx = first_x - m_level_buttons[0]->GetPosition().x;
    // Each button keeps its place in the grid exactly, however many small moves a slide makes.
    for (i32 i = 0; i < LEVELS_PER_PACK; ++i) {
        // Computed from the start grid instead of added up: with first_x at 440, level 2 goes to
        // 440 + 1810 - 1590 = 660 and level 11 to 1400.
        if (m_level_buttons[i] != nullptr) m_level_buttons[i]->m_placement->m_x = first_x + LevelStart(i).x - LevelStart(0).x;
    }
    if (m_level_highlight != nullptr) m_level_highlight->m_placement->m_x += dx;
}

void MAHJONG_GAME_MANAGER::UpdateLevelFlash() {
    if (m_levels_to_open.empty()) return;
    // Only the front of the queue flashes. It is removed when its flash has finished, and the next
    // entry follows on the next update.
    if (StepScaleFlash(m_level_flash, m_level_flash_time, m_lvlbtn_unblock)) m_levels_to_open.erase(m_levels_to_open.begin());
}

void MAHJONG_GAME_MANAGER::UpdatePageArrow() {
    // The arrow is not even updated while the pages slide, so a second click cannot turn the slide
    // round halfway.
    if (m_page_slide.m_active != 0 || m_page_arrow == nullptr || m_level_buttons[0] == nullptr) return;
    if (m_page_arrow->Update() != KC_RESULT_CLICKED) return;
    PlayEffect("button_click.ogg");
    const f32 first_x = m_level_buttons[0]->GetPosition().x;
    if (m_page == 1) {
        // The target is for level 1; level 11 stands 960 pixels further right. A screen 1024 wide
        // gives -512 for the first and 448 for the second.
        m_page_slide.Start(first_x, -static_cast<f32>(ScreenWidth()) * 0.5f, m_browse_levels_speed);
        SetButtonTexture(m_page_arrow, m_arrow_left_texture);
        PlaceButton(m_page_arrow, LeftArrowPosition(m_font));
        m_page = 2;
    } else {
        m_page_slide.Start(first_x, 440, m_browse_levels_speed);
        SetButtonTexture(m_page_arrow, m_arrow_right_texture);
        PlaceButton(m_page_arrow, RightArrowPosition(m_font));
        m_page = 1;
    }
}

// The board for the level: made on the first level of a visit, with the pause menu's way back into
// the shell.
void MAHJONG_GAME_MANAGER::MakeBoard() {
    // An existing board is reused, and without a profile none is made, which StartLevelOf reports
    // as a failure.
    if (m_board != nullptr || m_profile == nullptr) return;
    m_board = new MAHJONG_BOARD(m_profile->m_tileset, m_profile, 0, 0, m_board_dark_layer);
    if (m_board->m_hud != nullptr) {
        PAUSE_MENU& menu = m_board->m_hud->m_pause_menu;
        // The callbacks carry this manager as a plain integer, so it has to outlive the board and
        // its pause menu.
        const auto manager = reinterpret_cast<uintptr_t>(this);
        menu.m_on_main_menu = {manager, std::string(), &MAHJONG_GAME_MANAGER::OnPauseMainMenu};
        menu.m_on_options = {manager, std::string(), &MAHJONG_GAME_MANAGER::OnPauseOptions};
        menu.m_on_replay = {manager, std::string(), &MAHJONG_GAME_MANAGER::OnPauseReplay};
        menu.m_on_tutorials = {manager, std::string(), &MAHJONG_GAME_MANAGER::OnPauseTutorials};
    }
    m_board->m_continue_text = m_txt_comics_txt_continue;
}

void MAHJONG_GAME_MANAGER::StartTutorialLevel() {
    StartTutorial();
    // Uses the profile and the board without checks: StartLevelOf calls this only after the board
    // was made and the level started.
    if (m_profile->m_bonuses.size() > 1) m_profile->m_bonuses[1].charge = 0;
    if (m_board->m_hud != nullptr && m_board->m_hud->m_bonus_slot.m_button != nullptr) {
        m_board->m_hud->m_bonus_slot.m_button->SetDisabled();
    }
}

bool MAHJONG_GAME_MANAGER::StartLevelOf(i32 pack, i32 level) {
    PlayEffect("button_level_click.ogg");
    // Waiting flashes are dropped even if the level turns out to be refused.
    m_levels_to_open.clear();
    MakeBoard();
    if (m_board == nullptr) return false;
    // A missing or damaged level file (the board says so on stderr) is explained in the box, and
    // leaves the player on this screen.
    const std::string file = LevelFileOf(pack, level);
    if (!m_board->ReadLevel(file)) {
        if (m_message_box != nullptr) {
            m_message_box->ShowMessage(RefusalText(m_strings, RefusalOfLevel(file)),
                                       static_cast<f32>(ScreenWidth() / 2),
                                       static_cast<f32>(ScreenHeight() / 2));
        }
        return false;
    }
    // Set only after the file was read, so a refused level leaves the previous level number in
    // place.
    m_level = level;
    m_board->StartLevel(pack, level);
    if (m_board->m_hud != nullptr) m_board->m_hud->CreateSlotButtons();
    BuildGoalPanel();
    // Until the final comic has been seen, the last level is not moved by merely starting one;
    // QueueNextLevel moves it when a new level opens.
    if (m_profile->m_seen_end_comics != 0) {
        m_profile->m_lastlevel = level;
        m_profile->m_lastpack = m_pack;
    }
    // Switched off for each level first, because a tutorial may be left over from the level
    // before. Only level 1 of pack 1 can switch it on again.
    m_is_tutorial_on = 0;
    m_tutorial_slide.m_active = 0;
    if (m_profile->m_tutorial_show != 0 && level == 1 && pack == 1) StartTutorialLevel();
    // Kept for the level-complete panel, which prints this number beside the special-tile icon.
    m_level_specials = m_board->m_specials_total;

    const f32 first_x = m_level_buttons[0]->GetPosition().x;
    m_content_slide.Start(first_x, first_x + 1200, g_fade_in_out_time);
    if (m_panel_back != nullptr) {
        const f32 x = m_panel_back->GetPosition().x;
        m_slide.Start(x, x + static_cast<f32>(GetMahjongConsts().hidden_panel_y), g_fade_in_out_time);
    }
    m_requested_screen = SCREEN_GOAL_PANEL;
    return true;
}

void MAHJONG_GAME_MANAGER::UpdateLevels(i32 pack) {
    if (m_level_buttons[0] == nullptr) return;
    // While the content slides, nothing else on the screen is updated, so no button can be clicked
    // on the move.
    if (m_content_slide.m_active != 0) {
        m_content_slide.Update();
        MoveLevelButtons(m_content_slide.m_value + kContentSlideOffset);
        return;
    }
    // Tween and moves are exact for these whole numbers; the margin only absorbs rounding.
    if (std::fabs(m_level_buttons[0]->GetPosition().x - kLevelsSlideOutX) < 0.5f) {
        if (m_screen_back != nullptr) m_screen_back->SetTexture(GetTextureByName("screen_back.jpg"));
        m_fade.Start(m_fade_mask, false, g_fade_in_out_time);
        ApplyScreenChange();
        return;
    }
    // The box holds the screen's input while it shows.
    if (m_message_box != nullptr && m_message_box->IsShown()) {
        // The return comes even on the update that hides the box, so the closing click cannot also
        // press a level button under it.
        if (m_message_box->Update() == 1) m_message_box->Hide();
        return;
    }
    UpdateLevelFlash();
    m_page_slide.Update();
    UpdatePageArrow();
    if (m_page_slide.m_active != 0) MoveLevelButtons(m_page_slide.m_value);
    m_highlight_fade.Update();
    if (m_highlight_fade.m_active == 0) {
        // Each finished fade starts the opposite one, which makes the highlight pulse without end.
        m_highlight_fade.Start(m_level_highlight, m_highlight_fade.m_fade_in == 0,
                               GetMahjongConsts().pack_level_highlight);
    }
    for (i32 i = 0; i < LEVELS_PER_PACK; ++i) {
        if (m_level_buttons[i] == nullptr || m_level_buttons[i]->Update() != KC_RESULT_CLICKED) continue;
        StartLevelOf(pack, i + 1);
        // The first clicked button ends the search, so one update starts at most one level.
        return;
    }
}

// ----- Draw -----------------------------------------------------------------------------------------

i32 MAHJONG_GAME_MANAGER::LevelResult(i32 index) const {
    // Packs count from 1 but the results from 0. The level index is not checked here and has to be
    // below LEVELS_PER_PACK.
    if (m_profile == nullptr || m_pack < 1 || m_pack > PACK_COUNT) return NO_RESULT;
    return m_profile->m_level_results[static_cast<std::size_t>(m_pack - 1)][static_cast<std::size_t>(index)];
}

void MAHJONG_GAME_MANAGER::DrawLevel(i32 index) {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    KC_BUTTON* button = m_level_buttons[index];
    KC_SPRITE* picture = m_level_backgrounds[index];
    const KC_POINT at = button->GetPosition();
    // The setting decides whether the picture lies under the button's frame or on top of it, one
    // pixel further right.
    if (c.is_backimg_lvl == 1) {
        if (picture != nullptr) picture->DrawAt(at.x, at.y, 0, 1);
        button->m_sprite->Draw();
    } else {
        button->m_sprite->Draw();
        if (picture != nullptr) picture->DrawAt(at.x + 1, at.y, 0, 1);
    }
    const i32 result = LevelResult(index);
    const f32 x = at.x + c.pos_stars_on_levels_screen.x;
    for (i32 star = 1; star <= 3; ++star) {
        // Frame 0 is the earned star and frame 1 the empty one: a result of 2 fills stars 1 and 2
        // and leaves star 3 empty.
        m_star->SetFrame(2, 1, result >= star ? 0 : 1);
        // The second star is level with the button and the others one step to either side: a step
        // of 30 gives -30, 0 and 30.
        m_star->DrawAt(x, at.y + static_cast<f32>(star - 2) * c.step_stars_on_levels_screen, 0, 1);
    }
}

void MAHJONG_GAME_MANAGER::DrawLevels() {
    DrawSprite(m_room_back);
    DrawSprite(m_fade_mask);
    if (m_page_arrow != nullptr) m_page_arrow->m_sprite->Draw();
    if (m_font != nullptr) {
        ColourFont(m_font, GetMahjongConsts().default_color);
        SetAlignment(m_font, ALIGN_CENTER);
        // The translated word becomes part of the format string, so it must not contain a percent
        // sign.
        const std::wstring label = m_txt_help_txt_pagination + L" %i/2";
        m_font->PrintW(ScreenWidth() / 2 + 152, ScreenHeight() - 37, label.c_str(), m_page);
    }
    if (!m_levels_to_open.empty() && m_content_slide.m_active == 0 && m_level_flash != nullptr) {
        // The queue holds button indices, not level numbers: finishing level 4 queues 4, which is
        // the button of level 5. The flash is drawn before the buttons and so lies beneath them.
        const std::size_t index = static_cast<std::size_t>(m_levels_to_open.front());
        if (index < std::size(m_level_buttons) && m_level_buttons[index] != nullptr) {
            const KC_POINT at = m_level_buttons[index]->GetPosition();
            m_level_flash->SetPosition(at.x, at.y);
            m_level_flash->Draw();
        }
    }
    if (m_profile != nullptr && m_pack == m_profile->m_lastpack) DrawSprite(m_level_highlight);
    if (m_star == nullptr) return;
    // A pivot of the full width and half the height hangs each star by the middle of its right
    // edge. The level-complete panel draws the same sprite through placements of its own.
    m_star->m_placement->m_pivot_x = QuadWidth(m_star);
    m_star->m_placement->m_pivot_y = QuadHeight(m_star) / 2;
    for (i32 i = 0; i < LEVELS_PER_PACK; ++i) {
        if (m_level_buttons[i] != nullptr) DrawLevel(i);
    }
}
