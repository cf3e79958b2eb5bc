// The levels screen over the real data set: button places and slides, the page arrow, the opening
// flashes, and a level click that makes the board and asks for the goal panel.
#include "game/shell/menus_draw_fixture.h"
#include "game/shell/menus_fixture.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/hud.h"

#include <kov/repository.h>

#include <algorithm>
#include <cmath>

using kov_test::MenusTest;

namespace {

// Opens the levels screen of pack 1 over the real data, just entered from the packs, with the
// buttons still waiting to slide in. Tests first let that slide end, then click and step frames
// through Update, which runs the whole screen, or UpdateLevels, which runs the levels part alone.
// A click records the wanted screen and starts slides; the change of screen comes in a later
// update, so expectations right after a click look at m_requested_screen and expectations after
// the slides look at m_screen.
class LevelsScreenTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        m->m_pack = 1;
        m->m_screen = SCREEN_PACKS;
        m->m_requested_screen = SCREEN_LEVELS;
        ShowLeftPanel();  // as after the way in from the title
        m->ApplyScreenChange();
        ASSERT_EQ(m->m_screen, SCREEN_LEVELS);
        // Entering from the packs starts the black mask's fade; it is stopped here so that tests
        // begin without a transition under way.
        m->m_fade.m_active = 0;
    }

    // The buttons move together, so the first one's x stands for the whole grid.
    float FirstX() const { return m->m_level_buttons[0]->GetPosition().x; }

    // Runs the screen (left panel first, as the dispatch does) until the content slide has ended.
    void SettleContent() {
        RunUntil([&] { return m->m_content_slide.m_active == 0; }, [&] { m->Update(); });
    }
};

}  // namespace

// Three columns lie 220 apart and rows 150 apart. The tenth button of a page sits alone in the
// middle column, so level 10 is at 1590 + 220 = 1810. Page two is the same grid 960 further right:
// level 11 is at 1590 + 960 = 2550 and level 20 at 1810 + 960 = 2770.
TEST_F(LevelsScreenTest, LevelButtonsStartRightOfTheScreenWithThePageTwoLevelsFurtherOn) {
    m->CreatePacks();
    const struct {
        int level;
        float x;
        float y;
    } cases[] = {{1, 1590, 170},  {2, 1810, 170},  {3, 2030, 170},  {4, 1590, 320},  {9, 2030, 470},
                 {10, 1810, 620}, {11, 2550, 170}, {16, 2990, 320}, {19, 2990, 470}, {20, 2770, 620}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Levels count from 1 and the buttons from 0, so level 20 is button 19.
        EXPECT_FLOAT_EQ(m->m_level_buttons[c.level - 1]->GetPosition().x, c.x);
        EXPECT_FLOAT_EQ(m->m_level_buttons[c.level - 1]->GetPosition().y, c.y);
    }
    EXPECT_EQ(m->m_page, 1);
}

TEST_F(LevelsScreenTest, TheContentSlideLeavesTheFirstButtonFiftyPixelsOnAndASlideOutEndsOnThePacks) {
    SettleContent();
    EXPECT_FLOAT_EQ(FirstX(), 440);
    EXPECT_EQ(m->m_level_buttons[1]->GetPosition().x - FirstX(), 220);

    Click(m->m_back_button, [&] { m->Update(); });
    EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
    // The slide's own value runs 50 behind the first button: an end of 1540 puts that button at
    // 1590, where it stood before sliding in.
    EXPECT_FLOAT_EQ(m->m_content_slide.m_to, 1540);
    SettleContent();
    // The button gets there by adding up many frame moves, so a small rounding error is allowed
    // here. The spacing checked below must stay exact.
    EXPECT_NEAR(FirstX(), 1590, 0.01);
    // The update that ends the slide does not change the screen yet; the one after it does.
    EXPECT_EQ(m->m_screen, SCREEN_LEVELS);
    m->Update();
    EXPECT_EQ(m->m_screen, SCREEN_PACKS);
    EXPECT_EQ(m->m_fade.m_active, 1);
    // The mask is active but not fading in: it is clearing over the packs.
    EXPECT_EQ(m->m_fade.m_fade_in, 0);
    // Many small moves leave the grid as it was laid out.
    EXPECT_EQ(m->m_level_buttons[1]->GetPosition().x - FirstX(), 220);
}

