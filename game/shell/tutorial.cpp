// Skeleton bodies of the tutorial; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::StartTutorial() {}
void MAHJONG_GAME_MANAGER::NextTutorialStep() {}
void MAHJONG_GAME_MANAGER::UpdateTutorial(bool) {}
void MAHJONG_GAME_MANAGER::HideTutorialPanel() {}
void MAHJONG_GAME_MANAGER::DrawTutorial() {}
