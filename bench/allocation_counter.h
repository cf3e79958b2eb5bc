#pragma once
// Counts the heap allocations of the program, so a benchmark can report those of a steady frame.
// Include it in exactly one source of a benchmark program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace kov_bench {
inline std::atomic<long> g_allocations{0};
}  // namespace kov_bench

// The replacements below pair malloc with free themselves; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    kov_bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
