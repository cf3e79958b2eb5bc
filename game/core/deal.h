#pragma once
/// The solvable deal's globals and outcome. The deal itself is a board operation
/// (`MAHJONG_BOARD::ShuffleChips`, `DealPair`, `ChooseSpecialChips`).

#include "core/chip.h"

#include <array>

/// The smallest distance in pixels between the two chips of a dealt pair (the level's
/// tilesDistance). The deal relaxes it for a while and always restores it.
extern i32 g_tiles_distance;

/// Pairs dealt per face since the counts were last cleared; carried across deals and levels.
extern std::array<i32, FACE_COUNT> g_face_use_counts;

/// How a deal went; the board's behaviour in each case is the same, the caller may report it.
enum DEAL_OUTCOME : i32 {
    DEAL_CLEAN = 0,      ///< every pair was free when taken: the board can be cleared in that order
    DEAL_FELL_BACK = 1,  ///< some pairs were made whatever covered them
    DEAL_GAVE_UP = 2,    ///< chips were left without a dealt face, or the specials could not be uncovered
    DEAL_NOT_DEALT = 3,  ///< the level marks fewer special chips than it keeps: faces of the file
};

/// A short lower-case name of an outcome, for messages.
const char* DealOutcomeName(DEAL_OUTCOME outcome);

/// How many pairs the rest phase's search may place and take back before it gives way to the
/// plain greedy passes.
inline constexpr i32 DEAL_SEARCH_BUDGET = 20000;

/// Milliseconds of the engine's clock a deal may take once it has taken more steps than a real
/// level needs (the search's budget and DEAL_STEPS_PER_CHIP a chip); then the search gives way
/// at once and the chips left are paired in list order, so no level holds the window for long.
inline constexpr KOV::u32 DEAL_TIME_BUDGET_MS = 40;
/// Steps of the passes and the search a deal takes per chip before it looks at the clock.
inline constexpr long DEAL_STEPS_PER_CHIP = 50;
