// Drawing the board and the chips' movements outside play: layers with highlight, marker and
// shading, flights and points popups, the dim overlay, drop-in, drop-out, the layer fade, the shake
// and the board's bots.

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"

#include <kov/bots.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/sprite.h>

#include <algorithm>

using namespace KOV;

// Draws the board back to front and moves its chips outside normal play. Starters such as
// StartDropIn, StartDropOut and StartLayerFade only set up state; the matching update methods
// advance it by small steps, and Draw reads the resulting positions, alphas and flags. Drops move
// chips by the change in a shared tween value, while the layer fade leaves positions alone and
// decides which layers DrawChip shows. Body sprites are shared between chips, so drawing code that
// tints one or makes it additive restores it before the next chip.
f32 g_drop_speed_up = 0;
f32 g_show_level_time = 0;
f32 g_hide_level_time = 0;

namespace {

constexpr u32 kWhite = 0xFFFFFFFF;

// Replaces the top byte of an ARGB colour and keeps its RGB. Clamping matters because the fade
// formulas can run past their end: an alpha of -20 becomes 0 instead of wrapping to a nearly
// opaque 236.
u32 WithAlpha(u32 colour, i32 alpha) {
    return (colour & 0x00FFFFFFu) | (static_cast<u32>(std::clamp(alpha, 0, 255)) << 24);
}

f32 ScreenHeight() {
    return static_cast<f32>(g_engine->m_height);
}

}  // namespace

void SetSpriteVertexColor(CHIP* chip, u32 argb) {
    if (chip != nullptr && chip->m_face_sprite != nullptr) chip->m_face_sprite->SetColor(argb);
}

void SetSpriteVertexColor(KC_FONT* font, u32 argb) {
    if (font != nullptr && font->m_page != nullptr) font->m_page->SetColor(argb);
}

void DROP_TWEEN::Start(f32 from, f32 to, f32 duration) {
    m_running = 1;
    m_time = 0;
    m_duration = duration;
    m_from = from;
    m_to = to;
    // The value must equal the start at once: the drop updates read it before the first Advance to
    // work out how far to move the chips.
    m_value = from;
}

void DROP_TWEEN::Advance(f32 step) {
    if (m_running == 0) return;
    // A drop without a duration, or whose step passes its end, lands at once.
    if (m_duration <= 0 || m_time + step >= m_duration) {
        m_time = std::max(m_duration, 0.0f);
        m_value = m_to;
        m_running = 0;
        return;
    }
    m_time += step;
    // For example, from -768 to 0 in 0.5 seconds, a first step of 0.1 gives -768 + 768 * 0.2 =
    // -614.4.
    m_value = m_from + (m_to - m_from) * (m_time / m_duration);
}

void MAHJONG_BOARD::SetEditorChipColor(CHIP* chip) {
    u32 colour = kWhite;
    if (m_is_editor != 0) {
        // Bonus is tested before special, the same order as in BodyOf, so a chip with both marks
        // looks like a bonus chip in tint and base alike.
        if (chip->m_is_bonus != 0)
            colour = 0xFF9999FF;
        else if (chip->m_is_special != 0)
            colour = 0xFFDDCC00;
    }
    SetSpriteVertexColor(chip, colour);
}

KC_SPRITE* MAHJONG_BOARD::BodyOf(const CHIP* chip) const {
    if (chip->m_is_bonus != 0) return m_base_bonus;
    if (chip->m_is_special != 0) return m_base_special;
    return m_base_normal;
}

// Two flags describe three visible phases: running alone means layers are being hidden, hidden
// alone means they are gone, and both together mean they are coming back.
bool MAHJONG_BOARD::IsLayerFadeShown() const {
    return m_is_layer_fade_running != 0 || m_are_layers_hidden != 0;
}

