// The title screen: picture, logo, legal line, the plate with Play, Players and Quit, the greeting
// and the exit question and name entry in the players box.
#include "shell/game_manager.h"

#include "core/consts.h"
#include "core/data_number.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "core/xml_ref.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/linebox.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <cstdio>

using namespace KOV;

namespace {

// Play slides the plate this far down, off the screen, before the screen changes.
constexpr f32 kPlaySlide = 600.0f;
constexpr f32 kBoxAboveCentre = 16.0f;
constexpr f32 kGreetingAbove = 5.0f;
constexpr const char* kLayoutFile = "title_screen_logo.xml";

// Positions are looked up by element name, so the order of the elements in the layout file does
// not matter.
KC_POINT ReadPosition(const pugi::xml_node& layout, const char* element) {
    const pugi::xml_node node = layout.child(element);
    return KC_POINT(ReadDataAttribute(kLayoutFile, node, "pos_x", DATA_PIXELS),
                    ReadDataAttribute(kLayoutFile, node, "pos_y", DATA_PIXELS));
}

KC_SPRITE* NewSpriteAt(const char* picture, KC_POINT at) {
    auto* sprite = new KC_SPRITE(GetTextureByName(picture));
    sprite->SetPosition(at.x, at.y);
    return sprite;
}

KC_BUTTON* NewButtonAt(const char* picture, KC_HIT_SHAPE shape, KC_POINT at) {
    auto* button = new KC_BUTTON(GetTextureByName(picture), nullptr, shape, 0.0f, 0.0f);
    button->SetPosition(at.x, at.y);
    return button;
}

// The font is shared and keeps this look until the next call, so each text that needs its own
// colour sets it just before drawing.
void SetFontLook(KC_FONT* font, const KC_COLOR& color) {
    if (font == nullptr) return;
    font->m_alignment = ALIGN_CENTER;
    if (font->m_page != nullptr) font->m_page->SetColor(color.Argb());
}

void DrawLiterally(KC_FONT* font, f32 x, f32 y, const std::wstring& text) {
    // The string, not its characters: a long text from damaged data is then drawn without a pass
    // over it.
    if (font != nullptr) font->DrawTextW(static_cast<i32>(x), static_cast<i32>(y), text);
}

// The offset counts from the button's present position, so a caption travels with its button while
// the plate slides.
void DrawCaption(KC_FONT* font, u8 shown, const KC_BUTTON* button, KC_POINT offset,
                 const std::wstring& text) {
    if (shown == 0 || button == nullptr) return;
    const KC_POINT at = button->GetPosition();
    DrawLiterally(font, at.x + offset.x, at.y + offset.y, text);
}

// Asking for the click is also what updates the button, so call this once per button and frame. A
// button that is not asked gets no update in that frame.
bool Clicked(KC_BUTTON* button) {
    return button != nullptr && button->Update() == KC_RESULT_CLICKED;
}

}  // namespace

void MAHJONG_GAME_MANAGER::CreateTitleScreen() {
    // The background doubles as the mark that the screen is built: a second call changes nothing
    // and loads no particles again.
    if (m_title_background != nullptr) return;
    const f32 width = static_cast<f32>(LogicalScreenWidth());
    const f32 height = static_cast<f32>(LogicalScreenHeight());
    m_title_background = new KC_SPRITE(GetTextureByName("title_screen.jpg"));
    m_title_background->SetQuadSize(width, height);
    m_title_background->SetPosition(width / 2.0f, height / 2.0f);

    pugi::xml_document* legal = GetXmlByName("legalinfo.xml");
    if (legal != nullptr) {
        // The first child is taken whatever its name, so the legal text has to be the first node
        // of the document.
        const pugi::xml_node root = legal->first_child();
        m_title_legal_x = static_cast<i32>(ReadDataAttribute("legalinfo.xml", root, "pos_x", DATA_PIXELS));
        m_title_legal_y = static_cast<i32>(ReadDataAttribute("legalinfo.xml", root, "pos_y", DATA_PIXELS));
        m_title_legal_text = pugi::as_wide(root.attribute("value").value());
    }
    ReleaseXmlReference(legal);
    ReadTitleLayout();
    LoadTitleParticles();
}

