// The trophies screen: the shelf with twelve places over two pages, its page arrow and the header.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/sound_bank.h"
#include "core/xml_ref.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"
#include "shell/trophies.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/hit_area.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <array>

using namespace KOV;

namespace {

using menus::ColourFont;
using menus::ScreenHeight;
using menus::ScreenWidth;

constexpr f32 kShelfWidth = 2250;
constexpr f32 kShelfHeight = 48;
constexpr f32 kOutOfView = 1200;  // the shelf's x beyond the screen's width while out of view
constexpr i32 kStripFrames = 5;   // a button strip

// The trophies each shelf place can show, the best first (0 ends a shorter list).
constexpr std::array<std::array<i32, 5>, MAHJONG_GAME_MANAGER::SHELF_PLACES> kShelfPlaces = {{
    {3, 2, 1},
    {8, 7, 6, 5, 4},
    {9},
    {10},
    {11},
    {12},
    {13},
    {14},
    {17, 16, 15},
    {20, 19, 18},
    {23, 22, 21},
    {26, 25, 24},
}};

f32 ShelfY() {
    return static_cast<f32>(ScreenHeight() - 110);
}

}  // namespace

// A new picture on the arrow keeps one frame of its strip on the quad and the state's frame.
void MAHJONG_GAME_MANAGER::PointTrophyArrow(KC_TEXTURE* texture, KC_POINT at) {
    m_trophy_page_arrow->m_sprite->SetTexture(texture);
    menus::CutToFrame(m_trophy_page_arrow->m_sprite, kStripFrames, m_trophy_page_arrow->m_state);
    m_trophy_page_arrow->SetPosition(at.x, at.y);
}

// The shelf goes to x and every trophy picture keeps its place on it (worked out from the place
// itself, so many small moves add up to no drift).
void MAHJONG_GAME_MANAGER::MoveTrophyShelf(f32 x) {
    m_trophy_shelf->SetPosition(x, ShelfY());
    const KC_POINT offset = GetMahjongConsts().pos_img_trophy;
    const f32 shift = x - static_cast<f32>(ScreenWidth());
    for (TROPHY_CARD* card : m_shelf_cards) {
        if (card == nullptr) continue;
        const KC_POINT place = TrophyShelfPlace(card->m_id);
        card->m_picture->SetPosition(place.x + offset.x + shift, place.y + offset.y);
    }
}

// The best owned trophy of a place, or its lowest one concealed.
i32 MAHJONG_GAME_MANAGER::ShelfTrophyId(std::size_t place) const {
    i32 lowest = 0;
    for (const i32 id : kShelfPlaces[place]) {
        if (id == 0) break;
        if (IsTrophyOwned(id)) return id;
        lowest = id;
    }
    return -lowest;
}

void MAHJONG_GAME_MANAGER::CreateTrophyShelf() {
    m_page_slide.m_active = 0;
    m_page_slide.m_time = 0.5f;
    m_page_slide.m_duration = 0.5f;
    if (m_trophy_page_arrow == nullptr) {
        m_trophy_page_arrow = new KC_BUTTON(m_arrow_right_texture, nullptr, HIT_CIRCLE, 0, 0);
    }
    // The shelf starts again on page 1, so the arrow points to page 2 whichever page was left.
    PointTrophyArrow(m_arrow_right_texture, menus::RightArrowPosition(m_font));

    if (m_trophy_shelf != nullptr) {
        ReleaseTexture(m_trophy_shelf->m_texture);
        m_trophy_shelf->Destroy();
    }
    m_trophy_shelf = new KC_SPRITE(GetTextureByName("shelf.png"));
    m_trophy_shelf->SetQuadSize(kShelfWidth, kShelfHeight);
    m_trophy_shelf->SetPosition(static_cast<f32>(ScreenWidth()) + kOutOfView, ShelfY());

    // A box still announcing a trophy keeps waiting for its OK over the rebuilt shelf.
    if (m_trophy_box == nullptr || !m_trophy_box->IsShown()) {
        delete m_trophy_box;
        m_trophy_box = new BASE_MESSAGE_BOX();
    }

    const pugi::xml_document* trophies = GetXmlByName("trophies.xml");
    for (std::size_t place = 0; place < m_shelf_cards.size(); ++place) {
        delete m_shelf_cards[place];
        m_shelf_cards[place] = new TROPHY_CARD(ShelfTrophyId(place), trophies);
    }
    MoveTrophyShelf(m_trophy_shelf->GetPosition().x);  // the pictures go out of view with the shelf
    ReleaseXmlReference(trophies);
    m_trophy_page = 1;
    LoadTrophyServiceIds();
}

