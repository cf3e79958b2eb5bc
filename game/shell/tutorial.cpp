// The tutorial of the first level: ten steps, each a text band rising from below the screen with
// arrows at what it explains; the tile steps let the player take only the framed pair.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/localization.h>
#include <kov/progress.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

using KOV::f32;
using KOV::i32;
using menus::ScreenHeight;
using menus::ScreenWidth;

namespace {

constexpr i32 kStepCount = 10;
constexpr f32 kBandShownY = 669;      // where a step's band rises to
constexpr f32 kBandStartBelow = 240;  // below the screen's bottom when the tutorial starts
constexpr f32 kBandHiddenBelow = 300;

// Which tiles a step points at: the first tile's kind, and whether the pair's faces must differ.
struct PAIR_KIND {
    bool (*fits)(const CHIP&);
    bool other_face;
};

bool AnyTile(const CHIP&) {
    return true;
}
bool SeasonTile(const CHIP& chip) {
    return chip.IsSeason();
}
bool FlowerTile(const CHIP& chip) {
    return chip.IsFlower();
}
bool BonusTile(const CHIP& chip) {
    return chip.m_is_bonus != 0;
}
bool SpecialTile(const CHIP& chip) {
    return chip.m_is_special != 0;
}

// The pair a step shows when it is entered; null for the steps without one.
const PAIR_KIND* PairShownAt(i32 step) {
    static const PAIR_KIND any{&AnyTile, false}, seasons{&SeasonTile, true}, flowers{&FlowerTile, true},
        bonus{&BonusTile, false}, special{&SpecialTile, false};
    switch (step) {
        case 2:
        case 4:
            return &any;
        case 5:
            return &seasons;
        case 6:
            return &flowers;
        case 8:
            return &bonus;
        case 9:
            return &special;
        default:
            return nullptr;
    }
}

// After a removed pair at `step`, the kind the next step needs before it is entered.
const PAIR_KIND* PairAwaitedAt(i32 step) {
    switch (step) {
        case 4:
            return PairShownAt(5);
        case 5:
            return PairShownAt(6);
        case 7:
            return PairShownAt(8);
        case 8:
            return PairShownAt(9);
        default:
            return nullptr;
    }
}

// The last chip, scanning from the end of the list, that is free, present and matches `a`.
CHIP* MatchFor(const std::vector<CHIP*>& chips, const CHIP& a, bool other_face) {
    for (auto it = chips.rbegin(); it != chips.rend(); ++it) {
        CHIP* b = *it;
        if (!b->IsFreeAndPresent() || !b->Matches(a)) continue;
        if (other_face && b->m_face == a.m_face) continue;
        return b;
    }
    return nullptr;
}

// Where a tile comes to rest: a step entered while the tiles still drop in after the shuffle
// points at the tiles' places, not at where they fall through above the screen.
KOV::KC_POINT TileCorner(const CHIP& chip) {
    return {chip.m_rest_x + static_cast<f32>(chip.m_layer * g_layer_offset_x),
            chip.m_rest_y - static_cast<f32>(chip.m_layer * g_layer_offset_y) - static_cast<f32>(g_layer_offset_y)};
}

// Where and how the arrow stands for one arrow point of a step.
struct ARROW_POSE {
    f32 dx, dy, angle;
};

ARROW_POSE ArrowPose(i32 step, KOV::KC_POINT at) {
    switch (step) {
        case 1:
            return {0, 0, 2.355f};
        case 2:
        case 4:
            return at.x < static_cast<f32>(ScreenWidth() / 2) ? ARROW_POSE{7, -7, 1.57f}
                                                              : ARROW_POSE{0, -7, 0};
        case 3:
            return {25, 43, 5.4078f};
        case 7:
            return {0, 20, 3.6633f};
        case 10:
            return {0, 3, 3.1415927f};
        default:
            return {7, 20, 2.355f};  // 5, 6, 8, 9
    }
}

void DestroySprite(KOV::KC_SPRITE*& sprite) {
    if (sprite != nullptr) sprite->Destroy();
    sprite = nullptr;
}

std::wstring Text(const KOV::KC_LOCALIZATION_TABLE* table, const std::string& key) {
    return table != nullptr ? pugi::as_wide(table->Get(key)) : std::wstring();
}

}  // namespace

