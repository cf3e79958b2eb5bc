// The HUD: the multiplier digit, both flashes as step tables, the shuffle bar and what one draw
// sends to the device for profiles of every shape.

#include "hud_fixture.h"

#include <kov/font.h>
#include <kov/progress.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kov_test;

namespace {

// The frame a digit strip shows, from its left texture coordinate.
int ShownFrame(const KOV::KC_SPRITE* strip) {
    // The left coordinate is a fraction of the strip's width, so multiplying by the frame count
    // gives a zero-based frame. Rounding is needed because the float product can land just under a
    // whole number, where truncation would report the frame before.
    return static_cast<int>(std::lround(strip->m_vertices[0].u * GAME_HUD::kMultiplierFrames));
}

// The stored multiplier has a floor of 1 and no ceiling here, while the digit's frame is the
// multiplier less one, held at 19. So 21 is stored as 21 but shows frame 19, the same as 20.
TEST_F(HudTest, MultiplierIsAtLeastOneAndItsDigitStopsAtTwenty) {
    struct Case {
        std::vector<int> set;  // SetMultiplier calls in order
        int stored;
        int frame;
    };
    // The empty list checks the value a new HUD starts with. The pair 21 then 2 checks that
    // reaching the last digit does not stick: the strip must come back to frame 1.
    const Case cases[] = {
        {{}, 1, 0},        {{5}, 5, 4}, {{20}, 20, 19},  {{21}, 21, 19},
        {{3, 25}, 25, 19}, {{0}, 1, 0}, {{7, -4}, 1, 0}, {{21, 2}, 2, 1},
    };
    for (const Case& c : cases) {
        // A fresh HUD for each case, or the empty list would see the multiplier left by the case
        // before.
        m_hud.reset();
        GAME_HUD& hud = Hud();
        for (int m : c.set) hud.SetMultiplier(m);
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(hud.m_multiplier, c.stored);
        // Both strips must follow the multiplier even though a draw shows one of them, because a
        // flash can swap them at any moment.
        EXPECT_EQ(ShownFrame(hud.m_mult_numbers), c.frame);
        EXPECT_EQ(ShownFrame(hud.m_mult_numbers_select), c.frame);
    }
}

// One flash's state after each update of `dt`.
struct FLASH_STEP {
    // Top byte of the flash colour, 0 to 255.
    int alpha;
    bool flashing;
    // Finished cycles that were followed by another; it stays at 0 when the flash ends after its
    // first cycle.
    int cycle;
};

// Calls Update alone, without drawing, and compares the flash state after each step. The first
// quarter second of a 0.5 s fade gives 127, which is 127.5 with the fraction dropped.
TEST_F(HudTest, MultiplierFlashFadesInHoldsFadesOutHoldsPerCycle) {
    struct Case {
        const char* name;
        float fade, delay;
        int cycles;
        float dt;
        std::vector<FLASH_STEP> steps;
    };
    // 0.5 s fades and 0.25 s holds in quarter-second steps; the third step overshoots the fade-in.
    const std::vector<FLASH_STEP> one_cycle = {{127, true, 0}, {255, true, 0}, {255, true, 0}, {255, true, 0},
                                               {0, true, 0},   {0, true, 0},   {0, true, 0},   {0, false, 0}};
    // The first seven steps are shared. The eighth, where a single cycle would stop, instead keeps
    // flashing with the cycle at 1, and the ninth is already half way up the second fade-in at
    // 127.
    std::vector<FLASH_STEP> two_cycles(one_cycle.begin(), one_cycle.end() - 1);
    two_cycles.push_back({0, true, 1});
    two_cycles.push_back({127, true, 1});
    // The alpha left at the end depends on the times: 0 after a full cycle in small steps or with
    // negative times, but 255 when a long frame or zero times finish the flash.
    const Case cases[] = {
        {"one cycle", 0.5f, 0.25f, 1, 0.25f, one_cycle},
        {"a count of 0 stops after the first cycle too", 0.5f, 0.25f, 0, 0.25f, one_cycle},
        {"two cycles", 0.5f, 0.25f, 2, 0.25f, two_cycles},
        {"a long frame never passes 255",
         0.5f,
         0.25f,
         1,
         2.0f,
         {{255, true, 0}, {255, true, 0}, {255, false, 0}}},
        {"no fade and no hold complete at once", 0, 0, 1, 0.25f, {{255, true, 0}, {255, false, 0}}},
        {"negative times complete at once", -1, -1, 1, 0.25f, {{0, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The HUD is deliberately shared between the cases. The two-cycle case stops mid-flash
        // with the cycle at 1, so the next case passes only if StartMultiplierFlash begins again
        // from the first cycle.
        GAME_HUD& hud = Hud();
        hud.m_fade_time = c.fade;
        hud.m_delay_time = c.delay;
        hud.m_cycles_count = c.cycles;
        // Alpha starts at 0 and the three colour bytes all differ, so a carry or a lost byte in
        // the alpha arithmetic would show below.
        hud.m_flash_colour = 0x00ABCDEF;
        hud.StartMultiplierFlash();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            hud.Update(c.dt);
            SCOPED_TRACE(i);
            EXPECT_EQ(static_cast<int>(hud.m_flash_colour >> 24), c.steps[i].alpha);
            EXPECT_EQ(hud.m_flash_colour & 0xFFFFFFu, 0xABCDEFu) << "the colour bytes stay";
            EXPECT_EQ(hud.m_is_mult_flashing, c.steps[i].flashing);
            EXPECT_EQ(hud.m_cycle, c.steps[i].cycle);
        }
    }
}

// A flash lasts the sum of its scale, fade and delay times: 0.25 + 0.25 + 0.25 s is three
// quarter-second updates, and two flashes take six. With no durations each flash still uses up one
// update.
TEST_F(HudTest, FullBonusFlashRunsItsCountOfFlashesAndEndsOpaqueAtScaleOne) {
    struct Case {
        const char* name;
        float scale_dur, fade_durr, delay;
        int count;
        int updates_to_stop;  // quarter-second updates until the flash is over
    };
    const Case cases[] = {
        {"one flash of 0.75 s", 0.25f, 0.25f, 0.25f, 1, 3},
        {"two flashes", 0.25f, 0.25f, 0.25f, 2, 6},
        {"a count of 0 stops after the first flash", 0.25f, 0.25f, 0.25f, 0, 3},
        {"no durations: each flash ends in one update", 0, 0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_hud.reset();
        GAME_HUD& hud = Hud();
        hud.m_incr_to_scale = 0.5f;
        hud.m_scale_dur = c.scale_dur;
        hud.m_fade_durr = c.fade_durr;
        hud.m_flash_delay = c.delay;
        hud.m_flash_count = c.count;
        // Reset is what sets the slot flashing; without it the loop below would not run at all.
        hud.m_bonus_slot.Reset();
        int updates = 0;
        // The limit of 20 turns a flash that never ends into a failed count instead of a hang.
        for (; updates < 20 && hud.m_bonus_slot.m_is_flashing; ++updates) {
            hud.Update(0.25f);
            DrawnQuads();  // drawing runs the scale and fade phases
            const float alpha = static_cast<float>(hud.m_full_bonus_bar->m_vertices[0].color >> 24);
            // With durations of 0 a phase's progress could become 0 / 0, and the NaN would spread
            // into the placement.
            EXPECT_FALSE(std::isnan(hud.m_full_bonus_bar->m_placement->m_scale_x));
            EXPECT_LE(alpha, 255.0f);
        }
        EXPECT_EQ(updates, c.updates_to_stop);
        // Exact comparison on purpose: the end of the flash has to leave precisely 1, not the last
        // interpolated scale.
        EXPECT_EQ(hud.m_full_bonus_bar->m_placement->m_scale_x, 1.0f);
        EXPECT_EQ(hud.m_full_bonus_bar->m_vertices[0].color, 0xFFFFFFFFu);
        EXPECT_EQ(DrawnQuads().count("full_bonus_pbar.png"), 0u) << "shown only while flashing";
    }
}

// One-second phases make the total time easy to place: 0.5 s falls inside the growth and 1.5 s is
// half way through the fade.
TEST_F(HudTest, FullBonusPictureGrowsThenFadesWhileTheSlotFlashes) {
    GAME_HUD& hud = Hud();
    hud.m_incr_to_scale = 0.5f;
    hud.m_scale_dur = 1;
    hud.m_fade_durr = 1;
    hud.m_flash_delay = 1;
    hud.m_flash_count = 1;
    hud.m_bonus_slot.Reset();
    hud.Update(0.5f);
    // This draw also computes the scale checked next, so it has to come between the update and
    // that check.
    EXPECT_EQ(DrawnQuads()["full_bonus_pbar.png"], 1);
    // About 0.833. A straight line from 0.5 to 1 over the one-second scale time would give 0.75
    // here.
    EXPECT_FLOAT_EQ(hud.m_full_bonus_bar->m_placement->m_scale_x, 0.5f + 0.5f / 1.5f);
    hud.Update(1.0f);
    DrawnQuads();
    EXPECT_EQ(hud.m_full_bonus_bar->m_vertices[0].color >> 24, 127u) << "half way through the fade";
}

TEST_F(HudTest, ShuffleBarShowsChargeOverRecoverOfTheShuffleRecord) {
    struct Case {
        const char* name;
        // In each record the first number is the id, the second the recover value and the third
        // the charge; the shuffle's id is 2. {2, 10, 5, 0, 1} is therefore 5 / 10, half full.
        std::vector<PLAYER_BONUS> bonuses;
        float fraction;
    };
    const Case cases[] = {
        {"half charged", {{1, 15, 9, 0, 1}, {2, 10, 5, 0, 1}}, 0.5f},
        {"a charge above recover is full", {{1, 15, 0, 0, 1}, {2, 10, 14, 0, 1}}, 1.0f},
        {"one record, the shuffle's", {{2, 4, 1, 0, 1}}, 0.25f},
        {"one record, not the shuffle's", {{1, 4, 4, 0, 1}}, 0.0f},
        {"found by id, not by place", {{2, 8, 6, 0, 1}, {1, 15, 15, 0, 1}}, 0.75f},
        {"recover 0", {{2, 0, 5, 0, 1}}, 0.0f},
        {"recover below 0", {{2, -3, 5, 0, 1}}, 0.0f},
        {"no records", {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same HUD sees one profile after another, so the bar must be worked out again at each
        // draw: it falls from 0.75 to 0 when the recover value becomes 0.
        m_profile.m_bonuses = c.bonuses;
        // The fraction is updated by drawing, so this must run before it is read.
        const std::map<std::string, int> quads = DrawnQuads();
        EXPECT_FLOAT_EQ(Hud().m_bonus_bar->m_fraction, c.fraction);
        // An empty bar is still drawn, and at() would throw if its picture were absent from the
        // counts.
        EXPECT_EQ(quads.at("Bonus_progres.png"), 1);
    }
}

TEST_F(HudTest, SlotBacksFollowTheProfileCountsButButtonsAndBarAlwaysDraw) {
    struct Case {
        int abilities, bonuses;
        int skill_backs, bonus_backs;
    };
    // Counts outside the range are clamped when drawing: 7 abilities give 3 backs and -2 bonuses
    // give none.
    const Case cases[] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {2, 3, 2, 3}, {7, -2, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.abilities << " " << c.bonuses);
        m_profile.m_ability_slots = c.abilities;
        m_profile.m_bonus_slots = c.bonuses;
        // Not const, because operator[] below reads a picture that was not drawn as 0 by inserting
        // it.
        std::map<std::string, int> quads = DrawnQuads();
        EXPECT_EQ(quads["Skill_Slot1.png"], c.skill_backs);
        EXPECT_EQ(quads["Bonus_Slot1.png"], c.bonus_backs);
        for (const char* always :
             {"Skill_01_small.png", "Skill3_s.png", "Bonus_01_small.png", "Bonus1_2s.png",
              "Bonus_progres.png", "mult_back.png", "Multiplier_numbers.png", "GUI_menu_button.png",
              "Left_back.png", "Right_back.png", "Money.png", "Step_back.png"})
            EXPECT_EQ(quads[always], 1) << always;
        // One picture serves both bottom corners, so it is sent twice.
        EXPECT_EQ(quads["Slots_back.png"], 2);
        EXPECT_EQ(quads["Replay.png"], 0) << "the closed menu shows only its toggle";
    }
}

// The fixture's points have fractions, and the fraction is dropped, not rounded: 60.7 becomes 60
// and 960.5 becomes 960.
TEST_F(HudTest, SlotButtonsMoveToTheirWholePixelPointsWhenDrawnButIconsStay) {
    GAME_HUD& hud = Hud();
    hud.PlaceSlotButtons();
    // Taken before the draw, so that the later comparison shows whether drawing moved the icon.
    const KOV::KC_POINT icon = hud.m_bonus_slot.m_icon->GetPosition();
    DrawnQuads();
    EXPECT_EQ(hud.m_skill_slot.m_button->GetPosition().x, 60.0f);
    EXPECT_EQ(hud.m_skill_slot.m_button->GetPosition().y, 700.0f);
    EXPECT_EQ(hud.m_bonus_slot.m_button->GetPosition().x, 960.0f);
    EXPECT_EQ(hud.m_bonus_slot.m_icon->GetPosition().x, icon.x);
    EXPECT_EQ(icon.x, static_cast<float>(KOV::g_engine->m_width - 60));
    EXPECT_TRUE(hud.m_bonus_slot.IsInPlace());
    // Being in place takes an enabled button as well as the right position, so disabling alone
    // changes the answer.
    hud.m_bonus_slot.m_button->SetDisabled();
    EXPECT_FALSE(hud.m_bonus_slot.IsInPlace());
}

// The select strip replaces the plain one during a flash instead of being laid over it, so exactly
// one of the two is sent.
TEST_F(HudTest, FlashingMultiplierDrawsTheSelectStripInTheFlashColour) {
    GAME_HUD& hud = Hud();
    EXPECT_EQ(DrawnQuads()["Multiplier_numbers_select.png"], 0);
    hud.m_fade_time = 1;
    hud.m_delay_time = 1;
    hud.m_cycles_count = 1;
    hud.StartMultiplierFlash();
    // Half way up the fade the alpha is 127. The colour must not be transparent here, or the strip
    // might not reach the device.
    hud.Update(0.5f);
    std::map<std::string, int> quads = DrawnQuads();
    EXPECT_EQ(quads["Multiplier_numbers_select.png"], 1);
    EXPECT_EQ(quads["Multiplier_numbers.png"], 0);
    EXPECT_EQ(hud.m_mult_numbers_select->m_vertices[2].color, hud.m_flash_colour);
}

// Addresses are compared, not contents, so building an equal button or icon a second time would
// count as a change.
TEST_F(HudTest, SlotButtonsAreMadeOnceAndKeptWhenAskedAgain) {
    GAME_HUD& hud = Hud();
    const KOV::KC_BUTTON* skill = hud.m_skill_slot.m_button;
    const KOV::KC_SPRITE* icon = hud.m_bonus_slot.m_icon;
    hud.CreateSlotButtons();
    EXPECT_EQ(hud.m_skill_slot.m_button, skill);
    EXPECT_EQ(hud.m_bonus_slot.m_icon, icon);
    EXPECT_EQ(hud.m_skill_slot.m_id, 3);
    EXPECT_EQ(hud.m_bonus_slot.m_id, 2);
}

// Covers building and destroying the HUD with no draw in between: the references taken for its
// pictures must be gone once it is destroyed.
TEST_F(HudTest, EveryPictureReferenceIsGivenBack) {
    Hud();
    m_hud.reset();
    for (const HUD_PICTURE& p : kHudPictures) {
        const KOV::KC_RESOURCE* resource = m_repository.GetResource(p.name);
        ASSERT_NE(resource, nullptr) << p.name;
        EXPECT_LE(resource->m_use_count, 0) << p.name;
    }
}

// Finds the printed digits by the font page's texture and tells score from moves by their x
// positions.
TEST_F(HudTest, ScoreAndMovesArePrintedBesideTheirBacksInTheStepsColour) {
    const std::vector<std::byte> page = KOV::MakeFakeImage(64, 16);
    m_temp.Write("page.png", std::string(reinterpret_cast<const char*>(page.data()), page.size()));
    // Loaded again because page.png was written after SetUp had read the folder.
    ASSERT_EQ(m_repository.Load("", nullptr), 1);
    pugi::xml_document glyphs;
    // The ids are the character codes of 1, 2 and 7, just the digits needed for a score of 12 and
    // 7 moves.
    ASSERT_TRUE(glyphs.load_string(R"(<font><common lineHeight="12"/><chars count="3">
        <char id="49" x="0" y="0" width="8" height="12"/><char id="50" x="8" y="0" width="8" height="12"/>
        <char id="55" x="16" y="0" width="8" height="12"/></chars></font>)"));
    KOV::KC_TEXTURE* texture = KOV::GetTextureByName("page.png");
    KOV::KC_FONT font(glyphs.child("font"), texture);
    MAHJONG_CONSTS& c = GetMahjongConsts();
    // Each text stands at its back's point plus its own shift: the score at x 500 + 10 = 510, the
    // moves at 300 - 4 = 296.
    c.pos_money = {500, 30};
    c.pos_text_money_ingame = {10, 5};
    c.pos_step_back = {300, 30};
    c.pos_text_steps = {-4, 6};
    c.color_GameProc_StepsMoney = KOV::KC_COLOR(0xFF336699u);
    Hud().SetScore(12);

    m_device->ForgetCalls();
    Hud().Draw(&font, 7, &m_profile);
    // Draws may be held back for batching; without this the recording could lack the last of them.
    SendHeldDraws(m_render);
    std::vector<float> lefts;
    // A recorded draw is matched to its picture through the last texture set before it, so that
    // texture is remembered along the way.
    const KOV::KC_DEVICE_TEXTURE* current = nullptr;
    for (const KOV::KC_RECORDED_CALL* call :
         m_device->CallsExcept({KOV::KC_DEVICE_CALL::SET_STATE, KOV::KC_DEVICE_CALL::SET_TRANSFORM})) {
        if (call->m_call == KOV::KC_DEVICE_CALL::SET_TEXTURE) current = call->m_texture;
        if (call->m_call != KOV::KC_DEVICE_CALL::DRAW_INDEXED || current != texture->m_device_texture)
            continue;
        // Four vertices make one quad, and here one quad is one digit.
        for (std::size_t v = 0; v + 3 < call->m_vertices.size(); v += 4) {
            EXPECT_EQ(call->m_vertices[v].color, 0xFF336699u);
            lefts.push_back(call->m_vertices[v].x);
        }
    }
    // Released before the assertion below, which leaves the test at once when it fails.
    KOV::ReleaseTexture(texture);
    ASSERT_EQ(lefts.size(), 3u) << "two digits of the score, one of the moves";
    // Sorting makes the checks independent of which text is drawn first; the moves lie furthest
    // left.
    std::sort(lefts.begin(), lefts.end());
    // The tolerance of 12 leaves room for how the text is aligned, yet is far below the 214
    // between the two texts.
    EXPECT_NEAR(lefts[0], 296, 12) << "the moves at the step back's point";
    EXPECT_NEAR(lefts[1], 510, 12) << "the score at the money back's point";
    EXPECT_GT(lefts[2], lefts[1]);
}

// The two slot backs stand in the bottom corners during play and slide out sideways with the offset.
TEST_F(HudTest, SlotBacksStandInTheBottomCornersShiftedOutwardsByTheOffset) {
    const KOV::KC_DEVICE_TEXTURE* back = DeviceTexture("Slots_back.png");
    // The offset goes up and then down again, so a HUD that added it to the previous position
    // would fail on the third pass.
    for (float offset : {0.0f, 300.0f, 120.0f}) {
        SCOPED_TRACE(offset);
        Hud().m_slots_back_offset = offset;
        m_device->ForgetCalls();
        Hud().Draw(nullptr, 0, &m_profile);
        SendHeldDraws(m_render);
        // Each entry points at a quad's first vertex, so quads[1][2] is the third corner of the
        // second quad. The pointers lead into the recording and are used before the next pass
        // clears it.
        std::vector<const KOV::KC_VERTEX*> quads;
        const KOV::KC_DEVICE_TEXTURE* current = nullptr;
        for (const KOV::KC_RECORDED_CALL* call :
             m_device->CallsExcept({KOV::KC_DEVICE_CALL::SET_STATE, KOV::KC_DEVICE_CALL::SET_TRANSFORM})) {
            if (call->m_call == KOV::KC_DEVICE_CALL::SET_TEXTURE) current = call->m_texture;
            if (call->m_call == KOV::KC_DEVICE_CALL::DRAW_INDEXED && current == back)
                for (std::size_t v = 0; v + 3 < call->m_vertices.size(); v += 4)
                    quads.push_back(&call->m_vertices[v]);
        }
        ASSERT_EQ(quads.size(), 2u);
        // The bottom edge lies 150 below the screen for every offset, as the slide is sideways
        // only.
        const float bottom = static_cast<float>(KOV::g_engine->m_height) + 150;
        EXPECT_FLOAT_EQ(quads[0][0].x, -offset) << "left copy: its left edge";
        EXPECT_FLOAT_EQ(quads[0][2].y, bottom);
        EXPECT_FLOAT_EQ(quads[0][0].u, 0.0f);
        EXPECT_FLOAT_EQ(quads[1][1].x, static_cast<float>(KOV::g_engine->m_width) + offset)
            << "right copy: its right edge";
        EXPECT_FLOAT_EQ(quads[1][2].y, bottom);
        // The right copy starts at the picture's right edge, where the left copy starts at 0.
        EXPECT_FLOAT_EQ(quads[1][0].u, 1.0f) << "mirrored";
    }
}

}  // namespace
