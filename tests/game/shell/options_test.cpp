// The options overlay on the loaded game: its slide, the sliders, the carousel, and what closing
// writes into the profile and the players file.
#include "game/shell/overlay_fixture.h"

#include "core/music_player.h"
#include "shell/options_slider.h"

#include <kov/engine.h>
#include <kov/progress.h>
#include <kov/render.h>
#include <kov/window.h>
#include <kov_testing/scripted_window.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using kov_test::OverlayTest;

namespace {

// Plays the overlay through the manager's UpdateOptions, one call per frame: open, let the slide
// settle, work the controls, then close with a key. Opening and closing both slide the panel, and
// the profile and the players file are written on the way out, so tests look at the saved values
// only after CloseWith.
class OptionsTest : public OverlayTest {
protected:
    void Update() { m->UpdateOptions(); }

    void OpenAndSettle() {
        m->OpenOptions();
        Settle([this] { Update(); });
        // Checked after settling, since a test that went on with a closed overlay would send its
        // clicks to nothing.
        ASSERT_TRUE(m->m_is_options_open);
    }

    // Closing key, then the slide-out and the update that closes.
    void CloseWith(KOV::u32 key) {
        // The key's release lasts one update, which starts the slide out. Settle then runs the
        // rest, including the update that closes the overlay.
        Release({key}, [this] { Update(); });
        Settle([this] { Update(); });
    }
};

}  // namespace

TEST_F(OptionsTest, OpeningSlidesEveryControlWithThePanelToItsPlace) {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    m->m_screen = SCREEN_PACKS;
    // The panel rests at 384 - 18 = 366, and before it is opened it stands 300 higher, at 66.
    EXPECT_FLOAT_EQ(m->m_options_panel->GetPosition().y, 768 / 2 - 18 - 300) << "made above the screen";
    m->OpenOptions();
    EXPECT_EQ(m->m_fade.m_active, 1);
    EXPECT_EQ(m->m_fade.m_sprite, m->m_dark_layer);
    Release({KOV::KEY_ESCAPE}, [this] { Update(); });
    // Had Escape been taken, the slide would now lead away from the resting place. The target is
    // still 366.
    EXPECT_EQ(m->m_slide.m_to, 768 / 2 - 18) << "keys do nothing while the panel slides";
    Settle([this] { Update(); });

    EXPECT_FLOAT_EQ(m->m_options_panel->GetPosition().y, 768 / 2 - 18);
    EXPECT_FLOAT_EQ(m->m_options_ok->GetPosition().x, consts.pos_options_ok_btn.x);
    EXPECT_FLOAT_EQ(m->m_options_ok->GetPosition().y, consts.pos_options_ok_btn.y);
    EXPECT_FLOAT_EQ(m->m_cursor_checkbox->m_placement->m_y, consts.pos_cursor_checkbox.y);
    EXPECT_FLOAT_EQ(m->m_sound_slider->m_bar->m_placement->m_y, consts.pos_sound_slider.y);
    EXPECT_FLOAT_EQ(m->m_sound_slider->m_knob->GetPosition().y, consts.pos_sound_slider.y) << "the knob rides along";
    // This constant is measured from the panel's centre, unlike those of the OK button, the
    // checkbox and the slider, which are places on the screen.
    EXPECT_FLOAT_EQ(m->m_credits_button->GetPosition().y, 768 / 2 - 18 + consts.pos_credits_btn.y);
    EXPECT_FLOAT_EQ(m->m_tile_set_prev->GetPosition().y, 768 / 2 + 95);
    EXPECT_FLOAT_EQ(m->m_tile_set_sprites[static_cast<std::size_t>(m->m_tile_set_index)]->GetPosition().y, 768 / 2 + 95);

    CloseWith(KOV::KEY_ESCAPE);
    EXPECT_FALSE(m->m_is_options_open);
    EXPECT_FLOAT_EQ(m->m_options_panel->GetPosition().y, -300);
    // The button keeps its distance from the panel, which is its resting y less 366. With the
    // panel at -300 it ends up at that distance from -300.
    EXPECT_FLOAT_EQ(m->m_options_ok->GetPosition().y, consts.pos_options_ok_btn.y - (768 / 2 - 18) - 300);
}