void MAHJONG_GAME_MANAGER::MakeTutorialSprites() {
    const f32 w = static_cast<f32>(ScreenWidth());
    const f32 band_height = static_cast<f32>(3 * (m_font != nullptr ? m_font->m_line_height : 0));
    DestroySprite(m_tutorial_band);
    m_tutorial_band = new KOV::KC_SPRITE(KOV::GetTextureByName("black_mask.png"));
    m_tutorial_band->SetQuadSize(w, band_height);
    m_tutorial_band->m_placement->m_pivot_x = w / 2;
    m_tutorial_band->m_placement->m_pivot_y = band_height / 2;
    m_tutorial_band->SetColor(0x7FFFFFFF);

    DestroySprite(m_tutorial_arrow);
    m_tutorial_arrow = new KOV::KC_SPRITE(KOV::GetTextureByName("arrow_tutorial.png"));
    m_tutorial_arrow->m_placement->m_pivot_x = 0;
    m_tutorial_arrow->m_placement->m_pivot_y = 0;

    // Shared with the hint frames; its pivot stays at the centre of the picture's own size.
    if (m_tile_frame == nullptr) m_tile_frame = new KOV::KC_SPRITE(KOV::GetTextureByName("board.png"));
    m_tile_frame->SetQuadSize(static_cast<f32>(g_tile_width + 6 * g_layer_offset_x),
                              static_cast<f32>(g_tile_height + 4 * g_layer_offset_y));

    if (m_tutorial_skip != nullptr) m_tutorial_skip->Destroy();
    m_tutorial_skip =
        new KOV::KC_BUTTON(KOV::GetTextureByName("DeleteButton_smoll.png"), nullptr, KOV::HIT_CIRCLE, 30, 30);
}

void MAHJONG_GAME_MANAGER::StartTutorial() {
    m_is_tutorial_on = 1;
    m_tutorial_step = m_level == 2 ? 7 : 0;
    MakeTutorialSprites();
    m_tutorial_texts.clear();
    for (i32 step = 1; step <= kStepCount; ++step) {
        char key[32];
        std::snprintf(key, sizeof key, "tutorial_txt_step%02d", static_cast<int>(step));
        m_tutorial_texts.push_back(Text(m_strings, key));
    }
    m_tutorial_skip_text = Text(m_strings, "tutorial_dlg_skip");
    m_tutorial_panel = {static_cast<f32>(ScreenWidth() / 2),
                        static_cast<f32>(ScreenHeight()) + kBandStartBelow};
    m_tutorial_slide.m_active = 0;
    m_tutorial_slide.m_value = &m_tutorial_panel.y;
    m_tutorial_arrows.clear();
    m_tutorial_frames.clear();
}

namespace {

void StartSlide(TUTORIAL_SLIDE& slide, f32& value, f32 to) {
    slide.m_active = 1;
    slide.m_duration = g_fade_in_out_time;
    slide.m_time = 0;
    slide.m_from = value;
    slide.m_to = to;
    slide.m_value = &value;
}

}  // namespace

void MAHJONG_GAME_MANAGER::HideTutorialPanel() {
    const f32 h = static_cast<f32>(ScreenHeight());
    if (m_is_tutorial_on == 0 || m_tutorial_slide.m_active != 0 || m_tutorial_panel.y > h) return;
    StartSlide(m_tutorial_slide, m_tutorial_panel.y, h + kBandHiddenBelow);
}

void MAHJONG_GAME_MANAGER::EndTutorialWithLevel() {
    if (m_is_tutorial_on == 0) return;
    // The pair the ninth tip names may be the level's last golden pair: the last tip then shows
    // over a won level, with no pair left to take for it. Every tip has been seen, so the tutorial
    // ends for good as passing that tip does; before it, the profile keeps the tutorial, as when
    // the level is left.
    if (m_tutorial_step >= kStepCount && m_profile != nullptr) m_profile->m_tutorial_show = 0;
    m_is_tutorial_on = 0;
}

void MAHJONG_GAME_MANAGER::BlockEveryTile() {
    for (CHIP* chip : m_board->m_chips) chip->m_is_free = 0;
}

void MAHJONG_GAME_MANAGER::ChargeShuffleForTutorial() {
    if (m_profile != nullptr && m_profile->m_bonuses.size() > 1) {
        PLAYER_BONUS& shuffle = m_profile->m_bonuses[1];
        shuffle.charge = shuffle.recover;
    }
    if (m_board->m_hud != nullptr) m_board->m_hud->m_bonus_slot.Reset();
    m_board->UpdateShuffleReady();
}