TEST_F(LevelsScreenTest, ThePageArrowFlipsBetweenTheTwoPagesAndIgnoresClicksWhileTheyMove) {
    SettleContent();
    // Both times are powers of two, so adding frame steps gives no rounding and the page slide
    // ends at exact positions.
    m->m_browse_levels_speed = 0.25f;
    KOV::SetFrameStep(0.0625f);
    const KOV::KC_POINT right_place = m->m_page_arrow->GetPosition();
    ForgetSounds();
    Click(m->m_page_arrow, [&] { m->UpdateLevels(1); });
    EXPECT_TRUE(Played("button_click.ogg"));
    EXPECT_EQ(m->m_page, 2);
    EXPECT_EQ(m->m_page_arrow->m_sprite->m_texture, m->m_arrow_left_texture);
    // The arrow's place is compared with the one saved before the click, since it changes sides
    // along with its picture.
    EXPECT_LT(m->m_page_arrow->GetPosition().x, right_place.x);
    // One more click while the page moves changes nothing.
    Click(m->m_page_arrow, [&] { m->UpdateLevels(1); });
    EXPECT_EQ(m->m_page, 2);
    RunUntil([&] { return m->m_page_slide.m_active == 0; }, [&] { m->UpdateLevels(1); });
    // A page turn moves the grid by 952, from 440 to -512, while the pages lie 960 apart. Level 11
    // therefore rests at 448, 8 pixels right of where level 1 rested.
    EXPECT_FLOAT_EQ(FirstX(), -512);
    EXPECT_EQ(m->m_level_buttons[10]->GetPosition().x, -512 + 960);

    Click(m->m_page_arrow, [&] { m->UpdateLevels(1); });
    EXPECT_EQ(m->m_page, 1);
    RunUntil([&] { return m->m_page_slide.m_active == 0; }, [&] { m->UpdateLevels(1); });
    EXPECT_FLOAT_EQ(FirstX(), 440);
    EXPECT_EQ(m->m_page_arrow->m_sprite->m_texture, m->m_arrow_right_texture);
    EXPECT_FLOAT_EQ(m->m_page_arrow->GetPosition().x, right_place.x);
    // The arrow still shows one frame of its strip.
    EXPECT_FLOAT_EQ(m->m_page_arrow->m_sprite->m_vertices[1].x,
                    static_cast<float>(m->m_page_arrow->m_sprite->m_width / 5));
}

TEST_F(LevelsScreenTest, QueuedOpeningFlashesPlayOneAfterAnother) {
    SettleContent();
    // The two times of 0.125 add up to 0.25, four frames of 0.0625. Five updates are thus enough
    // to finish one flash and take its level off the front of the queue, but not enough for the
    // second.
    m->m_lvlbtn_unblock = {1.5f, 0.125f, 0.125f};
    KOV::SetFrameStep(0.0625f);
    m->m_levels_to_open = {3, 4};
    for (int i = 0; i < 5; ++i) m->UpdateLevels(1);
    EXPECT_EQ(m->m_levels_to_open, (std::vector<KOV::i32>{4}));
    // Between two flashes the sprite is back at opaque white, so the next one does not start from
    // a faded colour.
    EXPECT_EQ(m->m_level_flash->m_vertices[0].color, 0xFFFFFFFFu);
    for (int i = 0; i < 5; ++i) m->UpdateLevels(1);
    EXPECT_TRUE(m->m_levels_to_open.empty());
}

