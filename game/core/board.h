#pragma once
/// The board of the running level: its chips (owned), the deal, the level file, and (completed in
/// board_*.cpp) set-up, play, scoring, shuffle, hint, level end and drawing.

#include "core/chip.h"
#include "core/deal.h"
#include "core/hud.h"
#include "core/level_file.h"

#include <kov/fade.h>
#include <kov/matrix.h>

#include <string>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}
namespace KOV {
class KC_BASE;
class KC_BUTTON;
class KC_FONT;
class KC_SPRITE;
struct KC_TEXTURE;
}  // namespace KOV
class EDITOR_PANEL;
struct PLAYER_BONUS;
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

/// The removal flight every taken chip follows: a quadratic curve from where the chip rested
/// through one control point to one end point.
struct BEZIER_PATH {
    f32 m_duration = 0;
    f32 m_end_x = 0;
    f32 m_end_y = 0;
    f32 m_mid_x = 0;
    f32 m_mid_y = 0;

    /// One step of `step` seconds from start (x0, y0): advances `t`, clears `running` when the
    /// flight lands (a missing duration or a step past the end lands at the end point).
    KOV::KC_POINT Step(f32 x0, f32 y0, f32 step, f32& t, u8& running) const;
};

/// A linear tween of one float for the drop-in and drop-out.
struct DROP_TWEEN {
    u8 m_running = 0;
    f32 m_time = 0;
    f32 m_duration = 0;
    f32 m_to = 0;
    f32 m_from = 0;
    f32 m_value = 0;

    void Start(f32 from, f32 to, f32 duration);
    /// One step; a duration of 0 or less, or a step passing the end, ends on the end value.
    void Advance(f32 step);
};

/// Seconds taken off the fall of each later layer after a click during the drop-in (0 otherwise).
extern f32 g_drop_speed_up;
/// Seconds of the board's drop-in and drop-out; set by the game manager from fx_params.xml.
extern f32 g_show_level_time;
extern f32 g_hide_level_time;

/// Puts one colour on every vertex of a chip's face sprite.
void SetSpriteVertexColor(CHIP* chip, u32 argb);
/// Puts one colour on every vertex of a font's page sprite.
void SetSpriteVertexColor(KOV::KC_FONT* font, u32 argb);

