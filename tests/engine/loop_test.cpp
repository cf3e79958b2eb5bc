#include "engine/engine_fixture.h"

#include <kov/frame_record.h>
#include <kov/input.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/timer.h>
#include <kov/window.h>
#include <kov_testing/recording_device.h>
#include <kov_testing/scripted_window.h>

#include <algorithm>
#include <string>
#include <vector>

using kov_test::EngineFixture;

namespace {

int s_updates = 0;
int s_exits = 0;

struct LoopTest : EngineFixture {
    void SetUp() override {
        EngineFixture::SetUp();
        s_updates = 0;
        s_exits = 0;
        KOV::g_on_update = KOV::NewCallback([](uintptr_t) { return ++s_updates; });
        KOV::g_on_exit = KOV::NewCallback([](uintptr_t) { return ++s_exits; });
        platform.m_sleep_advances = false;
    }
};

}  // namespace

TEST_F(LoopTest, LimiterAt120SleepsTheTruncatedRestOfThePeriod) {
    engine->m_update_rate = 120;
    struct Pass {
        KOV::u32 clock_ms;
        bool updates;
        KOV::u32 sleep_ms;
    };
    const Pass passes[] = {
        {0, false, 8},   // 8.33 ms left
        {5, false, 3},   // 3.33 ms left
        {8, false, 0},   // under 1 ms left sleeps 0
        {9, true, 0},    // due: no sleep
        {9, false, 7},   // the next target is 16.67 ms
        {30, true, 0},   // late: runs without sleeping ...
        {30, true, 0},   // ... and catches up back to back
        {30, false, 3},  // 33.33 ms
    };
    int expected_updates = 0;
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.clock_ms);
        platform.m_now = p.clock_ms;
        platform.m_sleeps.clear();
        KOV::UpdateStep();
        expected_updates += p.updates ? 1 : 0;
        EXPECT_EQ(s_updates, expected_updates);
        EXPECT_EQ(platform.m_sleeps, p.updates ? std::vector<KOV::u32>{} : std::vector<KOV::u32>{p.sleep_ms});
    }
}

TEST_F(LoopTest, UnlimitedRateNeverSleepsAndUpsCountsTheLastFullSecond) {
    for (int pass = 1; pass <= 12; ++pass) {
        platform.Advance(125);
        KOV::UpdateStep();
        if (pass == 7) {
            EXPECT_EQ(engine->m_ups, 0);  // no full second measured yet
        }
    }
    EXPECT_TRUE(platform.m_sleeps.empty());
    EXPECT_EQ(s_updates, 12);
    EXPECT_EQ(engine->m_ups, 8);
    EXPECT_EQ(engine->m_update_count, 4);
}

TEST_F(LoopTest, About120UpdatesRunInASecondOfAClockThatMovesWhenRead) {
    engine->m_update_rate = 120;
    platform.m_sleep_advances = true;
    platform.m_ms_per_read = 1;
    while (platform.m_now < 3000) {
        KOV::UpdateStep();
    }
    EXPECT_GE(engine->m_ups, 115);
    EXPECT_LE(engine->m_ups, 121);
}

TEST_F(LoopTest, TheGameTimerWritesTheFrameStepOfEachUpdate) {
    KOV::g_game_timer = new KOV::KC_TIMER(&KOV::g_frame_step);
    platform.Advance(40);
    KOV::UpdateStep();
    EXPECT_FLOAT_EQ(KOV::GetFrameStep(), 0.04f);
    platform.Advance(16);
    KOV::UpdateStep();
    EXPECT_FLOAT_EQ(KOV::GetFrameStep(), 0.016f);
}

TEST_F(LoopTest, InputIsAgedAfterTheUpdateHookSawIt) {
    KOV::KC_INPUT input;
    KOV::g_input = &input;
    input.OnMouseButtonDown(KOV::KEY_LBUTTON);
    static KOV::u8 seen = 0;
    KOV::g_on_update = KOV::NewCallback([](uintptr_t) {
        seen = KOV::g_input->m_keys[1];
        return 0;
    });
    KOV::UpdateStep();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(input.m_keys[1], 2);
    KOV::g_input = nullptr;
}

