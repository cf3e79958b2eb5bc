// The board's three helps: the shuffle bonus (charge, use, re-deal), the hint pair and the
// shading of blocked chips.

#include "core/board.h"
#include "core/hud.h"
#include "core/player_profile.h"

#include <kov/engine.h>

using namespace KOV;

// Charges and spends the shuffle bonus, re-deals the board, and picks the hint pair. A shuffle
// spans several updates: UseShuffleBonus empties the charge, sets m_is_shuffle_pending and starts
// the drop-out, then UpdateShuffle waits for that motion to end before it re-deals and starts the
// drop-in. The charge lives in the profile's bonus record, while readiness is read from the HUD
// slot.
PLAYER_BONUS* MAHJONG_BOARD::ShuffleRecord() const {
    if (m_profile == nullptr) return nullptr;
    for (PLAYER_BONUS& bonus : m_profile->m_bonuses)
        if (bonus.id == BONUS_TOSSCHIPS) return &bonus;
    return nullptr;
}

i32 MAHJONG_BOARD::UpdateShuffleReady() {
    m_is_shuffle_ready = m_hud->m_bonus_slot.IsInPlace() ? 1 : 0;
    return m_is_shuffle_ready;
}

void MAHJONG_BOARD::ChargeShuffle() {
    if (UpdateShuffleReady() != 0) return;
    PLAYER_BONUS* shuffle = ShuffleRecord();
    if (shuffle == nullptr) return;
    if (shuffle->charge < shuffle->recover) ++shuffle->charge;
    // Tested again after the increment: with recover at 5, a charge of 3 becomes 4 and stops here,
    // while 4 becomes 5 and goes on to reset the slot.
    if (shuffle->charge < shuffle->recover) return;
    m_hud->m_bonus_slot.Reset();
    UpdateShuffleReady();
    PlaySound("bonus_ready.ogg");
}

bool MAHJONG_BOARD::UseShuffleBonus() {
    PLAYER_BONUS* shuffle = ShuffleRecord();
    // Only a full charge is spent; a click on a partly charged button keeps what was gathered.
    const bool used = shuffle != nullptr && shuffle->charge >= shuffle->recover;
    if (used) {
        shuffle->charge = 0;
        m_profile->CountBonusUsed();
        m_selected = nullptr;
        m_is_shuffle_pending = 1;
        if (!m_chips.empty()) StartDropOut();
        PlaySound("use_bonus_shuffle.ogg");
    }
    UpdateShuffleReady();
    return used;
}

// Returns false only while the drop-out is running; the call that re-deals already returns true.
bool MAHJONG_BOARD::UpdateShuffle() {
    if (m_drop_out.m_running != 0) {
        UpdateDropOut();
        return false;
    }
    if (m_is_shuffle_pending == 0) return true;
    m_is_shuffle_pending = 0;
    if (m_chips.empty()) return true;

    const f32 height = static_cast<f32>(g_engine->m_height);
    // The front chip sets one lift for all, which keeps the layout's spacing. With a height of
    // 600, a front chip at 900 is lifted by 1200 to -300 and drops in to 300; one at 500 goes to
    // -100 and returns to 500.
    const f32 lift = m_chips.front()->m_y > height ? 2 * height : height;
    for (CHIP* chip : m_chips) chip->m_y -= lift;

    ClearBots();
    ShuffleChips(true);
    UpdateFreeChips();
    CountAvailablePairs();
    // The old pair may no longer match once the faces changed.
    m_hint_a = m_hint_b = nullptr;
    if (!m_chips.empty()) {
        const f32 from = m_chips.front()->m_y;
        BeginDropIn(from, from + height, g_show_level_time);
    }
    return true;
}

CHIP* MAHJONG_BOARD::FindHintPartner(const CHIP* a, bool special_only) const {
    for (CHIP* b : m_chips) {
        if (b == a || !b->IsFreeAndPresent()) continue;
        if (special_only && b->m_is_special == 0) continue;
        if (a->Matches(*b)) return b;
    }
    return nullptr;
}

void MAHJONG_BOARD::FindHintPair() {
    m_hint_a = m_hint_b = nullptr;
    // The first pass accepts only a special chip as the first of the pair, the second any free
    // chip. Each tries a special partner before an ordinary one. If neither pass finds a match,
    // both pointers stay null.
    for (const bool specials_first : {true, false}) {
        for (CHIP* a : m_chips) {
            if (!a->IsFreeAndPresent() || (specials_first && a->m_is_special == 0)) continue;
            CHIP* b = FindHintPartner(a, true);
            if (b == nullptr) b = FindHintPartner(a, false);
            if (b == nullptr) continue;
            m_hint_a = a;
            m_hint_b = b;
            return;
        }
    }
}

void MAHJONG_BOARD::ClearHint() {
    m_hint_a = m_hint_b = nullptr;
    // FindHintPair leaves the timer alone; only here is it reset with the pair.
    m_hint_timer = 0;
}

void MAHJONG_BOARD::FadeShading(bool on) {
    m_fade.Start(m_shading_sprite, on, m_darken_duration);
}
