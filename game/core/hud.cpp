// The in-game HUD: pictures from the repository, positions from the constants, and two flashes
// advanced by the frame time. Every phase of length 0 or less completes at once.

#include "core/hud.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/player_profile.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/progress.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <algorithm>
#include <cstdio>

using namespace KOV;

namespace {

// Puts the play-time overlay on the screen from pictures, timers and the numbers its owner hands
// in. The constructor creates the panels, bars and slots, and the drawing code relies on that by
// using panels and bars without a null test. The setters prepare the score text and the digit
// frames in advance, Update moves the timers of two independent flashes, and Draw turns those
// timers into scale, alpha and place. Draw works from back to front, and its later steps read
// positions that earlier ones have set, so the order of its calls matters.
constexpr u32 kOpaqueWhite = 0xFFFFFFFFu;
constexpr f32 kSlotsBackBelow = 150;  // how far the slot backs reach below the screen

// Replaces the top byte of the colour and keeps the other three. The clamp comes before the cast
// because a float outside the range of u32 has no defined conversion, and callers do pass values
// past both ends. An alpha of 127.5 becomes 127, so white gives 0x7FFFFFFF.
u32 WithAlpha(u32 colour, f32 alpha) {
    const u32 a = static_cast<u32>(std::clamp(alpha, 0.0f, 255.0f));
    return (colour & 0x00FFFFFFu) | (a << 24);
}

void PlaceSlot(HUD_SLOT& slot, f32 x, f32 y) {
    if (slot.m_button != nullptr) slot.m_button->SetPosition(x, y);
    if (slot.m_icon != nullptr) slot.m_icon->SetPosition(x, y);
}

// The pointers are nulled because CreateSlotButtons fills only null ones; a slot destroyed here
// can be created again.
void DestroySlot(HUD_SLOT& slot) {
    delete slot.m_button;
    delete slot.m_icon;
    slot.m_button = nullptr;
    slot.m_icon = nullptr;
}

// The button moves to `at` for good (its hit test follows); the icon is drawn there only.
void DrawSlot(HUD_SLOT& slot, KC_POINT at) {
    if (!slot.Exists()) return;
    // The fraction is cut off, so 100.75 becomes 100 and the button and its icon land on the same
    // whole coordinates.
    const f32 x = static_cast<f32>(static_cast<i32>(at.x));
    const f32 y = static_cast<f32>(static_cast<i32>(at.y));
    if (slot.m_button != nullptr) {
        slot.m_button->SetPosition(x, y);
        slot.m_button->m_sprite->DrawLocal();
    }
    if (slot.m_icon != nullptr) slot.m_icon->DrawAt(x, y, 0, 1);
}

}  // namespace

// Timer and count go back to 0 together, so a flash already under way starts over with its full
// number of rounds.
void HUD_SLOT::Reset() {
    m_is_flashing = true;
    m_flash_timer = 0;
    m_flash_count = 0;
    if (m_button != nullptr) m_button->SetNormal();
}

bool HUD_SLOT::IsInPlace() const {
    if (m_icon == nullptr || m_button == nullptr) return false;
    // Comparing floats for equality works here because PlaceSlotButtons computes the same integer
    // width - 60 before its cast. After a change of screen width this is false until the slots are
    // placed again.
    return m_icon->GetPosition().x == static_cast<f32>(g_engine->m_width - 60) &&
           m_button->m_state != BUTTON_DISABLED;
}

// The digit strips start at frame 0, which is the digit 1, in step with m_multiplier. The slots
// are created but get no position; PlaceSlotButtons does that.
GAME_HUD::GAME_HUD() {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    // No position is set here, as Draw gives the bar one on each frame before drawing it.
    m_bonus_bar = new KC_GUI_ANIMATION_BAR(m_textures.Take("Bonus_progres.png"));
    m_full_bonus_bar = MakeSprite("full_bonus_pbar.png", c.pos_circular_bar);
    SetScore(0);
    m_multiplier = 1;
    m_slots_back = MakeSprite("Slots_back.png", {0, 0});
    m_slots_back_offset = 300;
    m_left_back = MakeSprite("Left_back.png", c.pos_left_back);
    m_right_back = MakeSprite("Right_back.png", c.pos_right_back);
    m_step_back = MakeSprite("Step_back.png", c.pos_step_back);
    m_money_back = MakeSprite("Money.png", c.pos_money);
    m_mult_back = new KC_GUI_ANIMATION_BAR(m_textures.Take("mult_back.png"));
    // DrawMultiplierDigit reads this position back from the ring, so the digit follows wherever
    // the ring is put.
    m_mult_back->SetPosition(c.pos_mult_back.x, c.pos_mult_back.y);
    m_mult_numbers = MakeDigitStrip("Multiplier_numbers.png", c.color_LeftPanel_Btns.Argb());
    m_mult_numbers_select = MakeDigitStrip("Multiplier_numbers_select.png", kOpaqueWhite);
    m_flash_colour = kOpaqueWhite;
    m_bonus_slot_back = MakeSprite("Bonus_Slot1.png", c.pos_bonus_slot);
    m_skill_slot_back = MakeSprite("Skill_Slot1.png", c.pos_skill_slot);
    CreateSlotButtons();
}

