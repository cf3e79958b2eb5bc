// The players panel: choosing, adding and deleting players, and the players file it writes.
#include "title_fixture.h"

#include "core/save_file.h"
#include "shell/pack_entry.h"

#include <algorithm>

namespace kov_test {
namespace {

using ROWS = std::vector<std::wstring>;
using NAMES = std::vector<std::string>;

// Drives the players panel through clicks, keys and typed names, then compares the rows on screen,
// the profile in memory and the file on disk. The helpers return void because a fatal ASSERT needs
// that. A failing ASSERT leaves just the helper, so the calling test runs on with the failure
// recorded.
class PlayersScreenTest : public TitleTest {
protected:
    // Starts from the title screen, which the first ASSERT makes a precondition. The position is
    // checked after Settle, once the panel has come to rest: 768 / 2 - 18 = 366.
    void OpenPanel() {
        MAHJONG_GAME_MANAGER& m = Manager();
        ASSERT_EQ(m.m_screen, SCREEN_TITLE);
        Click(m.m_players_button);
        ASSERT_EQ(m.m_screen, SCREEN_PLAYERS);
        Settle();
        ASSERT_FLOAT_EQ(m.m_players_panel->GetPosition().y, 366) << "open at half the height - 18";
    }
    // Leaves by Escape, not by OK, so a row that was merely clicked is not confirmed. Tests that
    // mean to switch players click m_players_ok_button instead.
    void ClosePanel() {
        Release(KOV::KEY_ESCAPE);
        Settle();
        ASSERT_EQ(Manager().m_screen, SCREEN_TITLE);
    }
    // Looks the button up afresh on each call, since adding and deleting change the rows. A row
    // that does not exist makes at() throw, which fails the test instead of reading past the end.
    KOV::KC_BUTTON* DeleteButton(size_t row) { return Manager().m_player_entries.at(row).m_delete_button; }
    // Clicks the row's band, well left of its delete button.
    void ClickRow(size_t row) {
        // Rows stand 41 apart, so a point 10 below the button's position is still nearer to this
        // row than to the next.
        PointAt({400, DeleteButton(row)->GetPosition().y + 10});
        // The press is held through one Step before Release, so that button down and button up do
        // not fall together.
        m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
        Step();
        Release(KOV::KEY_LBUTTON);
    }
    // Finds the row whose delete button has exactly the highlight's y, or -1 when none has. With
    // buttons at 238, 279 and 320, a highlight at 279 gives row 1. The comparison has no
    // tolerance, so a highlight slightly off its row also gives -1.
    int SelectedRow() {
        const auto& rows = Manager().m_player_entries;
        const float y = Manager().m_player_highlight->GetPosition().y;
        for (size_t row = 0; row < rows.size(); ++row)
            if (rows[row].m_delete_button->GetPosition().y == y) return static_cast<int>(row);
        return -1;
    }
    // Confirms the deletion with Return, after checking that the box is a question and not a name
    // entry. Whether the row really went is left to the caller, because one test uses this on a
    // file that cannot be read.
    void DeleteRow(size_t row) {
        Click(DeleteButton(row));
        ASSERT_TRUE(Box().IsShown());
        ASSERT_EQ(Box().m_is_name_entry, 0);
        Settle();
        Release(KOV::KEY_RETURN);
        Settle();
    }
    // Types the name and presses Return, but does not check that a player was made. The tests for
    // a taken name and for a failed save need the box to stay open afterwards.
    void AddPlayer(const std::wstring& name) {
        Click(Manager().m_add_player_button);
        ASSERT_EQ(Box().m_is_name_entry, 1);
        Settle();
        Type(name);
        Release(KOV::KEY_RETURN);
        Settle();
    }
};

TEST_F(PlayersScreenTest, ListsTheFileInOrderAndEscapeKeepsTheCurrentPlayerWithoutReloading) {
    WritePlayers({"Ann", "Bob", "Cid"}, "Bob");
    ASSERT_EQ(Manager().m_profile->m_name, L"Bob");
    // The value is set in memory alone and differs from the file, so reading the profile again
    // would replace it.
    Manager().m_profile->m_money = -4242;  // shows whether the profile was read again
    OpenPanel();
    EXPECT_EQ(Rows(), (ROWS{L"Ann", L"Bob", L"Cid"}));
    EXPECT_EQ(SelectedRow(), 1);
    const float y0 = DeleteButton(0)->GetPosition().y;
    EXPECT_FLOAT_EQ(y0, 238) << "first row at half the height - 146";
    // A picture 40 high gives this step: 40 x 1.15 = 46, less 5 is 41.
    EXPECT_FLOAT_EQ(DeleteButton(1)->GetPosition().y - y0, 41) << "a delete picture's height x 1.15 - 5";
    // Three rows take 238, 279 and 320, so the add button stands where a fourth row would, at 361.
    EXPECT_FLOAT_EQ(Manager().m_add_player_button->GetPosition().y, y0 + 3 * 41);
    ClosePanel();
    EXPECT_EQ(Manager().m_profile->m_money, -4242);
    EXPECT_EQ(FileNames(), (NAMES{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(FileLastPlayer(), "Bob");
}

// A file of 200,000 players, the first with a name of a million letters: five rows, laid out once,
// names as long as a typed one, and the whole file kept aside before the game trims it.
TEST_F(PlayersScreenTest, AHugeFileGivesFiveRowsWithNamesCutToTheTypedLimit) {
    // The long name comes first so that it lands in a visible row. It pushes p0 down to row 1 and
    // the current player p2 to row 3, which is the selection expected below.
    std::vector<std::string> names{std::string(1000000, 'x')};
    for (int i = 0; i < 200000; ++i) names.push_back(std::string(1, 'p').append(std::to_string(i)));
    WritePlayers(names, "p2");
    OpenPanel();
    EXPECT_EQ(Rows(), (ROWS{std::wstring(20, L'x'), L"p0", L"p1", L"p2", L"p3"}));
    EXPECT_EQ(SelectedRow(), 3);
    // With five rows shown there is no add button object at all, so code that reaches for it must
    // test for null.
    EXPECT_EQ(Manager().m_add_player_button, nullptr);
    EXPECT_EQ(Manager().m_profile->m_name, L"p2");
    size_t aside = 0;
    // Counts the copies beside the players file by the start of their names; rfind with position 0
    // matches nowhere else. One copy, not several, shows that starting the game and opening the
    // panel did not each put one aside.
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(PlayersPath()).parent_path()))
        aside += e.path().filename().string().rfind("player.xml.bad-", 0) == 0 ? 1u : 0u;
    EXPECT_EQ(aside, 1u);
}

TEST_F(PlayersScreenTest, ARowChosenWithOkBecomesTheCurrentPlayerAndTheLastPlayerOfTheFile) {
    WritePlayers({"Ann", "Bob", "Cid"}, "Bob");
    OpenPanel();
    // A click on a row just moves the highlight. The profile and the file's last player are
    // checked after OK, which is the step that commits the choice.
    ClickRow(0);
    EXPECT_EQ(SelectedRow(), 0);
    Click(Manager().m_players_ok_button);
    Settle();
    EXPECT_EQ(Manager().m_screen, SCREEN_TITLE);
    EXPECT_EQ(Manager().m_profile->m_name, L"Ann");
    // Compares with Ann's own record, so a switch that changed the name but carried over Bob's
    // money would fail.
    EXPECT_EQ(std::to_string(Manager().m_profile->m_money), FileMoney("Ann"));
    EXPECT_EQ(FileNames(), (NAMES{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(FileLastPlayer(), "Ann");
}

// Every switch rebuilds the menus for the new player; under the sanitizer build a rebuild that
// dropped the old menus' objects would fail the run as a leak.
TEST_F(PlayersScreenTest, SwitchingPlayersAgainAndAgainRebuildsTheMenusOfEachPlayer) {
    // Written by hand because the two players must differ in money and in opened packs, which the
    // name list given to WritePlayers does not express.
    const std::filesystem::path path = PlayersPath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"Ann\"/>\n"
                           "<player name=\"Ann\" money=\"10\"/>\n"
                           "<player name=\"Bob\" money=\"20\"><packs id2=\"1\"/></player>\n";
    ASSERT_EQ(Manager().m_profile->m_name, L"Ann");
    // Ann is current at the start, so the list begins with Bob and each of the five passes is a
    // real switch.
    for (const std::wstring name : {L"Bob", L"Ann", L"Bob", L"Ann", L"Bob"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        OpenPanel();
        const ROWS rows = Rows();
        const auto row = std::find(rows.begin(), rows.end(), name);
        // Stops here if the name is missing, since the subtraction below would otherwise give a
        // row past the last one.
        ASSERT_NE(row, rows.end());
        ClickRow(static_cast<size_t>(row - rows.begin()));
        Click(Manager().m_players_ok_button);
        Settle();
        MAHJONG_GAME_MANAGER& m = Manager();
        ASSERT_EQ(m.m_screen, SCREEN_TITLE);
        EXPECT_EQ(m.m_profile->m_name, name);
        EXPECT_EQ(m.m_profile->m_money, name == L"Bob" ? 20 : 10);
        // The size is asserted first because the next check indexes the second pack directly.
        ASSERT_EQ(m.m_packs.size(), 6u);
        EXPECT_EQ(m.m_packs[1]->IsLocked(), name != L"Bob") << "the second pack is open for Bob only";
        // Each opening must replace the old rows. If it appended to them, the second pass would
        // already show four.
        EXPECT_EQ(m.m_player_entries.size(), 2u);
    }
}

TEST_F(PlayersScreenTest, DeletingRemovesOnlyThatPlayerAndTheProfileIsReadAgainOnClosing) {
    WritePlayers({"Ann", "Bob", "Cid"}, "Cid");
    // Taken before the deletion, to prove later that rewriting the file left the other player's
    // money alone.
    const std::string ann = FileMoney("Ann");
    OpenPanel();
    ASSERT_EQ(SelectedRow(), 2);
    // Cid is both the current player and the last row. Once row 2 is gone just rows 0 and 1
    // remain, so the highlight cannot stay where it was.
    DeleteRow(2);
    EXPECT_EQ(Rows(), (ROWS{L"Ann", L"Bob"}));
    EXPECT_EQ(FileNames(), (NAMES{"Ann", "Bob"}));
    EXPECT_EQ(FileMoney("Ann"), ann);
    EXPECT_EQ(SelectedRow(), 1) << "the highlight moves up to the new last row";
    // Escape normally keeps the current player, but that player no longer exists here. The
    // highlighted row, Bob, takes over in the profile and in the file.
    ClosePanel();
    EXPECT_EQ(Manager().m_profile->m_name, L"Bob");
    EXPECT_EQ(std::to_string(Manager().m_profile->m_money), FileMoney("Bob"));
    EXPECT_EQ(FileLastPlayer(), "Bob");
}

TEST_F(PlayersScreenTest, FivePlayersAtMostTheAddButtonComesBackBelowTheFourthRow) {
    // Four players leave room for exactly one more, so a single addition reaches the limit.
    WritePlayers({"Ann", "Bob", "Cid", "Dan"}, "Ann");
    OpenPanel();
    AddPlayer(L"Eve");
    EXPECT_EQ(Rows(), (ROWS{L"Ann", L"Bob", L"Cid", L"Dan", L"Eve"}));
    // The new player is selected and already stands in the file as last player while the panel is
    // still open.
    EXPECT_EQ(SelectedRow(), 4);
    EXPECT_EQ(Manager().m_add_player_button, nullptr);
    EXPECT_EQ(FileNames(), (NAMES{"Ann", "Bob", "Cid", "Dan", "Eve"}));
    EXPECT_EQ(FileLastPlayer(), "Eve");
    // Eve in row 4 was selected, yet the highlight goes to the deleted row 0 and does not follow
    // her. Bob has moved up into that row, so closing the panel makes him the current player.
    DeleteRow(0);
    ASSERT_NE(Manager().m_add_player_button, nullptr);
    // The last remaining row is at 238 + 3 x 41 = 361, which puts the button at 402.
    EXPECT_FLOAT_EQ(Manager().m_add_player_button->GetPosition().y, DeleteButton(3)->GetPosition().y + 41);
    EXPECT_EQ(SelectedRow(), 0) << "a deleted row's highlight stays on the row that takes its place";
    ClosePanel();
    EXPECT_EQ(Manager().m_profile->m_name, L"Bob");
    EXPECT_EQ(FileNames(), (NAMES{"Bob", "Cid", "Dan", "Eve"}));
}

TEST_F(PlayersScreenTest, ATakenNameOrARefusedCharacterMakesNoPlayerAndLeavesTheOthersAsTheyWere) {
    WritePlayers({"Ann", "Bob"}, "Ann");
    // The whole text is kept, so that a rewrite which changed nothing but layout or money would
    // show too.
    const std::string before = PlayersText();
    OpenPanel();
    AddPlayer(L"Bob");
    EXPECT_TRUE(Box().IsShown());
    EXPECT_EQ(Box().m_is_name_taken, 1);
    EXPECT_EQ(PlayersText(), before);
    // A character a name may not hold is left out as it is typed, and the notice says why.
    Box().ClearName();
    // One accepted and one refused character in the same input: the A stays, the @ is dropped, and
    // the refusal replaces the earlier notice about a taken name.
    Type(L"A@");
    EXPECT_EQ(Box().TypedName(), L"A");
    EXPECT_EQ(Box().m_is_name_refused, 1);
    EXPECT_EQ(Box().m_is_name_taken, 0);
    EXPECT_EQ(Box().m_refused_text, L"A name cannot hold that character.");
    // The next accepted letter clears the refusal and joins the A, so typing goes on from what was
    // kept.
    Type(L"b");
    EXPECT_EQ(Box().TypedName(), L"Ab");
    EXPECT_EQ(Box().m_is_name_refused, 0);
    EXPECT_EQ(PlayersText(), before);
    EXPECT_EQ(Rows(), (ROWS{L"Ann", L"Bob"}));
    Release(KOV::KEY_ESCAPE);
    Settle();
    EXPECT_FALSE(Box().IsShown());
    EXPECT_EQ(Box().m_is_name_entry, 0);
}

TEST_F(PlayersScreenTest, APlayerThatCouldNotBeSavedGetsNoRowAndTheOthersStay) {
    WritePlayers({"Ann"}, "Ann");
    const std::string before = PlayersText();
    OpenPanel();
    // The hook is a global that outlives the test, so it must be set back to null before anything
    // else saves. A fatal check inside AddPlayer returns from that helper alone, so the reset is
    // still reached.
    g_save_before_rename = [] { return false; };  // the disk fails as the file is replaced
    AddPlayer(L"Bob");
    g_save_before_rename = nullptr;
    EXPECT_EQ(Rows(), ROWS{L"Ann"});
    EXPECT_TRUE(Box().IsShown()) << "the name can be tried again";
    EXPECT_EQ(PlayersText(), before);
    // This Escape is for the name box, which is still open; the one in ClosePanel is for the
    // panel. Without the first, ClosePanel would not reach the title screen.
    Release(KOV::KEY_ESCAPE);
    Settle();
    ClosePanel();
    EXPECT_EQ(Manager().m_profile->m_name, L"Ann");
}

TEST_F(PlayersScreenTest, DeletingTheOnlyPlayerAsksForANameThatCannotBeCancelled) {
    WritePlayers({"Ann"}, "Ann");
    OpenPanel();
    DeleteRow(0);
    // The file is already without players while the box waits for a name, so the deletion does not
    // depend on a new player being typed.
    EXPECT_EQ(FileNames(), NAMES{});
    ASSERT_TRUE(Box().IsShown());
    EXPECT_EQ(Box().m_is_name_entry, 1);
    EXPECT_EQ(Box().m_second_button->m_state, KOV::BUTTON_DISABLED);
    // Escape stands for the second button, so it must do nothing while that button is disabled.
    // The name typed next goes into the same box.
    Release(KOV::KEY_ESCAPE);
    Settle();
    EXPECT_TRUE(Box().IsShown()) << "Escape does not press a disabled Cancel";
    Type(L"Zed");
    Release(KOV::KEY_RETURN);
    Settle();
    EXPECT_EQ(FileNames(), NAMES{"Zed"});
    EXPECT_EQ(Rows(), ROWS{L"Zed"});
    ClosePanel();
    EXPECT_EQ(Manager().m_profile->m_name, L"Zed");
}

// The game ended with no player named: on a first run, or on the panel after the current player
// was deleted. The exit save writes no nameless player and brings no deleted player back.
struct EXIT_CASE {
    // Also ends the generated test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    std::vector<std::string> players;  // none: the first run's file
    // Not used when players is empty, because the panel is then never opened.
    size_t deleted_row;
    // The names expected in the file after the exit save, in file order.
    NAMES left;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EXIT_CASE. Without it a failure would print the struct's raw bytes.
void PrintTo(const EXIT_CASE& c, std::ostream* out) {
    *out << c.name;
}

// Takes the panel helpers from the fixture and adds GetParam, so the cases need no setup of their
// own.
class PlayersExitSaveTest : public PlayersScreenTest, public ::testing::WithParamInterface<EXIT_CASE> {};

TEST_P(PlayersExitSaveTest, WritesNoPlayerWithoutAName) {
    const EXIT_CASE& c = GetParam();
    if (!c.players.empty()) {
        // The last name is made current, and the cases delete that same last row; for Ann, Bob and
        // Cid this is row 2. A new case must keep the two in step, or the profile will still have
        // a name.
        WritePlayers(c.players, c.players.back());
        OpenPanel();
        // The panel stays open on purpose: closing it would load a remaining player into the
        // profile and the nameless state would be gone.
        DeleteRow(c.deleted_row);
    }
    // The precondition of the whole test: with a name in the profile, the save below would prove
    // nothing.
    ASSERT_TRUE(Manager().m_profile->m_name.empty());
    Manager().m_profile->Save(Manager().m_players_file);  // the exit's save, on this manager
    EXPECT_EQ(FileNames(), c.left);
    // Searches the raw text as well, so the result does not rest on how FileNames treats a player
    // with an empty name.
    EXPECT_EQ(PlayersText().find("<player name=\"\""), std::string::npos) << PlayersText();
}

INSTANTIATE_TEST_SUITE_P(
    NoName, PlayersExitSaveTest,
    ::testing::Values(EXIT_CASE{"FirstRunBeforeAName", {}, 0, {}},
                      EXIT_CASE{"CurrentPlayerDeleted", {"Ann", "Bob", "Cid"}, 2, {"Ann", "Bob"}},
                      EXIT_CASE{"OnlyPlayerDeletedNoNameTypedYet", {"Ann"}, 0, {}}),
    [](const ::testing::TestParamInfo<EXIT_CASE>& run) { return std::string(run.param.name); });

TEST_F(PlayersScreenTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    WritePlayers({"Ann", "Bob"}, "Ann");
    OpenPanel();
    const std::string damaged = "<lastplayer lpname=\"Ann\"/><player name=\"Ann\" money=\"7";
    // Replaced after the panel was opened, so the rows come from the good file and the deletion is
    // the first to meet the damaged one. The text breaks off inside the money attribute, so it is
    // not well-formed XML. The temporary stream closes at the end of the statement, which puts the
    // bytes on disk before the delete.
    std::ofstream(PlayersPath()) << damaged;
    DeleteRow(1);
    // Bob's row stays, because a deletion that cannot be carried out in the file must not show as
    // done on the panel.
    EXPECT_EQ(Rows(), (ROWS{L"Ann", L"Bob"}));
    ClosePanel();
    bool kept = false;
    // Looks for the bytes in each file of the folder and not for a file name, so the copy may be
    // called anything.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(PlayersPath()).parent_path())) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        kept = kept || text.str() == damaged;
    }
    EXPECT_TRUE(kept) << "the damaged file's bytes are kept";
    EXPECT_FALSE(std::filesystem::exists(PlayersPath())) << "nothing was written in its place";
}

}  // namespace
}  // namespace kov_test
