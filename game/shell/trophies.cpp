// Skeleton bodies of the trophies; its owner replaces them.
#include "shell/trophies.h"
#include "shell/game_manager.h"


TROPHY_CARD::TROPHY_CARD(KOV::i32 id, pugi::xml_document*) : m_id(id) {}
TROPHY_CARD::~TROPHY_CARD() = default;
void TROPHY_CARD::Draw(KOV::KC_FONT*, KOV::KC_FONT*) {}

bool MAHJONG_GAME_MANAGER::CheckTrophies(KOV::i32) { return false; }
bool MAHJONG_GAME_MANAGER::CheckBoardTrophies(KOV::i32 event) { return CheckTrophies(event); }
void MAHJONG_GAME_MANAGER::AwardTrophy(KOV::i32) {}
void MAHJONG_GAME_MANAGER::LoadTrophyServiceIds() {}
void MAHJONG_GAME_MANAGER::ReportTrophies() {}
