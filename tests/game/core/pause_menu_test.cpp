// The pause menu on its own (toggle, Escape, the four buttons and their slots) and through the
// board, which opens and closes it.

#include "board_fixture.h"
#include "hud_fixture.h"

#include <kov/sprite.h>

#include <cstdint>
#include <vector>

using namespace kov_test;

namespace {

// What the slots saw: which one ran, with which argument.
struct SLOT_LOG {
    // Kept in the order of the calls, so a test can tell a slot that ran twice from one that ran
    // once.
    std::vector<std::pair<int, uintptr_t>> calls;
};
// A slot is a plain function that receives nothing but its argument, so it can reach the log of
// the running test only through a global. Record uses it unchecked: it must be set whenever a slot
// may run.
SLOT_LOG* g_log = nullptr;

// The number is a template argument, which makes each slot a function of its own; that is how the
// log tells which one ran.
template <int N>
KOV::i32 Record(uintptr_t arg) {
    g_log->calls.emplace_back(N, arg);
    return 0;
}

class PauseMenuTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        g_log = &m_log;
    }
    // The pointer is cleared first, because it points at a member of the fixture that is about to
    // go.
    void TearDown() override {
        g_log = nullptr;
        HudTest::TearDown();
    }

    PAUSE_MENU& Menu() { return Hud().m_pause_menu; }

    // Only the menu is updated here, without a board. Its answer is a request that nobody carries
    // out, so the tests call Show themselves wherever the menu has to change.
    PAUSE_MENU_RESULT ClickOn(KOV::KC_BUTTON* button) { return ClickAtPoint(CentreOf(button)); }
    PAUSE_MENU_RESULT ClickAtPoint(KOV::KC_POINT at) {
        return ClickAt(at, [this] { return Menu().Update(); });
    }

    SLOT_LOG m_log;
};

TEST_F(PauseMenuTest, EscapeAsksToOpenWhetherOpenOrNot) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        Menu().Show(open);
        // Earlier sounds are dropped, so that the click sound found below belongs to this pass of
        // the loop.
        m_bank.m_effects.clear();
        ClearKeys();
        m_input.m_keys[KOV::KEY_ESCAPE] = KOV::KEY_STATE_RELEASED;
        EXPECT_EQ(Menu().Update(), PAUSE_MENU_OPEN);
        EXPECT_TRUE(ClickSoundPlayed());
        EXPECT_TRUE(m_log.calls.empty());
    }
}

// The open menu's toggle shows its selected frame and takes no click of its own: a click on it
// closes the menu like a click anywhere else.
TEST_F(PauseMenuTest, TheToggleOpensAClosedMenuAndClosesAnOpenOne) {
    EXPECT_EQ(ClickOn(Menu().m_toggle_button), PAUSE_MENU_OPEN);
    EXPECT_TRUE(ClickSoundPlayed());
    // The first click only asked for the menu to open, so it is opened by hand before the second.
    Menu().Show(true);
    EXPECT_EQ(ClickOn(Menu().m_toggle_button), PAUSE_MENU_CLOSE);
}

TEST_F(PauseMenuTest, ShowSetsTheToggleFrame) {
    Menu().Show(true);
    EXPECT_TRUE(Menu().m_is_open);
    EXPECT_EQ(Menu().m_toggle_button->m_state, KOV::BUTTON_SELECTED);
    // The frame shows in the texture coordinate of the sprite's first vertex: 0.6 for the selected
    // frame, 0 for the normal one. The state alone would not prove that the picture changed.
    EXPECT_FLOAT_EQ(Menu().m_toggle_button->m_sprite->m_vertices[0].u, 0.6f);
    Menu().Show(false);
    EXPECT_EQ(Menu().m_toggle_button->m_state, KOV::BUTTON_NORMAL);
    EXPECT_FLOAT_EQ(Menu().m_toggle_button->m_sprite->m_vertices[0].u, 0.0f);
}

