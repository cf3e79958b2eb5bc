// Skeleton bodies of the screen particle groups; its owner replaces them.
#include "shell/game_manager.h"


void MAHJONG_GAME_MANAGER::LoadTitleParticles() {}
void MAHJONG_GAME_MANAGER::UpdateTitleParticles() {}
void MAHJONG_GAME_MANAGER::DrawTitleParticles() {}
void MAHJONG_GAME_MANAGER::LoadEndComicParticles() {}
void MAHJONG_GAME_MANAGER::UpdateEndComicParticles() {}
void MAHJONG_GAME_MANAGER::DrawEndComicParticles() {}
