// Skeleton bodies of the comics; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::StartIntroComic() {}
void MAHJONG_GAME_MANAGER::UpdateIntroComic() {}
void MAHJONG_GAME_MANAGER::DrawIntroComic() {}
void MAHJONG_GAME_MANAGER::StartFinalComic() {}
void MAHJONG_GAME_MANAGER::UpdateFinalComic() {}
void MAHJONG_GAME_MANAGER::DrawFinalComic() {}
