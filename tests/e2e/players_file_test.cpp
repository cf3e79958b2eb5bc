// The players file as the real program meets it: a second copy of the game on the same file is
// refused while the first plays on, through a link too, and so is a copy that cannot take the
// lock; a FIFO where player.xml should be, or a link to one, never stops the start; a first run
// killed before a name leaves no false alarm; a file nested deeper than its shape is set aside and
// a signal still ends the game; the exit save is made past a stray backup or a removed folder; a
// file of more players than the game keeps starts on the last player; a relative XDG_DATA_HOME is
// not taken.
#include "game_run.h"

#include "core/player_profile.h"
#include "shell/game_manager.h"

#include <kov/callback.h>
#include <kov/engine.h>

#include <SDL.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// How often `part` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Starts build/app/mahjong as a player would, on the players file under `app_data`, and waits for
// it to end.
e2e::CHILD_END RunSecondCopy(const fs::path& app_data, const fs::path& errors_file) {
    const e2e::CHILD_END end = e2e::WaitForEnd(e2e::StartProgram(
        e2e::BuildApp(), errors_file, {"XDG_DATA_HOME=" + app_data.string(), "KOV_MESSAGE_BOX=stderr"}));
    EXPECT_TRUE(end.ended) << "the second copy did not end";
    return end;
}

struct RUN {
    KOV::KC_CALLBACK* game_draw = nullptr;
    bool start_second_copy = false;
    e2e::CHILD_END second;
    bool second_ran = false;
    int title_frames_after_second = 0;
    fs::path app_data;
    fs::path second_app_data;  // the second copy's, the first's when empty
    fs::path errors_file;
    bool terminate = false;          // ended by SIGTERM in place of the window's close
    std::function<void()> on_title;  // run once, on the first frame of the title screen
};
RUN s_run;

constexpr int kTitleFramesBeforeClose = 3;

// The game's draw; on the title screen the second copy runs to its end, then the first one shows
// a few more frames and its window is closed (a frame may still be drawn before the close arrives).
KOV::i32 DrawAndWatch(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_run.game_draw, &result);
    if (g_is_game_loaded == 0 || GetGameManager().m_screen != SCREEN_TITLE) return result;
    if (s_run.on_title) {
        s_run.on_title();
        s_run.on_title = nullptr;
    }
    if (s_run.start_second_copy && !s_run.second_ran) {
        const fs::path& data = s_run.second_app_data.empty() ? s_run.app_data : s_run.second_app_data;
        s_run.second = RunSecondCopy(data, s_run.errors_file);
        s_run.second_ran = true;
        return result;
    }
    if (++s_run.title_frames_after_second == kTitleFramesBeforeClose) {
        if (s_run.terminate) {
            std::raise(SIGTERM);
            return result;
        }
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    }
    return result;
}

KOV::i32 WrapTheDraw(uintptr_t) {
    s_run.game_draw = KOV::g_on_draw;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndWatch);
    return 0;
}

class PlayersFileRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
        s_run = RUN{};
        s_run.app_data = m_folder / "appdata";
        s_run.errors_file = m_folder / "second-stderr.txt";
        fs::create_directories(PlayersFile().parent_path());
    }
    fs::path PlayersFile() const { return e2e::PlayersFile(s_run.app_data); }

    // The real program in-process over the build's data, its stderr kept in `errors`.
    int RunFirstCopy(std::string& errors) { return e2e::RunGame(s_run.app_data, &WrapTheDraw, &errors); }

    // Ada's file, which the first copy plays on.
    void WriteAdasFile() const {
        std::ofstream(PlayersFile())
            << "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"Ada\"/>\n<packs/>\n<ranks/>\n"
               "<player name=\"Ada\" money=\"640\"/>\n";
    }

    // Runs the first copy, which starts the second on the title screen, and checks that the second
    // was refused with its message and a non-zero end while the first went on.
    void ExpectTheSecondCopyRefused() {
        s_run.start_second_copy = true;
        std::string errors;
        RunFirstCopy(errors);
        ASSERT_TRUE(s_run.second_ran) << errors;
        ASSERT_TRUE(s_run.second.Exited()) << s_run.second.errors;
        EXPECT_NE(s_run.second.Code(), 0);
        EXPECT_NE(s_run.second.errors.find("Another copy of the game is using the players file"),
                  std::string::npos)
            << s_run.second.errors;
        EXPECT_GE(s_run.title_frames_after_second, kTitleFramesBeforeClose);  // the first went on
    }

    // The first copy's file as its exit save left it: Ada with her money, written by the game.
    void ExpectAdaSavedOnExit(const std::string& errors) const {
        const std::string text = e2e::ReadText(PlayersFile());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.c_str())) << text << errors;
        const pugi::xml_node ada = doc.find_child_by_attribute("player", "name", "Ada");
        EXPECT_EQ(ada.attribute("money").as_int(), 640) << text;
        EXPECT_TRUE(ada.attribute("sessionscount")) << "not the game's save:\n" << text << errors;
        EXPECT_EQ(errors.find("could not be saved"), std::string::npos) << errors;
    }

    kov_test::TEMP_FOLDER m_folder{"players-run"};
};

}  // namespace

