// What is drawn over every screen (letterbox, cursor, rates), the pause menu's four handlers and
// the manager's developer keys.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/music_player.h"
#include "core/player_profile.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/sound.h>
#include <kov/sprite.h>
#include <kov/window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace KOV;

namespace {

// Reshapes `sprite` to w x h with one texel per pixel and draws it at two places.
void DrawStripe(KC_SPRITE* sprite, f32 w, f32 h, f32 pivot_x, f32 pivot_y, KC_POINT first, KC_POINT second) {
    // A picture that was not created loses only its own pair of stripes; the rest of the letterbox
    // is still drawn.
    if (sprite == nullptr) return;
    // The size, pivot and UVs stay on the sprite between calls, so all three are set anew each
    // time; the two draws then differ only in place.
    sprite->SetQuadSize(w, h);
    sprite->m_placement->m_pivot_x = pivot_x;
    sprite->m_placement->m_pivot_y = pivot_y;
    sprite->SetUnscaledUV();
    sprite->DrawAt(first.x, first.y, 0, 1);
    sprite->DrawAt(second.x, second.y, 0, 1);
}

// Gives 0 without a sprite or texture, because DrawLetterbox needs the size before DrawStripe has
// tested the sprite.
f32 TextureWidth(const KC_SPRITE* sprite) {
    return sprite != nullptr && sprite->m_texture != nullptr ? static_cast<f32>(sprite->m_texture->m_width) : 0.0f;
}
f32 TextureHeight(const KC_SPRITE* sprite) {
    return sprite != nullptr && sprite->m_texture != nullptr ? static_cast<f32>(sprite->m_texture->m_height) : 0.0f;
}

// The pause handlers get their manager as a plain number. It must be the address of a live
// manager, since none of them tests it.
MAHJONG_GAME_MANAGER* ManagerOf(uintptr_t arg) { return reinterpret_cast<MAHJONG_GAME_MANAGER*>(arg); }

// On these screens the M, O and X keys change nothing and also stop the rest of the key table for
// that update.
bool IsProtectedScreen(GAME_SCREEN screen) {
    return screen == SCREEN_TITLE || screen == SCREEN_PLAYERS || screen == SCREEN_INTRO_COMIC ||
           screen == SCREEN_FINAL_COMIC;
}

// The caller must have tested m_profile. The file is the same one GameExit writes.
void SaveProfile(MAHJONG_GAME_MANAGER& manager) { manager.m_profile->Save(manager.m_players_file); }

// The keys that change progress; they end the handling on a protected screen.
bool MayChangeProgress(const MAHJONG_GAME_MANAGER& manager) { return !IsProtectedScreen(manager.m_screen); }

// ----- The developer keys: each returns false when the handling ends with it in this update -----

bool StopMusic(MAHJONG_GAME_MANAGER&) {
    if (GetMahjongConsts().MUSIC != 0 && g_music_player != nullptr && g_music_player->m_current != nullptr) {
        g_music_player->m_current->Stop();
        g_music_player->m_current = nullptr;  // the update hook moves on only from a current track
    }
    return true;
}

// Any value but 0 turns to 0, and 0 turns to 1, the one value DrawFrameOverlay accepts as on.
bool ToggleRates(MAHJONG_GAME_MANAGER&) {
    u8& on = GetMahjongConsts().is_fps_on;
    on = on != 0 ? 0 : 1;
    return true;
}

bool NextTrack(MAHJONG_GAME_MANAGER&) {
    if (GetMahjongConsts().MUSIC != 0 && g_music_player != nullptr) g_music_player->PlayNextTrack();
    return true;
}

bool AddScore(MAHJONG_GAME_MANAGER& manager) {
    if (!MayChangeProgress(manager)) return false;
    // A missing profile skips only this key; the keys after it in the table still get their turn.
    if (manager.m_profile == nullptr) return true;
    manager.m_profile->m_totalscore = SaturatingAdd(manager.m_profile->m_totalscore, 100000);
    SaveProfile(manager);
    return true;
}

// Changes only the running board's figure; the profile is neither touched nor saved.
bool AddHudScore(MAHJONG_GAME_MANAGER& manager) {
    if (manager.m_screen != SCREEN_PLAY && manager.m_screen != SCREEN_BOARD_ONLY) return true;
    if (manager.m_board == nullptr || manager.m_board->m_hud == nullptr) return true;
    GAME_HUD& hud = *manager.m_board->m_hud;
    hud.m_score += 100;
    // The HUD keeps its score as text too, so the text is rewritten with the number: 250 becomes
    // 350 and "350".
    std::snprintf(hud.m_score_text, sizeof hud.m_score_text, "%d", hud.m_score);
    return true;
}

// `pack` counts from 1, so pack 1 uses row 0; a number outside 1 to PACK_COUNT is ignored.
void OpenCurrentPackLevels(PLAYER_PROFILE& profile, i32 pack) {
    if (pack < 1 || pack > PACK_COUNT) return;
    auto& results = profile.m_level_results[static_cast<std::size_t>(pack - 1)];
    // Every level but the last gets 1 and the last gets 0, so five levels become 1, 1, 1, 1, 0.
    // Results already in the row are overwritten.
    for (std::size_t level = 0; level < results.size(); ++level) results[level] = level + 1 < results.size() ? 1 : 0;
}

// The caller must have tested m_profile.
void OpenAllPacks(MAHJONG_GAME_MANAGER& manager) {
    PLAYER_PROFILE& profile = *manager.m_profile;
    for (std::size_t pack = 0; pack < static_cast<std::size_t>(PACK_COUNT); ++pack) {
        profile.m_pack_unlocked[pack] = 1;
        // The pack's button keeps its own state, so it is changed along with the unlock flag. The
        // list of entries may be shorter than PACK_COUNT or hold nulls, and the profile is still
        // opened in full.
        if (pack < manager.m_packs.size() && manager.m_packs[pack] != nullptr &&
            manager.m_packs[pack]->m_button != nullptr)
            manager.m_packs[pack]->m_button->SetNormal();
        // Here the last level gets 1 as well, unlike in OpenCurrentPackLevels.
        profile.m_level_results[pack].fill(1);
    }
}

bool OpenLevels(MAHJONG_GAME_MANAGER& manager) {
    // During play the key does nothing, but the keys after it are still looked at.
    if (manager.m_screen == SCREEN_PLAY) return true;
    if (!MayChangeProgress(manager)) return false;
    if (manager.m_profile == nullptr) return true;
    // The level screen opens only the pack it shows; any other screen that gets this far opens
    // them all.
    if (manager.m_screen == SCREEN_LEVELS)
        OpenCurrentPackLevels(*manager.m_profile, manager.m_pack);
    else
        OpenAllPacks(manager);
    return true;  // nothing is saved
}

bool AddExperience(MAHJONG_GAME_MANAGER& manager) {
    if (!MayChangeProgress(manager)) return false;
    if (manager.m_profile == nullptr) return true;
    manager.m_profile->AddXp(5.0f);
    // The rank is brought up to date after the experience is added, and the save comes last so
    // that the file gets what these steps changed in the profile.
    manager.UpdateRank(true);
    manager.m_check_rank_trophies = true;
    SaveProfile(manager);
    return true;
}

bool ReloadEffects(MAHJONG_GAME_MANAGER& manager) {
    manager.LoadEffectParams();
    return true;
}

bool ToggleHud(MAHJONG_GAME_MANAGER& manager) {
    manager.m_is_hud_visible = !manager.m_is_hud_visible;
    return true;
}

// `key` is used directly as an index into the input's key states. `act` returns false to end the
// scan of the table.
struct DEBUG_KEY {
    u32 key;
    bool (*act)(MAHJONG_GAME_MANAGER&);
};

// Tested in this order.
constexpr DEBUG_KEY kDebugKeys[] = {
    {'J', &StopMusic},   {'P', &ToggleRates}, {'K', &NextTrack},     {'M', &AddScore},     {'L', &AddHudScore},
    {'O', &OpenLevels},  {'X', &AddExperience}, {'R', &ReloadEffects}, {'H', &ToggleHud},
};

}  // namespace

