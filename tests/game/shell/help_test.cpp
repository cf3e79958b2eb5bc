// The help overlay on the loaded game: its pages, arrows, slide and the sample tiles.
#include "game/shell/overlay_fixture.h"

#include "core/chip.h"

#include <kov/localization.h>

#include <pugixml.hpp>

using kov_test::OverlayTest;

namespace {

// The tests call UpdateHelpOverlay themselves in place of the manager's whole Update, so nothing
// but the overlay reacts to the clicks and keys. Settle lets the panel finish sliding, since input
// counts only once it rests.
class HelpTest : public OverlayTest {
protected:
    void Update() { m->UpdateHelpOverlay(); }

    void OpenAndSettle() {
        m->OpenHelp();
        Settle([this] { Update(); });
        ASSERT_TRUE(m->m_is_help_open);
    }

    // The key starts the slide out, and settling afterwards carries it to its end, so the caller
    // finds the overlay fully closed.
    void CloseWith(KOV::u32 key) {
        Release({key}, [this] { Update(); });
        Settle([this] { Update(); });
    }

    // The string table holds UTF-8, while the overlay keeps wide strings, so the expected text is
    // converted before it is compared.
    std::wstring Text(const char* key) const { return pugi::as_wide(m->m_strings->Get(key)); }
};

}  // namespace

TEST_F(HelpTest, ThePagesTurnWithinOneToFourAndTheHelpReopensOnTheLastPage) {
    MAHJONG_GAME_MANAGER::OnPauseTutorials(reinterpret_cast<uintptr_t>(m));
    EXPECT_EQ(m->m_fade.m_sprite, m->m_fade_mask);
    Settle([this] { Update(); });
    ASSERT_TRUE(m->m_is_help_open);
    EXPECT_FLOAT_EQ(m->m_help_panel->GetPosition().y, 768 / 2);

    // The steps build on one another, each starting from the page the last one left. The first and
    // the fifth press a button at the end of its range, where the page must stay as it is.
    const struct {
        const char* name;
        KOV::KC_BUTTON* button;
        int page;
        std::size_t texts;
    } steps[] = {
        {"previous on page 1 is not polled", m->m_help_prev, 1, 3},
        {"next", m->m_help_next, 2, 3},
        {"next", m->m_help_next, 3, 4},
        {"next", m->m_help_next, 4, 2},
        {"next on page 4 is not polled", m->m_help_next, 4, 2},
        {"previous", m->m_help_prev, 3, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Click(step.button, [this] { Update(); });
        EXPECT_EQ(m->m_help_page, step.page);
        EXPECT_EQ(m->m_help_texts.size(), step.texts);
    }
    // Of the four pages only the third has a fourth text, so index 3 is valid here because the
    // last step returned to page 3.
    EXPECT_EQ(m->m_help_texts[3], Text("help_txt_part01_page03_text04"));

    CloseWith(KOV::KEY_ESCAPE);
    EXPECT_FALSE(m->m_is_help_open);
    EXPECT_FLOAT_EQ(m->m_help_panel->GetPosition().y, -300);
    // Reopened without setting a page, to show that closing keeps m_help_page.
    m->OpenHelp();
    Settle([this] { Update(); });
    EXPECT_EQ(m->m_help_page, 3) << "the help opens on the page last shown";
}

TEST_F(HelpTest, PageTwoRepeatsTheHeaderOfPageOne) {
    OpenAndSettle();
    const std::wstring first = m->m_help_header;
    EXPECT_EQ(first, Text("help_txt_part01_page01_header"));
    Click(m->m_help_next, [this] { Update(); });
    EXPECT_EQ(m->m_help_header, first);
    EXPECT_EQ(m->m_help_texts[0], Text("help_txt_part01_page02_text01"));
}

TEST_F(HelpTest, WhileThePanelSlidesNoButtonOrKeyDoesAnything) {
    m->OpenHelp();
    // The click goes to the spot where the next button stands at this moment, in the middle of the
    // slide, so it is the slide and not a missed target that makes it do nothing.
    ClickAt(m->m_help_next->GetPosition().x, m->m_help_next->GetPosition().y, [this] { Update(); });
    Release({KOV::KEY_ESCAPE, KOV::KEY_RETURN}, [this] { Update(); });
    EXPECT_EQ(m->m_help_page, 1);
    EXPECT_FLOAT_EQ(m->m_slide.m_to, 768 / 2) << "still sliding in";
    Settle([this] { Update(); });
    EXPECT_TRUE(m->m_is_help_open);
}

TEST_F(HelpTest, TheSampleTilesStandInThreeRowsOfFourAndMoveWithThePanel) {
    ASSERT_EQ(m->m_help_chips.size(), 12u);
    // The tile sets share the geometry of tiles.xml's root element.
    EXPECT_EQ(g_tile_width, 60);
    EXPECT_EQ(g_tile_height, 76);
    EXPECT_EQ(g_layer_offset_x, 6);
    EXPECT_EQ(g_layer_offset_y, 8);
    // The width is taken between the picture's first two corners: 60 for the tile and 6 on either
    // side, 72 in all.
    EXPECT_FLOAT_EQ(m->m_help_pictures[1]->m_vertices[1].x - m->m_help_pictures[1]->m_vertices[0].x, 60 + 2 * 6)
        << "the tile base is one layer shift wider on each side";
    const int faces[] = {4, 14, 14, 4, 41, 40, 39, 38, 37, 36, 35, 34};
    // Taken while the panel is still hidden. The tiles were placed with it there, so the way the
    // panel has moved since is what their y must have gained as well.
    const float before = m->m_help_panel->GetPosition().y;
    const float first_x = m->m_help_chips[0]->m_x;
    const float first_y = m->m_help_chips[0]->m_y;
    OpenAndSettle();
    const float moved = m->m_help_panel->GetPosition().y - before;
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const CHIP& chip = *m->m_help_chips[i];
        EXPECT_EQ(chip.m_face, faces[i]);
        // Four tiles to a row, side by side, with the rows two tile heights apart. Tile 5 is
        // column 1 of row 1: 60 to the right of the first tile and 2 * 76 = 152 below it.
        EXPECT_FLOAT_EQ(chip.m_x, first_x + static_cast<float>(i % 4) * 60);
        EXPECT_FLOAT_EQ(chip.m_y, first_y + moved + static_cast<float>(i / 4) * 2 * 76);
    }
}