/// The running level. Owns its chips; borrows the profile and the sprites it is given.
/// The `set` of tiles.xml's `tiles` element named `name`, or the first set when none has that name
/// (a profile may name a set the file no longer has); a null node when there is no set at all.
pugi::xml_node FindTileSet(const pugi::xml_node& tiles, const std::string& name);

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
    /// Reloads the effect parameters and the HUD's slot buttons, then reads a level by file name
    /// from the repository for `use` (ReadLevelFile); false (chips and settings unchanged, one line
    /// on stderr) when it is refused.
    bool ReadLevel(const std::string& file_name, LEVEL_USE use = LEVEL_TO_PLAY);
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
    bool m_deal_out_of_time = false;  ///< the last deal ran out of time and paired the rest in list order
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
    /// The game's board: the tile set `tile_set`, the HUD, the popup font, the marker, the shading
    /// and the dim overlay over the texture of `dark_layer` (borrowed). The two words are unused.
    MAHJONG_BOARD(const std::string& tile_set, PLAYER_PROFILE* profile, u32 unused_a, u32 unused_b,
                  KOV::KC_SPRITE* dark_layer);

    /// Reads tiles.xml: the geometry globals and the pictures of the named set.
    void LoadTileSet(const std::string& tile_set);
    /// Reads balance.xml for the running pack.
    void LoadBalance();
    /// Reads the board's part of fx_params.xml (and the HUD's flash settings).
    void LoadEffectParams();
    /// The same as ReadLevel to play.
    bool LoadLevel(const std::string& file_name);
    /// Starts the level read into the board; pack 0 keeps the current one, level 0 means 1.
    void StartLevel(i32 pack, i32 level);
    /// Reads the level file again and starts it with the current pack and level (restart).
    void LoadLevelAndStart(const std::string& file_name);

    /// One update of play; returns a BOARD_EVENT or 0.
    i32 Update();
    /// Opens or closes the pause menu, fades the dim overlay and pauses the clock.
    void ShowMenu(bool show);
    /// The developer keys (only with the constants' is_cheats_on); a BOARD_EVENT or 0.
    i32 HandleDebugKeys();
    /// Clock, hint timer and multiplier decay.
    void UpdateClock();
    /// Counts free matching pairs into m_available_pairs.
    i32 CountAvailablePairs();
    /// "MM:SS" of `seconds` (minutes grow past 99).
    static void FormatClock(f32 seconds, std::string& out);
    /// Writes `second` into m_clock_text and keeps which second it shows.
    void ShowClock(i64 second);

    /// Spends a full shuffle charge and starts the drop-out; false when nothing was spent.
    bool UseShuffleBonus();
    /// Runs the drop-out; after it, a pending shuffle re-deals and drops in. True when no drop-out runs.
    bool UpdateShuffle();
    /// Stores and returns whether the bonus slot is in place and enabled.
    i32 UpdateShuffleReady();
    /// Picks a free matching pair, special chips first.
    void FindHintPair();
    /// No hint pair, hint timer 0.
    void ClearHint();
    /// Fades the shading of blocked chips in (on) or out.
    void FadeShading(bool on);

    /// The goal test: no chip left, or (for a level that began with specials) no special left.
    bool IsLevelComplete();
    /// m_specials_total = special chips not in flight.
    void CountSpecialsLeft();
    /// Score, money, stars, experience, save; once per level.
    void FinishLevel();
    /// The level stops; every chip left flies off in list order with its end-of-level popup.
    void ScoreLeftoverChips();
    /// A bot's slot function: starts the removal flight of the chip passed as the argument.
    static i32 StartChipRemoval(uintptr_t chip);
    /// Whether a task of `kind` with `value` is met by the time, moves and score of a finish.
    static bool IsTaskMet(i32 kind, i32 value, i32 seconds, i32 moves, i32 score);
    /// Stars of a finish: 1, one more per task met (task 1 alone gives the second star too).
    i32 CountStars(i32 seconds, i32 score) const;

    /// Draws the board: layers, flights, popups (with `font`, may be null; `icon` beside them), overlay.
    void Draw(KOV::KC_FONT* font, KOV::KC_SPRITE* icon);
    /// Draws the HUD with `font`.
    void DrawHud(KOV::KC_FONT* font);
    /// The face tint of a chip in editor mode; white outside it.
    void SetEditorChipColor(CHIP* chip);
    /// The chips rise above the screen and fall in layer by layer.
    void StartDropIn();
    /// Per update while the drop-in runs.
    void UpdateDropIn();
    /// Every chip at its rest position.
    void SnapChipsToRest();
    /// All chips start sinking out of the screen.
    void StartDropOut();
    /// The layer fade starts hiding every layer but the special chips.
    void StartLayerFade();
    /// Advances the two board fades and the layer fade.
    void UpdateLayerFade();
    /// Steps the board's bots; finished ones are deleted.
    void UpdateBots();
    /// The shake of a blocked chip (only while no bot runs).
    void ShakeChip(CHIP* chip);
    /// Moves every chip when all stay inside the layout.
    void MoveAllChips(KOV::KC_POINT delta);
    /// Deletes every bot.
    void ClearBots();
    /// The points popup's colour `t` seconds into its life: fades in, holds, fades out.
    u32 PopupColour(f32 t) const;
    /// Where a chip's popup stands now: rising the popup height over its life.
    f32 PopupY(const CHIP& chip) const;

    /// Longest frame step the game logic takes in one update.
    static constexpr f32 kMaxLogicStep = 0.1f;

    u8 m_is_paused = 0;
    u8 m_is_running = 1;
    u8 m_is_finished = 0;       ///< FinishLevel ran for this level
    u8 m_has_special_goal = 0;  ///< the level began with special chips
    KOV::KC_FONT* m_font = nullptr;
    KOV::KC_SPRITE* m_shading_picture = nullptr;
    KOV::KC_SPRITE* m_dim_overlay = nullptr;
    KOV::KC_SPRITE* m_selection_marker = nullptr;
    KOV::KC_SPRITE* m_base_normal = nullptr;
    KOV::KC_SPRITE* m_base_bonus = nullptr;
    KOV::KC_SPRITE* m_base_special = nullptr;
    KOV::KC_SPRITE* m_shading_sprite = nullptr;
    KOV::KC_SPRITE* m_editor_free_sprite = nullptr;
    KOV::KC_SPRITE* m_editor_blocked_sprite = nullptr;
    GAME_HUD* m_hud = nullptr;
    std::vector<KOV::KC_BASE*> m_bots;  ///< owned
    std::vector<CHIP*> m_bot_chips;     ///< the chip each bot moves or removes

    f32 m_time_since_match = 0;
    f32 m_elapsed = 0;
    std::string m_clock_text = "00:00";
    i64 m_clock_second = 0;  // the whole second m_clock_text shows
    i32 m_pairs_removed = 0;
    i32 m_best_multiplier = 0;
    i32 m_multiplier_progress = 0;
    i32 m_available_pairs = 0;
    i32 m_is_shuffle_ready = 0;
    u8 m_is_shuffle_pending = 0;
    u8 m_is_delete_one = 0;
    u8 m_shading_toggle = 0;
    f32 m_hint_timer = 0;
    f32 m_hint_period = 0;

    i32 m_score_one = 0;
    i32 m_score_pair = 0;
    i32 m_score_one_spec = 0;
    i32 m_score_pair_spec = 0;
    i32 m_score_end_level = 0;
    i32 m_multi_bonus = 0;      ///< balance value x 10
    i32 m_multi_pair = 0;       ///< balance value x 10
    i32 m_multi_incr_ap = 0;    ///< balance value x 10
    i32 m_multi_time_decr = 0;  ///< tenths of a second

    f32 m_hide_speed = 0;
    f32 m_hide_layer_delay = 0;
    f32 m_show_speed = 0;
    f32 m_show_delay = 0;
    f32 m_show_level_speed_up = 0;
    i32 m_highlight_alpha = 0;
    f32 m_show_layers_delay = 0;
    f32 m_highlight_duration = 0;
    f32 m_darken_duration = 0;
    f32 m_border_alpha_duration = 0;
    f32 m_pts_delay_time = 0;
    f32 m_pts_fade_time = 0;
    i32 m_pts_height = 0;

    FADE_EFFECT m_fade;         ///< the dim overlay (pause) or the shading; one at a time
    FADE_EFFECT m_marker_fade;  ///< fade-in of the selection marker
    BEZIER_PATH m_flight;
    DROP_TWEEN m_drop_in;
    i32 m_drop_layer = 0;
    f32 m_drop_delay = 0;
    DROP_TWEEN m_drop_out;

    u8 m_is_layer_fade_running = 0;
    u8 m_are_layers_hidden = 0;
    i32 m_fade_layer = 0;
    u8 m_fade_alpha = 255;
    f32 m_fade_timer = 0;
    f32 m_fade_pause = 0;
    i32 m_fade_top_layer = 0;
    std::wstring m_continue_text;

    // --- Level editor (board_editor.cpp): on from construction until the level first starts --
    /// One update of the editor: cursor, painting and erasing, the panel's controls and keys.
    void UpdateEditor();
    /// Places a tile at (x, y) from the origin when that is a grid point strictly inside the layout;
    /// face 42 makes a tile whose face the deal chooses. False when nothing was placed.
    bool EditorPlaceChip(i32 layer, u8 bonus, u8 special, i32 face, f32 x, f32 y);
    /// The panel's per-update work: toggles, radio groups, line-box ticks and the palette.
    void UpdateEditorPanel();
    /// Saves the board as the level named in the panel (default.xml without a name).
    bool EditorSave();
    /// Reads the level named in the panel from disk; false when the name is empty, refused or missing.
    bool EditorLoad();
    /// Draws the cursor tile and the panel (the board's drawing shows neither).
    void DrawEditor();
    bool EditorIsCovered(const CHIP& chip) const;
    /// The names of the levels in the editor's folder, as the panel shows them (in its texts).
    std::string EditorListLevels() const;
    /// The file a level name saves to, inside the levels folder; false (and in `why` the strings
    /// table's key of the reason) when the name is not 1 to 64 letters, digits, "-" and "_".
    static bool EditorLevelPath(const std::string& name, std::string& path, std::string& why);
    /// The levels folder the editor saves into: XML/levels/ of the working folder.
    static std::string EditorLevelsFolder();

    EDITOR_PANEL* m_editor_panel = nullptr;  ///< owned, made by the first editor update
    f32 m_editor_last_x = -1;
    f32 m_editor_last_y = -1;
    u8 m_editor_special = 0;
    u8 m_editor_bonus = 0;
    i32 m_editor_face = 42;
    CHIP* m_editor_cursor = nullptr;  ///< owned, never in m_chips
    i32 m_editor_drag_layer = -1;
    bool m_editor_unsaved = false;      ///< changed since the last save or load
    bool m_editor_leave_asked = false;  ///< Escape asked once about unsaved changes