TEST_F(LoopTest, AMissingSingletonEndsTheLoopAtOnceWithoutAnyHook) {
    KOV::KC_INPUT input;
    KOV::KC_RANDOM random;
    static int starts = 0;
    starts = 0;
    KOV::g_on_loop_start = KOV::NewCallback([](uintptr_t) { return ++starts; });
    const struct {
        const char* name;
        KOV::KC_INPUT* input;
        KOV::KC_RANDOM* random;
    } cases[] = {
        {"no input", nullptr, &random}, {"no random", &input, nullptr}, {"no renderer", &input, &random}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KOV::g_input = c.input;
        KOV::g_random = c.random;
        g_render = nullptr;
        KOV::RunMainLoop();
        EXPECT_EQ(engine->m_running, 0);
        EXPECT_EQ(engine->m_sound_thread, nullptr);
    }
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(s_updates, 0);
    EXPECT_EQ(s_exits, 0);
    KOV::g_input = nullptr;
    KOV::g_random = nullptr;
}

TEST_F(LoopTest, RunOneFrameBeforeTheLoopStartsDoesNothing) {
    EXPECT_EQ(KOV::RunOneFrame(), KOV::KC_RESULT_BUSY);
    EXPECT_EQ(s_updates, 0);
}

namespace {

int s_draws = 0;

// A loop with every singleton it needs and a recording renderer.
struct DrawLoopTest : LoopTest {
    void SetUp() override {
        LoopTest::SetUp();
        s_draws = 0;
        KOV::g_input = &input;
        KOV::g_random = &random;
        KOV::g_game_timer = new KOV::KC_TIMER(&KOV::g_frame_step);
        auto owned = std::make_unique<KOV::KC_RECORDING_DEVICE>();
        device = owned.get();
        ASSERT_EQ(render.Init(std::move(owned), 0.1f, 0.0f), KOV::KC_RESULT_OK);
        g_render = &render;
        KOV::g_on_draw = KOV::NewCallback([](uintptr_t) { return ++s_draws; });
    }
    void TearDown() override {
        g_render = nullptr;
        KOV::g_input = nullptr;
        KOV::g_random = nullptr;
        LoopTest::TearDown();
    }

    // A fresh run at time 0 on the same renderer and game timer.
    void Restart() {
        KOV::KC_TIMER* timer = KOV::g_game_timer;
        platform.m_now = 0;
        engine = std::make_unique<KOV::KC_ENGINE>();  // nulls every singleton
        KOV::g_engine = engine.get();
        KOV::g_input = &input;
        KOV::g_random = &random;
        KOV::g_game_timer = timer;
        g_render = &render;
    }

    KOV::KC_INPUT input;
    KOV::KC_RANDOM random;
    KOV::KC_RENDER render;
    KOV::KC_RECORDING_DEVICE* device = nullptr;
};

}  // namespace

TEST_F(DrawLoopTest, TheDrawCapHoldsSixtyFramesASecondAndFpsCountsThem) {
    engine->m_running = 1;
    for (int pass = 0; pass < 200; ++pass) {  // 2 s of 10 ms updates
        platform.Advance(10);
        ASSERT_EQ(KOV::RunOneFrame(), 1);
    }
    EXPECT_EQ(s_updates, 200);
    EXPECT_GE(s_draws, 118);
    EXPECT_LE(s_draws, 121);
    EXPECT_GE(engine->m_fps, 59);
    EXPECT_LE(engine->m_fps, 61);
    EXPECT_EQ(device->Count(KOV::KC_DEVICE_CALL::PRESENT), static_cast<size_t>(s_draws));
}

namespace {

std::vector<KOV::u32> s_frame_times;  // the manual clock at each frame drawn
const KOV::KC_TESTING_PLATFORM* s_clock = nullptr;

// The most frames that any `window_ms` of the clock holds.
std::size_t MostFramesInAWindow(const std::vector<KOV::u32>& times, KOV::u32 window_ms) {
    std::size_t most = 0;
    for (std::size_t first = 0, last = 0; last < times.size(); ++last) {
        while (times[last] - times[first] >= window_ms) ++first;
        most = std::max(most, last - first + 1);
    }
    return most;
}

}  // namespace

