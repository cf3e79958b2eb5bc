// The board's drawing on the recording device and its effects as state over time: points popups,
// drop-in and drop-out, the layer fade, highlight and shading.

#include "board_fixture.h"

#include <kov/sprite.h>

#include <cmath>
#include <vector>

using namespace kov_test;

namespace {

// The centre of one drawn quad, with the colour of its first vertex standing for the whole quad.
struct QUAD_AT {
    float x;
    float y;
    KOV::u32 colour;
};

// Turns one Draw into a list of quad centres, so that a test can tell what was drawn for a chip by
// counting the quads at its position.
class BoardDraw : public BoardTest {
protected:
    // The centres of every quad one Draw sends to the device.
    std::vector<QUAD_AT> DrawnQuads() {
        // The recording must be emptied first, or quads of an earlier Draw in the same test would
        // be counted again. SendHeldDraws then passes on what the renderer still holds, before the
        // calls are read.
        m_device->ForgetCalls();
        m_board->Draw(nullptr, nullptr);
        SendHeldDraws(m_render);
        std::vector<QUAD_AT> quads;
        for (const KOV::KC_RECORDED_CALL* call : m_device->Calls(KOV::KC_DEVICE_CALL::DRAW_INDEXED))
            for (std::size_t v = 0; v + 3 < call->m_vertices.size(); v += 4) {
                const KOV::KC_VERTEX* q = &call->m_vertices[v];
                // Vertices 0 and 2 are opposite corners, so their mean is the centre: corners (10,
                // 20) and (50, 80) give (30, 50).
                quads.push_back({(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2, q[0].color});
            }
        return quads;
    }

    // Quads centred on the chip's body (where CHIP drawing puts it).
    static int QuadsOnBody(const std::vector<QUAD_AT>& quads, const CHIP* chip) {
        // Each layer shifts the body right and up by the layer offsets, so a chip on layer 2 is
        // looked for two offsets away from m_x and m_y.
        const float bx = chip->m_x + static_cast<float>(chip->m_layer * g_layer_offset_x);
        const float by = chip->m_y - static_cast<float>(chip->m_layer * g_layer_offset_y);
        int n = 0;
        // Half a pixel of tolerance absorbs float rounding without mixing up neighbouring chips.
        for (const QUAD_AT& q : quads)
            if (std::abs(q.x - bx) < 0.5f && std::abs(q.y - by) < 0.5f) ++n;
        return n;
    }

    // Three layers stacked on one spot, a special chip on the top, and a free pair beside them.
    std::vector<TILE> Tower() {
        // The stacked faces 1, 2 and 3 have no partners, so the two chips with face 4 are the only
        // matching pair. The special chip sits on layer 2, where the layer fade begins.
        return {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 0, 2, 3, true}, {6, 0, 0, 4}, {10, 0, 0, 4}};
    }
};

// Three neighbours in a row (the middle one blocked) and a pair apart: no two quads share a centre.
std::vector<TILE> Row() {
    return {{0, 0, 0, 1}, {2, 0, 0, 2}, {4, 0, 0, 1}, {10, 0, 0, 2}};
}

TEST_F(BoardDraw, EachChipDrawsItsBodyAndFaceAndABlockedOneItsShading) {
    Start(Row());
    ASSERT_FALSE(HasFatalFailure());
    // The shading is transparent until the skill fades it in, and nothing transparent is sent.
    m_board->FadeShading(true);
    // FadeShading only starts the fade; these updates move it on until the shading is visible and
    // gets sent.
    for (int i = 0; i < 4; ++i) m_board->UpdateLayerFade();
    const std::vector<QUAD_AT> quads = DrawnQuads();
    for (const CHIP* chip : m_board->m_chips) {
        SCOPED_TRACE(chip->m_x);
        // The face has a centre of its own and does not count here, which leaves one quad for a
        // free chip and two for a blocked one.
        EXPECT_EQ(QuadsOnBody(quads, chip), chip->m_is_free ? 1 : 2) << "body, plus the shading when blocked";
    }
    // Four chips give 2 x 4 + 1 = 9 quads. The total also catches stray quads that lie on no
    // chip's body.
    EXPECT_EQ(quads.size(), 2 * m_board->m_chips.size() + 1) << "bodies, faces and one shading";
}

TEST_F(BoardDraw, NoShadingWhileChipsDrop) {
    Make(Row());
    ASSERT_FALSE(HasFatalFailure());
    g_show_level_time = 0.25f;
    m_board->StartLevel(0, 3);
    const std::vector<QUAD_AT> quads = DrawnQuads();
    // The row has a blocked chip, yet it too must show a single quad on its body while the drop-in
    // runs.
    for (const CHIP* chip : m_board->m_chips) EXPECT_EQ(QuadsOnBody(quads, chip), 1);
}

TEST_F(BoardDraw, HoveredChipIsDrawnAgainAdditivelyUnlessTheLayersFade) {
    Start(Tower());
    ASSERT_FALSE(HasFatalFailure());
    CHIP* free_chip = ChipAt(6);
    PointAt(free_chip);
    m_board->Update();
    ASSERT_EQ(m_board->m_hovered, free_chip);
    // The highlight tweens in from transparent, which is not sent.
    for (int i = 0; i < 10 && free_chip->m_highlight_alpha <= 0; ++i) m_board->Update();
    ASSERT_GT(free_chip->m_highlight_alpha, 0);
    EXPECT_EQ(QuadsOnBody(DrawnQuads(), free_chip), 2) << "body and its highlight";
    m_board->StartLayerFade();
    // The layer fade takes the highlight away through its own tween, so a few updates must pass
    // before the chip is back to its body alone.
    for (int i = 0; i < 3; ++i) m_board->Update();
    ASSERT_FALSE(free_chip->m_highlight_tween.m_active);
    EXPECT_EQ(QuadsOnBody(DrawnQuads(), free_chip), 1);
}

TEST_F(BoardDraw, LayerFadeHidesNormalLayersFromTheTopAndBringsThemBackOnAClick) {
    Start(Tower());
    ASSERT_FALSE(HasFatalFailure());
    m_board->StartLayerFade();
    std::vector<int> layers;
    // The layer is noted only when it changes, so the list holds the order of the layers and not
    // the number of updates. The bound of 60 keeps a fade that never ends from hanging the test.
    for (int i = 0; i < 60 && m_board->m_is_layer_fade_running; ++i) {
        if (layers.empty() || layers.back() != m_board->m_fade_layer) layers.push_back(m_board->m_fade_layer);
        m_board->UpdateLayerFade();
    }
    EXPECT_EQ(layers, (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(m_board->m_are_layers_hidden);

    const std::vector<QUAD_AT> hidden = DrawnQuads();
    // The special chip on layer 2 must still be drawn, while the two chips below it and the pair
    // beside it must have no quad left.
    for (const CHIP* chip : m_board->m_chips)
        EXPECT_EQ(QuadsOnBody(hidden, chip) > 0, chip->m_is_special != 0) << "only specials stay";

    // The way back needs a click handled by Update. The keys are cleared afterwards so that the
    // same release is not seen twice.
    PointAt(ChipAt(6));
    Release(KOV::KEY_LBUTTON);
    m_board->Update();
    ClearKeys();
    ASSERT_TRUE(m_board->m_is_layer_fade_running) << "a click starts the way back";
    layers.clear();
    for (int i = 0; i < 60 && m_board->m_is_layer_fade_running; ++i) {
        if (layers.empty() || layers.back() != m_board->m_fade_layer) layers.push_back(m_board->m_fade_layer);
        m_board->UpdateLayerFade();
    }
    // The layers return in the opposite order, from the bottom up.
    EXPECT_EQ(layers, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(m_board->m_are_layers_hidden);
}

TEST_F(BoardDraw, LayerFadeAlphaFallsOverTheHideTime) {
    Start(Tower());
    ASSERT_FALSE(HasFatalFailure());
    m_board->StartLayerFade();
    const int want[] = {191, 127, 63};  // hide_speed 0.25 at steps of 1/16
    // Hiding takes 0.25 / (1/16) = 4 steps, each a quarter of 255. The exact values 191.25, 127.5
    // and 63.75 are cut to whole numbers, and a fourth step would reach 0.
    for (int a : want) {
        m_board->UpdateLayerFade();
        EXPECT_EQ(m_board->m_fade_alpha, a);
    }
}

TEST_F(BoardDraw, PopupFadesInHoldsFadesOutAndRises) {
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    // A chip outside the board is enough, since PopupY needs only its position and m_points_time.
    // Its y of 400 is the height the popup starts from.
    CHIP chip(nullptr, 300, 400, 0, false, false);
    struct Row {
        float t;
        int alpha;
        float rise;
    };
    // fade 0.2, hold 0.5, height 40: opaque from 0.2 to 0.7, 40 pixels over 0.9 seconds
    const Row rows[] = {{0, 0, 0},          {0.1f, 127, 4.44f}, {0.2f, 255, 8.89f}, {0.45f, 255, 20},
                        {0.7f, 255, 31.1f}, {0.8f, 127, 35.6f}, {0.9f, 0, 40}};
    // The rise is linear over the whole life: at 0.45 of 0.9 seconds it is 40 x 0.5 = 20 pixels.
    // The alpha at 0.1 is half of the fade, 127.5, hence the tolerance of 1.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_NEAR(static_cast<int>(m_board->PopupColour(row.t) >> 24), row.alpha, 1);
        EXPECT_EQ(m_board->PopupColour(row.t) & 0xFFFFFFu, 0x102030u) << "the constants' default colour";
        chip.m_points_time = row.t;
        EXPECT_NEAR(m_board->PopupY(chip), 400 - row.rise, 0.05f);
    }
}

TEST_F(BoardDraw, APopupEndsAfterItsLifeWhileTheChipStillFlies) {
    // A flight of 2 seconds outlasts the popup's 0.9, so the chip is still on the board and can be
    // read after its points are gone.
    m_settings.flight = 2;
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    auto [a, b] = FreePair();
    ASSERT_EQ(TakePair({a, b}), BOARD_EVENT_PAIR_REMOVED);
    // The popup's points are kept on the second chip of the pair, so b is the one watched below.
    ASSERT_NE(b->m_points, 0);
    PointAway();
    for (int i = 0; i < 14; ++i) m_board->Update();
    EXPECT_NE(b->m_points, 0) << "0.875 s";
    m_board->Update();
    EXPECT_EQ(b->m_points, 0) << "0.9375 s: past 2 x 0.2 + 0.5";
    EXPECT_TRUE(b->m_is_removing);
}

TEST_F(BoardDraw, DropInLandsLayerByLayerAndAClickSpeedsUpTheLaterLayers) {
    m_settings.show_layers_delay = 0.125f;
    Make(Tower());
    ASSERT_FALSE(HasFatalFailure());
    g_show_level_time = 0.25f;
    m_board->StartLevel(0, 3);
    for (const CHIP* chip : m_board->m_chips)
        EXPECT_LE(chip->m_y, chip->m_rest_y - 768) << "above the screen";

    auto landed = [&](int layer) {
        for (const CHIP* chip : m_board->m_chips)
            if (chip->m_layer == layer && chip->m_y != chip->m_rest_y) return false;
        return true;
    };
    // Two updates of delay, then four of fall for layer 0.
    for (int i = 0; i < 2; ++i) m_board->UpdateDropIn();
    EXPECT_FALSE(landed(0));
    // The release comes in the third update, when layer 0 is already falling. That layer keeps its
    // full time of four updates, this one and the three below.
    Release(KOV::KEY_LBUTTON);
    m_board->UpdateDropIn();
    ClearKeys();
    EXPECT_FLOAT_EQ(g_drop_speed_up, 0.125f);
    for (int i = 0; i < 3; ++i) m_board->UpdateDropIn();
    EXPECT_TRUE(landed(0));
    EXPECT_FALSE(landed(1));
    EXPECT_EQ(m_board->m_drop_layer, 1);
    // The click's 0.125 seconds are taken off each later fall: 0.25 - 0.125 = 0.125, or two
    // updates instead of four.
    EXPECT_FLOAT_EQ(m_board->m_drop_in.m_duration, 0.125f) << "later layers fall in half the time";

    int updates = 0;
    while (m_board->m_drop_in.m_running && updates < 50) {
        m_board->UpdateDropIn();
        ++updates;
    }
    EXPECT_EQ(updates, 2 * (2 + 2)) << "two layers: delay and a shortened fall each";
    for (const CHIP* chip : m_board->m_chips) EXPECT_EQ(chip->m_y, chip->m_rest_y);
    // The speed-up is a global and outlives the board, so it has to be back at zero when the
    // drop-in ends.
    EXPECT_EQ(g_drop_speed_up, 0.0f) << "the next drop-in starts at full time";
}

TEST_F(BoardDraw, ASpeedUpAboveTheWholeFallLandsTheLaterLayersAtOnce) {
    m_settings.show_level_speed_up = 2;
    Make(Tower());
    ASSERT_FALSE(HasFatalFailure());
    g_show_level_time = 0.25f;
    m_board->StartLevel(0, 3);
    Release(KOV::KEY_LBUTTON);
    m_board->UpdateDropIn();
    ClearKeys();
    // The update that handled the click is already counted here.
    int updates = 1;
    while (m_board->m_drop_in.m_running && updates < 50) {
        m_board->UpdateDropIn();
        ++updates;
    }
    // The speed-up exceeds the fall time, but each later layer still takes one update to land, so
    // the total is 6 and not 4.
    EXPECT_EQ(updates, 4 + 1 + 1) << "layer 0 at full time, then one update each";
}

TEST_F(BoardDraw, DropOutSinksEveryChipByOneScreen) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    m_board->StartDropOut();
    int updates = 0;
    while (!m_board->UpdateShuffle() && updates < 50) ++updates;
    // UpdateShuffle drives the drop-out as well. The call that reports the end is not counted, so
    // four calls return false and the fifth finishes.
    EXPECT_EQ(updates, 4);
    for (const CHIP* chip : m_board->m_chips) EXPECT_FLOAT_EQ(chip->m_y, chip->m_rest_y + 768);
}

TEST_F(BoardDraw, EditorColoursMarkSpecialAndBonusChips) {
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    CHIP* chip = m_board->m_chips[0];
    struct Case {
        bool editor;
        bool special;
        bool bonus;
        KOV::u32 colour;
    };
    // Bonus wins over special when both are set, and outside the editor neither flag changes the
    // colour.
    const Case cases[] = {{true, false, false, 0xFFFFFFFF},
                          {true, true, false, 0xFFDDCC00},
                          {true, true, true, 0xFF9999FF},
                          {false, true, true, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        m_board->m_is_editor = c.editor;
        chip->m_is_special = c.special;
        chip->m_is_bonus = c.bonus;
        m_board->SetEditorChipColor(chip);
        EXPECT_EQ(chip->m_face_sprite->m_vertices[2].color, c.colour);
    }
}

}  // namespace
