// The real program, as a player starts it, over data it cannot read: it must say what is wrong,
// in a box and on stderr, and end non-zero instead of showing a black window for ever.
#include "zip_damage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct PROGRAM_RUN {
    int status = -1;
    std::string errors;
};

// Runs build/app/mahjong from `start` (whose Resources it reads) with `extra` in its environment.
// A program still running after a minute has hung: it is killed, and the run fails.
PROGRAM_RUN RunProgram(const std::filesystem::path& start, const std::vector<std::string>& extra) {
    PROGRAM_RUN run;
    const std::filesystem::path errors = start / "stderr.txt";
    std::vector<std::string> env(extra);
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (std::filesystem::path(KOV_TEST_BINARY_DIR) / "app" / "mahjong").string();
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(start);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    for (int waited = 0; waited < 600 && ::waitpid(pid, &run.status, WNOHANG) == 0; ++waited) ::usleep(100000);
    if (::waitpid(pid, &run.status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &run.status, 0);
        ADD_FAILURE() << "the program did not end";
    }
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

class BadDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
        std::string pattern = (std::filesystem::temp_directory_path() / "kov-bad-data-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_start = pattern;
        m_app_data = "XDG_DATA_HOME=" + (m_start / "appdata").string();
    }
    void TearDown() override {
        std::error_code ignored;
        if (!m_start.empty()) std::filesystem::remove_all(m_start, ignored);
    }
    std::filesystem::path m_start;
    std::string m_app_data;
};

}  // namespace

TEST_F(BadDataTest, AWrongArchivePasswordIsNamedWithoutShowingItAndEndsTheProgramNonZero) {
    std::filesystem::create_directory_symlink(std::filesystem::path(KOV_TEST_BINARY_DIR) / "app" / "Resources",
                                              m_start / "Resources");
    const PROGRAM_RUN run = RunProgram(m_start, {m_app_data, "KOV_MESSAGE_BOX=stderr",
                                                 "KOV_ARCHIVE_PASSWORD=NotTheGamesPassword"});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
    EXPECT_NE(WEXITSTATUS(run.status), 0);
    EXPECT_NE(run.errors.find("XML/config cannot be opened: wrong password"), std::string::npos) << run.errors;
    // The box (on stderr here) names what cannot be read; the texts are in the same archives.
    EXPECT_NE(run.errors.find("The game cannot start: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("data/localization/en cannot be opened: wrong password"), std::string::npos);
    EXPECT_EQ(run.errors.find("NotTheGamesPassword"), std::string::npos) << "the password reached stderr";
    EXPECT_EQ(run.errors.find("strings.xml"), std::string::npos) << "blames the texts, not the password";
}

TEST_F(BadDataTest, AMissingArchiveTheGameNeedsIsNamedInABoxAndEndsTheProgramNonZero) {
    const std::filesystem::path data = std::filesystem::path(KOV_TEST_BINARY_DIR) / "app" / "Resources";
    std::filesystem::create_directories(m_start / "Resources");
    std::filesystem::create_directory_symlink(data / "XML", m_start / "Resources" / "XML");
    std::filesystem::create_directories(m_start / "Resources" / "data");
    for (const auto& entry : std::filesystem::directory_iterator(data / "data")) {
        if (entry.path().filename() != "tiles")
            std::filesystem::create_symlink(entry.path(), m_start / "Resources" / "data" / entry.path().filename());
    }
    const PROGRAM_RUN run = RunProgram(m_start, {m_app_data, "KOV_MESSAGE_BOX=stderr"});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
    EXPECT_NE(WEXITSTATUS(run.status), 0);
    EXPECT_NE(run.errors.find("The game cannot start: The game's data cannot be read:\ndata/tiles is missing."),
              std::string::npos)
        << run.errors;
}

// 64 bytes inverted inside the constants' entry of the real config archive: the start ends with a
// box that names the entry and its archive, and the reason is on stderr.
TEST_F(BadDataTest, ADamagedEntryTheGameNeedsIsNamedWithItsArchiveInABoxAndEndsTheProgramNonZero) {
    const std::filesystem::path data = std::filesystem::path(KOV_TEST_BINARY_DIR) / "app" / "Resources";
    const std::filesystem::path resources = m_start / "Resources";
    std::filesystem::create_directories(resources / "XML");
    std::filesystem::create_directory_symlink(data / "data", resources / "data");
    std::filesystem::create_directory_symlink(data / "XML" / "levels", resources / "XML" / "levels");
    std::filesystem::copy_file(data / "XML" / "config", resources / "XML" / "config");
    ASSERT_TRUE(kov_test::InvertInsideEntry(resources / "XML" / "config", "consts.xml"));

    const PROGRAM_RUN run = RunProgram(m_start, {m_app_data, "KOV_MESSAGE_BOX=stderr"});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
    EXPECT_NE(WEXITSTATUS(run.status), 0);
    EXPECT_NE(run.errors.find("Cannot read the game's data: XML/config consts.xml is damaged ("),
              std::string::npos)
        << run.errors;
    EXPECT_NE(
        run.errors.find(
            "The game cannot start: The game's data cannot be read:\nXML/config consts.xml is damaged."),
        std::string::npos)
        << run.errors;
}
