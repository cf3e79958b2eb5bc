// The end of a level: the goal test, the rewards (score, money, stars, experience, save) and the
// leftover chips flying off one by one.

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"

#include <kov/bots.h>

#include <cmath>
#include <string>

using namespace KOV;

// Decides when a level is won, pays its rewards once and sends the remaining chips away.
// FinishLevel credits the chips still at rest, turns the rounded time and final score into stars,
// then stores the result in the profile. ScoreLeftoverChips queues one delayed StartChipRemoval
// per chip, passing the chip's address as an integer. Both skip chips whose m_is_removing is set,
// so the credit must be counted before those removals begin.
i32 MAHJONG_BOARD::StartChipRemoval(uintptr_t chip) {
    CHIP* target = reinterpret_cast<CHIP*>(chip);
    if (target != nullptr) target->StartRemoval(TrailSettings());
    return 1;
}

void MAHJONG_BOARD::CountSpecialsLeft() {
    i32 left = 0;
    for (const CHIP* chip : m_chips)
        if (chip->m_is_special != 0 && chip->m_is_removing == 0) ++left;
    m_specials_total = left;
}

bool MAHJONG_BOARD::IsLevelComplete() {
    if (m_chips.empty()) return true;
    CountSpecialsLeft();
    // Only a level that began with specials is won by their going; otherwise every chip must go.
    return m_has_special_goal != 0 && m_specials_total == 0;
}

// Time and moves are upper limits and money is a lower one, with equality counting as met: a time
// value of 90 passes at 90 seconds and fails at 91.
bool MAHJONG_BOARD::IsTaskMet(i32 kind, i32 value, i32 seconds, i32 moves, i32 score) {
    switch (kind) {
        case EXTRA_TASK_TIME:
            return value >= seconds;
        case EXTRA_TASK_MOVES:
            return value >= moves;
        case EXTRA_TASK_MONEY:
            return value <= score;
        default:
            return false;
    }
}

i32 MAHJONG_BOARD::CountStars(i32 seconds, i32 score) const {
    i32 stars = 1;
    if (m_task1_value != 0 && IsTaskMet(m_task1_kind, m_task1_value, seconds, m_pairs_removed, score))
        stars = 2;
    // The tasks count independently, so missing the first and meeting the second still gives 2
    // stars. A value of 0 means no task.
    if (m_task2_value != 0 && IsTaskMet(m_task2_kind, m_task2_value, seconds, m_pairs_removed, score))
        ++stars;
    return stars;
}

void MAHJONG_BOARD::RecordStars(i32 stars) {
    if (m_profile == nullptr || m_pack < 1 || m_pack > PACK_COUNT || m_level < 1 || m_level > LEVELS_PER_PACK)
        return;
    i32& result =
        m_profile
            ->m_level_results[static_cast<std::size_t>(m_pack - 1)][static_cast<std::size_t>(m_level - 1)];
    if (result >= stars) return;
    // Experience is paid only for the improvement, with a negative result counting as 0: going
    // from 1 to 3 stars pays 2, from -1 to 2 also pays 2.
    const i32 before = result < 0 ? 0 : result;
    m_profile->AddXp(static_cast<f32>(stars - before));
    result = stars;
}

void MAHJONG_BOARD::FinishLevel() {
    // A repeated call must not add the leftover points to the score again.
    if (m_is_finished != 0) return;
    m_is_finished = 1;
    ClearHint();

    i32 resting = 0;
    for (const CHIP* chip : m_chips)
        if (chip->m_is_removing == 0) ++resting;
    const i32 score = SaturatingAdd(m_hud->GetScore(), static_cast<KOV::i64>(resting) * m_score_end_level);
    m_hud->SetScore(score);

    // Rounds to whole seconds before the task test: 90.4 becomes 90, 90.5 becomes 91.
    m_elapsed = std::trunc(m_elapsed + 0.5f);
    const i32 stars = CountStars(static_cast<i32>(m_elapsed), score);
    static const char* const kStarSounds[] = {"level_normal.ogg", "level_good.ogg", "level_excellent.ogg"};
    PlaySound(kStarSounds[stars - 1]);

    if (m_profile == nullptr) return;
    m_profile->AddScore(score);
    RecordStars(stars);
    m_profile->Save();
    m_profile->ReportCompletedLevels();
}

void MAHJONG_BOARD::ScoreLeftoverChips() {
    m_is_running = 0;
    const f32 step = GetMahjongConsts().remove_chip_level_complete;
    KC_CALLBACK slot;
    slot.m_function = &MAHJONG_BOARD::StartChipRemoval;
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        CHIP* chip = m_chips[i];
        if (chip->m_is_removing != 0) continue;
        chip->m_points = m_score_end_level;
        chip->m_points_text = std::to_string(m_score_end_level);
        slot.m_arg = reinterpret_cast<uintptr_t>(chip);
        // The delay grows with the index in m_chips, skipped chips included: with a step of 0.2,
        // index 3 waits 0.7.
        AddBot(MakeSleepBot(nullptr, slot, static_cast<f32>(i) * step + 0.1f, 0), chip);
    }
}
