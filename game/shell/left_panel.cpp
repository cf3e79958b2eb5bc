// Skeleton bodies of the left panel; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::CreateLeftPanel() {}
KOV::i32 MAHJONG_GAME_MANAGER::UpdateLeftPanel() { return 0; }
void MAHJONG_GAME_MANAGER::DrawLeftPanel() {}
void MAHJONG_GAME_MANAGER::ResetLeftPanelButtons() {}
void MAHJONG_GAME_MANAGER::SelectLeftPanelButton(KOV::KC_BUTTON*) {}
void MAHJONG_GAME_MANAGER::UpdateRank(bool) {}
