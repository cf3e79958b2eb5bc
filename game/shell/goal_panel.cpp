// Skeleton bodies of the goal panel; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::BuildGoalPanel() {}
void MAHJONG_GAME_MANAGER::UpdateGoalPanel() {}
void MAHJONG_GAME_MANAGER::DrawGoalPanel() {}
