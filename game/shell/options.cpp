// The options overlay: two volume sliders, full-screen and cursor checkboxes, the tile-set carousel,
// the credits button and OK. Closing always saves and applies every option; there is no cancel.
#include "shell/game_manager.h"
#include "shell/options_slider.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/music_player.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "core/xml_ref.h"
#include "shell/menu_helpers.h"

#include <kov/button.h>
#include <kov/platform.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/progress.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/services.h>
#include <kov/sprite.h>
#include <kov/window.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace KOV;

namespace {

// Below this a slider means silence: its knob can never reach the track's very end.
constexpr f32 kSilentFraction = 0.12f;
constexpr f32 kCarouselScale = 0.8f;
constexpr f32 kCarouselStep = 70.0f;

// Volumes pass through here on their way to the profile and, while dragging, to the sound and
// music; the knob keeps its place. A fraction of 0.11 becomes 0, while 0.5 stays 0.5.
f32 Audible(f32 fraction) { return fraction < kSilentFraction ? 0.0f : fraction; }

bool Released(u32 key) { return g_input != nullptr && g_input->m_keys[key] == KEY_STATE_RELEASED; }

// Must be negative: it is the panel's height after closing, and UpdateOptions takes a resting
// panel above y 0 as closed.
f32 HiddenY() { return static_cast<f32>(GetMahjongConsts().hidden_panel_y); }

KC_BUTTON* NewButton(const char* picture, KC_HIT_SHAPE shape, KC_POINT at) {
    auto* button = new KC_BUTTON(GetTextureByName(picture), nullptr, shape, 0, 0);
    button->SetPosition(at.x, at.y);
    return button;
}

KC_TOGGLE_BUTTON* NewCheckbox(KC_POINT at) {
    auto* box = new KC_TOGGLE_BUTTON(GetTextureByName("Options_button.png"));
    box->m_placement->SetPosition(at.x, at.y, 0);
    return box;
}

void MoveBy(KC_PLACEMENT* placement, f32 dy) {
    if (placement != nullptr) placement->m_y += dy;
}

void SetChecked(KC_TOGGLE_BUTTON* box, bool checked) {
    if (box == nullptr) return;
    box->m_state = checked ? BUTTON_SELECTED : BUTTON_NORMAL;
    box->ShowFrame(box->m_state);
}

bool IsChecked(const KC_TOGGLE_BUTTON* box) { return box != nullptr && box->m_state == BUTTON_SELECTED; }

void PlaceCarouselSprite(KC_SPRITE* sprite, f32 x, f32 y, f32 scale) {
    sprite->SetPosition(x, y, 0);
    sprite->m_placement->m_scale_x = scale;
    sprite->m_placement->m_scale_y = scale;
    sprite->m_placement->m_scale_z = 1.0f;
}

// Set names have at most two digits; a number beyond them selects as the first number past the
// last set does, and is held there so that no sum with it can overflow.
constexpr long kMaxTileSetNumber = 99;

// The profile's set number as the carousel's 0-based index; a non-number reads as 0, so -1.
i32 TileSetIndexOf(const std::string& tileset) {
    // A set's number is one more than its index: "3" gives 2. "abc" and "-5" both give -1, which
    // LayoutTileSetCarousel turns into the last set; "500" is held at 100 and gives 99. The clamp
    // comes before the cast, so a large long is not cut when it becomes an i32.
    const long number = std::strtol(tileset.c_str(), nullptr, 10);
    return static_cast<i32>(std::clamp(number, 0L, kMaxTileSetNumber + 1)) - 1;
}

void ClickSound() { menus::PlayEffect("button_click.ogg"); }

// One fixed text of the overlay.
struct OPTIONS_TEXT {
    // The fields are pointers to members, so the table can be a constant while the words, colours
    // and places are read from the manager and the constants at drawing time.
    std::wstring MAHJONG_GAME_MANAGER::*text;
    bool title_font;
    i32 alignment;
    KC_COLOR MAHJONG_CONSTS::*colour;
    KC_POINT MAHJONG_CONSTS::*offset;
    bool from_credits_button;  // else from the panel
};

constexpr OPTIONS_TEXT kOptionsTexts[] = {
    {&MAHJONG_GAME_MANAGER::m_txt_options_txt_header, true, 4, &MAHJONG_CONSTS::color_WindiwsNameTxtboxName,
     &MAHJONG_CONSTS::pos_title_text_options, false},
    {&MAHJONG_GAME_MANAGER::m_txt_options_txt_sound, false, 0, &MAHJONG_CONSTS::color_black_txt,
     &MAHJONG_CONSTS::pos_sound_text_options, false},
    {&MAHJONG_GAME_MANAGER::m_txt_options_txt_music, false, 0, &MAHJONG_CONSTS::color_black_txt,
     &MAHJONG_CONSTS::pos_music_text_options, false},
    {&MAHJONG_GAME_MANAGER::m_txt_options_txt_fullscreen, false, 0, &MAHJONG_CONSTS::color_black_txt,
     &MAHJONG_CONSTS::pos_fullscr_text_options, false},
    {&MAHJONG_GAME_MANAGER::m_txt_options_txt_cursor, false, 0, &MAHJONG_CONSTS::color_black_txt,
     &MAHJONG_CONSTS::pos_cursor_text_options, false},
    {&MAHJONG_GAME_MANAGER::m_txt_options_txt_tiles, false, 4, &MAHJONG_CONSTS::color_Options_TypesBones,
     &MAHJONG_CONSTS::pos_tiles_text_options, false},
    {&MAHJONG_GAME_MANAGER::m_txt_options_btn_credits, false, 4, &MAHJONG_CONSTS::color_LeftPanel_Btns,
     &MAHJONG_CONSTS::pos_txt_credits_btn, true},
};

}  // namespace

