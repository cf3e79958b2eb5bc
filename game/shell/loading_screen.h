#pragma once
/// The loading screen: splash pictures and the loader's percentage while the game loads.

#include <kov/types.h>

#include <vector>

namespace pugi {
class xml_node;
}
namespace KOV {
class KC_FONT;
class KC_LOCALIZATION_TABLE;
class KC_SPRITE;
}  // namespace KOV

/// Built from "XML/config loading_screen.xml"; owns its splashes, background and font. The game's
/// update hook advances m_current and m_splash_time; the draw hook draws it.
class LOADING_SCREEN {
public:
    LOADING_SCREEN() = default;
    /// Destroys the pictures and the font, gives their textures back and purges the repository.
    ~LOADING_SCREEN();
    LOADING_SCREEN(const LOADING_SCREEN&) = delete;
    LOADING_SCREEN& operator=(const LOADING_SCREEN&) = delete;

    /// Builds the screen from its file with the texts of `strings` (may be null: no font).
    void Load(KOV::KC_LOCALIZATION_TABLE* strings);
    /// Appends a splash per child of `splashes` whose picture (start folder + `param`) can be read.
    void AddSplash(const pugi::xml_node& splashes);
    /// Replaces the background by the repository picture named by `param`.
    void SetBackground(const pugi::xml_node& background);
    /// Replaces the percentage font by the one whose glyph file the text of `key` names.
    void LoadFont(const char* key, KOV::KC_LOCALIZATION_TABLE* strings);
    /// The current splash, or after the last one the background and the loader's percentage.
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
