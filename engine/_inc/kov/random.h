#pragma once
/// The one random generator of the engine and the game: never seeded, so every run repeats.

#include <kov/types.h>

namespace KOV {

/// A 32-bit linear congruential generator; every draw steps the state first.
class KC_RANDOM {
public:
    /// state = state * 1664525 + 1013904223 (wraps); returns the new state.
    u32 Step() {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    /// An integer 0 .. n-1; n <= 0 still steps and gives 0.
    i32 Below(i32 n) {
        const u32 s = Step() & 0x7FFFFFFFu;
        return n > 0 ? static_cast<i32>(s % static_cast<u32>(n)) : 0;
    }
    /// a + a number below (b - a); equal bounds give a without stepping.
    i32 Range(i32 a, i32 b) { return a == b ? a : a + Below(b - a); }
    /// A float 0 .. 1, both ends included.
    f32 Fraction() { return static_cast<f32>(Step() >> 16) * (1.0f / 65535.0f); }
    /// A float a .. b.
    f32 RangeF(f32 a, f32 b) { return a + Fraction() * (b - a); }

    u32 state = 0;
};

/// The shared generator; made by InitEngine with state 0, never freed.
extern KC_RANDOM* g_random;
/// The cell the particle emitters reach the generator through: InitEngine stores the same object
/// in it, so all users advance one sequence. A test may give the particles a sequence of their own.
extern KC_RANDOM* g_particle_random;

}  // namespace KOV