// ----- OPTIONS_SLIDER ---------------------------------------------------------------------------

OPTIONS_SLIDER::OPTIONS_SLIDER(KC_TEXTURE* track, KC_TEXTURE* knob)
    : m_bar(new KC_GUI_PROGRESS_BAR(track)), m_knob(new KC_SPRITE(knob)) {}

OPTIONS_SLIDER::~OPTIONS_SLIDER() {
    delete m_knob;
    delete m_bar;
}

f32 OPTIONS_SLIDER::Fraction() const { return m_bar->m_fraction; }

void OPTIONS_SLIDER::SetPosition(f32 x, f32 y) {
    m_bar->SetPosition(x, y);
    PlaceKnob();
}

// The fraction is taken as given, so callers clamp it to 0..1 first; beyond that the knob would be
// put outside the track.
void OPTIONS_SLIDER::SetFraction(f32 fraction) {
    m_bar->m_fraction = fraction;
    m_bar->Refresh();  // the fill shows the value, not only the knob
    PlaceKnob();
}

void OPTIONS_SLIDER::PlaceKnob() {
    const f32 w = static_cast<f32>(m_bar->m_width);
    const KC_PLACEMENT& track = *m_bar->m_placement;
    // m_x is the track's centre, so half the width is taken off to reach its left end. With the
    // centre at 400, a width of 200 and a fraction of 0.25 the knob stands at 400 - 100 + 50 =
    // 350.
    m_knob->SetPosition(track.m_x - w * 0.5f + m_bar->m_fraction * w, track.m_y, 0);
}

// Keeps the whole knob on the track but measures the fraction along the track's full width. With
// the centre at 400, a track of 200 and a knob of 40, x runs from 320 to 480 and the fraction from
// 0.1 to 0.9; Audible then takes the 0.1 as silence.
void OPTIONS_SLIDER::Drag(f32 mouse_x) {
    const f32 w = static_cast<f32>(m_bar->m_width);
    const f32 kw = menus::QuadWidth(m_knob);
    const f32 bx = m_bar->m_placement->m_x;
    const f32 low = std::trunc(bx - w * 0.5f + kw * 0.5f);
    const f32 high = std::trunc(bx + w * 0.5f - kw * 0.5f);
    // If the knob is wider than the track, low exceeds high; this form then yields low, where
    // std::clamp would be undefined.
    const f32 x = std::max(low, std::min(mouse_x, high));
    m_knob->m_placement->m_x = x;

    f32 fraction = w > 0 ? (x - (bx - w * 0.5f)) / w : 0.0f;
    // Cut down to whole hundredths, so 0.567 becomes 0.56. The knob stays under the mouse and may
    // stand up to a hundredth of the track away from where PlaceKnob would put it.
    fraction = std::clamp(std::trunc(fraction * 100.0f) / 100.0f, 0.0f, 1.0f);
    m_bar->m_fraction = fraction;
    m_bar->m_value = m_bar->m_min + (m_bar->m_max - m_bar->m_min) * fraction;
    m_bar->m_done = fraction >= 1.0f ? 1 : 0;
    m_bar->Refresh();
}

