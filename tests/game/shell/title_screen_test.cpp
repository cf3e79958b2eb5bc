// The title screen: the greeting, Play and Players for a player without a name, the exit question
// and the Play slide that ends the screen.
#include "title_fixture.h"

#include <kov/font.h>

namespace kov_test {
namespace {

class TitleScreenTest : public TitleTest {
protected:
    // Counts the quads one drawing of the title screen takes from the main font's page. Any other
    // text using that page is counted too, so compare two counts rather than trusting one.
    int PageQuads() {
        MAHJONG_GAME_MANAGER& m = Manager();
        return QuadsDrawn(m.m_font->m_page->m_texture, [&] { m.DrawTitleScreen(); });
    }
    // Expects the name box to be open already. The first Settle lets it finish sliding in before
    // keys arrive; the last lets it slide out, or stay if the name was refused.
    void EnterName(const std::wstring& name) {
        Settle();
        Type(name);
        Release(KOV::KEY_RETURN);
        Settle();
    }
};

TEST_F(TitleScreenTest, TheGreetingPrintsThePlayersNameLiterally) {
    WritePlayers({"%s%d%n"}, "%s%d%n");
    MAHJONG_GAME_MANAGER& m = Manager();
    ASSERT_EQ(m.m_profile->m_name, L"%s%d%n");
    ASSERT_NE(m.m_font, nullptr);
    const int named = PageQuads();
    // Only the name changes between the two counts, so everything else on the page cancels out in
    // the difference.
    m.m_profile->m_name.clear();
    const int nameless = PageQuads();
    // The percent signs must appear as typed. Were the name used as a format string, the number of
    // quads would no longer match the glyphs of ", %s%d%n!". Characters without a glyph are left
    // out of the expected count.
    EXPECT_EQ(named - nameless, DrawableGlyphs(*Manager().m_font, L", %s%d%n!"))
        << "hello, the name and ! only with a name";
    EXPECT_GE(nameless, DrawableGlyphs(*m.m_font, m.m_txt_title_txt_hello));
}

TEST_F(TitleScreenTest, APlayerWithoutANameIsAskedForOneByPlayAndByPlayers) {
    MAHJONG_GAME_MANAGER& m = Manager();  // the template holds no player
    ASSERT_TRUE(m.m_profile->m_name.empty());
    // Each pass ends with the box closed and the name still empty, so the second button meets the
    // same state as the first.
    for (KOV::KC_BUTTON* button : {m.m_play_button, m.m_players_button}) {
        Click(button);
        EXPECT_EQ(m.m_screen, SCREEN_TITLE);
        EXPECT_EQ(m.m_requested_screen, SCREEN_TITLE);
        EXPECT_EQ(m.m_slide.m_active, 0) << "the plate stays";
        ASSERT_TRUE(Box().IsShown());
        EXPECT_EQ(Box().m_is_name_entry, 1);
        Settle();
        Release(KOV::KEY_RETURN);
        EXPECT_TRUE(Box().IsShown()) << "OK with no name keeps the box";
        Release(KOV::KEY_ESCAPE);
        Settle();
        EXPECT_FALSE(Box().IsShown());
        EXPECT_TRUE(m.m_profile->m_name.empty());
    }
    // The third opening gives a name at last, which must reach both the profile and the players
    // file.
    Click(m.m_play_button);
    EnterName(L"Zed");
    EXPECT_EQ(m.m_profile->m_name, L"Zed");
    EXPECT_EQ(FileNames(), std::vector<std::string>{"Zed"});
    EXPECT_EQ(FileLastPlayer(), "Zed");
}

TEST_F(TitleScreenTest, ANameTypedOnTheTitleScreenNeverReplacesAPlayerOfThatName) {
    WritePlayers({"", "Bob"}, "");
    // WritePlayers derives money from the length of the XML written so far, so the two players
    // have different amounts and an overwritten Bob would show.
    const std::string bob = FileMoney("Bob");
    MAHJONG_GAME_MANAGER& m = Manager();
    ASSERT_TRUE(m.m_profile->m_name.empty());
    Click(m.m_play_button);
    EnterName(L"Bob");
    EXPECT_TRUE(Box().IsShown());
    EXPECT_EQ(Box().m_is_name_taken, 1);
    EXPECT_EQ(FileMoney("Bob"), bob);
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"", "Bob"}));
}

