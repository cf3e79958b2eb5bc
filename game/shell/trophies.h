#pragma once
/// Trophies: the card of one trophy as the trophy box and the trophy shelf show it, and where each
/// trophy stands on the shelf.

#include <kov/matrix.h>
#include <kov/types.h>

#include <string>

namespace KOV {
class KC_FONT;
class KC_SPRITE;
}  // namespace KOV
namespace pugi {
class xml_document;
}

/// Trophy ids run from 1 to this.
inline constexpr KOV::i32 TROPHY_COUNT = 26;

/// Where the picture of trophy `id` stands on the shelf before the constants' offset: six places on
/// the first page, six 1425 pixels further right; (-1000, -1000) for an unknown id.
KOV::KC_POINT TrophyShelfPlace(KOV::i32 id);

/// One trophy as shown; a negative id shows it concealed. Owns its picture sprite and gives back
/// the texture reference the sprite was made on; the document is only read while building.
class TROPHY_CARD {
public:
    TROPHY_CARD(KOV::i32 id, const pugi::xml_document* trophies);
    ~TROPHY_CARD();
    TROPHY_CARD(const TROPHY_CARD&) = delete;
    TROPHY_CARD& operator=(const TROPHY_CARD&) = delete;

    /// Draws the picture, then the title and the description beside it; an absent font leaves its
    /// text out. Leaves each font it used centred.
    void Draw(KOV::KC_FONT* title_font, KOV::KC_FONT* text_font);

    KOV::i32 m_id = 0;                    ///< always positive
    KOV::KC_SPRITE* m_picture = nullptr;  ///< the trophy's picture or concealed.png, owned
    std::wstring m_title;                 ///< localized name
    std::wstring m_text;                  ///< localized description
};
