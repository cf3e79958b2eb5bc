// The two switches over the current screen, the overlays around them, screen changes and the
// play screen's hint frames.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"
#include "shell/trophies.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <array>
#include <cmath>
#include <cwchar>

using namespace KOV;

namespace {

using SCREEN_WORK = void (MAHJONG_GAME_MANAGER::*)();
constexpr std::size_t kScreenCount = SCREEN_TROPHIES + 1;

void Colour(KC_FONT* font, const KC_COLOR& colour) {
    if (font != nullptr) SetSpriteVertexColor(font, colour.Argb());
}

void DrawSprite(KC_SPRITE* sprite) {
    if (sprite != nullptr) sprite->Draw();
}

// The room picture of each pack; any other pack shows the first.
const char* RoomPicture(i32 pack) {
    static constexpr const char* kRooms[] = {"Lotus_room.jpg",   "Crane_room2.jpg",     "Bamboo_room3.jpg",
                                             "Phoenix_room.jpg", "CherryTree_room.jpg", "Dragon_room6.jpg"};
    return pack >= 1 && pack <= 6 ? kRooms[pack - 1] : kRooms[0];
}

// The page arrow's picture (a strip of five frames) and place.
void PointPageArrow(KC_BUTTON* arrow, KC_TEXTURE* texture, KC_POINT at) {
    if (arrow == nullptr) return;
    if (texture != nullptr) {
        arrow->m_sprite->SetTexture(texture);
        arrow->m_sprite->SetQuadSize(static_cast<f32>(arrow->m_sprite->m_width / 5),
                                     static_cast<f32>(arrow->m_sprite->m_height));
        arrow->ShowFrame(arrow->m_state);
    }
    arrow->SetPosition(at.x, at.y);
}

// The fade mask turns fully black, colour kept, then fades to transparent.
void StartFadeOut(FADE_EFFECT& fade, KC_SPRITE* mask) {
    if (mask == nullptr) return;
    for (KC_VERTEX& vertex : mask->m_vertices) vertex.color |= 0xFF000000u;
    fade.Start(mask, false, g_fade_in_out_time);
}

}  // namespace

// ----- Update -------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::UpdateBoardOnly() {
    if (m_board != nullptr) m_board->Update();
}

void MAHJONG_GAME_MANAGER::UpdatePacksScreen() {
    UpdatePacks();
    UpdateLeftPanel();
}

void MAHJONG_GAME_MANAGER::UpdateGoalScreen() {
    UpdateGoalPanel();
    // The tutorial's skip question is updated by the tutorial: once per update.
    if (m_message_box != nullptr && !IsTutorialSkipAsked()) m_message_box->Update();
}

void MAHJONG_GAME_MANAGER::UpdateLevelsScreen() {
    UpdateLeftPanel();
    // The left panel may have handed over to the goal panel, whose slides the levels must not step.
    if (m_screen == SCREEN_LEVELS) UpdateLevels(m_pack);
}

void MAHJONG_GAME_MANAGER::UpdateTrophiesScreen() {
    UpdateTrophies();
    UpdateLeftPanel();
}

i32 MAHJONG_GAME_MANAGER::Update() {
    // The title screen has its own result and is not in this table.
    static constexpr std::array<SCREEN_WORK, kScreenCount> kUpdates = {
        &MAHJONG_GAME_MANAGER::UpdatePlay,         &MAHJONG_GAME_MANAGER::UpdateIntroComic,
        &MAHJONG_GAME_MANAGER::UpdateFinalComic,   &MAHJONG_GAME_MANAGER::UpdateBoardOnly,
        &MAHJONG_GAME_MANAGER::UpdatePacksScreen,  nullptr,
        &MAHJONG_GAME_MANAGER::UpdateGoalScreen,   &MAHJONG_GAME_MANAGER::UpdateLevelComplete,
        &MAHJONG_GAME_MANAGER::UpdateLevelsScreen, nullptr,
        &MAHJONG_GAME_MANAGER::UpdatePlayers,      &MAHJONG_GAME_MANAGER::UpdateTrophiesScreen,
    };
    if (m_fade.m_active != 0) m_fade.Update();
    if (m_is_help_open) {
        UpdateHelpOverlay();
        return 0;
    }
    if (m_is_options_open) {
        UpdateOptions();
        return 0;
    }
    if (m_trophy_box != nullptr) {
        const i32 answer = m_trophy_box->Update();
        if (answer == KC_RESULT_BUSY) return 0;
        if (answer == 1) {
            ReportTrophies();
            m_trophy_box->Hide();
            return 0;
        }
    }
    UpdateTutorial(false);
    if (m_check_rank_trophies) {
        CheckTrophies(RANK_TROPHY_CHECK);
        m_check_rank_trophies = false;
    }
    if (m_screen == SCREEN_TITLE) return UpdateTitleScreen();
    const auto index = static_cast<std::size_t>(m_screen);
    if (index < kUpdates.size() && kUpdates[index] != nullptr) (this->*kUpdates[index])();
    HandleDebugKeys();
    return 0;
}

