// Skeleton bodies of the levels screen; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::UpdateLevels(KOV::i32) {}
void MAHJONG_GAME_MANAGER::DrawLevels() {}
void MAHJONG_GAME_MANAGER::LoadLevelBackgrounds() {}
