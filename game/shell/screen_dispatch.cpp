#include "shell/game_manager.h"

KOV::i32 MAHJONG_GAME_MANAGER::Update() { return 0; }
void MAHJONG_GAME_MANAGER::Draw() {}
void MAHJONG_GAME_MANAGER::ApplyScreenChange() { m_screen = m_requested_screen; }
void MAHJONG_GAME_MANAGER::DrawHintFrames() {}
void MAHJONG_GAME_MANAGER::UpdateHintFrames() {}