// The sprites, bars and buttons go in the body, and m_textures is destroyed after it, so the
// textures are still held while their users are deleted.
GAME_HUD::~GAME_HUD() {
    DestroySlot(m_skill_slot);
    DestroySlot(m_bonus_slot);
    delete m_bonus_bar;
    delete m_mult_back;
    for (KC_SPRITE* sprite :
         {m_full_bonus_bar, m_slots_back, m_left_back, m_right_back, m_step_back, m_money_back,
          m_mult_numbers, m_mult_numbers_select, m_bonus_slot_back, m_skill_slot_back})
        delete sprite;
}

KC_SPRITE* GAME_HUD::MakeSprite(const char* picture, KC_POINT at) {
    auto* sprite = new KC_SPRITE(m_textures.Take(picture));
    sprite->SetPosition(at.x, at.y);
    return sprite;
}

KC_SPRITE* GAME_HUD::MakeDigitStrip(const char* picture, u32 colour) {
    auto* sprite = new KC_SPRITE(m_textures.Take(picture));
    // Size and pivot are those of one frame, not of the whole strip: a strip 800 wide gives frames
    // of 40 with the pivot at 20.
    const f32 w = static_cast<f32>(sprite->m_width / kMultiplierFrames);
    const f32 h = static_cast<f32>(sprite->m_height);
    sprite->SetQuadSize(w, h);
    sprite->m_placement->m_pivot_x = w * 0.5f;
    sprite->m_placement->m_pivot_y = h * 0.5f;
    sprite->SetFrame(kMultiplierFrames, 1, 0);
    sprite->SetColor(colour);
    return sprite;
}

// Can be called repeatedly: an existing button or icon is kept, and a texture is taken only for a
// missing one.
void GAME_HUD::CreateSlotButtons() {
    const auto make = [this](HUD_SLOT& slot, i32 id, const char* button, const char* icon) {
        slot.m_id = id;
        if (slot.m_button == nullptr)
            slot.m_button = new KC_BUTTON(m_textures.Take(button), nullptr, HIT_CIRCLE, 0, 0);
        if (slot.m_icon == nullptr) slot.m_icon = new KC_SPRITE(m_textures.Take(icon));
    };
    make(m_skill_slot, 3, "Skill_01_small.png", "Skill3_s.png");
    make(m_bonus_slot, kShuffleBonusId, "Bonus_01_small.png", "Bonus1_2s.png");
}

// On a 1024 by 768 screen the skill slot goes to (60, 698) and the bonus slot to (964, 698).
// DrawSlot later moves the buttons to the positions from the constants, while the icons keep this
// one, which IsInPlace checks.
void GAME_HUD::PlaceSlotButtons() {
    const f32 y = static_cast<f32>(g_engine->m_height - 70);
    PlaceSlot(m_skill_slot, 60, y);
    PlaceSlot(m_bonus_slot, static_cast<f32>(g_engine->m_width - 60), y);
}

// A flash in progress goes on, since its flag and timer are not touched.
void GAME_HUD::ResetBonusButton() {
    if (m_bonus_slot.m_button != nullptr) m_bonus_slot.m_button->SetNormal();
}

// DrawTexts prints the stored text, so writing m_score directly would leave the old number on the
// screen. The longest i32 takes 11 characters and fits the buffer easily.
void GAME_HUD::SetScore(i32 score) {
    m_score = score;
    std::snprintf(m_score_text, sizeof m_score_text, "%d", score);
}

void GAME_HUD::SetMultiplier(i32 m) {
    m_multiplier = std::max(m, 1);
    // Above 20 there is no digit of its own: the strip keeps showing 20.
    const i32 frame = std::min(m_multiplier, kMultiplierFrames) - 1;
    // Both strips change together so that the digit stays the same when a flash switches from one
    // to the other. A multiplier of 7 selects frame 6, and 25 selects frame 19.
    for (KC_SPRITE* strip : {m_mult_numbers, m_mult_numbers_select})
        if (strip != nullptr) strip->SetFrame(kMultiplierFrames, 1, frame);
}

