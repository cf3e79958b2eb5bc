// Every campaign level's two tasks against real play: each level of the generated data set is dealt
// on a game board with the game's own tiles, scoring and timing files, and its clearing order is
// clicked pair by pair with the clock running. A brisk player earns all three stars on every deal,
// a steady one on three deals in four at least.
#include "game/core/board_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kLevels = fs::path(KOV_TEST_BINARY_DIR) / "app" / "Resources" / "XML" / "levels";
const fs::path kConfig = fs::path(KOV_TEST_SOURCE_DIR) / "data" / "config";

// Seconds between two pairs: a player who knows the order and clicks on at once, and one who plays
// on steadily, finding each pair as a person does.
constexpr float kBriskPace = 2.0f;
constexpr float kSteadyPace = 3.5f;
// One who takes twice as long as the steady player: a time task is there to keep the third star
// from them.
constexpr float kSlowPace = 2 * kSteadyPace;

// The random states the levels are dealt from.
constexpr KOV::u32 kStates[] = {0u, 2654435761u, 1013904223u, 12345u, 987654321u, 4000000000u, 77u, 31337u};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct PLAY {
    int stars = 0;
    int pairs = 0;
    float seconds = 0;
    int score = 0;
    int moves_task = 0;  // the level's moves task as the start worked it out, 0 without one
};

class LevelTasksTest : public kov_test::BoardTest {
protected:
    // The level on a fresh board over the game's own files, dealt from `state`.
    void Deal(int pack, int level, KOV::u32 state) {
        m_board.reset();
        const std::string name = "pk" + std::to_string(pack) + "lv" + std::to_string(level) + ".xml";
        for (const char* file : {"tiles.xml", "balance.xml", "fx_params.xml", "consts.xml"})
            m_temp.Write(file, ReadText(kConfig / file));
        const std::vector<std::byte> picture = KOV::MakeFakeImage(648, 552);
        m_temp.Write("tileset1.png", std::string(reinterpret_cast<const char*>(picture.data()), picture.size()));
        m_temp.Write(name, ReadText(kLevels / name));
        KOV::g_repository = &m_repository;
        ASSERT_EQ(m_repository.Load("", nullptr), 1);
        m_profile.Reset(L"Tester");
        m_profile.m_file = m_temp / "player.xml";
        m_random.state = state;
        m_board = std::make_unique<MAHJONG_BOARD>("1", &m_profile, 0u, 0u, nullptr);
        ASSERT_TRUE(m_board->LoadLevel(name)) << name;
        m_board->StartLevel(pack, level);
        Land();
    }

    // The level's tasks as its start set them, by kind (0 for a kind it has not).
    struct TASKS {
        int time = 0, money = 0, moves = 0;
    };
    TASKS Tasks() const {
        TASKS tasks;
        const MAHJONG_BOARD& b = *m_board;
        for (const auto& [kind, value] : {std::pair{b.m_task1_kind, b.m_task1_value}, std::pair{b.m_task2_kind, b.m_task2_value}}) {
            if (kind == EXTRA_TASK_TIME) tasks.time = value;
            if (kind == EXTRA_TASK_MONEY) tasks.money = value;
            if (kind == EXTRA_TASK_MOVES) tasks.moves = value;
        }
        return tasks;
    }

    // Updates with the mouse away for `seconds`; true when the level was won in one of them.
    bool Wait(float seconds) {
        PointAway();
        for (float t = 0; t < seconds; t += kov_test::kStep)
            if (m_board->Update() == BOARD_EVENT_LEVEL_WON) return true;
        return false;
    }

    // Takes the pairs of the dealt order at `pace` seconds a pair until the level is won. A
    // careless player takes, of the pairs it could take, one without a special tile while there is
    // one, blind to the level's goal; the others take the order as dealt. (The first pair left of
    // the order is always free: every tile that covered it went with an earlier pair.)
    PLAY Play(int pack, int level, float pace, bool careless = false) {
        PLAY play;
        const MAHJONG_BOARD& b = *m_board;
        play.moves_task = b.m_task1_kind == EXTRA_TASK_MOVES   ? b.m_task1_value
                          : b.m_task2_kind == EXTRA_TASK_MOVES ? b.m_task2_value
                                                               : 0;
        auto left = b.m_deal_order;
        bool won = false;
        while (!left.empty()) {
            if (Wait(pace)) {
                won = true;
                break;
            }
            auto pick = left.begin();
            if (careless) {
                const auto plain = std::find_if(left.begin(), left.end(), [](const auto& pair) {
                    const auto [first, second] = pair;
                    return first->m_is_special == 0 && second->m_is_special == 0 && first->IsFreeAndPresent() &&
                           second->IsFreeAndPresent();
                });
                if (plain != left.end()) pick = plain;
            }
            ClickOn(pick->first);
            if (ClickOn(pick->second) != BOARD_EVENT_PAIR_REMOVED) ADD_FAILURE() << "a pair of the order was refused";
            left.erase(pick);
        }
        won = won || Wait(10.0f);
        EXPECT_TRUE(won) << "the order did not end the level";
        play.stars = m_profile.m_level_results[static_cast<size_t>(pack - 1)][static_cast<size_t>(level - 1)];
        play.pairs = b.m_pairs_removed;
        play.seconds = b.m_elapsed;
        play.score = m_board->m_hud->GetScore();
        return play;
    }
};