void MAHJONG_BOARD::DrawChip(CHIP* chip, bool dropping) {
    const bool layer_fade = IsLayerFadeShown();
    const bool highlight = (chip == m_hovered || chip == m_selected) && !layer_fade;
    // Resetting the face on each draw also wipes the tint a layer fade left on it. A highlighted
    // chip skips this and keeps the face colour it already has.
    if (!highlight) SetEditorChipColor(chip);

    KC_SPRITE* body = BodyOf(chip);
    bool body_tinted = false;
    // Special chips stay fully visible. For the others, with m_fade_layer 2 and alpha 127, layer 3
    // is skipped, layer 2 is half transparent and layers 0 and 1 are drawn as usual. Once hiding
    // has finished m_fade_layer is -1, so every chip that is not special is skipped.
    if (layer_fade && chip->m_is_special == 0) {
        if (chip->m_layer > m_fade_layer) return;
        if (chip->m_layer == m_fade_layer) {
            const u32 faded = WithAlpha(kWhite, m_fade_alpha);
            SetSpriteVertexColor(chip, faded);
            if (body != m_base_special) {
                body->SetColor(faded);
                body_tinted = true;
            }
        }
    }
    KC_SPRITE* shade = (!dropping && chip->m_is_free == 0) ? m_shading_sprite : nullptr;
    DrawChipSprites(*chip, body, highlight, shade);
    // The bodies are shared: a faded one must not tint the chips drawn after it.
    if (body_tinted) body->SetColor(kWhite);

    if (chip == m_selected && m_selection_marker != nullptr) {
        // The face lies one layer offset beyond the body, so layer + 1 puts the marker on the
        // face's position rather than the body's.
        const f32 shift = static_cast<f32>(chip->m_layer + 1);
        m_selection_marker->DrawAt(chip->m_x + shift * static_cast<f32>(g_layer_offset_x),
                                   chip->m_y - shift * static_cast<f32>(g_layer_offset_y), 0, 1);
    }
}

void MAHJONG_BOARD::Draw(KC_FONT* font, KC_SPRITE* icon) {
    const bool dropping = m_drop_in.m_running != 0 || m_drop_out.m_running != 0;
    for (i32 layer = 0; layer <= m_max_layer; ++layer)
        for (CHIP* chip : m_chips)
            if (chip->m_layer == layer) DrawChip(chip, dropping);
    // Flying chips get a pass after all layers, so they cross above the resting stack; they take
    // neither highlight nor shading.
    for (CHIP* chip : m_chips)
        if (chip->m_is_removing != 0) DrawChipSprites(*chip, BodyOf(chip), false, nullptr);
    if (font != nullptr)
        for (CHIP* chip : m_chips)
            if (chip->m_points != 0) DrawPopup(*chip, font, icon);
    if (m_dim_overlay != nullptr) m_dim_overlay->Draw();
    // The prompt waits until hiding has finished and goes away as soon as the layers start to
    // return. It comes after the dim overlay so that the overlay does not darken it, and it sets
    // the font colour itself because popups may have left theirs on the font.
    if (m_are_layers_hidden != 0 && m_is_layer_fade_running == 0 && font != nullptr) {
        SetSpriteVertexColor(font, GetMahjongConsts().default_color.Argb());
        font->DrawTextW(g_engine->m_width / 2, g_engine->m_height - 50, m_continue_text.c_str());
    }
}

// With a fade of 0.5 and a delay of 1 second, t = 0.25 gives alpha 127, t from 0.5 to 1.5 gives
// the unchanged default colour, and t = 1.75 gives 127 again. A fade of 0 skips the first branch
// and returns alpha 0 after the hold, so nothing is divided by zero.
u32 MAHJONG_BOARD::PopupColour(f32 t) const {
    const u32 colour = GetMahjongConsts().default_color.Argb();
    const f32 fade = m_pts_fade_time;
    if (t < fade) return WithAlpha(colour, static_cast<i32>(t / fade * 255.0f));
    if (t > fade + m_pts_delay_time) {
        if (fade <= 0) return WithAlpha(colour, 0);
        return WithAlpha(colour, static_cast<i32>((1.0f - (t - fade - m_pts_delay_time) / fade) * 255.0f));
    }
    return colour;
}

f32 MAHJONG_BOARD::PopupY(const CHIP& chip) const {
    // The life is fade-in, hold and fade-out, matching PopupColour. With 0.5, 1 and 0.5 seconds
    // and a height of 60, a popup 1 second old stands 30 above the chip's rest position. Using the
    // rest position keeps it from following the chip's flight.
    const f32 life = 2 * m_pts_fade_time + m_pts_delay_time;
    const f32 rise = life > 0 ? chip.m_points_time / life : 1.0f;
    return chip.m_rest_y - rise * static_cast<f32>(m_pts_height);
}

void MAHJONG_BOARD::DrawPopup(const CHIP& chip, KC_FONT* font, KC_SPRITE* icon) {
    const u32 colour = PopupColour(chip.m_points_time);
    SetSpriteVertexColor(font, colour);
    const f32 y = PopupY(chip);
    if (icon != nullptr) {
        icon->SetColor(colour);
        icon->DrawAt(chip.m_rest_x - 40, y, 0, 1);
    }
    const i32 width = font->GetTextWidth(chip.m_points_text.c_str());
    font->DrawText(static_cast<i32>(chip.m_rest_x + static_cast<f32>(width / 3)), static_cast<i32>(y),
                   chip.m_points_text.c_str());
}