TEST_F(LevelsScreenTest, ALevelClickMakesTheBoardWithThePauseMenusWayBackAndAsksForTheGoalPanel) {
    SettleContent();
    // The queue is filled so that the click can be seen to drop flashes that have not played yet.
    m->m_levels_to_open = {1, 2};
    // Level 1 of pack 1 would otherwise start the tutorial.
    Profile().m_tutorial_show = 0;
    const float panel_x = m->m_panel_back->GetPosition().x;
    ForgetSounds();
    Click(m->m_level_buttons[0], [&] { m->UpdateLevels(1); });
    ASSERT_NE(m->m_board, nullptr);
    EXPECT_TRUE(Played("button_level_click.ogg"));
    EXPECT_TRUE(m->m_levels_to_open.empty());
    EXPECT_EQ(m->m_level, 1);
    EXPECT_EQ(m->m_board->m_pack, 1);
    EXPECT_EQ(m->m_board->m_level, 1);
    EXPECT_EQ(m->m_board->m_is_editor, 0);
    EXPECT_FALSE(m->m_board->m_chips.empty());
    EXPECT_EQ(m->m_level_specials, m->m_board->m_specials_total);
    EXPECT_EQ(m->m_board->m_continue_text, m->m_txt_comics_txt_continue);
    EXPECT_EQ(m->m_requested_screen, SCREEN_GOAL_PANEL);
    // The grid leaves to the right by 1200 from its rest at 440, while the left panel leaves to
    // the left by 300.
    EXPECT_FLOAT_EQ(m->m_content_slide.m_to, 440 + 1200);
    EXPECT_FLOAT_EQ(m->m_slide.m_to, panel_x - 300);
    EXPECT_NE(m->m_panel_ok, nullptr);

    // The pause menu belongs to the board's HUD but its choices are handled by the manager. Each
    // slot must hold the manager's function and, as its argument, the manager's address; with
    // another argument the handler would work on the wrong object.
    const PAUSE_MENU& menu = m->m_board->m_hud->m_pause_menu;
    const struct {
        const KOV::KC_CALLBACK* slot;
        KOV::KC_SLOT_FUNCTION function;
    } slots[] = {{&menu.m_on_main_menu, &MAHJONG_GAME_MANAGER::OnPauseMainMenu},
                 {&menu.m_on_options, &MAHJONG_GAME_MANAGER::OnPauseOptions},
                 {&menu.m_on_replay, &MAHJONG_GAME_MANAGER::OnPauseReplay},
                 {&menu.m_on_tutorials, &MAHJONG_GAME_MANAGER::OnPauseTutorials}};
    for (const auto& s : slots) {
        EXPECT_EQ(s.slot->m_function, s.function);
        EXPECT_EQ(s.slot->m_arg, reinterpret_cast<uintptr_t>(m));
    }

    // The left panel hands over to the goal panel once it has slid out.
    RunUntil([&] { return m->m_screen == SCREEN_GOAL_PANEL; }, [&] { m->Update(); });
    EXPECT_EQ(m->m_screen, SCREEN_GOAL_PANEL);
}