TEST_F(OptionsTest, ClosingWithoutTouchingAnythingRewritesEveryOptionFromTheControls) {
    PLAYER_PROFILE& profile = *m->m_profile;
    profile.m_sound_volume = 0.5f;
    profile.m_music_volume = 0.95f;  // shown as 0.9, so written back as 0.9
    profile.m_custom_cursor = 0;
    profile.m_full_screen = 0;
    profile.m_tileset = "2";
    profile.m_count_change_title = 4;
    // Brings the profile into the controls and the window. Closing reads the controls, so without
    // this call it would write back older settings.
    m->ApplyPlayerOptions();
    EXPECT_EQ(KOV::g_engine->m_full_screen, 0);
    EXPECT_EQ(KOV::g_window->m_full_screen, 0) << "the window left full screen";
    // With the old file gone, whatever SavedProfile reads must have been written by closing the
    // overlay.
    std::filesystem::remove(PlayersFile());

    OpenAndSettle();
    CloseWith(KOV::KEY_RETURN);
    EXPECT_FALSE(m->m_is_options_open);
    const PLAYER_PROFILE saved = SavedProfile();
    EXPECT_FLOAT_EQ(saved.m_sound_volume, 0.5f);
    EXPECT_FLOAT_EQ(saved.m_music_volume, 0.9f);
    EXPECT_EQ(saved.m_custom_cursor, 0);
    EXPECT_EQ(saved.m_full_screen, 0);
    EXPECT_EQ(saved.m_tileset, "2");
    EXPECT_EQ(saved.m_count_change_title, 4) << "no change of tile set was counted";
}

TEST_F(OptionsTest, TheCheckboxesChangeNothingUntilTheOverlayCloses) {
    m->m_profile->m_full_screen = 0;
    m->m_profile->m_custom_cursor = 0;
    m->ApplyPlayerOptions();
    EXPECT_TRUE(m_platform.m_system_cursor_shown);
    // Engine and window each keep the desktop's size, and both must agree for the switch to full
    // screen.
    KOV::g_engine->m_desktop_width = m_window->m_desktop_width = 1920;
    KOV::g_engine->m_desktop_height = m_window->m_desktop_height = 1080;
    // Cleared so that the 1 expected below can only come from closing the overlay.
    m->m_side_stripes = 0;
    OpenAndSettle();
    for (KOV::KC_TOGGLE_BUTTON* box : {m->m_full_screen_checkbox, m->m_cursor_checkbox})
        ClickAt(box->m_placement->m_x, box->m_placement->m_y, [this] { Update(); });
    // Between the click and the closing the checkbox alone knows the new choice, while profile and
    // window keep the old one.
    EXPECT_EQ(m->m_full_screen_checkbox->m_state, KOV::BUTTON_SELECTED);
    EXPECT_EQ(m->m_cursor_checkbox->m_state, KOV::BUTTON_SELECTED);
    EXPECT_EQ(m->m_profile->m_full_screen, 0);
    EXPECT_EQ(KOV::g_window->m_full_screen, 0);

    CloseWith(KOV::KEY_ESCAPE);
    EXPECT_EQ(m->m_profile->m_full_screen, 1);
    EXPECT_EQ(m->m_profile->m_custom_cursor, 1);
    EXPECT_FALSE(m_platform.m_system_cursor_shown) << "the game's own cursor is drawn alone";
    EXPECT_EQ(KOV::g_window->m_full_screen, 1);
    EXPECT_EQ(::g_render->m_full_screen, 1);
    EXPECT_EQ(m->m_side_stripes, 1) << "a 16:9 desktop gets stripes left and right";
    EXPECT_EQ(SavedProfile().m_full_screen, 1);
}

// The checkbox and the stripes show the mode and the shape the game is really in.
TEST_F(OptionsTest, TheCheckboxAndTheStripesFollowTheRealModeAndShape) {
    // The game's shape is 4:3, about 1.33. 1920 x 1080 is 1.78, wider, and gets stripes at the
    // sides; 1280 x 1024 is 1.25, narrower, and gets them at top and bottom. In a window, or when
    // full screen is refused, there are none whatever the desktop's shape.
    const struct {
        const char* name;
        KOV::u8 full_screen;
        bool refused;
        int desktop_w, desktop_h;
        KOV::u8 side, top_bottom;
        bool checked;
    } cases[] = {
        {"16:9", 1, false, 1920, 1080, 1, 0, true},
        {"4:3", 1, false, 1600, 1200, 0, 0, true},
        {"5:4", 1, false, 1280, 1024, 0, 1, true},
        {"windowed", 0, false, 1280, 1024, 0, 0, false},
        {"full screen refused", 1, true, 1920, 1080, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a window, so that the second ApplyPlayerOptions really has to
        // switch and a mode left by the case before cannot pass for its result.
        m->m_profile->m_full_screen = 0;
        m->ApplyPlayerOptions();
        KOV::g_engine->m_desktop_width = m_window->m_desktop_width = c.desktop_w;
        KOV::g_engine->m_desktop_height = m_window->m_desktop_height = c.desktop_h;
        m_window->m_refuse_full_screen = c.refused;
        m->m_profile->m_full_screen = c.full_screen;
        // Only the second call is captured, because the message must appear when full screen is
        // refused and stay away otherwise.
        testing::internal::CaptureStderr();
        m->ApplyPlayerOptions();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m->m_side_stripes, c.side);
        EXPECT_EQ(m->m_top_bottom_stripes, c.top_bottom);
        EXPECT_EQ(m->m_full_screen_checkbox->m_state, c.checked ? KOV::BUTTON_SELECTED : KOV::BUTTON_NORMAL);
        // Window, renderer and engine each hold the mode in a field of their own, and after a
        // refusal all three must be back at 0, although the profile asked for 1.
        EXPECT_EQ(KOV::g_window->m_full_screen, c.checked ? 1 : 0);
        EXPECT_EQ(::g_render->m_full_screen, c.checked ? 1 : 0);
        EXPECT_EQ(KOV::g_engine->m_full_screen, c.checked ? 1 : 0);
        EXPECT_EQ(errors.find("Full screen is not available") != std::string::npos, c.refused) << errors;
    }
    m_window->m_refuse_full_screen = false;
}