// ----- Draw ---------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::DrawBoard() {
    if (m_board != nullptr) m_board->Draw(m_font, m_money_icon);
}

void MAHJONG_GAME_MANAGER::DrawTutorialBand() {
    if (m_is_tutorial_on != 0 && m_tutorial_band != nullptr) {
        m_tutorial_band->DrawAt(m_tutorial_panel.x, m_tutorial_panel.y, 0, 1);
    }
}

void MAHJONG_GAME_MANAGER::DrawHud() {
    if (m_board != nullptr) m_board->DrawHud(m_font);
}

void MAHJONG_GAME_MANAGER::DrawPlayScreen() {
    DrawSprite(m_room_back);
    DrawBoard();
    if (m_board != nullptr && m_board->m_hint_a != nullptr) DrawHintFrames();
    DrawTutorialBand();
    if (m_is_hud_visible) DrawHud();
}

void MAHJONG_GAME_MANAGER::DrawPacksScreen() {
    DrawSprite(m_screen_back);
    DrawTitleParticles();
    DrawPacks();
    DrawLeftPanel();
}

void MAHJONG_GAME_MANAGER::DrawGoalScreen() {
    DrawSprite(m_room_back);
    DrawBoard();
    DrawTutorialBand();
    DrawHud();
    if (m_is_panel_shown) DrawGoalPanel();
}

void MAHJONG_GAME_MANAGER::DrawLevelCompleteScreen() {
    DrawSprite(m_room_back);
    DrawBoard();
    DrawHud();
    DrawLevelComplete();
}

void MAHJONG_GAME_MANAGER::DrawLevelsScreen() {
    DrawLevels();
    DrawLeftPanel();
}

void MAHJONG_GAME_MANAGER::DrawPlayersScreen() {
    DrawTitleScreen();
    DrawPlayers();
}

void MAHJONG_GAME_MANAGER::DrawTrophiesScreen() {
    DrawSprite(m_screen_back);
    DrawTitleParticles();
    DrawTrophies();
    DrawLeftPanel();
}

void MAHJONG_GAME_MANAGER::DrawTrophyBox() {
    if (m_trophy_box == nullptr) return;
    if (!m_trophy_box->Draw(m_font) || m_trophy_card == nullptr) return;
    if (m_trophy_card->m_picture != nullptr && m_trophy_box->m_panel != nullptr) {
        const KC_POINT panel = m_trophy_box->m_panel->GetPosition();
        m_trophy_card->m_picture->SetPosition(panel.x - 90, panel.y + 100);
    }
    const KC_COLOR& black = GetMahjongConsts().color_black_txt;
    Colour(m_font, black);
    Colour(m_title_font, black);
    m_trophy_card->Draw(m_title_font, m_font);
}

void MAHJONG_GAME_MANAGER::Draw() {
    static constexpr std::array<SCREEN_WORK, kScreenCount> kDraws = {
        &MAHJONG_GAME_MANAGER::DrawPlayScreen,    &MAHJONG_GAME_MANAGER::DrawIntroComic,
        &MAHJONG_GAME_MANAGER::DrawFinalComic,    nullptr,
        &MAHJONG_GAME_MANAGER::DrawPacksScreen,   nullptr,
        &MAHJONG_GAME_MANAGER::DrawGoalScreen,    &MAHJONG_GAME_MANAGER::DrawLevelCompleteScreen,
        &MAHJONG_GAME_MANAGER::DrawLevelsScreen,  &MAHJONG_GAME_MANAGER::DrawTitleScreen,
        &MAHJONG_GAME_MANAGER::DrawPlayersScreen, &MAHJONG_GAME_MANAGER::DrawTrophiesScreen,
    };
    const auto index = static_cast<std::size_t>(m_screen);
    if (index < kDraws.size() && kDraws[index] != nullptr) (this->*kDraws[index])();
    DrawTutorial();
    DrawTrophyBox();
    if (m_message_box != nullptr) m_message_box->Draw(m_font);
    DrawOptionsAndCredits();
    DrawHelpOverlay();
}

// ----- Screen changes -----------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::DestroyBoard() {
    delete m_board;
    m_board = nullptr;
}

