// Setting up the board and starting a level: geometry and origin, pictures, scoring values, the
// start's rules; the HUD's buttons and the developer keys as a player meets them.

#include "board_fixture.h"

#include <kov/button.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <limits>

using namespace kov_test;

namespace {

TEST_F(BoardTest, TileSetGivesTheGeometryAndCentresTheLayoutInWholeTiles) {
    Make(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(g_tile_width, 60);
    EXPECT_EQ(g_tile_height, 76);
    EXPECT_EQ(g_layer_offset_x, 4);
    EXPECT_EQ(g_layer_offset_y, 6);
    // The 7 and the 4 in these sums are half of the layout's 14 columns and 8 rows, and 30 and 38
    // are half a tile: 36 + 60 = 96 and 25 + 76 = 101.
    EXPECT_EQ(m_board->m_origin_x, 96.0f) << "30 + 6 + (8 - 7) x 60";
    EXPECT_EQ(m_board->m_origin_y, 101.0f) << "38 - 13 + (5 - 4) x 76";
    // The picture is 540 x 456: cells of 60 x 76; bodies are a layer shift larger on each side.
    EXPECT_EQ(m_board->m_face_atlas->m_vertices[2].x, 60.0f);
    EXPECT_EQ(m_board->m_face_atlas->m_vertices[2].y, 76.0f);
    EXPECT_EQ(m_board->m_base_normal->m_vertices[2].x, 68.0f);
    // The picture holds 540 / 60 = 9 columns and 456 / 76 = 6 rows, so cell 44 is 4 x 9 + 8 and
    // its corner lies at u 480 / 540 and v 304 / 456.
    EXPECT_FLOAT_EQ(m_board->m_base_special->m_vertices[0].u, 8.0f / 9) << "cell 44: column 8 of row 4";
    EXPECT_FLOAT_EQ(m_board->m_base_special->m_vertices[0].v, 4.0f / 6);
}

TEST_F(BoardTest, ALaterTileSetKeepsTheFaceCellsAndTheSpritesChipsPointAt) {
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    KOV::KC_SPRITE* body = m_board->m_base_normal;
    // The chip's body pointer is checked after a Draw. Chips keep plain pointers to the board's
    // sprites, so loading a set has to change those sprites in place; new ones would leave the
    // chips pointing at the old.
    m_board->Draw(nullptr, nullptr);
    ASSERT_EQ(m_board->m_chips[0]->m_base_sprite, body);
    m_board->LoadTileSet("no such set");  // the first set again
    EXPECT_EQ(m_board->m_base_normal, body);
    EXPECT_EQ(m_board->m_face_atlas->m_vertices[2].x, 60.0f);
    EXPECT_EQ(m_board->m_chips[0]->m_face_sprite, m_board->m_face_atlas);
}

TEST_F(BoardTest, AProfilesUnknownTileSetFallsBackToTheFirstSet) {
    Make(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    // Fetched by name before the reload, to have the first set's texture to compare with. The
    // ReleaseTexture at the end gives this reference back.
    KOV::KC_TEXTURE* first = KOV::GetTextureByName("tiles2.png");
    m_board->LoadTileSet("a set the file does not have");
    EXPECT_EQ(m_board->m_base_normal->m_texture, first) << "every tile would be blank";
    EXPECT_EQ(m_board->m_face_atlas->m_texture, first);
    KOV::ReleaseTexture(first);
}

// Absurd numbers in tiles.xml and balance.xml are held in range, and those of fx_params.xml fall
// back to 0, where they are read, so the sums and casts made of them stay in range (the sanitizer
// build stopped on them).
TEST_F(BoardTest, AbsurdNumbersInTheBoardsDataAreHeldInRange) {
    const int huge = std::numeric_limits<int>::max();
    m_settings.multi_bonus = huge;
    m_settings.multi_pair = huge;
    m_settings.multi_incr_ap = huge;
    m_settings.multi_time_decr = std::numeric_limits<int>::min();
    m_settings.score_pair = huge;
    m_settings.score_end_level = huge;
    m_settings.pts_height = huge;
    m_settings.flight = std::numeric_limits<float>::quiet_NaN();
    m_settings.show_layers_delay = 1e30f;
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    // The multipliers are stored in tenths, so a limit of 10000 in the file shows up as 100000
    // here. The time decrement and the scores are stored as read and stop at 10000 on either side.
    EXPECT_EQ(m_board->m_multi_bonus, 100000);
    EXPECT_EQ(m_board->m_multi_incr_ap, 100000);
    EXPECT_EQ(m_board->m_multi_time_decr, -10000);
    EXPECT_EQ(m_board->m_score_pair, 10000);
    EXPECT_EQ(m_board->m_score_end_level, 10000);
    // The effect settings that are not sane give what missing ones give.
    EXPECT_EQ(m_board->m_pts_height, 0);
    EXPECT_EQ(m_board->m_flight.m_duration, 0.0f);
    EXPECT_EQ(m_board->m_show_layers_delay, 0.0f);

    m_temp.Write("tiles.xml",
                 "<tiles sizeX=\"2147483647\" sizeY=\"-2147483648\" layer_offsetX=\"99999999999\" "
                 "layer_offsetY=\"-2147483648\"><set name=\"2\" pic=\"tiles2.png\"/></tiles>"
                 "<layout rows=\"2147483647\" columns=\"-5\"/>");
    // The tiles.xml from Make has already been loaded, so the repository is purged for the
    // rewritten file to be read.
    m_repository.Purge();
    m_board->LoadTileSet("2");
    // A size must be positive, so the negative height gives the default and not a limit, while an
    // offset may be negative and stops at -1024. Rows stop at 256, and the -5 columns become 0.
    EXPECT_EQ(g_tile_width, 1024);
    EXPECT_EQ(g_tile_height, DEFAULT_TILE_HEIGHT);
    EXPECT_EQ(g_layer_offset_x, 1024);
    EXPECT_EQ(g_layer_offset_y, -1024);
    EXPECT_EQ(g_layout_rows, 256);
    EXPECT_EQ(g_layout_columns, 0);
}

TEST_F(BoardTest, ChangingTheTileSetBackAndForthHoldsOneReferenceOnTheSetShown) {
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    // The expectations below are relative to the first counts taken here, so they measure what the
    // board itself takes and gives back, whoever else holds the pictures.
    const auto uses = [this](const char* name) { return m_repository.GetResource(name)->m_use_count; };
    const int shown = uses("tiles2.png");
    ASSERT_GT(shown, 0);
    const int hidden = uses("tiles3.png");
    struct Step {
        const char* set;
        int set2_uses;
        int set3_uses;
    };
    // The options' carousel during play: to set 3, back to 2, set 2 chosen again, then 3.
    const Step steps[] = {{"3", shown - 1, hidden + 1},
                          {"2", shown, hidden},
                          {"2", shown, hidden},
                          {"3", shown - 1, hidden + 1}};
    // Choosing set 2 while it is shown must leave both counts alone. A reload that took a new
    // reference and kept the old one would show up as one too many.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.set);
        m_board->LoadTileSet(step.set);
        EXPECT_EQ(uses("tiles2.png"), step.set2_uses);
        EXPECT_EQ(uses("tiles3.png"), step.set3_uses);
    }
    // The last step left set 3 shown, so only that count changes when the board goes. The reset in
    // TearDown then finds an empty pointer.
    m_board.reset();
    EXPECT_EQ(uses("tiles2.png"), shown - 1);
    EXPECT_EQ(uses("tiles3.png"), hidden) << "the board gives the last set back when it goes";
}

TEST_F(BoardTest, BalanceIsReadForThePackInTenthsOfAUnit) {
    m_settings.multi_time_decr = 25;
    Start(SpreadTiles({1, 1}));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_board->m_pack, 2) << "from the level's file name";
    EXPECT_EQ(m_board->m_multi_bonus, 10);
    EXPECT_EQ(m_board->m_multi_pair, 10);
    EXPECT_EQ(m_board->m_multi_incr_ap, 30);
    EXPECT_EQ(m_board->m_multi_time_decr, 25);
    EXPECT_EQ(m_board->m_score_pair_spec, 40);

    // The balance file has a single pack entry, with id 2, so pack 5 gets no scores. The
    // multiplier element stands outside the packs and still gives 10. Level 0 is taken as level 1.
    m_board->StartLevel(5, 0);  // a pack without an entry: all 0
    EXPECT_EQ(m_board->m_level, 1);
    EXPECT_EQ(m_board->m_score_pair, 0);
    EXPECT_EQ(m_board->m_multi_pair, 10);
}

TEST_F(BoardTest, StartFillsEveryBonusAndGivesAMovesTaskOfZeroTheSpecialPairs) {
    m_settings.extra = "<extratask1 type=\"moves\" val=\"0\"/>";
    std::vector<TILE> tiles = {{0, 0, 0, -1}, {2, 0, 0, -1}, {4, 0, 0, -1, true}, {6, 0, 0, -1, true}};
    Make(tiles);
    ASSERT_FALSE(HasFatalFailure());
    m_profile.m_bonuses[2].charge = 0;  // a bonus that is not set is filled too
    m_board->StartLevel(0, 3);
    EXPECT_EQ(m_profile.m_bonuses[2].charge, m_profile.m_bonuses[2].recover);
    EXPECT_EQ(m_board->m_task1_kind, EXTRA_TASK_MOVES);
    // The tiles have no fixed faces, so the number of special pairs depends on the deal and is
    // only held to be at least 1. The task, written with a value of 0, must then carry that same
    // number.
    EXPECT_GE(m_board->m_special_pairs, 1);
    EXPECT_EQ(m_board->m_task1_value, m_board->m_special_pairs);
    EXPECT_EQ(m_board->m_specials_total, 2);
    EXPECT_EQ(m_board->m_clock_text, "00:00");
}

TEST_F(BoardTest, TheHudsButtonsUseTheShuffleAndToggleTheShading) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    // A HUD button is given a press in one update and the release in the next, and the event comes
    // with the release. ClickOn sends the release alone, which is enough to select a chip.
    auto click_at = [&](KOV::KC_POINT at) {
        m_input.m_mouse_x = static_cast<KOV::i32>(at.x);
        m_input.m_mouse_y = static_cast<KOV::i32>(at.y);
        m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
        EXPECT_EQ(m_board->Update(), 0);
        Release(KOV::KEY_LBUTTON);
        const KOV::i32 event = m_board->Update();
        ClearKeys();
        return event;
    };
    EXPECT_EQ(click_at(m_board->m_hud->m_skill_slot.m_button->GetPosition()), BOARD_EVENT_SHADING_TOGGLED);
    EXPECT_EQ(m_profile.m_do_tiles_shadowing, 1);
    EXPECT_TRUE(m_board->m_fade.m_active && m_board->m_fade.m_fade_in);

