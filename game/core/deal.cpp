#include "core/deal.h"
#include "core/board.h"

#include <kov/platform.h>
#include <kov/random.h>
#include <kov/timer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

i32 g_tiles_distance = 0;
std::array<i32, FACE_COUNT> g_face_use_counts{};

const char* DealOutcomeName(DEAL_OUTCOME outcome) {
    switch (outcome) {
        case DEAL_CLEAN:
            return "dealt cleanly";
        case DEAL_FELL_BACK:
            return "fell back to pairs made whatever covered them";
        case DEAL_GAVE_UP:
            return "gave up";
        case DEAL_NOT_DEALT:
            return "not dealt";
    }
    return "unknown";
}

namespace {

// The engine's clock when a platform is installed (tests set it by hand), else the system's.
KOV::u32 DealClockMs() {
    if (KOV::GetPlatform() != nullptr) return KOV::NowMs();
    using namespace std::chrono;
    return static_cast<KOV::u32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

KOV::u32 s_deal_start_ms = 0;
bool s_deal_out_of_time = false;
// Steps taken and those a deal may take before it looks at the clock at all: as many as a real
// level can need, so how fast the machine runs never changes how a real level is dealt.
long s_deal_steps = 0;
long s_deal_free_steps = 0;

void StartDealClock(size_t chips) {
    s_deal_out_of_time = false;
    s_deal_steps = 0;
    s_deal_free_steps = DEAL_SEARCH_BUDGET + DEAL_STEPS_PER_CHIP * static_cast<long>(chips);
    s_deal_start_ms = DealClockMs();
}

bool OutOfTime() {
    if (s_deal_out_of_time || ++s_deal_steps <= s_deal_free_steps) return s_deal_out_of_time;
    s_deal_out_of_time = DealClockMs() - s_deal_start_ms > DEAL_TIME_BUDGET_MS;
    return s_deal_out_of_time;
}

i32 RandomBelow(i32 n) {
    // Tests and tools without InitEngine still get the one sequence from state 0.
    static KOV::KC_RANDOM fallback;
    return (KOV::g_random ? *KOV::g_random : fallback).Below(n);
}

f64 Distance2D(const CHIP& a, const CHIP& b) {
    const f64 dx = static_cast<f64>(a.m_x) - static_cast<f64>(b.m_x);
    const f64 dy = static_cast<f64>(a.m_y) - static_cast<f64>(b.m_y);
    return std::sqrt(dx * dx + dy * dy);
}

f64 Distance3DSquared(const CHIP& a, const CHIP& b) {
    const f64 dx = static_cast<f64>(a.m_x) - static_cast<f64>(b.m_x);
    const f64 dy = static_cast<f64>(a.m_y) - static_cast<f64>(b.m_y);
    const f64 dl = static_cast<f64>(a.m_layer - b.m_layer);
    return dx * dx + dy * dy + dl * dl;
}

bool FartherThan(const CHIP& a, const CHIP& b, i32 distance) {
    return Distance2D(a, b) > distance;
}

// What DealPair accepts, asked without dealing: only two fixed chips that do not match are refused.
bool CanPair(const CHIP& a, const CHIP& b) {
    return !(a.m_is_fixed && b.m_is_fixed && !a.Matches(b));
}

void Remove(std::vector<CHIP*>& list, const CHIP* chip) {
    list.erase(std::find(list.begin(), list.end(), chip));
}

bool IsFlowerFace(TILE_FACE f) {
    return f >= FACE_FLOWERS_FIRST && f < FACE_SEASONS_FIRST;
}
bool IsSeasonFace(TILE_FACE f) {
    return f >= FACE_SEASONS_FIRST && f < FACE_COUNT;
}

}  // namespace

bool MAHJONG_BOARD::ChooseSpecialChips() {
    std::vector<CHIP*> marked;
    for (CHIP* chip : m_chips) {
        if (chip->m_is_special) marked.push_back(chip);
    }
    m_special_chips = marked;
    if (marked.empty()) return true;
    const i32 keep = m_specials_total != 0 ? m_specials_total : static_cast<i32>(marked.size());
    if (static_cast<i32>(marked.size()) < keep) return false;
    for (i32 k = 0; k < keep; ++k) {
        // Below size - 1: the last marked chip is never drawn while others remain, as the game always did.
        const i32 index = marked.size() == 1 ? 0 : RandomBelow(static_cast<i32>(marked.size()) - 1);
        marked.erase(marked.begin() + index);
    }
    for (CHIP* chip : marked) chip->m_is_special = 0;
    return true;
}

TILE_FACE MAHJONG_BOARD::DrawFace() {
    if (!AnySuitEnabled()) m_suit_bamboo = 1;  // with no suit there is no face to draw
    const bool all_suits = m_suit_digits && m_suit_dots && m_suit_bamboo && m_suit_dragons && m_suit_winds &&
                           m_suit_seasons && m_suit_flowers;
    auto enabled = [this](TILE_FACE f) { return *SuitFlag(SuitOfFace(f)) != 0; };
    for (;;) {
        TILE_FACE r = RandomBelow(41);
        while (!all_suits && !enabled(r)) r = RandomBelow(41);
        TILE_FACE face = FACE_NONE;
        if (g_face_use_counts[static_cast<size_t>(r)] < 2) {
            face = r;
        } else {
            for (TILE_FACE f = 0; f < FACE_COUNT && face == FACE_NONE; ++f) {
                if (g_face_use_counts[static_cast<size_t>(f)] < 2 && enabled(f)) face = f;
            }
        }
        if (face == FACE_NONE) {
            g_face_use_counts.fill(0);
            continue;
        }
        ++g_face_use_counts[static_cast<size_t>(face)];
        return face;
    }
}

i32 MAHJONG_BOARD::DealPair(CHIP* a, CHIP* b) {
    if (!AnySuitEnabled()) m_suit_bamboo = 1;
    TILE_FACE face = FACE_NONE;
    if (a->m_is_fixed && b->m_is_fixed) {
        if (!a->Matches(*b)) return -1;
        face = a->m_face;
    } else if (a->m_is_fixed) {
        face = a->m_face;
    } else if (b->m_is_fixed) {
        face = b->m_face;
    } else {
        face = DrawFace();
    }
    // The two chips of a flower or season pair show different members of the group.
    if (IsFlowerFace(face)) {
        do a->m_face = FACE_FLOWERS_FIRST + RandomBelow(4);
        while (a->m_face == face);
    } else if (IsSeasonFace(face)) {
        do a->m_face = FACE_SEASONS_FIRST + RandomBelow(4);
        while (a->m_face == face);
    } else {
        a->m_face = face;
    }
    b->m_face = face;
    a->m_face_sprite = m_face_atlas;
    b->m_face_sprite = m_face_atlas;
    return 0;
}

namespace {

// Moves a dealt pair from the working list to the dealt list, in the order the game clears it.
void TakePair(std::vector<CHIP*>& working, std::vector<CHIP*>& dealt,
              std::vector<std::pair<CHIP*, CHIP*>>& order, CHIP* first, CHIP* second) {
    dealt.push_back(first);
    dealt.push_back(second);
    order.emplace_back(first, second);
    Remove(working, first);
    Remove(working, second);
    UpdateFreeChipsAmong(working);
}

CHIP* NearestFree(const std::vector<CHIP*>& working, const CHIP* x, const CHIP* skip) {
    CHIP* nearest = nullptr;
    f64 best = 0;
    for (CHIP* chip : working) {
        if (chip == skip || chip == x || !chip->m_is_free) continue;
        const f64 d = Distance3DSquared(*chip, *x);
        if (!nearest || d < best) {
            nearest = chip;
            best = d;
        }
    }
    return nearest;
}

}  // namespace

bool MAHJONG_BOARD::DealSpecials(std::vector<CHIP*>& working, std::vector<CHIP*>& dealt, i32& pairs) {
    for (i32 turn = 0; turn < 2500; ++turn) {
        if (OutOfTime()) return true;  // the rest, specials with them, are paired in list order
        CHIP* x = nullptr;
        for (CHIP* chip : working) {
            if (chip->m_is_special && chip->m_is_free) {
                x = chip;
                break;
            }
        }
        if (!x) {
            for (CHIP* chip : working) {
                if (chip->m_is_special) {
                    x = chip;
                    break;
                }
            }
        }
        if (!x) return true;
        const i32 turn_distance = g_tiles_distance;
        const CHIP* previous = nullptr;
        for (i32 attempt = 0; !x->m_is_free && attempt <= 2500 && !OutOfTime(); ++attempt) {
            CHIP* n = NearestFree(working, x, previous);
            if (!n) return false;
            for (CHIP* z : working) {
                if (z != n && z->m_is_free && DealPair(z, n) == 0) {
                    TakePair(working, dealt, m_deal_order, z, n);
                    ++pairs;
                    break;
                }
            }
            previous = n;
        }
        if (!x->m_is_free) m_deal_fell_back = true;
        CHIP* y = nullptr;
        for (i32 scan = 0; scan < 2 && !y; ++scan) {
            if (scan == 1) g_tiles_distance = 0;
            for (CHIP* chip : working) {
                if (chip != x && chip->m_is_free && FartherThan(*chip, *x, g_tiles_distance) &&
                    DealPair(chip, x) == 0) {
                    y = chip;
                    break;
                }
            }
        }
        if (!y) {
            g_tiles_distance = turn_distance;
            return false;
        }
        TakePair(working, dealt, m_deal_order, y, x);
        ++pairs;
        g_tiles_distance = turn_distance;
    }
    return true;
}

namespace {

// A depth-first search for a clearing order of the rest, over the greedy passes' own candidates
// in their own order: its first path is exactly the passes' result. Dealing no faces, it draws no
// random numbers; the caller deals along the order found.
class REST_SEARCH {
public:
    REST_SEARCH(const std::vector<CHIP*>& chips, i32 distance, i32 budget)
        : m_chips(chips), m_distance(distance), m_budget(budget) {}