TEST_F(TitleScreenTest, TheExitQuestionEndsTheGameOnlyWhenConfirmed) {
    WritePlayers({"Bob"}, "Bob");
    MAHJONG_GAME_MANAGER& m = Manager();
    struct CASE {
        KOV::u32 key;
        KOV::i32 result;
    };
    // Escape comes first because it only closes the question and leaves the title running, so the
    // quit button can ask again for Return.
    for (const CASE& c : {CASE{KOV::KEY_ESCAPE, 0}, CASE{KOV::KEY_RETURN, GAME_RESULT_QUIT}}) {
        SCOPED_TRACE(c.key);
        Click(m.m_quit_button);
        ASSERT_TRUE(Box().IsShown());
        // The same box serves the name entry and this question; the flag tells them apart.
        EXPECT_EQ(Box().m_is_name_entry, 0);
        EXPECT_EQ(Box().m_text, m.m_txt_title_dlg_exit_confirm);
        Settle();
        // The answer is the result of the very update that sees the key released, hence Release
        // and not a later Step.
        EXPECT_EQ(Release(c.key), c.result);
        Settle();
    }
}

TEST_F(TitleScreenTest, PlaySlidesThePlateWithItsButtonsAndChangesTheScreenOnceBelowTheBottom) {
    WritePlayers({"Bob"}, "Bob");
    MAHJONG_GAME_MANAGER& m = Manager();
    // With the start comics marked as seen, Play asks for the packs screen.
    m.m_profile->m_seen_start_comics = 1;
    // Button heights relative to the plate. They stay equal only if the plate and its buttons move
    // by the same amount in every update.
    auto offsets = [&] {
        const float plate = m.m_title_buttons_back->GetPosition().y;
        return std::vector<float>{m.m_play_button->GetPosition().y - plate,
                                  m.m_quit_button->GetPosition().y - plate,
                                  m.m_players_button->GetPosition().y - plate};
    };
    const std::vector<float> before = offsets();
    Click(m.m_play_button);
    EXPECT_EQ(m.m_requested_screen, SCREEN_PACKS);
    // Checked first, since the loop below would otherwise pass without testing a single step.
    ASSERT_EQ(m.m_slide.m_active, 1);
    while (m.m_slide.m_active != 0) {
        Step();
        EXPECT_EQ(m.m_screen, SCREEN_TITLE);
        EXPECT_EQ(offsets(), before);
    }
    // The layout puts the plate at 560 and the slide carries it 600 further, to 1160.
    EXPECT_FLOAT_EQ(m.m_title_buttons_back->GetPosition().y, 560 + 600);
    // The update that ends the slide still leaves the title current; the change of screen takes
    // one more.
    Step();
    EXPECT_EQ(m.m_screen, SCREEN_PACKS);
}

TEST_F(TitleScreenTest, TheLayoutPlacesThePicturesAndButtonsAndOnlyTheShownCaptions) {
    MAHJONG_GAME_MANAGER& m = Manager();
    EXPECT_FLOAT_EQ(m.m_title_logo->GetPosition().y, 150);
    EXPECT_FLOAT_EQ(m.m_play_button->GetPosition().y, 500);
    EXPECT_FLOAT_EQ(m.m_quit_button->GetPosition().y, 680);
    EXPECT_FLOAT_EQ(m.m_players_button->GetPosition().y, 590);
    EXPECT_EQ(m.m_quit_button->m_hit_area->m_shape, KOV::HIT_CIRCLE);
    // title_top.png is among the fake pictures, so the picture alone does not create the sprite;
    // the layout must name it.
    EXPECT_EQ(m.m_title_top, nullptr) << "no title_top element";
    // The layout spells the flags "Yes", "no" and "false", which are read as 1, 0 and 0.
    EXPECT_EQ(m.m_is_show_text_play, 1);
    EXPECT_EQ(m.m_is_show_text_players, 0);
    EXPECT_EQ(m.m_is_show_text_quit, 0);
    // Vertices 0 and 2 lie on opposite sides of the quad, so their x difference is its width.
    EXPECT_FLOAT_EQ(m.m_title_background->m_vertices[2].x - m.m_title_background->m_vertices[0].x, 1024)
        << "the picture covers the logical screen";
}

}  // namespace
}  // namespace kov_test