bool MAHJONG_GAME_MANAGER::PointAtTutorialPair() {
    const PAIR_KIND* kind = PairShownAt(m_tutorial_step);
    const std::vector<CHIP*>& chips = m_board->m_chips;
    for (auto it = chips.rbegin(); it != chips.rend(); ++it) {
        CHIP* a = *it;
        if (!a->IsFreeAndPresent() || !kind->fits(*a)) continue;
        CHIP* b = MatchFor(chips, *a, kind->other_face);
        if (b == nullptr) continue;
        m_tutorial_arrows = {{a->m_rest_x, a->m_rest_y}, {b->m_rest_x, b->m_rest_y}};
        m_tutorial_frames = {TileCorner(*a), TileCorner(*b)};
        for (CHIP* other : chips) {
            if (other != a && other != b) other->m_is_free = 0;
        }
        return true;
    }
    return false;
}

// The arrows, frames and board change of the step just entered.
void MAHJONG_GAME_MANAGER::PrepareTutorialStep() {
    const f32 w = static_cast<f32>(ScreenWidth());
    const f32 h = static_cast<f32>(ScreenHeight());
    switch (m_tutorial_step) {
        case 1:
            if (m_finish_panel != nullptr) {
                const KOV::KC_POINT at = m_finish_panel->GetPosition();
                m_tutorial_arrows.push_back({static_cast<f32>(static_cast<i32>(at.x) - 180),
                                             static_cast<f32>(static_cast<i32>(at.y) + 10)});
            }
            return;
        case 3:
            m_tutorial_arrows.push_back({60, h - 90});
            BlockEveryTile();
            return;
        case 7:
            m_tutorial_arrows.push_back({w - 60, h - 90});
            ChargeShuffleForTutorial();
            BlockEveryTile();
            return;
        case 10:
            if (m_board->m_hud != nullptr && m_board->m_hud->m_mult_back != nullptr) {
                const KOV::KC_PLACEMENT* at = m_board->m_hud->m_mult_back->m_placement;
                if (at != nullptr) m_tutorial_arrows.push_back({at->m_x, at->m_y});
            }
            return;
        default:
            PointAtTutorialPair();
            m_tile_frame_fade.Start(m_tile_frame, false, GetMahjongConsts().tutorial_flickering);
            return;
    }
}

void MAHJONG_GAME_MANAGER::NextTutorialStep() {
    const f32 h = static_cast<f32>(ScreenHeight());
    if (m_is_tutorial_on == 0 || m_tutorial_slide.m_active != 0 || m_tutorial_panel.y < h) return;
    ++m_tutorial_step;
    m_tutorial_arrows.clear();
    m_tutorial_frames.clear();
    if (m_tutorial_step > kStepCount) {
        m_is_tutorial_on = 0;
        if (m_profile != nullptr) m_profile->m_tutorial_show = 0;  // saved with the profile's next save
        return;
    }
    // Every step after the first works on the running board; without it (the level was left)
    // the tutorial ends here and comes back with the first level, as after the exit question.
    if (m_tutorial_step > 1 && m_board == nullptr) {
        m_is_tutorial_on = 0;
        return;
    }
    PrepareTutorialStep();
    StartSlide(m_tutorial_slide, m_tutorial_panel.y, kBandShownY);
}

void MAHJONG_GAME_MANAGER::StepTutorialSlide() {
    TUTORIAL_SLIDE& slide = m_tutorial_slide;
    if (slide.m_active == 0) return;
    f32& value = slide.m_value != nullptr ? *slide.m_value : m_tutorial_panel.y;
    // Without a duration the slide could never run; it ends where it was going.
    if (slide.m_duration <= 0) {
        slide.m_active = 0;
        value = slide.m_to;
        return;
    }
    const f32 step = KOV::GetFrameStep();
    if (step >= slide.m_duration) return;  // a hiccup of a frame does not jump the band
    if (slide.m_time < slide.m_duration) {
        slide.m_time += step;
    } else {
        slide.m_time = slide.m_duration;
        slide.m_active = 0;
    }
    slide.m_time = std::min(slide.m_time, slide.m_duration);
    value = slide.m_from + (slide.m_to - slide.m_from) * slide.m_time / slide.m_duration;
}

void MAHJONG_GAME_MANAGER::StepTutorialFrames() {
    m_tile_frame_fade.Update();
    if (m_tile_frame_fade.m_active == 0) {
        m_tile_frame_fade.Start(m_tile_frame, m_tile_frame_fade.m_fade_in == 0,
                                GetMahjongConsts().tutorial_flickering);
    }
}

void MAHJONG_GAME_MANAGER::SkipTutorial() {
    m_is_tutorial_on = 0;
    if (m_profile != nullptr) {
        m_profile->m_tutorial_show = 0;
        m_profile->Save(m_players_file);
    }
    m_message_box->Hide();
    if (m_board != nullptr) {
        m_board->UpdateFreeChips();
        m_board->CountAvailablePairs();
    }
}