// The tutorial needs both the first level of pack 1 and the profile's flag. The second case takes
// away the flag and the third the pack.
TEST_F(LevelsScreenTest, TheFirstLevelOfTheFirstPackStartsTheTutorialWithAnEmptyShuffle) {
    SettleContent();
    const struct {
        const char* name;
        int pack;
        bool tutorial_show;
        bool tutorial;
    } cases[] = {{"pack 1 with the tutorial", 1, true, true},
                 {"pack 1 after the tutorial", 1, false, false},
                 {"pack 2", 2, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile().m_tutorial_show = c.tutorial_show ? 1 : 0;
        // A charge of 5 gives the tutorial start something to empty; without it a zero afterwards
        // would prove nothing.
        if (Profile().m_bonuses.size() > 1) Profile().m_bonuses[1].charge = 5;
        m->m_is_tutorial_on = 1;  // left on from an earlier level
        m->m_pack = c.pack;
        // The board of the case before is deleted and its pointer cleared, so that each case
        // starts with no board.
        delete m->m_board;
        m->m_board = nullptr;
        ASSERT_TRUE(m->StartLevelOf(c.pack, 1));
        if (!c.tutorial) {
            EXPECT_EQ(m->m_is_tutorial_on, 0);
        }
        HUD_SLOT& bonus = m->m_board->m_hud->m_bonus_slot;
        if (c.tutorial) {
            ASSERT_GT(Profile().m_bonuses.size(), 1u);
            EXPECT_EQ(Profile().m_bonuses[1].charge, 0);
            ASSERT_NE(bonus.m_button, nullptr);
            EXPECT_EQ(bonus.m_button->m_state, KOV::BUTTON_DISABLED);
        } else if (bonus.m_button != nullptr) {
            EXPECT_NE(bonus.m_button->m_state, KOV::BUTTON_DISABLED);
        }
    }
}

// The profile's last level is the furthest point of an unfinished campaign, so starting level 5 of
// pack 3 leaves it at level 1 of pack 1. With the end comics seen, it follows the level started.
TEST_F(LevelsScreenTest, TheLastLevelFollowsTheClickOnlyOnceTheCampaignWasFinished) {
    SettleContent();
    Profile().m_tutorial_show = 0;
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished);
        Profile().m_seen_end_comics = finished ? 1 : 0;
        // Set again for each case, since the start may overwrite both values.
        Profile().m_lastpack = 1;
        Profile().m_lastlevel = 1;
        m->m_pack = 3;
        ASSERT_TRUE(m->StartLevelOf(3, 5));
        EXPECT_EQ(Profile().m_lastlevel, finished ? 5 : 1);
        EXPECT_EQ(Profile().m_lastpack, finished ? 3 : 1);
    }
}

// There is no pack 9 in the data. The failed start must return false and start neither slide, or
// the grid and the left panel would leave with no level to go to.
TEST_F(LevelsScreenTest, AMissingLevelFileLeavesThePlayerOnTheLevels) {
    SettleContent();
    m->m_pack = 9;
    EXPECT_FALSE(m->StartLevelOf(9, 1));
    EXPECT_EQ(m->m_requested_screen, SCREEN_LEVELS);
    EXPECT_EQ(m->m_content_slide.m_active, 0);
    EXPECT_EQ(m->m_slide.m_active, 0);
    // The shared box says why, holds the screen's input while it shows, and Enter closes it.
    ASSERT_TRUE(m->m_message_box->IsShown());
    EXPECT_EQ(m->m_message_box->m_is_message, 1);
    EXPECT_EQ(m->m_message_box->m_text, L"This level cannot be played:\nits file is missing.");
    // The box must have finished sliding in first, so that the ignored click below is due to the
    // box being shown and not to its movement.
    RunUntil([&] { return m->m_message_box->m_slide.m_active == 0; }, [&] { m->Update(); });
    const float first_x = FirstX();
    Click(m->m_page_arrow, [&] { m->Update(); });
    EXPECT_EQ(m->m_page, 1) << "the page arrow took a click under the box";
    Release(KOV::KEY_RETURN, [&] { m->Update(); });
    RunUntil([&] { return !m->m_message_box->IsShown(); }, [&] { m->Update(); });
    EXPECT_FALSE(m->m_message_box->IsShown());
    EXPECT_EQ(m->m_screen, SCREEN_LEVELS);
    EXPECT_FLOAT_EQ(FirstX(), first_x);
    // A good level afterwards starts on the same board.
    m->m_pack = 1;
    EXPECT_TRUE(m->StartLevelOf(1, 2));
    EXPECT_EQ(m->m_board->m_level, 2);
}

