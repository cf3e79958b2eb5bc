// The goal panel before a level: title, special tiles, the extra tasks with their icons and stars,
// and Play; it slides in over the board once the board has dropped in, and out before play.
#include "shell/game_manager.h"

#include "shell/message_box.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/level_file.h"
#include "core/player_profile.h"
#include "shell/menu_helpers.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <cwchar>
#include <string>

using namespace KOV;
using namespace menus;

namespace {

// Minutes and seconds, each below 10 with a leading 0: 95 gives 01:35, 6000 gives 100:00.
std::wstring ClockText(i32 seconds) {
    // Two ints, a colon and the terminator take at most 24 characters, so any value fits. The
    // width of 2 only pads and never cuts, which lets minutes grow past 99.
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

// Only the time task is shown as a clock. The value 95 becomes 01:35 for EXTRA_TASK_TIME and plain
// 95 for any other kind.
std::wstring TaskValueText(i32 kind, i32 value) {
    return kind == EXTRA_TASK_TIME ? ClockText(value) : std::to_wstring(value);
}

bool Released(u32 key) { return g_input != nullptr && g_input->m_keys[key] == KEY_STATE_RELEASED; }

// The button and the icon share one point, so they stay stacked. Either may be missing without
// holding back the other.
void PlaceSlot(HUD_SLOT& slot, f32 x, f32 y) {
    if (!slot.Exists()) return;
    if (slot.m_button != nullptr) slot.m_button->SetPosition(x, y);
    if (slot.m_icon != nullptr) slot.m_icon->SetPosition(x, y);
}

}  // namespace

// ----- Building -------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::MakeGoalIcons() {
    // Pointers to the members themselves, so that the last loop can write the new sprites back.
    // The order must match `pictures`, since the two arrays are paired by index.
    KC_SPRITE** icons[] = {&m_time_icon, &m_step_icon, &m_special_icon, &m_money_icon};
    const char* pictures[] = {"Time_icon.png", "Step_icon.png", "Special_icon.png", "Money_icon.png"};
    // Old icons go first, whichever of them exist. The texture is released before Destroy because
    // it is reached through the sprite, and the members keep their old pointers until the loop
    // below overwrites them.
    for (KC_SPRITE** icon : icons) {
        if (*icon == nullptr) continue;
        ReleaseTexture((*icon)->m_texture);
        (*icon)->Destroy();
    }
    for (std::size_t i = 0; i < std::size(icons); ++i) *icons[i] = NewSprite(pictures[i]);
}

// Puts the skill slot 60 in from the left edge and the bonus slot 60 in from the right, both 50
// above the bottom. It does nothing until the board has a HUD.
void MAHJONG_GAME_MANAGER::PlaceHudSlots() {
    if (m_board == nullptr || m_board->m_hud == nullptr) return;
    const f32 y = static_cast<f32>(ScreenHeight() - 50);
    PlaceSlot(m_board->m_hud->m_skill_slot, 60, y);
    PlaceSlot(m_board->m_hud->m_bonus_slot, static_cast<f32>(ScreenWidth() - 60), y);
}

void MAHJONG_GAME_MANAGER::BuildGoalPanel() {
    if (m_star != nullptr) m_star->SetFrame(2, 1, 1);
    // Lines of the previous level must not linger, as a level may have fewer tasks than the one
    // before.
    m_goal_lines.clear();
    if (m_board != nullptr) {
        const std::pair<i32, i32> tasks[] = {{m_board->m_task1_kind, m_board->m_task1_value},
                                             {m_board->m_task2_kind, m_board->m_task2_value}};
        for (const auto& [kind, value] : tasks) {
            // A value of 0 means there is no such task. Lines are keyed by kind, so if both tasks
            // were of one kind the second would replace the first.
            if (value != 0) m_goal_lines[kind] = TaskValueText(kind, value);
        }
    }
    // The panel and its button are made as a pair: if either is missing, the other is destroyed
    // and both are rebuilt. A pair that survives keeps the panel where it is. A new panel starts
    // above the screen, at 384 - 500 = -116 on a screen 768 high.
    if (m_finish_panel == nullptr || m_panel_ok == nullptr) {
        if (m_finish_panel != nullptr) m_finish_panel->Destroy();
        if (m_panel_ok != nullptr) m_panel_ok->Destroy();
        m_finish_panel = NewSprite("FinishPanel_back.png");
        m_finish_panel->SetPosition(static_cast<f32>(ScreenWidth() / 2), static_cast<f32>(ScreenHeight() / 2 - 500));
        m_panel_ok = new KC_BUTTON(GetTextureByName("Ok_middle.png"), nullptr, HIT_CIRCLE, 0, 0);
    }
    // The button is placed from the panel's present height on the screen, 24 above its lower edge,
    // so this holds for a new panel and a kept one alike.
    const f32 panel_y = m_finish_panel->GetPosition().y;
    m_panel_ok->SetPosition(static_cast<f32>(ScreenWidth() / 2),
                            panel_y + static_cast<f32>(m_finish_panel->m_height / 2) - 24);
    // One missing icon is enough to rebuild all four, since MakeGoalIcons replaces the whole set.
    if (m_time_icon == nullptr || m_step_icon == nullptr || m_special_icon == nullptr || m_money_icon == nullptr) {
        MakeGoalIcons();
    }
    PlaceHudSlots();
}

