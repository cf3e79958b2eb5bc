#pragma once
/// The engine's settings and run state, start-up, the main loop and the program entry.

#include <kov/timer.h>
#include <kov/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace KOV {

struct KC_THREAD;  // kov/sound.h: the record of a started thread

/// Settings and state of the run; one function-local static reached through g_engine.
class KC_ENGINE {
public:
    /// Defaults, a started update timer, every singleton null; runs the file system's first use.
    KC_ENGINE();

    /// The one settings object, built on first use.
    static KC_ENGINE& Get();

    u8 m_full_screen = 0;
    u8 m_use_desktop_size = 0;
    u8 m_running = 0;
    std::string m_caption = "Korvane Game";
    std::string m_short_name = "Korvane";
    i32 m_desktop_width = 0;
    i32 m_desktop_height = 0;
    i32 m_width = 1024;
    i32 m_height = 768;
    i32 m_fps = 0;
    i32 m_draw_rate = 60;  ///< draw cap in frames per second; 0 = no cap
    i32 m_ups = 0;
    i32 m_update_rate = 0;  ///< update steps per second; 0 = unlimited
    f32 m_draw_time = 0.0f;
    f32 m_update_time = 0.0f;
    KC_TIMER m_update_timer;
    KC_TIMER m_draw_timer;  ///< the draw cap's own clock: real time between draw steps
    f32 m_next_frame_time = 0.0f;      ///< the draw time at which the cap lets the next frame through
    std::vector<u32> m_recent_frames;  ///< the clock (ms) of the last m_draw_rate frames, a ring
    std::size_t m_oldest_frame = 0;    ///< the ring's oldest entry once it is full
    i32 m_frame_count = 0;
    i32 m_update_count = 0;
    u8 m_exit_save_due = 0;               ///< from the main loop's start until g_on_exit fires
    u8 m_give_back_due = 0;               ///< a frame was shown whole since the heap was last given back
    u32 m_last_whole_ms = 0;              ///< the draw clock at the last frame shown whole
    KC_THREAD* m_sound_thread = nullptr;  ///< started by RunMainLoop; owned by the sound system
};

/// Creates every engine singleton in order and fires g_on_init; returns its result (-108 without
/// the slot, 0 without its function). A window or GL context that cannot be made ends start-up:
/// a message on stderr, g_render stays null (so RunMainLoop returns at once) and the result is -1.
i32 InitEngine(std::string caption);
/// Runs update and draw steps while m_running is set, then fires g_on_exit once.
void RunMainLoop();
/// One update step when the limiter says it is due: timer, g_on_update, input ageing, pump.
void UpdateStep();
/// One draw step when the draw cap allows and the renderer begins a frame.
void DrawStep();
/// Ticks the update timer; true when an update is due, otherwise sleeps the rest of the period.
bool UpdateLimiter();
/// One loop pass for a host: -109 when not running or stopped by the update, else 1.
i32 RunOneFrame();
/// The default quit hook: ends the process with the program's exit code.
i32 QuitProgram();
/// The texture-release hook: gives a texture resource (or one use of an XML resource) back.
i32 ReleaseTextureHandle(uintptr_t handle);
/// The program entry: -108 without g_on_main, 0 without its function, else its result.
i32 EngineEntry();
/// Stops and joins the sound thread, if one runs; main calls it after the loop, before it returns.
void StopEngineThreads();
/// The end of a run, after the exit save: the sound thread stopped and joined, the audio device
/// closed, then the renderer (with its GL context) and the window deleted and set to null.
void EndEngineRun();

/// The status of a run whose display connection was lost.
inline constexpr int KC_DISPLAY_LOST_STATUS = 1;
/// The display connection is gone, and every window and GL call with it: says so on stderr, makes
/// the exit save (g_on_exit, when the main loop ran and has not fired it yet) and ends the process
/// at once with KC_DISPLAY_LOST_STATUS, running no exit handler or static destructor.
[[noreturn]] void EndRunWithoutDisplay();

/// The run's settings; set by the game's main function before it touches the engine.
extern KC_ENGINE* g_engine;

}  // namespace KOV