TEST_F(LevelTasksTest, ABriskPlayerTakesThreeStarsOnEveryDealASteadyOneOnThreeInFour) {
    for (int pack = 1; pack <= 6; ++pack) {
        for (int level = 1; level <= 20; ++level) {
            const std::string name = "pk" + std::to_string(pack) + "lv" + std::to_string(level);
            int steady_three_stars = 0;
            for (KOV::u32 state : kStates) {
                SCOPED_TRACE(name + " dealt from " + std::to_string(state));
                Deal(pack, level, state);
                if (HasFatalFailure()) return;
                const int tasks = (m_board->m_task1_value != 0 || m_board->m_task1_kind == EXTRA_TASK_MOVES) +
                                  (m_board->m_task2_value != 0 || m_board->m_task2_kind == EXTRA_TASK_MOVES);
                EXPECT_EQ(tasks, 2) << "every level has two tasks";
                const PLAY brisk = Play(pack, level, kBriskPace);
                EXPECT_EQ(brisk.stars, 3) << brisk.pairs << " pairs (moves task " << brisk.moves_task << ") in "
                                          << brisk.seconds << " s for " << brisk.score << " points";
                if (brisk.moves_task != 0) {
                    EXPECT_LE(brisk.pairs, brisk.moves_task);
                }
                Deal(pack, level, state);
                if (HasFatalFailure()) return;
                steady_three_stars += Play(pack, level, kSteadyPace).stars == 3;
            }
            const int deals = static_cast<int>(std::size(kStates));
            EXPECT_GE(4 * steady_three_stars, 3 * deals) << name << ": a steady player gets three stars on "
                                                         << steady_three_stars << " of " << deals << " deals";
        }
    }
}

}  // namespace

// The other side of the tasks: what each is for, so that a task too loose to matter (a time task of
// ten minutes, a money task of a few points) fails here. A slow player, at twice the steady pace,
// misses the time task and the third star on the level's deals that take the most pairs (every
// deal, on a level without special tiles); a deal that frees the special tiles early is quick
// even for them. The same slow player misses every money task, the multiplier never rising. On
// a level whose goal is its special tiles, a careless player, who takes any other free pair first,
// misses the moves task and the third star on some deal (on others the special tiles come free only
// with nearly the last pairs, whatever the order).
TEST_F(LevelTasksTest, ASlowOrCarelessPlayerMissesTheTaskMadeForThemAndTheThirdStar) {
    for (int pack = 1; pack <= 6; ++pack) {
        for (int level = 1; level <= 20; ++level) {
            const std::string name = "pk" + std::to_string(pack) + "lv" + std::to_string(level);
            SCOPED_TRACE(name);
            std::vector<PLAY> slow_plays;
            int careless_misses = 0;
            TASKS tasks;
            for (KOV::u32 state : kStates) {
                SCOPED_TRACE("dealt from " + std::to_string(state));
                Deal(pack, level, state);
                if (HasFatalFailure()) return;
                tasks = Tasks();
                const PLAY slow = Play(pack, level, kSlowPace);
                slow_plays.push_back(slow);
                if (tasks.money != 0) {
                    EXPECT_LT(slow.score, tasks.money) << "the money task is met at " << kSlowPace << " s a pair";
                }
                if (tasks.moves == 0) continue;
                Deal(pack, level, state);
                if (HasFatalFailure()) return;
                const PLAY careless = Play(pack, level, kBriskPace, true);
                if (careless.pairs > careless.moves_task) {
                    ++careless_misses;
                    EXPECT_LT(careless.stars, 3);
                }
            }
            int most_pairs = 0;
            for (const PLAY& slow : slow_plays) most_pairs = std::max(most_pairs, slow.pairs);
            for (const PLAY& slow : slow_plays) {
                if (slow.pairs < most_pairs) continue;
                EXPECT_GT(slow.seconds, static_cast<float>(tasks.time))
                    << "the time task of " << tasks.time << " s is met in " << slow.pairs << " pairs at " << kSlowPace
                    << " s a pair";
                EXPECT_LT(slow.stars, 3);
            }
            if (tasks.moves != 0) {
                EXPECT_GT(careless_misses, 0) << "a careless player meets the moves task on every deal";
            }
        }
    }
}
