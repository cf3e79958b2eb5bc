/*
 * Runs small timed actions that change a value or a placement a little on each frame.
 * KC_BOT_LIST::Update sends KC_MSG_STEP to the bots its layer filter lets through, and
 * KC_BOT::Message turns that into a call of Step. The result of Step steers the list:
 * KC_RESULT_FINISHED deletes the bot, KC_RESULT_BUSY ends the pass, and anything else moves on to
 * the next. The list owns its bots and keeps them ordered from high priority to low.
 */
#include <kov/bots.h>
#include <kov/matrix.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "toolkit/toolkit_common.h"

namespace KOV {

namespace {
constexpr f32 kBotPriority = std::numeric_limits<f32>::max();
}  // namespace

i32 KC_BASE::Message(i32, u32, u32, u32, void*) {
    return 0;
}

KC_BOT::KC_BOT() {
    m_priority = kBotPriority;
}

i32 KC_BOT::Message(i32 message, u32, u32, u32, void* data) {
    if (message == KC_MSG_SET_DONE_CALLBACK) {
        // Only the pointer is kept, so the callback must live as long as the bot may still fire
        // it.
        m_done = static_cast<KC_CALLBACK*>(data);
        return 0;
    }
    return message == KC_MSG_STEP ? Step() : 0;
}

// ---- sleep ----

KC_BOT_SLEEP::KC_BOT_SLEEP(f32* target, const KC_CALLBACK& done, f32 duration, f32 value)
    : m_target(target), m_value(value), m_time_left(duration), m_own_done(done) {
    m_name = "bot_sleep";
    // m_done points at the bot's own copy, so the caller's callback may go away. A copied bot
    // would still point into the one it was copied from.
    m_done = &m_own_done;
}

i32 KC_BOT_SLEEP::Step() {
    m_time_left -= toolkit::FrameStep();
    if (m_time_left > 0.0f) return 0;
    // The value is written before the callback fires, so the callback already sees it.
    if (m_target != nullptr) *m_target = m_value;
    toolkit::Fire(m_done);
    return KC_RESULT_FINISHED;
}

KC_BOT_SLEEP* MakeSleepBot(f32* target, const KC_CALLBACK& done, f32 duration, f32 value) {
    return new KC_BOT_SLEEP(target, done, duration, value);
}

// ---- change float ----

KC_BOT_CHANGE_FLOAT::KC_BOT_CHANGE_FLOAT(f32* target, f32 delay, f32 change, f32 duration, f32 rate)
    : m_target(target), m_rate(rate), m_duration(duration), m_change(change), m_delay(delay) {
    m_name = "bot_blink_change_float";
}

i32 KC_BOT_CHANGE_FLOAT::Step() {
    const f32 s = toolkit::FrameStep();
    // The step that uses up the delay is not carried over: the change begins on the next step.
    if (m_delay > 0.0f) {
        m_delay -= s;
        return 0;
    }
    if (m_duration > 0.0f) m_duration -= s;
    if (m_duration > 0.0f) {
        // With a rate of 4, a duration of 1 and steps of 0.25, three steps add 1 each and the
        // fourth ends the bot, so the target has moved by 3.
        if (m_target != nullptr) *m_target += m_rate * s;
        return 0;
    }
    // The step on which the time runs out adds nothing: the bot stops one step short of its change.
    toolkit::Fire(m_done);
    return KC_RESULT_FINISHED;
}

// A zero rate or duration is worked out from the change: 10 over 2 seconds gives a rate of 5, and
// 10 at a rate of 5 gives 2 seconds. With both zero the change takes one second. With both given,
// the change has no effect on them.
KC_BOT_CHANGE_FLOAT* MakeChangeFloatBot(f32* target, f32 delay, f32 change, f32 duration, f32 rate) {
    if (rate == 0.0f && duration == 0.0f) {
        duration = 1.0f;
        rate = change;
    } else if (rate == 0.0f) {
        rate = change / duration;
    } else if (duration == 0.0f) {
        duration = change / rate;
    }
    return new KC_BOT_CHANGE_FLOAT(target, delay, change, duration, rate);
}

// ---- blob ----

KC_BOT_BLOB::KC_BOT_BLOB(KC_PLACEMENT* placement, f32 duration, f32 frequency, f32 amplitude, f32 damping,
                         f32 start_scale, f32 peak_scale, f32 loop_delay)
    : m_duration(duration),
      m_frequency(frequency),
      m_amplitude(amplitude),
      m_damping(damping),
      m_start_scale(start_scale),
      m_peak_scale(peak_scale),
      m_loop_delay(loop_delay),
      m_placement(placement),
      m_delay_left(loop_delay) {
    m_name = "bot_blob";
    // Set before the first step, so the placement already has its start scale while the delay
    // runs.
    SetScale(start_scale);
}

void KC_BOT_BLOB::SetScale(f32 scale) {
    if (m_placement == nullptr) return;
    m_placement->m_scale_x = scale;
    m_placement->m_scale_y = scale;
    m_placement->m_scale_z = 0.0f;
}

i32 KC_BOT_BLOB::Step() {
    const f32 s = toolkit::FrameStep();
    if (m_delay_left > 0.0f) {
        m_delay_left -= s;
        return 0;
    }
    const f32 t = m_time;
    const f32 T = m_duration;
    // A pulse of no length is over at once (its ratio t / T would be NaN).
    if (t > T || T <= 0.0f) {
        if (m_loop == 0) return KC_RESULT_FINISHED;
        m_delay_left = m_loop_delay;
        m_at_peak = 0;
        m_time = 0.0f;
        SetScale(m_start_scale);
        return 0;
    }
    constexpr f64 kTwoPi = 2.0 * std::numbers::pi;
    const f64 r = static_cast<f64>(t) / static_cast<f64>(T);
    f32 scale;
    if (m_at_peak == 0) {
        // The growth is sped up by the frequency, so the peak is reached at T / frequency. From 0
        // to 1 with T = 2 and frequency 4, the scale reaches 1 at t = 0.5.
        scale = m_start_scale + (m_peak_scale - m_start_scale) * (t / T) * m_frequency;
        if (scale >= m_peak_scale) m_at_peak = 1;
    } else {
        f64 e = std::exp(kTwoPi * static_cast<f64>(m_damping) * r);
        if (std::fabs(e) < 0.001) e = 0.0;
        // A sine around the peak scale, divided by a growing exponential so that it dies down. It
        // starts near zero because the peak is reached about where the sine completes a full turn.
        // With frequency 4, damping 0.5 and amplitude 0.2, r = 0.3125 gives 0.2 / 2.67, about
        // 0.075 above the peak.
        const f64 w = static_cast<f64>(m_amplitude) * std::sin(kTwoPi * static_cast<f64>(m_frequency) * r);
        // A damping term that has vanished contributes no wobble rather than a division by zero.
        scale = m_peak_scale + (e == 0.0 ? 0.0f : static_cast<f32>(w / e));
    }
    SetScale(scale);
    m_time += s;
    return 0;
}

// ---- list ----

KC_BOT_LIST::~KC_BOT_LIST() {
    for (KC_BASE* bot : m_bots) delete bot;
}

bool KC_BOT_LIST::Passes(const KC_BASE* bot) const {
    switch (m_filter) {
        case KC_LAYER_AT_MOST:
            return bot->m_layer <= m_reference_layer;
        case KC_LAYER_EQUAL:
            return bot->m_layer == m_reference_layer;
        case KC_LAYER_AT_LEAST:
            return bot->m_layer >= m_reference_layer;
        case KC_LAYER_NOT_EQUAL:
            return bot->m_layer != m_reference_layer;
        default:
            return true;
    }
}

void KC_BOT_LIST::Update() {
    // The previous bot is remembered by its priority: it may have been deleted since.
    bool have_previous = false;
    f32 previous_priority = 0.0f;
    // An index stays usable if a step appends a bot to m_bots, where an iterator might not.
    for (std::size_t i = 0; i < m_bots.size();) {
        KC_BASE* bot = m_bots[i];
        // Counts neighbours that stand in the wrong order: priorities 5, 9, 3 give one. Only zero
        // or not zero matters later, so the count may stop at 255.
        if (have_previous && previous_priority < bot->m_priority && m_inversions < 255) ++m_inversions;
        have_previous = true;
        previous_priority = bot->m_priority;
        if (!Passes(bot)) {
            ++i;
            continue;
        }
        const i32 result = bot->Message(KC_MSG_STEP);
        if (result == KC_RESULT_FINISHED) {
            delete bot;
            m_bots.erase(m_bots.begin() + static_cast<std::ptrdiff_t>(i));
            // The next bot has slid into place i, so the index must not move.
            continue;
        }
        // The bots after this one wait for another update. The sort is put off too, and
        // m_inversions is kept for it.
        if (result == KC_RESULT_BUSY) return;
        ++i;
    }
    if (m_inversions != 0) {
        // Sorting waits until the walk is over, so no bot is skipped or stepped twice. Bots of
        // equal priority keep their order.
        std::stable_sort(m_bots.begin(), m_bots.end(), KC_BASE::HigherPriority);
        m_inversions = 0;
    }
}

}  // namespace KOV