// The cap counts real time: passes that run no update (the limiter slept) add no time of their own.
// It holds over every second-long window, not only the seconds it measures, and a stall inside a
// second does not have the missed frames drawn back to back afterwards.
TEST_F(DrawLoopTest, TheDrawCapHoldsInEverySecondWithAndWithoutUpdatesAndAfterAStall) {
    struct Machine {
        const char* name;
        KOV::i32 update_rate;
        KOV::u32 pass_ms;      // the clock moved by each pass
        KOV::u32 ms_per_read;  // the clock moving as it is read, sleeps included
        bool fast;             // the machine could draw more than the cap
    };
    const Machine machines[] = {
        {"an update every 1 ms pass", 0, 1, 0, true},
        {"120 updates, passes of 2 ms mostly without one", 120, 2, 0, true},
        {"120 updates, the limiter sleeping on a moving clock", 120, 0, 1, true},
        {"an update every 7 ms pass", 0, 7, 0, true},
        {"a slow machine: 25 ms passes", 0, 25, 0, false},
    };
    struct Stall {
        const char* name;
        KOV::u32 at_ms;  // the pass that stalls
        KOV::u32 ms;
    };
    const Stall stalls[] = {
        {"no stall", 0, 0},
        {"half a second inside a second", 2300, 500},
        {"a tenth of a second", 2450, 100},
        {"a second and a half, across seconds", 2700, 1500},
    };
    for (const Machine& m : machines)
        for (const Stall& stall : stalls) {
            SCOPED_TRACE(std::string(m.name) + ", " + stall.name);
            Restart();
            engine->m_update_rate = m.update_rate;
            platform.m_sleep_advances = m.ms_per_read != 0;
            platform.m_ms_per_read = m.ms_per_read;
            s_clock = &platform;
            s_frame_times.clear();
            KOV::g_on_draw = KOV::NewCallback([](uintptr_t) {
                s_frame_times.push_back(s_clock->m_now);
                return 0;
            });
            engine->m_running = 1;
            bool stalled = stall.ms == 0;
            while (platform.m_now < 8000) {
                platform.Advance(m.pass_ms);
                if (!stalled && platform.m_now >= stall.at_ms) {
                    platform.Advance(stall.ms);  // the whole stall inside one pass
                    stalled = true;
                }
                KOV::RunOneFrame();
            }
            EXPECT_LE(MostFramesInAWindow(s_frame_times, 1000), 60u) << "more than the cap in one second";
            // A tenth of a second holds its share of the cap, and one frame more where it starts.
            EXPECT_LE(MostFramesInAWindow(s_frame_times, 100), 7u) << "frames drawn back to back";
            EXPECT_LE(engine->m_fps, 60);
            if (!m.fast) continue;
            // Every whole second away from the stall is drawn at the cap (passes that fall on whole
            // milliseconds cannot always meet a frame's time exactly: one frame less then).
            const KOV::u32 stall_end = stall.at_ms + stall.ms + m.pass_ms;
            for (KOV::u32 second = 1; second < 8; ++second) {
                const KOV::u32 from = second * 1000, to = from + 1000;
                if (stall.ms != 0 && to > stall.at_ms && from < stall_end + 1000) continue;
                SCOPED_TRACE(second);
                const auto frames = std::count_if(s_frame_times.begin(), s_frame_times.end(),
                                                  [&](KOV::u32 t) { return t >= from && t < to; });
                EXPECT_GE(frames, 59);
            }
            EXPECT_GE(engine->m_fps, 59);
        }
}

TEST_F(DrawLoopTest, NoCapDrawsEveryPass) {
    engine->m_draw_rate = 0;
    engine->m_running = 1;
    for (int pass = 0; pass < 10; ++pass) {
        KOV::RunOneFrame();
    }
    EXPECT_EQ(s_draws, 10);
}

