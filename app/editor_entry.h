#pragma once
/// The developers' way into the level editor: the program started with --editor [LEVEL] opens one
/// board in editor mode instead of the game.

class MAHJONG_BOARD;

namespace KOV {

/// Fills g_on_main with the editor's main function; `level` (may be null) names a level file of the
/// XML/levels repository to open, and its name (without ".xml") becomes the name to save under.
void InstallEditorSlots(const char* level);

/// The editor's board while the editor runs (null before its start and after its end).
MAHJONG_BOARD* GetEditorBoard();

}  // namespace KOV