TEST_F(LevelsScreenTest, ALevelStartedHereHasItsEffectsFromItsFirstPair) {
    SettleContent();
    Profile().m_tutorial_show = 0;
    Click(m->m_level_buttons[0], [&] { m->Update(); });
    ASSERT_NE(m->m_board, nullptr);
    RunUntil([&] { return m->m_screen == SCREEN_GOAL_PANEL; }, [&] { m->Update(); });
    // The content slide is used again for the HUD's slot backs, so it must still be at time 0 when
    // the goal panel takes over.
    EXPECT_EQ(m->m_content_slide.m_time, 0) << "the slot backs' slide starts with the goal panel's update";
    RunUntil([&] { return m->m_is_panel_shown && m->m_slide.m_active == 0; }, [&] { m->Update(); });
    Release(KOV::KEY_RETURN, [&] { m->Update(); });
    RunUntil([&] { return m->m_screen == SCREEN_PLAY; }, [&] { m->Update(); });
    ASSERT_EQ(m->m_screen, SCREEN_PLAY);
    MAHJONG_BOARD& board = *m->m_board;
    // The chips must have finished dropping in before the mouse can aim at their final places.
    RunUntil([&] { return board.m_drop_in.m_running == 0; }, [&] { m->Update(); });
    EXPECT_EQ(board.m_hud->m_flash_colour, 0xFF00FF00u);

    CHIP* first = nullptr;
    CHIP* second = nullptr;
    // Takes the first two different chips that are both free and match; the check on first keeps
    // later pairs from replacing them.
    for (CHIP* a : board.m_chips) {
        for (CHIP* b : board.m_chips)
            if (first == nullptr && a != b && a->IsFreeAndPresent() && b->IsFreeAndPresent() &&
                a->Matches(*b)) {
                first = a;
                second = b;
            }
    }
    ASSERT_NE(first, nullptr);
    // A chip is drawn shifted right and up by its layer times the layer offsets, while m_x and m_y
    // hold the unshifted place. The mouse must aim at the drawn place, or on higher layers it
    // could hit a neighbour.
    const auto at = [](const CHIP* chip) {
        return KOV::KC_POINT{chip->m_x + static_cast<float>(chip->m_layer * g_layer_offset_x),
                             chip->m_y - static_cast<float>(chip->m_layer * g_layer_offset_y)};
    };
    MouseAt(at(first));
    m->Update();
    EXPECT_GT(first->m_highlight_tween.m_duration, 0) << "the hover highlight fades in";
    Release(KOV::KEY_LBUTTON, [&] { m->Update(); });
    MouseAt(at(second));
    Release(KOV::KEY_LBUTTON, [&] { m->Update(); });
    ASSERT_NE(second->m_is_removing, 0);
    // Copied before the next updates move the chip, to compare with afterwards.
    const KOV::KC_POINT rest{second->m_x, second->m_y};

    // The next updates show the pair on its way, with its points, rather than gone at once.
    for (int i = 0; i < 3; ++i) m->Update();
    for (const CHIP* chip : {first, second}) {
        // Looks for the pointer in the board's list before reading through it, as a chip already
        // removed from the board may be gone.
        ASSERT_NE(std::find(board.m_chips.begin(), board.m_chips.end(), chip), board.m_chips.end());
        EXPECT_NE(chip->m_is_removing, 0);
    }
    EXPECT_NE(second->m_x, rest.x);
    EXPECT_NE(second->m_points, 0);
}

