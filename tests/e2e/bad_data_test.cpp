// The real program, as a player starts it, over data it cannot read: it must say what is wrong,
// in a box and on stderr, and end non-zero instead of showing a black window for ever.
#include "game_run.h"
#include "zip_damage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs build/app/mahjong from `start` (whose Resources it reads) with `extra` in its environment,
// to its end.
e2e::CHILD_END RunProgram(const std::filesystem::path& start, const std::vector<std::string>& extra) {
    const e2e::CHILD_END end = e2e::WaitForEnd(e2e::StartProgram(start, start / "stderr.txt", extra));
    EXPECT_TRUE(end.ended) << "the program did not end";
    return end;
}

class BadDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    kov_test::TEMP_FOLDER m_folder{"bad-data"};
    const std::filesystem::path m_start = m_folder.Path();
    const std::string m_app_data = "XDG_DATA_HOME=" + (m_start / "appdata").string();
};

}  // namespace

TEST_F(BadDataTest, AWrongArchivePasswordIsNamedWithoutShowingItAndEndsTheProgramNonZero) {
    std::filesystem::create_directory_symlink(
        std::filesystem::path(KOV_TEST_BINARY_DIR) / "app" / "Resources", m_start / "Resources");
    const e2e::CHILD_END run = RunProgram(
        m_start, {m_app_data, "KOV_MESSAGE_BOX=stderr", "KOV_ARCHIVE_PASSWORD=NotTheGamesPassword"});
    ASSERT_TRUE(run.Exited()) << run.errors;
    EXPECT_NE(run.Code(), 0);
    EXPECT_NE(run.errors.find("XML/config cannot be opened: wrong password"), std::string::npos)
        << run.errors;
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
            std::filesystem::create_symlink(entry.path(),
                                            m_start / "Resources" / "data" / entry.path().filename());
    }
    const e2e::CHILD_END run = RunProgram(m_start, {m_app_data, "KOV_MESSAGE_BOX=stderr"});
    ASSERT_TRUE(run.Exited()) << run.errors;
    EXPECT_NE(run.Code(), 0);
    EXPECT_NE(
        run.errors.find("The game cannot start: The game's data cannot be read:\ndata/tiles is missing."),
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

    const e2e::CHILD_END run = RunProgram(m_start, {m_app_data, "KOV_MESSAGE_BOX=stderr"});
    ASSERT_TRUE(run.Exited()) << run.errors;
    EXPECT_NE(run.Code(), 0);
    EXPECT_NE(run.errors.find("Cannot read the game's data: XML/config consts.xml is damaged ("),
              std::string::npos)
        << run.errors;
    EXPECT_NE(
        run.errors.find(
            "The game cannot start: The game's data cannot be read:\nXML/config consts.xml is damaged."),
        std::string::npos)
        << run.errors;
}
