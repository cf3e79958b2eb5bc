#include "shell/message_box.h"

// Skeleton bodies; the message boxes' owner replaces them.
BASE_MESSAGE_BOX::BASE_MESSAGE_BOX() = default;
BASE_MESSAGE_BOX::~BASE_MESSAGE_BOX() = default;
void BASE_MESSAGE_BOX::ShowQuestion(const std::wstring& text, KOV::f32, KOV::f32) {
    m_text = text;
    m_is_question = 1;
}
void BASE_MESSAGE_BOX::ShowMessage(const std::wstring& text, KOV::f32, KOV::f32) {
    m_text = text;
    m_is_message = 1;
}
void BASE_MESSAGE_BOX::Hide() { m_is_question = m_is_message = 0; }
void BASE_MESSAGE_BOX::SetPosition(KOV::f32, KOV::f32) {}
KOV::i32 BASE_MESSAGE_BOX::Update() { return 0; }
bool BASE_MESSAGE_BOX::Draw(KOV::KC_FONT*) { return IsShown(); }

void MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::SetPosition(KOV::f32 x, KOV::f32 y) {
    BASE_MESSAGE_BOX::SetPosition(x, y);
}