// Money and experience are shown as they were before the level and counted up to the new values.
void MAHJONG_GAME_MANAGER::StartCountUp() {
    if (m_profile == nullptr) return;
    if (m_profile->m_money <= m_count_up_money && m_profile->m_xp <= static_cast<f32>(m_count_up_xp)) return;
    m_is_counting_up = true;
    m_count_up_delay_timer = 0;
    m_count_up_step_timer = 0;
    std::swap(m_profile->m_money, m_count_up_money);
    const f32 gained_xp = m_profile->m_xp;
    m_profile->m_xp = static_cast<f32>(m_count_up_xp);
    m_count_up_xp = static_cast<i32>(gained_xp);
    m_profile->m_count_up_totals = {true, m_count_up_money, gained_xp};
}

void MAHJONG_GAME_MANAGER::LeaveScreen(GAME_SCREEN from, GAME_SCREEN to) {
    if (from == SCREEN_TITLE) StartFadeOut(m_fade, m_fade_mask);
    const bool panel_slides_in = from == SCREEN_TITLE || from == SCREEN_LEVEL_COMPLETE ||
                                 from == SCREEN_FINAL_COMIC || from == SCREEN_PLAY ||
                                 from == SCREEN_GOAL_PANEL;
    if (panel_slides_in) {
        CreateLeftPanel();
        const f32 x = m_panel_back != nullptr ? m_panel_back->GetPosition().x : 0.0f;
        m_slide.Start(x, x + 300, g_fade_in_out_time);
    }
    if ((from == SCREEN_LEVEL_COMPLETE || from == SCREEN_FINAL_COMIC) && to != SCREEN_PLAY) StartCountUp();
}

void MAHJONG_GAME_MANAGER::EnterTitle(GAME_SCREEN) {
    StartFadeOut(m_fade, m_fade_mask);
    const f32 y = m_title_buttons_back != nullptr ? m_title_buttons_back->GetPosition().y : 0.0f;
    m_slide.Start(y, y - 600, g_fade_in_out_time);
    Colour(m_font, GetMahjongConsts().default_color);
}

void MAHJONG_GAME_MANAGER::EnterPacks(GAME_SCREEN from) {
    if (from == SCREEN_LEVEL_COMPLETE || from == SCREEN_FINAL_COMIC) {
        RebuildMenus();
        DestroyBoard();
    } else if (from == SCREEN_INTRO_COMIC) {
        UpdateRank(true);
    }
    m_content_slide.Start(FirstPackButtonX(), 475, g_fade_in_out_time);
    ResetLeftPanelButtons();
    SelectLeftPanelButton(m_packs_button);
}

// The open levels of the current pack: those with a result, level 1, and the next one to play.
// Returns the 1-based number of the next level to play (0 when every level has a result).
i32 MAHJONG_GAME_MANAGER::OpenLevelButtons() {
    const i32 pack = m_pack >= 1 && m_pack <= PACK_COUNT ? m_pack - 1 : 0;
    const auto& results =
        m_profile != nullptr ? &m_profile->m_level_results[static_cast<std::size_t>(pack)] : nullptr;
    auto result = [&](i32 level) {
        return results != nullptr ? (*results)[static_cast<std::size_t>(level - 1)] : NO_RESULT;
    };
    auto open = [&](i32 level) {
        if (KC_BUTTON* button = m_level_buttons[level - 1]) button->SetNormal();
    };
    for (i32 level = 1; level <= LEVELS_PER_PACK; ++level) {
        if (KC_BUTTON* button = m_level_buttons[level - 1]) {
            if (result(level) == NO_RESULT) {
                button->SetDisabled();
            } else {
                button->SetNormal();
            }
        }
    }
    i32 next = 0;
    for (i32 level = 2; level <= LEVELS_PER_PACK; ++level) {
        if (result(level) == NO_RESULT && result(level - 1) != NO_RESULT) {
            next = level;
            open(level);
            break;
        }
    }
    open(1);
    return next;
}

void MAHJONG_GAME_MANAGER::EnterLevels(GAME_SCREEN from) {
    if (from != SCREEN_PACKS) {
        RebuildMenus();
        DestroyBoard();
    }
    m_page = 1;
    PointPageArrow(m_page_arrow, m_arrow_right_texture, menus::RightArrowPosition(m_font));
    const i32 next = OpenLevelButtons();
    if (m_room_back != nullptr) m_room_back->Destroy();
    m_room_back = new KC_SPRITE(GetTextureByName(RoomPicture(m_pack)));
    m_room_back->SetPosition(static_cast<f32>(menus::ScreenWidth() / 2),
                             static_cast<f32>(menus::ScreenHeight() / 2));
    m_room_back->SetColor(0xFFFFFFFFu);
    if (m_packs_button != nullptr) m_packs_button->SetNormal();
    const f32 first_x = m_level_buttons[0] != nullptr ? m_level_buttons[0]->GetPosition().x : 0.0f;
    if (next >= 11) {
        m_content_slide.Start(first_x, -0.55f * static_cast<f32>(menus::ScreenWidth()), g_fade_in_out_time);
        PointPageArrow(m_page_arrow, m_arrow_left_texture, menus::LeftArrowPosition(m_font));
        m_page = 2;
    } else {
        m_content_slide.Start(first_x, 390, g_fade_in_out_time);
    }
    if (from == SCREEN_LEVEL_COMPLETE || from == SCREEN_PLAY || from == SCREEN_GOAL_PANEL) {
        if (m_fade_mask != nullptr) m_fade_mask->SetColor(m_fade_mask->m_vertices[0].color & 0x00FFFFFFu);
    } else {
        StartFadeOut(m_fade, m_fade_mask);
    }
}