// ----- Update ---------------------------------------------------------------------------------------

bool MAHJONG_GAME_MANAGER::IsGoalPanelMoving() const {
    // Either drop counts, so the panel waits both for the board to arrive and for it to leave.
    const bool board_moves = m_board != nullptr && (m_board->m_drop_in.m_running != 0 || m_board->m_drop_out.m_running != 0);
    return m_wait_tween.m_active != 0 || m_content_slide.m_active != 0 || board_moves;
}

// Runs once all motion has stopped, on the way in and on the way out; m_requested_screen tells
// which. The flag is set first so that the next update does not come here again.
void MAHJONG_GAME_MANAGER::ShowGoalPanel() {
    m_is_panel_shown = true;
    if (m_requested_screen == SCREEN_GOAL_PANEL) {
        // The slide starts from where the panel is now and ends 13 above the middle: 371 on a
        // screen 768 high.
        m_slide.Start(m_finish_panel->GetPosition().y, static_cast<f32>(ScreenHeight() / 2 - 13), g_fade_in_out_time);
        m_fade.Start(m_dark_layer, true, g_fade_in_out_time);
    } else if (m_requested_screen == SCREEN_LEVELS) {
        ApplyScreenChange();
    }
}

// The panel has left above the screen: on the way out the slot backs leave and the board drops
// out first; before play the change runs now.
void MAHJONG_GAME_MANAGER::LeaveGoalPanel() {
    if (m_requested_screen == SCREEN_PLAY) {
        ApplyScreenChange();
        return;
    }
    // With the flag down, UpdateGoalPanel calls ShowGoalPanel again when the tweens and the board
    // have stopped. That second call finds SCREEN_LEVELS requested and makes the change.
    m_is_panel_shown = false;
    // The value of this tween is not used by the panel; only its running time matters, as it keeps
    // IsGoalPanelMoving true.
    m_wait_tween.Start(0, static_cast<f32>(GetMahjongConsts().hidden_panel_y), g_fade_in_out_time);
    // Starting from the present offset keeps the slot backs from jumping.
    const f32 offset = m_board != nullptr && m_board->m_hud != nullptr ? m_board->m_hud->m_slots_back_offset : 0.0f;
    m_content_slide.Start(offset, 300, g_fade_in_out_time);
    if (m_board != nullptr) m_board->StartDropOut();
}

// Only starts the way out: the level begins later, when the panel has slid above the screen and
// LeaveGoalPanel finds SCREEN_PLAY requested. As the slide is active from here on, further clicks
// and keys are not read.
void MAHJONG_GAME_MANAGER::StartPlayFromGoalPanel() {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    if (m_profile != nullptr && m_profile->m_do_tiles_shadowing != 0 && m_board != nullptr) m_board->FadeShading(true);
    HideTutorialPanel();
    PlayEffect("button_click.ogg");
    if (m_board != nullptr) {
        m_board->m_hint_period = c.ability_tip_lvl3;
        m_board->m_shading_toggle = 1;
    }
    if (m_profile != nullptr) m_profile->Save(m_players_file);
    m_fade.Start(m_dark_layer, false, g_fade_in_out_time);
    // UpdateGoalPanel takes the panel as gone when its y is below 0, so hidden_panel_y has to be
    // negative.
    m_slide.Start(m_finish_panel->GetPosition().y, static_cast<f32>(c.hidden_panel_y), g_fade_in_out_time);
    m_requested_screen = SCREEN_PLAY;
}

// One stage runs per call and returns: waiting for the board, starting the slide, sliding,
// leaving, and only then input. The order matters, because a panel still waiting above the screen
// would otherwise be taken for one that has left.
void MAHJONG_GAME_MANAGER::UpdateGoalPanel() {
    if (m_board != nullptr) {
        m_board->UpdateLayerFade();
        if (m_board->m_hud != nullptr) m_board->m_hud->Update(GetFrameStep());
    }
    if (m_finish_panel == nullptr || m_panel_ok == nullptr) return;
    if (IsGoalPanelMoving()) {
        // Kept down while anything moves, so that ShowGoalPanel runs when the motion ends.
        m_is_panel_shown = false;
        m_wait_tween.Update();
        if (m_board != nullptr) {
            m_board->UpdateDropIn();
            m_board->UpdateShuffle();
        }
        m_content_slide.Update();
        if (m_board != nullptr && m_board->m_hud != nullptr) m_board->m_hud->m_slots_back_offset = m_content_slide.m_value;
        return;
    }
    if (!m_is_panel_shown) {
        ShowGoalPanel();
        return;
    }
    if (m_slide.m_active != 0) {
        m_slide.Update();
        // The panel and the button move by the same step, which keeps the distance between them.
        const f32 dy = m_slide.m_value - m_finish_panel->GetPosition().y;
        m_finish_panel->m_placement->m_y += dy;
        m_panel_ok->m_placement->m_y += dy;
        return;
    }
    // No slide is active here, so a negative y means the panel has come to rest above the screen.
    if (m_finish_panel->GetPosition().y < 0) {
        LeaveGoalPanel();
        return;
    }
    if (m_is_tutorial_on != 0 && (m_tutorial_step == 0 || m_tutorial_step == 7)) NextTutorialStep();
    // The tutorial's skip question lies over the panel: its keys and clicks answer the question
    // alone, and Escape that keeps the tutorial does not start the level.
    if (m_message_box != nullptr && m_message_box->IsShown()) return;
    // The button is updated before the keys are looked at, so a key press cannot skip its update.
    // While the tutorial panel slides, a click or key is dropped, not kept for later.
    const bool ok = m_panel_ok->Update() == KC_RESULT_CLICKED;
    if ((ok || Released(KEY_RETURN) || Released(KEY_ESCAPE)) && m_tutorial_slide.m_active == 0) StartPlayFromGoalPanel();
}

