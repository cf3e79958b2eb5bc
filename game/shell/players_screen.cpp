// Skeleton bodies of the players screen; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::CreatePlayers() {}
void MAHJONG_GAME_MANAGER::UpdatePlayers() {}
void MAHJONG_GAME_MANAGER::DrawPlayers() {}
void MAHJONG_GAME_MANAGER::CreatePlayer(std::wstring) {}
