#include "shell/game_manager.h"

void MAHJONG_GAME_MANAGER::UpdatePlay() {}
