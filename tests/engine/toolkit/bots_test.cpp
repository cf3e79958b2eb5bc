/*
 * Steps the toolkit's bots by hand and checks what they write to their targets, what each step
 * returns and when the done callback fires. The frame step is global: the fixture sets it to a
 * quarter second, and a test may change it before stepping. The later tests fill a bot list with
 * scripted bots that log their own ids, so the log shows which bots a pass reached and in what
 * order. From that they check the layer filter, deletion, sorting by priority and the early end of
 * a pass.
 */
#include <kov/bots.h>
#include <kov/matrix.h>
#include <kov/timer.h>

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

using namespace KOV;

namespace {

// A quarter of a second is exact in binary, so sums of steps can be compared with EXPECT_EQ. The
// step is set back to 0 afterwards because it is global and would carry over into the next test.
struct StepFixture : ::testing::Test {
    void SetUp() override { SetFrameStep(0.25f); }
    void TearDown() override { SetFrameStep(0.0f); }
};

// Shared by the tests that use CountFire and not reset by the fixture, so a test that checks the
// count must set it to 0 first.
i32 g_fired = 0;
uintptr_t g_fired_arg = 0;
i32 CountFire(uintptr_t arg) {
    ++g_fired;
    g_fired_arg = arg;
    return 0;
}

using BotsTest = StepFixture;

TEST_F(BotsTest, SleepBotWritesItsValueAndFiresWithItsArgumentWhenTimeIsUp) {
    g_fired = 0;
    int chip = 0;  // the callback carries a pointer, which must survive the pointer-sized slot
    KC_CALLBACK done;
    done.m_function = CountFire;
    done.m_arg = reinterpret_cast<uintptr_t>(&chip);
    f32 target = 0.0f;
    // Two steps of 0.25 s use up the 0.5 s: the first must leave the target alone, the second
    // writes 7 and fires.
    KC_BOT_SLEEP* bot = MakeSleepBot(&target, done, 0.5f, 7.0f);
    EXPECT_EQ(bot->Message(KC_MSG_STEP), 0);
    EXPECT_EQ(target, 0.0f);
    EXPECT_EQ(bot->Message(KC_MSG_STEP), KC_RESULT_FINISHED);
    EXPECT_EQ(target, 7.0f);
    EXPECT_EQ(g_fired, 1);
    EXPECT_EQ(g_fired_arg, reinterpret_cast<uintptr_t>(&chip));
    delete bot;
}

TEST_F(BotsTest, SleepBotWithoutTargetOrFunctionStillFinishes) {
    // No time to wait, so the first step finishes, and it has to pass over both the null target
    // and the empty callback on the way.
    KC_BOT_SLEEP* bot = MakeSleepBot(nullptr, KC_CALLBACK{}, 0.0f, 1.0f);
    EXPECT_EQ(bot->Message(KC_MSG_STEP), KC_RESULT_FINISHED);
    delete bot;
}

TEST_F(BotsTest, ChangeFloatSettlesRateAndDuration) {
    struct Case {
        const char* name;
        f32 change, duration, rate, want_duration, want_rate;
    };
    // A missing rate is change / duration (10 / 2 = 5) and a missing duration is change / rate (10
    // / 4 = 2.5). When both are given they are kept even if they disagree: 3 s at a rate of 1
    // covers only 3 of the 10. With neither, the duration becomes 1 s and the rate follows from
    // it.
    const Case cases[] = {
        {"rate from change", 10.0f, 2.0f, 0.0f, 2.0f, 5.0f},
        {"duration from rate", 10.0f, 0.0f, 4.0f, 2.5f, 4.0f},
        {"both given", 10.0f, 3.0f, 1.0f, 3.0f, 1.0f},
        {"neither: one second", 6.0f, 0.0f, 0.0f, 1.0f, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f32 target = 0.0f;
        KC_BOT_CHANGE_FLOAT* bot = MakeChangeFloatBot(&target, 0.0f, c.change, c.duration, c.rate);
        EXPECT_FLOAT_EQ(bot->m_duration, c.want_duration);
        EXPECT_FLOAT_EQ(bot->m_rate, c.want_rate);
        delete bot;
    }
}

TEST_F(BotsTest, ChangeFloatWaitsItsDelayThenStopsOneStepShortOfItsChange) {
    g_fired = 0;
    KC_CALLBACK done;
    done.m_function = CountFire;
    f32 target = 0.0f;
    // The rate comes out as 10 / 1, so a step adds 2.5. Two steps spend the delay, three add 2.5
    // each, and the sixth brings the time to the full second and finishes without adding, which
    // leaves the target at 7.5 instead of 10.
    KC_BOT_CHANGE_FLOAT* bot = MakeChangeFloatBot(&target, 0.5f, 10.0f, 1.0f, 0.0f);
    EXPECT_EQ(bot->Message(KC_MSG_SET_DONE_CALLBACK, 0, 0, 0, &done), 0);
    std::vector<f32> seen;
    i32 result = 0;
    // The limit of ten steps keeps a bot that never finishes from hanging the test.
    for (int i = 0; i < 10 && result == 0; ++i) {
        result = bot->Message(KC_MSG_STEP);
        seen.push_back(target);
    }
    EXPECT_EQ(result, KC_RESULT_FINISHED);
    EXPECT_EQ(seen, (std::vector<f32>{0.0f, 0.0f, 2.5f, 5.0f, 7.5f, 7.5f}));
    EXPECT_EQ(g_fired, 1);
    delete bot;
}

TEST_F(BotsTest, ChangeFloatWithNoTimeFinishesAtOnce) {
    f32 target = 1.0f;
    // The duration is worked out as change / rate = -5 / 5, so the time is already over at the
    // first step and nothing is added to the target.
    KC_BOT_CHANGE_FLOAT* bot = MakeChangeFloatBot(&target, 0.0f, -5.0f, 0.0f, 5.0f);  // duration -1
    EXPECT_EQ(bot->Message(KC_MSG_STEP), KC_RESULT_FINISHED);
    EXPECT_EQ(target, 1.0f);
    delete bot;
}

TEST_F(BotsTest, BlobRisesToItsPeakWobblesAndFinishesAfterItsPulse) {
    KC_PLACEMENT p;
    // The scale climbs from 0.5 to 1.0 over the whole second, 0.125 for each 0.25 s step. The
    // first step shows time 0, so it still gives 0.5, which the placement already holds before any
    // step is made.
    KC_BOT_BLOB blob(&p, 1.0f, 1.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ(p.m_scale_x, 0.5f);
    EXPECT_EQ(p.m_scale_z, 0.0f);
    const f32 rising[] = {0.5f, 0.625f, 0.75f, 0.875f};
    for (f32 want : rising) {
        EXPECT_EQ(blob.Step(), 0);
        EXPECT_FLOAT_EQ(p.m_scale_x, want);
        EXPECT_EQ(p.m_scale_y, p.m_scale_x);
        EXPECT_EQ(blob.m_at_peak, 0);
    }
    EXPECT_EQ(blob.Step(), 0);  // t = 1: the rise reaches the peak
    EXPECT_FLOAT_EQ(p.m_scale_x, 1.0f);
    EXPECT_EQ(blob.m_at_peak, 1);
    // The time is now 1.25, past the pulse of 1 s. At exactly 1 the bot still returned 0, so the
    // end comes only once the time is beyond the duration.
    EXPECT_EQ(blob.Step(), KC_RESULT_FINISHED);
}

TEST_F(BotsTest, BlobAtPeakWobblesAroundIt) {
    // The smaller step puts the second update at an eighth of a wave: sin(2 pi x 0.125) = 0.7071,
    // and half of that is the 0.35355 expected above the peak.
    SetFrameStep(0.125f);
    KC_PLACEMENT p;
    KC_BOT_BLOB blob(&p, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f);  // starts at its peak
    EXPECT_EQ(blob.Step(), 0);
    EXPECT_EQ(blob.m_at_peak, 1);
    EXPECT_EQ(blob.Step(), 0);  // t = 0.125: 0.5 sin(pi / 4)
    EXPECT_NEAR(p.m_scale_x, 1.0f + 0.35355339f, 1e-5f);
}

TEST_F(BotsTest, LoopingBlobStartsAgainAfterItsDelay) {
    KC_PLACEMENT p;
    KC_BOT_BLOB blob(&p, 0.25f, 1.0f, 0.0f, 0.0f, 0.5f, 2.0f, 0.5f);
    blob.m_loop = 1;
    EXPECT_EQ(blob.Step(), 0);  // delay 0.5 -> 0.25
    EXPECT_EQ(blob.Step(), 0);  // delay -> 0
    EXPECT_EQ(blob.Step(), 0);  // t 0
    EXPECT_EQ(blob.Step(), 0);  // t 0.25
    EXPECT_EQ(blob.Step(), 0);  // t 0.5 > T: new pulse
    // With m_loop set, the end of a pulse returns 0 instead of finishing and puts the scale, the
    // delay and the time back to their starting values.
    EXPECT_EQ(p.m_scale_x, 0.5f);
    EXPECT_EQ(blob.m_delay_left, 0.5f);
    EXPECT_EQ(blob.m_time, 0.0f);
}

TEST_F(BotsTest, BlobWithoutDurationOrWithVanishingDampingStaysFinite) {
    KC_PLACEMENT p;
    // With a duration of 0, time over duration would be 0 / 0, a NaN, which must not reach the
    // scale.
    KC_BOT_BLOB zero(&p, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ(zero.Step(), KC_RESULT_FINISHED);
    EXPECT_TRUE(std::isfinite(p.m_scale_x));

    // Start and peak are both 1, so there is no rise to wait for, and the four steps cover t = 0
    // to 0.75, all inside the 1 s pulse.
    KC_BOT_BLOB negative(&p, 1.0f, 1.0f, 1.0f, -10.0f, 1.0f, 1.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        negative.Step();
        EXPECT_TRUE(std::isfinite(p.m_scale_x)) << i;
    }
}

// A bot that records the order it was stepped in and answers what it is told.
struct ScriptedBot : KC_BASE {
    ScriptedBot(std::vector<int>* log_to, int bot_id, f32 priority, u8 layer, i32 reply,
                int* deletions = nullptr)
        : log(log_to), id(bot_id), answer(reply), deleted(deletions) {
        m_priority = priority;
        m_layer = layer;
    }
    // Writes through the pointer when the bot dies, so the counter has to outlive the bot; the
    // test that uses it declares it before the list.
    ~ScriptedBot() override {
        if (deleted != nullptr) ++*deleted;
    }
    // Only steps are logged, but the scripted answer is returned for whatever message arrives.
    i32 Message(i32 message, u32, u32, u32, void*) override {
        if (message == KC_MSG_STEP) log->push_back(id);
        return answer;
    }
    std::vector<int>* log;
    int id;
    i32 answer;
    int* deleted;
};

TEST_F(BotsTest, BotListFiltersByLayer) {
    struct Case {
        const char* name;
        u8 filter;
        std::vector<int> stepped;
    };
    // The filter compares a bot's layer with the reference layer 2, and each bot's id is its
    // layer, so "at most" logs 1 and 2. A filter that is none of the four constants lets every bot
    // through.
    const Case cases[] = {
        {"at most", KC_LAYER_AT_MOST, {1, 2}},
        {"equal", KC_LAYER_EQUAL, {2}},
        {"at least", KC_LAYER_AT_LEAST, {2, 3}},
        {"not equal", KC_LAYER_NOT_EQUAL, {1, 3}},
        {"any other", 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        KC_BOT_LIST list;
        list.m_reference_layer = 2;
        list.m_filter = c.filter;
        for (u8 layer = 1; layer <= 3; ++layer) list.Add(new ScriptedBot(&log, layer, 0.0f, layer, 0));
        list.Update();
        EXPECT_EQ(log, c.stepped);
    }
}

TEST_F(BotsTest, BotListDeletesFinishedBotsAndStillVisitsTheNext) {
    std::vector<int> log;
    int deleted = 0;
    KC_BOT_LIST list;
    list.Add(new ScriptedBot(&log, 1, 5.0f, 1, KC_RESULT_FINISHED, &deleted));
    list.Add(new ScriptedBot(&log, 2, 9.0f, 1, 0, &deleted));  // higher than the deleted one before it
    list.Add(new ScriptedBot(&log, 3, 1.0f, 1, KC_RESULT_FINISHED, &deleted));
    list.Update();
    // Once bot 1 is removed, bot 2 moves into its place. A pass that went on to the next index all
    // the same would miss it and log 1, 3.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(deleted, 2);
    ASSERT_EQ(list.m_bots.size(), 1u);
}

TEST_F(BotsTest, BotListResortsStablyByPriorityOnlyAfterAnInversion) {
    std::vector<int> log;
    KC_BOT_LIST list;
    list.Add(new ScriptedBot(&log, 1, 1.0f, 1, 0));
    list.Add(new ScriptedBot(&log, 2, 1.0f, 1, 0));
    list.Update();
    list.Update();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 2}));  // equal priorities: never re-sorted

    list.Add(new ScriptedBot(&log, 3, 4.0f, 1, 0));
    list.Add(new ScriptedBot(&log, 4, 1.0f, 1, 0));
    log.clear();
    list.Update();  // finds the inversion, sorts afterwards
    list.Update();
    // The first pass runs in the order of adding and meets 4.0 after 1.0. The sort then puts the
    // higher priority first and keeps 1, 2 and 4, which are all at 1.0, in the order they had.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 3, 1, 2, 4}));
}

TEST_F(BotsTest, BusyBotEndsThePassWithoutSorting) {
    std::vector<int> log;
    KC_BOT_LIST list;
    list.Add(new ScriptedBot(&log, 1, 1.0f, 1, 0));
    list.Add(new ScriptedBot(&log, 2, 5.0f, 1, KC_RESULT_BUSY));
    list.Add(new ScriptedBot(&log, 3, 9.0f, 1, 0));
    list.Update();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.m_bots[0]->m_priority, 1.0f);
    // The rise from 1.0 to 5.0 is noted, but the busy answer ends the pass before the sort, so bot
    // 1 stays in front and bot 3 is not stepped.
    EXPECT_EQ(list.m_inversions, 1);
}

}  // namespace
