// What a frame costs the machine: the real program in its real window (under Xvfb) over the
// generated data set, played by a player of its own with a few levels won. Scenes, each left alone:
// the title, the packs screen and the trophies screen (their petals fall all the time), the levels
// screen of the first pack with its next level glowing, a level of 144 tiles in its room (before
// its hint, then while the hint pulses), the level paused, and the levels screen at rest. Reports
// for each: frames presented and frames drawn a second, CPU of the whole process a second (every
// thread, the GL driver's rasteriser included) and of the main thread alone, fragments filled a
// second as the driver counts them, the resident memory and the drawable's size. Two latencies:
// from start to the title's first presented picture, and from Escape released in a level to the
// first presented frame with the pause menu open. One run of the program serves every benchmark.
#include "e2e/gestures.h"
#include "entry.h"

#include "core/board.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "shell/game_manager.h"
#include "shell/loading_screen.h"
#include "shell/message_box.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov_platform/gl_device.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern KOV::u8 g_is_game_loaded;

namespace {

using CLOCK = std::chrono::steady_clock;

constexpr double kSettleSeconds = 2.0;  // intro slides, the board's drop-in and fades come to rest
constexpr double kMeasureSeconds = 4.0;
constexpr const char* kLevelFile = "pk6lv20.xml";  // the data set's largest board: 150 tiles
constexpr int kLevelPack = 6, kLevelNumber = 20, kLevelTiles = 144;
// The player's first pack: these results, so the level after them is the one to play and glows.
constexpr std::array<KOV::i32, 4> kWonLevels = {3, 2, 3, 1};
constexpr int kEscapeSamples = 5;
constexpr double kMenuClosedSeconds = 0.6;  // the board's dimming fades out before the next Escape

struct IDLE {
    double presented = 0, drawn = 0, cpu_cores = 0, main_cores = 0, fragments = -1, rss_mb = 0, anon_mb = 0;
    int tiles = 0, width = 0, height = 0;
    bool done = false;
};

enum SCENE { TITLE, PACKS, LEVELS_GLOW, TROPHIES, LEVEL, HINT, PAUSED, LEVELS, SCENES };

struct RUN {
    double title_seconds = -1;
    std::vector<double> escape_seconds;
    IDLE scenes[SCENES];
    bool ran = false;
    std::string fault;
};
RUN s_run;

enum class PHASE { LOADING, TO_LEVEL, LEVEL_PANEL, HINT_WAIT, ESCAPE, SETTLE, TIME, END };

// One Escape: pressed in one update, released in the next, then the menu is waited for on screen;
// closed again, it rests before the next.
enum class ESCAPE_STEP { PRESS, RELEASE, WAIT_SHOWN, CLOSE, REST };

struct STATE {
    PHASE phase = PHASE::LOADING;
    SCENE scene = TITLE;
    CLOCK::time_point start, phase_start;
    double cpu_start = 0, main_start = 0;
    long drawn = 0;
    unsigned long long drawn_total = 0;
    unsigned long long presented_start = 0;
    bool play_asked = false;
    ESCAPE_STEP escape = ESCAPE_STEP::PRESS;
    CLOCK::time_point escape_released, escape_step_start;
    KOV::KC_CALLBACK* game_update = nullptr;
    KOV::KC_CALLBACK* game_draw = nullptr;
};
STATE s;

double Since(CLOCK::time_point t) {
    return std::chrono::duration<double>(CLOCK::now() - t).count();
}

// CPU seconds of every thread of the process (RUSAGE_SELF) or of the calling one (RUSAGE_THREAD).
double CpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Frames the renderer has presented since it was made.
unsigned long long PresentedFrames() {
    return ::g_render->PresentedFrames();
}

KOV::KC_GL_DEVICE* Gl() {
    return dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice());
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
}