// A frame the renderer refuses answers as the device's fault says, on a device that draws each
// frame as it comes and on one that keeps its picture and fills it at the end of the frame; the loop
// then neither counts it nor hands it to the draw hook.
TEST_F(DrawLoopTest, AFrameTheRendererRefusesDrawsNothingAndCountsNothing) {
    engine->m_draw_rate = 0;
    const struct {
        const char* name;
        void (*fault)(KOV::KC_RECORDING_DEVICE&);
        KOV::i32 answer;
        bool on_a_keeping_device;  // a device that keeps its picture clears only when it fills
    } cases[] = {
        {"device lost", [](KOV::KC_RECORDING_DEVICE& d) { d.m_status = KOV::KC_DEVICE_STATUS::LOST; }, -1,
         true},
        {"scene not begun", [](KOV::KC_RECORDING_DEVICE& d) { d.m_fail_begin_scene = true; }, 0, true},
        {"reset in this frame",
         [](KOV::KC_RECORDING_DEVICE& d) { d.m_status = KOV::KC_DEVICE_STATUS::NOT_RESET; }, -110, true},
        {"clear failed", [](KOV::KC_RECORDING_DEVICE& d) { d.m_fail_clear = true; }, -1, false},
    };
    for (const bool keeps : {false, true})
        for (const auto& c : cases) {
            if (keeps && !c.on_a_keeping_device) continue;
            SCOPED_TRACE(std::string(c.name) + (keeps ? ", picture kept" : ", drawn as it comes"));
            device->m_keeps_picture = keeps;
            auto faulty = [&] {
                device->m_status = KOV::KC_DEVICE_STATUS::OK;
                device->m_fail_begin_scene = device->m_fail_clear = false;
                c.fault(*device);
            };
            faulty();
            EXPECT_EQ(render.BeginFrame(), c.answer);
            faulty();
            const size_t presents = device->Count(KOV::KC_DEVICE_CALL::PRESENT);
            const int frames = engine->m_frame_count;
            KOV::DrawStep();
            EXPECT_EQ(s_draws, 0);
            EXPECT_EQ(engine->m_frame_count, frames);
            EXPECT_EQ(device->Count(KOV::KC_DEVICE_CALL::PRESENT), presents);
        }
    device->m_fail_begin_scene = device->m_fail_clear = false;
    device->m_status = KOV::KC_DEVICE_STATUS::OK;
    KOV::DrawStep();
    EXPECT_EQ(s_draws, 1) << "no frame once the device is well again";
}

TEST_F(DrawLoopTest, AnUpdateThatStopsTheRunGetsNoFrameAfterItAndExitFiresOnce) {
    engine->m_draw_rate = 0;
    KOV::g_on_update = KOV::NewCallback([](uintptr_t) {
        if (++s_updates == 3) {
            KOV::g_engine->m_running = 0;
        }
        return 0;
    });
    KOV::RunMainLoop();
    EXPECT_EQ(s_updates, 3);
    EXPECT_EQ(s_draws, 2);
    EXPECT_EQ(s_exits, 1);
    EXPECT_NE(engine->m_sound_thread, nullptr);  // left running for the exit path to stop
    KOV::StopEngineThreads();
    EXPECT_EQ(engine->m_sound_thread, nullptr);
    EXPECT_EQ(KOV::RunOneFrame(), KOV::KC_RESULT_BUSY);
}

namespace {

KOV::KC_SCRIPTED_WINDOW* s_script = nullptr;
std::vector<KOV::u8> s_seen_by_updates;

}  // namespace

TEST_F(DrawLoopTest, AClickArrivesAtTheEndOfAnUpdateAndCountsInExactlyOneLaterUpdate) {
    auto backend = std::make_unique<KOV::KC_SCRIPTED_WINDOW>();
    s_script = backend.get();
    KOV::KC_WINDOW window(std::move(backend));
    g_window = &window;
    s_seen_by_updates.clear();
    KOV::g_on_update = KOV::NewCallback([](uintptr_t) {
        s_seen_by_updates.push_back(KOV::g_input->m_keys[KOV::KEY_LBUTTON]);
        if (s_seen_by_updates.size() == 3) {
            s_script->ButtonUp(KOV::KEY_LBUTTON);  // released while the game handles this update
        }
        return 0;
    });
    s_script->ButtonDown(KOV::KEY_LBUTTON);
    engine->m_running = 1;
    for (int pass = 0; pass < 5; ++pass) {
        KOV::RunOneFrame();
    }
    g_window = nullptr;
    EXPECT_EQ(s_seen_by_updates, (std::vector<KOV::u8>{0, 1, 2, 255, 0}));
}