void MAHJONG_GAME_MANAGER::ReadTitleLayout() {
    pugi::xml_document* document = GetXmlByName(kLayoutFile);
    if (document == nullptr) {
        std::fprintf(stderr,
                     "title_screen_logo.xml is missing: the title screen's pictures and buttons stand "
                     "at the top-left corner\n");
    }
    // An empty node stands in for a missing document. Looking up children and attributes on it is
    // valid in pugixml and yields empty results, so the sprites and buttons are still created and
    // the code that moves and draws them can rely on them.
    const pugi::xml_node layout = document != nullptr ? document->first_child() : pugi::xml_node();
    m_title_logo = NewSpriteAt("logo.png", ReadPosition(layout, "logo"));
    m_title_buttons_back = NewSpriteAt("TitleScreenButtun_back.png", ReadPosition(layout, "btn_back"));
    m_play_button = NewButtonAt("PlayButton.png", HIT_RECT, ReadPosition(layout, "btn_play"));
    m_quit_button = NewButtonAt("QuitButtin.png", HIT_CIRCLE, ReadPosition(layout, "btn_quit"));
    m_pos_text_quit = ReadPosition(layout, "pos_text_quit");
    m_pos_text_players = ReadPosition(layout, "pos_text_players");
    m_pos_text_play = ReadPosition(layout, "pos_text_play");
    m_is_show_text_quit = ConstsFlag(layout.child("m_is_show_text_quit").attribute("value").value()) ? 1 : 0;
    m_is_show_text_players =
        ConstsFlag(layout.child("m_is_show_text_players").attribute("value").value()) ? 1 : 0;
    m_is_show_text_play = ConstsFlag(layout.child("m_is_show_text_play").attribute("value").value()) ? 1 : 0;
    m_players_button = NewButtonAt("PlyersButton.png", HIT_RECT, ReadPosition(layout, "btn_select"));
    m_text_shift = ReadPosition(layout, "text_shift");
    // The top picture is optional: without its element no sprite is made, and DrawTitleScreen
    // tests the pointer for that reason.
    if (layout.child("title_top"))
        m_title_top = NewSpriteAt("title_top.png", ReadPosition(layout, "title_top"));
    ReleaseXmlReference(document);
}

// Takes the plate's new absolute height and moves the buttons by the same difference, which keeps
// their places on the plate. With the plate at 400 and y at 410, dy is 10 and a button at 380 goes
// to 390.
void MAHJONG_GAME_MANAGER::MoveTitlePlate(f32 y) {
    const f32 dy = y - m_title_buttons_back->GetPosition().y;
    m_title_buttons_back->m_placement->m_y = y;
    for (KC_BUTTON* button : {m_play_button, m_quit_button, m_players_button}) button->m_placement->m_y += dy;
}

// Runs the screen in a fixed order of priority: fade, slide, pending screen change, open box,
// buttons. Whichever applies first uses up the frame, so no click is taken while the plate moves
// or a box is open. Particles step in every case. The result is 0 unless the exit question is
// confirmed.
KOV::i32 MAHJONG_GAME_MANAGER::UpdateTitleScreen() {
    UpdateTitleParticles();
    if (m_title_buttons_back == nullptr || m_fade.m_active != 0) return 0;
    if (m_slide.m_active != 0) {
        m_slide.Update();
        MoveTitlePlate(m_slide.m_value);
        return 0;
    }
    // The slide is 600 long, so the plate must start lower than the logical height minus 600 for
    // this test to succeed. On a screen 768 high, a plate starting at 400 ends at 1000 and passes.
    if (m_title_buttons_back->GetPosition().y > static_cast<f32>(LogicalScreenHeight())) {
        ApplyScreenChange();  // the plate has left at the bottom: the request comes true
        return 0;
    }
    if (m_player_box != nullptr && m_player_box->m_is_question != 0) return UpdateTitleBox();
    UpdateTitleButtons();
    return 0;
}

