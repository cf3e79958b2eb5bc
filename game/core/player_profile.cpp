/*
 * Keeps the current player's figures within their limits and supplies a new player's defaults. The
 * constructors call Reset before anything else, because m_level_results has no initial value of
 * its own, and Load then overwrites the defaults with what the file holds. Bonus charging takes
 * two steps: UpdateBonusRecover sets the needed pairs, then RechargeSetBonuses copies them into
 * the charge.
 */
#include "core/player_profile.h"

#include "core/players_file.h"

#include <kov/services.h>

#include <algorithm>

// The sum is made in 64 bits, so it can pass the i32 range before it is cut: 2147483600 + 100
// gives 2147483700 and returns 2147483647.
i32 SaturatingAdd(i32 value, KOV::i64 amount) {
    const KOV::i64 sum = static_cast<KOV::i64>(value) + amount;
    return static_cast<i32>(std::clamp<KOV::i64>(sum, -PROFILE_COUNT_MAX - 1, PROFILE_COUNT_MAX));
}

void PLAYER_PROFILE::AddScore(KOV::i64 score) {
    m_money = SaturatingAdd(m_money, score);
    m_totalscore = SaturatingAdd(m_totalscore, score);
}

void PLAYER_PROFILE::AddXp(f32 amount) {
    // The lower bound also keeps a negative amount from taking experience below 0.
    m_xp = std::clamp(m_xp + amount, 0.0f, PROFILE_XP_MAX);
}

void PLAYER_PROFILE::CountTileRemoved() {
    m_totaltilesremoved = SaturatingAdd(m_totaltilesremoved, 1);
}

void PLAYER_PROFILE::CountBonusUsed() {
    m_totalbonusused = SaturatingAdd(m_totalbonusused, 1);
}

void PLAYER_PROFILE::CountTileSetChange() {
    m_count_change_title = SaturatingAdd(m_count_change_title, 1);
}

PLAYER_PROFILE::PLAYER_PROFILE() {
    Reset(std::wstring());
}

PLAYER_PROFILE::PLAYER_PROFILE(const std::string& path, const std::wstring& name) {
    Reset(std::wstring());
    Load(path, name.empty() ? LastPlayerName(path) : name);
}

void PLAYER_PROFILE::Reset(const std::wstring& name) {
    m_name = name;
    // With no file remembered, the next Save needs a path, which it then keeps.
    m_file.clear();
    m_totalscore = 0;
    m_money = 0;
    m_xp = 0;
    // A count-up left active would make the next save write the previous player's totals wherever
    // they are higher.
    m_count_up_totals = COUNT_UP_TOTALS{};
    m_rank = 0;
    m_totaltilesremoved = 0;
    m_totalbonusused = 0;
    m_ability_slots = 1;
    m_bonus_slots = 1;
    m_lastpack = 1;
    m_lastlevel = 1;
    m_sound_volume = 0.5f;
    m_music_volume = 0.5f;
    m_custom_cursor = 1;
    m_full_screen = 1;
    m_seen_start_comics = 0;
    m_seen_end_comics = 0;
    m_tutorial_show = 1;
    m_do_tiles_shadowing = 0;
    m_tileset = std::string(1, '2');  // GCC 12 warns falsely on assigning "2" here
    m_count_change_title = 0;
    m_bonuses = {{BONUS_ALLCLICKABLE, 0, 0, 0, 0},
                 {BONUS_TOSSCHIPS, 0, 0, 1, 1},  // the shuffle is the bonus play equips
                 {BONUS_DELETEANY, 0, 0, 0, 0},
                 {BONUS_SHOWSPEC, 0, 0, 0, 0}};
    m_abilities = {
        {ABILITY_STARTMULT, 0, 0}, {ABILITY_XPMULT, 0, 0}, {ABILITY_FADEUNABLE, 1, 0}, {ABILITY_TIP, 0, 0}};
    m_bonus_slot.fill(0);
    m_ability_slot.fill(0);
    m_pack_unlocked.fill(0);
    m_trophies.clear();
    // Zero would not do here: CountCompletedLevels counts whatever differs from NO_RESULT, so a
    // new player would have 120 finished levels.
    for (auto& pack : m_level_results) pack.fill(NO_RESULT);
    // A new player must not inherit the previous player's best scores; the achievements ids stay.
    m_levels_info.clear();
    m_sessionscount = 0;
}

i32 PLAYER_PROFILE::UpdateBonusRecover() {
    // Pairs needed by kind (rows 1..4) for improvement 4, 3, 2 and any other.
    static constexpr i32 kRecover[4][4] = {{10, 12, 13, 15}, {4, 6, 8, 10}, {1, 2, 3, 4}, {2, 4, 6, 8}};
    for (PLAYER_BONUS& bonus : m_bonuses) {
        if (bonus.id < 1 || bonus.id > 4) continue;
        // The shuffle (id 2) at improvement 3 reads row 1, column 1 and needs 6 pairs; at
        // improvement 1 it falls to the last column and needs 10.
        const i32 column = bonus.impr == 4 ? 0 : bonus.impr == 3 ? 1 : bonus.impr == 2 ? 2 : 3;
        bonus.recover = kRecover[bonus.id - 1][column];
    }
    return static_cast<i32>(m_bonuses.size());
}

void PLAYER_PROFILE::RechargeSetBonuses() {
    for (PLAYER_BONUS& bonus : m_bonuses) {
        // A new profile has recover 0 until UpdateBonusRecover runs, so calling this first would
        // leave the charge at 0.
        if (bonus.set != 0) bonus.charge = bonus.recover;
    }
}

u64 PLAYER_PROFILE::GetMaxScore(i32 pack, i32 level) const {
    for (const LEVEL_INFO& info : m_levels_info) {
        if (info.pack == pack && info.level == level) return info.MaxScore;
    }
    return 0;
}

void PLAYER_PROFILE::SetMaxScore(i32 pack, i32 level, u64 score) {
    for (LEVEL_INFO& info : m_levels_info) {
        if (info.pack != pack || info.level != level) continue;
        // Compared as signed numbers, so a negative score that wrapped to a huge u64 does not
        // replace a stored best.
        if (static_cast<KOV::i64>(score) > static_cast<KOV::i64>(info.MaxScore)) info.MaxScore = score;
        return;
    }
    m_levels_info.push_back({pack, level, score});
}

i32 PLAYER_PROFILE::CountCompletedLevels() const {
    i32 count = 0;
    for (const auto& pack : m_level_results) {
        count +=
            static_cast<i32>(std::count_if(pack.begin(), pack.end(), [](i32 r) { return r != NO_RESULT; }));
    }
    return count;
}

void PLAYER_PROFILE::ReportCompletedLevels() const {
    KCAnalyticsManager::Instance().LogEvent("NUMBER_OF_LEVELS",
                                            {{"number_of_levels", std::to_string(CountCompletedLevels())}});
}
