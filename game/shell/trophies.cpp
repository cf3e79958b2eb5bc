// Trophies: when each is earned, what an award does, and the card that shows one.
#include "shell/trophies.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "core/xml_ref.h"
#include "shell/game_manager.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/engine.h>
#include <kov/font.h>
#include <kov/localization.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KOV;

namespace {

using menus::ScreenHeight;
using menus::ScreenWidth;

// The shelf's two columns and its second page.
constexpr i32 kSecondPage = 1425;

// The first `trophy` element of that id; an empty node when there is none.
pugi::xml_node TrophyElement(const pugi::xml_document* trophies, i32 id) {
    if (trophies == nullptr) return {};
    // Ids are compared as text, so an element whose id is written "07" is not found for 7.
    const std::string wanted = std::to_string(id);
    for (pugi::xml_node trophy : trophies->children("trophy")) {
        if (wanted == trophy.attribute("id").value()) return trophy;
    }
    return {};
}

std::wstring Localized(const char* key) {
    // The table is null until LoadTexts has succeeded. An empty text then makes the card show its
    // picture alone.
    if (g_strings == nullptr) return {};
    return pugi::as_wide(g_strings->Get(key));
}

// Prints plain text beside the picture from the top-left corner, then centres the font again.
void PrintBeside(KC_FONT* font, const std::wstring& text, KC_POINT picture, KC_POINT offset) {
    if (font == nullptr) return;
    font->m_alignment = ALIGN_TOP_LEFT;
    font->DrawTextW(static_cast<i32>(picture.x + offset.x), static_cast<i32>(picture.y + offset.y),
                    text.c_str());
    font->m_alignment = ALIGN_CENTER;
}

// A trophy that may be awarded for a code, in the order it is tried.
struct CANDIDATE {
    i32 id;
    bool earned;
};

}  // namespace

// Gives the shelf position for a trophy id from ranges; trophies of one range share a place. On a
// 1024 by 768 screen left is 395, right 741 (741.6 cut to an integer) and top 252, so trophy 5
// stands at 741, 252. Trophy 16 is on the second page at 395 + 1425 = 1820, 452.
KC_POINT TrophyShelfPlace(i32 id) {
    const i32 left = ScreenWidth() / 2 - 117;
    const i32 right = static_cast<i32>(static_cast<f32>(ScreenWidth() / 2) + 229.6f);
    const i32 top = ScreenHeight() - 516;
    const i32 middle = ScreenHeight() - 316;
    const i32 bottom = ScreenHeight() - 116;
    struct PLACE {
        i32 first, last, x, y;
    };
    // The ranges cover 1 to 26 without gaps or overlaps, so the order of the rows does not matter.
    // Keep it so when adding an id.
    const PLACE places[] = {
        {1, 3, left, top},
        {4, 8, right, top},
        {9, 9, left, middle},
        {10, 10, right, middle},
        {11, 11, left, bottom},
        {12, 12, right, bottom},
        {13, 13, left + kSecondPage, top},
        {14, 14, right + kSecondPage, top},
        {15, 17, left + kSecondPage, middle},
        {18, 20, right + kSecondPage, middle},
        {21, 23, left + kSecondPage, bottom},
        {24, 26, right + kSecondPage, bottom},
    };
    for (const PLACE& place : places) {
        if (id >= place.first && id <= place.last)
            return {static_cast<f32>(place.x), static_cast<f32>(place.y)};
    }
    // An id outside the table gets a place far off the top-left corner instead of an error.
    return {-1000, -1000};
}

// ----- The card -----------------------------------------------------------------------------------

TROPHY_CARD::TROPHY_CARD(i32 id, const pugi::xml_document* trophies) : m_id(std::abs(id)) {
    const pugi::xml_node element = TrophyElement(trophies, m_id);
    // A negative id asks for the concealed picture only. Texts and place still come from the
    // positive id, so -5 shows the title and the place of trophy 5.
    const char* picture = id < 0 ? "concealed.png" : element.attribute("pic").value();
    m_picture = new KC_SPRITE(GetTextureByName(picture));
    m_picture->SetAnchor(ALIGN_BOTTOM, 0, 0);
    m_title = Localized(element.attribute("title").value());
    m_text = Localized(element.attribute("text").value());
    const KC_POINT place = TrophyShelfPlace(m_id);
    const KC_POINT offset = GetMahjongConsts().pos_img_trophy;
    m_picture->SetPosition(place.x + offset.x, place.y + offset.y);
}

TROPHY_CARD::~TROPHY_CARD() {
    // The texture pointer is read from the sprite, so this has to come before the sprite is
    // destroyed.
    ReleaseTexture(m_picture->m_texture);  // the default texture was taken without a reference
    m_picture->Destroy();
}

void TROPHY_CARD::Draw(KC_FONT* title_font, KC_FONT* text_font) {
    m_picture->Draw();
    if (m_title.empty() && m_text.empty()) return;
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    // Both texts are placed from the picture's current position, so they follow it when it is
    // moved.
    const KC_POINT picture = m_picture->GetPosition();
    PrintBeside(title_font, m_title, picture, consts.pos_name_text_trophy);
    PrintBeside(text_font, m_text, picture, consts.pos_text_trophy);
}

// ----- Conditions and awards ----------------------------------------------------------------------

