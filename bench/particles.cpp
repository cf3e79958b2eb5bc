// One particle system with 600 live particles: update and draw per frame, and the heap
// allocations of a steady frame (there should be none).
#include <kov/particles.h>
#include <kov/render.h>
#include <kov/timer.h>
#include <kov_testing/recording_device.h>

#include <benchmark/benchmark.h>

#include <memory>

#include "allocation_counter.h"

namespace {

using namespace KOV;

constexpr int kLive = 600;

void BM_Particles600(benchmark::State& state) {
    auto device = std::make_unique<KC_RECORDING_DEVICE>();
    device->m_keep_copies = false;
    KC_RENDER render;
    render.Init(std::move(device), 0.1f, 0.0f);
    g_render = &render;
    SetFrameStep(1.0f / 120);
    const std::vector<std::byte> image = MakeFakeImage(16, 16);
    KC_PARTICLE_SYSTEM_EX system(render.LoadTextureFromMemory(image.data(), image.size()));
    system.SetRectArea(0, 0, 1024, 768);
    system.m_spread = 1.0f;
    system.m_radial = 5.0f;
    system.m_tangent = 3.0f;
    // One birth and, once full, one death every update: 600 updates of life at 120 per second.
    system.m_max_count = kLive;
    system.m_frequency = 120;
    system.m_period = 0.0f;
    system.m_template.lifetime = kLive / 120.0f;
    system.m_active = 1;
    for (int i = 0; i < 2 * kLive; ++i) system.Update();

    long allocations = 0;
    for (auto _ : state) {
        const long before = kov_bench::g_allocations.load();
        system.Update();
        g_render->BeginFrame();
        system.Draw();
        g_render->EndFrame();
        allocations += kov_bench::g_allocations.load() - before;
    }
    state.counters["live"] = system.m_count;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    g_render = nullptr;
    SetFrameStep(0.0f);
}
BENCHMARK(BM_Particles600);

}  // namespace
