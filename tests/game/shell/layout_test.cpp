// What stays on the screen of the loaded game: the players list marks a row only when one is the
// last player, and a first level left before the tutorial's end leaves no tip on the next screen.
#include "game/shell/overlay_fixture.h"

#include "core/board.h"

#include <kov/render.h>

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

using kov_test::OverlayTest;

namespace {

class LayoutTest : public OverlayTest {
protected:
    // How many quads `draw` sends to the device.
    std::size_t QuadsDrawn(const std::function<void()>& draw) {
        m_device->ForgetCalls();
        draw();
        SendHeldDraws(*::g_render);
        std::size_t quads = 0;
        for (const KOV::KC_RECORDED_CALL* call : m_device->CallsExcept({KOV::KC_DEVICE_CALL::SET_STATE})) {
            if (call->m_call == KOV::KC_DEVICE_CALL::DRAW_INDEXED) quads += call->m_vertices.size() / 4;
        }
        return quads;
    }

    // The players file holds `names`, and its last player is `last`.
    void WritePlayers(const std::vector<std::wstring>& names, const char* last) {
        for (const std::wstring& name : names) m->CreatePlayer(name);
        pugi::xml_document file;
        ASSERT_TRUE(file.load_file(PlayersFile().c_str()));
        file.child("lastplayer").attribute("lpname").set_value(last);
        ASSERT_TRUE(file.save_file(PlayersFile().c_str(), "\t"));
        m->CreatePlayers();
    }
};

}  // namespace

TEST_F(LayoutTest, ThePlayersListMarksARowOnlyWhenItIsTheLastPlayer) {
    WritePlayers({L"Ann", L"Bo"}, "Nobody");
    ASSERT_EQ(m->m_player_entries.size(), 2u);
    const std::size_t unmarked = QuadsDrawn([this] { m->DrawPlayers(); });

    WritePlayers({}, "Bo");
    const float highlight_y = m->m_player_highlight->GetPosition().y;
    EXPECT_EQ(highlight_y, m->m_player_entries[1].m_delete_button->GetPosition().y);
    EXPECT_EQ(QuadsDrawn([this] { m->DrawPlayers(); }), unmarked + 1) << "the highlight behind Bo's row";
}

TEST_F(LayoutTest, AFirstLevelLeftBeforeTheLastTipTakesTheTutorialWithIt) {
    m->m_pack = 1;
    m->m_level = 1;
    m->m_board = new MAHJONG_BOARD(m->m_profile->m_tileset, m->m_profile, 0, 0, m->m_board_dark_layer);
    ASSERT_TRUE(m->m_board->LoadLevel("pk1lv1.xml"));
    m->m_board->StartLevel(1, 1);
    m->m_profile->m_tutorial_show = 1;
    m->StartTutorial();
    m->NextTutorialStep();  // the goal panel's step, its band rising
    for (int i = 0; i < 200 && m->m_tutorial_slide.m_active != 0; ++i) {
        KOV::SetFrameStep(0.05f);
        m->UpdateTutorial(false);
    }
    ASSERT_EQ(m->m_tutorial_step, 1);
    ASSERT_GT(QuadsDrawn([this] { m->DrawTutorial(); }), 0u) << "the tip shows over the level";

    m->m_screen = SCREEN_LEVEL_COMPLETE;
    m->m_requested_screen = SCREEN_LEVELS;
    m->ApplyScreenChange();  // the levels screen lets the level's board go
    ASSERT_EQ(m->m_board, nullptr);
    m->UpdateTutorial(false);
    EXPECT_EQ(m->m_is_tutorial_on, 0);
    EXPECT_EQ(QuadsDrawn([this] { m->DrawTutorial(); }), 0u) << "no tip, arrow or skip button on the levels screen";
    EXPECT_EQ(m->m_profile->m_tutorial_show, 1) << "the first level brings it back";
}
