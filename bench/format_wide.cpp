// The fonts format every printed text through FormatWide into their 600-character buffer.
#include <kov/convert.h>
#include <kov/input.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_FormatWideLabel(benchmark::State& state) {
    wchar_t buffer[600];
    int moves = 0;
    for (auto _ : state) {
        // The count rises before each call, so the text changes from pass to pass: 1/120 first,
        // 10/120 on the tenth.
        benchmark::DoNotOptimize(KOV::FormatWide(buffer, 600, L"%i/%i", ++moves, 120));
    }
}
BENCHMARK(BM_FormatWideLabel);

void BM_FormatWideMixed(benchmark::State& state) {
    wchar_t buffer[600];
    const std::wstring name = L"Player One";
    for (auto _ : state) {
        // The %s takes the std::wstring object itself, which the C library's swprintf could not;
        // %05d pads 4200 to 04200.
        benchmark::DoNotOptimize(
            KOV::FormatWide(buffer, 600, L"%s: %05d points in %.1f s", name, 4200, 73.25));
    }
}
BENCHMARK(BM_FormatWideMixed);

void BM_InputAge(benchmark::State& state) {
    KOV::KC_INPUT input;
    // Set once, outside the loop: later passes age whatever state the pass before left.
    input.m_keys[KOV::KEY_LBUTTON] = 1;
    for (auto _ : state) {
        input.Age();
        benchmark::DoNotOptimize(input.m_keys[KOV::KEY_LBUTTON]);
    }
}
BENCHMARK(BM_InputAge);

}  // namespace
