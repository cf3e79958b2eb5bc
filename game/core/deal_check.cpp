/*
 * Judges whether a set of chips can be cleared pair by pair, either by replaying a given order or
 * by a depth-first search for one. Both work on copies of the chip list and ask the free test
 * again against the chips still left, so each removal can open others. The search is reached
 * through a parity count that rejects hopeless boards first; it shares one budget and one set of
 * failed positions across its whole recursion.
 */
#include "core/deal_check.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

bool ReplayClears(const std::vector<CHIP*>& chips, const std::vector<std::pair<CHIP*, CHIP*>>& order,
                  std::string* why) {
    std::vector<CHIP*> left = chips;
    size_t turn = 0;
    auto fail = [&](const std::string& text) {
        if (why) *why = "pair " + std::to_string(turn + 1) + ": " + text;
        return false;
    };
    for (const auto& [a, b] : order) {
        const auto ia = std::find(left.begin(), left.end(), a);
        const auto ib = std::find(left.begin(), left.end(), b);
        // A pair naming one chip twice is refused here, since erasing it would take only one chip
        // off.
        if (ia == left.end() || ib == left.end() || a == b) return fail("a chip that is not on the board");
        // Both chips are tested before either is erased, so a chip covered by its own partner
        // fails.
        if (!UpdateChipFreeAmong(a, left) || !UpdateChipFreeAmong(b, left))
            return fail("a chip that is covered");
        if (!a->Matches(*b)) return fail("faces that do not match");
        std::erase(left, a);
        std::erase(left, b);
        ++turn;
    }
    if (left.size() > 1) {
        if (why) *why = std::to_string(left.size()) + " chips left after the last pair";
        return false;
    }
    return true;
}

namespace {

class SOLVER {
public:
    SOLVER(const std::vector<CHIP*>& chips, long budget) : m_chips(chips), m_budget(budget) {
        for (size_t i = 0; i < chips.size(); ++i) m_index[chips[i]] = i;
    }

    SOLVE_RESULT Run() {
        SOLVE_RESULT result;
        std::vector<CHIP*> left = m_chips;
        result.solved = Search(left);
        // The budget drops below zero only when a pair was refused for lack of it; a failure
        // without that means every order was tried.
        result.exhausted = !result.solved && m_budget < 0;
        if (result.solved) result.order = m_order;
        return result;
    }

private:
    std::string Key(const std::vector<CHIP*>& left) const {
        // One bit per chip of the full board, rounded up to bytes: 20 chips take 3 bytes, and chip
        // 10 is bit 2 of byte 1. The same chips left give the same key whatever order removed the
        // others.
        std::string key((m_chips.size() + 7) / 8, '\0');
        for (CHIP* c : left) {
            const size_t i = m_index.at(c);
            key[i / 8] = static_cast<char>(key[i / 8] | (1 << (i % 8)));
        }
        return key;
    }

    bool Search(std::vector<CHIP*>& left) {
        if (left.size() <= 1) return true;
        const std::string key = Key(left);
        if (m_dead.count(key)) return false;
        std::vector<CHIP*> free;
        for (CHIP* c : left) {
            if (UpdateChipFreeAmong(c, left)) free.push_back(c);
        }
        for (size_t i = 0; i < free.size(); ++i) {
            for (size_t j = i + 1; j < free.size(); ++j) {
                if (!free[i]->Matches(*free[j])) continue;
                if (--m_budget < 0) return false;
                std::vector<CHIP*> next;
                next.reserve(left.size() - 2);
                for (CHIP* c : left) {
                    if (c != free[i] && c != free[j]) next.push_back(c);
                }
                m_order.emplace_back(free[i], free[j]);
                // On success the pair stays in m_order, which then holds the whole path from the
                // first pair to the last.
                if (Search(next)) return true;
                m_order.pop_back();
                if (m_budget < 0) return false;
            }
        }
        // Reached only when every pair here was tried in full; a search cut short by the budget
        // returns earlier, so an undecided position is never recorded as dead.
        m_dead.insert(key);
        return false;
    }

    const std::vector<CHIP*>& m_chips;
    long m_budget;
    std::vector<std::pair<CHIP*, CHIP*>> m_order;
    std::unordered_set<std::string> m_dead;
    std::unordered_map<const CHIP*, size_t> m_index;
};

// Chips that match one another share a class: their face, or any flower, or any season.
int MatchClass(const CHIP& chip) {
    if (chip.IsFlower()) return FACE_FLOWERS_FIRST;
    if (chip.IsSeason()) return FACE_SEASONS_FIRST;
    return chip.m_face;
}

// Every pair takes two chips of one class, so a class of odd count always keeps one chip back.
int CountUnpaired(const std::vector<CHIP*>& chips) {
    std::unordered_map<int, int> counts;
    for (const CHIP* chip : chips) ++counts[MatchClass(*chip)];
    int unpaired = 0;
    // Counts of 3, 4 and 1 give 1 + 0 + 1 = 2 unpaired chips, one too many to clear.
    for (const auto& [face, count] : counts) unpaired += count % 2;
    return unpaired;
}

}  // namespace

SOLVE_RESULT SolveBoard(const std::vector<CHIP*>& chips, long budget) {
    // One chip may stay behind; two or more that no pair can take leave nothing to search for.
    if (const int unpaired = CountUnpaired(chips); unpaired > 1) {
        SOLVE_RESULT result;
        result.unpaired = unpaired;
        return result;
    }
    return SOLVER(chips, budget).Run();
}