void MAHJONG_BOARD::DrawHud(KC_FONT* font) {
    m_hud->Draw(font, m_pairs_removed, m_profile);
}

void MAHJONG_BOARD::SnapChipsToRest() {
    for (CHIP* chip : m_chips) {
        chip->m_x = chip->m_rest_x;
        chip->m_y = chip->m_rest_y;
    }
}

// Resetting the layer and the delay makes the bottom layer fall first, after waiting the same
// pause as later layers.
void MAHJONG_BOARD::BeginDropIn(f32 from, f32 to, f32 duration) {
    m_drop_layer = 0;
    m_drop_delay = 0;
    m_drop_in.Start(from, to, duration);
}

void MAHJONG_BOARD::StartDropIn() {
    m_drop_delay = 0;
    // Cancels a drop-out still in progress; otherwise both tweens would move the chips.
    m_drop_out.m_running = 0;
    const f32 height = ScreenHeight();
    f32 first_rise = height;
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        CHIP* chip = m_chips[i];
        // A chip below the screen after a drop-out needs two screen heights. At height 768, a chip
        // resting at y 300 has sunk to 1068; lifting it by 1536 puts it at -468, exactly one
        // screen above its rest position.
        const f32 rise = chip->m_y > height ? 2 * height : height;
        if (i == 0) first_rise = rise;
        chip->m_y -= rise;
    }
    if (m_chips.empty()) {
        m_drop_in.m_running = 0;
        return;
    }
    const f32 from = m_chips.front()->m_y;
    BeginDropIn(from, from + first_rise, g_show_level_time);
}

CHIP* MAHJONG_BOARD::DropReference(i32 layer) const {
    for (CHIP* chip : m_chips)
        if (chip->m_layer == layer && chip->IsFreeAndPresent()) return chip;
    return nullptr;
}

void MAHJONG_BOARD::UpdateDropIn() {
    if (m_drop_in.m_running == 0) return;
    // The click shortens only the layers that have not started. With a show time of 0.6 and a
    // factor of 0.5, this stores 0.3, so later layers fall in 0.3 seconds while the current one
    // keeps its duration.
    if (Released(KEY_LBUTTON)) g_drop_speed_up = m_show_level_speed_up * g_show_level_time;
    const f32 step = LogicStep();
    if (m_drop_delay < m_show_layers_delay) {
        m_drop_delay += step;
        return;
    }
    // Chips move by what the tween moved this update, so a chip leaving the list mid-way is harmless.
    const f32 before = m_drop_in.m_value;
    m_drop_in.Advance(step);
    const f32 dy = m_drop_in.m_value - before;
    // The rest position is a floor: a tween that covers more distance than a chip needs cannot
    // push it lower.
    for (CHIP* chip : m_chips)
        if (chip->m_layer == m_drop_layer) chip->m_y = std::min(chip->m_y + dy, chip->m_rest_y);
    if (m_drop_in.m_running != 0) return;

    if (m_drop_layer < m_max_layer) {
        ++m_drop_layer;
        const CHIP* reference = DropReference(m_drop_layer);
        // The start value is only a base, since chips move by differences, so 0 serves equally
        // well when the layer has no free chip.
        const f32 from = reference != nullptr ? reference->m_y : 0.0f;
        // The limit at 0 covers a speed-up larger than the show time; a zero duration lands the
        // layer on its first tween step.
        m_drop_in.Start(from, from + ScreenHeight(), std::max(g_show_level_time - g_drop_speed_up, 0.0f));
        m_drop_delay = 0;
        return;
    }
    g_drop_speed_up = 0;
    // Corrects chips that the summed steps left short of their rest position.
    SnapChipsToRest();
}

// All layers sink together by one screen height, without the layer-by-layer waits of the drop-in.
// An empty board starts nothing, as there is no first chip to read.
void MAHJONG_BOARD::StartDropOut() {
    if (m_chips.empty()) return;
    const f32 from = m_chips.front()->m_y;
    m_drop_out.Start(from, from + ScreenHeight(), g_hide_level_time);
}

void MAHJONG_BOARD::UpdateDropOut() {
    if (m_drop_out.m_running == 0) return;
    const f32 before = m_drop_out.m_value;
    m_drop_out.Advance(LogicStep());
    const f32 dy = m_drop_out.m_value - before;
    for (CHIP* chip : m_chips) chip->m_y += dy;
}