TEST_F(PlayersFileRun, ASecondCopyOnThePlayersFileSaysSoAndEndsNonZeroWhileTheFirstPlaysOn) {
    WriteAdasFile();
    ExpectTheSecondCopyRefused();
    if (HasFatalFailure()) return;
    ASSERT_NE(GetGameManager().m_profile, nullptr);
    EXPECT_EQ(GetGameManager().m_profile->m_name, L"Ada");
    EXPECT_EQ(GetGameManager().m_profile->m_money, 640);
}

// A second copy given another path to the same data folder (a link to it) is refused all the same.
TEST_F(PlayersFileRun, ASecondCopyOnALinkToTheDataFolderIsRefusedToo) {
    WriteAdasFile();
    s_run.second_app_data = m_folder / "linked";
    const fs::path link = s_run.second_app_data / "Korvane" / "Mahjong";
    fs::create_directories(link.parent_path());
    fs::create_symlink(PlayersFile().parent_path(), link);
    ExpectTheSecondCopyRefused();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(fs::is_symlink(link));
}

// Progress that cannot be kept is said once: a player named later, and saves that fail, add no box.
TEST_F(PlayersFileRun, AFifoNamedPlayerXmlNeitherStopsTheStartNorIsReplaced) {
    ASSERT_EQ(::mkfifo(PlayersFile().c_str(), 0644), 0);
    s_run.on_title = [] {
        GetGameManager().m_profile->Reset(L"Cy");
        GetGameManager().m_profile->Save(GetGameManager().m_players_file);
    };
    std::string errors;
    RunFirstCopy(errors);
    EXPECT_GE(s_run.title_frames_after_second, kTitleFramesBeforeClose) << errors;
    EXPECT_EQ(Count(errors, "Progress cannot be kept"), 1u) << errors;  // the box, on stderr here
    EXPECT_EQ(errors.find("Your progress could not be saved"), std::string::npos) << errors;
    EXPECT_TRUE(fs::is_fifo(PlayersFile()));
}

TEST_F(PlayersFileRun, ALinkToAFifoElsewhereIsRefusedAndNothingIsMadeBesideIt) {
    const fs::path elsewhere = m_folder / "elsewhere";
    fs::create_directories(elsewhere);
    ASSERT_EQ(::mkfifo((elsewhere / "zero").c_str(), 0644), 0);
    fs::create_symlink(elsewhere / "zero", PlayersFile());
    std::string errors;
    RunFirstCopy(errors);
    EXPECT_GE(s_run.title_frames_after_second, kTitleFramesBeforeClose) << errors;
    EXPECT_NE(errors.find("Progress cannot be kept"), std::string::npos) << errors;
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(elsewhere)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"zero"});
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(PlayersFile().parent_path()))
        made.push_back(e.path().filename().string());
    EXPECT_EQ(made, std::vector<std::string>{"player.xml"}) << "no lock, no temporary file";
    EXPECT_TRUE(fs::is_symlink(PlayersFile()));
}