TEST_F(LevelsScreenTest, OptionsOpenedWhileTheScreenFadesInLeaveItFullyLit) {
    SettleContent();
    // Goes in from the packs a second time to get the mask's fade back, which the set-up had
    // stopped.
    m->m_screen = SCREEN_PACKS;
    m->m_requested_screen = SCREEN_LEVELS;
    m->ApplyScreenChange();  // from the packs the black mask fades out
    ASSERT_NE(m->m_fade.m_active, 0);
    m->Update();
    // The top byte of a vertex colour is its alpha; above zero, the mask still darkens the screen
    // when the options open.
    ASSERT_GT(m->m_fade_mask->m_vertices[0].color >> 24, 0u);

    Click(m->m_options_button, [&] { m->Update(); });
    ASSERT_TRUE(m->m_is_options_open);
    RunUntil([&] { return m->m_slide.m_active == 0; }, [&] { m->Update(); });
    Release(KOV::KEY_ESCAPE, [&] { m->Update(); });
    RunUntil([&] { return !m->m_is_options_open && m->m_fade.m_active == 0; }, [&] { m->Update(); });
    ASSERT_FALSE(m->m_is_options_open);
    EXPECT_EQ(m->m_fade_mask->m_vertices[0].color >> 24, 0u) << "no black left over the levels";
    EXPECT_EQ(m->m_dark_layer->m_vertices[0].color >> 24, 0u);
}

TEST_F(LevelsScreenTest, EveryPackGetsItsOwnLevelPictures) {
    for (const int pack : {1, 4}) {
        SCOPED_TRACE(pack);
        m->m_pack = pack;
        m->LoadLevelBackgrounds();
        for (int level = 1; level <= LEVELS_PER_PACK; ++level) {
            const std::string name = "data/bgnd/" + std::to_string(pack) + " " + std::to_string(level) + ".png";
            KOV::KC_TEXTURE* expected = KOV::GetTextureByName(name);
            // The lookup's hold on the texture is given back at once; from here on only its
            // address is compared.
            KOV::ReleaseTexture(expected);
            ASSERT_NE(m->m_level_backgrounds[level - 1], nullptr);
            EXPECT_EQ(m->m_level_backgrounds[level - 1]->m_texture, expected) << level;
            // The pack's archive is mounted, so the picture is its own (the recording device
            // decodes only test pictures, so the texture itself does not tell).
            EXPECT_NE(KOV::g_repository->GetResource(name), nullptr) << level;
        }
    }
}

namespace {

using kov_test::DRAWN_QUAD;

// Draws the levels with small test pictures of known size and reads back the quads, so positions
// can be worked out from the sizes. The button strip of 500 by 100 holds five frames of 100, and
// the star picture of 40 by 20 holds an earned and an unearned half.
class LevelsDrawTest : public kov_test::MenusDrawTest {
protected:
    void SetUp() override {
        MenusDrawTest::SetUp();
        std::vector<std::tuple<std::string, KOV::u32, KOV::u32>> pictures = {
            {"Levels_button.png", 500, 100}, {"star_active_passive.png", 40, 20}, {"RightPoint_smoll.png", 50, 10},
            {"flash.png", 30, 30},           {"Levels_button_glow.png", 110, 110}};
        for (int level = 1; level <= LEVELS_PER_PACK; ++level) {
            pictures.emplace_back("data/bgnd/1/" + std::to_string(level) + ".png", 60, 50);
        }
        StartWith(pictures);
        m->CreateLevelButtons();
        m->LoadLevelBackgrounds();
        for (int level = 1; level <= LEVELS_PER_PACK; ++level) Name("data/bgnd/1 " + std::to_string(level) + ".png");
        MAHJONG_CONSTS& c = GetMahjongConsts();
        c.step_stars_on_levels_screen = 24;
        c.pos_stars_on_levels_screen = {-52, 14};
    }

    // Gives the quad's place in the drawing order, so a smaller index lies underneath. A quad that
    // is not found gives quads.size(), which callers must rule out before comparing.
    static std::size_t IndexOf(const std::vector<DRAWN_QUAD>& quads, const std::string& picture, float left, float top) {
        for (std::size_t i = 0; i < quads.size(); ++i) {
            if (quads[i].picture == picture && quads[i].left == left && quads[i].top == top) return i;
        }
        return quads.size();
    }
};

}  // namespace

