/*
 * Drives the progress bar and the animation bar through SetPercent and checks what follows: the
 * stored fraction and value, the finished callback, and the quads or texture cells shown. The
 * callback is a plain function, so it reports into a file-wide list that SetUp empties before each
 * test. The percentage has to be set before Draw, because the fill quad is cut from the fraction
 * in force at that moment.
 */
#include <kov/progress.h>
#include <kov/sprite.h>

#include "engine/toolkit/toolkit_fixture.h"

using namespace KOV;

namespace {

std::vector<uintptr_t> g_finished;
i32 RecordFinished(uintptr_t bar) {
    g_finished.push_back(bar);
    return 0;
}

class ProgressTest : public kov_test::ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        m_slot.m_function = RecordFinished;
        g_finished.clear();
    }
    KC_CALLBACK m_slot;
};

TEST_F(ProgressTest, FiresOncePerReachOfFull) {
    KC_GUI_PROGRESS_BAR bar(Texture(400, 20));
    bar.m_on_finished = &m_slot;
    const uintptr_t self = reinterpret_cast<uintptr_t>(&bar);
    struct Step {
        f32 percent;
        size_t fired;
    };
    // The callback fires on the step into full, not while the bar stays there: 150 fires, 100
    // right after does not, and 50 arms it again so the next 100 makes two. 99.5 is not full, and
    // 120 fires the third.
    const Step steps[] = {{150, 1}, {100, 1}, {50, 1}, {100, 2}, {99.5f, 2}, {-20, 2}, {120, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.percent);
        bar.SetPercent(s.percent);
        EXPECT_EQ(g_finished.size(), s.fired);
    }
    EXPECT_EQ(g_finished[0], self);  // the bar hands itself through the pointer-sized argument
    bar.SetPercent(-20);
    EXPECT_EQ(bar.m_fraction, 0.0f);
    EXPECT_EQ(bar.m_done, 0);
}

TEST_F(ProgressTest, ValueFollowsTheRange) {
    KC_GUI_PROGRESS_BAR bar(Texture(400, 20));
    bar.m_min = 10;
    bar.m_max = 30;
    // A quarter of the range from 10 to 30 is 5, so the value is 10 + 5 = 15.
    bar.SetPercent(25);
    EXPECT_FLOAT_EQ(bar.m_value, 15);
    // NaN must end as an empty bar.
    bar.SetPercent(std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(bar.m_fraction, 0.0f);
}

TEST_F(ProgressTest, FillStartsAtTheBarsLeftEdge) {
    KC_GUI_PROGRESS_BAR bar(Texture(400, 20));  // a 200 x 20 bar
    bar.SetPosition(300, 100);
    bar.SetPercent(25);
    bar.Draw();
    // The first quad is the whole bar with the left half of the texture, the second the fill with
    // the right half. At 25 percent the fill is 50 of 200 pixels wide, and its u ends at 0.5 +
    // 0.25 * 0.5 = 0.625.
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].Left(), 200);
    EXPECT_FLOAT_EQ(quads[0].Right(), 400);
    EXPECT_FLOAT_EQ(quads[0].v[2].u, 0.5f);
    EXPECT_FLOAT_EQ(quads[1].Left(), 200);
    EXPECT_FLOAT_EQ(quads[1].Right(), 250);
    EXPECT_FLOAT_EQ(quads[1].Top(), 90);
    EXPECT_FLOAT_EQ(quads[1].v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(quads[1].v[2].u, 0.625f);

    bar.SetSize(100, 10);
    bar.SetPercent(50);
    bar.Draw();
    const auto resized = Quads();
    ASSERT_EQ(resized.size(), 2u);
    EXPECT_FLOAT_EQ(resized[0].Left(), 250);
    EXPECT_FLOAT_EQ(resized[1].Left(), 250);
    EXPECT_FLOAT_EQ(resized[1].Right(), 300);
}

TEST_F(ProgressTest, AnimationBarShowsTheFrameOfItsFraction) {
    KC_GUI_ANIMATION_BAR bar(Texture(250, 350));
    bar.m_on_finished = &m_slot;
    EXPECT_EQ(bar.GetWidth(), 50.0f);
    EXPECT_EQ(bar.GetHeight(), 50.0f);
    struct Case {
        f32 percent;
        f32 u, v;
    };
    // With five columns and seven rows, frame 16 is column 1, row 3, and frame 32 is column 2, row
    // 6.
    const Case cases[] = {{0, 0, 0}, {50, 0.2f, 3.0f / 7}, {100, 0.4f, 6.0f / 7}};  // frames 0, 16, 32
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        bar.SetPercent(c.percent);
        EXPECT_FLOAT_EQ(bar.m_sprite->m_vertices[0].u, c.u);
        EXPECT_FLOAT_EQ(bar.m_sprite->m_vertices[0].v, c.v);
    }
    EXPECT_EQ(g_finished.size(), 1u);
    bar.SetSize(30, 20);
    EXPECT_EQ(bar.m_sprite->m_vertices[2].x, 30.0f);
    EXPECT_EQ(bar.m_placement->m_pivot_y, 10.0f);
}

}  // namespace
