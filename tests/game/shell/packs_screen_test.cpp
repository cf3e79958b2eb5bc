// The packs screen over the real players file: layout and locks, why a locked pack is locked, the
// opening animations, and the way to the levels screen.
#include "game/shell/menus_draw_fixture.h"
#include "game/shell/menus_fixture.h"

#include "core/board.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

using kov_test::MenusTest;

namespace {

// Checks the packs screen of the loaded game: where its six packs stand, what keeps one locked,
// how the opening animations end, and how a click leads on to the levels. The fixture starts with
// the current and the requested screen both at the packs, so a changed request comes from the test
// itself. A test sets profile flags, lets CreatePacks carry them into the pack entries, then steps
// UpdatePacks and reads the manager's state. The drawing tests use their own fixture with small
// pictures and read back the quads of one DrawPacks. The last test goes through the manager's
// Update instead, from the packs into a running level.
class PacksScreenTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        m->m_screen = SCREEN_PACKS;
        m->m_requested_screen = SCREEN_PACKS;
    }

    // The left mouse button released over the middle of pack `index`'s button in one update.
    void ReleaseOverPack(std::size_t index) {
        // A lone release, without the press before it, does not make a full button click. It is
        // enough for the locked-pack message, which is what the callers want.
        MouseAt(m->m_packs[index]->m_button->GetPosition());
        Release(KOV::KEY_LBUTTON, [&] { m->UpdatePacks(); });
    }

    // Takes pack numbers from 1, while the flags are indexed from 0, so pack 3 sets flag 2. Flags
    // of packs not named are cleared, and an empty list clears the whole row. CreatePacks must
    // follow, because the entries' lock state is built there; take references to entries only
    // after this call.
    void Unlock(std::initializer_list<int> packs) {
        Profile().m_pack_unlocked.fill(0);
        for (int pack : packs) Profile().m_pack_unlocked[static_cast<std::size_t>(pack - 1)] = 1;
        m->CreatePacks();
    }
};

}  // namespace

// Only pack 3 has its flag set, yet packs 1 and 3 are expected open: the first pack ignores its
// own cleared flag. The columns stand 362 apart and the rows 225 apart (196, 421, 646), and the
// packs fill a row before the next one starts.
TEST_F(PacksScreenTest, PacksStandInTwoColumnsRightOfTheScreenAndTheFirstIsAlwaysOpen) {
    Unlock({3});
    ASSERT_EQ(m->m_packs.size(), 6u);
    const struct {
        float x;
        float y;
        const char* name;
        const char* rank;
        int xp;
        bool locked;
    } cases[] = {
        {1653, 196, "Flourishing Lotus", "Candidate", 0, false}, {2015, 196, "Golden Shadoof", "Novice", 20, true},
        {1653, 421, "Bamboo Coppice", "Experienced", 40, false}, {2015, 421, "Red Phoenix", "Expert", 60, true},
        {1653, 646, "Branch of Sakura", "Master", 80, true},     {2015, 646, "Azure Dragon", "Grand Master", 100, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i + 1);
        const PACK_ENTRY& pack = *m->m_packs[i];
        EXPECT_FLOAT_EQ(pack.m_button->GetPosition().x, cases[i].x);
        EXPECT_FLOAT_EQ(pack.m_button->GetPosition().y, cases[i].y);
        EXPECT_EQ(pack.m_name, m->m_pack_names[cases[i].name]);
        // An unknown key could give an empty text on both sides of the comparison above, so
        // equality alone would prove little.
        EXPECT_FALSE(pack.m_name.empty());
        EXPECT_EQ(pack.m_rank_name, m->m_rank_names[cases[i].rank]);
        EXPECT_EQ(pack.m_xp, cases[i].xp);
        EXPECT_EQ(pack.IsLocked(), cases[i].locked);
    }
    EXPECT_EQ(m->m_packs_button->m_state, KOV::BUTTON_SELECTED);
}

