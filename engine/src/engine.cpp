#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/file_system.h>
#include <kov/frame_record.h>
#include <kov/input.h>
#include <kov/platform.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sound.h>
#include <kov/timer.h>
#include <kov/window.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace KOV {

KC_ENGINE* g_engine = nullptr;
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

void ShowBox(const char* caption, const char* text) {
    if (KC_PLATFORM* platform = GetPlatform()) {
        platform->ShowMessage(caption, text);
    }
}

// Without a window or a GL context there is nothing to see and no way to close the program.
i32 FailStartUp(const char* what) {
    const std::string text = std::string(what) + "; the game cannot start.";
    std::fprintf(stderr, "Error: %s\n", text.c_str());
    std::fflush(stderr);
    KC_PLATFORM* platform = GetPlatform();
    if (platform != nullptr && platform->ShowsBoxes()) platform->ShowMessage("Error", text);
    return KC_RESULT_FAIL;
}

i32 CreateWindowAndRenderer(KC_ENGINE& e) {
    g_window = new KC_WINDOW;
    g_window->m_width = e.m_width;
    g_window->m_height = e.m_height;
    g_window->Create(e.m_caption);
    e.m_desktop_width = g_window->m_desktop_width;
    e.m_desktop_height = g_window->m_desktop_height;
    if (!g_window->m_open) {
        return FailStartUp("the game window could not be opened");
    }
    auto* render = new KC_RENDER;
    if (render->Init(g_window->GetBackend(), 0.1f, 0.0f) != KC_RESULT_OK) {
        delete render;
        return FailStartUp("no OpenGL 2.1 context could be created for the game window");
    }
    g_render = render;
    g_render->SetDisplayMode(e.m_width, e.m_height, e.m_full_screen != 0, e.m_use_desktop_size != 0);
    return KC_RESULT_OK;
}

void CreateSound() {
    g_sound = new KC_SOUND_SYSTEM;
    if (g_sound->InitDevice() != KC_RESULT_OK) {
        ShowBox("Warning", "No sound device has been detected. The game will continue without audio.");
    }
}

}  // namespace

KC_ENGINE::KC_ENGINE() {
    g_input = nullptr;
    g_window = nullptr;
    g_render = nullptr;
    g_game_timer = nullptr;
    g_random = nullptr;
    g_particle_random = nullptr;
    g_file_system = nullptr;
    g_sound = nullptr;
    g_repository = nullptr;
    g_file_system = &KC_FILE_SYSTEM::GetPaths();
}

KC_ENGINE& KC_ENGINE::Get() {
    static KC_ENGINE engine;
    return engine;
}

i32 InitEngine(std::string caption) {
    KC_ENGINE& e = Engine();
    e.m_caption = std::move(caption);
    g_input = new KC_INPUT;
    if (CreateWindowAndRenderer(e) != KC_RESULT_OK) {
        return KC_RESULT_FAIL;
    }
    g_game_timer = new KC_TIMER(&g_frame_step);
    g_random = new KC_RANDOM;
    g_particle_random = g_random;
    CreateSound();
    g_repository = new KC_REPOSITORY;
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
    if (g_window != nullptr) {
        g_window->PumpMessages();
    }
}

namespace {

// The cap holds over every second-long window, not only over the seconds it measures: a frame
// may come only when the frame a whole cap before it is at least a second old.
bool SecondHasRoom(const KC_ENGINE& e, u32 now_ms) {
    if (e.m_recent_frames.size() < static_cast<std::size_t>(e.m_draw_rate)) return true;
    return now_ms - e.m_recent_frames[e.m_oldest_frame] >= 1000u;
}

void RememberFrame(KC_ENGINE& e, u32 now_ms) {
    const auto cap = static_cast<std::size_t>(e.m_draw_rate);
    std::vector<u32>& ring = e.m_recent_frames;
    if (ring.size() > cap || (ring.size() < cap && e.m_oldest_frame != 0)) {  // the cap was changed
        ring.clear();
        e.m_oldest_frame = 0;
    }
    if (ring.size() < cap) {
        ring.reserve(cap);
        ring.push_back(now_ms);
        return;
    }
    ring[e.m_oldest_frame] = now_ms;
    e.m_oldest_frame = (e.m_oldest_frame + 1) % cap;
}

// Counts the frame drawn and sets when the next one is due.
void CountFrame(KC_ENGINE& e, f32 period) {
    e.m_frame_count += 1;
    if (e.m_draw_rate > 0) RememberFrame(e, e.m_draw_timer.m_last_ms);
    // A frame a whole period late (a stall) sets the pace afresh from now: the missed frames are
    // dropped, not drawn back to back.
    e.m_next_frame_time += period;
    if (e.m_next_frame_time <= e.m_draw_time) e.m_next_frame_time = e.m_draw_time + period;
    if (e.m_draw_time >= 1.0f) {
        e.m_fps = e.m_frame_count;
        e.m_frame_count = 0;
        // The few milliseconds past the second stay, so the seconds keep step with the clock; after
        // a stall across seconds the count starts afresh.
        const f32 kept = e.m_draw_time - 1.0f > period ? 0.0f : e.m_draw_time - 1.0f;
        e.m_next_frame_time -= e.m_draw_time - kept;
        e.m_draw_time = kept;
    }
}

// A picture changed whole (a new screen: its pictures decoded, the GL driver's shaders built for
// it) leaves freed heap behind that the allocator keeps. A second after the last frame shown whole
// it goes back to the system, whatever the frames then show: once, not in every frame, for what it
// costs, and not between the loading screen's pictures, whose pages would be faulted in again.
constexpr u32 kGiveBackAfterWholeMs = 1000;

void GiveBackAfterWholeChange(KC_ENGINE& e) {
    const KC_FRAME_RECORD* record = g_render->GetFrameRecord();
    if (record == nullptr) return;
    const u32 now = e.m_draw_timer.m_last_ms;
    if (record->LastPlan().m_show == KC_SHOW::WHOLE) {
        e.m_give_back_due = 1;
        e.m_last_whole_ms = now;
        return;
    }
    if (e.m_give_back_due == 0 || now - e.m_last_whole_ms < kGiveBackAfterWholeMs) return;
    e.m_give_back_due = 0;
    if (KC_PLATFORM* platform = GetPlatform()) platform->GiveBackFreedMemory();
}

}  // namespace

