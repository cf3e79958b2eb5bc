#pragma once
// Small helpers shared by the toolkit's sources.

#include <kov/callback.h>
#include <kov/timer.h>

#include <cstdint>

namespace KOV::toolkit {

/// The frame time every toolkit animation advances by.
inline f32 FrameStep() {
    return GetFrameStep();
}

/// Fires a held slot with its own argument: only when the slot and its function exist.
inline void Fire(const KC_CALLBACK* slot) {
    FireSlot(slot);
}

/// Fires a held slot with a given argument in place of its own.
inline void FireWith(const KC_CALLBACK* slot, uintptr_t arg) {
    FireSlotWith(slot, arg);
}

}  // namespace KOV::toolkit