i32 OPTIONS_SLIDER::Update() {
    if (g_input == nullptr) return 0;
    const u8 left = g_input->m_keys[KEY_LBUTTON];
    // The release is handled first and does not move the knob, but still returns 1, which lets
    // UpdateOptionsControls play its click at the end of a drag. A release with no drag running
    // falls through and returns 0.
    if (left == KEY_STATE_RELEASED) {
        const bool was_dragging = m_is_dragging != 0;
        m_is_dragging = 0;
        if (was_dragging) return 1;
    }
    if (left == KEY_STATE_PRESSED) {
        const f32 kw = menus::QuadWidth(m_knob);
        const f32 kh = menus::QuadHeight(m_knob);
        const KC_POINT knob = m_knob->GetPosition();
        const f32 mx = static_cast<f32>(g_input->m_mouse_x);
        const f32 my = static_cast<f32>(g_input->m_mouse_y);
        const f32 x0 = knob.x - kw * 0.5f;
        const f32 y0 = knob.y - kh * 0.5f;
        if (mx >= x0 && mx <= x0 + kw && my >= y0 && my <= y0 + kh) m_is_dragging = 1;
    }
    if (m_is_dragging == 0) return 0;
    // From here only the flag counts, so the drag goes on while the mouse is off the knob, above
    // or below the track. A press that starts a drag moves the knob in the same update.
    Drag(static_cast<f32>(g_input->m_mouse_x));
    return 1;
}

void OPTIONS_SLIDER::Draw() {
    m_bar->DrawTree();
    m_knob->DrawLocal();
}

// ----- The overlay ------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::CreateOptionsPanel() {
    // Builds the overlay at its open place, because the credits button is placed from the panel
    // and the carousel from the arrows, and shifts all of it up at the end.
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    const f32 w = static_cast<f32>(menus::ScreenWidth() / 2);
    const f32 h = static_cast<f32>(menus::ScreenHeight() / 2);
    m_options_panel = menus::NewSprite("OptionsPanel_back.png");
    // OpenOptions slides the panel to this same height, half the screen less 18; the two must
    // agree or the controls would rest away from their places.
    m_options_panel->SetPosition(w, h - 18, 0);
    m_options_ok = NewButton("Ok_middle.png", HIT_CIRCLE, consts.pos_options_ok_btn);
    if (g_repository != nullptr) g_repository->Load("data/surfaces/options", "");

    const f32 sound = m_profile != nullptr ? m_profile->m_sound_volume : 0.0f;
    const f32 music = m_profile != nullptr ? m_profile->m_music_volume : 0.0f;
    OPTIONS_SLIDER** sliders[] = {&m_sound_slider, &m_music_slider};
    const KC_POINT slider_at[] = {consts.pos_sound_slider, consts.pos_music_slider};
    const f32 volumes[] = {sound, music};
    for (std::size_t i = 0; i < 2; ++i) {
        auto* slider = new OPTIONS_SLIDER(GetTextureByName("sound_slider.png"), GetTextureByName("Runner_button.png"));
        slider->m_bar->SetPosition(slider_at[i].x, slider_at[i].y);
        slider->m_bar->m_min = 0;
        slider->m_bar->m_max = 100;
        slider->SetFraction(std::clamp(volumes[i], 0.0f, 1.0f));
        *sliders[i] = slider;
    }

    m_full_screen_checkbox = NewCheckbox(consts.pos_fullscr_checkbox);
    m_cursor_checkbox = NewCheckbox(consts.pos_cursor_checkbox);
    const KC_POINT panel = m_options_panel->GetPosition();
    m_credits_button = NewButton("Credits_button.png", HIT_RECT,
                                 {panel.x + consts.pos_credits_btn.x, panel.y + consts.pos_credits_btn.y});
    // The arrows also mark out the carousel, whose centre is halfway between them: with w = 512
    // they stand at 717 and 312, and the middle is 514.5, cut to 514.
    m_tile_set_next = NewButton("RightPoint_smoll.png", HIT_CIRCLE, {w + 205, h + 95});
    m_tile_set_prev = NewButton("LeftPoint_smoll.png", HIT_CIRCLE, {w - 200, h + 95});

    if (pugi::xml_document* tiles = GetXmlByName("tiles.xml")) {
        for (const pugi::xml_node set : tiles->child("tiles").children()) {
            if (set.type() != pugi::node_element) continue;
            auto* sprite = new KC_SPRITE(GetTextureByName(set.attribute("options_btn").value()));
            PlaceCarouselSprite(sprite, -9000, 9000, kCarouselScale);
            m_tile_set_sprites.push_back(sprite);
        }
        ReleaseXmlReference(tiles);
    }
    LayoutTileSetCarousel(m_profile != nullptr ? TileSetIndexOf(m_profile->m_tileset) : 0);
    // Taken after the layout, which may have wrapped the index, so that opening and closing
    // without a choice does not count as a change.
    m_saved_tile_set_index = m_tile_set_index;

    // Everything waits above the screen; the first opening slides it down.
    m_options_panel->m_placement->m_y += HiddenY();
    MoveOptionsControls(HiddenY());
    m_is_tile_set_changed = 0;
}

