// Skeleton bodies of the level-complete panel; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::StartLevelComplete() {}
void MAHJONG_GAME_MANAGER::UpdateLevelComplete() {}
void MAHJONG_GAME_MANAGER::DrawLevelComplete() {}
