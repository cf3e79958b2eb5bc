// The comics run by the manager's own update over the data set: the intro's panels fade in one by
// one, its next button counts only when fully shown, the second page is put up behind the black
// mask, and each comic is saved as seen in the update its end begins.
#include "game/shell/menus_fixture.h"

#include <kov/font.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov_testing/recording_device.h>

using kov_test::MenusTest;

namespace {

class ComicsTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        m->m_fade_mask->SetColor(0x00000000);  // the title screen leaves the mask clear
        Profile().m_seen_start_comics = 0;
        Profile().m_seen_end_comics = 0;
        ForgetSounds();
    }

    static KOV::u32 Alpha(const KOV::KC_SPRITE* sprite) { return sprite->m_vertices[0].color >> 24; }

    void Update() { m->Update(); }
    void UpdateUntil(const std::function<bool()>& done) {
        RunUntil(done, [this] { Update(); });
    }

    void StartIntro() {
        m->StartIntroComic();
        ASSERT_EQ(m->m_requested_screen, SCREEN_INTRO_COMIC);
        m->m_screen = SCREEN_INTRO_COMIC;
    }

    // Runs the intro until the panels and the next button are all shown.
    void ShowIntroPanels() {
        UpdateUntil(
            [this] { return Alpha(m->m_comic_next_button->m_sprite) == 255 && m->m_fade.m_active == 0; });
    }

    void ClickNext() {
        Click(m->m_comic_next_button, [this] { Update(); });
    }

    // The text the font printed last in one drawn frame.
    std::wstring CaptionDrawn(const std::function<void()>& draw) {
        if (KOV::g_render->BeginFrame() != 1) return L"(no frame)";
        draw();
        KOV::g_render->EndFrame();
        return m->m_font->m_text_w;
    }
};

}  // namespace

TEST_F(ComicsTest, TheIntroPanelsFadeInOneAfterTheOtherAndNextWaitsUntilItIsFullyShown) {
    StartIntro();
    ASSERT_NE(m->m_comic_page3, nullptr);
    const KOV::KC_SPRITE* order[] = {m->m_comic_page1, m->m_comic_page2, m->m_comic_page3,
                                     m->m_comic_next_button->m_sprite};
    for (const KOV::KC_SPRITE* sprite : order) EXPECT_EQ(Alpha(sprite), 0u);
    for (int i = 0; i < 2000 && Alpha(order[3]) < 255; ++i) {
        Update();
        for (int k = 1; k < 4; ++k) {
            if (Alpha(order[k]) > 0) {
                ASSERT_EQ(Alpha(order[k - 1]), 255u) << "element " << k << " came too early";
            }
        }
    }
    ASSERT_EQ(Alpha(order[3]), 255u);
    UpdateUntil([this] { return m->m_fade.m_active == 0; });

    m->m_comic_next_button->m_sprite->SetColor(0xFEFFFFFF);  // all but shown
    ClickNext();
    EXPECT_EQ(Alpha(m->m_fade_mask), 0u);
    EXPECT_EQ(m->m_fade.m_active, 0);

    m->m_comic_next_button->m_sprite->SetColor(0xFFFFFFFF);
    ClickNext();
    EXPECT_TRUE(Played("button_click.ogg"));
    EXPECT_EQ(m->m_fade.m_sprite, m->m_fade_mask);
    EXPECT_EQ(m->m_fade.m_fade_in, 1);
}

TEST_F(ComicsTest, TheSecondPageIsPutUpBehindTheMaskAndTheNextClickLeadsToThePacks) {
    StartIntro();
    // The second page is not in the data set yet: a picture the headless renderer can read.
    const std::vector<std::byte> picture = KOV::MakeFakeImage(640, 480);
    KOV::KC_TEXTURE* second = KOV::g_render->LoadTextureFromMemory(picture.data(), picture.size());
    ASSERT_NE(second, KOV::g_render->GetDefaultTexture());
    m->m_comic_second_page = second;
    ShowIntroPanels();
    ClickNext();
    UpdateUntil([this] { return m->m_comic_phase == 2; });
    ASSERT_EQ(m->m_comic_page1->m_texture, second);
    EXPECT_EQ(m->m_comic_page2->m_texture, nullptr) << "the panels' pictures were given back";
    EXPECT_FLOAT_EQ(m->m_comic_page1->m_placement->m_pivot_x, static_cast<float>(second->m_width) * 0.5f);
    EXPECT_FLOAT_EQ(m->m_comic_page1->GetPosition().x, 512);
    EXPECT_FLOAT_EQ(m->m_comic_page1->GetPosition().y, 384);
    EXPECT_EQ(m->m_fade.m_fade_in, 0) << "the mask fades out over the second page";

    UpdateUntil([this] { return m->m_fade.m_active == 0; });
    EXPECT_EQ(m->m_screen, SCREEN_INTRO_COMIC);
    ClickNext();
    EXPECT_EQ(m->m_comic_phase, 3);
    UpdateUntil([this] { return m->m_screen == SCREEN_PACKS; });
    ASSERT_EQ(m->m_screen, SCREEN_PACKS);
    EXPECT_EQ(m->m_comic_page1, nullptr);
    EXPECT_EQ(m->m_comic_second_page, nullptr);
    EXPECT_EQ(Profile().m_seen_start_comics, 1);
    EXPECT_NE(PlayersFileText().find("seen_start_comics=\"true\""), std::string::npos);
    EXPECT_EQ(m->m_font->m_alignment, KOV::ALIGN_CENTER);
    EXPECT_EQ(m->m_fade.m_fade_in, 0) << "the packs screen is revealed";
}

