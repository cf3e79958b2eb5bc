/*
 * Moves a sprite fade and a number tween forward by setting the global frame step and calling
 * Update, then checks the alpha, the value and the active flag. Most cases are about how a step
 * compares with the duration: steps that add up to it exactly, a step as long as the whole fade,
 * and durations of zero or less. The fixture puts the step back to 0 after each fade test, while
 * the tween tests have no fixture and do it themselves.
 */
#include <kov/fade.h>
#include <kov/render.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <gtest/gtest.h>

#include <vector>

using namespace KOV;

namespace {

struct FadeTest : ::testing::Test {
    void TearDown() override { SetFrameStep(0.0f); }
    // Declared before the sprite, which is built from its address.
    KC_TEXTURE texture{nullptr, 8, 8};
    KC_SPRITE sprite{&texture};

    // Alpha is the top byte of the colour: 0x7FFF0000 gives 127.
    static u32 Alpha(const KC_SPRITE& s, int v) { return s.m_vertices[static_cast<size_t>(v)].color >> 24; }
};

TEST_F(FadeTest, FadeInRisesWithTimeAndEndsOnTheUpdateThatReachesItsDuration) {
    // 1/128 is exact in binary, so 64 steps add up to 0.5 with no rounding and the fade ends on
    // that very update.
    SetFrameStep(1.0f / 128.0f);
    FADE_EFFECT fade;
    fade.Start(&sprite, true, 0.5f);
    EXPECT_EQ(Alpha(sprite, 0), 0u);
    for (int i = 0; i < 32; ++i) fade.Update();
    EXPECT_EQ(Alpha(sprite, 2), 127u);  // 255 x 0.5 = 127.5
    EXPECT_EQ(fade.m_active, 1);
    for (int i = 0; i < 31; ++i) fade.Update();
    EXPECT_EQ(fade.m_active, 1);
    fade.Update();  // the 64th step brings the time to 0.5 s exactly
    EXPECT_EQ(fade.m_active, 0);
    EXPECT_EQ(Alpha(sprite, 3), 255u);
}

TEST_F(FadeTest, FadeOutEndsTransparentAndTakesVertexZeroColourEverywhere) {
    SetFrameStep(0.25f);
    sprite.SetColor(0xFF0000FFu);
    // Vertex 0 is now red and the other three blue. Start spreads the red to all of them, and from
    // then on only the alpha byte changes.
    sprite.m_vertices[0].color = 0xFFFF0000u;
    FADE_EFFECT fade;
    fade.Start(&sprite, false, 0.5f);
    EXPECT_EQ(sprite.m_vertices[3].color, 0xFFFF0000u);
    fade.Update();
    EXPECT_EQ(sprite.m_vertices[1].color, 0x7FFF0000u);  // 255 x 0.5 = 127.5
    fade.Update();
    EXPECT_EQ(fade.m_active, 0);
    for (const KC_VERTEX& v : sprite.m_vertices) EXPECT_EQ(v.color, 0x00FF0000u);
}

TEST_F(FadeTest, AStepAsLongAsTheFadeIsSkippedWhileAFadeWithoutDurationEndsAtOnce) {
    struct Case {
        const char* name;
        f32 duration;
        f32 step;
        bool ends;
        u32 alpha;  // after the one update
    };
    // A first step as long as a positive duration or longer is passed over: no time is added and
    // the alpha stays at 0. A step of 0.1875 in a fade of 0.25 counts, 255 x 0.75 = 191.25, cut to
    // 191. A duration of zero or less ends on the first update, even with a step of 0.
    const Case cases[] = {
        {"no duration", 0.0f, 0.25f, true, 255},
        {"negative duration", -1.0f, 0.25f, true, 255},
        {"no step at all, no duration", 0.0f, 0.0f, true, 255},
        {"a stall longer than the fade", 0.125f, 0.25f, false, 0},
        {"a stall exactly as long as the fade", 0.25f, 0.25f, false, 0},
        {"a step just shorter than the fade", 0.25f, 0.1875f, false, 191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFrameStep(c.step);
        FADE_EFFECT fade;
        fade.Start(&sprite, true, c.duration);
        fade.Update();
        EXPECT_EQ(fade.m_active, c.ends ? 0 : 1);
        EXPECT_EQ(Alpha(sprite, 0), c.alpha);
    }
}

TEST_F(FadeTest, AFadeShorterThanEveryStepEndsOnTheSecondStepInsteadOfHanging) {
    SetFrameStep(0.125f);  // a game running at eight updates a second
    FADE_EFFECT fade;
    // Every step here is longer than the fade. The first is passed over like a stall but the
    // second is taken, since otherwise the fade would stay active for ever.
    fade.Start(&sprite, true, 0.08f);
    fade.Update();
    EXPECT_EQ(fade.m_active, 1);
    EXPECT_EQ(Alpha(sprite, 0), 0u);
    fade.Update();
    EXPECT_EQ(fade.m_active, 0);
    EXPECT_EQ(Alpha(sprite, 0), 255u);
}

TEST_F(FadeTest, AStallInTheMiddleOfAFadeLeavesItWhereItWasAndItGoesOnAfterwards) {
    FADE_EFFECT fade;
    fade.Start(&sprite, false, 0.5f);
    SetFrameStep(0.125f);
    fade.Update();
    EXPECT_EQ(Alpha(sprite, 1), 191u);  // 255 x 0.75
    SetFrameStep(2.0f);                 // the window was dragged for two seconds
    fade.Update();
    EXPECT_EQ(fade.m_active, 1);
    EXPECT_EQ(Alpha(sprite, 1), 191u);
    SetFrameStep(0.125f);
    // The 0.125 from before the stall and these three steps make exactly 0.5, so the two seconds
    // added nothing.
    for (int i = 0; i < 3; ++i) fade.Update();
    EXPECT_EQ(fade.m_active, 0);
    EXPECT_EQ(Alpha(sprite, 1), 0u);
}

TEST_F(FadeTest, StartWithoutSpriteAndUpdateWhileInactiveDoNothing) {
    SetFrameStep(0.25f);
    FADE_EFFECT fade;
    fade.Start(nullptr, true, 1.0f);
    EXPECT_EQ(fade.m_active, 0);
    fade.Update();
    EXPECT_EQ(fade.m_time, 0.0f);

    sprite.SetColor(0x12345678u);
    // Set without Start, so the fade holds a sprite but is not active, and Update must leave the
    // colour alone.
    fade.m_sprite = &sprite;
    fade.Update();
    EXPECT_EQ(sprite.m_vertices[0].color, 0x12345678u);
}

TEST(FloatTweenTest, ReachesItsEndAndHoldsItBeforeTurningInactive) {
    SetFrameStep(0.25f);
    FLOAT_TWEEN tween;
    EXPECT_EQ(tween.m_active, 0);
    tween.Start(0.0f, 100.0f, 1.0f);
    std::vector<f32> values;
    std::vector<int> active;
    for (int i = 0; i < 6; ++i) {
        tween.Update();
        values.push_back(tween.m_value);
        active.push_back(tween.m_active);
    }
    // The fourth update brings the time to 1 s and the value to 100. The flag drops only on the
    // sixth, so code that reads the value while the tween is active is sure to see its end.
    EXPECT_EQ(values, (std::vector<f32>{25, 50, 75, 100, 100, 100}));
    EXPECT_EQ(active, (std::vector<int>{1, 1, 1, 1, 1, 0}));
    SetFrameStep(0.0f);
}

TEST(FloatTweenTest, WithoutDurationEndsOnItsEndValueAtOnce) {
    SetFrameStep(0.25f);
    // With no time to run there is no holding either: one update sets the end value and clears the
    // flag.
    for (f32 duration : {0.0f, -2.0f}) {
        FLOAT_TWEEN tween;
        tween.Start(-300.0f, 40.0f, duration);
        tween.Update();
        EXPECT_EQ(tween.m_value, 40.0f) << duration;
        EXPECT_EQ(tween.m_active, 0) << duration;
    }
    SetFrameStep(0.0f);
}

}  // namespace
