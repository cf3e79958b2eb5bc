#pragma once
// Inside the platform layer only.

namespace KOV {

/// Marks every shared library loaded now as never unloaded: SDL and the GL driver close what they
/// opened when the display and the context go, and the blocks those libraries keep would then read
/// as leaks of an unknown module to the leak check at the process's end.
void KeepLoadedLibraries();

}  // namespace KOV
