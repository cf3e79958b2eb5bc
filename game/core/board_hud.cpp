// The part of the HUD and the pause menu that the board drives: score, multiplier and its flash,
// the two slots with their buttons, and the menu's open and close requests.

#include "core/hud.h"
#include "core/sound_bank.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <algorithm>
#include <cstdio>

using namespace KOV;

namespace {

// Button and icon are created only where the slot has none, so a second call changes the id but
// keeps the pictures already there.
void MakeSlot(HUD_SLOT& slot, i32 id, const char* button, const char* icon) {
    slot.m_id = id;
    if (slot.m_button == nullptr)
        slot.m_button = new KC_BUTTON(GetTextureByName(button), nullptr, HIT_CIRCLE, 0, 0);
    if (slot.m_icon == nullptr) slot.m_icon = new KC_SPRITE(GetTextureByName(icon), nullptr);
}

void PlaceSlot(HUD_SLOT& slot, f32 x, f32 y) {
    if (!slot.Exists()) return;
    if (slot.m_button != nullptr) slot.m_button->SetPosition(x, y);
    if (slot.m_icon != nullptr) slot.m_icon->SetPosition(x, y);
}

// The pointers go back to null so that DrawSlot skips the slot and MakeSlot would build it anew.
void DestroySlot(HUD_SLOT& slot) {
    if (slot.m_button != nullptr) slot.m_button->Destroy();
    if (slot.m_icon != nullptr) slot.m_icon->Destroy();
    slot.m_button = nullptr;
    slot.m_icon = nullptr;
}

void DrawSlot(const HUD_SLOT& slot) {
    if (slot.m_button != nullptr) slot.m_button->m_sprite->DrawLocal();
    if (slot.m_icon != nullptr) slot.m_icon->DrawLocal();
}

}  // namespace

PAUSE_MENU_RESULT PAUSE_MENU::Update() {
    if (g_input == nullptr) return PAUSE_MENU_NOTHING;
    // Only a request is returned here; ShowMenu() on the board carries it out. Escape is tested
    // before the click, so it wins when both are released in the same update.
    if (g_input->m_keys[KEY_ESCAPE] == KEY_STATE_RELEASED) {
        SOUND_BANK::Play("button_click.ogg");
        return PAUSE_MENU_OPEN;
    }
    if (!m_is_open) return PAUSE_MENU_NOTHING;
    return g_input->m_keys[KEY_LBUTTON] == KEY_STATE_RELEASED ? PAUSE_MENU_CLOSE : PAUSE_MENU_NOTHING;
}

void HUD_SLOT::Reset() {
    // Both counters start from zero, so a flash already running begins again with its full number
    // of repeats.
    m_is_flashing = true;
    m_flash_timer = 0;
    m_flash_count = 0;
    if (m_button != nullptr) m_button->SetNormal();
}

bool HUD_SLOT::IsInPlace() const {
    if (m_icon == nullptr || m_button == nullptr) return false;
    // PlaceSlotButtons() puts the bonus slot at this same width - 60, a whole number, which is why
    // an exact comparison of floats can hold. Change both together.
    return m_icon->GetPosition().x == static_cast<f32>(g_engine->m_width - 60) &&
           m_button->m_state != BUTTON_DISABLED;
}

GAME_HUD::GAME_HUD() {
    CreateSlotButtons();
}

GAME_HUD::~GAME_HUD() {
    DestroySlot(m_skill_slot);
    DestroySlot(m_bonus_slot);
}

void GAME_HUD::CreateSlotButtons() {
    MakeSlot(m_skill_slot, 3, "Skill_01_small.png", "Skill3_s.png");
    MakeSlot(m_bonus_slot, 2, "Bonus_01_small.png", "Bonus1_2s.png");
}

void GAME_HUD::PlaceSlotButtons() {
    const f32 y = static_cast<f32>(g_engine->m_height - 70);
    PlaceSlot(m_skill_slot, 60, y);
    PlaceSlot(m_bonus_slot, static_cast<f32>(g_engine->m_width - 60), y);
}

