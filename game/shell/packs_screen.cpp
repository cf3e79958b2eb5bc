// Skeleton bodies of the packs screen; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::CreatePacks() {}
void MAHJONG_GAME_MANAGER::UpdatePacks() {}
void MAHJONG_GAME_MANAGER::DrawPacks() {}
KOV::f32 MAHJONG_GAME_MANAGER::FirstPackButtonX() const { return 0; }