// Pack and level from the profile are each brought into their own range, 1 to 6 and 1 to 20,
// before they serve as an index. Pack -4 with level 30 shows pack 1 and level 20, pack 9 with
// level -1 shows pack 6 and level 1, and the valid pair 4 and 13 stays as it is.
TEST_F(PacksScreenTest, ADamagedLastPackOrLevelStillPutsTheHighlightsOnTheCampaign) {
    const struct {
        int pack;
        int level;
        int pack_shown;
        int level_shown;
    } cases[] = {{0, 0, 1, 1}, {-4, 30, 1, 20}, {9, -1, 6, 1}, {4, 13, 4, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pack);
        Profile().m_lastpack = c.pack;
        Profile().m_lastlevel = c.level;
        m->CreatePacks();
        EXPECT_EQ(m->m_pack_highlight->GetPosition().x,
                  m->m_packs[static_cast<std::size_t>(c.pack_shown - 1)]->m_picture->GetPosition().x);
        EXPECT_EQ(m->m_level_highlight->GetPosition().x, m->m_level_buttons[c.level_shown - 1]->GetPosition().x);
        EXPECT_EQ(m->m_level_highlight->GetPosition().y, m->m_level_buttons[c.level_shown - 1]->GetPosition().y);
    }
}

// Two reasons can hold a pack shut, and the rank is the one told first. With 0 xp the player is
// below pack 2's 20 and reads its rank, Novice; with 25 xp that rank is reached, so the same pack
// reports the uncompleted levels instead. Pack 3 needs 40 and still names its rank at 25 xp. The
// pack column of the table is an index from 0, so 1 means pack 2.
TEST_F(PacksScreenTest, ALockedPackTellsWhichRankItNeedsUntilThePlayerIsPastEveryEarlierRank) {
    Unlock({});
    // Builds the expected text from the game's own format and rank name, so the test holds in
    // whatever language is loaded.
    const auto premium = [&](const char* rank) {
        wchar_t text[256];
        KOV::FormatWide(text, std::size(text), m->m_txt_packs_dlg_lock_premium.c_str(), m->m_rank_names[rank]);
        return std::wstring(text);
    };
    const struct {
        const char* name;
        float xp;
        std::size_t pack;
        std::wstring message;
    } cases[] = {
        {"a candidate at pack 2", 0, 1, premium("Novice")},
        {"a novice at pack 3", 25, 2, premium("Experienced")},
        {"a novice at pack 2", 25, 1, m->m_txt_packs_dlg_lock_not_completed},
        {"a grand master at pack 4", 150, 3, m->m_txt_packs_dlg_lock_not_completed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile().m_xp = c.xp;
        // The rank is derived from the xp, so it has to be brought up to date after each change of
        // xp.
        m->UpdateRank(false);
        m->m_message_box->Hide();
        // A message left from the case before would keep the packs from reacting, and its flag
        // would pass for a new one.
        m->m_message_box->m_is_message = 0;
        ReleaseOverPack(c.pack);
        EXPECT_EQ(m->m_message_box->m_is_message, 1);
        EXPECT_EQ(m->m_message_box->m_text, c.message);
        EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
    }
    // If both messages had the same text, the cases above could not tell the two reasons apart.
    EXPECT_NE(premium("Novice"), m->m_txt_packs_dlg_lock_not_completed);
}

// Pack 1 is open and would lead to the levels when clicked, and pack 2 has both animations
// switched on, so a screen that did not wait would show it in the request or in one of the two
// times.
TEST_F(PacksScreenTest, WhileAMessageShowsNoPackReactsAndNoAnimationAdvances) {
    Unlock({});
    PACK_ENTRY& second = *m->m_packs[1];
    second.m_is_unlocking = 1;
    second.m_is_flashing = 1;
    m->m_message_box->ShowMessage(L"locked", 512, 384);
    Click(m->m_packs[0]->m_button, [&] { m->UpdatePacks(); });
    EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
    EXPECT_FLOAT_EQ(m->m_lock_time, 0);
    EXPECT_FLOAT_EQ(m->m_pack_flash_time, 0);
}

// The scale grows by (2 - 1) / 0.25 = 4 a second, which is 0.25 for each update of 0.0625 s. It
// reaches 2 after four updates and keeps that speed during the fade, ending at 4. The fade takes
// eight updates: after the first, 255 * 7 / 8 = 223.1 is cut to 223. The twelfth update shows
// alpha 0 with the pack still locked, and the thirteenth ends the flash and opens the pack.
TEST_F(PacksScreenTest, TheButtonFlashGrowsThenFadesWhileStillGrowingAndOpensThePack) {
    Unlock({});
    m->m_flash_pack_btn = {2.0f, 0.25f, 0.5f};  // to scale 2 in 0.25 s, then fade over 0.5 s
    // One sixteenth of a second is exact in binary, so the summed time meets 0.25 and 0.75 without
    // rounding and the whole-number alphas come out the same.
    KOV::SetFrameStep(0.0625f);
    PACK_ENTRY& second = *m->m_packs[1];
    second.m_is_flashing = 1;
    const struct {
        float scale;
        KOV::u32 alpha;
    } steps[] = {{1.25f, 255}, {1.5f, 255}, {1.75f, 255}, {2, 255},  {2.25f, 223}, {2.5f, 191},
                 {2.75f, 159}, {3, 127},    {3.25f, 95},  {3.5f, 63}, {3.75f, 31},  {4, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.scale);
        m->UpdatePacks();
        EXPECT_FLOAT_EQ(m->m_pack_flash->m_placement->m_scale_x, step.scale);
        EXPECT_FLOAT_EQ(m->m_pack_flash->m_placement->m_scale_y, step.scale);
        // The top byte of a vertex colour is its alpha.
        EXPECT_EQ(m->m_pack_flash->m_vertices[0].color >> 24, step.alpha);
        EXPECT_TRUE(second.IsLocked());
    }
    m->UpdatePacks();
    EXPECT_EQ(second.m_is_flashing, 0);
    EXPECT_FALSE(second.IsLocked());
    EXPECT_FLOAT_EQ(m->m_pack_flash_time, 0);
    // The next flash starts visible.
    EXPECT_EQ(m->m_pack_flash->m_vertices[0].color, 0xFFFFFFFFu);
}

// The lock's animation lasts 0.125 + 0.125 s, four updates of 0.0625 s, while the button's flash
// lasts 2 s. The fifth update therefore ends the lock alone, and that opens the pack although the
// flash is still running.
TEST_F(PacksScreenTest, TheBreakingLockSoundsEveryUpdateAndTheFirstAnimationToEndOpensThePack) {
    Unlock({});
    m->m_flash_pack_lock = {1.5f, 0.125f, 0.125f};
    m->m_flash_pack_btn = {1.5f, 1.0f, 1.0f};
    KOV::SetFrameStep(0.0625f);
    PACK_ENTRY& fourth = *m->m_packs[3];
    fourth.m_is_unlocking = 1;
    fourth.m_is_flashing = 1;
    for (int update = 1; update <= 4; ++update) {
        SCOPED_TRACE(update);
        // The record is emptied before each update, so every one of the four has to play the sound
        // itself.
        ForgetSounds();
        m->UpdatePacks();
        EXPECT_TRUE(Played("pack_lock_broken.ogg"));
        EXPECT_TRUE(fourth.IsLocked());
    }
    m->UpdatePacks();
    EXPECT_EQ(fourth.m_is_unlocking, 0);
    EXPECT_FALSE(fourth.IsLocked());
    // The end of one animation leaves the other's flag alone.
    EXPECT_EQ(fourth.m_is_flashing, 1);
    EXPECT_EQ(m->m_lock_flash->m_vertices[0].color, 0xFFFFFFFFu);
    ForgetSounds();
    m->UpdatePacks();
    EXPECT_FALSE(Played("pack_lock_broken.ogg"));
}

TEST_F(PacksScreenTest, AClickOnAnOpenPackSlidesThePacksOutAndShowsItsLevels) {
    Unlock({2});
    m->m_packs[1]->m_button->SetNormal();
    // A slide of no duration puts the packs at their resting place within one update. It is then
    // marked as ended, so the slide found active after the click is the one the click started.
    m->m_content_slide.Start(m->FirstPackButtonX(), 475, 0);
    m->UpdatePacks();  // the packs stand where they show
    m->m_content_slide.m_active = 0;
    ForgetSounds();
    Click(m->m_packs[1]->m_button, [&] { m->UpdatePacks(); });
    EXPECT_TRUE(Played("button_pack_click.ogg"));
    EXPECT_EQ(m->m_pack, 2);
    EXPECT_EQ(m->m_requested_screen, SCREEN_LEVELS);
    EXPECT_EQ(m->m_content_slide.m_active, 1);
    EXPECT_FLOAT_EQ(m->m_content_slide.m_to, 1675);
    EXPECT_EQ(m->m_fade.m_active, 1);
    EXPECT_EQ(m->m_fade.m_fade_in, 1);
    EXPECT_EQ(m->m_packs_button->m_state, KOV::BUTTON_NORMAL);

    KOV::SetFrameStep(0.03f);
    // Measured before the slide, to show afterwards that the picture has moved together with its
    // button.
    const float picture_dx = m->m_packs[1]->m_picture->GetPosition().x - m->m_packs[1]->m_button->GetPosition().x;
    RunUntil([&] { return m->m_screen == SCREEN_LEVELS; }, [&] { m->UpdatePacks(); });
    EXPECT_EQ(m->m_screen, SCREEN_LEVELS);
    EXPECT_NEAR(m->FirstPackButtonX(), 1675, 0.01);
    EXPECT_FLOAT_EQ(m->m_packs[1]->m_picture->GetPosition().x - m->m_packs[1]->m_button->GetPosition().x, picture_dx);
}

// Click makes four updates, and the message raised by a release would by itself stop the packs in
// the next one. Clearing it before each update leaves the lock as the only thing that can hold the
// click back.
TEST_F(PacksScreenTest, ALockedPackGivesNoClickToItsButton) {
    Unlock({});
    Click(m->m_packs[2]->m_button, [&] {
        m->m_message_box->m_is_message = 0;  // each release shows the box again
        m->UpdatePacks();
    });
    EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
    EXPECT_EQ(m->m_pack, 1);
}

namespace {

using kov_test::DRAWN_QUAD;

// The packs screen with pictures of known size and a fixed table of ranks, so a quad can be
// recognised by its picture, its corner and the part of the sheet it shows.
class PacksDrawTest : public kov_test::MenusDrawTest {
protected:
    void SetUp() override {
        MenusDrawTest::SetUp();
        std::vector<std::tuple<std::string, KOV::u32, KOV::u32>> pictures = {
            {"Pack_button.png", 1000, 150}, {"star_active_passive.png", 40, 20}, {"Lock.png", 40, 40},
            {"Lock_flash.png", 44, 44},     {"Exp_back.png", 100, 30},           {"pcbtn_flash.png", 220, 170},
            {"Pack_button_glow.png", 210, 160}};
        for (int pack = 1; pack <= PACK_COUNT; ++pack) pictures.emplace_back(std::to_string(pack) + "_back.png", 120, 80);
        StartWith(pictures);
        // Pack n asks for rank n and the ranks lie 20 xp apart, so a player with 25 xp is a Novice
        // and packs 3 to 6 ask for more than he has.
        std::ofstream(m->m_players_file) << R"(<?xml version="1.0"?>
<packs>
	<pack id="1" name="Flourishing Lotus" rank="Candidate" price="0"/>
	<pack id="2" name="Golden Shadoof" rank="Novice" price="0"/>
	<pack id="3" name="Bamboo Coppice" rank="Experienced" price="0"/>
	<pack id="4" name="Red Phoenix" rank="Expert" price="0"/>
	<pack id="5" name="Branch of Sakura" rank="Master" price="0"/>
	<pack id="6" name="Azure Dragon" rank="Grand Master" price="0"/>
</packs>
<ranks>
	<rank title="Candidate" xp="0"/>
	<rank title="Novice" xp="20"/>
	<rank title="Experienced" xp="40"/>
	<rank title="Expert" xp="60"/>
	<rank title="Master" xp="80"/>
	<rank title="Grand Master" xp="100"/>
</ranks>
)";
        // Names are told apart by the map, whatever the language.
        const char* ranks[] = {"Candidate", "Novice", "Experienced", "Expert", "Master", "Grand Master"};
        // Widens the title character by character, which is enough for plain ASCII names.
        for (const char* rank : ranks) m->m_rank_names[rank] = std::wstring(rank, rank + std::strlen(rank));
        // Index 2 is pack 3, so packs 1 and 3 are open and the still locked pack 2 lies between
        // them.
        m->m_profile->m_pack_unlocked[2] = 1;
        m->m_profile->m_xp = 25;  // a novice
        auto& results = m->m_profile->m_level_results[0];
        results.fill(NO_RESULT);
        results[0] = 3;
        results[1] = 2;
        m->CreatePacks();
    }

    // A quad is known by its top left corner, so the centre is moved by half the size: a 40 by 40
    // lock centred at x has its left edge at x - 20. The comparison is exact, and the size must be
    // that of the picture as drawn.
    static bool Has(const std::vector<DRAWN_QUAD>& quads, const std::string& picture, KOV::KC_POINT centre, float w,
                    float h) {
        for (const DRAWN_QUAD& q : quads) {
            if (q.picture == picture && q.left == centre.x - w / 2 && q.top == centre.y - h / 2) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(PacksDrawTest, OpenPacksShowTheirPicturesLockedOnesTheirLockAndRankPlate) {
    ASSERT_EQ(m->m_rank_title, L"Novice");
    const std::vector<DRAWN_QUAD> quads = Drawn([&] { m->DrawPacks(); });
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    std::vector<float> plate_frames;
    // Only the four locked packs, 2, 4, 5 and 6, have a plate. A left edge of 0.5 picks the right
    // half of the sheet, 0 the left half.
    for (const DRAWN_QUAD& q : Only(quads, "Exp_back.png")) plate_frames.push_back(q.u);
    // Pack 2 is the first to need the player's rank; after it, an earlier pack needs it.
    EXPECT_EQ(plate_frames, (std::vector<float>{0.5f, 0, 0, 0}));
    for (std::size_t i = 0; i < m->m_packs.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const PACK_ENTRY& pack = *m->m_packs[i];
        const bool open = i == 0 || i == 2;
        EXPECT_EQ(pack.IsLocked(), !open);
        const KOV::KC_POINT at = pack.m_button->GetPosition();
        EXPECT_EQ(Has(quads, std::to_string(i + 1) + "_back.png", pack.m_picture->GetPosition(), 120, 80), open);
        EXPECT_EQ(Has(quads, "Lock.png", {at.x + c.pos_pack_lock.x, at.y + c.pos_pack_lock.y}, 40, 40), !open);
    }
    std::vector<float> first_pack_stars;
    const std::vector<DRAWN_QUAD> stars = Only(quads, "star_active_passive.png");
    // Three stars for each of the six packs, locked ones included; the first three belong to pack
    // 1.
    ASSERT_EQ(stars.size(), 18u);
    for (std::size_t k = 0; k < 3; ++k) first_pack_stars.push_back(stars[k].u);
    EXPECT_EQ(first_pack_stars, (std::vector<float>{0, 0, 0.5f}));  // (3 + 2) / 2 in whole stars
}

TEST_F(PacksDrawTest, AnOpeningLockTakesTheFlashsColourAndThePictureOrderFollowsTheFlag) {
    PACK_ENTRY& second = *m->m_packs[1];
    second.m_is_unlocking = 1;
    second.m_is_flashing = 1;
    // A half transparent colour is given to the flash directly, and no update runs in between, so
    // the lock can only have taken it from there. Pack 2's lock is drawn first and carries it; the
    // locks of packs 4, 5 and 6 stay opaque white.
    m->m_lock_flash->SetColor(0x80FFFFFFu);
    for (const KOV::u8 picture_first : {KOV::u8{0}, KOV::u8{1}}) {
        SCOPED_TRACE(static_cast<int>(picture_first));
        GetMahjongConsts().is_backimgpack = picture_first;
        const std::vector<DRAWN_QUAD> quads = Drawn([&] { m->DrawPacks(); });
        std::vector<KOV::u32> lock_colours;
        for (const DRAWN_QUAD& q : Only(quads, "Lock.png")) lock_colours.push_back(q.color);
        EXPECT_EQ(lock_colours, (std::vector<KOV::u32>{0x80FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
        EXPECT_EQ(Only(quads, "Lock_flash.png").size(), 1u);
        EXPECT_EQ(Only(quads, "pcbtn_flash.png").size(), 1u);
        // The first pack's picture and button, in the order the flag asks for.
        std::size_t picture = quads.size();
        // The size of the list stands for "not found yet", so the loop keeps only the first quad
        // of each picture.
        std::size_t button = quads.size();
        for (std::size_t i = 0; i < quads.size(); ++i) {
            if (quads[i].picture == "1_back.png" && picture == quads.size()) picture = i;
            if (quads[i].picture == "Pack_button.png" && button == quads.size()) button = i;
        }
        ASSERT_LT(picture, quads.size());
        EXPECT_EQ(picture < button, picture_first != 0);
    }
}

// The whole road from the packs to a running level through the manager's own update.
TEST_F(PacksScreenTest, APackALevelAndPlayLeadFromThePacksIntoALevel) {
    Profile().m_tutorial_show = 0;
    // The fixture has already put the game on the packs, so the title is set as the current screen
    // to give ApplyScreenChange a real change to carry out.
    m->m_screen = SCREEN_TITLE;
    m->m_requested_screen = SCREEN_PACKS;
    m->ApplyScreenChange();
    const auto update = [&] { m->Update(); };
    // Both the packs' and levels' own slide and the shared panel slide have to end before a
    // position is read or clicked.
    const auto settled = [&] { return m->m_content_slide.m_active == 0 && m->m_slide.m_active == 0; };
    RunUntil(settled, update);
    EXPECT_FLOAT_EQ(m->FirstPackButtonX(), 475);

    Click(m->m_packs[0]->m_button, update);
    RunUntil([&] { return m->m_screen == SCREEN_LEVELS; }, update);
    ASSERT_EQ(m->m_screen, SCREEN_LEVELS);
    RunUntil(settled, update);
    EXPECT_FLOAT_EQ(m->m_level_buttons[0]->GetPosition().x, 440);

    Click(m->m_level_buttons[0], update);
    RunUntil([&] { return m->m_screen == SCREEN_GOAL_PANEL; }, update);
    ASSERT_EQ(m->m_screen, SCREEN_GOAL_PANEL);
    ASSERT_NE(m->m_board, nullptr);
    // The panel has to be shown and standing still before Return is released, which then takes the
    // place of a click on its button.
    RunUntil([&] { return m->m_is_panel_shown && m->m_slide.m_active == 0; }, update);
    ASSERT_TRUE(m->m_is_panel_shown);

    Release(KOV::KEY_RETURN, update);
    RunUntil([&] { return m->m_screen == SCREEN_PLAY; }, update);
    EXPECT_EQ(m->m_screen, SCREEN_PLAY);
    EXPECT_EQ(m->m_board->m_level, 1);
    EXPECT_FALSE(m->m_board->m_chips.empty());
}