void GAME_HUD::ResetBonusButton() {
    if (m_bonus_slot.m_button != nullptr) m_bonus_slot.m_button->SetNormal();
}

void GAME_HUD::SetScore(i32 score) {
    m_score = score;
    std::snprintf(m_score_text, sizeof m_score_text, "%d", score);
}

void GAME_HUD::SetMultiplier(i32 m) {
    // The multiplier never drops below 1, since points are multiplied by it.
    m_multiplier = std::max(m, 1);
}

void GAME_HUD::StartMultiplierFlash() {
    m_fade_timer = 0;
    m_delay_timer = 0;
    m_cycle = 0;
    m_is_mult_flashing = true;
}

void GAME_HUD::SetMultiplierPercent(f32 percent) {
    // UpdateProgressBar() can pass a value below 0 or above 100 when the progress lies outside the
    // current step.
    m_mult_percent = std::clamp(percent, 0.0f, 100.0f);
}

void GAME_HUD::Update(f32 dt) {
    UpdateBonusFlash(dt);
    UpdateMultiplierFlash(dt);
}

void GAME_HUD::UpdateBonusFlash(f32 dt) {
    HUD_SLOT& slot = m_bonus_slot;
    if (!slot.m_is_flashing) return;
    slot.m_flash_timer += dt;
    // One flash lasts for the three durations together: 0.2, 0.3 and 0.5 seconds make one flash a
    // second, and a count of 3 ends it after three.
    if (slot.m_flash_timer < m_scale_dur + m_fade_durr + m_flash_delay) return;
    ++slot.m_flash_count;
    slot.m_flash_timer = 0;
    if (slot.m_flash_count >= m_flash_count) slot.m_is_flashing = false;
}

void GAME_HUD::UpdateMultiplierFlash(f32 dt) {
    if (!m_is_mult_flashing) return;
    const f32 f = m_fade_time;
    const f32 d = m_delay_time;
    // A negative alpha marks the steps that leave the colour alone: the two waits and the change
    // of cycle.
    f32 alpha = -1;
    // The two timers also serve as the state. The fade timer runs to f (in) and later to 2f (out),
    // the delay timer to d and later to 2d. With f = 0.5, a fade timer of 0.25 gives alpha 127 on
    // the way in, and 0.75 gives 127 on the way out.
    if (m_fade_timer <= f) {
        m_fade_timer += dt;
        alpha = f > 0 ? std::min(m_fade_timer / f * 255.0f, 255.0f) : 255.0f;
    } else if (m_delay_timer < d) {
        m_delay_timer += dt;
    } else if (m_fade_timer <= 2 * f) {
        m_fade_timer += dt;
        // Reaching this branch takes a fade timer above f and at most 2f, so f cannot be zero in
        // the division.
        alpha = std::max((1.0f - (m_fade_timer - f) / f) * 255.0f, 0.0f);
    } else if (m_delay_timer < 2 * d) {
        m_delay_timer += dt;
    } else if (m_cycle < m_cycles_count - 1) {
        ++m_cycle;
        m_fade_timer = 0;
        m_delay_timer = 0;
    } else {
        m_is_mult_flashing = false;
    }
    // Only the top byte is replaced: alpha 127 turns 0xFF00FF00 into 0x7F00FF00.
    if (alpha >= 0) m_flash_colour = (m_flash_colour & 0x00FFFFFFu) | (static_cast<u32>(alpha) << 24);
}

void GAME_HUD::Draw(KC_FONT* font, i32 moves, PLAYER_PROFILE* /*profile*/) {
    DrawSlot(m_skill_slot);
    DrawSlot(m_bonus_slot);
    if (font == nullptr) return;
    font->DrawText(g_engine->m_width / 2, 20, m_score_text);
    char text[16];
    std::snprintf(text, sizeof text, "%d", moves);
    font->DrawText(g_engine->m_width / 2, 50, text);
}
