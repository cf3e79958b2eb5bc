// Skeleton bodies of the frame overlay; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::DrawFrameOverlay() {}
KOV::i32 MAHJONG_GAME_MANAGER::OnPauseMainMenu(uintptr_t) { return 0; }
KOV::i32 MAHJONG_GAME_MANAGER::OnPauseOptions(uintptr_t) { return 0; }
KOV::i32 MAHJONG_GAME_MANAGER::OnPauseReplay(uintptr_t) { return 0; }
KOV::i32 MAHJONG_GAME_MANAGER::OnPauseTutorials(uintptr_t) { return 0; }
void MAHJONG_GAME_MANAGER::HandleDebugKeys() {}
