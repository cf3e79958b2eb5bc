#pragma once
/// SDL keyboard events in the Windows virtual-key codes the input state and the game use.

#include <kov/types.h>

#include <SDL_scancode.h>

namespace KOV {

/// The virtual-key code of a physical key (letters 65-90, digits 48-57, F1-F12 112-123, ...);
/// 0 for a key the game has no code for.
u32 VirtualKeyFromScancode(SDL_Scancode scancode);

/// True for what Windows would send as a system key, which the game never sees: Alt itself,
/// F10, and any key pressed while Alt is held (`modifiers` as in SDL_Keysym::mod).
bool IsSystemKey(SDL_Scancode scancode, u16 modifiers);

}  // namespace KOV