// The timing of a scene: frames, CPU and fragments from here on (the count spans every frame's
// fill and present until it ends).
void StartTiming() {
    Enter(PHASE::TIME);
    s.drawn = 0;
    s.presented_start = PresentedFrames();
    s.cpu_start = CpuSeconds();
    s.main_start = CpuSeconds(RUSAGE_THREAD);
    if (KOV::KC_GL_DEVICE* gl = Gl()) gl->BeginFragmentCount();
}

void EndTiming(IDLE& idle) {
    const double seconds = Since(s.phase_start);
    const double cpu = CpuSeconds() - s.cpu_start;
    const double main_cpu = CpuSeconds(RUSAGE_THREAD) - s.main_start;
    KOV::KC_GL_DEVICE* gl = Gl();
    const KOV::i64 fragments = gl != nullptr ? gl->EndFragmentCount() : -1;
    idle.drawn = static_cast<double>(s.drawn) / seconds;
    idle.presented = static_cast<double>(PresentedFrames() - s.presented_start) / seconds;
    idle.cpu_cores = cpu / seconds;
    idle.main_cores = main_cpu / seconds;
    idle.fragments = fragments < 0 ? -1 : static_cast<double>(fragments) / seconds;
    if (gl != nullptr) gl->GetDrawableSize(idle.width, idle.height);
    ReadMemory(idle);
    idle.done = true;
}

void Fail(const std::string& why) {
    s_run.fault = why;
    s.phase = PHASE::END;
}

// Ends the open frame here, so the time right after its present is known; the main loop's own end
// of the frame then finds it closed. True when the frame was presented.
bool PresentNow() {
    const unsigned long long before = PresentedFrames();
    ::g_render->EndFrame();
    return PresentedFrames() > before;
}

void GoTo(GAME_SCREEN screen) {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    m.m_requested_screen = screen;
    m.ApplyScreenChange();
}

// The bench's player, in the run's own players file: the first levels of pack 1 won and a few
// trophies. A new player's options put the game in full screen over the whole desktop.
void MakePlayer() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    m.CreatePlayer(L"bench");
    PLAYER_PROFILE& p = *m.m_profile;
    p.m_seen_start_comics = 1;
    p.m_tutorial_show = 0;
    for (std::size_t i = 0; i < kWonLevels.size(); ++i) p.m_level_results[0][i] = kWonLevels[i];
    p.m_lastpack = 1;
    p.m_lastlevel = static_cast<KOV::i32>(kWonLevels.size()) + 1;
    p.m_trophies = {1, 2, 9, 13, 15};
    p.Save();
    m.RebuildMenus();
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
    m.m_pack = kLevelPack;
    // By way of the levels screen, as a player comes: entering it hangs the pack's room behind the board.
    GoTo(SCREEN_LEVELS);
    if (!m.StartLevelOf(kLevelPack, kLevelNumber)) return false;
    m.ApplyScreenChange();
    return true;
}

bool GoalPanelAtRest() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    return m.m_screen == SCREEN_GOAL_PANEL && m.m_is_panel_shown && m.m_slide.m_active == 0 &&
           !m.IsGoalPanelMoving();
}

std::string PanelFault() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    return "the level's goal panel did not lead to play (screen " + std::to_string(m.m_screen) + ", asked " +
           std::to_string(m.m_requested_screen) + ", shown " + std::to_string(m.m_is_panel_shown) +
           ", sliding " + std::to_string(m.m_slide.m_active) + ", moving " +
           std::to_string(m.IsGoalPanelMoving()) + ")";
}

bool PauseMenuOpen() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    return m.m_board != nullptr && m.m_board->m_hud != nullptr && m.m_board->m_hud->m_pause_menu.m_is_open;
}

void EscapeStep(ESCAPE_STEP step) {
    s.escape = step;
    s.escape_step_start = CLOCK::now();
}

