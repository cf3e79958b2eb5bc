#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/input.h>
#include <kov/platform.h>
#include <kov/random.h>
#include <kov/timer.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

KOV::KC_ENGINE* g_engine = nullptr;

namespace KOV {
namespace {

KC_ENGINE& Engine() {
    if (g_engine == nullptr) {
        g_engine = &KC_ENGINE::Get();
    }
    return *g_engine;
}

void SleepFor(u32 ms) {
    if (KC_PLATFORM* platform = GetPlatform()) {
        platform->SleepMs(ms);
    }
}

// The renderer and the window join here as they land.
bool HaveRenderer() { return true; }
i32 BeginFrame() { return 1; }
void EndFrame() {}
void PumpMessages() {}

}  // namespace

KC_ENGINE::KC_ENGINE() {
    g_input = nullptr;
    g_game_timer = nullptr;
    g_random = nullptr;
}

KC_ENGINE& KC_ENGINE::Get() {
    static KC_ENGINE engine;
    return engine;
}

i32 InitEngine(std::string caption) {
    KC_ENGINE& e = Engine();
    e.m_caption = std::move(caption);
    g_input = new KC_INPUT;
    g_game_timer = new KC_TIMER(&g_frame_step);
    g_random = new KC_RANDOM;
    g_on_texture_release = NewCallback(&ReleaseTextureHandle);
    g_on_frame = NewCallback([](uintptr_t) { return RunOneFrame(); });
    i32 result = KC_RESULT_MISSING;
    if (g_on_init != nullptr) {
        result = 0;
        FireSlot(g_on_init, &result);
    }
    return result;
}

bool UpdateLimiter() {
    KC_ENGINE& e = Engine();
    e.m_update_time += e.m_update_timer.Tick();
    if (e.m_update_rate == 0) {
        return true;
    }
    const f32 target = static_cast<f32>(e.m_update_count + 1) * (1.0f / static_cast<f32>(e.m_update_rate));
    if (target > e.m_update_time) {
        SleepFor(static_cast<u32>((target - e.m_update_time) * 1000.0f));
        return false;
    }
    return true;
}

void UpdateStep() {
    if (!UpdateLimiter()) {
        return;
    }
    KC_ENGINE& e = Engine();
    e.m_update_count += 1;
    if (e.m_update_time >= 1.0f) {
        e.m_ups = e.m_update_count;
        e.m_update_time = 0.0f;
        e.m_update_count = 0;
    }
    if (g_game_timer != nullptr) {
        g_game_timer->Tick();
    }
    FireSlot(g_on_update);
    if (g_input != nullptr) {
        g_input->Age();
    }
    PumpMessages();
}

void DrawStep() {
    KC_ENGINE& e = Engine();
    e.m_draw_time += GetFrameStep();
    if (e.m_draw_rate != 0 &&
        static_cast<f32>(e.m_frame_count + 1) * (1.0f / static_cast<f32>(e.m_draw_rate)) > e.m_draw_time) {
        return;
    }
    if (BeginFrame() != 1) {
        return;
    }
    e.m_frame_count += 1;
    if (e.m_draw_time >= 1.0f) {
        e.m_fps = e.m_frame_count;
        e.m_draw_time = 0.0f;
        e.m_frame_count = 0;
    }
    FireSlot(g_on_draw);
    EndFrame();
}

void RunMainLoop() {
    if (g_input == nullptr || !HaveRenderer() || g_random == nullptr) {
        return;
    }
    KC_ENGINE& e = Engine();
    e.m_running = 1;
    FireSlot(g_on_loop_start);
    while (e.m_running != 0) {
        UpdateStep();
        if (e.m_running == 0) {
            break;  // no frame after the update that ended the run
        }
        DrawStep();
    }
    FireSlot(g_on_exit);
}

i32 RunOneFrame() {
    KC_ENGINE& e = Engine();
    if (e.m_running == 0) {
        return KC_RESULT_BUSY;
    }
    UpdateStep();
    if (e.m_running == 0) {
        return KC_RESULT_BUSY;
    }
    DrawStep();
    return 1;
}

i32 QuitProgram() { std::exit(KC_EXIT_CODE); }

i32 ReleaseTextureHandle(uintptr_t /*handle*/) { return 0; }

i32 EngineEntry() {
    if (g_on_main == nullptr) {
        return KC_RESULT_MISSING;
    }
    i32 result = 0;
    FireSlot(g_on_main, &result);
    return result;
}

void StopEngineThreads() {}

}  // namespace KOV
