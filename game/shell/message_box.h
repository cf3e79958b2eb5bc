#pragma once
/// The message box of every screen and the players box with its name entry.

#include "shell/game_manager.h"

#include "core/players_file.h"

#include <kov/fade.h>
#include <kov/types.h>

#include <string>

namespace KOV {
class KC_GUI_LINEBOX;
}

/// The logical screen's width and height (1024 x 768 before the engine settings exist).
KOV::i32 LogicalScreenWidth();
KOV::i32 LogicalScreenHeight();

/// A question (OK and a second button) or a message (OK only) over a darkened screen, sliding in
/// from above. Owns its sprites and buttons and one reference on each of their textures.
class BASE_MESSAGE_BOX {
public:
    /// Hidden, over Message_back.png, Ok_middle.png, Delete_middle.png and Dark_back.png.
    BASE_MESSAGE_BOX();
    virtual ~BASE_MESSAGE_BOX();
    BASE_MESSAGE_BOX(const BASE_MESSAGE_BOX&) = delete;
    BASE_MESSAGE_BOX& operator=(const BASE_MESSAGE_BOX&) = delete;

    /// Question mode, sliding in from above to (x, y).
    void ShowQuestion(const std::wstring& text, KOV::f32 x, KOV::f32 y);
    /// Message mode, sliding in from above to (x, y).
    void ShowMessage(const std::wstring& text, KOV::f32 x, KOV::f32 y);
    /// Slides out; the modes clear once the panel is found above the screen.
    void Hide();
    /// Places the panel and the buttons.
    virtual void SetPosition(KOV::f32 x, KOV::f32 y);
    /// 0 hidden or waiting, -109 sliding (and once after a slide-out), 1 OK or Enter (the caller
    /// hides the box), -1 second button or Escape in question mode (the box hides itself).
    KOV::i32 Update();
    /// Draws the box when it shows, the text printed literally; false when hidden.
    bool Draw(KOV::KC_FONT* font);
    /// Either mode is set.
    bool IsShown() const { return m_is_question != 0 || m_is_message != 0; }
    /// The panel's position.
    KOV::KC_POINT GetPosition() const;

    FLOAT_TWEEN m_slide;
    FADE_EFFECT m_dark_fade;
    KOV::KC_SPRITE* m_dark_layer = nullptr;
    KOV::KC_SPRITE* m_panel = nullptr;
    KOV::KC_BUTTON* m_ok_button = nullptr;
    KOV::KC_BUTTON* m_second_button = nullptr;
    std::wstring m_text;
    KOV::u8 m_is_question = 0;
    KOV::u8 m_is_message = 0;

protected:
    /// Draws the dark layer and the panel.
    void DrawBack();
    /// Draws the OK button, and the second one in question mode.
    void DrawButtons();

private:
    void Show(const std::wstring& text, KOV::f32 x, KOV::f32 y);
    KOV::i32 Answer();
};

/// The box of the title screen and the players panel: the exit and delete questions, and the name
/// entry with a one-line text box. Owns the text box; borrows the font.
class MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX : public BASE_MESSAGE_BOX {
public:
    /// The longest name a player can type; the players file and the rows hold names this long.
    static constexpr KOV::u32 kMaxNameLength = static_cast<KOV::u32>(PLAYER_NAME_LIMIT);
    /// The characters a name may not hold (besides control characters): the text box refuses them.
    static const wchar_t kRefusedCharacters[];

    /// Both flags clear; the text box over textbox.png types with `font` (may be null).
    explicit SELECT_PLAYER_MSG_BOX(KOV::KC_FONT* font);
    ~SELECT_PLAYER_MSG_BOX() override;

    /// Places the panel, the text box and the two buttons.
    void SetPosition(KOV::f32 x, KOV::f32 y) override;
    /// Passes the text box its events for this update; a refused character typed now raises the
    /// refusal notice, any other character clears it.
    void UpdateTextBox();
    /// Draws the box; in name entry the text box, the prompt above it and, when the name is taken,
    /// `second_text` under it (or the refusal notice after a refused character). False when hidden.
    bool Draw(KOV::KC_FONT* font, std::wstring second_text);
    /// The name typed so far.
    std::wstring TypedName() const;
    /// Empties the text box.
    void ClearName();
    /// Gives the text box the focus and enables it.
    void FocusName();

    KOV::u8 m_is_name_entry = 0;    ///< the box asks for a name
    KOV::u8 m_is_name_taken = 0;    ///< the typed name belongs to a player: Draw shows its second text
    KOV::u8 m_is_name_refused = 0;  ///< a refused character was typed: Draw shows m_refused_text
    std::wstring m_refused_text;    ///< the notice of a refused character (profiles_dlg_refused)
    KOV::KC_GUI_LINEBOX* m_name_box = nullptr;
};
