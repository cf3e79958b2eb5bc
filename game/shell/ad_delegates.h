#pragma once
/// The game's answer to the ad layer: a rewarded ad refills the shuffle bonus.

#include <kov/services.h>

/// The delegate the game installs in the ad manager at start.
class MahjongDelegates : public KIAdDelegate {
public:
    /// Only the rewarded-video provider is answered: the current player's shuffle bonus is charged
    /// full, the HUD's bonus button is set back to normal, the board learns whether the shuffle may
    /// be used now, and the next ad is prepared.
    void OnAdReward(KOV::i32 provider, KOV::i32 value) override;
};