bool MAHJONG_GAME_MANAGER::IsTutorialSkipAsked() const {
    return m_is_tutorial_on != 0 && m_message_box != nullptr && m_message_box->m_is_question != 0 &&
           m_message_box->m_text == m_tutorial_skip_text;
}

bool MAHJONG_GAME_MANAGER::AnswerTutorialSkip() {
    if (!IsTutorialSkipAsked()) return false;
    if (m_message_box->Update() == 1) SkipTutorial();
    return true;  // the second button or Escape hides the box itself; the tutorial goes on
}

void MAHJONG_GAME_MANAGER::AdvanceTutorialOnPair() {
    const PAIR_KIND* kind = PairAwaitedAt(m_tutorial_step);
    if (kind == nullptr || m_board == nullptr) return;
    const std::vector<CHIP*>& chips = m_board->m_chips;
    const auto a = std::find_if(chips.rbegin(), chips.rend(), [kind](const CHIP* chip) {
        return chip->IsFreeAndPresent() && kind->fits(*chip);
    });
    if (a != chips.rend() && MatchFor(chips, **a, kind->other_face) != nullptr) NextTutorialStep();
}

void MAHJONG_GAME_MANAGER::UpdateTutorial(bool pair_removed) {
    if (m_is_tutorial_on == 0) return;
    // A level left before the last step takes its tip, arrows and skip button with it; the
    // profile keeps the tutorial for the next time the first level is played.
    if (m_tutorial_step >= 1 && m_board == nullptr) {
        m_is_tutorial_on = 0;
        return;
    }
    const i32 w = ScreenWidth();
    const f32 h = static_cast<f32>(ScreenHeight());
    StepTutorialSlide();
    StepTutorialFrames();
    if (m_tutorial_skip != nullptr) {
        // On the band's left part, up and right of the HUD's skill slot (at 81 on a 1024 screen).
        m_tutorial_skip->SetPosition(m_tutorial_panel.x - static_cast<f32>(w / 3 + 40) - 50,
                                     m_tutorial_panel.y - 10);
    }
    if (AnswerTutorialSkip()) return;
    if (m_tutorial_skip != nullptr && m_tutorial_skip->Update() == KOV::KC_RESULT_CLICKED &&
        m_message_box != nullptr) {
        m_message_box->ShowQuestion(m_tutorial_skip_text, static_cast<f32>(w / 2), h / 2);
    }
    // Step 9 holds the multiplier at its rise, so that step 10 can point at the next rise.
    if (m_tutorial_step == 9 && m_board != nullptr && m_board->m_hud != nullptr) {
        m_board->m_multiplier_progress = m_board->m_hud->m_multiplier * m_board->m_multi_incr_ap;
    }
    const i32 step = m_tutorial_step;
    const bool moves_on_alone = step == 1 || step == 2 || step == 3 || step == 6 || step == 9 || step >= 10;
    if (m_tutorial_slide.m_active == 0 && m_tutorial_panel.y > h && moves_on_alone) NextTutorialStep();
    if (pair_removed) {
        HideTutorialPanel();
        AdvanceTutorialOnPair();
    }
}

void MAHJONG_GAME_MANAGER::DrawTutorialArrow(KOV::KC_POINT at) {
    const ARROW_POSE pose = ArrowPose(m_tutorial_step, at);
    m_tutorial_arrow->DrawAt(at.x + pose.dx, at.y + pose.dy, pose.angle, 1);
}

void MAHJONG_GAME_MANAGER::DrawTutorial() {
    if (m_is_tutorial_on == 0 || m_tutorial_step < 1 || m_tutorial_panel.y > static_cast<f32>(ScreenHeight()))
        return;
    if (m_tile_frame != nullptr) {
        for (const KOV::KC_POINT& at : m_tutorial_frames) m_tile_frame->DrawAt(at.x, at.y, 0, 1);
    }
    if (m_tutorial_arrow != nullptr) {
        for (const KOV::KC_POINT& at : m_tutorial_arrows) DrawTutorialArrow(at);
    }
    const std::size_t index = static_cast<std::size_t>(m_tutorial_step - 1);
    if (m_font != nullptr && index < m_tutorial_texts.size()) {
        menus::ColourFont(m_font, GetMahjongConsts().default_color);
        menus::SetAlignment(m_font, KOV::ALIGN_CENTER);
        // The step's text is shown as it stands, never used as a format.
        m_font->DrawTextW(static_cast<i32>(m_tutorial_panel.x), static_cast<i32>(m_tutorial_panel.y),
                          m_tutorial_texts[index].c_str());
    }
    if (m_tutorial_skip != nullptr) m_tutorial_skip->m_sprite->Draw();
}