// Shows set `index` in the middle with its neighbours beside it. The places come from the arrows,
// so it works as well while the overlay is hidden. An index past either end goes to the opposite
// one: with 6 sets, -1 becomes 5 and 6 becomes 0, as does 99.
void MAHJONG_GAME_MANAGER::LayoutTileSetCarousel(i32 index) {
    const i32 n = static_cast<i32>(m_tile_set_sprites.size());
    if (n == 0) {
        m_tile_set_index = 0;
        return;
    }
    if (index < 0) index = n - 1;
    if (index >= n) index = 0;
    // All sets are parked first, which hides those that get no slot below and takes the former
    // middle one back to the small scale.
    for (KC_SPRITE* sprite : m_tile_set_sprites) PlaceCarouselSprite(sprite, -9000, -9000, kCarouselScale);
    m_tile_set_index = index;

    const KC_POINT left = m_tile_set_prev != nullptr ? m_tile_set_prev->GetPosition() : KC_POINT{};
    const KC_POINT right = m_tile_set_next != nullptr ? m_tile_set_next->GetPosition() : KC_POINT{};
    const f32 cx = std::trunc((right.x - left.x) * 0.5f + left.x);
    const f32 cy = std::trunc(left.y);
    // % keeps the sign of its left side, so n is added before the second one: with n = 6, -2 gives
    // -2, then 4, and stays 4.
    auto wrap = [n](i32 i) { return ((i % n) + n) % n; };
    auto at = [this](i32 i) { return m_tile_set_sprites[static_cast<std::size_t>(i)]; };
    PlaceCarouselSprite(at(index), cx, cy, 1.0f);
    at(wrap(index - 1))->SetPosition(cx - kCarouselStep, cy, 0);
    // The outer slots need five different sets. With 4, index - 2 and index + 2 are the same
    // sprite, which cannot stand on both sides.
    if (n >= 5) at(wrap(index - 2))->SetPosition(cx - 2 * kCarouselStep, cy, 0);
    at(wrap(index + 1))->SetPosition(cx + kCarouselStep, cy, 0);
    if (n >= 5) at(wrap(index + 2))->SetPosition(cx + 2 * kCarouselStep, cy, 0);
}

void MAHJONG_GAME_MANAGER::OpenOptions() {
    if (m_options_panel == nullptr) return;
    // The fade is shared: a screen's fade still running ends as it would have, so the screen
    // under the overlay is not left half dark.
    if (m_fade.m_active != 0) m_fade.Finish();
    m_fade.Start(m_dark_layer, true, g_fade_in_out_time);
    // Starts from where the panel stands and not from a fixed height: a new panel waits at its
    // open height plus HiddenY, one that has been closed at HiddenY itself.
    m_slide.Start(m_options_panel->GetPosition().y, static_cast<f32>(menus::ScreenHeight() / 2 - 18),
                  g_fade_in_out_time);
    m_is_options_open = true;
}

void MAHJONG_GAME_MANAGER::MoveOptionsControls(f32 dy) {
    for (KC_BUTTON* button : {m_options_ok, m_credits_button, m_tile_set_next, m_tile_set_prev})
        if (button != nullptr) MoveBy(button->m_placement, dy);
    for (KC_TOGGLE_BUTTON* box : {m_full_screen_checkbox, m_cursor_checkbox})
        if (box != nullptr) MoveBy(box->m_placement, dy);
    for (KC_SPRITE* sprite : m_tile_set_sprites) MoveBy(sprite->m_placement, dy);
    for (OPTIONS_SLIDER* slider : {m_sound_slider, m_music_slider}) {
        if (slider == nullptr) continue;
        const KC_PLACEMENT& track = *slider->m_bar->m_placement;
        slider->SetPosition(track.m_x, track.m_y + dy);
    }
}