// At most one flag is set, and the sides win: offsets of 0.6 and 40 give top and bottom bars, 40
// and 40 give side bars. Without a window both stay 0, which is what lets DrawLetterbox use
// g_window untested inside its branches.
void MAHJONG_GAME_MANAGER::UpdateLetterboxStripes() {
    m_side_stripes = 0;
    m_top_bottom_stripes = 0;
    if (g_window == nullptr) return;
    // Bars narrower than a pixel are not there.
    if (g_window->m_offset_x >= 1.0f)
        m_side_stripes = 1;
    else if (g_window->m_offset_y >= 1.0f)
        m_top_bottom_stripes = 1;
}

void MAHJONG_GAME_MANAGER::DrawLetterbox() {
    const f32 w = static_cast<f32>(menus::ScreenWidth());
    const f32 h = static_cast<f32>(menus::ScreenHeight());
    // The bars' depth in logical pixels, from the letterbox the window has now.
    const f32 scale = g_window != nullptr && g_window->m_scale > 0.0f ? g_window->m_scale : 1.0f;
    if (m_side_stripes != 0) {
        // The window's offset is turned into logical pixels, rounded up and widened by one so that
        // no gap shows at the window's edge. An offset of 900 at scale 1.5 gives 601; 150 gives
        // 101, which the minimum raises to 500.
        const f32 band = std::max(500.0f, std::ceil(g_window->m_offset_x / scale) + 1.0f);
        DrawStripe(m_pattern, band, 2 * h, 0, 0, {-band, 0}, {w, 0});
        const f32 stripe = TextureWidth(m_golden_stripe);
        // The pivot at half the width centres the golden stripe on the picture's edge, so it
        // covers the seam between picture and pattern.
        DrawStripe(m_golden_stripe, stripe, h, stripe * 0.5f, 0, {0, 0}, {w, 0});
    } else if (m_top_bottom_stripes != 0) {
        // There is no minimum depth here: an offset of 60 at scale 1.5 gives 41.
        const f32 band = std::ceil(g_window->m_offset_y / scale) + 1.0f;
        DrawStripe(m_pattern, w, band, 0, 0, {0, h}, {0, -band});
        const f32 stripe = TextureHeight(m_golden_stripe);
        DrawStripe(m_golden_stripe, w, stripe, 0, stripe * 0.5f, {0, 0}, {0, h});
    }
}