KOV::i32 MAHJONG_GAME_MANAGER::UpdateTitleBox() {
    SELECT_PLAYER_MSG_BOX& box = *m_player_box;
    // One box serves both questions, and m_is_name_entry tells them apart: when it is 0, a
    // confirmation means quit.
    if (box.m_is_name_entry == 0) return box.Update() == 1 ? GAME_RESULT_QUIT : 0;
    // The text box is stepped before the buttons of the box, so a confirmation reads the name as
    // it stands after this frame's typing.
    box.FocusName();
    box.UpdateTextBox();
    if (box.Update() != 1) return 0;
    const std::wstring name = box.TypedName();
    // A name already in the file would be saved over that player's progress: it is refused.
    if (name.empty() || !AcceptTypedName(name)) return 0;
    FinishTitleNameEntry();
    return 0;
}

void MAHJONG_GAME_MANAGER::FinishTitleNameEntry() {
    // The name is copied out first because RebuildMenus replaces the box that holds it. For the
    // same reason the caller's reference to the box must not be used after this method returns.
    m_chosen_player_name = m_player_box->TypedName();
    CreatePlayer(m_chosen_player_name);
    m_player_box->Hide();
    // The profile object is replaced here, so a pointer taken from m_profile earlier is no longer
    // valid. The new one is built only after CreatePlayer has run.
    delete m_profile;
    m_profile = new PLAYER_PROFILE(m_players_file, std::wstring());
    RebuildMenus();  // also makes the box anew
    m_is_counting_up = false;
    SetFontLook(m_font, GetMahjongConsts().default_color);
    StartIntroComic();
}

void MAHJONG_GAME_MANAGER::UpdateTitleButtons() {
    // Play relies on this test to read m_profile further down without checking it for null again.
    const bool named = m_profile != nullptr && !m_profile->m_name.empty();
    if (Clicked(m_play_button)) {
        if (!named) {
            OpenNameEntry();
            return;
        }
        SOUND_BANK::Play("button_play_click.ogg");
        const f32 y = m_title_buttons_back->GetPosition().y;
        // The plate goes from its present height to 600 below it, for example from 400 to 1000,
        // over the same time setting that fades use.
        m_slide.Start(y, y + kPlaySlide, g_fade_in_out_time);
        if (m_profile->m_seen_start_comics != 0) {
            // This only records the wish. UpdateTitleScreen applies it once the slide has ended
            // and the plate is below the screen.
            m_requested_screen = SCREEN_PACKS;
            if (m_font != nullptr) m_font->m_alignment = ALIGN_CENTER;
            return;
        }
        StartIntroComic();
    }
    if (Clicked(m_quit_button)) {
        SOUND_BANK::Play("button_click.ogg");
        if (m_player_box != nullptr) {
            // Cleared first, since an earlier name entry may have left it set, and UpdateTitleBox
            // would then treat the answer as a typed name instead of a wish to quit.
            m_player_box->m_is_name_entry = 0;
            m_player_box->ShowQuestion(m_txt_title_dlg_exit_confirm,
                                       static_cast<f32>(LogicalScreenWidth() / 2),
                                       static_cast<f32>(LogicalScreenHeight() / 2) - kBoxAboveCentre);
        }
    }
    if (Clicked(m_players_button)) {
        SOUND_BANK::Play("button_click.ogg");
        if (named) {
            OpenPlayersPanel();
        } else {
            OpenNameEntry();
        }
    }
}