void MAHJONG_GAME_MANAGER::UpdateOptions() {
    if (m_is_credits_open != 0) {
        UpdateCredits();
        return;
    }
    if (m_options_panel == nullptr) {
        m_is_options_open = false;
        return;
    }
    if (m_slide.m_active != 0) {
        m_slide.Update();
        // The controls have no slide of their own and are moved by what the panel moves: from 100
        // to a slide value of 130 is 30. They get no input until the slide ends.
        const f32 dy = m_slide.m_value - m_options_panel->m_placement->m_y;
        m_options_panel->m_placement->m_y = m_slide.m_value;
        MoveOptionsControls(dy);
        return;
    }
    // A resting panel above the screen's top edge means the closing slide is over. Until then the
    // overlay stays open, so that it is still drawn on its way out.
    if (m_options_panel->m_placement->m_y < 0) {
        m_is_options_open = false;
        return;
    }
    const bool ok = m_options_ok->Update() == KC_RESULT_CLICKED;
    if (ok || Released(KEY_RETURN) || Released(KEY_ESCAPE)) CloseOptions();
    UpdateOptionsControls();
}

void MAHJONG_GAME_MANAGER::CloseOptions() {
    ClickSound();
    if (m_profile != nullptr) {
        PLAYER_PROFILE& profile = *m_profile;
        const std::string before = profile.m_tileset;
        // Without any tile set there is nothing to choose, and the profile keeps its own.
        if (!m_tile_set_sprites.empty()) profile.m_tileset = std::to_string(m_tile_set_index + 1);
        // Counts one change per closing, however many sets were browsed; going back to the saved
        // one counts as none.
        if (m_saved_tile_set_index != m_tile_set_index) {
            profile.CountTileSetChange();
            m_saved_tile_set_index = m_tile_set_index;
            KCAnalyticsManager::Instance().LogEvent(
                "CHANGE_TITLE", {{"current_title", std::to_string(m_tile_set_index)},
                                 {"number", std::to_string(profile.m_count_change_title)}});
        }
        // The controls must be read before ApplyPlayerOptions at the end, which sets them from the
        // profile and would wipe out the player's choices.
        profile.m_custom_cursor = IsChecked(m_cursor_checkbox) ? 1 : 0;
        if (m_screen == SCREEN_PLAY && profile.m_tileset != before && m_board != nullptr) {
            m_board->StartDropOut();
            m_is_tile_set_changed = 1;
        }
        profile.m_sound_volume = Audible(m_sound_slider->Fraction());
        profile.m_music_volume = Audible(m_music_slider->Fraction());
        profile.m_full_screen = IsChecked(m_full_screen_checkbox) ? 1 : 0;
        profile.Save(m_players_file);
        ApplyPlayerOptions();
    }
    m_fade.Start(m_dark_layer, false, g_fade_in_out_time);
    m_slide.Start(m_options_panel->GetPosition().y, HiddenY(), g_fade_in_out_time);
    if (m_options_button != nullptr) m_options_button->SetNormal();
}

void MAHJONG_GAME_MANAGER::UpdateOptionsControls() {
    if (m_sound_slider->Update() != 0) {
        if (g_sound_bank != nullptr) SOUND_BANK::SetVolume(Audible(m_sound_slider->Fraction()));
        // The player hears the new volume when letting go.
        if (Released(KEY_LBUTTON)) ClickSound();
    }
    // Update stands first in the condition, so the music knob can be dragged even when the
    // constants turn music off or there is no player.
    if (m_music_slider->Update() != 0 && GetMahjongConsts().MUSIC != 0 && g_music_player != nullptr)
        g_music_player->SetVolume(Audible(m_music_slider->Fraction()));
    if (m_credits_button->Update() == KC_RESULT_CLICKED) OpenCredits();
    for (KC_TOGGLE_BUTTON* box : {m_cursor_checkbox, m_full_screen_checkbox})
        if (box->Update() == KC_RESULT_CLICKED) ClickSound();
    if (m_tile_set_next->Update() == KC_RESULT_CLICKED)
        LayoutTileSetCarousel(m_tile_set_index + 1);
    else if (m_tile_set_prev->Update() == KC_RESULT_CLICKED)
        LayoutTileSetCarousel(m_tile_set_index - 1);
}