void MAHJONG_GAME_MANAGER::EnterTrophies(GAME_SCREEN) {
    Colour(m_font, GetMahjongConsts().title);
    const f32 x = m_trophy_shelf != nullptr ? m_trophy_shelf->GetPosition().x : 0.0f;
    m_content_slide.Start(x, static_cast<f32>(menus::ScreenWidth()), g_fade_in_out_time);
}

void MAHJONG_GAME_MANAGER::EnterGoalPanel(GAME_SCREEN) {
    if (m_star != nullptr) m_star->SetFrame(2, 1, 1);
    m_is_panel_shown = false;
    m_wait_tween.Start(static_cast<f32>(GetMahjongConsts().hidden_panel_y), 0, g_fade_in_out_time);
    const f32 offset =
        m_board != nullptr && m_board->m_hud != nullptr ? m_board->m_hud->m_slots_back_offset : 0.0f;
    m_content_slide.Start(offset, 0, g_fade_in_out_time);
}

void MAHJONG_GAME_MANAGER::EnterPlay(GAME_SCREEN) {
    if (m_is_tutorial_on != 0) NextTutorialStep();
    if (m_profile != nullptr) {
        // A count-up left unfinished on the way to play is finished, or its rest would be lost.
        if (m_is_counting_up) EndCountUp();
        m_count_up_money = m_profile->m_money;
        m_count_up_xp = static_cast<i32>(m_profile->m_xp);
    }
    Colour(m_font, GetMahjongConsts().default_color);
    if (m_board != nullptr && m_board->m_hint_period > 0) {
        if (m_tile_frame == nullptr) m_tile_frame = new KC_SPRITE(GetTextureByName("board.png"));
        m_tile_frame->SetQuadSize(static_cast<f32>(g_tile_width + 6 * g_layer_offset_x),
                                  static_cast<f32>(g_tile_height + 4 * g_layer_offset_y));
    }
}

void MAHJONG_GAME_MANAGER::ApplyScreenChange() {
    using ENTER_WORK = void (MAHJONG_GAME_MANAGER::*)(GAME_SCREEN from);
    static constexpr std::array<ENTER_WORK, kScreenCount> kEnters = {
        &MAHJONG_GAME_MANAGER::EnterPlay,
        nullptr,
        nullptr,
        nullptr,
        &MAHJONG_GAME_MANAGER::EnterPacks,
        nullptr,
        &MAHJONG_GAME_MANAGER::EnterGoalPanel,
        nullptr,
        &MAHJONG_GAME_MANAGER::EnterLevels,
        &MAHJONG_GAME_MANAGER::EnterTitle,
        nullptr,
        &MAHJONG_GAME_MANAGER::EnterTrophies,
    };
    const GAME_SCREEN from = m_screen;
    const GAME_SCREEN to = m_requested_screen;
    LeaveScreen(from, to);
    const auto index = static_cast<std::size_t>(to);
    if (index < kEnters.size() && kEnters[index] != nullptr) (this->*kEnters[index])(from);
    m_screen = m_requested_screen;
}

// ----- Hint frames --------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::DrawHintFrames() {
    if (m_tile_frame == nullptr || m_board == nullptr) return;
    for (const CHIP* chip : {m_board->m_hint_a, m_board->m_hint_b}) {
        if (chip == nullptr) continue;
        const i32 layer = chip->m_layer;
        m_tile_frame->DrawAt(chip->m_x + static_cast<f32>(layer * g_layer_offset_x),
                             chip->m_y - static_cast<f32>(layer * g_layer_offset_y + g_layer_offset_y), 0, 1);
    }
}

void MAHJONG_GAME_MANAGER::UpdateHintFrames() {
    if (m_is_tutorial_on != 0) return;
    m_tile_frame_fade.Update();
    if (m_tile_frame_fade.m_active == 0) {
        m_tile_frame_fade.Start(m_tile_frame, m_tile_frame_fade.m_fade_in == 0,
                                GetMahjongConsts().ability_show_tip_flickering);
    }
}