// ----- Draw -----------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::DrawGoalLines(i32 px, i32 py) {
    // The caller has already checked m_panel_ok, which is used here without a test.
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    KC_POINT base{static_cast<f32>(px), static_cast<f32>(py)};
    // Counts from 1 because the special tiles line, drawn by DrawGoalPanel, stands at offset 0.
    f32 n = 0;
    for (const auto& [kind, value] : m_goal_lines) {
        n += 1;
        // The base moves on from line to line and is cut to whole pixels each time, so fractions
        // do not add up: from 100 with an offset of 30.5 it goes to 130, then 160.
        base = {static_cast<f32>(static_cast<i32>(base.x + c.tasks_offset_x)),
                static_cast<f32>(static_cast<i32>(base.y + c.tasks_offset_y))};
        // Score text and money icon serve any kind other than moves and time.
        const std::wstring* format = &m_txt_goal_txt_score_description;
        KC_SPRITE* icon = m_money_icon;
        if (kind == EXTRA_TASK_MOVES) {
            format = &m_txt_goal_txt_steps_description;
            icon = m_step_icon;
        } else if (kind == EXTRA_TASK_TIME) {
            format = &m_txt_goal_txt_time_description;
            icon = m_time_icon;
        }
        if (m_star != nullptr) {
            // Stars and icons add their own offset n times on top of the moved base, so their
            // spacing can differ from that of the texts.
            m_star->DrawAt(base.x + c.pos_stars_start.x + n * c.stars_offset_x,
                           base.y + c.pos_stars_start.y + n * c.stars_offset_y, 0, 1);
        }
        if (m_font != nullptr) {
            m_font->PrintAtW({base.x + c.pos_tasks_text_start.x, base.y + c.pos_tasks_text_start.y}, format->c_str(), value);
        }
        if (icon != nullptr) {
            icon->DrawAt(base.x + c.pos_icons_start.x + n * c.icons_offset_x,
                         base.y + c.pos_icons_start.y + n * c.icons_offset_y, 0, 1);
        }
    }
    // The button follows the last line, or the panel's own point when there are no tasks. This
    // runs on each draw and overrides the place set by BuildGoalPanel and by the slide.
    m_panel_ok->SetPosition(base.x + c.pos_ok_btn_start.x, base.y + c.pos_ok_btn_start.y);
    m_panel_ok->m_sprite->Draw();
}

void MAHJONG_GAME_MANAGER::DrawGoalPanel() {
    if (m_finish_panel == nullptr || m_panel_ok == nullptr) return;
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    DrawSprite(m_dark_layer);
    m_finish_panel->Draw();
    const KC_POINT panel = m_finish_panel->GetPosition();
    // Cut to whole pixels once, so the texts, stars and icons shift together while the panel
    // slides.
    const i32 px = static_cast<i32>(panel.x);
    const i32 py = static_cast<i32>(panel.y);
    if (m_title_font != nullptr) {
        ColourFont(m_title_font, c.color_WindiwsNameTxtboxName);
        m_title_font->PrintAtW({static_cast<f32>(px) + c.pos_title_text_start.x, static_cast<f32>(py) + c.pos_title_text_start.y},
                               L"%s", m_txt_goal_txt_header);
    }
    const f32 x = static_cast<f32>(px);
    const f32 y = static_cast<f32>(py);
    if (m_font != nullptr) {
        ColourFont(m_font, c.color_black_txt);
        const i32 specials = m_board != nullptr ? m_board->m_specials_total : 0;
        m_font->PrintAtW({x + c.pos_tasks_text_start.x, y + c.pos_tasks_text_start.y},
                         m_txt_goal_txt_special01_description.c_str(), specials);
    }
    if (m_star != nullptr) m_star->DrawAt(x + c.pos_stars_start.x, y + c.pos_stars_start.y, 0, 1);
    if (m_special_icon != nullptr) m_special_icon->DrawAt(x + c.pos_icons_start.x, y + c.pos_icons_start.y, 0, 1);
    SetAlignment(m_font, ALIGN_CENTER);
    DrawGoalLines(px, py);
    // The font is shared, so the black used for the goals is not left on it.
    ColourFont(m_font, c.color_TrophiesNameDescription);
}