void MAHJONG_GAME_MANAGER::ApplyPlayerOptions() {
    // Carries the profile into the controls and into the cursor, sound, music and display. The
    // controls may still be null and the carousel empty, so it also works before
    // CreateOptionsPanel has run.
    if (m_profile == nullptr) return;
    const PLAYER_PROFILE& profile = *m_profile;
    // The game's own cursor is drawn by the frame overlay, so the system's one hides under it.
    SetChecked(m_cursor_checkbox, profile.m_custom_cursor != 0);
    if (KC_PLATFORM* platform = GetPlatform()) platform->ShowSystemCursor(profile.m_custom_cursor == 0);

    if (g_sound_bank != nullptr) SOUND_BANK::SetVolume(profile.m_sound_volume);
    // The limits are for the knob alone; the sound gets the stored volume. A stored 0 shows the
    // knob at 0.08, which is under kSilentFraction, so closing again stores 0 once more.
    if (m_sound_slider != nullptr) m_sound_slider->SetFraction(std::clamp(profile.m_sound_volume, 0.08f, 0.9f));
    if (GetMahjongConsts().MUSIC != 0 && g_music_player != nullptr) g_music_player->SetVolume(profile.m_music_volume);
    if (m_music_slider != nullptr) m_music_slider->SetFraction(std::clamp(profile.m_music_volume, 0.08f, 0.9f));

    const bool full = profile.m_full_screen != 0;
    if (g_engine != nullptr) {
        g_engine->m_use_desktop_size = 1;
        const bool render_differs = g_render != nullptr && (g_render->m_full_screen != 0) != full;
        // render_differs is true only with a renderer, which makes the use of g_render below
        // valid. Nothing is switched unless the renderer and the engine are both in the other
        // mode.
        if (render_differs && (g_engine->m_full_screen != 0) != full) {
            const i32 w = g_engine->m_width;
            const i32 h = g_engine->m_height;
            // Where full screen cannot be had the window stays windowed, and so does everything else.
            bool real = full;
            if (g_window != nullptr) {
                // The window is switched first and asked what it got; engine and renderer then
                // follow that answer and not the wish, so the three agree.
                g_window->SetMode(w, h, full, true);
                real = g_window->m_full_screen != 0;
            }
            g_engine->m_full_screen = real ? 1 : 0;
            g_render->SetDisplayMode(w, h, real, g_engine->m_use_desktop_size != 0);
        }
    }

    LayoutTileSetCarousel(TileSetIndexOf(profile.m_tileset));
    m_saved_tile_set_index = m_tile_set_index;

    // The checkbox shows the mode the game is in, which is the option's unless it was refused.
    const bool shown = g_render != nullptr ? g_render->m_full_screen != 0 : full;
    SetChecked(m_full_screen_checkbox, shown);
    UpdateLetterboxStripes();
}

void MAHJONG_GAME_MANAGER::DrawOptionsTexts() {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    const KC_POINT panel = m_options_panel->GetPosition();
    const KC_POINT credits = m_credits_button->GetPosition();
    for (const OPTIONS_TEXT& line : kOptionsTexts) {
        KC_FONT* font = line.title_font ? m_title_font : m_font;
        if (font == nullptr) continue;
        // The fonts are shared, so each line sets its own colour and alignment and does not rely
        // on what was drawn before.
        menus::ColourFont(font, consts.*line.colour);
        menus::SetAlignment(font, line.alignment);
        const KC_POINT from = line.from_credits_button ? credits : panel;
        const KC_POINT offset = consts.*line.offset;
        font->DrawTextW(static_cast<i32>(from.x + offset.x), static_cast<i32>(from.y + offset.y),
                        (this->*line.text).c_str());
        if (line.title_font) menus::ColourFont(font, consts.title);
    }
}

void MAHJONG_GAME_MANAGER::DrawOptionsAndCredits() {
    if (!m_is_options_open || m_options_panel == nullptr) return;
    // Later things cover earlier ones, up to the credits on top. The controls go unchecked because
    // CreateOptionsPanel makes them together with the panel.
    if (m_dark_layer != nullptr) m_dark_layer->DrawLocal();
    m_options_panel->DrawLocal();
    m_options_ok->m_sprite->Draw();
    m_sound_slider->Draw();
    m_music_slider->Draw();
    m_credits_button->m_sprite->Draw();
    m_cursor_checkbox->Draw();
    m_full_screen_checkbox->Draw();
    for (KC_SPRITE* sprite : m_tile_set_sprites) sprite->DrawLocal();
    m_tile_set_next->m_sprite->Draw();
    m_tile_set_prev->m_sprite->Draw();
    DrawOptionsTexts();
    DrawCredits();
}