// A first run killed before a player was named leaves the game's own file: the next start takes
// it as a file without players, says nothing, and its exit save writes no nameless player.
TEST_F(PlayersFileRun, AFirstRunKilledBeforeANameLeavesNoFalseAlarmForTheNext) {
    fs::remove_all(PlayersFile().parent_path());
    const e2e::CHILD first =
        e2e::StartProgram(e2e::BuildApp(), s_run.errors_file,
                          {"XDG_DATA_HOME=" + s_run.app_data.string(), "KOV_MESSAGE_BOX=stderr"});
    ASSERT_GT(first.pid, 0);
    // Killed once its file is made: the players file is renamed into place whole.
    e2e::WaitUntil([&] { return fs::exists(PlayersFile()); });
    ::kill(first.pid, SIGKILL);
    ::waitpid(first.pid, nullptr, 0);
    ASSERT_TRUE(fs::exists(PlayersFile()));

    std::string errors;
    RunFirstCopy(errors);
    EXPECT_GE(s_run.title_frames_after_second, kTitleFramesBeforeClose) << errors;
    EXPECT_EQ(errors.find("could not be read"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("holds no player"), std::string::npos) << errors;
    for (const auto& e : fs::directory_iterator(PlayersFile().parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos) << e.path();
    std::ifstream in(PlayersFile());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<packs"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("<player"), std::string::npos) << text.str();
}

// A good file with a deep nest of elements added: set aside and reported at start, the previous
// save loaded, the start quick, SIGTERM answered with an exit save of the usual size.
TEST_F(PlayersFileRun, AFileNestedDeeperThanItsShapeIsSetAsideAndSigtermIsAnswered) {
    WriteAdasFile();
    fs::copy_file(PlayersFile(), PlayersFile().string() + ".bak");
    std::string deep =
        "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"Ada\"/>\n<packs/>\n<ranks/>\n"
        "<player name=\"Ada\" money=\"641\">";
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    deep += "</player>\n";
    std::ofstream(PlayersFile()) << deep;
    s_run.terminate = true;
    std::string errors;
    RunFirstCopy(errors);
    EXPECT_GE(s_run.title_frames_after_second, kTitleFramesBeforeClose) << errors;
    EXPECT_NE(errors.find("nested deeper"), std::string::npos) << errors;
    EXPECT_NE(errors.find("the previous save was loaded"), std::string::npos) << errors;
    ASSERT_NE(GetGameManager().m_profile, nullptr);
    EXPECT_EQ(GetGameManager().m_profile->m_name, L"Ada");
    EXPECT_EQ(GetGameManager().m_profile->m_money, 640);
    EXPECT_LT(fs::file_size(PlayersFile()), 16u * 1024u) << "the exit save";
    EXPECT_EQ(PLAYER_PROFILE(PlayersFile().string(), L"Ada").m_money, 640);
    bool kept = false;
    for (const auto& e : fs::directory_iterator(PlayersFile().parent_path()))
        kept = kept || (e.path().filename().string().find(".bad-") != std::string::npos &&
                        fs::file_size(e.path()) == deep.size());
    EXPECT_TRUE(kept) << "the deep file is kept aside as it was";
}

// Two copies on one players file through a link to the file, whichever starts first: the second
// is refused while the first plays on.
TEST_F(PlayersFileRun, ASecondCopyOnALinkToThePlayersFileIsRefused) {
    WriteAdasFile();
    s_run.second_app_data = m_folder / "linked";
    const fs::path link = e2e::PlayersFile(s_run.second_app_data);
    fs::create_directories(link.parent_path());
    fs::create_symlink(PlayersFile(), link);
    ExpectTheSecondCopyRefused();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(PlayersFileRun, ACopyOnALinkToThePlayersFileFirstRefusesTheCopyOnTheFileItself) {
    s_run.second_app_data = m_folder / "direct";
    const fs::path file = e2e::PlayersFile(s_run.second_app_data);
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"Ada\"/>\n<packs/>\n<ranks/>\n"
                           "<player name=\"Ada\" money=\"640\"/>\n";
    fs::create_symlink(file, PlayersFile());
    ExpectTheSecondCopyRefused();
    if (HasFatalFailure()) return;
    ASSERT_NE(GetGameManager().m_profile, nullptr);
    EXPECT_EQ(GetGameManager().m_profile->m_money, 640);
}

// Something else under the lock's name ends the copy before it reads anything, with the real
// cause, not the second-copy message, and is left as it was.
TEST_F(PlayersFileRun, AFolderNamedAsTheLockEndsTheCopyWithItsCause) {
    WriteAdasFile();
    const fs::path lock = PlayersFile().string() + ".lock";
    fs::create_directories(lock);
    const e2e::CHILD_END end = RunSecondCopy(s_run.app_data, s_run.errors_file);
    ASSERT_TRUE(end.Exited()) << end.errors;
    EXPECT_NE(end.Code(), 0);
    EXPECT_NE(end.errors.find("cannot make sure it is the only copy"), std::string::npos) << end.errors;
    EXPECT_NE(end.errors.find(lock.string()), std::string::npos) << end.errors;
    EXPECT_EQ(end.errors.find("Another copy"), std::string::npos) << end.errors;
    EXPECT_TRUE(fs::is_directory(lock));
}

// The backup is a help, not a condition: a folder in its place lets every save through, the exit
// save included, and is said once however many saves meet it.
TEST_F(PlayersFileRun, AFolderNamedAsTheBackupLetsTheSavesThroughAndIsSaidOnce) {
    WriteAdasFile();
    const fs::path backup = PlayersFile().string() + ".bak";
    fs::create_directories(backup / "inside");
    s_run.on_title = [] { GetGameManager().m_profile->Save(GetGameManager().m_players_file); };
    std::string errors;
    RunFirstCopy(errors);
    ExpectAdaSavedOnExit(errors);
    EXPECT_EQ(Count(errors, "the previous save could not be kept"), 1u) << errors;
    EXPECT_TRUE(fs::is_directory(backup / "inside")) << "the folder is left as it was";
}

// The data folder removed while the game runs: the exit save makes it again.
TEST_F(PlayersFileRun, TheExitSaveMakesTheDataFolderAgainWhenItWasRemoved) {
    WriteAdasFile();
    s_run.on_title = [this] { fs::remove_all(s_run.app_data / "Korvane"); };
    std::string errors;
    RunFirstCopy(errors);
    ExpectAdaSavedOnExit(errors);
}

// A file of more players than the game keeps, the last player beyond the limit: the start keeps
// that player among those it keeps and plays on with their progress.
TEST_F(PlayersFileRun, AFileOfMorePlayersThanTheGameKeepsStartsOnTheLastPlayer) {
    std::string text = "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"p7\"/>\n<packs/>\n<ranks/>\n";
    for (int i = 1; i <= 7; ++i)
        text += "<player name=\"p" + std::to_string(i) + "\" money=\"" + std::to_string(i * 101) + "\"/>\n";
    std::ofstream(PlayersFile()) << text;
    std::string errors;
    RunFirstCopy(errors);
    ASSERT_NE(GetGameManager().m_profile, nullptr);
    EXPECT_EQ(GetGameManager().m_profile->m_name, L"p7") << errors;
    EXPECT_EQ(GetGameManager().m_profile->m_money, 707);
    EXPECT_EQ(PLAYER_PROFILE(PlayersFile().string(), L"p7").m_money, 707) << "kept in the trimmed file";
}

// XDG_DATA_HOME must name a folder by an absolute path: a relative one is not taken (the game
// changes folder as it starts, so it would land inside the game's data), and the players file
// goes to the home's data folder.
TEST_F(PlayersFileRun, ARelativeXdgDataHomeIsNotTaken) {
    const fs::path start = m_folder / "start";
    e2e::MakeResources(start);
    const fs::path home = m_folder / "home";
    fs::create_directories(home);
    const fs::path in_home = e2e::PlayersFile(home / ".local" / "share");
    const fs::path in_data = e2e::PlayersFile(start / "Resources" / "appdata");
    const e2e::CHILD child =
        e2e::StartProgram(start, s_run.errors_file,
                          {"XDG_DATA_HOME=appdata", "HOME=" + home.string(), "KOV_MESSAGE_BOX=stderr"});
    ASSERT_GT(child.pid, 0);
    e2e::WaitUntil([&] { return fs::exists(in_home) || fs::exists(in_data); });
    ::kill(child.pid, SIGTERM);
    const e2e::CHILD_END end = e2e::WaitForEnd(child);
    EXPECT_TRUE(fs::exists(in_home)) << end.errors;
    EXPECT_FALSE(fs::exists(start / "Resources" / "appdata")) << "the players file went into the game's data";
}