    EXPECT_EQ(click_at(m_board->m_hud->m_bonus_slot.m_button->GetPosition()), BOARD_EVENT_BONUS_USED);
    EXPECT_EQ(m_board->m_hud->m_bonus_slot.m_button->m_state, KOV::BUTTON_DISABLED);
    EXPECT_EQ(m_board->m_is_shuffle_ready, 0);
    EXPECT_EQ(click_at(m_board->m_hud->m_bonus_slot.m_button->GetPosition()), 0) << "disabled until charged";
}

TEST_F(BoardTest, EscapeOpensThePauseMenuAndAClickClosesItWithoutReachingTheBoard) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    Release(KOV::KEY_ESCAPE);
    EXPECT_EQ(m_board->Update(), 0);
    ClearKeys();
    EXPECT_TRUE(m_board->m_is_paused);
    EXPECT_TRUE(m_board->m_hud->m_pause_menu.m_is_open);
    // The click lands on a chip, so m_selected staying null shows that the menu took it.
    EXPECT_EQ(ClickOn(m_board->m_chips[0]), 0);
    EXPECT_FALSE(m_board->m_is_paused);
    EXPECT_EQ(m_board->m_selected, nullptr);
}

TEST_F(BoardTest, DeveloperKeysActOnlyWithTheFlag) {
    struct Case {
        const char* name;
        KOV::u32 key;
        bool flag;
        float elapsed;
        int pairs;
        bool delete_one;
    };
    const Case cases[] = {
        {"T adds a minute", 'T', true, 60, 0, false},
        {"Home adds a pair", KOV::KEY_HOME, true, 0, 1, false},
        {"End takes one", KOV::KEY_END, true, 0, -1, false},
        {"D arms the single removal", 'D', true, 0, 0, true},
        {"nothing without the flag", 'T', false, 0, 0, false},
    };
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    // With a step of 0 no time passes in Update, so m_elapsed shows the effect of the key alone
    // and can be compared exactly with 60 or 0.
    KOV::SetFrameStep(0);
    PointAway();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting the level again clears the time, the pair count and the removal flag, so no
        // case passes its result on to the next.
        m_board->StartLevel(0, 3);
        GetMahjongConsts().is_cheats_on = c.flag;
        Release(c.key);
        EXPECT_EQ(m_board->Update(), 0);
        ClearKeys();
        EXPECT_EQ(m_board->m_elapsed, c.elapsed);
        EXPECT_EQ(m_board->m_pairs_removed, c.pairs);
        EXPECT_EQ(m_board->m_is_delete_one, c.delete_one);
    }
    GetMahjongConsts().is_cheats_on = 1;
}