// Escape as the window gets it, a few times over; the last opening is left open for the paused scene.
void Escape() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    switch (s.escape) {
        case ESCAPE_STEP::PRESS:
            e2e::Push(e2e::KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
            return EscapeStep(ESCAPE_STEP::RELEASE);
        case ESCAPE_STEP::RELEASE:
            e2e::Push(e2e::KeyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
            EscapeStep(ESCAPE_STEP::WAIT_SHOWN);
            s.escape_released = s.escape_step_start;
            return;
        case ESCAPE_STEP::WAIT_SHOWN:  // the draw hook sees it shown
            if (Since(s.escape_step_start) > 10) Fail("Escape did not open the pause menu");
            return;
        case ESCAPE_STEP::CLOSE:
            if (static_cast<int>(s_run.escape_seconds.size()) >= kEscapeSamples) {
                s.scene = PAUSED;
                return Enter(PHASE::SETTLE);
            }
            m.m_board->ShowMenu(false);
            return EscapeStep(ESCAPE_STEP::REST);
        case ESCAPE_STEP::REST:
            if (Since(s.escape_step_start) >= kMenuClosedSeconds) EscapeStep(ESCAPE_STEP::PRESS);
            return;
    }
}

// What comes after a scene's timing: the next scene's start, or the end.
void NextScene() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    switch (s.scene) {
        case TITLE:
            GoTo(SCREEN_PACKS);
            s.scene = PACKS;
            return Enter(PHASE::SETTLE);
        case PACKS:  // as a click on the first pack
            m.m_pack = 1;
            m.LoadLevelBackgrounds();
            GoTo(SCREEN_LEVELS);
            s.scene = LEVELS_GLOW;
            return Enter(PHASE::SETTLE);
        case LEVELS_GLOW:  // as the left panel's trophies button
            m.CreateTrophyShelf();
            GoTo(SCREEN_TROPHIES);
            s.scene = TROPHIES;
            return Enter(PHASE::SETTLE);
        case TROPHIES:
            s.scene = LEVEL;
            return Enter(PHASE::TO_LEVEL);
        case LEVEL:
            s_run.scenes[LEVEL].tiles =
                m.m_board != nullptr ? static_cast<int>(m.m_board->m_chips.size()) : 0;
            s.scene = HINT;
            return Enter(PHASE::HINT_WAIT);
        case HINT:
            if (m.m_board == nullptr) return Fail("no board to pause");
            EscapeStep(ESCAPE_STEP::PRESS);
            return Enter(PHASE::ESCAPE);
        case PAUSED:
            m.m_board->ShowMenu(false);
            GoTo(SCREEN_LEVELS);
            s.scene = LEVELS;
            return Enter(PHASE::SETTLE);
        default:
            s.phase = PHASE::END;
            return;
    }
}

void Step() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    switch (s.phase) {
        case PHASE::LOADING:
            if (s_run.title_seconds >= 0) {
                MakePlayer();
                Enter(PHASE::SETTLE);
            } else if (Since(s.start) > 30) {
                Fail("the title did not show");
            }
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
                Enter(PHASE::SETTLE);
            } else if (Since(s.phase_start) > 20) {
                Fail(PanelFault());
            }
            break;
        case PHASE::HINT_WAIT:
            if (m.m_board != nullptr && m.m_board->m_hint_a != nullptr)
                Enter(PHASE::SETTLE);
            else if (Since(s.phase_start) > 30)
                Fail("no hint showed");
            break;
        case PHASE::ESCAPE:
            Escape();
            break;
        case PHASE::SETTLE:
            if (Since(s.phase_start) >= kSettleSeconds) StartTiming();
            break;
        case PHASE::TIME:
            if (Since(s.phase_start) < kMeasureSeconds) break;
            EndTiming(s_run.scenes[s.scene]);
            NextScene();
            break;
        case PHASE::END:
            break;
    }
    if (s.phase == PHASE::END) KOV::g_engine->m_running = 0;
}

// The frames whose present ends a latency are presented here, and the time taken right after.
void AfterDraw() {
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    if (s.phase == PHASE::LOADING && s_run.title_seconds < 0 && g_is_game_loaded != 0 &&
        m.m_screen == SCREEN_TITLE) {
        if (PresentNow()) s_run.title_seconds = Since(s.start);
    } else if (s.phase == PHASE::ESCAPE && s.escape == ESCAPE_STEP::WAIT_SHOWN && PauseMenuOpen()) {
        if (!PresentNow()) return;
        s_run.escape_seconds.push_back(Since(s.escape_released));
        EscapeStep(ESCAPE_STEP::CLOSE);
    }
}

