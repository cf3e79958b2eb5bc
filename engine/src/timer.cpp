/*
 * Turns the platform's millisecond counter into a frame step in seconds, which each Tick measures,
 * limits, publishes and adds to a running total.
 */
#include <kov/platform.h>
#include <kov/timer.h>

namespace KOV {

std::atomic<f32> g_frame_step{0.0f};
KC_TIMER* g_game_timer = nullptr;

u32 NowMs() {
    KC_PLATFORM* platform = GetPlatform();
    return platform != nullptr ? platform->Milliseconds() : 0;
}

KC_TIMER::KC_TIMER(std::atomic<f32>* out) : m_out(out) {
    Start();
}

void KC_TIMER::Start() {
    m_start_ms = m_last_ms = m_prev_ms = NowMs();
    m_total = m_step = 0.0f;
    m_step_ms = 0;
}

f32 KC_TIMER::Tick() {
    const u32 now = NowMs();
    m_step_ms = now - m_prev_ms;  // unsigned, so a wrap of the counter still gives the small step
    m_step = static_cast<f32>(m_step_ms) / 1000.0f;
    m_last_ms = m_prev_ms = now;
    // A limit of 0 means none. With a limit of 0.1, a stall of 2500 ms gives a step and a total
    // growth of 0.1, while m_step_ms keeps 2500.
    if (m_max_step != 0.0f && m_step > m_max_step) {
        m_step = m_max_step;
    }
    if (m_out != nullptr) {
        m_out->store(m_step, std::memory_order_relaxed);
    }
    m_total += m_step;
    return m_step;
}

}  // namespace KOV