TEST_F(OptionsTest, MusicDraggedToTheFarLeftFallsSilentAtOnceAndIsSavedAsZero) {
    // A slider on pictures of known size in place of the game's.
    KOV::KC_TEXTURE track{nullptr, 400, 20};
    KOV::KC_TEXTURE knob_picture{nullptr, 20, 20};
    OPTIONS_SLIDER music(&track, &knob_picture);
    OPTIONS_SLIDER* game_slider = m->m_music_slider;
    music.SetPosition(game_slider->m_bar->m_placement->m_x, game_slider->m_bar->m_placement->m_y);
    // The manager now points at a local object. The game's slider has to be put back before this
    // test ends, or the pointer would outlive what it points to.
    m->m_music_slider = &music;
    m->m_profile->m_music_volume = 0.6f;
    // Applied after the exchange, so that the volume of 0.6 reaches the new slider.
    m->ApplyPlayerOptions();
    OpenAndSettle();
    const KOV::KC_POINT knob = music.m_knob->GetPosition();
    MouseAt(knob.x, knob.y);
    KOV::g_input->m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
    Update();
    ASSERT_EQ(music.m_is_dragging, 1);
    MouseAt(0, knob.y);
    // With the key in this state the drag goes on, and the knob follows the mouse.
    KOV::g_input->m_keys[KOV::KEY_LBUTTON] = 2;
    Update();
    // The knob cannot reach 0: on a track of this size it stops at 0.05. Silence therefore has to
    // come from treating the lowest places as zero, not from the slider's own value.
    EXPECT_LT(music.Fraction(), 0.12f);
    // The game may run without a music player, and then only the saved volume is checked.
    if (g_music_player != nullptr) {
        EXPECT_FLOAT_EQ(g_music_player->m_volume, 0.0f) << "silent while still dragging";
    }
    KOV::g_input->m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_RELEASED;
    Update();
    ClearInput();

    CloseWith(KOV::KEY_ESCAPE);
    EXPECT_FLOAT_EQ(SavedProfile().m_music_volume, 0.0f);
    // The drag left the knob at the end of its way, and closing moved it to the place that stands
    // for a volume of zero.
    EXPECT_FLOAT_EQ(music.Fraction(), 0.08f) << "a silent volume shows as the slider's lowest place";
    m->m_music_slider = game_slider;
}

TEST_F(OptionsTest, NextTwiceAndBackOnceSavesTheSetOneStepOnAndCountsOneChange) {
    ASSERT_EQ(m->m_tile_set_sprites.size(), 3u);
    m->m_screen = SCREEN_PACKS;
    // Sets are numbered from 1 in the profile and from 0 in the manager, so "2" is index 1. Next
    // leads to 2, next again wraps to 0, and back wraps to 2, which is saved as "3".
    m->m_profile->m_tileset = "2";
    m->m_profile->m_count_change_title = 0;
    m->ApplyPlayerOptions();
    OpenAndSettle();
    Click(m->m_tile_set_next, [this] { Update(); });
    Click(m->m_tile_set_next, [this] { Update(); });
    EXPECT_EQ(m->m_tile_set_index, 0) << "wraps past the last set";
    Click(m->m_tile_set_prev, [this] { Update(); });
    EXPECT_EQ(m->m_tile_set_index, 2);
    CloseWith(KOV::KEY_RETURN);
    EXPECT_EQ(SavedProfile().m_tileset, "3");
    // Three clicks count as one change, because the set is compared when the overlay closes and
    // not at each click.
    EXPECT_EQ(SavedProfile().m_count_change_title, 1);
    EXPECT_EQ(m->m_is_tile_set_changed, 0) << "off the play screen the set is only saved";

    OpenAndSettle();
    CloseWith(KOV::KEY_RETURN);
    EXPECT_EQ(SavedProfile().m_count_change_title, 1) << "closing again without a change counts nothing";
}