TEST_F(PauseMenuTest, AClickElsewhereClosesAnOpenMenuAndDoesNothingToAClosedOne) {
    const KOV::KC_POINT empty{200, 400};
    EXPECT_EQ(ClickAtPoint(empty), PAUSE_MENU_NOTHING);
    Menu().Show(true);
    EXPECT_EQ(ClickAtPoint(empty), PAUSE_MENU_CLOSE);
    EXPECT_TRUE(m_log.calls.empty());
    EXPECT_FALSE(ClickSoundPlayed());
}

TEST_F(PauseMenuTest, EachButtonRunsItsOwnSlotWithAPointerSizedArgumentAndAsksToClose) {
    PAUSE_MENU& menu = Menu();
    struct Case {
        const char* name;
        KOV::KC_BUTTON* button;
        int slot;
    };
    const Case cases[] = {{"main menu", menu.m_main_menu_button, 0},
                          {"options", menu.m_options_button, 1},
                          {"replay", menu.m_replay_button, 2},
                          {"tutorials", menu.m_tutorials_button, 3}};
    // An address above 4 GiB: cut to 32 bits it would point elsewhere.
    const uintptr_t manager = (uintptr_t{0x7F12} << 32) | 0x3456789Au;
    // All four slots get the same argument, so only the number in the log can tell them apart,
    // while the argument shows that no bits are lost.
    menu.m_on_main_menu = {manager, "", &Record<0>};
    menu.m_on_options = {manager, "", &Record<1>};
    menu.m_on_replay = {manager, "", &Record<2>};
    menu.m_on_tutorials = {manager, "", &Record<3>};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts from an open menu and empty logs, so exactly one call must come from
        // this button alone.
        menu.Show(true);
        m_log.calls.clear();
        m_bank.m_effects.clear();
        EXPECT_EQ(ClickOn(c.button), PAUSE_MENU_CLOSE);
        ASSERT_EQ(m_log.calls.size(), 1u);
        EXPECT_EQ(m_log.calls[0].first, c.slot);
        EXPECT_EQ(m_log.calls[0].second, manager);
        EXPECT_TRUE(ClickSoundPlayed());
    }
}

TEST_F(PauseMenuTest, AButtonWithAnEmptySlotStillClicksAndCloses) {
    Menu().Show(true);
    Menu().m_on_options.m_arg = 5;  // an argument alone is no function
    // The replay slot is wholly empty and the options slot has an argument but no function;
    // neither may be called, yet both clicks close the menu.
    for (KOV::KC_BUTTON* button : {Menu().m_replay_button, Menu().m_options_button}) {
        m_bank.m_effects.clear();
        EXPECT_EQ(ClickOn(button), PAUSE_MENU_CLOSE);
        EXPECT_TRUE(ClickSoundPlayed());
    }
}

TEST_F(PauseMenuTest, ButtonsOfAClosedMenuAreDead) {
    // The slot is filled so that a click getting through to the hidden button would leave a trace
    // in the log.
    Menu().m_on_replay = {0, "", &Record<2>};
    EXPECT_EQ(ClickOn(Menu().m_replay_button), PAUSE_MENU_NOTHING);
    EXPECT_TRUE(m_log.calls.empty());
}

TEST_F(PauseMenuTest, ButtonsStandFromMainMenuDownToTutorialsBelowTheToggle) {
    PAUSE_MENU& menu = Menu();
    const KOV::KC_POINT toggle = CentreOf(menu.m_toggle_button);
    EXPECT_EQ(toggle.x, 895.0f);
    EXPECT_EQ(toggle.y, 40.0f);
    float last = toggle.y;
    for (KOV::KC_BUTTON* button :
         {menu.m_main_menu_button, menu.m_options_button, menu.m_replay_button, menu.m_tutorials_button}) {
        const KOV::KC_POINT at = CentreOf(button);
        // The first button is 120 below the toggle and the others follow 50 apart, which puts them
        // at 160, 210, 260 and 310. While `last` still holds the toggle's height, the first gap
        // applies.
        EXPECT_FLOAT_EQ(at.y - last, last == toggle.y ? 120.0f : 50.0f);
        EXPECT_FLOAT_EQ(at.x, toggle.x);
        last = at.y;
    }
}

