// The players file as the real program meets it: a second copy of the game on the same file is
// refused while the first plays on; a FIFO where player.xml should be, or a link to one, never
// stops the start; a first run killed before a name leaves no false alarm; a file nested deeper
// than its shape is set aside and a signal still ends the game.
#include "game_run.h"

#include "core/player_profile.h"
#include "shell/game_manager.h"

#include <kov/callback.h>
#include <kov/engine.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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
    bool terminate = false;  // ended by SIGTERM in place of the window's close
};
RUN s_run;

constexpr int kTitleFramesBeforeClose = 3;

// The game's draw; on the title screen the second copy runs to its end, then the first one shows
// a few more frames and its window is closed (a frame may still be drawn before the close arrives).
KOV::i32 DrawAndWatch(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_run.game_draw, &result);
    if (g_is_game_loaded == 0 || GetGameManager().m_screen != SCREEN_TITLE) return result;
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

TEST_F(PlayersFileRun, AFifoNamedPlayerXmlNeitherStopsTheStartNorIsReplaced) {
    ASSERT_EQ(::mkfifo(PlayersFile().c_str(), 0644), 0);
    std::string errors;
    RunFirstCopy(errors);
    EXPECT_GE(s_run.title_frames_after_second, kTitleFramesBeforeClose) << errors;
    EXPECT_NE(errors.find("Progress cannot be kept"), std::string::npos)
        << errors;  // the box, on stderr here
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
