#pragma once
/// The loading screen: splash pictures and the loader's percentage while the game loads.
/// (Skeleton: the owner of this file fills in the members and the behaviour.)

#include <kov/types.h>

#include <vector>

namespace KOV {
class KC_FONT;
class KC_LOCALIZATION_TABLE;
class KC_SPRITE;
}  // namespace KOV

/// Built from loading_screen.xml; owns its splashes, background and font.
class LOADING_SCREEN {
public:
    LOADING_SCREEN() = default;
    ~LOADING_SCREEN();
    LOADING_SCREEN(const LOADING_SCREEN&) = delete;
    LOADING_SCREEN& operator=(const LOADING_SCREEN&) = delete;

    /// Builds the screen from its file with the texts of `strings` (may be null).
    void Load(KOV::KC_LOCALIZATION_TABLE* strings);
    /// Draws the current splash and the percentage.
    void Draw();

    std::vector<KOV::KC_SPRITE*> m_splashes;
    KOV::f32 m_time_per_splash = 0;
    KOV::f32 m_splash_time = 0;
    KOV::f32 m_percent_x = 0;
    KOV::f32 m_percent_y = 0;
    KOV::i32 m_current = 0;  ///< equal to the count when all have shown
    KOV::KC_FONT* m_font = nullptr;
    KOV::KC_SPRITE* m_background = nullptr;
};