void GAME_HUD::StartMultiplierFlash() {
    m_fade_timer = 0;
    m_delay_timer = 0;
    m_cycle = 0;
    m_is_mult_flashing = true;
}

void GAME_HUD::SetMultiplierPercent(f32 percent) {
    m_mult_percent = std::clamp(percent, 0.0f, 100.0f);
    if (m_mult_back != nullptr) m_mult_back->SetPercent(m_mult_percent);
}

// The two flashes share no fields, despite similar names: m_fade_durr and m_flash_delay time the
// bonus flash, m_fade_time and m_delay_time the multiplier flash.
void GAME_HUD::Update(f32 dt) {
    UpdateBonusFlash(dt);
    UpdateMultiplierFlash(dt);
}

void GAME_HUD::UpdateBonusFlash(f32 dt) {
    HUD_SLOT& slot = m_bonus_slot;
    if (!slot.m_is_flashing) return;
    slot.m_flash_timer += dt;
    // A round lasts growth, fade and rest together: 0.5, 0.25 and 0.25 make 1 second. The timer
    // restarts from 0 and not from the excess, so a round can run up to one frame longer.
    if (slot.m_flash_timer < m_scale_dur + m_fade_durr + m_flash_delay) return;
    ++slot.m_flash_count;
    slot.m_flash_timer = 0;
    if (m_full_bonus_bar != nullptr) {
        // DrawFullBonusFlash leaves the sprite enlarged and faded, so size and alpha are restored
        // before the next round.
        m_full_bonus_bar->m_placement->m_scale_x = 1;
        m_full_bonus_bar->m_placement->m_scale_y = 1;
        m_full_bonus_bar->SetColor(kOpaqueWhite);
    }
    // The slot's count is of rounds done, the HUD's of rounds wanted. The test follows the
    // increment, so a wanted count of 0 still gives one round.
    if (slot.m_flash_count >= m_flash_count) slot.m_is_flashing = false;
}

// One cycle: fade in, hold, fade out, hold; exactly one phase runs per update.
void GAME_HUD::UpdateMultiplierFlash(f32 dt) {
    if (!m_is_mult_flashing) return;
    const f32 f = m_fade_time;
    const f32 d = m_delay_time;
    // t runs through both fades, from 0 past 2f, and u through both holds, from 0 to 2d. Testing
    // them in turn finds the phase without a separate state field.
    f32& t = m_fade_timer;
    f32& u = m_delay_timer;
    // The test includes equality so that t ends beyond f. With f of 1 and dt of 0.25, a fifth
    // update takes t to 1.25; the alpha of 318.75 is clamped to 255, and the fade out later goes
    // on from 1.25.
    if (t <= f) {
        t += dt;
        m_flash_colour = WithAlpha(m_flash_colour, f > 0 ? t / f * 255.0f : 255.0f);
    } else if (u < d) {
        u += dt;
    } else if (t <= 2 * f) {
        t += dt;  // f > 0 here: t > f and t <= 2f
        m_flash_colour = WithAlpha(m_flash_colour, (1.0f - (t - f) / f) * 255.0f);
    } else if (u < 2 * d) {
        u += dt;
    } else if (m_cycle < m_cycles_count - 1) {
        ++m_cycle;
        t = 0;
        u = 0;
    } else {
        m_is_mult_flashing = false;
    }
}

f32 GAME_HUD::ShufflePercent(const PLAYER_PROFILE* profile) {
    if (profile == nullptr) return 0;
    const auto record = std::find_if(profile->m_bonuses.begin(), profile->m_bonuses.end(),
                                     [](const PLAYER_BONUS& b) { return b.id == kShuffleBonusId; });
    // A missing record is caught before it is read, and a recover of 0 before it divides. A charge
    // of 15 with a recover of 60 gives 25.
    if (record == profile->m_bonuses.end() || record->recover <= 0) return 0;
    return static_cast<f32>(record->charge) / static_cast<f32>(record->recover) * 100.0f;
}

void GAME_HUD::Draw(KC_FONT* font, i32 moves, PLAYER_PROFILE* profile) {
    for (KC_SPRITE* back : {m_left_back, m_right_back, m_money_back, m_step_back}) back->Draw();
    m_mult_back->DrawTree();
    DrawTexts(font, moves);
    DrawMultiplierDigit();
    DrawSlotsBack();
    DrawSlotBacks(profile);
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    DrawSlot(m_skill_slot, c.pos_btn_skill);
    DrawSlot(m_bonus_slot, c.pos_btn_bonus);
    m_bonus_bar->SetPercent(ShufflePercent(profile));
    m_bonus_bar->SetPosition(c.pos_circular_bar.x, c.pos_circular_bar.y);
    m_bonus_bar->DrawTree();
    // Must follow SetPosition on the charge bar, whose placement it copies.
    DrawFullBonusFlash();
    m_pause_menu.Draw();
}

