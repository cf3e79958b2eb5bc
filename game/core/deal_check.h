#pragma once
/// Checking a dealt board the way a player meets it: replaying a clearing order under the free
/// test and matching, and searching for one. Used by the level tool and the tests.

#include "core/chip.h"

#include <string>
#include <utility>
#include <vector>

/// Takes the pairs of `order` off a copy of `chips` one after the other; true when every pair is
/// free at its turn and matches, and nothing is left but at most one chip. `why` says what broke.
bool ReplayClears(const std::vector<CHIP*>& chips, const std::vector<std::pair<CHIP*, CHIP*>>& order,
                  std::string* why = nullptr);

/// The result of SolveBoard.
struct SOLVE_RESULT {
    bool solved = false;     ///< a clearing order was found
    bool exhausted = false;  ///< the search ran out of budget before it could decide
    int unpaired = 0;        ///< chips whose face no other chip left can match; above 1 no order exists
    std::vector<std::pair<CHIP*, CHIP*>> order;
};

/// Searches for an order that clears `chips` (their faces as they are), taking free matching pairs;
/// gives up after `budget` pairs placed. Faces that cannot all be paired are told by counting, at once.
SOLVE_RESULT SolveBoard(const std::vector<CHIP*>& chips, long budget = 2000000);
