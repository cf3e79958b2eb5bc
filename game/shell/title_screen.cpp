// Skeleton bodies of the title screen; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::CreateTitleScreen() {}
KOV::i32 MAHJONG_GAME_MANAGER::UpdateTitleScreen() { return 0; }
void MAHJONG_GAME_MANAGER::DrawTitleScreen() {}
