// The credits over the options overlay, on the game's data set with a legal line of our own.
#include "game/shell/overlay_fixture.h"

#include <filesystem>
#include <fstream>

using kov_test::OverlayTest;

namespace {

// Builds a resource folder of its own before the game loads, then leaves every test with the
// options overlay open and at rest.
class CreditsTest : public OverlayTest {
protected:
    // The game's data set entry by entry, with our own legalinfo.xml beside it.
    void SetUp() override {
        // Goes straight to the engine's set-up instead of OverlayTest's, because the folder has to
        // be filled before LoadGame reads it.
        ShellEngineTest::SetUp();
        const std::filesystem::path resources = Start() / "Resources";
        std::filesystem::create_directories(resources);
        // Linking entry by entry keeps the folder itself local, so a file can be added beside the
        // links.
        for (const auto& entry : std::filesystem::directory_iterator(kov_test::GameData()))
            std::filesystem::create_symlink(entry.path(), resources / entry.path().filename());
        std::ofstream(resources / "legalinfo.xml")
            << "<?xml version=\"1.0\"?><!-- ours --><legal pos_incredits_x=\"0\" pos_incredits_y=\"100\" "
               "value=\"\xC2\xA9 Our own studio\"/>";
        LoadGame();
        m = &GetGameManager();
        m->m_fade.m_active = 0;
        m->m_slide.m_active = 0;
        ClearInput();
        m->m_screen = SCREEN_PACKS;
        m->OpenOptions();
        Settle([this] { Update(); });
    }

    void Update() { m->UpdateOptions(); }

    void OpenCredits() {
        Click(m->m_credits_button, [this] { Update(); });
        ASSERT_EQ(m->m_is_credits_open, 1);
        Settle([this] { Update(); });
    }
};

}  // namespace

TEST_F(CreditsTest, EachOpeningSlidesTheSamePanelFromAboveWithItsOkButton) {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    // Kept across both rounds, so the second opening can prove that it reuses the first one's
    // objects.
    const KOV::KC_SPRITE* panel = nullptr;
    const KOV::KC_BUTTON* ok = nullptr;
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        Click(m->m_credits_button, [this] { Update(); });
        ASSERT_EQ(m->m_is_credits_open, 1);
        EXPECT_EQ(m->m_slide.m_from, -300) << "starts above the screen";
        EXPECT_EQ(m->m_fade.m_sprite, m->m_fade_mask);
        if (opening == 1) {
            EXPECT_EQ(m->m_credits_panel, panel);
            EXPECT_EQ(m->m_credits_ok, ok);
        }
        panel = m->m_credits_panel;
        ok = m->m_credits_ok;
        Settle([this] { Update(); });
        EXPECT_FLOAT_EQ(m->m_credits_panel->GetPosition().y, 768 / 2 + 9);
        EXPECT_FLOAT_EQ(m->m_credits_ok->GetPosition().x, consts.pos_ok_button_credits.x);
        // The constant is an offset from the panel's resting place: y + 384 + 309, so y + 693 on
        // the screen.
        EXPECT_FLOAT_EQ(m->m_credits_ok->GetPosition().y, consts.pos_ok_button_credits.y + 768 / 2 + 309);
        Click(m->m_credits_ok, [this] { Update(); });
        Settle([this] { Update(); });
        EXPECT_EQ(m->m_is_credits_open, 0);
    }
}

TEST_F(CreditsTest, EscapeDoesNotCloseTheCreditsButClosesTheOptionsAfterThem) {
    OpenCredits();
    // Neither key may start the closing slide, hence the check that no slide is active.
    Release({KOV::KEY_ESCAPE, KOV::KEY_RETURN}, [this] { Update(); });
    EXPECT_EQ(m->m_is_credits_open, 1);
    EXPECT_EQ(m->m_slide.m_active, 0);
    Click(m->m_credits_ok, [this] { Update(); });
    // Closing runs the slide back to the height it came from, and the credits count as open until
    // it ends.
    EXPECT_EQ(m->m_slide.m_to, -300);
    Settle([this] { Update(); });
    EXPECT_EQ(m->m_is_credits_open, 0);
    EXPECT_TRUE(m->m_is_options_open);
    Release({KOV::KEY_ESCAPE}, [this] { Update(); });
    Settle([this] { Update(); });
    EXPECT_FALSE(m->m_is_options_open);
}

TEST_F(CreditsTest, TheLegalLineIsReadWhenDrawnAndStandsByItsOffsetFromThePanel) {
    EXPECT_TRUE(m->m_credits_legal_text.empty()) << "nothing is read before the credits are drawn";
    OpenCredits();
    ASSERT_EQ(::g_render->BeginFrame(), 1);
    m->DrawOptionsAndCredits();
    ::g_render->EndFrame();
    // Drawing once is enough to load the text, decoded from UTF-8 to a wide string, along with
    // both offsets.
    EXPECT_EQ(m->m_credits_legal_text, L"\u00A9 Our own studio");
    EXPECT_EQ(m->m_credits_legal_x, 0);
    EXPECT_EQ(m->m_credits_legal_y, 100);
}
