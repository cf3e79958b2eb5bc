// Skeleton bodies of the help overlay; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::CreateHelpOverlay() {}
void MAHJONG_GAME_MANAGER::OpenHelp() {}
void MAHJONG_GAME_MANAGER::UpdateHelpOverlay() {}
void MAHJONG_GAME_MANAGER::DrawHelpOverlay() {}
