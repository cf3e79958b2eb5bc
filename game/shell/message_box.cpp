// The shared message box and the players box with its name entry.
#include "shell/message_box.h"

#include "core/consts.h"
#include "core/sound_bank.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/hit_area.h>
#include <kov/input.h>
#include <kov/linebox.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <cwchar>

using namespace KOV;

namespace {

// Boxes wait above the screen at this y and slide in from it.
constexpr f32 kHiddenY = -300.0f;
// Offsets from the panel's position, with y growing downward. A question box at x 512 puts OK at
// 452 and the second button at 572, both 155 below the panel.
constexpr f32 kButtonsBelow = 155.0f;
constexpr f32 kQuestionButtonsApart = 60.0f;
// Added to the offsets from the consts, so it shifts both buttons of the players box together.
constexpr f32 kPlayerButtonsBelow = 54.0f;
// textbox.png has a frame around the typing line; the click area leaves it out.
constexpr f32 kTextBoxTrimWidth = 23.0f;
constexpr f32 kTextBoxTrimHeight = 37.0f;
constexpr f32 kTextBoxAreaX = 3.5f;
constexpr f32 kTextBoxAreaY = -13.5f;
constexpr f32 kPromptAbove = 100.0f;
// Counted from the text box's own y, not from the panel's, so the notice follows the text box when
// its place in the consts changes.
constexpr f32 kNoticeBelow = 90.0f - 12.0f;

// Looks for the release of the key, so holding it down does not answer a box. False without an
// input object.
bool Released(u32 key) {
    return g_input != nullptr && g_input->m_keys[key] == KEY_STATE_RELEASED;
}

KC_BUTTON* NewBoxButton(const char* picture) {
    return new KC_BUTTON(GetTextureByName(picture), nullptr, HIT_RECT, 0.0f, 0.0f);
}

// The texture is reached through the sprite, so its reference has to go back before Destroy. The
// caller's pointer becomes null, which makes a second call do nothing.
void DeleteSprite(KC_SPRITE*& sprite) {
    if (sprite == nullptr) return;
    ReleaseTexture(sprite->m_texture);
    sprite->Destroy();
    sprite = nullptr;
}

void DeleteButton(KC_BUTTON*& button) {
    if (button == nullptr) return;
    ReleaseTexture(button->m_sprite->m_texture);
    button->Destroy();
    button = nullptr;
}

// The colour stays on the font's page after the call, so each text drawn with a shared font has to
// set its own colour first.
void SetFontColor(KC_FONT* font, const KC_COLOR& color) {
    if (font != nullptr && font->m_page != nullptr) font->m_page->SetColor(color.Argb());
}

}  // namespace

i32 LogicalScreenWidth() {
    return g_engine != nullptr ? g_engine->m_width : 1024;
}
i32 LogicalScreenHeight() {
    return g_engine != nullptr ? g_engine->m_height : 768;
}

// ---- the shared box -----------------------------------------------------------------------------

BASE_MESSAGE_BOX::BASE_MESSAGE_BOX() {
    m_panel = new KC_SPRITE(GetTextureByName("Message_back.png"));
    m_ok_button = NewBoxButton("Ok_middle.png");
    m_second_button = NewBoxButton("Delete_middle.png");
    const f32 width = static_cast<f32>(LogicalScreenWidth());
    const f32 height = static_cast<f32>(LogicalScreenHeight());
    m_dark_layer = new KC_SPRITE(GetTextureByName("Dark_back.png"));
    m_dark_layer->SetQuadSize(width, height);
    m_dark_layer->m_placement->m_pivot_x = width / 2.0f;
    m_dark_layer->m_placement->m_pivot_y = height / 2.0f;
    m_dark_layer->SetPosition(static_cast<f32>(LogicalScreenWidth() / 2),
                              static_cast<f32>(LogicalScreenHeight() / 2));
    // Only the panel is placed here. The buttons get their places from SetPosition, which Show
    // calls before the box can be drawn at rest or answered.
    m_panel->SetPosition(0.0f, kHiddenY);
}

BASE_MESSAGE_BOX::~BASE_MESSAGE_BOX() {
    DeleteSprite(m_panel);
    DeleteButton(m_ok_button);
    DeleteButton(m_second_button);
    DeleteSprite(m_dark_layer);
}

KC_POINT BASE_MESSAGE_BOX::GetPosition() const {
    return m_panel->GetPosition();
}

