// The credits: a second panel over the options overlay with the credit lines and the legal line,
// while the screen's black mask fades in beneath the overlay. Only its OK closes it.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/data_number.h"
#include "core/xml_ref.h"
#include "shell/menu_helpers.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <cstdlib>

using namespace KOV;

namespace {

// One credit line: its text, where it stands from the panel's centre, and which font prints it.
struct CREDIT_LINE {
    // Pointers to members, so the table can be constant while the text and the offset are read
    // from the live objects at each draw.
    std::wstring MAHJONG_GAME_MANAGER::*text;
    KC_POINT MAHJONG_CONSTS::*offset;
    bool title_font;
};

using M = MAHJONG_GAME_MANAGER;
using C = MAHJONG_CONSTS;

constexpr CREDIT_LINE kCreditLines[] = {
    {&M::m_txt_credits_txt_header, &C::pos_txt_header_credits, true},
    {&M::m_txt_credits_txt_company_publisher, &C::pos_company_publisher, true},
    {&M::m_txt_credits_txt_technology, &C::pos_technology, false},
    {&M::m_txt_credits_txt_technology_name, &C::pos_technology_name, false},
    {&M::m_txt_credits_txt_generalproducer, &C::pos_producer, false},
    {&M::m_txt_credits_txt_generalproducer_name01, &C::pos_producer_name01, false},
    {&M::m_txt_credits_txt_company_developer, &C::pos_company_developer, true},
    {&M::m_txt_credits_txt_gamedesigner, &C::pos_gamedesigner, false},
    {&M::m_txt_credits_txt_gamedesigner_name01, &C::pos_gamedesigner_name01, false},
    {&M::m_txt_credits_txt_leveldesigner, &C::pos_leveldesigner, false},
    {&M::m_txt_credits_txt_leveldesigner_name01, &C::pos_leveldesigner_name01, false},
    {&M::m_txt_credits_txt_screenwriter, &C::pos_screenwriter, false},
    {&M::m_txt_credits_txt_screenwriter_name01, &C::pos_screenwriter_name01, false},
    {&M::m_txt_credits_txt_programmer, &C::pos_programmer, false},
    {&M::m_txt_credits_txt_programmer_name01, &C::pos_programmer_name01, false},
    {&M::m_txt_credits_txt_outsourceartist, &C::pos_outsourceartist, false},
    {&M::m_txt_credits_txt_outsourceartist_name01, &C::pos_outsourceartist_name01, false},
    {&M::m_txt_credits_txt_outsourceartist_name02, &C::pos_outsourceartist_name02, false},
    {&M::m_txt_credits_txt_outsourceartist_name03, &C::pos_outsourceartist_name03, false},
    {&M::m_txt_credits_txt_music, &C::pos_music, false},
    {&M::m_txt_credits_txt_music_name01, &C::pos_music_name01, false},
    {&M::m_txt_credits_txt_music_name02, &C::pos_music_name02, false},
    {&M::m_txt_credits_txt_sound, &C::pos_sound, false},
    {&M::m_txt_credits_txt_sound_name01, &C::pos_sound_name01, false},
    {&M::m_txt_credits_txt_manager, &C::pos_manager, false},
    {&M::m_txt_credits_txt_manager_name01, &C::pos_manager_name01, false},
    {&M::m_txt_credits_txt_artdirection, &C::pos_artdirection, false},
    {&M::m_txt_credits_txt_artdirection_name01, &C::pos_artdirection_name01, false},
    {&M::m_txt_credits_txt_2dartist, &C::pos_artartist, false},
    {&M::m_txt_credits_txt_2dartist_name01, &C::pos_artartist_name01, false},
    {&M::m_txt_credits_txt_2dartist_name02, &C::pos_artartist_name02, false},
    {&M::m_txt_credits_txt_2dartist_name03, &C::pos_artartist_name03, false},
    {&M::m_txt_credits_txt_2dartist_name04, &C::pos_artartist_name04, false},
};

}  // namespace

// Panel and button are made on the first opening and reused later, but both are put back at their
// starting places each time, so no offset from an earlier slide carries over.
void MAHJONG_GAME_MANAGER::OpenCredits() {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    menus::PlayEffect("button_click.ogg");
    if (m_credits_panel == nullptr) m_credits_panel = menus::NewSprite("Credits_back.png");
    m_credits_panel->SetPosition(static_cast<f32>(menus::ScreenWidth() / 2), static_cast<f32>(consts.hidden_panel_y), 0);
    if (m_credits_ok == nullptr)
        m_credits_ok = new KC_BUTTON(GetTextureByName("Ok_middle.png"), nullptr, HIT_CIRCLE, 0, 0);
    // This is the button's place while the panel is still hidden; UpdateCredits then moves it
    // along with the panel.
    m_credits_ok->SetPosition(consts.pos_ok_button_credits.x, consts.pos_ok_button_credits.y);
    // The slide ends 9 below the middle of the screen: at a height of 768 the panel stops at 384 +
    // 9 = 393.
    m_slide.Start(m_credits_panel->GetPosition().y, static_cast<f32>(menus::ScreenHeight() / 2 + 9),
                  g_fade_in_out_time);
    m_fade.Start(m_fade_mask, true, g_fade_in_out_time);
    m_is_credits_open = 1;
}

