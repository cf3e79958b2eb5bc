// The level-complete panel over the emptied board: the special tiles and the extra tasks against
// what the player did, a star per goal revealed one after another, the best and this run's score.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"

#include <kov/bots.h>
#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/matrix.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace KOV;

namespace {

using menus::ColourFont;
using menus::ScreenHeight;
using menus::ScreenWidth;

constexpr u8 kReleased = 255;
constexpr f32 kSlotsBackGone = 300;  // the HUD's slot backs beyond the screen's edge

bool KeyReleased(i32 key) {
    return g_input != nullptr && g_input->m_keys[key] == kReleased;
}

// "MM:SS", each part with at least two digits.
std::string MinutesAndSeconds(i32 seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

bool ScreenBehindMask(GAME_SCREEN screen) {
    return screen == SCREEN_FINAL_COMIC || screen == SCREEN_PACKS;
}

}  // namespace

// ----- Start --------------------------------------------------------------------------------------

// The next level of the pack opens the first time this level is finished.
void MAHJONG_GAME_MANAGER::QueueNextLevel() {
    if (m_profile == nullptr || m_level >= LEVELS_PER_PACK || m_pack < 1 || m_pack > PACK_COUNT ||
        m_level < 1)
        return;
    const auto& results = m_profile->m_level_results[static_cast<std::size_t>(m_pack - 1)];
    if (results[static_cast<std::size_t>(m_level)] != NO_RESULT) return;
    // A level won again after a replay, or left twice, flashes its successor once.
    if (std::find(m_levels_to_open.begin(), m_levels_to_open.end(), m_level) != m_levels_to_open.end())
        return;
    m_levels_to_open.push_back(m_level);  // button index of level m_level + 1
    m_profile->m_lastlevel = m_level + 1;
    m_profile->m_lastpack = m_pack;
}

void MAHJONG_GAME_MANAGER::StartLevelComplete() {
    EndTutorialWithLevel();  // saved with the level's best score below
    if (m_money_icon != nullptr) m_money_icon->SetColor(0xFFFFFFFFu);
    QueueNextLevel();
    m_stars_shown = 1;
    m_task1_met = false;  // worked out again by the first draw
    m_task2_met = false;
    m_level_flash_time = 0;
    if (m_complete_panel == nullptr) {
        m_complete_panel = new KC_SPRITE(GetTextureByName("ChangePlayerScreenTitle_back.png"));
        m_complete_panel->SetPosition(static_cast<f32>(ScreenWidth() / 2),
                                      static_cast<f32>(GetMahjongConsts().hidden_panel_y));
    }
    for (KC_PLACEMENT*& placement : m_star_placements) {
        delete placement;
        placement = new KC_PLACEMENT();
    }
    delete m_star_blob;
    const STARS_BLOB_PARAMS& blob = m_stars_blob;
    m_star_blob = new KC_BOT_BLOB(m_star_placements[0], blob.m_duration, blob.m_frequency, blob.m_amplitude,
                                  blob.m_decay, 1.0f, 1.0f, blob.m_delay_time);
    const f32 panel_y = m_complete_panel->GetPosition().y;
    if (m_panel_ok != nullptr) m_panel_ok->SetPosition(static_cast<f32>(ScreenWidth() / 2), panel_y + 256);
    m_fade.Start(m_dark_layer, true, g_fade_in_out_time);
    m_slide.Start(panel_y, static_cast<f32>(ScreenHeight() / 2 - 18), g_fade_in_out_time);
    m_screen = SCREEN_LEVEL_COMPLETE;
    // The update takes a hidden panel for the end of the exit; the panel is shown from here on.
    m_is_panel_shown = true;
    RecordLevelScore();
}

void MAHJONG_GAME_MANAGER::RecordLevelScore() {
    const i32 score = m_board != nullptr && m_board->m_hud != nullptr ? m_board->m_hud->GetScore() : 0;
    m_level_score = static_cast<u64>(static_cast<i64>(score));
    if (m_profile == nullptr) return;
    m_profile->SetMaxScore(m_pack, m_level, m_level_score);
    m_best_score = m_profile->GetMaxScore(m_pack, m_level);
    m_profile->Save(m_players_file);
    m_profile->ReportScores();
    ReportTrophies();
}

// The board's own end has paid the level; its best score and the next level come with the panel,
// which a player who leaves during the leftover flights never sees.
void MAHJONG_GAME_MANAGER::RecordWonLevelOnLeaving() {
    if (m_board == nullptr || m_board->m_is_finished == 0 || m_screen != SCREEN_PLAY) return;
    QueueNextLevel();
    RecordLevelScore();
}

// ----- Update -------------------------------------------------------------------------------------

// The black mask covers the change to the packs screen or the final comic. True when this update
// is done.
bool MAHJONG_GAME_MANAGER::UpdateCompleteFinalFade() {
    if (!ScreenBehindMask(m_requested_screen) || m_fade_mask == nullptr) return false;
    if (m_fade.m_active != 0 && m_fade.m_sprite == m_fade_mask) return true;
    if ((m_fade_mask->m_vertices[0].color >> 24) != 0xFFu) return false;
    m_fade.Start(m_fade_mask, false, g_fade_in_out_time);
    ApplyScreenChange();
    return true;
}

// After the panel has left: the slot backs slide out and the board drops out. True while they run.
bool MAHJONG_GAME_MANAGER::UpdateCompleteExit() {
    const bool dropping = m_board != nullptr && m_board->m_drop_out.m_running != 0;
    if (m_wait_tween.m_active == 0 && m_content_slide.m_active == 0 && !dropping) return false;
    m_is_panel_shown = false;
    m_wait_tween.Update();
    if (m_board != nullptr) m_board->UpdateShuffle();
    m_content_slide.Update();
    if (m_board != nullptr && m_board->m_hud != nullptr)
        m_board->m_hud->m_slots_back_offset = m_content_slide.m_value;
    return true;
}

// The panel at y, with the OK button and the stars keeping their places on it.
void MAHJONG_GAME_MANAGER::MoveCompletePanel(f32 y) {
    const KC_POINT at = m_complete_panel->GetPosition();
    const f32 dy = y - at.y;
    m_complete_panel->SetPosition(at.x, y);
    if (m_panel_ok != nullptr) {
        const KC_POINT ok = m_panel_ok->GetPosition();
        m_panel_ok->SetPosition(ok.x, ok.y + dy);
    }
    for (KC_PLACEMENT* placement : m_star_placements) {
        if (placement != nullptr) placement->m_y += dy;
    }
}

void MAHJONG_GAME_MANAGER::StartCompleteExit() {
    m_is_panel_shown = false;
    const f32 duration = g_fade_in_out_time;
    m_wait_tween.Start(0, static_cast<f32>(GetMahjongConsts().hidden_panel_y), duration);
    const f32 offset =
        m_board != nullptr && m_board->m_hud != nullptr ? m_board->m_hud->m_slots_back_offset : 0.0f;
    m_content_slide.Start(offset, kSlotsBackGone, duration);
    if (m_board != nullptr) m_board->StartDropOut();
}

// Each finished pulse reveals the next star earned, task 1's before task 2's.
void MAHJONG_GAME_MANAGER::UpdateCompleteStars() {
    if (m_star_blob == nullptr || m_star_blob->Step() != KC_RESULT_FINISHED) return;
    i32 next = 0;
    if (m_stars_shown == 1 && m_task1_met) {
        next = 2;
    } else if (m_stars_shown < 3 && m_task2_met) {
        next = 3;
    }
    if (next == 0) return;
    m_stars_shown = next;
    m_star_blob->m_placement = m_star_placements[next - 1];
    m_star_blob->m_delay_left = 0;
    m_star_blob->m_time = 0;
}

void MAHJONG_GAME_MANAGER::LeaveLevelComplete() {
    menus::PlayEffect("button_click.ogg");
    const bool final_comic = GetMahjongConsts().comics_end == 1 && m_pack == PACK_COUNT &&
                             m_level == LEVELS_PER_PACK && m_profile != nullptr &&
                             m_profile->m_seen_end_comics == 0;
    if (final_comic) {
        StartFinalComic();
    } else if (m_level == LEVELS_PER_PACK) {
        m_requested_screen = SCREEN_PACKS;
        m_levels_to_open.clear();
    } else {
        m_requested_screen = SCREEN_LEVELS;
    }
    m_fade.Start(m_dark_layer, false, g_fade_in_out_time);
    m_slide.Start(m_complete_panel->GetPosition().y, static_cast<f32>(GetMahjongConsts().hidden_panel_y),
                  g_fade_in_out_time);
}

void MAHJONG_GAME_MANAGER::UpdateLevelComplete() {
    if (m_complete_panel == nullptr) return;
    if (UpdateCompleteFinalFade() || UpdateCompleteExit()) return;
    if (!m_is_panel_shown) {
        m_is_panel_shown = true;
        if (ScreenBehindMask(m_requested_screen)) {
            m_fade.Start(m_fade_mask, true, g_fade_in_out_time);
        } else {
            ApplyScreenChange();
        }
        return;
    }
    if (m_slide.m_active != 0) {
        m_slide.Update();
        MoveCompletePanel(m_slide.m_value);
        return;
    }
    if (m_complete_panel->GetPosition().y < 0) {
        StartCompleteExit();
        return;
    }
    UpdateCompleteStars();
    // A trophy won with the level announces itself over the panel: a click on its box, or Escape,
    // is not meant for the panel's OK under it.
    if (m_trophy_box != nullptr && m_trophy_box->IsShown()) return;
    const bool clicked = m_panel_ok != nullptr && m_panel_ok->Update() == KC_RESULT_CLICKED;
    if (clicked || KeyReleased(KEY_RETURN) || KeyReleased(KEY_ESCAPE)) LeaveLevelComplete();
}

// ----- Draw ---------------------------------------------------------------------------------------

std::string MAHJONG_GAME_MANAGER::CompleteTaskLine(i32 kind, i32 value, bool& met) const {
    met = false;
    if (m_board == nullptr) return {};
    const i32 score = m_board->m_hud != nullptr ? m_board->m_hud->GetScore() : 0;
    switch (kind) {
        case EXTRA_TASK_TIME:
            met = m_board->m_elapsed <= static_cast<f32>(value);
            return m_board->m_clock_text + " / " + MinutesAndSeconds(value);
        case EXTRA_TASK_MOVES:
            met = m_board->m_pairs_removed <= value;
            return std::to_string(m_board->m_pairs_removed) + " / " + std::to_string(value);
        case EXTRA_TASK_MONEY:
            met = value <= score;
            return std::to_string(score) + " / " + std::to_string(value);
        default:
            return {};
    }
}

bool MAHJONG_GAME_MANAGER::DrawCompleteTask(i32 kind, i32 value, f32 ox, f32 oy) {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    bool met = false;
    const std::string text = CompleteTaskLine(kind, value, met);
    if (m_font != nullptr) {
        m_font->DrawText(static_cast<i32>(ox + consts.pos_tasks_text_end.x),
                         static_cast<i32>(oy + consts.pos_tasks_text_end.y), text.c_str());
    }
    KC_SPRITE* const icons[] = {nullptr, m_time_icon, m_step_icon, m_money_icon};
    KC_SPRITE* icon = kind >= EXTRA_TASK_TIME && kind <= EXTRA_TASK_MONEY ? icons[kind] : nullptr;
    if (icon == nullptr) return met;
    if (kind == EXTRA_TASK_MONEY) icon->SetColor(0xFFFFFFFFu);
    icon->DrawAt(ox + consts.pos_icons_end.x, oy + consts.pos_icons_end.y, 0, 1);
    return met;
}

// The star through its own placement, pivoted at the middle of its half of the picture; it is
// drawn at the placement's pulsing scale so the reveal shows.
void MAHJONG_GAME_MANAGER::DrawCompleteStar(i32 index, bool earned, f32 x, f32 y) {
    KC_PLACEMENT* placement = m_star_placements[index];
    if (m_star == nullptr || placement == nullptr) return;
    m_star->SetFrame(2, 1, earned ? 0 : 1);
    placement->m_pivot_x = (m_star->m_vertices[1].x - m_star->m_vertices[0].x) * 0.5f;
    placement->m_pivot_y = (m_star->m_vertices[3].y - m_star->m_vertices[0].y) * 0.5f;
    KC_PLACEMENT* own = m_star->m_placement;
    m_star->m_placement = placement;
    m_star->DrawAt(x, y, 0, placement->m_scale_x, placement->m_scale_y);
    m_star->m_placement = own;
}

void MAHJONG_GAME_MANAGER::DrawCompleteScores(f32 px, f32 py) {
    if (m_font == nullptr) return;
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    auto at = [&](KC_POINT offset) { return KC_POINT{px + offset.x, py + offset.y}; };
    ColourFont(m_font, consts.color_black_txt);
    const KC_ALIGNMENT before = m_font->m_alignment;
    m_font->m_alignment = ALIGN_LEFT;
    m_font->PrintAtW(at(consts.pos_text_best_score), m_txt_finish_txt_score_best_header.c_str());
    m_font->PrintAtW(at(consts.pos_text_cur_score), m_txt_finish_txt_score_current_header.c_str());
    m_font->m_alignment = ALIGN_RIGHT;
    const KC_POINT best = at(consts.pos_text_best_score_val);
    const KC_POINT current = at(consts.pos_text_cur_score_val);
    m_font->Print(static_cast<i32>(best.x), static_cast<i32>(best.y), "%i",
                  static_cast<i32>(static_cast<u32>(m_best_score)));
    m_font->Print(static_cast<i32>(current.x), static_cast<i32>(current.y), "%i",
                  static_cast<i32>(static_cast<u32>(m_level_score)));
    m_font->m_alignment = before;
}

void MAHJONG_GAME_MANAGER::DrawLevelComplete() {
    if (m_complete_panel == nullptr || m_board == nullptr) return;
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    const KC_POINT panel = m_complete_panel->GetPosition();
    const auto px = static_cast<f32>(static_cast<i32>(panel.x));
    const auto py = static_cast<f32>(static_cast<i32>(panel.y));
    if (m_dark_layer != nullptr) m_dark_layer->Draw();
    m_complete_panel->Draw();
    if (m_title_font != nullptr) {
        ColourFont(m_title_font, consts.color_WindiwsNameTxtboxName);
        m_title_font->PrintAtW({px + consts.pos_title_text_end.x, py + consts.pos_title_text_end.y},
                               m_txt_finish_txt_header.c_str());
    }
    if (m_font != nullptr) {
        ColourFont(m_font, consts.color_black_txt);
        m_font->m_alignment = ALIGN_CENTER;
        m_font->Print(static_cast<i32>(px + consts.pos_tasks_text_end.x + consts.tasks_offset_x_end),
                      static_cast<i32>(py + consts.pos_tasks_text_end.y), "%i", m_level_specials);
    }
    if (m_special_icon != nullptr)
        m_special_icon->DrawAt(px + consts.pos_icons_end.x, py + consts.pos_icons_end.y, 0, 1);
    DrawCompleteStar(0, true, px + consts.pos_stars_end.x, py + consts.pos_stars_end.y);

    const struct {
        i32 kind, value;
        bool* met;
    } tasks[] = {{m_board->m_task1_kind, m_board->m_task1_value, &m_task1_met},
                 {m_board->m_task2_kind, m_board->m_task2_value, &m_task2_met}};
    f32 ox = px;
    f32 oy = py;
    for (std::size_t i = 0; i < 2; ++i) {
        if (tasks[i].value == 0) continue;
        ox = static_cast<f32>(static_cast<i32>(ox + consts.tasks_offset_x_end));
        oy = static_cast<f32>(static_cast<i32>(oy + consts.tasks_offset_y_end));
        *tasks[i].met = DrawCompleteTask(tasks[i].kind, tasks[i].value, ox, oy);
        const bool earned = *tasks[i].met && m_stars_shown >= static_cast<i32>(i) + 2;
        DrawCompleteStar(static_cast<i32>(i) + 1, earned, ox + consts.pos_stars_end.x,
                         oy + consts.pos_stars_end.y);
    }
    DrawCompleteScores(px, py);
    if (m_panel_ok != nullptr) {
        m_panel_ok->SetPosition(px + consts.pos_ok_btn_end.x, py + consts.pos_ok_btn_end.y);
        m_panel_ok->m_sprite->Draw();
    }
    if (ScreenBehindMask(m_requested_screen) && m_fade_mask != nullptr) m_fade_mask->Draw();
}
