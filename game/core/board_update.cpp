// The board's update: pause menu, HUD buttons, developer keys, clock and multiplier decay, removal
// flights, the goal test, the no-moves test, and the mouse with pairs and scoring.

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"

#include <kov/button.h>
#include <kov/input.h>
#include <kov/timer.h>

#include <algorithm>
#include <cstdio>

using namespace KOV;

// True in the update where the key is let go, not while it is held down. Without an input object
// no key counts as released.
bool MAHJONG_BOARD::Released(u32 key) {
    return g_input != nullptr && g_input->m_keys[key] == KEY_STATE_RELEASED;
}

// A long stall between frames moves the clock and the flights by kMaxLogicStep at most, and a
// negative step counts as none. The HUD flashes take the frame step as it is.
f32 MAHJONG_BOARD::LogicStep() {
    return std::clamp(GetFrameStep(), 0.0f, kMaxLogicStep);
}

void MAHJONG_BOARD::PlaySound(const char* name) {
    SOUND_BANK::Play(name);
}

KC_POINT BEZIER_PATH::Step(f32 x0, f32 y0, f32 step, f32& t, u8& running) const {
    // For a chip that is not flying the result is no position at all, so callers must test the
    // running flag first, as UpdateFlights() does.
    if (running == 0) return {0, 0};
    // A missing duration or a step past the end lands the chip: a flight must always end.
    if (m_duration <= 0 || t + step >= m_duration) {
        t = std::max(m_duration, 0.0f);
        running = 0;
        return {m_end_x, m_end_y};
    }
    t += step;
    // A quadratic curve from the chip's place through the pull of the middle point to the end.
    // Halfway, u = 0.5 weighs them 0.25, 0.5 and 0.25: x values of 100, 200 and 400 give 25 + 100
    // + 100 = 225. The path is shared by all chips; t and running belong to the one that flies.
    const f32 u = t / m_duration;
    const f32 a = (1 - u) * (1 - u);
    const f32 b = 2 * u * (1 - u);
    const f32 c = u * u;
    return {a * x0 + b * m_mid_x + c * m_end_x, a * y0 + b * m_mid_y + c * m_end_y};
}

void MAHJONG_BOARD::FormatClock(f32 seconds, std::string& out) {
    // Fractions are dropped and negative times show as zero: 125.9 becomes 02:05. Minutes are not
    // wrapped into hours, so 6000 seconds read 100:00.
    const i64 whole = static_cast<i64>(std::max(seconds, 0.0f));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    out.assign(text);
}

void MAHJONG_BOARD::ShowClock(i64 second) {
    FormatClock(static_cast<f32>(second), m_clock_text);
    // Remembered along with the text, so UpdateClock() can tell when the text is out of date.
    m_clock_second = second;
}

// Reports at most one event per call, and 0 when there is nothing to report. The first step with
// something to say ends the update, so the order below is also the order of priority.
i32 MAHJONG_BOARD::Update() {
    if (m_is_editor) {
        UpdateEditor();
        return 0;
    }
    // A bare board (tools) has no HUD and plays nothing.
    if (m_hud == nullptr) return 0;
    UpdateBots();
    m_hud->Update(GetFrameStep());
    // Ending here keeps the click that closes the menu from also landing on a chip. With the menu
    // open and no request, the rest still runs, but UpdateClock() stands still while paused.
    if (UpdatePauseMenu()) return 0;
    if (IsLevelOver()) return UpdateAfterEnd();

    if (PollBonusButton()) return BOARD_EVENT_BONUS_USED;
    if (PollSkillButton()) return BOARD_EVENT_SHADING_TOGGLED;
    if (const i32 debug = HandleDebugKeys(); debug != 0) return debug;
    UpdateClock();

    bool chip_left = false;
    if (UpdateFlights(chip_left)) {
        FinishLevel();
        return BOARD_EVENT_LEVEL_WON;
    }
    // Every departure can change what is free, whatever the count left.
    if (chip_left) CountAvailablePairs();
    // Only chips at rest can be stuck: a last pair still in flight ends the level, not play.
    if (m_available_pairs == 0 && std::any_of(m_chips.begin(), m_chips.end(), [](const CHIP* chip) {
            return chip->m_is_removing == 0;
        }))
        return m_is_shuffle_ready ? BOARD_EVENT_NO_MOVES_SHUFFLE_READY : BOARD_EVENT_NO_MOVES;

    // On a stuck board the return above comes again in each update and the mouse is not read. The
    // bonus button is polled earlier, so a shuffle can still be asked for.
    const i32 event = UpdateMouse();
    // After an event the bar waits for the next update.
    if (event == 0) UpdateProgressBar();
    return event;
}