KOV::i32 OnUpdate(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s.game_update, &result);
    Step();
    return result;
}

KOV::i32 OnDraw(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s.game_draw, &result);
    ++s.drawn;
    ++s.drawn_total;
    AfterDraw();
    return result;
}

KOV::i32 OnLoopStart(uintptr_t) {
    // The petals draw from a sequence of their own: how many they take depends on the machine's
    // pace, and from the shared one it would change the level's deal, and the hint's pair, run to run.
    static KOV::KC_RANDOM petals;
    KOV::g_particle_random = &petals;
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

// False, with the run's fault as the error, when the figure was not measured.
bool Measured(benchmark::State& state, bool measured) {
    if (!measured) state.SkipWithError(s_run.fault.empty() ? "not measured" : s_run.fault.c_str());
    return measured;
}

void Report(benchmark::State& state, SCENE scene) {
    RunOnce();
    const IDLE& idle = s_run.scenes[scene];
    if (!Measured(state, idle.done)) return;
    for (auto _ : state) state.SetIterationTime(idle.drawn > 0 ? 1.0 / idle.drawn : 0);
    state.counters["presented_per_s"] = idle.presented;
    state.counters["drawn_per_s"] = idle.drawn;
    state.counters["cpu_cores"] = idle.cpu_cores;
    state.counters["main_thread_cores"] = idle.main_cores;
    state.counters["Mfragments_per_s"] = idle.fragments < 0 ? -1 : idle.fragments / 1e6;
    state.counters["rss_MB"] = idle.rss_mb;
    state.counters["rss_anon_MB"] = idle.anon_mb;
    state.counters["drawable_w"] = idle.width;
    state.counters["drawable_h"] = idle.height;
    if (idle.tiles > 0) state.counters["tiles"] = idle.tiles;
}

void BM_StartToTitlePicture(benchmark::State& state) {
    RunOnce();
    if (!Measured(state, s_run.title_seconds >= 0)) return;
    for (auto _ : state) state.SetIterationTime(s_run.title_seconds);
    state.counters["title_s"] = s_run.title_seconds;
}

// The median of the Escapes, with the quickest and the slowest beside it.
void BM_EscapeToPauseMenu(benchmark::State& state) {
    RunOnce();
    std::vector<double> seconds = s_run.escape_seconds;
    if (!Measured(state, !seconds.empty())) return;
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    for (auto _ : state) state.SetIterationTime(median);
    state.counters["median_ms"] = median * 1e3;
    state.counters["min_ms"] = seconds.front() * 1e3;
    state.counters["max_ms"] = seconds.back() * 1e3;
    state.counters["samples"] = static_cast<double>(seconds.size());
}

void BM_IdleTitle(benchmark::State& state) {
    Report(state, TITLE);
}
void BM_PacksScreenPetals(benchmark::State& state) {
    Report(state, PACKS);
}
void BM_LevelsScreenNextGlowing(benchmark::State& state) {
    Report(state, LEVELS_GLOW);
}
void BM_TrophiesScreen(benchmark::State& state) {
    Report(state, TROPHIES);
}
void BM_IdleLevel144(benchmark::State& state) {
    Report(state, LEVEL);
}
void BM_Level144HintPulsing(benchmark::State& state) {
    Report(state, HINT);
}
void BM_PausedLevel144(benchmark::State& state) {
    Report(state, PAUSED);
}
void BM_IdleLevelsScreen(benchmark::State& state) {
    Report(state, LEVELS);
}
BENCHMARK(BM_StartToTitlePicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleTitle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacksScreenPetals)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelsScreenNextGlowing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrophiesScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleLevel144)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level144HintPulsing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscapeToPauseMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PausedLevel144)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleLevelsScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
