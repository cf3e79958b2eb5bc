#pragma once
/// The message box of every screen and the players box with its name entry.
/// (Skeleton: the owner of this file fills in the members and the behaviour.)

#include "shell/game_manager.h"

#include <kov/fade.h>
#include <kov/types.h>

#include <string>

/// A question (OK and a second button) or a message (OK only) over a darkened screen, sliding in
/// from above. Owns its sprites and buttons.
class BASE_MESSAGE_BOX {
public:
    BASE_MESSAGE_BOX();
    virtual ~BASE_MESSAGE_BOX();
    BASE_MESSAGE_BOX(const BASE_MESSAGE_BOX&) = delete;
    BASE_MESSAGE_BOX& operator=(const BASE_MESSAGE_BOX&) = delete;

    /// Question mode, sliding in to (x, y).
    void ShowQuestion(const std::wstring& text, KOV::f32 x, KOV::f32 y);
    /// Message mode, sliding in to (x, y).
    void ShowMessage(const std::wstring& text, KOV::f32 x, KOV::f32 y);
    /// Slides out.
    void Hide();
    /// Places the panel and the buttons.
    virtual void SetPosition(KOV::f32 x, KOV::f32 y);
    /// 0 hidden or waiting, -109 sliding, 1 OK or Enter, -1 second button or Escape (question).
    KOV::i32 Update();
    /// Draws the box when it shows; false when hidden.
    bool Draw(KOV::KC_FONT* font);
    /// Either mode is set.
    bool IsShown() const { return m_is_question != 0 || m_is_message != 0; }

    FLOAT_TWEEN m_slide;
    FADE_EFFECT m_dark_fade;
    KOV::KC_SPRITE* m_dark_layer = nullptr;
    KOV::KC_SPRITE* m_panel = nullptr;
    KOV::KC_BUTTON* m_ok_button = nullptr;
    KOV::KC_BUTTON* m_second_button = nullptr;
    std::wstring m_text;
    KOV::u8 m_is_question = 0;
    KOV::u8 m_is_message = 0;
};

/// The box of the title screen and the players panel, with a one-line name text box.
class MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX : public BASE_MESSAGE_BOX {
public:
    void SetPosition(KOV::f32 x, KOV::f32 y) override;
};