private:
    i32 EditorPlacementLayer(f32 mx, f32 my) const;
    void EditorMoveCursor(f32 mx, f32 my, i32 layer);
    void EditorReleaseCursor();
    bool EditorDragStep(u32 button, f32 mx, f32 my, i32 layer);
    void EditorPaint(f32 mx, f32 my, i32 layer);
    void EditorErase(f32 mx, f32 my, i32 layer);
    void EditorRemoveChip(CHIP* chip);
    void EditorControls();
    void EditorSetKind(u8 bonus, u8 special, const KOV::KC_BUTTON* button);
    void EditorPressEscape();
    void EditorFillFields();
    void EditorShowLevel();
    i32 EditorTargetMoves() const;
    void DestroyEditor();

private:
    static f32 LogicStep();
    static bool Released(u32 key);
    static void PlaySound(const char* name);
    static CHIP_TRAIL_SETTINGS TrailSettings();
    bool IsLevelOver() const { return m_is_running == 0 || m_is_finished != 0; }
    void DestroyPictures();
    void ResetPlayState();
    void FillBonuses(bool only_set);
    void MakeTileSprites(KOV::KC_TEXTURE* picture);
    bool UpdatePauseMenu();
    i32 UpdateAfterEnd();
    bool UpdateFlights(bool& chip_left);
    void DestroyChipAt(std::size_t index);
    bool PollBonusButton();
    bool PollSkillButton();
    bool IsMouseInLayout() const;
    void SetHovered(CHIP* chip);
    void StartHighlight(CHIP* chip, i32 to);
    CHIP* ScanHover();
    void EndHoverWhenLeft();
    i32 UpdateMouse();
    i32 Click(CHIP* blocked);
    void BeginRemoval(CHIP* chip);
    void RemoveSingleChip(CHIP* chip);
    i32 PairPoints(const CHIP& a, const CHIP& b, i32 multiplier) const;
    void AdvanceMultiplier(i32 m);
    void TakeMatchingPair(CHIP* selected, CHIP* hovered);
    void UpdateProgressBar();
    void RemoveSpecialChips();
    void FillAllBonuses();
    PLAYER_BONUS* ShuffleRecord() const;
    void ChargeShuffle();
    CHIP* FindHintPartner(const CHIP* a, bool special_only) const;
    void RecordStars(i32 stars);
    KOV::KC_SPRITE* BodyOf(const CHIP* chip) const;
    bool IsLayerFadeShown() const;
    void DrawChip(CHIP* chip, bool dropping);
    void DrawChipSprites(CHIP& chip, KOV::KC_SPRITE* body, bool highlight, KOV::KC_SPRITE* shade);
    static void DrawTrail(const CHIP& chip);
    void DrawPopup(const CHIP& chip, KOV::KC_FONT* font, KOV::KC_SPRITE* icon);
    void BeginDropIn(f32 from, f32 to, f32 duration);
    CHIP* DropReference(i32 layer) const;
    void UpdateDropOut();
    void StartLayersBack();
    void StopLayerFade();
    void StepLayerFade(f32 step);
    void AddBot(KOV::KC_BASE* bot, CHIP* chip);
    void RemoveBotAt(std::size_t index);
    void RemoveBotsOf(const CHIP* chip);

    std::vector<u8> m_pair_marks;              ///< scratch of CountAvailablePairs
    std::vector<KOV::KC_TEXTURE*> m_textures;  ///< repository references to give back
    KOV::KC_TEXTURE* m_tile_picture = nullptr;  ///< the current tile set's picture (in m_textures)
    bool m_owns_pictures = false;              ///< made by the game's constructor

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