    bool Run() {
        std::vector<i32> alive(m_chips.size());
        for (size_t i = 0; i < alive.size(); ++i) alive[i] = static_cast<i32>(i);
        UpdateFreeChipsAmong(m_chips);
        std::vector<u8> free(m_chips.size());
        for (size_t i = 0; i < free.size(); ++i) free[i] = m_chips[i]->m_is_free;
        return Search(alive, free, 0, m_distance, false);
    }

    const std::vector<std::pair<i32, i32>>& Order() const { return m_order; }
    bool Exhausted() const { return m_budget < 0; }
    i32 Undone() const { return m_undone; }

private:
    struct PHASE {
        size_t start;
        i32 distance;
        bool relaxed;
    };

    std::string Key(const std::vector<i32>& alive) const {
        std::string key((m_chips.size() + 7) / 8, '\0');
        for (i32 i : alive) key[static_cast<size_t>(i) / 8] |= static_cast<char>(1 << (i % 8));
        return key;
    }

    // Removing chips only ever frees others; only chips near a removed one need the test again.
    std::vector<u8> FreeAfter(const std::vector<i32>& alive, const std::vector<u8>& free_before,
                              const std::vector<i32>& before, i32 a, i32 b) {
        m_scratch.clear();
        for (i32 i : alive) m_scratch.push_back(m_chips[static_cast<size_t>(i)]);
        std::vector<u8> free(alive.size());
        size_t k = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] == a || before[i] == b) continue;
            free[k] = free_before[i];
            CHIP* chip = m_chips[static_cast<size_t>(before[i])];
            if (!free[k] && (Near(*chip, *m_chips[static_cast<size_t>(a)]) ||
                             Near(*chip, *m_chips[static_cast<size_t>(b)]))) {
                free[k] = UpdateChipFreeAmong(chip, m_scratch) ? 1 : 0;
            }
            ++k;
        }
        return free;
    }

    static bool Near(const CHIP& chip, const CHIP& removed) {
        const i32 up = removed.m_layer - chip.m_layer;
        return (up == 0 || up == 1) &&
               std::fabs(removed.m_x - chip.m_x) <= static_cast<f32>(g_tile_width) + 1.0f &&
               std::fabs(removed.m_y - chip.m_y) <= static_cast<f32>(g_tile_height) + 1.0f;
    }

    bool Search(const std::vector<i32>& alive, const std::vector<u8>& free, size_t position, i32 distance,
                bool relaxed) {
        if (alive.size() <= 1) return true;
        const std::string key = Key(alive);
        if (m_dead.count(key)) return false;
        // The pass goes on from `position`; then a new pass; then, as the passes do when they run
        // out, the same without the minimum distance.
        PHASE phases[3];
        size_t phase_count = 0;
        phases[phase_count++] = {position, distance, relaxed};
        if (position > 0) phases[phase_count++] = {0, distance, relaxed};
        if (distance != 0 && !relaxed) phases[phase_count++] = {0, 0, true};
        std::unordered_set<u64> tried;
        for (size_t p = 0; p < phase_count; ++p) {
            const PHASE& phase = phases[p];
            for (size_t i = phase.start; i < alive.size(); ++i) {
                if (!free[i]) continue;
                const CHIP& ci = *m_chips[static_cast<size_t>(alive[i])];
                for (size_t j = i + 1; j < alive.size(); ++j) {
                    if (!free[j]) continue;
                    const CHIP& cj = *m_chips[static_cast<size_t>(alive[j])];
                    if (!FartherThan(cj, ci, phase.distance) || !CanPair(ci, cj)) continue;
                    const u64 pair = static_cast<u64>(alive[i]) << 32 | static_cast<u32>(alive[j]);
                    if (!tried.insert(pair).second) continue;
                    if (--m_budget < 0 || OutOfTime()) {
                        m_budget = -1;
                        return false;
                    }
                    std::vector<i32> child = alive;
                    child.erase(child.begin() + static_cast<std::ptrdiff_t>(j));
                    child.erase(child.begin() + static_cast<std::ptrdiff_t>(i));
                    const std::vector<u8> child_free = FreeAfter(child, free, alive, alive[i], alive[j]);
                    m_order.emplace_back(alive[i], alive[j]);
                    if (Search(child, child_free, i + 1, phase.distance, phase.relaxed)) return true;
                    if (m_budget < 0) return false;
                    m_order.pop_back();
                    ++m_undone;
                }
            }
        }
        m_dead.insert(key);
        return false;
    }

    const std::vector<CHIP*>& m_chips;
    i32 m_distance;
    i32 m_budget;
    i32 m_undone = 0;
    std::vector<std::pair<i32, i32>> m_order;
    std::unordered_set<std::string> m_dead;
    std::vector<CHIP*> m_scratch;
};

}  // namespace

