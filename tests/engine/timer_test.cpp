/*
 * Runs the timer against a testing platform whose clock the tests set and advance by hand, and
 * checks the step, the running total and the cap on a step.
 */
#include <kov/timer.h>
#include <kov_testing/testing_platform.h>

#include <gtest/gtest.h>

namespace {

struct TimerTest : ::testing::Test {
    KOV::KC_TESTING_PLATFORM platform;
    KOV::KC_SCOPED_PLATFORM scoped{&platform};
};

}  // namespace

TEST_F(TimerTest, StepsAreMeasuredAcrossAWrapOfTheClock) {
    platform.m_now = 0xFFFFFFF0u;
    std::atomic<KOV::f32> out{0.0f};
    KOV::KC_TIMER timer(&out);
    // The clock wraps round to 0x10, and in unsigned arithmetic 0x10 - 0xFFFFFFF0 is 0x20, so the
    // step is 32 ms.
    platform.Advance(0x20);
    EXPECT_FLOAT_EQ(timer.Tick(), 0.032f);
    EXPECT_EQ(timer.m_step_ms, 32u);
    EXPECT_EQ(timer.m_prev_ms, 0x10u);
    EXPECT_FLOAT_EQ(out.load(), 0.032f);
}

TEST_F(TimerTest, TotalSumsStepsAndMaxStepCutsOnlyWhenSet) {
    KOV::KC_TIMER timer;
    platform.Advance(250);
    timer.Tick();
    timer.m_max_step = 0.1f;
    platform.Advance(300);
    EXPECT_FLOAT_EQ(timer.Tick(), 0.1f);
    EXPECT_EQ(timer.m_step_ms, 300u);  // the whole milliseconds stay as measured
    // 0.25 uncut plus 0.1 cut: the total adds the step after the cap, not the 0.3 s measured.
    EXPECT_FLOAT_EQ(timer.m_total, 0.35f);
    platform.Advance(40);
    EXPECT_FLOAT_EQ(timer.Tick(), 0.04f);
}
