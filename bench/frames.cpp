// What an idle frame costs the machine: the real program in its real window (under Xvfb) over the
// generated data set, left alone at the title and in a level of 144 tiles in its room. Reports
// frames drawn per second, CPU time per frame of the whole process (every thread, the GL driver's
// rasteriser included), fragments filled per frame as the driver counts them, the resident memory,
// and the seconds from start until the title shows. One run of the program serves both benchmarks.
#include "entry.h"

#include "core/board.h"
#include "shell/game_manager.h"
#include "shell/loading_screen.h"
#include "shell/message_box.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov_platform/gl_device.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern KOV::u8 g_is_game_loaded;

namespace {

using CLOCK = std::chrono::steady_clock;

constexpr double kSettleSeconds = 2.0;  // intro slides and the board's drop-in come to rest
constexpr double kMeasureSeconds = 4.0;
constexpr int kCountedFrames = 8;                  // frames whose fragments are counted, after the timing
constexpr const char* kLevelFile = "pk6lv20.xml";  // the data set's largest board: 150 tiles
constexpr int kLevelPack = 6, kLevelNumber = 20, kLevelTiles = 144;

struct IDLE {
    double fps = 0, cpu_ms_per_frame = 0, fragments_per_frame = -1, rss_mb = 0, anon_mb = 0;
    int tiles = 0;
    bool done = false;
};

struct RUN {
    double title_seconds = -1;
    IDLE title, level;
    bool ran = false;
    std::string fault;
};
RUN s_run;

enum class PHASE {
    LOADING,
    TITLE_SETTLE,
    TITLE_TIME,
    TITLE_COUNT,
    TO_LEVEL,
    LEVEL_PANEL,
    LEVEL_SETTLE,
    LEVEL_TIME,
    LEVEL_COUNT,
    END
};

struct STATE {
    PHASE phase = PHASE::LOADING;
    CLOCK::time_point start, phase_start;
    double cpu_start = 0;
    long frames = 0;
    long counted_frames = 0;
    long long fragments = 0;
    bool play_asked = false;
    KOV::KC_CALLBACK* game_update = nullptr;
    KOV::KC_CALLBACK* game_draw = nullptr;
};
STATE s;

double Since(CLOCK::time_point t) {
    return std::chrono::duration<double>(CLOCK::now() - t).count();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);  // every thread of the process
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// VmRSS and RssAnon of /proc/self/status, in megabytes.
void ReadMemory(IDLE& idle) {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    std::string unit;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kb >> unit)
            idle.rss_mb = kb / 1024.0;
        else if (key == "RssAnon:" && status >> kb >> unit)
            idle.anon_mb = kb / 1024.0;
    }
}

void Enter(PHASE phase) {
    s.phase = phase;
    s.phase_start = CLOCK::now();
    s.frames = 0;
    s.cpu_start = CpuSeconds();
    s.counted_frames = 0;
    s.fragments = 0;
}

void Finish(IDLE& idle, double seconds) {
    const double cpu = CpuSeconds() - s.cpu_start;
    idle.fps = static_cast<double>(s.frames) / seconds;
    idle.cpu_ms_per_frame = s.frames > 0 ? cpu * 1000.0 / static_cast<double>(s.frames) : 0;
}

// The timing of one idle screen ends after its measured seconds; its fragments are counted next.
void EndTiming(IDLE& idle, PHASE count) {
    if (Since(s.phase_start) < kMeasureSeconds) return;
    Finish(idle, Since(s.phase_start));
    Enter(count);
}

// Once its frames are counted for fragments, the screen's figures are complete.
bool EndCount(IDLE& idle) {
    if (s.counted_frames < kCountedFrames) return false;
    idle.fragments_per_frame = s.fragments < 0 ? -1 : static_cast<double>(s.fragments) / kCountedFrames;
    ReadMemory(idle);
    idle.done = true;
    return true;
}

void Fail(const std::string& why) {
    s_run.fault = why;
    s.phase = PHASE::END;
}

// The level file as the repository holds it, cut to 144 tiles: the highest tiles are taken off, as
// a player's first pairs would be, so nothing is left hanging over a gap.
bool CutLevelTo144() {
    pugi::xml_document* doc = KOV::GetXmlByName(kLevelFile);
    if (doc == nullptr) return false;
    pugi::xml_node tiles = doc->child("tiles");
    std::vector<pugi::xml_node> all;
    for (pugi::xml_node tile : tiles.children("tile")) all.push_back(tile);
    std::stable_sort(all.begin(), all.end(), [](const pugi::xml_node& a, const pugi::xml_node& b) {
        return a.attribute("level").as_int() > b.attribute("level").as_int();
    });
    const int extra = static_cast<int>(all.size()) - kLevelTiles;
    for (int i = 0; i < extra; ++i) tiles.remove_child(all[static_cast<std::size_t>(i)]);
    return extra >= 0;  // the document stays referenced, so the board reads this copy
}

bool StartLevel() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    if (!CutLevelTo144()) return false;
    m.CreatePlayer(L"bench");
    m.m_pack = kLevelPack;
    // By way of the levels screen, as a player comes: entering it hangs the pack's room behind the board.
    m.m_requested_screen = SCREEN_LEVELS;
    m.ApplyScreenChange();
    if (!m.StartLevelOf(kLevelPack, kLevelNumber)) return false;
    m.ApplyScreenChange();
    return true;
}

bool GoalPanelAtRest() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    return m.m_screen == SCREEN_GOAL_PANEL && m.m_is_panel_shown && m.m_slide.m_active == 0 &&
           !m.IsGoalPanelMoving();
}