bool MAHJONG_GAME_MANAGER::CheckTrophies(i32 code) {
    if (m_profile == nullptr) return false;
    const PLAYER_PROFILE& p = *m_profile;
    std::vector<CANDIDATE> candidates;
    if (code == BOARD_EVENT_PAIR_REMOVED) {
        // Trophies 21 to 23 compare for equality: a multiplier of 6 does not earn 21, so the check
        // has to run while it stands at exactly 5, 10 or 15. Without a board or HUD it is 0, which
        // matches none of them.
        const i32 multiplier =
            m_board != nullptr && m_board->m_hud != nullptr ? m_board->m_hud->m_multiplier : 0;
        candidates = {{1, p.m_totalscore >= 100000},
                      {2, p.m_totalscore >= 500000},
                      {3, p.m_totalscore >= 1000000},
                      {15, p.m_totaltilesremoved >= 1000},
                      {16, p.m_totaltilesremoved >= 5000},
                      {17, p.m_totaltilesremoved >= 10000},
                      {21, multiplier == 5},
                      {22, multiplier == 10},
                      {23, multiplier == 15}};
    } else if (code == BOARD_EVENT_BONUS_USED) {
        candidates = {
            {18, p.m_totalbonusused >= 50}, {19, p.m_totalbonusused >= 100}, {20, p.m_totalbonusused >= 250}};
    } else if (code == BOARD_EVENT_LEVEL_WON) {
        // This is false without a board, and the && below then keeps m_board from being read. Pack
        // 1 leads to trophy 9, pack 2 to trophy 10 and so on.
        const bool last_level = m_board != nullptr && m_board->m_level == LEVELS_PER_PACK;
        for (i32 pack = 1; pack <= PACK_COUNT; ++pack) {
            candidates.push_back({8 + pack, last_level && m_board->m_pack == pack});
        }
        // Pack and level count from 1 while the results are indexed from 0, so the range is
        // checked before 1 is subtracted.
        const bool in_range =
            m_pack >= 1 && m_pack <= PACK_COUNT && m_level >= 1 && m_level <= LEVELS_PER_PACK;
        if (in_range &&
            p.m_level_results[static_cast<std::size_t>(m_pack - 1)][static_cast<std::size_t>(m_level - 1)] ==
                3) {
            // Three-star levels are counted over all packs, but only when the level just won has
            // three stars itself. Its result must therefore be in the profile before this check
            // runs.
            i32 three_stars = 0;
            for (const auto& pack : p.m_level_results) {
                three_stars += static_cast<i32>(std::count(pack.begin(), pack.end(), 3));
            }
            candidates.insert(candidates.end(), {{24, three_stars >= 30},
                                                 {25, three_stars >= 60},
                                                 {26, three_stars == PACK_COUNT * LEVELS_PER_PACK}});
        }
    } else if (code == RANK_TROPHY_CHECK) {
        // Trophies 4..8: the experience that packs 2..6 require.
        for (std::size_t i = 0; i < 5 && i + 1 < m_packs.size(); ++i) {
            // The first pack is skipped: i = 0 reads the second pack for trophy 4, i = 4 the sixth
            // for trophy 8. With fewer packs the loop ends early, and a null entry counts as not
            // earned.
            const PACK_ENTRY* pack = m_packs[i + 1];
            candidates.push_back(
                {4 + static_cast<i32>(i), pack != nullptr && p.m_xp >= static_cast<f32>(pack->m_xp)});
        }
    }
    // One call awards at most one trophy, the first in the list that is earned and not yet owned.
    // With a score of 500000 and neither 1 nor 2 owned, this call gives 1 and the next such check
    // gives 2.
    for (const CANDIDATE& candidate : candidates) {
        if (candidate.earned && !IsTrophyOwned(candidate.id)) {
            AwardTrophy(candidate.id);
            return true;
        }
    }
    return false;
}

bool MAHJONG_GAME_MANAGER::CheckBoardTrophies(i32 event) {
    return CheckTrophies(event);
}

// Awards without testing for ownership, so callers check first, as CheckTrophies does; a second
// call would add the id to the profile again.
void MAHJONG_GAME_MANAGER::AwardTrophy(i32 id) {
    menus::PlayEffect("trophie.ogg");
    if (m_trophy_box != nullptr) {
        m_trophy_box->ShowMessage(L"", static_cast<f32>(ScreenWidth() / 2),
                                  static_cast<f32>(ScreenHeight() / 2));
    }
    const pugi::xml_document* trophies = GetXmlByName("trophies.xml");
    // Only the newest card is kept, so the previous one is freed here. The pointer is null until
    // the new card exists.
    delete m_trophy_card;
    m_trophy_card = nullptr;
    if (m_profile != nullptr) {
        m_profile->m_trophies.push_back(id);
        // The profile is saved as part of the award, so the trophy does not depend on a later
        // save.
        m_profile->Save(m_players_file);
    }
    m_trophy_card = new TROPHY_CARD(id, trophies);
    // The card reads its picture name and text keys from the document while it is constructed, so
    // the reference is given back only afterwards.
    ReleaseXmlReference(trophies);
}

void MAHJONG_GAME_MANAGER::LoadTrophyServiceIds() {
    // Cleared before the document is looked up, so a missing file leaves an empty map and not the
    // ids of an earlier load.
    m_trophy_gc_ids.clear();
    const pugi::xml_document* trophies = GetXmlByName("trophies.xml");
    if (trophies == nullptr) return;
    for (pugi::xml_node trophy : trophies->children("trophy")) {
        // If an id occurs twice the last element wins, unlike TrophyElement, which takes the
        // first. An element without a readable id is filed under 0.
        m_trophy_gc_ids[trophy.attribute("id").as_int()] = trophy.attribute("gc_id").value();
    }
    ReleaseXmlReference(trophies);
}

// The achievements service records nothing; the service ids are only kept in m_trophy_gc_ids.
void MAHJONG_GAME_MANAGER::ReportTrophies() {}