bool MAHJONG_BOARD::UpdatePauseMenu() {
    switch (m_hud->m_pause_menu.Update()) {
        case PAUSE_MENU_OPEN:
            ShowMenu(true);
            return true;
        case PAUSE_MENU_CLOSE:
            ShowMenu(false);
            return true;
        default:
            return false;
    }
}

// After the win only the leftover flights and the pause menu run: the developer keys and the
// buttons could finish or shuffle a level already scored, and the clock holds the time the stars
// were judged by (the level-complete panel shows it).
i32 MAHJONG_BOARD::UpdateAfterEnd() {
    // Filled in but not used: with the level over, the number of pairs no longer matters.
    bool chip_left = false;
    UpdateFlights(chip_left);
    // Waits until the last chip has landed. The event is returned again on each later call for as
    // long as this holds.
    if (m_is_running != 0 || !m_chips.empty()) return 0;
    // The level-complete panel takes over from an open menu.
    if (m_hud->m_pause_menu.m_is_open) ShowMenu(false);
    return BOARD_EVENT_BOARD_CLEARED;
}

bool MAHJONG_BOARD::UpdateFlights(bool& chip_left) {
    const f32 step = LogicStep();
    // The points fade in, stay and fade out: a fade of 0.5 and a delay of 1 make 2 seconds. They
    // belong to the chip, so a shorter flight ends them sooner.
    const f32 popup_life = 2 * m_pts_fade_time + m_pts_delay_time;
    // The index moves on only past a chip that stays. After DestroyChipAt(i) the next chip has
    // moved into place i, and stepping on would skip it.
    for (std::size_t i = 0; i < m_chips.size();) {
        CHIP* chip = m_chips[i];
        chip->Update(step);
        if (chip->m_is_removing == 0) {
            ++i;
            continue;
        }
        if (chip->m_points != 0) {
            chip->m_points_time += step;
            if (chip->m_points_time >= popup_life) chip->m_points = 0;
        }
        // Step() clears m_is_removing when the chip lands, which is what the test below looks for.
        const KC_POINT at =
            m_flight.Step(chip->m_rest_x, chip->m_rest_y, step, chip->m_flight_time, chip->m_is_removing);
        chip->m_x = at.x;
        chip->m_y = at.y;
        if (chip->m_is_removing != 0) {
            ++i;
            continue;
        }
        DestroyChipAt(i);
        chip_left = true;
        // Tested after each landing. Once the level is over the test is skipped, so the win is not
        // reported twice.
        if (!IsLevelOver() && IsLevelComplete()) return true;
    }
    return false;
}

// Everything that points at the chip is cleared before the delete. A hint or a dealt pair is
// dropped whole, since one half of it is of no use. m_pair_marks goes by index and fits m_chips
// again only after the next CountAvailablePairs().
void MAHJONG_BOARD::DestroyChipAt(std::size_t index) {
    CHIP* chip = m_chips[index];
    if (m_hovered == chip) m_hovered = nullptr;
    if (m_selected == chip) m_selected = nullptr;
    if (m_hint_a == chip || m_hint_b == chip) m_hint_a = m_hint_b = nullptr;
    RemoveBotsOf(chip);
    m_chips.erase(m_chips.begin() + static_cast<std::ptrdiff_t>(index));
    std::erase(m_special_chips, chip);
    std::erase_if(m_deal_order,
                  [chip](const auto& pair) { return pair.first == chip || pair.second == chip; });
    delete chip;
}

bool MAHJONG_BOARD::PollBonusButton() {
    HUD_SLOT& slot = m_hud->m_bonus_slot;
    if (!slot.Exists() || slot.m_button == nullptr) return false;
    if (slot.m_button->Update() != KC_RESULT_CLICKED) return false;
    ClearHint();
    // The button stays disabled until SetNormal() is called on it, through ResetBonusButton() or
    // HUD_SLOT::Reset().
    slot.m_button->SetDisabled();
    return UseShuffleBonus();
}

bool MAHJONG_BOARD::PollSkillButton() {
    HUD_SLOT& slot = m_hud->m_skill_slot;
    if (!slot.Exists() || slot.m_button == nullptr) return false;
    if (slot.m_button->Update() != KC_RESULT_CLICKED) return false;
    if (m_profile != nullptr) {
        // The setting is kept in the profile rather than on the board. Without a profile nothing
        // is toggled, though the click is still reported.
        m_profile->m_do_tiles_shadowing = m_profile->m_do_tiles_shadowing != 0 ? 0 : 1;
        FadeShading(m_profile->m_do_tiles_shadowing != 0);
    }
    return true;
}