TEST_F(ComicsTest, WithoutTheSecondPageOrWithTheComicSwitchedOffTheIntroLeadsStraightToThePacks) {
    const struct {
        const char* name;
        bool comics_start;
    } cases[] = {{"second page missing", true}, {"comics switched off", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GetMahjongConsts().comics_start = c.comics_start ? 1 : 0;
        Profile().m_seen_start_comics = 0;
        m->m_fade.m_active = 0;
        m->m_fade_mask->SetColor(0x00000000);
        StartIntro();
        if (c.comics_start) {
            ShowIntroPanels();
            ClickNext();
            UpdateUntil([this] { return m->m_screen != SCREEN_INTRO_COMIC; });
        } else {
            Update();
        }
        EXPECT_EQ(m->m_screen, SCREEN_PACKS);
        EXPECT_EQ(m->m_comic_page1, nullptr);
        EXPECT_EQ(Profile().m_seen_start_comics, 1);
        EXPECT_NE(PlayersFileText().find("seen_start_comics=\"true\""), std::string::npos);
    }
}

TEST_F(ComicsTest, TheFinalComicLeavesOnOneClickAndShowsThePacksAfterTheFadeToBlack) {
    GetMahjongConsts().comics_start = 0;  // an intro that ends at once leaves the button invisible
    StartIntro();
    Update();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Profile().m_seen_end_comics = 0;
        m->StartFinalComic();
        ASSERT_EQ(m->m_requested_screen, SCREEN_FINAL_COMIC);
        m->m_screen = SCREEN_FINAL_COMIC;
        EXPECT_EQ(m->m_end_comics_particles.size(), 2u) << "loaded afresh on every start";
        EXPECT_EQ(m->m_comic_next_button->GetPosition().x, 1024 - 50);
        EXPECT_EQ(m->m_comic_next_button->GetPosition().y, 768 - 60);
        EXPECT_EQ(Alpha(m->m_comic_next_button->m_sprite), 255u);
        m->m_comic_next_button->m_sprite->SetColor(0x00FFFFFF);  // left invisible: it still reacts
        ClickNext();
        EXPECT_EQ(m->m_requested_screen, SCREEN_PACKS);
        EXPECT_EQ(Profile().m_seen_end_comics, 1);
        EXPECT_NE(PlayersFileText().find("seen_end_comics=\"true\""), std::string::npos);
        EXPECT_EQ(m->m_screen, SCREEN_FINAL_COMIC) << "the fade to black runs first";
        UpdateUntil([this] { return m->m_screen == SCREEN_PACKS; });
        ASSERT_EQ(m->m_screen, SCREEN_PACKS);
        EXPECT_EQ(Alpha(m->m_fade_mask), 255u);
        EXPECT_EQ(m->m_fade.m_fade_in, 0);
        EXPECT_EQ(m->m_comic_page1, nullptr) << "the final picture is freed once it is no longer shown";
    }
}

// A caption is a format with the player's name as its one argument: surplus conversions stay
// empty, and the name is printed as it stands.
TEST_F(ComicsTest, BothCaptionsFillInTheNameAndNeverReadPastIt) {
    Profile().m_name = L"Ann %d";
    m->m_txt_comics_txt_part01_page01_text01 = L"Hi %s! %s %d";
    m->m_txt_comics_final_text01 = L"Bye %s %s";
    m->StartIntroComic();
    EXPECT_EQ(CaptionDrawn([this] { m->DrawIntroComic(); }), L"Hi Ann %d!  ");
    EXPECT_EQ(m->m_font->m_alignment, KOV::ALIGN_CENTER) << "the intro leaves the font centred";
    m->StartFinalComic();
    EXPECT_EQ(CaptionDrawn([this] { m->DrawFinalComic(); }), L"Bye Ann %d ");
}
