#pragma once
/// The program's entry slots and its run with the real platform.

namespace KOV {

/// Fills g_on_main with the game's main function and g_on_quit with the default quit hook.
void InstallEntrySlots();

/// Fills g_on_main with the game's own main function (GameMain) and g_on_quit with the default
/// quit hook; the program's entry uses this one.
void InstallGameSlots();

/// Installs the SDL platform, fires the main slot, stops the engine's threads and returns the
/// main slot's result (-108 without the slot, 0 without its function).
int RunProgram();

}  // namespace KOV