// Needs OpenCredits to have run, since panel and button are used without a null check. A running
// slide comes first and blocks the OK button, so a click counts only once the panel has stopped.
void MAHJONG_GAME_MANAGER::UpdateCredits() {
    KC_PLACEMENT& panel = *m_credits_panel->m_placement;
    if (m_slide.m_active != 0) {
        m_slide.Update();
        // The button gets the same step as the panel, which keeps the distance between them. With
        // the panel at 40 and a slide value of 100, both move down by 60.
        const f32 dy = m_slide.m_value - panel.m_y;
        panel.m_y = m_slide.m_value;
        m_credits_ok->m_placement->m_y += dy;
    } else if (panel.m_y < 0) {
        // With no slide running, a negative y means that the closing slide has ended. This relies
        // on hidden_panel_y being below zero; with zero or more the credits would stay open.
        m_is_credits_open = 0;
    } else if (m_credits_ok->Update() == KC_RESULT_CLICKED) {
        menus::PlayEffect("button_click.ogg");
        // The click only starts the way back. The open flag stays set until the slide is over, so
        // the panel is still drawn while it leaves.
        m_slide.Start(panel.m_y, static_cast<f32>(GetMahjongConsts().hidden_panel_y), g_fade_in_out_time);
        m_fade.Start(m_fade_mask, false, g_fade_in_out_time);
    }
}

// Read on every drawn frame, so a changed legalinfo.xml shows at once; the wide text is made anew
// only when the file's text changed.
void MAHJONG_GAME_MANAGER::ReadLegalInfo() {
    // Takes a reference that the release at the end gives back. Without the document the function
    // returns early, and the position and text read last stay in use.
    pugi::xml_document* legal = GetXmlByName("legalinfo.xml");
    if (legal == nullptr) return;
    // The first element, whatever declaration or comment stands before it.
    const pugi::xml_node element =
        legal->find_child([](const pugi::xml_node& node) { return node.type() == pugi::node_element; });
    m_credits_legal_x =
        static_cast<i32>(ReadDataAttribute("legalinfo.xml", element, "pos_incredits_x", DATA_PIXELS));
    m_credits_legal_y =
        static_cast<i32>(ReadDataAttribute("legalinfo.xml", element, "pos_incredits_y", DATA_PIXELS));
    // A missing element or attribute gives an empty string here, not null, so the comparison below
    // is valid and DrawCredits then leaves the legal line out.
    const char* value = element.attribute("value").value();
    if (m_credits_legal_source != value) {
        m_credits_legal_source = value;
        m_credits_legal_text = pugi::as_wide(value);
    }
    // Released last, because value points into the document's own memory and is read until the
    // copies above are made.
    ReleaseXmlReference(legal);
}

void MAHJONG_GAME_MANAGER::DrawCredits() {
    if (m_is_credits_open == 0 || m_credits_panel == nullptr) return;
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    m_credits_panel->DrawLocal();
    m_credits_ok->m_sprite->Draw();

    // Every line is placed from this one position, so the whole text travels with the panel during
    // a slide.
    const KC_POINT panel = m_credits_panel->GetPosition();
    menus::SetAlignment(m_font, ALIGN_CENTER);
    menus::SetAlignment(m_title_font, ALIGN_CENTER);
    // The plain font has one colour for all its lines and is set once; the title font changes
    // colour between lines and is set inside the loop.
    menus::ColourFont(m_font, consts.color_black_txt);
    for (const CREDIT_LINE& line : kCreditLines) {
        KC_FONT* font = line.title_font ? m_title_font : m_font;
        if (font == nullptr) continue;
        // The header is recognised by comparing member pointers, not text, so the choice of colour
        // holds whatever the string contains.
        if (line.title_font)
            menus::ColourFont(font, line.text == &M::m_txt_credits_txt_header ? consts.color_WindiwsNameTxtboxName
                                                                                : consts.color_black_txt);
        const KC_POINT offset = consts.*line.offset;
        // The sum is made first and then cut to a whole number: a panel x of 512 with an offset of
        // -120.5 gives 391.5 and prints at 391.
        font->DrawTextW(static_cast<i32>(panel.x + offset.x), static_cast<i32>(panel.y + offset.y),
                        (this->*line.text).c_str());
    }

    // Read before the empty check, so text that has just appeared in the file is drawn in this
    // same frame.
    ReadLegalInfo();
    if (m_credits_legal_text.empty() || m_font == nullptr) return;
    menus::SetAlignment(m_font, ALIGN_CENTER);
    menus::ColourFont(m_font, consts.color_black_txt);
    // The file's y is raised by a fixed 85: with the panel at 393 and a file value of 300, the
    // line is printed at 608.
    m_font->DrawTextW(static_cast<i32>(panel.x + static_cast<f32>(m_credits_legal_x)),
                      static_cast<i32>(panel.y + static_cast<f32>(m_credits_legal_y) - 85),
                      m_credits_legal_text.c_str());
}