TEST_F(OptionsTest, TheTileSetChangeCountStopsAtItsMaximum) {
    m->m_profile->m_tileset = "2";
    m->m_profile->m_count_change_title = PROFILE_COUNT_MAX;
    m->ApplyPlayerOptions();
    OpenAndSettle();
    // A real change from set 2 to set 3, which would be counted if the counter had room.
    Click(m->m_tile_set_next, [this] { Update(); });
    CloseWith(KOV::KEY_RETURN);
    EXPECT_EQ(m->m_profile->m_count_change_title, PROFILE_COUNT_MAX);
    EXPECT_EQ(SavedProfile().m_count_change_title, PROFILE_COUNT_MAX);
}

TEST_F(OptionsTest, TheCarouselShowsUpToFiveSetsAndWrapsAtBothEnds) {
    // The game's own sprites are put back at the end, because the list is filled with pointers to
    // sprites that live for one case only.
    const std::vector<KOV::KC_SPRITE*> kept = m->m_tile_set_sprites;
    // The middle between the two arrows, cut to a whole pixel as the carousel's places are.
    const float cx = std::trunc((m->m_tile_set_next->GetPosition().x - m->m_tile_set_prev->GetPosition().x) * 0.5f +
                                m->m_tile_set_prev->GetPosition().x);
    // Neighbours stand 70 and 140 to either side. With two sets the other one goes to the right,
    // and with four the one opposite the selected set goes off the screen. An index past either
    // end wraps: of five sets, -1 selects 4 and 5 selects 0.
    const struct {
        int sets;
        int index;
        int selected;
        std::vector<int> x_offset_by_set;  // from the centre; 9999 for off-screen
    } cases[] = {
        {1, 0, 0, {70}},
        {2, 0, 0, {0, 70}},
        {3, 0, 0, {0, 70, -70}},
        {4, 3, 3, {70, 9999, -70, 0}},
        {5, 0, 0, {0, 70, 140, -140, -70}},
        {5, -1, 4, {70, 140, -140, -70, 0}},
        {5, 5, 0, {0, 70, 140, -140, -70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sets << " sets, index " << c.index);
        std::vector<std::unique_ptr<KOV::KC_SPRITE>> own;
        m->m_tile_set_sprites.clear();
        for (int i = 0; i < c.sets; ++i) {
            // A sprite without a texture will do, since only its placement is read.
            own.push_back(std::make_unique<KOV::KC_SPRITE>(static_cast<KOV::KC_TEXTURE*>(nullptr)));
            m->m_tile_set_sprites.push_back(own.back().get());
        }
        m->LayoutTileSetCarousel(c.index);
        EXPECT_EQ(m->m_tile_set_index, c.selected);
        for (int i = 0; i < c.sets; ++i) {
            const KOV::KC_PLACEMENT& at = *own[static_cast<std::size_t>(i)]->m_placement;
            const int offset = c.x_offset_by_set[static_cast<std::size_t>(i)];
            EXPECT_FLOAT_EQ(at.m_x, offset == 9999 ? -9000.0f : cx + static_cast<float>(offset)) << "set " << i;
            // The selected set is shown at full size and the others at 0.8.
            EXPECT_FLOAT_EQ(at.m_scale_x, i == c.selected ? 1.0f : 0.8f) << "set " << i;
        }
    }
    m->m_tile_set_sprites = kept;
}

// The slider alone, on pictures of known size: a 200-pixel track and a 20-pixel knob.
TEST_F(OptionsTest, TheKnobFollowsTheMouseInsideTheTrackInWholeHundredths) {
    KOV::KC_TEXTURE track{nullptr, 400, 20};
    KOV::KC_TEXTURE knob{nullptr, 20, 20};
    OPTIONS_SLIDER slider(&track, &knob);
    // The track now reaches from 400 to 600, and the knob, 20 wide, can have its centre between
    // 410 and 590.
    slider.SetPosition(500, 300);
    slider.SetFraction(0.5f);
    ASSERT_FLOAT_EQ(slider.m_knob->GetPosition().x, 500);

    // The fraction is the knob's distance from the left end over 200, cut to hundredths. At 410 it
    // is 10 / 200 = 0.05, at 589 it is 189 / 200 = 0.945 and so 0.94, and a mouse at 900 stops the
    // knob at 590, which gives 0.95.
    const struct {
        float mouse_x;
        float knob_x;
        float fraction;
    } cases[] = {{300, 410, 0.05f}, {500, 500, 0.5f}, {589, 589, 0.94f}, {900, 590, 0.95f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mouse_x);
        // Puts the knob back at 500, where the press below expects to find it.
        slider.SetFraction(0.5f);
        MouseAt(490, 310);  // the knob's corner still grabs it
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
        EXPECT_EQ(slider.Update(), 1);
        // The knob's centre goes to the mouse itself, wherever it was grabbed: taken 10 to the
        // left of its centre and dragged to 589, it stands at 589 and not at 599.
        MouseAt(c.mouse_x, 300);
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = 2;
        EXPECT_EQ(slider.Update(), 1);
        EXPECT_FLOAT_EQ(slider.m_knob->GetPosition().x, c.knob_x);
        EXPECT_FLOAT_EQ(slider.Fraction(), c.fraction);
        // The bar counts in percent, so it has to be kept at a hundred times the fraction.
        EXPECT_FLOAT_EQ(slider.m_bar->m_value, c.fraction * 100);
        // The mouse is moved away before the release, to show that the place of letting go is not
        // used.
        MouseAt(100, 300);
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_RELEASED;
        EXPECT_EQ(slider.Update(), 1) << "letting go reports once";
        EXPECT_FLOAT_EQ(slider.m_knob->GetPosition().x, c.knob_x) << "and does not move the knob";
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = 0;
        EXPECT_EQ(slider.Update(), 0);
    }

    // The last case left the knob at 590, covering 580 to 600, so this press misses it. A press on
    // the bare track neither moves the knob nor starts a drag.
    MouseAt(420, 300);  // on the track, beside the knob
    KOV::g_input->m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
    EXPECT_EQ(slider.Update(), 0);
    EXPECT_EQ(slider.m_is_dragging, 0);
    ClearInput();
}

namespace {

// The game started on a players file of one player, Ada, whose tile set is `number`.
class TileSetNumberTest : public kov_test::ShellEngineTest {
protected:
    void WritePlayersFile(const std::string& number) const {
        // The stream creates the file but not its folder.
        std::filesystem::create_directories(PlayersFile().parent_path());
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before anything reads it. An older file is overwritten.
        std::ofstream(PlayersFile())
            << "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"Ada\"/>\n<packs/>\n<ranks/>\n"
               "<player name=\"Ada\" tileset=\""
            << number << "\"/>\n";
    }
};

}  // namespace

// A hand-edited players file may name any number: one at the edge of the integer range selects as
// any number before the first set or past the last one does, from the start on.
TEST_F(TileSetNumberTest, ANumberAtTheEdgeOfTheIntegerRangeSelectsLikeAnyNumberOutsideTheSets) {
    // The file has to be there before LoadGame, which picks the player and the tile set from it.
    WritePlayersFile("-2147483648");
    UseGameData();
    LoadGame();
    MAHJONG_GAME_MANAGER& m = GetGameManager();
    ASSERT_EQ(m.m_tile_set_sprites.size(), 3u);
    // The index is the number less one, and for -2147483648 that no longer fits into 32 bits.
    EXPECT_EQ(m.m_tile_set_index, 2) << "before the first set: the last one";

    // A number from 1 to 3 selects the index below it, anything lower the last set and anything
    // higher the first. The numbers one past each end of the 32-bit range and those too long even
    // for 64 bits must follow the same rule, and a word selects like 0.
    const struct {
        const char* number;
        int index;
    } cases[] = {
        {"2147483648", 0},
        {"-2147483649", 2},
        {"99999999999999999999", 0},
        {"-99999999999999999999", 2},
        {"2147483647", 0},
        {"0", 2},
        {"1", 0},
        {"3", 2},
        {"4", 0},
        {"two", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        WritePlayersFile(c.number);
        // The manager holds its profile by a plain pointer, so the old one is deleted before the
        // new one takes its place.
        delete m.m_profile;
        m.m_profile = new PLAYER_PROFILE(PlayersFile().string(), std::wstring());
        // The profile keeps the text as it was written. Only the index made from it is brought
        // into range.
        ASSERT_EQ(m.m_profile->m_tileset, c.number);
        m.ApplyPlayerOptions();
        EXPECT_EQ(m.m_tile_set_index, c.index);
    }
}
