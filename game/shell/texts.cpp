#include "shell/game_manager.h"

KOV::KC_LOCALIZATION_TABLE* g_strings = nullptr;

void MAHJONG_GAME_MANAGER::LoadTexts() {}
