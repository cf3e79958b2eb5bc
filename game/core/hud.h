#pragma once
/// The head-up display of a running level, as far as the board talks to it: score, multiplier and
/// its flash, the multiplier ring's percentage, the skill and bonus slots, and the pause menu.
/// The board owns its HUD; the HUD owns its slot buttons and icons.

#include "core/pause_menu.h"

#include <kov/types.h>

namespace KOV {
class KC_BUTTON;
class KC_FONT;
class KC_SPRITE;
}  // namespace KOV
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
    /// Stores max(m, 1).
    void SetMultiplier(KOV::i32 m);
    /// Starts the multiplier flash from its first cycle.
    void StartMultiplierFlash();
    /// The ring's progress toward the next multiplier, in percent (clamped to 0..100).
    void SetMultiplierPercent(KOV::f32 percent);

    /// Advances both flashes by `dt` seconds.
    void Update(KOV::f32 dt);
    /// Draws the slots' buttons and icons, the score and the moves.
    void Draw(KOV::KC_FONT* font, KOV::i32 moves, PLAYER_PROFILE* profile);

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

    HUD_SLOT m_skill_slot;
    HUD_SLOT m_bonus_slot;
    PAUSE_MENU m_pause_menu;

private:
    void UpdateBonusFlash(KOV::f32 dt);
    void UpdateMultiplierFlash(KOV::f32 dt);
};