bool MAHJONG_BOARD::DealRestLiteral(std::vector<CHIP*>& working, std::vector<CHIP*>& dealt) {
    bool fell_back = false;
    UpdateFreeChipsAmong(working);
    const i32 limit = 10 * static_cast<i32>(working.size());
    i32 passes = 0;
    bool relaxed = false;
    for (;;) {
        if (OutOfTime()) break;
        if (++passes > limit) {
            if (relaxed || g_tiles_distance == 0) break;
            relaxed = true;
            g_tiles_distance = 0;
            passes = 0;
        }
        i32 seen = 0;
        for (size_t i = 0; i < working.size() && !OutOfTime(); ++i) {
            if (!working[i]->m_is_free) continue;
            ++seen;
            for (size_t j = i; j < working.size(); ++j) {
                CHIP* a = working[i];
                CHIP* b = working[j];
                if (!b->m_is_free || b == a || !FartherThan(*b, *a, g_tiles_distance)) continue;
                ++seen;
                if (DealPair(a, b) == 0) {
                    TakePair(working, dealt, m_deal_order, a, b);
                    break;  // the pass goes on with position i + 1 of the shortened list
                }
            }
        }
        if (seen < 2) {
            // Pairs made from here on may be covered: the board is no longer sure to clear.
            for (CHIP* chip : working) chip->m_is_free = 1;
            if (working.size() > 1) fell_back = true;
        }
        if (working.size() <= 1) break;
    }
    if (OutOfTime() && working.size() > 1) {
        m_deal_out_of_time = true;
        fell_back = true;
        // Whatever covers them: each chip with the first later one it can pair with, and no free
        // test, so this ends at once however the chips lie.
        std::vector<CHIP*> left;
        while (working.size() > 1) {
            CHIP* a = working.front();
            auto partner = std::find_if(working.begin() + 1, working.end(),
                                        [&](CHIP* b) { return DealPair(a, b) == 0; });
            if (partner == working.end()) {
                left.push_back(a);
                working.erase(working.begin());
                continue;
            }
            CHIP* b = *partner;
            dealt.push_back(a);
            dealt.push_back(b);
            m_deal_order.emplace_back(a, b);
            working.erase(partner);
            working.erase(working.begin());
        }
        working.insert(working.begin(), left.begin(), left.end());
    }
    return fell_back;
}