void MAHJONG_BOARD::ShowMenu(bool show) {
    // Escape and the toggle keep an open menu open; starting the dim fade again would flicker.
    if (show && m_hud->m_pause_menu.m_is_open) return;
    m_hud->m_pause_menu.Show(show);
    m_fade.Start(m_dim_overlay, show, GetMahjongConsts().pause_fade_in_out);
    // Stops the clock, the hint timer and the multiplier decay, all of which sit behind this flag
    // in UpdateClock().
    m_is_paused = show ? 1 : 0;
}

void MAHJONG_BOARD::UpdateClock() {
    if (m_is_paused != 0) return;
    const f32 step = LogicStep();
    m_elapsed += step;
    // Written again only when the second changes: a still level would format it every update.
    const i64 second = static_cast<i64>(std::max(m_elapsed, 0.0f));
    if (second != m_clock_second) ShowClock(second);

    // A period of 0 or less turns automatic hints off.
    if (m_hint_period > 0) {
        m_hint_timer += step;
        if (m_hint_timer >= m_hint_period) {
            m_hint_timer = 0;
            FindHintPair();
        }
    }

    m_time_since_match += step;
    // After each such wait without a match the progress loses 1, down to the floor of the current
    // multiplier, and only then does the multiplier drop. With m_multi_incr_ap at 100 and a
    // multiplier of 3, progress sinks from 230 to 200, the next wait makes it 2, and the floor is
    // then 100. At 1 the floor is 0 and nothing drops further.
    if (m_time_since_match >= static_cast<f32>(m_multi_time_decr) / 10.0f) {
        const i32 m = m_hud->m_multiplier;
        if (m_multiplier_progress > m_multi_incr_ap * (m - 1))
            m_multiplier_progress -= 1;
        else if (m > 1)
            m_hud->SetMultiplier(m - 1);
        m_time_since_match = 0;
    }
}

// Each unmarked free chip is compared with all the chips after it, and every match is counted and
// marked. Four free chips that all match each other count as 3, from the first one alone, because
// the others are already marked. Update() relies on 0 meaning that no move is left.
i32 MAHJONG_BOARD::CountAvailablePairs() {
    const std::size_t n = m_chips.size();
    m_pair_marks.assign(n, 0);
    i32 matches = 0;
    for (std::size_t a = 0; a < n; ++a) {
        const CHIP* first = m_chips[a];
        if (!first->IsFreeAndPresent() || m_pair_marks[a] != 0) continue;
        for (std::size_t b = a + 1; b < n; ++b) {
            const CHIP* second = m_chips[b];
            if (!second->IsFreeAndPresent() || !first->Matches(*second)) continue;
            m_pair_marks[a] = m_pair_marks[b] = 1;
            ++matches;
        }
    }
    m_available_pairs = matches;
    return matches;
}

bool MAHJONG_BOARD::IsMouseInLayout() const {
    const f32 x = static_cast<f32>(g_input->m_mouse_x);
    const f32 y = static_cast<f32>(g_input->m_mouse_y);
    const f32 w = static_cast<f32>(g_layout_columns * g_tile_width);
    const f32 h = static_cast<f32>(g_layout_rows * g_tile_height);
    return x >= m_origin_x && x <= m_origin_x + w && y >= m_origin_y && y <= m_origin_y + h;
}

// Passing null only fades out the old highlight.
void MAHJONG_BOARD::SetHovered(CHIP* chip) {
    if (m_hovered != nullptr) StartHighlight(m_hovered, 0);
    m_hovered = chip;
    if (chip != nullptr) StartHighlight(chip, m_highlight_alpha);
}

void MAHJONG_BOARD::StartHighlight(CHIP* chip, i32 to) {
    // Without a duration the highlight jumps to its end instead of never arriving.
    if (m_highlight_duration <= 0) {
        // A tween still running would write over the value set here.
        chip->m_highlight_tween.m_active = 0;
        chip->m_highlight_alpha = to;
        return;
    }
    chip->m_highlight_tween.Start(&chip->m_highlight_alpha, to, m_highlight_duration);
}

