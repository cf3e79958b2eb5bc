#pragma once
/// Trophies: the card shown in the trophy box and on the shelf.
/// (Skeleton: the owner of this file fills in the members and the behaviour.)

#include <kov/types.h>

namespace KOV {
class KC_FONT;
class KC_SPRITE;
}  // namespace KOV
namespace pugi {
class xml_document;
}

/// One trophy as shown; a negative id shows it concealed. Owns its picture sprite.
class TROPHY_CARD {
public:
    TROPHY_CARD(KOV::i32 id, pugi::xml_document* trophies);
    ~TROPHY_CARD();
    TROPHY_CARD(const TROPHY_CARD&) = delete;
    TROPHY_CARD& operator=(const TROPHY_CARD&) = delete;

    /// Draws the card; an absent font leaves its text out.
    void Draw(KOV::KC_FONT* title_font, KOV::KC_FONT* text_font);

    KOV::i32 m_id = 0;
    KOV::KC_SPRITE* m_picture = nullptr;  ///< the trophy's picture or concealed.png, owned
};
