#pragma once
/// The board of the running level: its chips (owned), the deal, the level file, and (completed in
/// board_*.cpp) set-up, play, scoring, shuffle, hint, level end and drawing.

#include "core/chip.h"
#include "core/deal.h"
#include "core/level_file.h"

#include <string>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}
namespace KOV {
class KC_SPRITE;
}
class PLAYER_PROFILE;

/// What `MAHJONG_BOARD::Update` reports to the play screen.
enum BOARD_EVENT : i32 {
    BOARD_EVENT_NONE = 0,
    BOARD_EVENT_PAIR_REMOVED = 100501,
    BOARD_EVENT_BONUS_USED = 100502,
    BOARD_EVENT_SHADING_TOGGLED = 100503,
    BOARD_EVENT_LEVEL_WON = 100504,
    BOARD_EVENT_NO_MOVES = 100505,
    BOARD_EVENT_NO_MOVES_SHUFFLE_READY = 100506,
    BOARD_EVENT_BOARD_CLEARED = 100507,
};

/// The running level. Owns its chips; borrows the profile and the sprites it is given.
class MAHJONG_BOARD {
public:
    /// A bare board: no pictures, no HUD, origin (0, 0), editor mode on. Tools and tests use it;
    /// the game's constructor (board set-up) loads the tile set and the HUD on top of this.
    MAHJONG_BOARD();
    ~MAHJONG_BOARD();
    MAHJONG_BOARD(const MAHJONG_BOARD&) = delete;
    MAHJONG_BOARD& operator=(const MAHJONG_BOARD&) = delete;

    // --- Chips, free test and draw order ---------------------------------------------------
    /// The free test of one chip against a list; stores and returns the result.
    bool UpdateChipFree(CHIP* chip, const std::vector<CHIP*>& chips);
    /// The free test of every present chip of the board against the board's list.
    void UpdateFreeChips();
    /// Sorts `chips` (null: the board's list) by layer (1 up, -1 down) and optionally by distance.
    void SortChips(i32 order, bool by_distance, std::vector<CHIP*>* chips = nullptr);
    /// Deletes every chip and clears every pointer into them.
    void DestroyChips();
    /// Clears every pointer into the chip list (hover, selection, hint, special list, deal order).
    void ClearChipReferences();

    // --- The deal ------------------------------------------------------------------------------
    /// Decides which marked chips stay special; false when fewer are marked than the level keeps.
    bool ChooseSpecialChips();
    /// Gives a and b matching faces; 0 on success, -1 when both are fixed and do not match.
    i32 DealPair(CHIP* a, CHIP* b);
    /// The level deal (not forced) or the shuffle's re-deal (forced); says how it went.
    DEAL_OUTCOME ShuffleChips(bool forced);

    // --- Level files ---------------------------------------------------------------------------
    /// Reads a level by file name from the repository; false (board unchanged) when it is missing
    /// or invalid. The effect parameters and HUD slot buttons are the caller's to refresh.
    bool ReadLevel(const std::string& file_name);
    /// Reads a level from a parsed document; `file_name` gives the pack and names the file in
    /// messages. False (board unchanged, message on stderr) when the level is invalid.
    bool ReadLevelFrom(const pugi::xml_document& doc, const std::string& file_name);
    /// Writes the chips and the editor's fields as a level file; false when it cannot be written.
    bool WriteLevel(const std::string& path) const;

    // --- State of chips, deal and level file -----------------------------------------------
    std::vector<CHIP*> m_chips;          ///< in draw order, owned
    std::vector<CHIP*> m_special_chips;  ///< the chips marked special in the level file (borrowed)
    KOV::KC_SPRITE* m_face_atlas = nullptr;
    i32 m_specials_total = 0;
    i32 m_special_pairs = 0;
    u8 m_suit_digits = 1;
    u8 m_suit_dots = 1;
    u8 m_suit_bamboo = 1;
    u8 m_suit_dragons = 1;
    u8 m_suit_winds = 1;
    u8 m_suit_seasons = 1;
    u8 m_suit_flowers = 1;
    i32 m_max_layer = 0;
    i32 m_editor_layer = 0;
    i32 m_pack = 0;
    i32 m_level = 0;
    EXTRA_TASK_KIND m_task1_kind = EXTRA_TASK_NONE;
    i32 m_task1_value = 0;
    EXTRA_TASK_KIND m_task2_kind = EXTRA_TASK_NONE;
    i32 m_task2_value = 0;
    f32 m_origin_x = 0;
    f32 m_origin_y = 0;
    u8 m_is_editor = 1;
    i32 m_target_moves = 10;
    LEVEL_EDITOR_FIELDS m_editor_fields;  ///< what the editor's panel holds, for WriteLevel
    /// The pairs of the last deal in the order it took them off the working board.
    std::vector<std::pair<CHIP*, CHIP*>> m_deal_order;
    DEAL_OUTCOME m_deal_outcome = DEAL_NOT_DEALT;  ///< how the last deal went
    i32 m_deal_undone = 0;        ///< pairs the last deal's search took back
    bool m_deal_fell_back = false;  ///< the last deal paired a chip that was still covered
    /// Off only to compare with (or diagnose) the plain greedy passes the game first shipped with.
    bool m_deal_search = true;
    bool m_deal_quiet = false;  ///< the outcome is not logged (tools that deal many times)
    /// Logical screen size used by the draw order's far point.
    f32 m_screen_width = 1024;
    f32 m_screen_height = 768;

    // --- Play state referring to chips (cleared when the chips are replaced) -------------------
    CHIP* m_hovered = nullptr;
    CHIP* m_selected = nullptr;
    CHIP* m_hint_a = nullptr;
    CHIP* m_hint_b = nullptr;
    PLAYER_PROFILE* m_profile = nullptr;

    // --- Set-up, play, scoring, shuffle, hint, level end, drawing (board_*.cpp) -----------------
    // Add members here. ClearChipReferences (board.cpp) must also drop what holds chip pointers.

private:
    u8* SuitFlag(i32 suit);
    bool AnySuitEnabled() const;
    void ApplyLevel(const LEVEL_FILE& level, const std::string& file_name);
    // The deal's phases (deal.cpp).
    DEAL_OUTCOME Deal(bool forced);
    bool DealSpecials(std::vector<CHIP*>& working, std::vector<CHIP*>& dealt, i32& pairs);
    DEAL_OUTCOME DealRest(std::vector<CHIP*>& working, std::vector<CHIP*>& dealt);
    bool DealRestLiteral(std::vector<CHIP*>& working, std::vector<CHIP*>& dealt);
    TILE_FACE DrawFace();
};
