// The deal: a level deal and a forced re-deal on a 144-tile layout and on the largest level of the
// data set, and one save of the players file. The deal recomputes the free flags of its working
// list after every pair, so it grows with the square of the tiles per pair.
#include "core/board.h"
#include "core/player_profile.h"

#include <kov/random.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A turtle-like 144-tile layout: a wide base, three shrinking layers and a cap.
std::string Layout144() {
    std::string xml = "<tiles>";
    auto tile = [&](int x, int y, int l) {
        xml += "<tile posx=\"" + std::to_string(x) + "\" posy=\"" + std::to_string(y) + "\" level=\"" +
               std::to_string(l) + "\" type=\"42\"/>";
    };
    int count = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 12; ++c, ++count) tile(2 * c, 2 * r, 0);  // 96
    for (int r = 1; r < 7; ++r)
        for (int c = 3; c < 9; ++c, ++count) tile(2 * c, 2 * r, 1);  // 36
    for (int r = 2; r < 6; ++r)
        for (int c = 4; c < 6; ++c, ++count) tile(2 * c + 1, 2 * r, 2);              // 8
    for (int c = 0; c < 4; ++c, ++count) tile(8 + 2 * (c % 2), 6 + 2 * (c / 2), 3);  // 4
    return xml + "</tiles>";
}

// The level sources of the data set are text grids, one character per half tile, a block per layer.
std::string LevelFromSource(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::string xml = "<tiles>";
    int layer = -1;
    int row = 0;
    while (std::getline(in, line)) {
        if (line.rfind("layer ", 0) == 0) {
            layer = std::stoi(line.substr(6));
            row = 0;
            continue;
        }
        if (layer < 0 || line.empty() || line[0] == '#' || line.rfind("fixed", 0) == 0) continue;
        for (size_t c = 0; c < line.size(); ++c) {
            if (line[c] != 'o' && line[c] != 'b' && line[c] != 's') continue;
            xml += "<tile posx=\"" + std::to_string(c) + "\" posy=\"" + std::to_string(row) + "\" level=\"" +
                   std::to_string(layer) + "\" type=\"42\"" + (line[c] == 'b' ? " isbonus=\"\"" : "") +
                   (line[c] == 's' ? " isspecial=\"\"" : "") + "/>";
        }
        ++row;
    }
    return xml + "</tiles>";
}

void RunDeal(benchmark::State& state, const std::string& xml, bool forced) {
    static KOV::KC_RANDOM random;
    KOV::g_random = &random;
    ApplyTileGeometry(60, 76, 6, 6, 14, 8);
    pugi::xml_document doc;
    doc.load_string(xml.c_str());
    size_t chips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MAHJONG_BOARD board;
        board.m_deal_quiet = true;
        board.ReadLevelFrom(doc, "pk6lv20.xml");
        if (forced) board.ShuffleChips(false);
        chips = board.m_chips.size();
        state.ResumeTiming();
        benchmark::DoNotOptimize(board.ShuffleChips(forced));
    }
    state.counters["tiles"] = static_cast<double>(chips);
}

void BM_LevelDeal144(benchmark::State& state) {
    RunDeal(state, Layout144(), false);
}
void BM_ForcedReDeal144(benchmark::State& state) {
    RunDeal(state, Layout144(), true);
}
void BM_LevelDealLargestLevel(benchmark::State& state) {
    RunDeal(state, LevelFromSource(KOV_SOURCE_DIR "/data/levels/pk6lv20.txt"), false);
}
void BM_ForcedReDealLargestLevel(benchmark::State& state) {
    RunDeal(state, LevelFromSource(KOV_SOURCE_DIR "/data/levels/pk6lv20.txt"), true);
}

void BM_PlayersFileSave(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bench-players-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "player.xml").string();
    PLAYER_PROFILE profile;
    profile.Reset(L"Bench");
    for (int p = 1; p <= 6; ++p)
        for (int l = 1; l <= 20; ++l) profile.SetMaxScore(p, l, static_cast<KOV::u64>(p * 1000 + l));
    profile.Save(path);
    for (auto _ : state) benchmark::DoNotOptimize(profile.Save(path));
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_LevelDeal144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForcedReDeal144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelDealLargestLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForcedReDealLargestLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayersFileSave)->Unit(benchmark::kMillisecond);