// Starts the page slide when the arrow is clicked; true when a page slide runs now.
bool MAHJONG_GAME_MANAGER::UpdateTrophyArrow() {
    if (m_trophy_page_arrow->Update() != KC_RESULT_CLICKED) return false;
    menus::PlayEffect("button_click.ogg");
    const f32 x = m_trophy_shelf->GetPosition().x;
    if (m_trophy_page == 1) {
        m_page_slide.Start(x, -0.4f * static_cast<f32>(ScreenWidth()), m_browse_trophy_speed);
        PointTrophyArrow(m_arrow_left_texture, menus::LeftArrowPosition(m_font));
        m_trophy_page = 2;
    } else {
        m_page_slide.Start(x, static_cast<f32>(ScreenWidth()), m_browse_trophy_speed);
        PointTrophyArrow(m_arrow_right_texture, menus::RightArrowPosition(m_font));
        m_trophy_page = 1;
    }
    return m_page_slide.m_active != 0;
}

void MAHJONG_GAME_MANAGER::UpdateTrophies() {
    UpdateTitleParticles();
    if (m_trophy_shelf == nullptr) return;
    if (m_content_slide.m_active != 0) {
        m_content_slide.Update();
        MoveTrophyShelf(m_content_slide.m_value);
    } else if (m_trophy_shelf->GetPosition().x == static_cast<f32>(ScreenWidth()) + kOutOfView) {
        ApplyScreenChange();  // the content has slid out
        return;
    }
    if (m_page_slide.m_active != 0) {
        m_page_slide.Update();
    } else if (!UpdateTrophyArrow()) {
        return;
    }
    MoveTrophyShelf(m_page_slide.m_value);
}

void MAHJONG_GAME_MANAGER::DrawTrophies() {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    if (m_trophy_header == nullptr) m_trophy_header = new KC_SPRITE(GetTextureByName("header.png"));
    m_trophy_header->SetPosition(consts.pos_header_trophy.x, consts.pos_header_trophy.y);
    m_trophy_header->Draw();
    if (m_title_font != nullptr) {
        ColourFont(m_title_font, consts.title);
        m_title_font->DrawTextW(static_cast<i32>(consts.pos_header_trophy.x + consts.pos_title_txt_trophy.x),
                                static_cast<i32>(consts.pos_header_trophy.y + consts.pos_title_txt_trophy.y),
                                m_txt_achievements_txt_header.c_str());
    }
    if (m_fade_mask != nullptr) m_fade_mask->Draw();
    if (m_trophy_shelf != nullptr) {
        m_trophy_shelf->Draw();
        const f32 x = m_trophy_shelf->GetPosition().x;
        for (const i32 row : m_shelf_row_offsets) {
            m_trophy_shelf->DrawAt(x, static_cast<f32>(ScreenHeight() - row), 0, 1);
        }
    }
    for (TROPHY_CARD* card : m_shelf_cards) {
        if (card == nullptr) continue;
        ColourFont(m_title_font, consts.color_TrophiesNameDescription);
        ColourFont(m_font, consts.color_TrophiesNameDescription);
        card->Draw(m_title_font, m_font);
    }
    if (m_trophy_page_arrow != nullptr) m_trophy_page_arrow->m_sprite->Draw();
    if (m_font == nullptr) return;
    m_font->m_alignment = ALIGN_CENTER;
    ColourFont(m_font, consts.color_Trophies_PageNumber);
    m_font->Print(ScreenWidth() / 2 + 152, ScreenHeight() - 37, " %i/2", m_trophy_page);
    m_font->m_alignment = ALIGN_CENTER;
}