void MAHJONG_BOARD::StartLayerFade() {
    i32 top = 0;
    // The top is measured from the chips still present rather than taken from m_max_layer, so no
    // time goes on layers emptied above them.
    for (const CHIP* chip : m_chips) top = std::max(top, chip->m_layer);
    m_is_layer_fade_running = 1;
    m_fade_timer = 0;
    m_fade_pause = 0;
    m_fade_layer = top;
    m_fade_top_layer = top;
}

// Leaves m_are_layers_hidden set, because StepLayerFade reads it as the direction, and keeps
// m_fade_top_layer from the hiding as the layer to stop at.
void MAHJONG_BOARD::StartLayersBack() {
    m_is_layer_fade_running = 1;
    m_fade_timer = 0;
    m_fade_pause = 0;
    m_fade_layer = 0;
}

void MAHJONG_BOARD::StopLayerFade() {
    m_is_layer_fade_running = 0;
    m_are_layers_hidden = 0;
    m_fade_timer = 0;
    m_fade_pause = 0;
    m_fade_alpha = 255;
}

void MAHJONG_BOARD::StepLayerFade(f32 step) {
    const bool back = m_are_layers_hidden != 0;
    // Despite their names, the speeds are used as seconds per layer: a larger value makes a slower
    // fade.
    const f32 phase = back ? m_show_speed : m_hide_speed;
    const f32 pause = back ? m_show_delay : m_hide_layer_delay;
    if (m_fade_timer < phase) {
        m_fade_timer += step;
    } else if (m_fade_pause <= pause) {
        m_fade_pause += step;
    } else {
        m_fade_timer = 0;
        m_fade_pause = 0;
        // The short-circuit lets only one of the two conditions change the layer: up when
        // returning, down when hiding.
        if (back && ++m_fade_layer > m_fade_top_layer) {
            m_is_layer_fade_running = 0;
            m_are_layers_hidden = 0;
        } else if (!back && --m_fade_layer < 0) {
            m_is_layer_fade_running = 0;
            m_are_layers_hidden = 1;
        }
    }
    if (m_is_layer_fade_running == 0) return;
    const f32 share = phase > 0 ? std::min(m_fade_timer / phase, 1.0f) : 1.0f;
    m_fade_alpha = static_cast<u8>(back ? share * 255.0f : (1.0f - share) * 255.0f);
}

void MAHJONG_BOARD::UpdateLayerFade() {
    m_fade.Update();
    m_marker_fade.Update();
    if (m_is_layer_fade_running != 0) StepLayerFade(LogicStep());
}

// The board takes ownership of the bot and only borrows the chip. Both lists must grow and shrink
// together, since the same index links a bot to its chip.
void MAHJONG_BOARD::AddBot(KC_BASE* bot, CHIP* chip) {
    m_bots.push_back(bot);
    m_bot_chips.push_back(chip);
}

void MAHJONG_BOARD::UpdateBots() {
    // Every bot is stepped once per update, also the one after a finished bot.
    for (std::size_t i = 0; i < m_bots.size();) {
        if (m_bots[i]->Message(KC_MSG_STEP) == KC_RESULT_FINISHED)
            RemoveBotAt(i);
        else
            ++i;
    }
}

void MAHJONG_BOARD::RemoveBotAt(std::size_t index) {
    delete m_bots[index];
    m_bots.erase(m_bots.begin() + static_cast<std::ptrdiff_t>(index));
    m_bot_chips.erase(m_bot_chips.begin() + static_cast<std::ptrdiff_t>(index));
}

// Bots can hold a pointer into their chip, as those from ShakeChip do to m_x, so a chip's bots
// have to go before the chip is deleted.
void MAHJONG_BOARD::RemoveBotsOf(const CHIP* chip) {
    for (std::size_t i = 0; i < m_bots.size();) {
        if (m_bot_chips[i] == chip)
            RemoveBotAt(i);
        else
            ++i;
    }
}

void MAHJONG_BOARD::ClearBots() {
    for (KC_BASE* bot : m_bots) delete bot;
    m_bots.clear();
    m_bot_chips.clear();
}