DEAL_OUTCOME MAHJONG_BOARD::DealRest(std::vector<CHIP*>& working, std::vector<CHIP*>& dealt) {
    REST_SEARCH search(working, g_tiles_distance, DEAL_SEARCH_BUDGET);
    if (search.Run()) {
        m_deal_undone = search.Undone();
        const std::vector<CHIP*> chips = working;
        for (const auto& [i, j] : search.Order()) {
            CHIP* a = chips[static_cast<size_t>(i)];
            CHIP* b = chips[static_cast<size_t>(j)];
            DealPair(a, b);
            dealt.push_back(a);
            dealt.push_back(b);
            m_deal_order.emplace_back(a, b);
            Remove(working, a);
            Remove(working, b);
        }
        UpdateFreeChipsAmong(working);
        return DEAL_CLEAN;
    }
    // No order exists (or the search ran out): the plain passes, as the game always dealt.
    const bool fell_back = DealRestLiteral(working, dealt);
    if (working.size() > 1) return DEAL_GAVE_UP;
    return fell_back ? DEAL_FELL_BACK : DEAL_CLEAN;
}

DEAL_OUTCOME MAHJONG_BOARD::ShuffleChips(bool forced) {
    m_deal_order.clear();
    m_deal_fell_back = false;
    m_deal_undone = 0;
    m_deal_out_of_time = false;
    StartDealClock(m_chips.size());
    DEAL_OUTCOME outcome = DEAL_CLEAN;
    if (!forced && !ChooseSpecialChips()) {
        outcome = DEAL_NOT_DEALT;
    } else {
        outcome = Deal(forced);
    }
    m_deal_outcome = outcome;
    if (outcome != DEAL_CLEAN && !m_deal_quiet) std::fprintf(stderr, "deal %s\n", DealOutcomeName(outcome));
    return outcome;
}