// GameDraw calls this after the manager's own Draw, so all of it lies on top. The order inside is
// the paint order: bars, then cursor, then rates.
void MAHJONG_GAME_MANAGER::DrawFrameOverlay() {
    // The bars are wherever the picture does not fill the window: full screen or a resized window.
    UpdateLetterboxStripes();
    if (m_side_stripes != 0 || m_top_bottom_stripes != 0) DrawLetterbox();
    // The pointer's last place inside stays in the input state; no cursor is left painted there.
    const bool pointer_inside = g_window == nullptr || g_window->m_pointer_inside;
    if (m_profile != nullptr && m_profile->m_custom_cursor != 0 && m_cursor != nullptr &&
        g_input != nullptr && pointer_inside)
        m_cursor->DrawAt(static_cast<f32>(g_input->m_mouse_x), static_cast<f32>(g_input->m_mouse_y), 0, 1);
    if (GetMahjongConsts().is_fps_on == 1 && m_font != nullptr && g_engine != nullptr) {
        // The font is shared with other texts, so its colour is set before each print.
        SetSpriteVertexColor(m_font, 0xFFFFFFFFu);
        m_font->Print(80, 80, "FPS: %i\nUPS:%i", g_engine->m_fps, g_engine->m_ups);
    }
}

void MAHJONG_GAME_MANAGER::AskPauseQuestion(const std::wstring& question) {
    if (m_message_box == nullptr) return;
    // The halves are whole numbers before they become floats: 1024 x 768 puts the box at 512, 368.
    m_message_box->ShowQuestion(question, static_cast<f32>(menus::ScreenWidth() / 2),
                                static_cast<f32>(menus::ScreenHeight() / 2 - 16));
}

// The play screen recognises the answer by these same texts.
i32 MAHJONG_GAME_MANAGER::OnPauseMainMenu(uintptr_t manager) {
    // Nothing is left or lost yet; this only puts the question on the screen.
    ManagerOf(manager)->AskPauseQuestion(ManagerOf(manager)->m_txt_title_dlg_exit_confirm);
    return 0;
}

i32 MAHJONG_GAME_MANAGER::OnPauseOptions(uintptr_t manager) {
    ManagerOf(manager)->OpenOptions();
    return 0;
}

i32 MAHJONG_GAME_MANAGER::OnPauseReplay(uintptr_t manager) {
    ManagerOf(manager)->AskPauseQuestion(ManagerOf(manager)->m_txt_game_dlg_restart);
    return 0;
}

i32 MAHJONG_GAME_MANAGER::OnPauseTutorials(uintptr_t manager) {
    ManagerOf(manager)->OpenHelp();
    return 0;
}

void MAHJONG_GAME_MANAGER::HandleDebugKeys() {
    if (GetMahjongConsts().is_cheats_on != 1 || g_input == nullptr) return;
    for (const DEBUG_KEY& key : kDebugKeys) {
        // A key acts when it is let go, not while it is held down.
        if (g_input->m_keys[key.key] != KEY_STATE_RELEASED) continue;
        // If J, M and H are let go together on the title screen, J stops the music, M returns
        // false and H is not reached.
        if (!key.act(*this)) return;
    }
}
