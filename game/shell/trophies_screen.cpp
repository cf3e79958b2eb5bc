// Skeleton bodies of the trophies screen; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::CreateTrophyShelf() {}
void MAHJONG_GAME_MANAGER::UpdateTrophies() {}
void MAHJONG_GAME_MANAGER::DrawTrophies() {}
