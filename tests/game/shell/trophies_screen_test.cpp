// The trophies screen: what each shelf place shows, the content sliding in and out, and the page
// arrow with its label.
#include "game/shell/trophies_fixture.h"

#include "core/consts.h"
#include "shell/message_box.h"
#include "shell/trophies.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/sprite.h>

#include <string>

using kov_test::kConcealedWidth;
using kov_test::TrophiesTest;
using kov_test::TrophyPictureWidth;

namespace {

class TrophiesScreenTest : public TrophiesTest {
protected:
    void SetUp() override {
        TrophiesTest::SetUp();
        m->m_fade.m_active = 0;
    }

    // Updates of the screen until `done` holds (at most `limit`).
    template <class DONE>
    void UpdateUntil(DONE done, int limit = 1000) {
        for (int i = 0; i < limit && !done(); ++i) m->UpdateTrophies();
        ASSERT_TRUE(done());
    }

    // A left click on the page arrow: over it, pressed, released, one update each.
    void ClickArrow() {
        const KOV::KC_POINT at = m->m_trophy_page_arrow->GetPosition();
        KOV::g_input->m_mouse_x = static_cast<KOV::i32>(at.x);
        KOV::g_input->m_mouse_y = static_cast<KOV::i32>(at.y);
        for (const KOV::u8 key : {KOV::u8{0}, KOV::u8{1}, KOV::u8{255}}) {
            KOV::g_input->m_keys[KOV::KEY_LBUTTON] = key;
            m->UpdateTrophies();
        }
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = 0;
    }

    // A left click on the left panel's Trophies button, with the panel slid in.
    void ClickTrophiesButton() {
        const float panel_x = m->m_panel_back->GetPosition().x;
        if (panel_x + 2 < 0) {
            m->m_slide.Start(panel_x, panel_x + 300, 0);
            m->SlideLeftPanel();
        }
        m->m_slide.m_active = 0;
        m->m_fade.m_active = 0;
        KOV::KC_PLACEMENT button;
        m->m_trophies_button->m_placement->GetCombined(button);
        KOV::g_input->m_mouse_x = static_cast<KOV::i32>(button.m_x);
        KOV::g_input->m_mouse_y = static_cast<KOV::i32>(button.m_y);
        for (const KOV::u8 key : {KOV::u8{0}, KOV::u8{1}, KOV::u8{255}}) {
            KOV::g_input->m_keys[KOV::KEY_LBUTTON] = key;
            m->Update();
        }
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = 0;
    }

    f32 ShelfX() const { return m->m_trophy_shelf->GetPosition().x; }

    // The picture of shelf place `place` stands at its trophy's place, shifted with the shelf.
    void ExpectPictureOnShelf(std::size_t place) const {
        const TROPHY_CARD* card = m->m_shelf_cards[place];
        const KOV::KC_POINT spot = TrophyShelfPlace(card->m_id);
        const KOV::KC_POINT offset = GetMahjongConsts().pos_img_trophy;
        EXPECT_FLOAT_EQ(card->m_picture->GetPosition().x, spot.x + offset.x + ShelfX() - 1024);
        EXPECT_EQ(card->m_picture->GetPosition().y, spot.y + offset.y);
    }

    std::string PageLabel() {
        m->DrawTrophies();
        return m->m_font->m_text;
    }
};

}  // namespace

TEST_F(TrophiesScreenTest, EachPlaceShowsItsBestOwnedTrophyOrItsLowestConcealed) {
    m->m_profile->m_trophies = {1, 2, 7, 13, 26, 16};
    m->AwardTrophy(20);  // the old box shows it
    m->CreateTrophyShelf();
    const struct {
        KOV::i32 id;
        bool concealed;
    } expected[] = {{2, false},  {7, false}, {9, true},   {10, true},  {11, true}, {12, true},
                    {13, false}, {14, true}, {16, false}, {20, false}, {21, true}, {26, false}};
    for (std::size_t place = 0; place < 12; ++place) {
        SCOPED_TRACE(place + 1);
        const TROPHY_CARD* card = m->m_shelf_cards[place];
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->m_id, expected[place].id);
        EXPECT_EQ(card->m_picture->m_width,
                  expected[place].concealed ? kConcealedWidth : TrophyPictureWidth(expected[place].id));
        EXPECT_EQ(card->m_title, L"Title " + std::to_wstring(expected[place].id));
        ExpectPictureOnShelf(place);
    }
    // Out of view to the right, stretched, first page; the box still announces trophy 20; the
    // service ids are known.
    EXPECT_EQ(m->m_trophy_shelf->GetPosition().x, 1024.0f + 1200);
    EXPECT_EQ(m->m_trophy_shelf->GetPosition().y, 768.0f - 110);
    EXPECT_EQ(m->m_trophy_shelf->m_vertices[2].x, 2250.0f);
    EXPECT_EQ(m->m_trophy_shelf->m_vertices[2].y, 48.0f);
    EXPECT_EQ(m->m_trophy_page, 1);
    EXPECT_TRUE(m->m_trophy_box->IsShown());
    EXPECT_EQ(m->m_trophy_gc_ids.size(), 26u);
    EXPECT_EQ(m->m_trophy_gc_ids[5], "test.trophy.5");
}

