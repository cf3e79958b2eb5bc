// The packs screen over the real players file: layout and locks, why a locked pack is locked, the
// opening animations, and the way to the levels screen.
#include "game/shell/menus_fixture.h"

#include <cmath>
#include <string>

using kov_test::MenusTest;

namespace {

class PacksScreenTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        m->m_screen = SCREEN_PACKS;
        m->m_requested_screen = SCREEN_PACKS;
    }

    // The left mouse button released over the middle of pack `index`'s button in one update.
    void ReleaseOverPack(std::size_t index) {
        MouseAt(m->m_packs[index]->m_button->GetPosition());
        Release(KOV::KEY_LBUTTON, [&] { m->UpdatePacks(); });
    }

    void Unlock(std::initializer_list<int> packs) {
        Profile().m_pack_unlocked.fill(0);
        for (int pack : packs) Profile().m_pack_unlocked[static_cast<std::size_t>(pack - 1)] = 1;
        m->CreatePacks();
    }
};

}  // namespace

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
        EXPECT_FALSE(pack.m_name.empty());
        EXPECT_EQ(pack.m_rank_name, m->m_rank_names[cases[i].rank]);
        EXPECT_EQ(pack.m_xp, cases[i].xp);
        EXPECT_EQ(pack.IsLocked(), cases[i].locked);
    }
    EXPECT_EQ(m->m_packs_button->m_state, KOV::BUTTON_SELECTED);
}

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

TEST_F(PacksScreenTest, ALockedPackTellsWhichRankItNeedsUntilThePlayerIsPastEveryEarlierRank) {
    Unlock({});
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
        m->UpdateRank(false);
        m->m_message_box->Hide();
        m->m_message_box->m_is_message = 0;
        ReleaseOverPack(c.pack);
        EXPECT_EQ(m->m_message_box->m_is_message, 1);
        EXPECT_EQ(m->m_message_box->m_text, c.message);
        EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
    }
    EXPECT_NE(premium("Novice"), m->m_txt_packs_dlg_lock_not_completed);
}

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

TEST_F(PacksScreenTest, TheButtonFlashGrowsThenFadesWhileStillGrowingAndOpensThePack) {
    Unlock({});
    m->m_flash_pack_btn = {2.0f, 0.25f, 0.5f};  // to scale 2 in 0.25 s, then fade over 0.5 s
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
        ForgetSounds();
        m->UpdatePacks();
        EXPECT_TRUE(Played("pack_lock_broken.ogg"));
        EXPECT_TRUE(fourth.IsLocked());
    }
    m->UpdatePacks();
    EXPECT_EQ(fourth.m_is_unlocking, 0);
    EXPECT_FALSE(fourth.IsLocked());
    EXPECT_EQ(fourth.m_is_flashing, 1);
    EXPECT_EQ(m->m_lock_flash->m_vertices[0].color, 0xFFFFFFFFu);
    ForgetSounds();
    m->UpdatePacks();
    EXPECT_FALSE(Played("pack_lock_broken.ogg"));
}

TEST_F(PacksScreenTest, AClickOnAnOpenPackSlidesThePacksOutAndShowsItsLevels) {
    Unlock({2});
    m->m_packs[1]->m_button->SetNormal();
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
    const float picture_dx = m->m_packs[1]->m_picture->GetPosition().x - m->m_packs[1]->m_button->GetPosition().x;
    RunUntil([&] { return m->m_screen == SCREEN_LEVELS; }, [&] { m->UpdatePacks(); });
    EXPECT_EQ(m->m_screen, SCREEN_LEVELS);
    EXPECT_NEAR(m->FirstPackButtonX(), 1675, 0.01);
    EXPECT_FLOAT_EQ(m->m_packs[1]->m_picture->GetPosition().x - m->m_packs[1]->m_button->GetPosition().x, picture_dx);
}

TEST_F(PacksScreenTest, ALockedPackGivesNoClickToItsButton) {
    Unlock({});
    Click(m->m_packs[2]->m_button, [&] {
        m->m_message_box->m_is_message = 0;  // each release shows the box again
        m->UpdatePacks();
    });
    EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
    EXPECT_EQ(m->m_pack, 1);
}