void MAHJONG_GAME_MANAGER::OpenNameEntry() {
    SOUND_BANK::Play("button_click.ogg");
    if (m_font != nullptr) m_font->m_alignment = ALIGN_CENTER;
    if (m_player_box == nullptr) return;
    const f32 x = static_cast<f32>(LogicalScreenWidth() / 2);
    // Both halves are integer divisions. With a height of 768, y is 384 and the question stands at
    // 368, while the name field is placed from the unraised 384.
    const f32 y = static_cast<f32>(LogicalScreenHeight() / 2);
    m_player_box->ShowQuestion(m_txt_profiles_dlg_create, x, y - kBoxAboveCentre);
    m_player_box->m_is_name_entry = 1;
    // Both marks may be left from an earlier attempt, so a fresh entry starts without them.
    m_player_box->m_is_name_taken = 0;
    m_player_box->m_is_name_refused = 0;
    const KC_POINT shift = GetMahjongConsts().pos_textbox_add_player;
    m_player_box->m_name_box->SetPosition(x + shift.x, y + shift.y);
}

// The drawing order is the stacking order: particles lie over the plate and its buttons but under
// the texts, the box covers those, and the fade mask comes last so that it covers the whole
// screen.
void MAHJONG_GAME_MANAGER::DrawTitleScreen() {
    if (m_title_background == nullptr) return;
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    m_title_background->Draw();
    if (m_title_logo != nullptr) m_title_logo->Draw();
    if (!m_title_legal_text.empty()) {
        SetFontLook(m_font, consts.title);
        DrawLiterally(m_font, static_cast<f32>(m_title_legal_x), static_cast<f32>(m_title_legal_y),
                      m_title_legal_text);
    }
    // The plate, buttons and logo are made in the same call as the background, so the test at the
    // top also covers the plate and buttons used here without a check.
    const KC_POINT plate = m_title_buttons_back->GetPosition();
    const KC_POINT greeting(plate.x + m_text_shift.x, plate.y + m_text_shift.y);
    m_title_buttons_back->Draw();
    if (m_title_top != nullptr) m_title_top->DrawAt(greeting.x, greeting.y, 0.0f, 1.0f, 1.0f);
    m_quit_button->m_sprite->Draw();
    m_players_button->m_sprite->Draw();
    m_play_button->m_sprite->Draw();
    DrawTitleParticles();
    DrawTitleTexts();
    if (m_player_box != nullptr) m_player_box->Draw(m_font, m_txt_profiles_dlg_exist);
    if (m_fade_mask != nullptr) m_fade_mask->Draw();
}

void MAHJONG_GAME_MANAGER::DrawTitleTexts() {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    // Without a profile this refers to m_title_greeting_for itself, so the comparison below finds
    // no change and the last greeting stays.
    const std::wstring& name = m_profile != nullptr ? m_profile->m_name : m_title_greeting_for;
    // The greeting is cached and put together again only for another name or while it is empty.
    // With the text "Hello", the name Ann gives "Hello, Ann!" and an empty name gives just
    // "Hello".
    if (m_title_greeting.empty() || name != m_title_greeting_for) {
        m_title_greeting_for = name;
        m_title_greeting = name.empty() ? m_txt_title_txt_hello : m_txt_title_txt_hello + L", " + name + L"!";
    }
    const KC_POINT plate = m_title_buttons_back->GetPosition();
    SetFontLook(m_font, consts.player_name);
    if (m_font != nullptr) {
        m_font->DrawTextW(static_cast<i32>(plate.x + m_text_shift.x),
                          static_cast<i32>(plate.y + m_text_shift.y - kGreetingAbove), m_title_greeting);
    }
    // Besides the captions, the box drawn after this method starts out with this colour and
    // alignment.
    SetFontLook(m_font, consts.default_color);
    DrawCaption(m_font, m_is_show_text_players, m_players_button, m_pos_text_players,
                m_txt_title_btn_profiles);
    DrawCaption(m_font, m_is_show_text_quit, m_quit_button, m_pos_text_quit, m_txt_title_btn_exit);
    DrawCaption(m_font, m_is_show_text_play, m_play_button, m_pos_text_play, m_txt_title_btn_play);
}