// The HUD leaves the font's alignment alone: during play it is the centre.
void GAME_HUD::DrawTexts(KC_FONT* font, i32 moves) {
    if (font == nullptr) return;
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    const u32 colour = c.color_GameProc_StepsMoney.Argb();
    // The texts are offset from their panels, so moving a panel takes its text along.
    const KC_POINT money = m_money_back->GetPosition();
    SetSpriteVertexColor(font, colour);
    font->DrawText(static_cast<i32>(money.x + c.pos_text_money_ingame.x),
                   static_cast<i32>(money.y + c.pos_text_money_ingame.y), m_score_text);
    SetSpriteVertexColor(font, colour);
    const KC_POINT steps = m_step_back->GetPosition();
    font->PrintAtW(KC_POINT(steps.x + c.pos_text_steps.x, steps.y + c.pos_text_steps.y), L"%i", moves);
}

void GAME_HUD::DrawMultiplierDigit() {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    const f32 x = m_mult_back->m_placement->m_x + c.pos_text_mult.x;
    const f32 y = m_mult_back->m_placement->m_y + c.pos_text_mult.y;
    // Only one strip is drawn at a time, so no plain digit stands behind the flashing one while it
    // is faded.
    if (m_is_mult_flashing) {
        m_mult_numbers_select->SetColor(m_flash_colour);
        m_mult_numbers_select->DrawAt(x, y, 0, 1);
    } else {
        m_mult_numbers->DrawAt(x, y, 0, 1);
    }
}

// Two copies in the bottom corners, the right one mirrored; the offset slides them outwards.
void GAME_HUD::DrawSlotsBack() {
    const f32 o = m_slots_back_offset;
    const f32 y = static_cast<f32>(g_engine->m_height) + kSlotsBackBelow;
    // One sprite serves both corners, so anchor and UV are set before each draw; otherwise the
    // left copy would keep the mirrored UV of the last frame.
    m_slots_back->SetAnchor(ALIGN_BOTTOM_LEFT, 0, 0);
    m_slots_back->SetUV(0, 0, 1, 1);
    m_slots_back->DrawAt(-o, y, 0, 1);
    m_slots_back->SetAnchor(ALIGN_BOTTOM_RIGHT, 0, 0);
    m_slots_back->SetUV(1, 0, 0, 1);
    // With a width of 1024 and an offset of 300 the copies stand at x = -300 and x = 1324; at
    // offset 0 they meet the screen edges.
    m_slots_back->DrawAt(static_cast<f32>(g_engine->m_width) + o, y, 0, 1);
}

void GAME_HUD::DrawSlotBacks(const PLAYER_PROFILE* profile) {
    if (profile == nullptr) return;
    const i32 skills = std::clamp(profile->m_ability_slots, 0, SLOT_COUNT);
    const i32 bonuses = std::clamp(profile->m_bonus_slots, 0, SLOT_COUNT);
    for (i32 i = 0; i < skills; ++i) m_skill_slot_back->Draw();
    for (i32 i = 0; i < bonuses; ++i) m_bonus_slot_back->Draw();
}

// Grows, then fades, then rests until the next flash; a phase of no length is skipped.
void GAME_HUD::DrawFullBonusFlash() {
    if (!m_bonus_slot.m_is_flashing) return;
    const f32 t = m_bonus_slot.m_flash_timer;
    KC_PLACEMENT& p = *m_full_bonus_bar->m_placement;
    if (t <= m_scale_dur && m_scale_dur > 0) {
        // The scale rises linearly from m_incr_to_scale. With 0.25 and a duration of 1 second it
        // goes from 0.25 to 0.25 + 1 / 1.25 = 1.05.
        const f32 scale = m_incr_to_scale + t / ((1 + m_incr_to_scale) * m_scale_dur);
        p.m_scale_x = scale;
        p.m_scale_y = scale;
    } else if (t > m_scale_dur && t <= m_scale_dur + m_fade_durr && m_fade_durr > 0) {
        // With a growth of 1 second and a fade of 0.5, t = 1.25 is half way and gives alpha 127.
        // During the rest neither branch runs, and the sprite keeps its last alpha until
        // UpdateBonusFlash restores it.
        m_full_bonus_bar->SetColor(WithAlpha(kOpaqueWhite, (1 - (t - m_scale_dur) / m_fade_durr) * 255.0f));
    }
    const KC_POINT at(m_bonus_bar->m_placement->m_x, m_bonus_bar->m_placement->m_y);
    m_full_bonus_bar->SetPosition(at.x, at.y);
    m_full_bonus_bar->Draw();
}