TEST_F(BoardTest, DeveloperKeyUTakesTheSpecialsAndFinishesTheLevel) {
    std::vector<TILE> tiles = SpreadTiles({1, 1, 2, 2});
    tiles[0].special = true;
    Start(tiles);
    ASSERT_FALSE(HasFatalFailure());
    CHIP* special = ChipAt(0);
    // Selecting the special first gives the board a pointer to the very chip that U removes; the
    // check of m_selected below depends on it.
    ClickOn(special);
    ASSERT_EQ(m_board->m_selected, special);
    Release('U');
    EXPECT_EQ(m_board->Update(), BOARD_EVENT_LEVEL_WON);
    ClearKeys();
    EXPECT_EQ(m_board->m_chips.size(), 3u);
    EXPECT_EQ(m_board->m_selected, nullptr) << "no pointer to the chip that left";
    // Both indices are one below their numbers: pack 2, from the level's file name, and level 3,
    // from Start.
    EXPECT_EQ(m_profile.m_level_results[1][2], 1);
}

TEST_F(BoardTest, SingleRemovalTakesOneFreeChipWithItsOwnPoints) {
    std::vector<TILE> tiles = SpreadTiles({1, 1, 2, 2});
    tiles[2].special = true;
    Start(tiles);
    ASSERT_FALSE(HasFatalFailure());
    m_board->m_is_delete_one = 1;
    EXPECT_EQ(ClickOn(ChipAt(8)), 0) << "no pair event";
    // The chip stays in the list while it flies, and ChipAt goes by the resting place, so the same
    // lookup still finds it.
    EXPECT_TRUE(ChipAt(8)->m_is_removing);
    EXPECT_EQ(m_board->m_hud->GetScore(), 15) << "the special chip's single score";
    EXPECT_EQ(m_board->m_multiplier_progress, 10);
    EXPECT_FALSE(m_board->m_is_delete_one);
}

TEST_F(BoardTest, ABareBoardStartsPlaysAndDrawsWithoutPictures) {
    Make(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    // This board has no profile and no tile set; Make is needed for the level file and the
    // repository. Land and ClickOn drive m_board, so the drop-in and the click are done by hand
    // here.
    MAHJONG_BOARD bare;
    ASSERT_TRUE(bare.LoadLevel(m_settings.level_name));
    bare.StartLevel(0, 1);
    while (bare.m_drop_in.m_running) bare.UpdateDropIn();
    PointAt(bare.m_chips[0]);
    Release(KOV::KEY_LBUTTON);
    EXPECT_EQ(bare.Update(), 0);
    EXPECT_EQ(bare.m_selected, bare.m_chips[0]);
    bare.Draw(nullptr, nullptr);
}

}  // namespace