namespace {

KOV::KC_RENDER* s_render = nullptr;
KOV::f32 s_quad_x = 0;

KOV::i32 DrawOneQuad(uintptr_t) {
    const KOV::f32 x = s_quad_x, y = 100, w = 32, h = 32;
    const KOV::u32 color = 0xFF808080u;
    const KOV::KC_VERTEX v[4] = {{x, y, 0, 0, 0, 0, color, 0, 0},
                                 {x + w, y, 0, 0, 0, 0, color, 1, 0},
                                 {x + w, y + h, 0, 0, 0, 0, color, 1, 1},
                                 {x, y + h, 0, 0, 0, 0, color, 0, 1}};
    const KOV::u16 indices[6] = {0, 1, 2, 0, 2, 3};
    const KOV::KC_RENDER_STATE key{0x2002 | 0x8000, 0};  // blend, triangles, screen camera
    s_render->DrawTriangles(v, nullptr, &key, 4, indices, 6);
    return 0;
}

}  // namespace

// The heap freed while the picture changed whole goes back a second after the last frame shown
// whole, whatever the frames show then: once, and not after changes in boxes alone.
TEST_F(DrawLoopTest, FreedHeapGoesBackOnceASecondAfterTheLastFrameShownWhole) {
    engine->m_draw_rate = 0;
    device->m_keeps_picture = true;  // as the GL device does: frames at rest are not shown again
    render.SetDisplayMode(1024, 768, false, false);
    s_render = &render;
    KOV::g_on_draw = KOV::NewCallback(&DrawOneQuad);
    const struct {
        const char* name;
        KOV::u32 after_ms;  // since the frame before
        KOV::u32 clear;
        KOV::f32 quad_x;
        KOV::KC_SHOW show;
        int given_back;
    } frames[] = {
        {"the first frame", 0, 0xFF000000u, 10, KOV::KC_SHOW::WHOLE, 0},
        {"at rest for a moment", 500, 0xFF000000u, 10, KOV::KC_SHOW::NOTHING, 0},
        {"at rest a second after it", 500, 0xFF000000u, 10, KOV::KC_SHOW::NOTHING, 1},
        {"still at rest", 1000, 0xFF000000u, 10, KOV::KC_SHOW::NOTHING, 1},
        {"the quad moved", 16, 0xFF000000u, 60, KOV::KC_SHOW::BOXES, 1},
        {"a second after the boxes", 1000, 0xFF000000u, 60, KOV::KC_SHOW::NOTHING, 1},
        {"another clear colour", 16, 0xFF202020u, 60, KOV::KC_SHOW::WHOLE, 1},
        {"the quad moved back", 500, 0xFF202020u, 10, KOV::KC_SHOW::BOXES, 1},
        {"moving a second after the clear colour", 500, 0xFF202020u, 60, KOV::KC_SHOW::BOXES, 2},
        {"a third clear colour", 16, 0xFF404040u, 60, KOV::KC_SHOW::WHOLE, 2},
        {"a fourth, within the second", 600, 0xFF606060u, 60, KOV::KC_SHOW::WHOLE, 2},
        {"a second after the third", 400, 0xFF606060u, 60, KOV::KC_SHOW::NOTHING, 2},
        {"a second after the fourth", 600, 0xFF606060u, 60, KOV::KC_SHOW::NOTHING, 3},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        platform.Advance(f.after_ms);
        render.m_clear_color = KOV::KC_COLOR{f.clear};
        s_quad_x = f.quad_x;
        KOV::DrawStep();
        EXPECT_EQ(render.GetFrameRecord()->LastPlan().m_show, f.show);
        EXPECT_EQ(platform.m_memory_given_back, f.given_back);
    }
}