// The result is the blocked chip under the mouse, which Click() may shake. Null covers the other
// cases: nothing was hit, or the chip hit is free or already hovered.
CHIP* MAHJONG_BOARD::ScanHover() {
    const f32 x = static_cast<f32>(g_input->m_mouse_x);
    const f32 y = static_cast<f32>(g_input->m_mouse_y);
    // The topmost chip under the mouse decides; a hovered chip on top stays hovered.
    for (auto it = m_chips.rbegin(); it != m_chips.rend(); ++it) {
        CHIP* chip = *it;
        if (!chip->HitTest(x, y)) continue;
        if (chip == m_hovered) return nullptr;
        if (chip->IsFreeAndPresent()) {
            SetHovered(chip);
            return nullptr;
        }
        return chip;
    }
    return nullptr;
}

void MAHJONG_BOARD::EndHoverWhenLeft() {
    if (m_hovered == nullptr) return;
    if (m_hovered->HitTest(static_cast<f32>(g_input->m_mouse_x), static_cast<f32>(g_input->m_mouse_y)))
        return;
    StartHighlight(m_hovered, 0);
    m_hovered = nullptr;
}

i32 MAHJONG_BOARD::UpdateMouse() {
    i32 event = 0;
    if (IsMouseInLayout()) {
        // Runs before the click is read, so the click acts on the chip found under the mouse in
        // this update.
        CHIP* blocked = ScanHover();
        if (Released(KEY_LBUTTON)) event = Click(blocked);
    }
    // Also runs when the mouse is outside the layout, or a chip at the edge would stay lit after
    // the mouse has gone.
    EndHoverWhenLeft();
    return event;
}

i32 MAHJONG_BOARD::Click(CHIP* blocked) {
    if (m_are_layers_hidden != 0 && m_is_layer_fade_running == 0) StartLayersBack();
    CHIP* hovered = m_hovered;
    if (hovered == nullptr) {
        if (blocked != nullptr) ShakeChip(blocked);
        return 0;
    }
    // Comes before the pair test, so a pending single removal takes the chip even if it would
    // complete a pair. RemoveSingleChip() clears the flag, so it lasts for one chip.
    if (m_is_delete_one != 0 && hovered->IsFreeAndPresent()) {
        RemoveSingleChip(hovered);
        return 0;
    }
    if (m_selected != nullptr && m_selected->Matches(*hovered) && hovered->IsFreeAndPresent()) {
        TakeMatchingPair(m_selected, hovered);
        return BOARD_EVENT_PAIR_REMOVED;
    }
    // A free chip that does not match replaces the earlier selection.
    if (hovered->IsFreeAndPresent()) {
        m_selected = hovered;
        PlaySound("tile_select.ogg");
        m_marker_fade.Start(m_selection_marker, true, m_border_alpha_duration);
    }
    return 0;
}

CHIP_TRAIL_SETTINGS MAHJONG_BOARD::TrailSettings() {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    CHIP_TRAIL_SETTINGS trail;
    trail.duration = consts.remove_chip_bezier_durration;
    trail.period = consts.chip_trail_frequency;
    trail.length = consts.chip_trail_length;
    trail.additive = consts.blend_multiply != 0;
    return trail;
}

// The chip only starts its flight here. It stays in m_chips until UpdateFlights() lands it, so
// pointers to it remain valid for now.
void MAHJONG_BOARD::BeginRemoval(CHIP* chip) {
    chip->StartRemoval(TrailSettings());
    if (chip == m_hint_a || chip == m_hint_b) ClearHint();
}

void MAHJONG_BOARD::RemoveSingleChip(CHIP* chip) {
    m_hud->SetScore(m_hud->GetScore() + (chip->m_is_special != 0 ? m_score_one_spec : m_score_one));
    BeginRemoval(chip);
    ClearHint();
    chip->m_points = m_multi_bonus;
    chip->m_points_text.clear();
    UpdateFreeChips();
    PlaySound("tile_collapse.ogg");
    // Only the progress grows. The multiplier itself is not raised until the next pair reaches
    // AdvanceMultiplier().
    m_multiplier_progress += m_multi_bonus;
    SetHovered(nullptr);
    m_is_delete_one = 0;
    m_time_since_match = 0;
}

i32 MAHJONG_BOARD::PairPoints(const CHIP& a, const CHIP& b, i32 multiplier) const {
    // One special chip in a pair is not enough; the special score needs two. An ordinary score of
    // 100 at multiplier 3 gives 300.
    const bool both_special = a.m_is_special != 0 && b.m_is_special != 0;
    return (both_special ? m_score_pair_spec : m_score_pair) * multiplier;
}