TEST_F(LevelsDrawTest, EachLevelShowsItsPictureUnderOrOverItsButtonAndStarsForItsResult) {
    auto& results = m->m_profile->m_level_results[0];
    results.fill(NO_RESULT);
    // Results of 3, 1 and 0 light three stars, one and none; the other levels have no result and
    // must show none either.
    results[0] = 3;
    results[1] = 1;
    results[2] = 0;
    // With 1 the picture is drawn before its button and lies under it; with 0 it is drawn after
    // and lies over it, one pixel further right.
    for (const KOV::u8 picture_first : {KOV::u8{1}, KOV::u8{0}}) {
        SCOPED_TRACE(static_cast<int>(picture_first));
        GetMahjongConsts().is_backimg_lvl = picture_first;
        const std::vector<DRAWN_QUAD> quads = Drawn([&] { m->DrawLevels(); });
        const std::vector<DRAWN_QUAD> stars = Only(quads, "star_active_passive.png");
        ASSERT_EQ(stars.size(), 60u);
        for (int level = 1; level <= LEVELS_PER_PACK; ++level) {
            SCOPED_TRACE(level);
            const KOV::KC_POINT at = m->m_level_buttons[level - 1]->GetPosition();
            const std::size_t button = IndexOf(quads, "Levels_button.png", at.x - 50, at.y - 50);
            const std::string name = "data/bgnd/1 " + std::to_string(level) + ".png";
            const float picture_left = at.x - 30 + (picture_first != 0 ? 0 : 1);
            const std::size_t picture = IndexOf(quads, name, picture_left, at.y - 25);
            ASSERT_LT(button, quads.size());
            ASSERT_LT(picture, quads.size());
            EXPECT_EQ(picture < button, picture_first != 0);
            for (int star = 1; star <= 3; ++star) {
                // Stars are drawn level by level, three each: the third star of level 2 is quad 1
                // * 3 + 3 - 1 = 5.
                const DRAWN_QUAD& drawn = stars[static_cast<std::size_t>((level - 1) * 3 + star - 1)];
                EXPECT_FLOAT_EQ(drawn.u, results[static_cast<std::size_t>(level - 1)] >= star ? 0.0f : 0.5f) << star;
                EXPECT_FLOAT_EQ(drawn.right, at.x - 52);
                // The tops are 24 apart: y - 34, y - 10 and y + 14 for stars one to three, so the
                // configured 14 is the top of the lowest star.
                EXPECT_FLOAT_EQ(drawn.top, at.y + static_cast<float>(star - 2) * 24 - 10);
            }
        }
    }
}

TEST_F(LevelsDrawTest, TheOpeningFlashShowsOnTheNextQueuedLevelOnceTheContentStandsStill) {
    // The queue holds the number of the level won, and the flash belongs to the one after it. Read
    // as an index from 0, the queued 4 is already the button of level 5.
    m->m_levels_to_open = {4, 7};
    m->m_content_slide.Start(0, 100, 1);
    EXPECT_TRUE(Only(Drawn([&] { m->DrawLevels(); }), "flash.png").empty());
    m->m_content_slide.m_active = 0;
    const std::vector<DRAWN_QUAD> flashes = Only(Drawn([&] { m->DrawLevels(); }), "flash.png");
    ASSERT_EQ(flashes.size(), 1u);
    // The flash is 30 wide and centred on the button, hence 15 to the left.
    EXPECT_FLOAT_EQ(flashes[0].left, m->m_level_buttons[4]->GetPosition().x - 15);
    // The highlight (made with the packs) shows only on the pack played last.
    m->m_level_highlight = new KOV::KC_SPRITE(KOV::GetTextureByName("Levels_button_glow.png"));
    m->m_profile->m_lastpack = 2;
    EXPECT_TRUE(Only(Drawn([&] { m->DrawLevels(); }), "Levels_button_glow.png").empty());
    m->m_profile->m_lastpack = 1;
    EXPECT_EQ(Only(Drawn([&] { m->DrawLevels(); }), "Levels_button_glow.png").size(), 1u);
}