// Reads the mode, so the mode has to be set before the box is placed. The second button is placed
// in message mode too, where it is neither drawn nor updated.
void BASE_MESSAGE_BOX::SetPosition(f32 x, f32 y) {
    m_panel->SetPosition(x, y);
    const f32 ok_x = m_is_question != 0 ? x - kQuestionButtonsApart : x;
    m_ok_button->SetPosition(ok_x, y + kButtonsBelow);
    m_second_button->SetPosition(x + kQuestionButtonsApart, y + kButtonsBelow);
}

// The show methods set the mode first because SetPosition depends on it. That call is virtual, so
// the players box brings its text box along from the first step.
void BASE_MESSAGE_BOX::Show(const std::wstring& text, f32 x, f32 y) {
    m_text = text;
    SetPosition(x, kHiddenY);
    m_slide.Start(kHiddenY, y, g_fade_in_out_time);
    m_dark_fade.Start(m_dark_layer, true, g_fade_in_out_time);
}

void BASE_MESSAGE_BOX::ShowQuestion(const std::wstring& text, f32 x, f32 y) {
    m_is_question = 1;
    m_is_message = 0;
    // Done at every question, so a caller that wants the second button disabled has to disable it
    // after showing the box.
    m_second_button->SetNormal();
    Show(text, x, y);
}

void BASE_MESSAGE_BOX::ShowMessage(const std::wstring& text, f32 x, f32 y) {
    m_is_message = 1;
    m_is_question = 0;
    Show(text, x, y);
}

// Starts from the present y, so hiding in the middle of a slide does not jump. The modes stay set,
// which keeps the box drawn and updated until it is out of sight.
void BASE_MESSAGE_BOX::Hide() {
    m_slide.Start(GetPosition().y, kHiddenY, g_fade_in_out_time);
    m_dark_fade.Start(m_dark_layer, false, g_fade_in_out_time);
}

i32 BASE_MESSAGE_BOX::Update() {
    if (!IsShown()) return 0;
    m_dark_fade.Update();
    if (m_slide.m_active != 0) {
        // A slide of no duration stands at its end at once, so a box always gets its answer.
        m_slide.Update();
        SetPosition(GetPosition().x, m_slide.m_value);
        return KC_RESULT_BUSY;
    }
    // A finished slide at -300 means the box was hidden. The modes clear on the update after the
    // last slide step, and later updates return 0. A box shown at a y below 0 would close itself
    // here, so the target must be 0 or more.
    if (GetPosition().y < 0.0f) {
        m_is_question = 0;
        m_is_message = 0;
        return KC_RESULT_BUSY;
    }
    return Answer();
}

// Reached only when the panel is at rest, so the buttons do not react while it slides. OK is
// tested first and wins if both answers arrive in the same update.
i32 BASE_MESSAGE_BOX::Answer() {
    if (m_ok_button->Update() == KC_RESULT_CLICKED || Released(KEY_RETURN)) {
        SOUND_BANK::Play("button_click.ogg");
        return 1;
    }
    // A message ends here, so Escape does not dismiss it.
    if (m_is_question == 0) return 0;
    // A disabled second button is not there to press, by mouse or by Escape.
    const bool can_cancel = m_second_button->m_state != BUTTON_DISABLED;
    if (m_second_button->Update() == KC_RESULT_CLICKED || (can_cancel && Released(KEY_ESCAPE))) {
        SOUND_BANK::Play("button_click.ogg");
        Hide();
        return -1;
    }
    return 0;
}

void BASE_MESSAGE_BOX::DrawBack() {
    m_dark_layer->Draw();
    m_panel->Draw();
}

void BASE_MESSAGE_BOX::DrawButtons() {
    m_ok_button->m_sprite->Draw();
    if (m_is_question != 0) m_second_button->m_sprite->Draw();
}

bool BASE_MESSAGE_BOX::Draw(KC_FONT* font) {
    if (!IsShown()) return false;
    DrawBack();
    if (font != nullptr) {
        SetFontColor(font, GetMahjongConsts().color_black_txt);
        const KC_POINT at = GetPosition();
        font->DrawTextW(static_cast<i32>(at.x), static_cast<i32>(at.y), m_text.c_str());
    }
    DrawButtons();
    return true;
}

// ---- the players box ----------------------------------------------------------------------------

// Backquote, tilde, ! @ # $ % ^ & * ( ) _ + = [ ] { } ? : ; the numero sign, " / | < > and backslash.
const wchar_t MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::kRefusedCharacters[] =
    L"`~!@#$%^&*()_+=[]{}?:;\u2116\"/|<>\\";

MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::SELECT_PLAYER_MSG_BOX(KC_FONT* font) {
    m_name_box = new KC_GUI_LINEBOX(GetTextureByName("textbox.png"), font);
    KC_HIT_AREA& area = *m_name_box->m_hit_area;
    area.m_width = static_cast<f32>(m_name_box->m_background->m_width) - kTextBoxTrimWidth;
    area.m_height = static_cast<f32>(m_name_box->m_background->m_height) - kTextBoxTrimHeight;
    area.m_placement->SetPosition(kTextBoxAreaX, kTextBoxAreaY, 0.0f);
    m_name_box->SetAlignment(m_name_box->m_alignment);
    m_name_box->m_excluded = kRefusedCharacters;
    m_name_box->m_max_length = kMaxNameLength;
}

MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::~SELECT_PLAYER_MSG_BOX() {
    delete m_name_box;
}

// Replaces the base placement entirely: the buttons stand at their offsets from the consts
// whatever the mode. Each slide step comes through here and enables the text box again.
void MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::SetPosition(f32 x, f32 y) {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    m_panel->SetPosition(x, y);
    m_name_box->SetPosition(x + consts.pos_textbox_add_player.x, y + consts.pos_textbox_add_player.y);
    m_name_box->m_enabled = 1;
    m_ok_button->SetPosition(x + consts.pos_btn_ok_add_player.x,
                             y + consts.pos_btn_ok_add_player.y + kPlayerButtonsBelow);
    m_second_button->SetPosition(x + consts.pos_btn_cancel_add_player.x,
                                 y + consts.pos_btn_cancel_add_player.y + kPlayerButtonsBelow);
}

void MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::UpdateTextBox() {
    if (m_name_box == nullptr) return;
    // The text box leaves a refused character out; the notice tells the player why nothing came.
    const wchar_t typed = g_input != nullptr ? g_input->m_chars[0] : L'\0';
    // The test for zero is needed because wcschr also finds the terminator, which would raise the
    // notice on every update without typing.
    if (typed != L'\0' && std::wcschr(kRefusedCharacters, typed) != nullptr) {
        m_is_name_refused = 1;
        // Draw prefers the taken notice, so it must be cleared for the refusal to be seen.
        m_is_name_taken = 0;
    } else if (typed >= L' ') {
        // Control characters such as Backspace (8) lie below the space (32) and leave the notice
        // standing.
        m_is_name_refused = 0;
    }
    m_name_box->DispatchTick();
    m_name_box->DispatchInput();
    m_name_box->DispatchEvent2();
    m_name_box->DispatchEvent4();
}

std::wstring MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::TypedName() const {
    return m_name_box->GetText();
}

// The notice flags are left as they are.
void MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::ClearName() {
    m_name_box->Clear();
}

void MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::FocusName() {
    m_name_box->SetFocusTree(true);
    m_name_box->m_enabled = 1;
}

// Not an override: the base Draw is not virtual and takes other arguments, so a call through a
// base pointer draws no text box, prompt or notice.
bool MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::Draw(KC_FONT* font, std::wstring second_text) {
    if (!IsShown()) return false;
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    SetFontColor(font, consts.color_black_txt);
    DrawBack();
    if (font != nullptr) font->m_alignment = ALIGN_CENTER;
    const KC_POINT at = GetPosition();
    if (m_is_name_entry != 0) {
        KC_FONT* box_font = m_name_box->m_font;
        if (box_font != nullptr && box_font->m_page != nullptr) {
            // The text box may type with the same font as the prompt. Without restoring the
            // colour, the prompt and notice below would take the name's colour. The first vertex
            // stands for the whole page.
            const u32 saved = box_font->m_page->m_vertices[0].color;
            box_font->m_page->SetColor(consts.player_name.Argb());
            m_name_box->DrawTree();
            box_font->m_page->SetColor(saved);
        } else {
            m_name_box->DrawTree();
        }
        if (font != nullptr) {
            font->DrawTextW(static_cast<i32>(at.x), static_cast<i32>(at.y - kPromptAbove), m_text.c_str());
            const i32 notice_y = static_cast<i32>(m_name_box->m_placement->m_y + kNoticeBelow);
            // Both notices use the same line, so at most one is drawn.
            if (m_is_name_taken != 0) {
                font->DrawTextW(static_cast<i32>(at.x), notice_y, second_text.c_str());
            } else if (m_is_name_refused != 0) {
                font->DrawTextW(static_cast<i32>(at.x), notice_y, m_refused_text.c_str());
            }
        }
    } else if (font != nullptr) {
        font->DrawTextW(static_cast<i32>(at.x), static_cast<i32>(at.y), m_text.c_str());
    }
    // The second button appears only in question mode, so a name entry that can be cancelled has
    // to be shown as a question.
    DrawButtons();
    return true;
}
