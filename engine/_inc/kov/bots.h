#pragma once
/// Animation bots: small time-driven animators stepped once per update by their owner, who deletes
/// a bot when it answers KC_RESULT_FINISHED.

#include <kov/callback.h>
#include <kov/types.h>

#include <cstdint>
#include <deque>
#include <string>

namespace KOV {

struct KC_PLACEMENT;

/// Messages a bot understands.
enum KC_MESSAGE : i32 {
    KC_MSG_STEP = 1,                ///< advance by g_frame_step
    KC_MSG_SET_DONE_CALLBACK = 39,  ///< data becomes the bot's completion callback (a KC_CALLBACK*)
};

/// Which bots a KC_BOT_LIST pass steps, by a bot's layer against the list's reference layer.
enum KC_LAYER_FILTER : u8 {
    KC_LAYER_AT_MOST = 2,
    KC_LAYER_EQUAL = 3,
    KC_LAYER_AT_LEAST = 5,
    KC_LAYER_NOT_EQUAL = 6,
};

/// The base of every bot: a name, a layer and a priority, and one message entry.
class KC_BASE {
public:
    KC_BASE() = default;
    KC_BASE(const KC_BASE&) = delete;
    KC_BASE& operator=(const KC_BASE&) = delete;
    virtual ~KC_BASE() = default;

    /// Handles one message; 0 running, KC_RESULT_FINISHED done, KC_RESULT_BUSY stops a list pass.
    virtual i32 Message(i32 message, u32 a = 0, u32 b = 0, u32 c = 0, void* data = nullptr);

    /// The list's order: true when a's priority is above b's.
    static bool HigherPriority(const KC_BASE* a, const KC_BASE* b) { return a->m_priority > b->m_priority; }

    std::string m_name = "nonamed";
    std::string m_last_name = "nolastname";
    u32 m_id = 0x6E6F6964;  // "noid"
    u8 m_layer = 1;
    f32 m_priority = 0.0f;
};

/// A bot that keeps a completion callback (message 39) and does its work on each step message.
class KC_BOT : public KC_BASE {
public:
    /// KC_MSG_STEP runs Step; KC_MSG_SET_DONE_CALLBACK takes `data` as the completion callback.
    i32 Message(i32 message, u32 a = 0, u32 b = 0, u32 c = 0, void* data = nullptr) final;
    /// One step by g_frame_step; 0 running, KC_RESULT_FINISHED done.
    virtual i32 Step() = 0;

    KC_CALLBACK* m_done = nullptr;  ///< borrowed

protected:
    /// Every bot of the engine sorts with the largest priority.
    KC_BOT();
};

/// Waits, then writes a value to its target and fires its callback. Borrows the target; keeps its
/// own copy of the callback it was made with (message 39 points it at a borrowed one instead).
class KC_BOT_SLEEP : public KC_BOT {
public:
    /// Writes `value` to `target` after `duration` seconds, then fires its copy of `done`.
    KC_BOT_SLEEP(f32* target, const KC_CALLBACK& done, f32 duration, f32 value);
    i32 Step() override;

    f32* m_target;
    f32 m_value;
    f32 m_time_left;
    KC_CALLBACK m_own_done;
};

/// Changes a float at a constant rate for a time, after a delay. Borrows target and callback.
class KC_BOT_CHANGE_FLOAT : public KC_BOT {
public:
    /// Adds `rate` per second to `target` for `duration` seconds after `delay` (taken as given).
    KC_BOT_CHANGE_FLOAT(f32* target, f32 delay, f32 change, f32 duration, f32 rate);
    i32 Step() override;

    f32* m_target;
    f32 m_rate;
    f32 m_duration;
    f32 m_change;
    f32 m_delay;
};

/// Swells a placement to a peak scale and lets it settle with a damped wobble, optionally again
/// and again. Borrows the placement.
class KC_BOT_BLOB : public KC_BOT {
public:
    KC_BOT_BLOB(KC_PLACEMENT* placement, f32 duration, f32 frequency, f32 amplitude, f32 damping,
                f32 start_scale, f32 peak_scale, f32 loop_delay);
    /// One step; the level-complete panel also calls it directly. Finishing does not fire m_done.
    i32 Step() override;

    f32 m_duration;
    f32 m_frequency;
    f32 m_amplitude;
    f32 m_damping;
    f32 m_start_scale;
    f32 m_peak_scale;
    f32 m_loop_delay;
    u8 m_loop = 0;
    u8 m_at_peak = 0;
    KC_PLACEMENT* m_placement;
    f32 m_time = 0.0f;
    f32 m_delay_left;

private:
    void SetScale(f32 scale);
};

/// Steps its bots by layer and keeps them ordered by descending priority. Owns the bots.
class KC_BOT_LIST {
public:
    KC_BOT_LIST() = default;
    KC_BOT_LIST(const KC_BOT_LIST&) = delete;
    KC_BOT_LIST& operator=(const KC_BOT_LIST&) = delete;
    ~KC_BOT_LIST();

    /// One pass: steps every bot the filter lets through, deletes finished ones, re-sorts on need.
    void Update();
    /// Appends a bot; the list owns it from now on.
    void Add(KC_BASE* bot) { m_bots.push_back(bot); }

    u8 m_inversions = 0;
    u8 m_reference_layer = 1;
    u8 m_filter = KC_LAYER_AT_LEAST;
    std::deque<KC_BASE*> m_bots;

private:
    bool Passes(const KC_BASE* bot) const;
};

/// A new sleep bot (owned by the caller): after `duration` seconds writes `value` to `target`.
KC_BOT_SLEEP* MakeSleepBot(f32* target, const KC_CALLBACK& done, f32 duration, f32 value);
/// A new change bot (owned by the caller); a rate or duration of 0 is derived from the other.
KC_BOT_CHANGE_FLOAT* MakeChangeFloatBot(f32* target, f32 delay, f32 change, f32 duration, f32 rate);

}  // namespace KOV