TEST_F(PauseMenuTest, AnOpenMenuDrawsItsBackAndAllButtonsAClosedOneOnlyTheToggle) {
    std::map<std::string, int> closed = DrawnQuads();
    EXPECT_EQ(closed["GUI_menu_button.png"], 1);
    // Looking up a name that was not drawn adds it with 0, so a missing picture compares as 0
    // instead of failing.
    for (const char* name : {"Menu_back.png", "MainMenu.png", "Options.png", "Replay.png", "Tutorials.png"})
        EXPECT_EQ(closed[name], 0) << name;
    Menu().Show(true);
    std::map<std::string, int> open = DrawnQuads();
    for (const char* name : {"GUI_menu_button.png", "Menu_back.png", "MainMenu.png", "Options.png",
                             "Replay.png", "Tutorials.png"})
        EXPECT_EQ(open[name], 1) << name;
}

// Through the board: Escape opens, keeps open without restarting the dim fade, and replay closes
// in the update that runs its slot.
class BoardMenuTest : public BoardTest {
protected:
    // The positions are written after the base has set up, and before Start is called in the
    // tests, so the menu is laid out with them.
    void SetUp() override {
        BoardTest::SetUp();
        g_log = &m_log;
        MAHJONG_CONSTS& c = GetMahjongConsts();
        c.pos_button_memu = {900, 40};
        c.ingame_menu_pos = {0, 120};
        c.ingame_menu_shift = {0, 50};
    }
    void TearDown() override {
        g_log = nullptr;
        BoardTest::TearDown();
    }
    SLOT_LOG m_log;
};

TEST_F(BoardMenuTest, EscapeOnAnOpenMenuKeepsItOpenAndTheFadeRunning) {
    Start(SpreadTiles({1, 1, 2, 2}));
    // A fatal assertion inside a helper leaves only that helper, so the test has to ask whether it
    // may go on.
    ASSERT_FALSE(HasFatalFailure());
    PAUSE_MENU& menu = m_board->m_hud->m_pause_menu;
    Release(KOV::KEY_ESCAPE);
    EXPECT_EQ(m_board->Update(), 0);
    ClearKeys();
    EXPECT_TRUE(menu.m_is_open);
    EXPECT_EQ(m_board->m_is_paused, 1);
    // Lets the fade run a little first; with its time still at 0, a restart by the second Escape
    // could not be noticed.
    m_board->UpdateLayerFade();
    const float faded = m_board->m_fade.m_time;
    ASSERT_GT(faded, 0.0f);
    Release(KOV::KEY_ESCAPE);
    m_board->Update();
    ClearKeys();
    EXPECT_TRUE(menu.m_is_open);
    EXPECT_EQ(m_board->m_fade.m_time, faded) << "the dim fade goes on where it was";
}

TEST_F(BoardMenuTest, ReplayClosesTheMenuInTheUpdateThatRunsItsSlot) {
    Start(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    PAUSE_MENU& menu = m_board->m_hud->m_pause_menu;
    // A lambda without captures is needed to serve as a plain function, so what it reads and
    // writes has to be static.
    static PAUSE_MENU* s_menu = nullptr;
    static bool s_open_in_slot = false;
    s_menu = &menu;
    menu.m_on_replay = {0, "", [](uintptr_t) -> KOV::i32 {
                            s_open_in_slot = s_menu->m_is_open;
                            return 0;
                        }};
    m_board->ShowMenu(true);
    KOV::KC_PLACEMENT combined;
    menu.m_replay_button->m_placement->GetCombined(combined);
    // The click is played by hand over three updates: the mouse arrives, the button goes down, the
    // button is released. The slot runs in the last one, and the menu closes only after it.
    m_input.m_mouse_x = static_cast<KOV::i32>(combined.m_x);
    m_input.m_mouse_y = static_cast<KOV::i32>(combined.m_y);
    m_board->Update();
    m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
    m_board->Update();
    Release(KOV::KEY_LBUTTON);
    EXPECT_EQ(m_board->Update(), 0) << "the click does nothing on the board";
    EXPECT_TRUE(s_open_in_slot) << "the slot ran while the menu was open";
    EXPECT_FALSE(menu.m_is_open);
    EXPECT_EQ(m_board->m_is_paused, 0);
}

}  // namespace
