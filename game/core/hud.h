#pragma once
/// The head-up display of a running level: score, moves, the multiplier digit with its ring and
/// flash, the shuffle bonus's charge bar and full-bonus flash, the skill and bonus slots, and the
/// pause menu. The board owns its HUD and polls the slot buttons; the HUD owns every sprite, bar,
/// button and texture reference it makes.

#include "core/pause_menu.h"

#include "core/texture_refs.h"

#include <kov/types.h>

#include <vector>

namespace KOV {
class KC_BUTTON;
class KC_FONT;
class KC_GUI_ANIMATION_BAR;
class KC_SPRITE;
struct KC_TEXTURE;
}  // namespace KOV
struct PLAYER_BONUS;
class PLAYER_PROFILE;

/// One button slot: the skill slot serves ability 3 (shading), the bonus slot bonus 2 (shuffle).
struct HUD_SLOT {
    KOV::i32 m_id = 0;
    KOV::KC_SPRITE* m_icon = nullptr;
    KOV::KC_BUTTON* m_button = nullptr;
    bool m_is_flashing = false;
    KOV::f32 m_flash_timer = 0;
    KOV::i32 m_flash_count = 0;

    /// Starts the ready flash and puts the button back to normal, frame 0.
    void Reset();
    /// The icon stands at x = screen width - 60 and the button is not disabled.
    bool IsInPlace() const;
    /// Whether the slot has a button or an icon at all.
    bool Exists() const { return m_icon != nullptr || m_button != nullptr; }
};

/// The HUD of one board (one level and its restarts).
class GAME_HUD {
public:
    /// The frames of the multiplier digit strips: the digits of multipliers 1..20.
    static constexpr KOV::i32 kMultiplierFrames = 20;
    /// The shuffle bonus's id in the profile's bonus records.
    static constexpr KOV::i32 kShuffleBonusId = 2;

    GAME_HUD();
    ~GAME_HUD();
    GAME_HUD(const GAME_HUD&) = delete;
    GAME_HUD& operator=(const GAME_HUD&) = delete;

    /// Creates whatever is missing of the two slots' buttons and icons.
    void CreateSlotButtons();
    /// Puts the skill slot at (60, height - 70) and the bonus slot at (width - 60, height - 70).
    void PlaceSlotButtons();
    /// The bonus slot's button back to normal with frame 0, without a flash.
    void ResetBonusButton();

    KOV::i32 GetScore() const { return m_score; }
    /// Stores the score and its decimal text.
    void SetScore(KOV::i32 score);
    /// Stores max(m, 1); both digit strips show its digit, the digit of 20 above 20.
    void SetMultiplier(KOV::i32 m);
    /// Starts the multiplier flash from its first cycle.
    void StartMultiplierFlash();
    /// The ring's progress toward the next multiplier, in percent (clamped to 0..100).
    void SetMultiplierPercent(KOV::f32 percent);

    /// Advances both flashes by `dt` seconds.
    void Update(KOV::f32 dt);
    /// Draws the HUD with `font` (may be null: no texts); `profile` (may be null) gives the slot
    /// counts and the shuffle charge.
    void Draw(KOV::KC_FONT* font, KOV::i32 moves, PLAYER_PROFILE* profile);

    /// The charge bar's percentage for a profile: its shuffle record's charge over recover, 0 when
    /// there is no record or recover is 0 or less.
    static KOV::f32 ShufflePercent(const PLAYER_PROFILE* profile);

    KOV::i32 m_score = 0;
    KOV::i32 m_multiplier = 1;
    char m_score_text[40] = "0";
    KOV::f32 m_mult_percent = 0;

    KOV::u32 m_flash_colour = 0xFFFFFFFF;
    bool m_is_mult_flashing = false;
    KOV::f32 m_fade_time = 0;
    KOV::f32 m_fade_timer = 0;
    KOV::f32 m_delay_time = 0;
    KOV::f32 m_delay_timer = 0;
    KOV::i32 m_cycles_count = 0;
    KOV::i32 m_cycle = 0;
    KOV::f32 m_incr_to_scale = 0;
    KOV::f32 m_scale_dur = 0;
    KOV::f32 m_fade_durr = 0;
    KOV::f32 m_flash_delay = 0;
    KOV::i32 m_flash_count = 0;
    KOV::f32 m_slots_back_offset = 300;

    PAUSE_MENU m_pause_menu;
    KOV::KC_GUI_ANIMATION_BAR* m_bonus_bar = nullptr;
    KOV::KC_SPRITE* m_full_bonus_bar = nullptr;
    KOV::KC_SPRITE* m_slots_back = nullptr;
    KOV::KC_SPRITE* m_left_back = nullptr;
    KOV::KC_SPRITE* m_right_back = nullptr;
    KOV::KC_SPRITE* m_step_back = nullptr;
    KOV::KC_SPRITE* m_money_back = nullptr;
    KOV::KC_GUI_ANIMATION_BAR* m_mult_back = nullptr;
    KOV::KC_SPRITE* m_mult_numbers = nullptr;
    KOV::KC_SPRITE* m_mult_numbers_select = nullptr;
    KOV::KC_SPRITE* m_bonus_slot_back = nullptr;
    KOV::KC_SPRITE* m_skill_slot_back = nullptr;

    HUD_SLOT m_skill_slot;
    HUD_SLOT m_bonus_slot;

private:
    KOV::KC_SPRITE* MakeSprite(const char* picture, KOV::KC_POINT at);
    KOV::KC_SPRITE* MakeDigitStrip(const char* picture, KOV::u32 colour);
    void UpdateBonusFlash(KOV::f32 dt);
    void UpdateMultiplierFlash(KOV::f32 dt);
    void DrawTexts(KOV::KC_FONT* font, KOV::i32 moves);
    void DrawMultiplierDigit();
    void DrawSlotsBack();
    void DrawSlotBacks(const PLAYER_PROFILE* profile);
    void DrawFullBonusFlash();

    TEXTURE_REFS m_textures;  ///< repository references, given back with the owner
};
