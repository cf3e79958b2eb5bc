#pragma once
/// The program's entry slots and its run with the real platform.

namespace KOV {

/// Fills g_on_main with the game's own main function (GameMain) and g_on_quit with the default
/// quit hook, as the program's static initializer does before main runs.
void InstallEntrySlots();

/// Ignores SIGPIPE from here on, installs the SDL platform, fires the main slot, ends the engine's
/// run (sound thread joined, audio device closed, renderer and window gone) and returns the main
/// slot's result (-108 without the slot, 0 without its function). `at_engine_end`, when given, runs
/// once the engine's run has ended and before SDL is quit, where an end through exit() stands:
/// tests look at the process there.
int RunProgram(void (*at_engine_end)() = nullptr);

/// The process exit status of a main slot's result: 0 for the game's normal end (-100500) and for
/// 0, non-zero for every other result (a failed start).
int ExitStatus(int result);

}  // namespace KOV
