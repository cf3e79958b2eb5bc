#include "shell/game_manager.h"

KOV::f32 g_fade_in_out_time = 0;

void MAHJONG_GAME_MANAGER::EnsurePlayersFile() {}
void MAHJONG_GAME_MANAGER::LoadFadeParams() {}
void MAHJONG_GAME_MANAGER::LoadFonts() {}
void MAHJONG_GAME_MANAGER::LoadEffectParams() {}
