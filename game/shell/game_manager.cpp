#include "shell/game_manager.h"

MAHJONG_GAME_MANAGER& GetGameManager() {
    static MAHJONG_GAME_MANAGER manager;
    return manager;
}

ACHIEVEMENTS_SERVICE& GetAchievementsService() {
    static ACHIEVEMENTS_SERVICE service;
    return service;
}

MAHJONG_GAME_MANAGER::MAHJONG_GAME_MANAGER() {}
MAHJONG_GAME_MANAGER::~MAHJONG_GAME_MANAGER() = default;
void MAHJONG_GAME_MANAGER::ResetGameState() {}
void MAHJONG_GAME_MANAGER::RebuildMenus() {}
void MAHJONG_GAME_MANAGER::LoadStep() {}
bool MAHJONG_GAME_MANAGER::IsTrophyOwned(KOV::i32) const { return false; }
