// The board on a full 144-tile level: one update and one draw (processor side, recording device),
// with the heap allocations of a steady frame, and a whole level dealt and played out by a
// scripted player until the board is cleared.
#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"

#include <kov/engine.h>
#include <kov/file_system.h>
#include <kov/input.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/timer.h>
#include <kov_testing/recording_device.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "allocation_counter.h"

namespace {

using namespace KOV;

// Two layers of 12 x 6 neighbouring tiles: 144 chips, faces chosen by the deal.
std::string FullLevel() {
    std::string xml = "<tiles>";
    for (int layer = 0; layer < 2; ++layer)
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 12; ++col)
                xml += "<tile posx=\"" + std::to_string(2 + 2 * col) + "\" posy=\"" +
                       std::to_string(2 + 2 * row) + "\" level=\"" + std::to_string(layer) + "\"/>";
    return xml + "</tiles>";
}

// A temporary "Resources" folder with the board's files, the repository over it, the renderer on
// the recording device and the engine state a board needs.
class WORLD {
public:
    WORLD() {
        g_engine = &KC_ENGINE::Get();
        m_folder = std::filesystem::temp_directory_path() / ("kov-bench-board-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        Write("tiles.xml",
              "<tiles sizeX=\"60\" sizeY=\"76\" layer_offsetX=\"6\" layer_offsetY=\"8\"><set name=\"2\" "
              "pic=\"t.png\"/></tiles><layout rows=\"8\" columns=\"14\"/>");
        Write(
            "balance.xml",
            "<multiplier multi_bonus=\"2\" multi_pair=\"1\" multi_incr_ap=\"3\" multi_time_decr=\"40\"/>"
            "<packs><pack id=\"1\" score_pair=\"10\" score_pair_spec=\"20\" score_end_level=\"5\"/></packs>");
        Write(
            "fx_params.xml",
            "<effects><remove_chip_bezier_durration val=\"0.25\"/><remove_chip_bezier_end val_x=\"100\" "
            "val_y=\"-60\"/><remove_chip_bezier_mid val_x=\"300\" val_y=\"260\"/><highligh_tile_duration "
            "val=\"0.1\"/><alpha_additive transparency=\"120\"/><pts_fade_time val=\"0.1\"/><pts_delay_time "
            "val=\"0.1\"/><pts_height val=\"40\"/></effects>");
        Write("pk1lv1.xml", FullLevel());
        m_files.m_start_path = m_files.m_resources_path = m_files.m_current_path = m_folder.string() + "/";
        g_repository = &m_repository;
        m_repository.Load("", nullptr);

        auto device = std::make_unique<KC_RECORDING_DEVICE>();
        device->m_keep_copies = false;
        m_render.Init(std::move(device), 0.1f, 0.0f);
        g_render = &m_render;
        g_input = &m_input;
        g_random = &m_random;
        SetFrameStep(1.0f / 120);
        GetMahjongConsts().remove_chip_bezier_durration = 0.25f;
        m_profile.Reset(L"bench");
        m_profile.m_file = (m_folder / "player.xml").string();
        m_profile.m_bonuses = {{2, 10, 10, 1, 1}};
    }
    ~WORLD() {
        g_render = nullptr;
        g_repository = nullptr;
        g_input = nullptr;
        g_random = nullptr;
        SetFrameStep(0.0f);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    WORLD(const WORLD&) = delete;
    WORLD& operator=(const WORLD&) = delete;

    // A new board with the full level dealt and landed.
    std::unique_ptr<MAHJONG_BOARD> NewBoard() {
        auto board = std::make_unique<MAHJONG_BOARD>("2", &m_profile, 0u, 0u, nullptr);
        board->LoadLevel("pk1lv1.xml");
        board->StartLevel(1, 1);
        board->SnapChipsToRest();
        board->m_drop_in.m_running = 0;
        return board;
    }

    void PointAt(const CHIP& chip) {
        m_input.m_mouse_x = static_cast<i32>(chip.m_x) + chip.m_layer * g_layer_offset_x;
        m_input.m_mouse_y = static_cast<i32>(chip.m_y) - chip.m_layer * g_layer_offset_y;
    }

    i32 Click(MAHJONG_BOARD& board, const CHIP& chip) {
        PointAt(chip);
        m_input.m_keys[KEY_LBUTTON] = KEY_STATE_RELEASED;
        const i32 event = board.Update();
        m_input.m_keys[KEY_LBUTTON] = 0;
        return event;
    }

    KC_RENDER m_render;
    KC_INPUT m_input;

private:
    void Write(const char* name, const std::string& text) const { std::ofstream(m_folder / name) << text; }

    std::filesystem::path m_folder;
    KC_FILE_SYSTEM m_files;
    KC_REPOSITORY m_repository{&m_files};
    KC_RANDOM m_random;
    PLAYER_PROFILE m_profile;
};

void BM_BoardUpdateFull(benchmark::State& state) {
    WORLD world;
    auto board = world.NewBoard();
    board->m_hint_period = 0;
    world.PointAt(*board->m_chips.back());  // the hover scan runs over the whole list
    board->m_available_pairs = 100;
    long allocations = 0;
    for (auto _ : state) {
        const long before = kov_bench::g_allocations.load();
        benchmark::DoNotOptimize(board->Update());
        allocations += kov_bench::g_allocations.load() - before;
    }
    state.counters["chips"] = static_cast<double>(board->m_chips.size());
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoardUpdateFull);

void BM_BoardDrawFull(benchmark::State& state) {
    WORLD world;
    auto board = world.NewBoard();
    world.PointAt(*board->m_chips.back());
    board->Update();  // one chip hovered: its highlight is drawn too
    long allocations = 0;
    for (auto _ : state) {
        const long before = kov_bench::g_allocations.load();
        world.m_render.BeginFrame();
        board->Draw(nullptr, nullptr);
        world.m_render.EndFrame();
        allocations += kov_bench::g_allocations.load() - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoardDrawFull);

// Deal, then take the pairs in the deal's order, letting each land, until the board is cleared.
void BM_BoardWholeLevel(benchmark::State& state) {
    WORLD world;
    long pairs = 0;
    for (auto _ : state) {
        auto board = world.NewBoard();
        // The deal's own clearing order is a way off the board.
        const std::vector<std::pair<CHIP*, CHIP*>> order = board->m_deal_order;
        for (const auto& [a, b] : order) {
            world.Click(*board, *a);
            if (world.Click(*board, *b) == BOARD_EVENT_PAIR_REMOVED) ++pairs;
            world.m_input.m_mouse_x = world.m_input.m_mouse_y = 0;
            for (int i = 0; i < 40; ++i)
                if (board->Update() == BOARD_EVENT_LEVEL_WON) break;
        }
        if (!board->m_chips.empty()) state.SkipWithError("the scripted player did not clear the board");
        benchmark::DoNotOptimize(board->m_chips.size());
    }
    state.counters["pairs_per_level"] =
        benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoardWholeLevel)->Unit(benchmark::kMillisecond);

}  // namespace