void MAHJONG_BOARD::ShakeChip(CHIP* chip) {
    // Any running bot blocks a new shake, so two shakes cannot overlap on the same coordinate.
    if (!m_bots.empty() || chip == nullptr || chip->m_is_removing != 0) return;
    // The moves add up to 0, passing through 1, -1, 1 and -1, so together they leave no sideways
    // drift.
    static constexpr f32 kMoves[] = {1, -2, 2, -2, 1};
    f32 delay = 0;
    for (const f32 move : kMoves) {
        AddBot(MakeChangeFloatBot(&chip->m_x, delay, move, 0.01f, 0), chip);
        delay += 0.01f;
    }
    // m_x is read here before UpdateBots has stepped any of the moves, so the bot receives the
    // unshaken position.
    AddBot(MakeSleepBot(&chip->m_x, KC_CALLBACK{}, 0.1f, chip->m_x), chip);
}

void MAHJONG_BOARD::MoveAllChips(KC_POINT delta) {
    const f32 left = m_origin_x;
    const f32 right = m_origin_x + static_cast<f32>(g_layout_columns * g_tile_width);
    const f32 top = m_origin_y;
    const f32 bottom = m_origin_y + static_cast<f32>(g_layout_rows * g_tile_height);
    // All chips are checked before one is moved, so a refusal leaves the arrangement intact. The
    // borders are excluded: with a right edge of 500, a chip at 490 refuses a move of 10 for the
    // whole board.
    for (const CHIP* chip : m_chips) {
        const f32 x = chip->m_x + delta.x;
        const f32 y = chip->m_y + delta.y;
        if (!(x > left && x < right && y > top && y < bottom)) return;
    }
    for (CHIP* chip : m_chips) {
        chip->m_x += delta.x;
        chip->m_y += delta.y;
    }
}

void MAHJONG_BOARD::DrawTrail(const CHIP& chip) {
    const CHIP_TRAIL& trail = chip.m_trail;
    const f32 n = static_cast<f32>(trail.m_samples.size());
    f32 i = 0;
    for (const KC_POINT& at : trail.m_samples) {
        i += 1;
        // With 4 samples, the first ghost has alpha 191 and scale 0.9, and the last has alpha 0
        // and scale 0.6. With no samples the loop does not run, so n = 0 is never divided by.
        const i32 alpha = static_cast<i32>((1.0f - i / n) * 255.0f);
        const f32 scale = 1.0f - i / (2.5f * n);
        for (KC_SPRITE* sprite : trail.m_sprites) {
            if (sprite == nullptr) continue;
            if (trail.m_additive != 0) sprite->m_render_state.m_flags |= KC_RS_ADDITIVE;
            sprite->SetColor(WithAlpha(kWhite, alpha));
            sprite->DrawAt(at.x, at.y, 0, scale);
            sprite->SetColor(kWhite);
            sprite->m_render_state.m_flags &= ~KC_RS_ADDITIVE;
        }
    }
}

void MAHJONG_BOARD::DrawChipSprites(CHIP& chip, KC_SPRITE* body, bool highlight, KC_SPRITE* shade) {
    if (chip.m_base_sprite == nullptr) chip.m_base_sprite = body;
    KC_SPRITE* face = chip.m_face_sprite;
    // The face cell goes on first: the trail's ghosts show this chip's face, not the last one drawn.
    if (face != nullptr && chip.m_face >= 0 && chip.m_face < FACE_COUNT) face->SetFrame(9, 6, chip.m_face);
    if (chip.m_is_removing != 0) DrawTrail(chip);

    const f32 bx = chip.m_x + static_cast<f32>(chip.m_layer * g_layer_offset_x);
    const f32 by = chip.m_y - static_cast<f32>(chip.m_layer * g_layer_offset_y);
    if (body != nullptr) body->DrawAt(bx, by, 0, 1);
    if (face != nullptr && chip.m_face >= 0 && chip.m_face < FACE_COUNT)
        face->DrawAt(bx + static_cast<f32>(g_layer_offset_x), by - static_cast<f32>(g_layer_offset_y), 0, 1);
    // A second, additive pass of the body over the face brightens the whole chip by
    // m_highlight_alpha. Testing the tween as well lets the glow finish fading after the chip is
    // no longer hovered or selected.
    if (body != nullptr && (highlight || chip.m_highlight_tween.m_active != 0)) {
        body->m_render_state.m_flags |= KC_RS_ADDITIVE;
        body->SetColor(WithAlpha(kWhite, chip.m_highlight_alpha));
        body->DrawAt(bx, by, 0, 1);
        body->m_render_state.m_flags &= ~KC_RS_ADDITIVE;
        body->SetColor(kWhite);
    }
    // Shading goes on last so that it covers body, face and glow together.
    if (shade != nullptr) shade->DrawAt(bx, by, 0, 1);
}