TEST_F(TrophiesScreenTest, TheShelfSlidesInPagesWithTheArrowAndStartsOnPageOneAtTheNextVisit) {
    m->CreateTrophyShelf();
    m->m_screen = SCREEN_PACKS;
    m->m_requested_screen = SCREEN_TROPHIES;
    m->ApplyScreenChange();
    UpdateUntil([&] { return m->m_content_slide.m_active == 0; });
    EXPECT_EQ(ShelfX(), 1024.0f);
    for (std::size_t place = 0; place < 12; ++place) ExpectPictureOnShelf(place);
    EXPECT_EQ(PageLabel(), " 1/2");

    ClickArrow();
    EXPECT_EQ(m->m_trophy_page, 2);
    ASSERT_NE(m->m_page_slide.m_active, 0);
    ClickArrow();  // ignored while the page slides
    EXPECT_EQ(m->m_trophy_page, 2);
    UpdateUntil([&] { return m->m_page_slide.m_active == 0; });
    EXPECT_FLOAT_EQ(ShelfX(), -0.4f * 1024);
    for (std::size_t place = 0; place < 12; ++place) ExpectPictureOnShelf(place);
    EXPECT_EQ(PageLabel(), " 2/2");
    const KOV::KC_POINT left_arrow = m->m_trophy_page_arrow->GetPosition();

    ClickArrow();
    UpdateUntil([&] { return m->m_page_slide.m_active == 0; });
    EXPECT_EQ(m->m_trophy_page, 1);
    EXPECT_EQ(ShelfX(), 1024.0f);
    EXPECT_GT(m->m_trophy_page_arrow->GetPosition().x, left_arrow.x);
    ClickArrow();
    UpdateUntil([&] { return m->m_page_slide.m_active == 0; });
    ASSERT_EQ(m->m_trophy_page, 2);

    // Leaving: the content slides out and then the change runs.
    m->m_requested_screen = SCREEN_PACKS;
    m->m_content_slide.Start(ShelfX(), 1024.0f + 1200, g_fade_in_out_time);
    UpdateUntil([&] { return m->m_screen == SCREEN_PACKS; });
    ASSERT_EQ(m->m_trophy_page_arrow->m_sprite->m_texture, m->m_arrow_left_texture);

    // Back by the left panel's Trophies button: page 1, and the arrow points right again.
    ClickTrophiesButton();
    ASSERT_EQ(m->m_requested_screen, SCREEN_TROPHIES);
    EXPECT_EQ(m->m_trophy_page, 1);
    EXPECT_EQ(PageLabel(), " 1/2");
    EXPECT_EQ(m->m_trophy_page_arrow->m_sprite->m_texture, m->m_arrow_right_texture);
    EXPECT_GT(m->m_trophy_page_arrow->GetPosition().x, left_arrow.x);
}

TEST_F(TrophiesScreenTest, ATrophyBoxWaitingForItsOkOutlivesTheShelfRebuiltByTheTrophiesButton) {
    m->m_screen = SCREEN_PACKS;
    m->m_requested_screen = SCREEN_PACKS;
    m->AwardTrophy(15);
    BASE_MESSAGE_BOX* box = m->m_trophy_box;
    ASSERT_TRUE(box->IsShown());
    for (int i = 0; i < 1000 && box->Update() == KOV::KC_RESULT_BUSY; ++i) {
    }

    ClickTrophiesButton();
    ASSERT_EQ(m->m_requested_screen, SCREEN_TROPHIES);
    ASSERT_EQ(m->m_trophy_box, box);
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(m->m_shelf_cards[8]->m_id, 15) << "the new trophy stands on the rebuilt shelf";

    // Its OK still answers it; the next rebuild makes a fresh box.
    KOV::g_input->m_keys[KOV::KEY_RETURN] = KOV::KEY_STATE_RELEASED;
    m->Update();
    KOV::g_input->m_keys[KOV::KEY_RETURN] = 0;
    for (int i = 0; i < 1000 && box->IsShown(); ++i) m->Update();
    EXPECT_FALSE(box->IsShown());
    m->CreateTrophyShelf();
    EXPECT_NE(m->m_trophy_box, nullptr);
    EXPECT_FALSE(m->m_trophy_box->IsShown());
}