DEAL_OUTCOME MAHJONG_BOARD::Deal(bool forced) {
    std::vector<CHIP*> working;
    std::vector<CHIP*> dealt;
    // Chips already flying off stay out of the re-deal: pairing a live chip with one that is
    // leaving would strand its partner.
    for (CHIP* chip : m_chips) (chip->m_is_removing ? dealt : working).push_back(chip);
    size_t fixed = 0;
    for (CHIP* chip : working) {
        if (!chip->m_is_fixed) continue;
        ++fixed;
        if (chip->IsFlower()) chip->m_face = FACE_FLOWERS_FIRST + RandomBelow(4);
        if (chip->IsSeason()) chip->m_face = FACE_SEASONS_FIRST + RandomBelow(4);
    }
    // Mostly fixed boards keep their fixed chips out of the deal; otherwise they stay in as
    // blockers and lend their faces to their partners, in the re-deal as in the level deal.
    if (!working.empty() && static_cast<f64>(fixed) / static_cast<f64>(working.size()) > 0.5) {
        for (CHIP* chip : working) {
            if (chip->m_is_fixed) dealt.push_back(chip);
        }
        std::erase_if(working, [](const CHIP* c) { return c->m_is_fixed != 0; });
    }
    if (working.empty()) {
        m_chips = dealt;
        SortChips(1, true);
        return DEAL_CLEAN;
    }
    UpdateFreeChipsAmong(working);
    SortChips(-1, false, &working);
    i32 pairs = 0;
    if (!DealSpecials(working, dealt, pairs)) return DEAL_GAVE_UP;
    if (!forced) m_special_pairs = pairs;
    const i32 rest_distance = g_tiles_distance;
    DEAL_OUTCOME outcome = m_deal_search ? DealRest(working, dealt)
                                         : (DealRestLiteral(working, dealt) ? DEAL_FELL_BACK : DEAL_CLEAN);
    if (working.size() > 1) outcome = DEAL_GAVE_UP;
    g_tiles_distance = rest_distance;
    for (CHIP* chip : working) {
        // An odd chip out gets a real face, never the tile-body cell of the file.
        if (!chip->m_is_fixed && (chip->m_face < 0 || chip->m_face >= FACE_COUNT) && working.size() == 1) {
            chip->m_face = DrawFace();
            chip->m_face_sprite = m_face_atlas;
        }
        dealt.push_back(chip);
    }
    m_chips = dealt;
    SortChips(1, true);
    if (outcome == DEAL_CLEAN && m_deal_fell_back) outcome = DEAL_FELL_BACK;
    return outcome;
}
