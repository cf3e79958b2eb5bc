// The update of the play screen: the board's animations, restarts and tile-set changes, the board's
// events, and the answers to the questions the pause menu and the no-moves boxes put up.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/sprite.h>

#include <string>

using namespace KOV;

namespace {

// While the tiles fall after a no-moves box, no new no-moves event may come.
constexpr i32 kPairsWhileFalling = 100;

f32 CentreX() {
    return static_cast<f32>((g_engine != nullptr ? g_engine->m_width : 1024) / 2);
}
f32 CentreY() {
    return static_cast<f32>((g_engine != nullptr ? g_engine->m_height : 768) / 2);
}

}  // namespace

bool MAHJONG_GAME_MANAGER::TrophyBoxShown() const {
    return m_trophy_box != nullptr && m_trophy_box->IsShown();
}

std::string MAHJONG_GAME_MANAGER::LevelFileName() const {
    return "pk" + std::to_string(m_pack) + "lv" + std::to_string(m_level) + ".xml";
}

f32 MAHJONG_GAME_MANAGER::GoalPanelY() const {
    return m_finish_panel != nullptr ? m_finish_panel->GetPosition().y : 0.0f;
}

// Once no drop-out runs: a restart's level is dealt again, or a new tile set is put on the board.
void MAHJONG_GAME_MANAGER::FinishDropOut() {
    if (m_requested_screen == SCREEN_GOAL_PANEL) {
        m_screen = SCREEN_GOAL_PANEL;
        m_board->LoadLevelAndStart(LevelFileName());
        BuildGoalPanel();
    } else if (m_is_tile_set_changed != 0) {
        m_is_tile_set_changed = 0;
        if (m_profile != nullptr) m_board->LoadTileSet(m_profile->m_tileset);
        m_board->StartDropIn();
    }
}

// The tutorial's band leaves and the board's free flags and pairs are counted again.
void MAHJONG_GAME_MANAGER::LeaveTutorialStep() {
    HideTutorialPanel();
    m_board->UpdateFreeChips();
    m_board->CountAvailablePairs();
}

// False when the event ends this update (a no-moves box went up, or the tutorial handles it).
bool MAHJONG_GAME_MANAGER::ReactToBoardEvent(i32 event) {
    switch (event) {
        case BOARD_EVENT_PAIR_REMOVED:
            UpdateTutorial(true);
            return true;
        case BOARD_EVENT_LEVEL_WON:
            m_board->ScoreLeftoverChips();
            return true;
        case BOARD_EVENT_NO_MOVES:
            // A trophy won with the last pair announces itself first: the board asks again in every
            // update, so the no-moves box follows once the trophy box is closed.
            if (TrophyBoxShown()) return false;
            if (m_is_tutorial_on == 0 && m_message_box != nullptr) {
                m_message_box->ShowMessage(m_txt_game_dlg_no_moves_no_shuffle, CentreX(), CentreY());
            }
            return false;
        case BOARD_EVENT_NO_MOVES_SHUFFLE_READY:
            if (m_is_tutorial_on != 0 && (m_tutorial_step == 3 || m_tutorial_step == 7)) return true;
            if (TrophyBoxShown()) return false;
            if (m_message_box != nullptr) {
                m_message_box->ShowMessage(m_txt_game_dlg_no_moves_shuffle, CentreX(), CentreY());
            }
            return false;
        case BOARD_EVENT_BOARD_CLEARED:
            StartLevelComplete();
            return true;
        default:
            return true;
    }
}

void MAHJONG_GAME_MANAGER::CheckPlayTrophies(i32 event) {
    if (m_is_tutorial_on != 0) {
        const bool shading_step = event == BOARD_EVENT_SHADING_TOGGLED && m_tutorial_step == 3;
        const bool shuffle_step = event == BOARD_EVENT_BONUS_USED && m_tutorial_step == 7;
        if (shading_step || shuffle_step) LeaveTutorialStep();
        if (event == BOARD_EVENT_SHADING_TOGGLED || event == BOARD_EVENT_BONUS_USED) {
            CheckBoardTrophies(event);
            return;
        }
    }
    if (event >= BOARD_EVENT_PAIR_REMOVED) CheckBoardTrophies(event);
}

void MAHJONG_GAME_MANAGER::RestartLevel(bool after_no_moves) {
    m_board->StartDropOut();
    m_tutorial_slide.m_active = 0;
    m_is_tutorial_on = 0;
    if (m_profile != nullptr && m_profile->m_tutorial_show != 0 && m_pack == 1 && m_level == 1) {
        m_is_tutorial_on = 1;
        m_tutorial_step = 0;
        HideTutorialPanel();
    }
    BuildGoalPanel();
    m_requested_screen = SCREEN_GOAL_PANEL;
    if (after_no_moves) m_board->m_available_pairs = kPairsWhileFalling;
}

void MAHJONG_GAME_MANAGER::UseShuffleAfterNoMoves() {
    m_board->ClearHint();
    if (m_board->m_hud != nullptr && m_board->m_hud->m_bonus_slot.m_button != nullptr) {
        m_board->m_hud->m_bonus_slot.m_button->SetDisabled();
    }
    m_board->UseShuffleBonus();
    m_board->m_available_pairs = kPairsWhileFalling;
}

// OK on the shared box: its text says which question or message it answers.
void MAHJONG_GAME_MANAGER::AnswerPlayBox() {
    if (m_message_box->Update() != 1) return;
    const std::wstring text = m_message_box->m_text;
    m_message_box->Hide();
    ApplyPlayAnswer(text);
}

void MAHJONG_GAME_MANAGER::ApplyPlayAnswer(const std::wstring& text) {
    if (m_board == nullptr) return;
    if (text == m_txt_title_dlg_exit_confirm || text == m_txt_game_dlg_restart) RecordWonLevelOnLeaving();
    if (text == m_txt_title_dlg_exit_confirm) {
        m_is_tutorial_on = 0;
        m_screen = SCREEN_GOAL_PANEL;
        m_requested_screen = SCREEN_LEVELS;
        const f32 y = GoalPanelY();
        m_slide.Start(y, y, g_fade_in_out_time);
    } else if (text == m_txt_game_dlg_restart) {
        RestartLevel(false);
    } else if (text == m_txt_game_dlg_no_moves_no_shuffle) {
        RestartLevel(true);
    } else if (text == m_txt_game_dlg_no_moves_shuffle) {
        UseShuffleAfterNoMoves();
    }
}

void MAHJONG_GAME_MANAGER::UpdatePlay() {
    if (m_board == nullptr) return;
    m_board->UpdateLayerFade();
    m_board->UpdateDropIn();
    if (m_board->m_hint_a != nullptr) UpdateHintFrames();
    if (m_board->UpdateShuffle()) FinishDropOut();
    if (m_message_box != nullptr && m_message_box->IsShown()) {
        if (!IsTutorialSkipAsked()) AnswerPlayBox();  // the tutorial answers its own question
        return;
    }
    const i32 event = m_board->Update();
    if (ReactToBoardEvent(event)) CheckPlayTrophies(event);
}