void MAHJONG_BOARD::AdvanceMultiplier(i32 m) {
    m_multiplier_progress += m_multi_pair;
    m_time_since_match = 0;
    // The next step is reached at m times m_multi_incr_ap: with 100 and a multiplier of 2,
    // progress going from 190 to 210 passes 200 and makes it 3. One pair raises it by one step at
    // most.
    if (m_multiplier_progress < m_multi_incr_ap * m) return;
    m_hud->SetMultiplier(m + 1);
    m_hud->StartMultiplierFlash();
    // Compared with the multiplier before the rise, so the sound plays on every other new best.
    if (m_best_multiplier < m) {
        m_best_multiplier = m + 1;
        PlaySound("inc_multiplier.ogg");
    }
}

void MAHJONG_BOARD::TakeMatchingPair(CHIP* selected, CHIP* hovered) {
    const i32 m = m_hud->m_multiplier;
    // Worked out before AdvanceMultiplier(), so the pair that raises the multiplier is still paid
    // at the old one.
    const i32 points = PairPoints(*selected, *hovered, m);
    m_hud->SetScore(m_hud->GetScore() + points);
    AdvanceMultiplier(m);
    if ((selected->m_is_bonus != 0 || hovered->m_is_bonus != 0) && m_profile != nullptr)
        m_profile->RechargeSetBonuses();

    BeginRemoval(hovered);
    BeginRemoval(selected);
    ClearHint();
    // Both chips have started to leave by now, so those they were blocking can become free at
    // once, without waiting for the flight.
    UpdateFreeChips();
    PlaySound("tile_collapse.ogg");
    // Only one chip of the pair carries the points, or they would be shown twice.
    hovered->m_points = points;
    hovered->m_points_text = std::to_string(points);

    ++m_pairs_removed;
    m_hovered = nullptr;
    m_selected = nullptr;
    ChargeShuffle();
    if (m_profile != nullptr) m_profile->CountTileRemoved();
}

void MAHJONG_BOARD::UpdateProgressBar() {
    // Guards the division below.
    if (m_multi_incr_ap == 0) {
        m_hud->SetMultiplierPercent(0);
        return;
    }
    const i32 m = m_hud->m_multiplier;
    const f32 step = static_cast<f32>(m_multi_incr_ap);
    // Progress within the current step: with a step of 100, a multiplier of 3 and a progress of
    // 230, 30 are done and the bar shows 30 percent.
    const f32 done = static_cast<f32>(m_multiplier_progress) - static_cast<f32>(m - 1) * step;
    m_hud->SetMultiplierPercent(done / step * 100.0f);
}

// The chips vanish at once, without flight or score. The free state and the pairs are worked out
// again because the neighbours and indices have changed.
void MAHJONG_BOARD::RemoveSpecialChips() {
    for (std::size_t i = 0; i < m_chips.size();) {
        if (m_chips[i]->m_is_special != 0)
            DestroyChipAt(i);
        else
            ++i;
    }
    UpdateFreeChips();
    CountAvailablePairs();
}

i32 MAHJONG_BOARD::HandleDebugKeys() {
    // With cheats off none of the keys below has an effect.
    if (GetMahjongConsts().is_cheats_on == 0) return 0;
    if (Released('U')) {
        // Only this key ends the update with an event. After the others the update goes on, so
        // their changes count in the same frame.
        RemoveSpecialChips();
        FinishLevel();
        return BOARD_EVENT_LEVEL_WON;
    }
    if (Released('R')) LoadEffectParams();
    if (Released('D')) m_is_delete_one = 1;
    // The clock text follows when UpdateClock() next sees a different second.
    if (Released('T')) m_elapsed += 60;
    if (Released('S')) StartLayerFade();
    if (Released(KEY_HOME)) ++m_pairs_removed;
    if (Released(KEY_END)) --m_pairs_removed;
    if (Released('B')) {
        if (m_profile != nullptr) m_profile->RechargeSetBonuses();
        m_hud->ResetBonusButton();
    }
    if (Released('Q')) {
        m_shading_toggle = m_shading_toggle != 0 ? 0 : 1;
        m_fade.Start(m_shading_sprite, m_shading_toggle == 0, m_darken_duration);
    }
    if (Released('E')) {
        PlaySound("inc_multiplier.ogg");
        m_hud->StartMultiplierFlash();
    }
    if (Released('F')) FillAllBonuses();
    return 0;
}

void MAHJONG_BOARD::FillAllBonuses() {
    PlaySound("bonus_ready.ogg");
    if (m_profile == nullptr) return;
    for (PLAYER_BONUS& bonus : m_profile->m_bonuses) {
        bonus.charge = bonus.recover;
        // Repeating the reset changes nothing, but its place in the loop means that a profile
        // without bonuses starts no flash.
        m_hud->m_bonus_slot.Reset();
    }
}