void DrawStep() {
    KC_ENGINE& e = Engine();
    // Real time since the last pass: adding the last update's step on every pass, also on passes
    // with no update, ran the draw clock ahead of the wall clock and let the cap through.
    e.m_draw_time += e.m_draw_timer.Tick();
    const f32 period = e.m_draw_rate != 0 ? 1.0f / static_cast<f32>(e.m_draw_rate) : 0.0f;
    if (e.m_draw_rate != 0 &&
        (e.m_draw_time < e.m_next_frame_time || !SecondHasRoom(e, e.m_draw_timer.m_last_ms))) {
        return;
    }
    if (g_render == nullptr || g_render->BeginFrame() != KC_RESULT_OK) {
        return;
    }
    CountFrame(e, period);
    FireSlot(g_on_draw);
    g_render->EndFrame();
    GiveBackAfterWholeChange(e);
}

void RunMainLoop() {
    if (g_input == nullptr || g_render == nullptr || g_random == nullptr) {
        return;
    }
    KC_ENGINE& e = Engine();
    e.m_sound_thread = StartSoundThread();
    e.m_running = 1;
    e.m_exit_save_due = 1;
    FireSlot(g_on_loop_start);
    while (e.m_running != 0) {
        UpdateStep();
        if (e.m_running == 0) {
            break;  // no frame after the update that ended the run
        }
        DrawStep();
    }
    e.m_exit_save_due = 0;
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

i32 QuitProgram() {
    EndEngineRun();  // the sound thread must not call the audio library during the exit
    std::exit(KC_EXIT_CODE);
}

// Reached from inside the call that found the display gone. The exit's own work is left out: the
// sound thread, OpenAL's mixer and the GL driver's threads still run, and the static destructors
// and atexit handlers (OpenAL's among them) would pull their locks and devices away under them.
void EndRunWithoutDisplay() {
    static std::atomic<std::thread::id> s_ending{};
    static std::mutex s_one_end;
    if (s_ending.load() == std::this_thread::get_id())
        std::_Exit(KC_DISPLAY_LOST_STATUS);  // the save met it again
    s_one_end.lock();  // never given back: a second thread waits here for the first one's end
    s_ending.store(std::this_thread::get_id());
    std::fprintf(stderr, "Error: the connection to the display was lost; the game ends.\n");
    std::fflush(stderr);
    KC_ENGINE& e = Engine();
    if (e.m_exit_save_due != 0) {
        e.m_exit_save_due = 0;
        FireSlot(g_on_exit);
    }
    std::fflush(nullptr);
    std::_Exit(KC_DISPLAY_LOST_STATUS);
}

i32 ReleaseTextureHandle(uintptr_t handle) {
    if (g_repository == nullptr) {
        return 0;
    }
    KC_RESOURCE* resource = g_repository->FindByHandle(reinterpret_cast<const void*>(handle));
    if (resource == nullptr) {
        return 0;
    }
    if (resource->m_kind == RESOURCE_TEXTURE) {
        g_repository->ReleaseTexture(static_cast<KC_TEXTURE*>(resource->m_data));
    } else if (resource->m_kind == RESOURCE_XML && resource->m_use_count > 0) {
        resource->m_use_count -= 1;  // never below 0: a negative count would keep it from a purge
    }
    return 0;
}

i32 EngineEntry() {
    if (g_on_main == nullptr) {
        return KC_RESULT_MISSING;
    }
    i32 result = 0;
    FireSlot(g_on_main, &result);
    return result;
}

void StopEngineThreads() {
    if (g_engine != nullptr && g_engine->m_sound_thread != nullptr) {
        StopSoundThread(g_engine->m_sound_thread);
        g_engine->m_sound_thread = nullptr;
    }
}

namespace {

// The GL context and the display connection go before the process ends: the driver's threads end
// with them, and no thread is left to run while the exit's own work (the leak check) runs.
void CloseWindowAndRenderer() {
    delete g_render;  // its textures and the context, while the window is still there
    g_render = nullptr;
    delete g_window;
    g_window = nullptr;
}

}  // namespace

void EndEngineRun() {
    StopEngineThreads();
    if (g_sound != nullptr) g_sound->CloseDevice();
    CloseWindowAndRenderer();
}

}  // namespace KOV
