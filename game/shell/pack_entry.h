#pragma once
/// One pack of the players file's `packs` element as the packs screen shows it.

#include <kov/types.h>

#include <string>

namespace KOV {
class KC_BUTTON;
class KC_SPRITE;
}  // namespace KOV

/// A pack: its button (BUTTON_DISABLED while locked), its picture, names and required experience.
/// Owns its button and picture sprite; the textures stay the repository's.
struct PACK_ENTRY {
    PACK_ENTRY() = default;
    ~PACK_ENTRY();
    PACK_ENTRY(const PACK_ENTRY&) = delete;
    PACK_ENTRY& operator=(const PACK_ENTRY&) = delete;

    /// True while the pack is locked.
    bool IsLocked() const;

    KOV::KC_BUTTON* m_button = nullptr;   ///< Pack_button.png
    KOV::KC_SPRITE* m_picture = nullptr;  ///< "1_back.png" .. "6_back.png"
    std::wstring m_name;                  ///< localized pack name
    std::wstring m_rank_name;             ///< localized title of the required rank
    KOV::i32 m_xp = 0;                    ///< experience of the required rank
    KOV::i32 m_price = 0;
    KOV::i32 m_average_stars = 0;
    KOV::u8 m_is_unlocking = 0;           ///< the lock-opening animation runs
    KOV::u8 m_is_flashing = 0;            ///< the button flash runs
};