void Step() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    switch (s.phase) {
        case PHASE::LOADING:
            if (g_is_game_loaded != 0 && m.m_screen == SCREEN_TITLE) {
                s_run.title_seconds = Since(s.start);
                Enter(PHASE::TITLE_SETTLE);
            } else if (Since(s.start) > 30) {
                Fail("the title did not show");
            }
            break;
        case PHASE::TITLE_SETTLE:
            if (Since(s.phase_start) >= kSettleSeconds) Enter(PHASE::TITLE_TIME);
            break;
        case PHASE::TITLE_TIME:
            EndTiming(s_run.title, PHASE::TITLE_COUNT);
            break;
        case PHASE::TITLE_COUNT:
            if (EndCount(s_run.title)) Enter(PHASE::TO_LEVEL);
            break;
        case PHASE::TO_LEVEL:
            if (!StartLevel()) return Fail("the level did not start");
            Enter(PHASE::LEVEL_PANEL);
            break;
        case PHASE::LEVEL_PANEL:
            if (!s.play_asked && GoalPanelAtRest()) {
                s.play_asked = true;  // as a click on its Play would
                m.StartPlayFromGoalPanel();
            } else if (m.m_screen == SCREEN_PLAY) {
                Enter(PHASE::LEVEL_SETTLE);
            } else if (Since(s.phase_start) > 20) {
                Fail("the level's goal panel did not lead to play (screen " + std::to_string(m.m_screen) +
                     ", asked " + std::to_string(m.m_requested_screen) + ", shown " +
                     std::to_string(m.m_is_panel_shown) + ", sliding " + std::to_string(m.m_slide.m_active) +
                     ", moving " + std::to_string(m.IsGoalPanelMoving()) + ", trophy box " +
                     std::to_string(m.m_trophy_box != nullptr && m.m_trophy_box->IsShown()) + ", fade " +
                     std::to_string(m.m_fade.m_active) + ", panel y " +
                     std::to_string(m.m_finish_panel != nullptr ? m.m_finish_panel->GetPosition().y : -1) +
                     ")");
            }
            break;
        case PHASE::LEVEL_SETTLE:
            if (Since(s.phase_start) >= kSettleSeconds + 1.0) Enter(PHASE::LEVEL_TIME);
            break;
        case PHASE::LEVEL_TIME:
            EndTiming(s_run.level, PHASE::LEVEL_COUNT);
            break;
        case PHASE::LEVEL_COUNT:
            if (EndCount(s_run.level)) {
                s_run.level.tiles = m.m_board != nullptr ? static_cast<int>(m.m_board->m_chips.size()) : 0;
                s.phase = PHASE::END;
            }
            break;
        case PHASE::END:
            break;
    }
    if (s.phase == PHASE::END) KOV::g_engine->m_running = 0;
}

KOV::i32 OnUpdate(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s.game_update, &result);
    Step();
    return result;
}

KOV::i32 OnDraw(uintptr_t) {
    auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice());
    const bool count = (s.phase == PHASE::TITLE_COUNT || s.phase == PHASE::LEVEL_COUNT) && gl != nullptr;
    if (count) gl->BeginFragmentCount();
    KOV::i32 result = 0;
    KOV::FireSlot(s.game_draw, &result);
    if (count) {
        ::g_render->Flush();  // the frame's last batch is filled inside the count
        const KOV::i64 fragments = gl->EndFragmentCount();
        s.fragments = fragments < 0 || s.fragments < 0 ? -1 : s.fragments + fragments;
        ++s.counted_frames;
    }
    ++s.frames;
    return result;
}

KOV::i32 OnLoopStart(uintptr_t) {
    s.game_update = KOV::g_on_update;
    s.game_draw = KOV::g_on_draw;
    KOV::g_on_update = KOV::NewCallback(&OnUpdate);
    KOV::g_on_draw = KOV::NewCallback(&OnDraw);
    return 0;
}

// The program once, in a fresh application-data folder, from the build's own folder of Resources.
void RunOnce() {
    if (s_run.ran) return;
    s_run.ran = true;
    std::string folder = (std::filesystem::temp_directory_path() / "kov_bench_frames_XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        s_run.fault = "no temporary folder";
        return;
    }
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(KOV_BINARY_DIR) / "app");
    KOV::InstallEntrySlots();
    KOV::g_on_loop_start = KOV::NewCallback(&OnLoopStart);
    s.start = CLOCK::now();
    KOV::RunProgram();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

void Report(benchmark::State& state, const IDLE& idle) {
    RunOnce();
    if (!idle.done) {
        state.SkipWithError(s_run.fault.empty() ? "not measured" : s_run.fault.c_str());
        return;
    }
    for (auto _ : state) state.SetIterationTime(idle.fps > 0 ? 1.0 / idle.fps : 0);
    state.counters["fps"] = idle.fps;
    state.counters["cpu_ms_per_frame"] = idle.cpu_ms_per_frame;
    state.counters["cpu_cores"] = idle.fps * idle.cpu_ms_per_frame / 1000.0;
    state.counters["Mfragments_per_frame"] =
        idle.fragments_per_frame < 0 ? -1 : idle.fragments_per_frame / 1e6;
    state.counters["rss_MB"] = idle.rss_mb;
    state.counters["rss_anon_MB"] = idle.anon_mb;
    state.counters["title_s"] = s_run.title_seconds;
    if (idle.tiles > 0) state.counters["tiles"] = idle.tiles;
}

void BM_IdleTitle(benchmark::State& state) {
    Report(state, s_run.title);
}
void BM_IdleLevel144(benchmark::State& state) {
    Report(state, s_run.level);
}
BENCHMARK(BM_IdleTitle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleLevel144)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
