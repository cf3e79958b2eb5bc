// Skeleton bodies of the options overlay; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::CreateOptionsPanel() {}
void MAHJONG_GAME_MANAGER::OpenOptions() {}
void MAHJONG_GAME_MANAGER::UpdateOptions() {}
void MAHJONG_GAME_MANAGER::DrawOptionsAndCredits() {}
void MAHJONG_GAME_MANAGER::ApplyPlayerOptions() {}
void MAHJONG_GAME_MANAGER::LayoutTileSetCarousel(KOV::i32) {}
