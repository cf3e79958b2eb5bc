// A screen of bitmap text through the batch: glyphs per millisecond, and the heap allocations of
// a steady frame (there should be none). Beside it, one text of 5 million characters drawn each
// frame as a damaged greeting is: it should cost what shows, not what it holds.
#include <kov/font.h>
#include <kov/render.h>
#include <kov_testing/recording_device.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <string>

#include "allocation_counter.h"

namespace {

using namespace KOV;

constexpr int kLines = 64;     // 768 / 12
constexpr int kColumns = 100;  // about 1024 / 10

std::string GlyphXml() {
    std::string xml = "<font><common lineHeight='12'/><chars>";
    for (int c = 32; c < 127; ++c) {
        xml += "<char id='" + std::to_string(c) + "' x='" + std::to_string((c % 16) * 16) + "' y='" +
               std::to_string((c / 16) * 16) + "' width='10' height='12' yoffset='-1'/>";
    }
    return xml + "</chars></font>";
}

void BM_ScreenOfWideText(benchmark::State& state) {
    auto device = std::make_unique<KC_RECORDING_DEVICE>();
    device->m_keep_copies = false;
    KC_RENDER render;
    render.Init(std::move(device), 0.1f, 0.0f);
    g_render = &render;
    const std::vector<std::byte> image = MakeFakeImage(256, 128);
    pugi::xml_document doc;
    doc.load_string(GlyphXml().c_str());
    KC_FONT font(doc.child("font"), render.LoadTextureFromMemory(image.data(), image.size()));
    font.m_alignment = static_cast<KC_ALIGNMENT>(state.range(0));
    std::wstring line;
    for (int i = 0; i < kColumns; ++i) line += static_cast<wchar_t>(L'A' + i % 26);

    long allocations = 0;
    for (auto _ : state) {
        const long before = kov_bench::g_allocations.load();
        render.BeginFrame();
        for (int y = 0; y < kLines; ++y) font.PrintW(512, y * 12, L"%s", line);
        render.EndFrame();
        allocations += kov_bench::g_allocations.load() - before;
    }
    const double glyphs = static_cast<double>(kLines) * kColumns;
    state.counters["glyphs_per_ms"] =
        benchmark::Counter(glyphs / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    g_render = nullptr;
}
BENCHMARK(BM_ScreenOfWideText)->Arg(ALIGN_TOP_LEFT)->Arg(ALIGN_CENTER);

// The greeting's draw: one line of 5 million characters, left aligned or centred on the screen,
// given as a C string or as a string.
void BM_TextFarLongerThanTheScreen(benchmark::State& state) {
    auto device = std::make_unique<KC_RECORDING_DEVICE>();
    device->m_keep_copies = false;
    KC_RENDER render;
    render.Init(std::move(device), 0.1f, 0.0f);
    g_render = &render;
    const std::vector<std::byte> image = MakeFakeImage(256, 128);
    pugi::xml_document doc;
    doc.load_string(GlyphXml().c_str());
    KC_FONT font(doc.child("font"), render.LoadTextureFromMemory(image.data(), image.size()));
    font.m_alignment = static_cast<KC_ALIGNMENT>(state.range(0));
    font.m_spacing = -4;
    std::wstring text;
    const std::wstring phrase = L"Welcome to the tiles, traveller. ";
    while (text.size() < (std::size_t{5} << 20)) text += phrase;

    long allocations = -1;  // the first frame lays the text out once
    for (auto _ : state) {
        const long before = kov_bench::g_allocations.load();
        render.BeginFrame();
        if (state.range(1) != 0) {
            font.DrawTextW(512, 400, text);
        } else {
            font.DrawTextW(512, 400, text.c_str());  // its length is found each frame
        }
        render.EndFrame();
        allocations += kov_bench::g_allocations.load() - before > 0 ? 1 : 0;
    }
    state.counters["frames_allocating"] = static_cast<double>(std::max(allocations, 0L));
    g_render = nullptr;
}
BENCHMARK(BM_TextFarLongerThanTheScreen)
    ->Args({ALIGN_TOP_LEFT, 0})
    ->Args({ALIGN_CENTER, 0})
    ->Args({ALIGN_TOP_LEFT, 1})
    ->Args({ALIGN_CENTER, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
