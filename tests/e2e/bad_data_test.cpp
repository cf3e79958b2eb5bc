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

// A Resources folder under `start` that reads as the build's, but for a copy of `copied` (a path
// under Resources: an archive or a folder); the copy's path.
std::filesystem::path MakeResourcesWithCopy(const std::filesystem::path& start, const std::filesystem::path& copied) {
    namespace fs = std::filesystem;
    fs::path data = fs::path(KOV_TEST_BINARY_DIR) / "app" / "Resources";
    fs::path own = start / "Resources";
    // Along the copied path each folder is made; everything beside it links to the build's.
    for (const fs::path& part : copied) {
        fs::create_directories(own);
        for (const auto& beside : fs::directory_iterator(data))
            if (beside.path().filename() != part) fs::create_symlink(beside.path(), own / beside.path().filename());
        data /= part;
        own /= part;
    }
    fs::copy(data, own, fs::copy_options::recursive);
    return own;
}

// The same with 64 bytes inverted inside the data of `entry` of the copied archive.
bool MakeResourcesWithDamagedEntry(const std::filesystem::path& start, const std::filesystem::path& archive,
                                   const std::string& entry) {
    return kov_test::InvertInsideEntry(MakeResourcesWithCopy(start, archive), entry);
}

// The same without the file `entry` of the copied folder or archive.
bool MakeResourcesWithout(const std::filesystem::path& start, const std::filesystem::path& copied,
                          const std::string& entry) {
    const std::filesystem::path own = MakeResourcesWithCopy(start, copied);
    if (std::filesystem::is_directory(own)) return std::filesystem::remove(own / entry);
    // zip takes a name without an extension for one to which it adds ".zip".
    const std::filesystem::path named = own.string() + ".zip";
    std::filesystem::rename(own, named);
    const std::string command = "zip -q -d '" + named.string() + "' '" + entry + "'";
    const bool removed = std::system(command.c_str()) == 0;
    std::filesystem::rename(named, own);
    return removed;
}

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

// 64 bytes inverted inside one entry of a real archive of the game: the start ends with a box that
// names the entry and its archive as damaged, never as a wrong password, and the reason is on
// stderr. The smallest entry of an archive is the one its mount check reads first; the texts'
// archive holds strings.xml alone, and only the other archives show the password right.
TEST_F(BadDataTest, ADamagedEntryTheGameNeedsIsNamedWithItsArchiveInABoxAndEndsTheProgramNonZero) {
    struct Case {
        const char* archive;
        const char* entry;
        const char* box_line;
    };
    const Case cases[] = {
        {"XML/config", "consts.xml", "\nXML/config consts.xml is damaged."},
        {"XML/config", "music.xml", "\nXML/config music.xml is damaged."},
        {"data/localization/en", "strings.xml", "\nThe texts: data/localization/en strings.xml is damaged."},
        {"data/tiles", "tileset1.png", "\ndata/tiles tileset1.png is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.entry);
        kov_test::TEMP_FOLDER folder("bad-entry");
        ASSERT_TRUE(MakeResourcesWithDamagedEntry(folder.Path(), c.archive, c.entry));
        const e2e::CHILD_END run =
            RunProgram(folder.Path(), {"XDG_DATA_HOME=" + (folder / "appdata").string(), "KOV_MESSAGE_BOX=stderr"});
        ASSERT_TRUE(run.Exited()) << run.errors;
        EXPECT_NE(run.Code(), 0);
        EXPECT_NE(run.errors.find("Cannot read the game's data: " + std::string(c.archive) + " " + c.entry +
                                  " is damaged ("),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("The game cannot start: The game's data cannot be read:"), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find(c.box_line), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("wrong password"), std::string::npos) << run.errors;
    }
}

// What the board or the editor shows, missing or damaged: the game and the editor (--editor) end
// their start with the same box as for a missing archive, and non-zero, instead of showing a
// board without tiles or of empty outlines.
TEST_F(BadDataTest, APictureOrDocumentTheBoardNeedsMissingOrDamagedEndsTheGameAndTheEditorWithABox) {
    struct Case {
        bool editor;
        const char* copied;  // a folder or archive under Resources
        const char* entry;
        bool damaged;  // 64 bytes inverted inside it; else it is removed
        const char* box_line;
    };
    const Case cases[] = {
        {false, "data/tiles", "tileset2.png", false, "\ntileset2.png is missing."},
        {true, "data/tiles", "tileset2.png", false, "\ntileset2.png is missing."},
        {true, "data/tiles", "tileset1.png", true, "\ndata/tiles tileset1.png is damaged."},
        {true, "XML/config", "tiles.xml", false, "\ntiles.xml is missing."},
        {true, "data/editor", "free-chip.png", false, "\ndata/editor/ free-chip.png is missing."},
        {true, "data/buttons", "checkbox.png", false, "\ndata/buttons/ checkbox.png is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.editor ? "editor: " : "game: ") + c.copied + " " + c.entry);
        kov_test::TEMP_FOLDER folder("bad-picture");
        ASSERT_TRUE(c.damaged ? MakeResourcesWithDamagedEntry(folder.Path(), c.copied, c.entry)
                              : MakeResourcesWithout(folder.Path(), c.copied, c.entry));
        const std::vector<std::string> args = c.editor ? std::vector<std::string>{"--editor"} : std::vector<std::string>{};
        const e2e::CHILD_END run = e2e::WaitForEnd(e2e::StartProgram(
            folder.Path(), folder / "stderr.txt",
            {"XDG_DATA_HOME=" + (folder / "appdata").string(), "KOV_MESSAGE_BOX=stderr"}, {}, args));
        ASSERT_TRUE(run.Exited()) << "the program did not end: " << run.errors;
        EXPECT_NE(run.Code(), 0);
        EXPECT_NE(run.errors.find("The game cannot start: The game's data cannot be read:"), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find(c.box_line), std::string::npos) << run.errors;
    }
}
