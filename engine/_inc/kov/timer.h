#pragma once
/// The millisecond frame clock and the one frame time every animation reads.

#include <kov/types.h>

#include <atomic>

namespace KOV {

/// A millisecond clock over the platform; each tick returns the seconds since the previous tick.
class KC_TIMER {
public:
    /// Makes a started timer; `out` (not owned, may be null) also receives every step.
    explicit KC_TIMER(std::atomic<f32>* out = nullptr);

    /// Restarts: all three times to now, the sums to 0.
    void Start();
    /// Measures the step since the last tick (wrap-safe), writes it to `m_out` and returns it.
    f32 Tick();

    std::atomic<f32>* m_out = nullptr;
    u32 m_start_ms = 0;
    u32 m_last_ms = 0;
    u32 m_prev_ms = 0;
    f32 m_total = 0.0f;
    f32 m_step = 0.0f;
    f32 m_max_step = 0.0f;  ///< 0: no bound
    u32 m_step_ms = 0;
};

/// The current platform clock in milliseconds; 0 before a platform is installed.
u32 NowMs();

/// Seconds between the last two update steps; written by g_game_timer, read by the sound thread too.
extern std::atomic<f32> g_frame_step;
/// The game's frame timer (output on g_frame_step); made by InitEngine, never freed.
extern KC_TIMER* g_game_timer;

/// The frame time, read without ordering (it is only a number).
inline f32 GetFrameStep() {
    return g_frame_step.load(std::memory_order_relaxed);
}
/// Overwrites the frame time (the game clamps it while loading).
inline void SetFrameStep(f32 step) {
    g_frame_step.store(step, std::memory_order_relaxed);
}
}  // namespace KOV
