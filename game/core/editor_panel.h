#pragma once
/// The level editor's panel: buttons, the face palette, suit and task toggles and the line boxes
/// of the level's fields. The board makes it when its editor first runs and deletes it with
/// itself; the panel owns every control, sprite and texture reference it makes.

#include "core/texture_refs.h"

#include <kov/localization.h>
#include <kov/types.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace KOV {
class KC_BUTTON;
class KC_FONT;
class KC_GUI_LINEBOX;
class KC_GUI_OBJECT;
class KC_SPRITE;
class KC_TOGGLE_BUTTON;
struct KC_TEXTURE;
}  // namespace KOV

/// Every picture the editor shows: the board's free and blocked tiles, then the panel's.
inline constexpr const char* EDITOR_PICTURES[] = {
    "data/editor/ free-chip.png",     "data/editor/ empty-chip.png",  "data/editor/ editMenuBack.png",
    "data/editor/ save_btn.png",      "data/editor/ BTN_load.png",    "data/editor/ BTN_clear.png",
    "data/editor/ lvl_up.png",        "data/editor/ lvl_dwn.png",     "data/editor/ bonus_btn.png",
    "data/editor/ spec_btn.png",      "data/editor/ normal_btn.png",  "data/editor/ editor_textbox.png",
    "data/editor/ tooltip-bubble.png", "data/editor/ circle.png",     "data/editor/ money.png",
    "data/editor/ time.png",          "data/editor/ walk.png",        "data/buttons/ checkbox.png",
    "data/buttons/ BTN_4.png",
};

/// The face the palette starts on and the one it offers last: a tile whose face the deal chooses.
inline constexpr KOV::i32 EDITOR_FREE_FACE = 42;

class EDITOR_PANEL {
public:
    static constexpr int kPaletteSize = 43;
    static constexpr int kSuitCount = 7;  ///< digits, dots, bamboo, dragons, winds, flowers, seasons
    static constexpr int kTaskKinds = 3;  ///< time, money, moves

    /// Builds the controls on the right of the screen; `font` (borrowed, may be null) types and draws
    /// the line boxes; `palette` (borrowed) is the tile-set picture the palette shows.
    EDITOR_PANEL(KOV::KC_FONT* font, KOV::KC_TEXTURE* palette);
    ~EDITOR_PANEL();
    EDITOR_PANEL(const EDITOR_PANEL&) = delete;
    EDITOR_PANEL& operator=(const EDITOR_PANEL&) = delete;

    /// Whether the point lies on the panel's back (a click there is not a click on the grid).
    bool Contains(KOV::f32 x, KOV::f32 y) const;
    /// Focus and typing: a left press enables the line box under the mouse and disables the others.
    void UpdateFocus();
    /// Whether any line box is being edited (keys then belong to it).
    bool IsEditingText() const;
    /// Draws the back, the controls, the open palette, the editor's layer (0-based, shown from 1)
    /// and the last message.
    void Draw(KOV::i32 layer, KOV::i32 max_layer);
    /// The strings table's text of `key`, each "%s" in it replaced by the next of `values`; the key
    /// itself when the table lacks it.
    std::string Text(const char* key, std::initializer_list<std::string> values = {}) const;
    /// The message as the board shows it: lines that fit left of the panel, at most a few, the last
    /// one cut with "..." when the message is longer. Worked out again when the message changed.
    const std::vector<std::string>& MessageLines();

    KOV::KC_BUTTON* m_save_button = nullptr;
    KOV::KC_BUTTON* m_load_button = nullptr;
    KOV::KC_BUTTON* m_clear_button = nullptr;
    KOV::KC_BUTTON* m_layer_up_button = nullptr;
    KOV::KC_BUTTON* m_layer_down_button = nullptr;
    bool m_is_palette_open = false;
    KOV::i32 m_palette_index = EDITOR_FREE_FACE;
    KOV::KC_BUTTON* m_palette_button = nullptr;
    std::array<KOV::KC_BUTTON*, kPaletteSize> m_palette{};
    std::array<KOV::KC_TOGGLE_BUTTON*, kSuitCount> m_suit_toggles{};
    KOV::KC_BUTTON* m_bonus_kind_button = nullptr;
    KOV::KC_BUTTON* m_special_kind_button = nullptr;
    KOV::KC_BUTTON* m_normal_kind_button = nullptr;
    KOV::KC_SPRITE* m_kind_highlight = nullptr;
    KOV::KC_GUI_LINEBOX* m_name_box = nullptr;
    KOV::KC_GUI_LINEBOX* m_task1_value_box = nullptr;
    std::array<KOV::KC_TOGGLE_BUTTON*, kTaskKinds> m_task1_kind_toggles{};
    KOV::KC_GUI_LINEBOX* m_task2_value_box = nullptr;
    std::array<KOV::KC_TOGGLE_BUTTON*, kTaskKinds> m_task2_kind_toggles{};
    KOV::KC_GUI_LINEBOX* m_specials_box = nullptr;
    KOV::KC_GUI_LINEBOX* m_background_box = nullptr;
    std::string m_message;  ///< what the last save, load or Escape said; shown on the board

    KOV::KC_SPRITE* m_back = nullptr;
    KOV::KC_SPRITE* m_palette_back = nullptr;
    std::array<KOV::KC_SPRITE*, kTaskKinds> m_task_icons{};  ///< time, money, moves
    KOV::f32 m_left = 0;  ///< the panel's top-left corner on the screen
    KOV::f32 m_top = 0;
    KOV::KC_GUI_OBJECT* m_boxes = nullptr;  ///< parent of the five line boxes, for focus
    KOV::KC_FONT* m_font = nullptr;
    KOV::KC_LOCALIZATION_TABLE m_strings;  ///< the game's texts, read when the panel is made

private:
    KOV::KC_BUTTON* MakeButton(const char* picture, KOV::f32 x, KOV::f32 y);
    KOV::KC_TOGGLE_BUTTON* MakeToggle(KOV::f32 x, KOV::f32 y);
    KOV::KC_GUI_LINEBOX* MakeBox(KOV::f32 y);
    void DrawStatus(KOV::i32 layer, KOV::i32 max_layer);
    void WrapMessage();

    std::string m_wrapped;  ///< the message that m_message_lines were made from
    std::vector<std::string> m_message_lines;
    std::string m_layer_line;  ///< the layer line as last drawn, and the layers it shows
    KOV::i32 m_layer_shown[2] = {-1, -1};

    TEXTURE_REFS m_textures;  ///< repository references, given back with the owner
};
