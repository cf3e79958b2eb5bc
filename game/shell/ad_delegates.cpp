/*
 * Answers a rewarded ad in a fixed order: the bonus charge in the profile, the HUD button with the
 * board's ready flag, then the request for the next ad. A missing profile or board skips only its
 * own step.
 */
#include "shell/ad_delegates.h"

#include "core/board.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "shell/game_manager.h"

#include <kov/button.h>
#include <kov/engine.h>

using namespace KOV;

namespace {

constexpr i32 kRewardedAdKind = 2;

void RechargeShuffle(PLAYER_PROFILE* profile) {
    if (profile == nullptr) return;
    for (PLAYER_BONUS& bonus : profile->m_bonuses) {
        if (bonus.id != BONUS_TOSSCHIPS) continue;
        // Full means equal to recover, and only the first entry with this id is filled.
        bonus.charge = bonus.recover;
        return;
    }
}

// The button is back at rest and enabled: the shuffle may be used at once.
void ReadyShuffleButton(MAHJONG_BOARD* board) {
    if (board == nullptr || board->m_hud == nullptr) return;
    KC_BUTTON* button = board->m_hud->m_bonus_slot.m_button;
    if (button == nullptr) return;
    button->SetNormal();
    // At rest means an x of exactly the engine width less 60, so 964 at a width of 1024; at any
    // other x the flag becomes 0.
    const bool at_rest =
        g_engine != nullptr && button->GetPosition().x == static_cast<f32>(g_engine->m_width - 60);
    board->m_is_shuffle_ready = at_rest && button->m_state != BUTTON_DISABLED ? 1 : 0;
}

}  // namespace

void MahjongDelegates::OnAdReward(i32 provider, i32 /*value*/) {
    if (provider != AD_PROVIDER_UNITYADS) return;
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    RechargeShuffle(manager.m_profile);
    ReadyShuffleButton(manager.m_board);
    if (KIAdWrapper* ads = KCAdManager::Instance().FindWrapper(AD_PROVIDER_UNITYADS))
        ads->LoadAd(kRewardedAdKind, "");
}
