/*
 * Fixes the exact number sequence of the generator, whose whole state is one 32-bit value starting
 * at 0, and says which draws advance it. Code that replays a sequence depends on both: a draw that
 * steps once more or once less shifts all later results.
 */
#include <kov/random.h>

#include <gtest/gtest.h>

using KOV::KC_RANDOM;

TEST(RandomTest, UnseededSequenceStartsAtTheKnownStates) {
    KC_RANDOM random;
    // The first step takes the state from 0 to 1013904223, and its remainder by 41 is 12.
    EXPECT_EQ(random.Below(41), 12);
    EXPECT_EQ(random.state, 1013904223u);
    EXPECT_EQ(random.Step(), 1196435762u);

    KC_RANDOM fresh;
    // The upper half of that first state is 15470, and 15470 / 65535 is 0.23606.
    EXPECT_NEAR(fresh.Fraction(), 0.23606f, 1e-5f);
}

TEST(RandomTest, TwoGeneratorsDrawingAlikeAgree) {
    KC_RANDOM a;
    KC_RANDOM b;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(a.Below(7 + i), b.Below(7 + i));
        ASSERT_EQ(a.RangeF(-2.0f, 3.0f), b.RangeF(-2.0f, 3.0f));
    }
}

TEST(RandomTest, EdgeDrawsStepOrKeepTheStateAsDocumented) {
    struct Case {
        const char* name;
        int (*draw)(KC_RANDOM&);
        int expected;
        bool steps;
    };
    const Case cases[] = {
        {"below 0 gives 0", [](KC_RANDOM& r) { return r.Below(0); }, 0, true},
        {"below -5 gives 0", [](KC_RANDOM& r) { return r.Below(-5); }, 0, true},
        {"below 1 gives 0", [](KC_RANDOM& r) { return r.Below(1); }, 0, true},
        {"equal range bounds", [](KC_RANDOM& r) { return r.Range(9, 9); }, 9, false},
        {"range 10..51 is 10 + below 41", [](KC_RANDOM& r) { return r.Range(10, 51); }, 22, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KC_RANDOM random;
        EXPECT_EQ(c.draw(random), c.expected);
        // The state starts at 0 and one step makes it 1013904223, so a state other than 0 proves a
        // step. An empty Below still steps, while a Range with equal bounds does not.
        EXPECT_EQ(random.state != 0, c.steps);
    }
}

TEST(RandomTest, BelowFourIsTheLowTwoBitsAndFractionReachesOne) {
    KC_RANDOM random;
    for (int i = 0; i < 64; ++i) {
        const int drawn = random.Below(4);
        ASSERT_EQ(static_cast<KOV::u32>(drawn), random.state & 3u);
    }
    // Its upper half is then 65535, the largest there is, so Fraction includes 1 and an index
    // scaled from it can reach the end.
    random.state = 0xCD110FE5u;  // steps to 0xFFFF0000
    EXPECT_EQ(random.Fraction(), 1.0f);
}
