/*
 * Runs the file system against real files: setting up paths, telling archives, reading and
 * measuring resources, listing, emptying and deleting. Each test that needs files builds its own
 * tree in a TempFolder; the resource tests take a KC_FILE_SYSTEM from it, while the static
 * functions get paths directly. The current folder and the environment belong to the whole
 * process, so KeepCurrentFolder and ScopedEnv put them back when a scope ends. A KeepCurrentFolder
 * is declared after the TempFolder, so that the process has left the folder before that object is
 * destroyed.
 */
#include <kov/file_system.h>
#include <kov/repository.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "files_fixture.h"

namespace fs = std::filesystem;
using KOV::KC_FILE_SYSTEM;
using KOV::KC_RESOURCE;
using kov_test::TempFolder;

namespace {

// Restores the process's current folder, which InitPaths changes.
class KeepCurrentFolder {
public:
    // The folder is noted at construction, so the object must exist before the first change of
    // folder.
    KeepCurrentFolder() : m_saved(fs::current_path()) {}
    ~KeepCurrentFolder() { fs::current_path(m_saved); }

private:
    fs::path m_saved;
};

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The value is copied because the pointer from getenv may no longer hold it after setenv
        // or unsetenv.
        if (const char* old = std::getenv(name)) m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was not set before is removed again, not left behind empty.
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

TEST(FileSystemPaths, InitPathsCreatesResourcesAndMakesRelativePathsResolveInside) {
    TempFolder temp;
    KeepCurrentFolder keep;
    fs::current_path(temp.Path());
    // The start is read back from the process, since the system reports it with symbolic links
    // resolved and that may differ from the path temp gives.
    const std::string start = fs::current_path().string();

    KC_FILE_SYSTEM files;
    files.InitPaths();

    EXPECT_EQ(files.m_start_path, start + "/");
    EXPECT_EQ(files.m_resources_path, start + "/Resources/");
    EXPECT_EQ(files.m_current_path, files.m_resources_path);
    EXPECT_TRUE(fs::is_directory(temp / "Resources"));
    temp.Write("Resources/probe.txt", "x");
    // The bare name is found only if InitPaths has also moved the process into Resources.
    EXPECT_TRUE(fs::exists("probe.txt")) << "relative paths must resolve inside Resources";

    // A second start finds the folder and leaves what is in it.
    fs::current_path(temp.Path());
    // The second start has to begin in the same folder as the first, because the first one left
    // the process inside Resources.
    KC_FILE_SYSTEM again;
    again.InitPaths();
    EXPECT_TRUE(fs::exists("probe.txt"));
}

TEST(FileSystemPaths, AppDataFolderPrefersAnAbsoluteXdgThenHomeAndIsNullWithNeither) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An empty XDG_DATA_HOME counts as unset. "~/data" is relative as well, since only a shell
    // expands the tilde. Without HOME a relative value is still not used, and the result is null.
    const Case cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {"data", "/home/u", "/home/u/.local/share"},  // a relative path is not taken
        {"./data", "/home/u", "/home/u/.local/share"},
        {"~/data", "/home/u", "/home/u/.local/share"},
        {"data", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "unset") + ", " + (c.home ? c.home : "unset"));
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        const char* folder = KC_FILE_SYSTEM::GetAppDataFolder();
        if (c.expected) {
            ASSERT_NE(folder, nullptr);
            EXPECT_STREQ(folder, c.expected);
        } else {
            EXPECT_EQ(folder, nullptr);
        }
    }
}

TEST(FileSystemArchiveType, OnlyTheFirstThreeBytesPK3MakeAZip) {
    TempFolder temp;
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    };
    // Strings with bytes such as \x03 get their length spelled out. An empty zip archive begins
    // with PK and 5 instead of PK and 3, so it gives 0 like any other file that does not match.
    const Case cases[] = {
        {"zip signature", std::string("PK\x03\x04rest", 8), KOV::KC_ZIP_ARCHIVE},
        {"only three bytes", std::string("PK\x03", 3), KOV::KC_ZIP_ARCHIVE},
        {"two letters", "PK", 0},
        {"two bytes", "ab", 0},
        {"line feed first", std::string("\nPK\x03", 4), 0},
        {"empty file", "", 0},
        {"empty zip archive", std::string("PK\x05\x06") + std::string(18, '\0'), 0},
        {"png", "\x89PNG\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp.Write(c.name, c.bytes);
        EXPECT_EQ(KC_FILE_SYSTEM::GetArchiveType(temp / c.name), c.expected);
    }
    // A file that cannot be found gives -1, which keeps it apart from the 0 of a file that is no
    // archive.
    EXPECT_EQ(KC_FILE_SYSTEM::GetArchiveType(temp / "missing"), -1);
}

TEST(FileSystemReadFile, FolderFileOfNBytesGivesNPlusOneEndingInNul) {
    TempFolder temp;
    // The length is given because the text has a NUL in its middle; without it the string would
    // end after "bin".
    const std::string content("bin\0ary", 7);
    temp.Write("data/level.bin", content);
    KC_FILE_SYSTEM files = temp.Files();

    KC_RESOURCE resource(&files, "level.bin", "data", "");
    ASSERT_EQ(files.ReadFile(resource), 1);
    EXPECT_EQ(resource.m_kind, KOV::RESOURCE_BYTES);
    // Seven bytes of content make m_size 8, while Length leaves out the added NUL and stays 7.
    ASSERT_EQ(resource.m_size, content.size() + 1);
    EXPECT_EQ(resource.Length(), content.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource.Bytes()), content.size()), content);
    EXPECT_EQ(resource.Bytes()[content.size()], 0);
}

TEST(FileSystemReadFile, MissingFolderOrFileFailsAndLeavesTheEntryEmpty) {
    TempFolder temp;
    temp.Write("data/present.txt", "x");
    KC_FILE_SYSTEM files = temp.Files();
    struct Case {
        const char* repository;
        const char* file;
        int expected;
    };
    // The two failures have different codes: -1 when the folder is missing, -108 when the folder
    // is there but the file is not.
    const Case cases[] = {
        {"nowhere", "present.txt", -1},
        {"data", "absent.txt", -108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        KC_RESOURCE resource(&files, c.file, c.repository, "");
        EXPECT_EQ(files.ReadFile(resource), c.expected);
        EXPECT_EQ(resource.m_kind, KOV::RESOURCE_NONE);
        EXPECT_EQ(resource.Bytes(), nullptr);
    }
}

// A folder file's size is its own bytes (without the NUL a read adds), taken without reading it.
TEST(FileSystemStoredSize, AFolderFilesSizeIsItsOwnBytesAndAMissingOneHasNone) {
    TempFolder temp;
    temp.Write("data/level.xml", std::string(1000, 'x'));
    temp.Write("top.xml", "abc");
    temp.Write("data/sub/inner.txt", "");
    KC_FILE_SYSTEM files = temp.Files();
    struct Case {
        const char* repository;
        const char* file;
        long long size;  // -1: none found
    };
    // An empty file is found and has size 0, so a missing one needs a mark of its own. A folder's
    // name, as in "data" with "sub", counts as not found.
    const Case cases[] = {
        {"data", "level.xml", 1000}, {"", "top.xml", 3},           {"data/sub", "inner.txt", 0},
        {"data", "absent.xml", -1},  {"nowhere", "level.xml", -1}, {"data", "sub", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.repository) + "/" + c.file);
        const KC_RESOURCE resource(&files, c.file, c.repository, "");
        KOV::u64 size = 0;
        const bool found = resource.StoredSize(size);
        // Joins the found flag and the size in one number, so the table needs a single column for
        // both.
        EXPECT_EQ(found ? static_cast<long long>(size) : -1, c.size);
        // Asking for the size must not load the content or give the entry a kind.
        EXPECT_EQ(resource.Bytes(), nullptr);
        EXPECT_EQ(resource.m_kind, KOV::RESOURCE_NONE);
    }
}

TEST(FileSystemListDirectory, ModesSeparateFilesFromFoldersAndFilterByExtension) {
    TempFolder temp;
    temp.Write("top/a.xml", "");
    temp.Write("top/B.XML", "");
    temp.Write("top/c.png", "");
    temp.Write("top/sub/inner.xml", "");
    fs::create_directories(temp / "top/empty");
    struct Case {
        int mode;
        const char* extension;
        std::vector<std::string> expected;
    };
    // Mode 0 lists files and mode 1 folders; mode 2 adds nothing. The extension matches in either
    // case, and B.XML comes before a.xml because capitals sort first by character code. The file
    // inside sub is not listed, as only one level is read.
    const Case cases[] = {
        {0, "*", {"B.XML", "a.xml", "c.png"}},
        {1, "*", {"empty", "sub"}},
        {0, "xml", {"B.XML", "a.xml"}},
        {0, "ogg", {}},
        {2, "*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.extension);
        // The entry put in beforehand must stay in front, since ListDirectory appends to the
        // caller's list.
        std::vector<std::string> names{"kept"};
        KC_FILE_SYSTEM::ListDirectory(temp / "top", names, c.mode, c.extension);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(names, expected);
    }
    std::vector<std::string> none;
    KC_FILE_SYSTEM::ListDirectory(temp / "missing", none, 0, "*");
    EXPECT_TRUE(none.empty());
}

TEST(FileSystemCreateDirectories, CreatesEveryMissingLevelAndFailsUnderAFile) {
    TempFolder temp;
    EXPECT_TRUE(KC_FILE_SYSTEM::CreateDirectories(temp / "a/b/c"));
    EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
    EXPECT_TRUE(KC_FILE_SYSTEM::CreateDirectories(temp / "a/b")) << "an existing path is fine";
    temp.Write("file", "x");
    // A regular file in the middle of the path cannot hold a folder, so the call fails.
    EXPECT_FALSE(KC_FILE_SYSTEM::CreateDirectories(temp / "file/below"));
}

TEST(FileSystemTruncateFile, EmptiesOnlyAnExistingFileAndNeverCreatesIt) {
    TempFolder temp;
    temp.Write("saves/player.xml", "old contents");
    EXPECT_TRUE(KC_FILE_SYSTEM::TruncateFile(temp / "saves/player.xml"));
    EXPECT_EQ(fs::file_size(temp / "saves/player.xml"), 0u);

    // The result tells whether a file was emptied, so it is false here even though the missing
    // folders were made.
    EXPECT_FALSE(KC_FILE_SYSTEM::TruncateFile(temp / "new/deeper/player.xml"));
    EXPECT_TRUE(fs::is_directory(temp / "new/deeper")) << "the folders are made for the caller";
    EXPECT_FALSE(fs::exists(temp / "new/deeper/player.xml"));

    KeepCurrentFolder keep;
    fs::current_path(temp.Path());
    temp.Write("bare.xml", "keep me");
    // A bare name without a folder part is refused although the file exists in the current folder,
    // and its 7 bytes stay.
    EXPECT_FALSE(KC_FILE_SYSTEM::TruncateFile("bare.xml"));
    EXPECT_EQ(fs::file_size(temp / "bare.xml"), 7u);
}

TEST(FileSystemDeletePath, RemovesATreeButNeverFollowsALink) {
    TempFolder temp;
    temp.Write("tree/a.txt", "a");
    temp.Write("tree/sub/b.txt", "b");
    temp.Write("tree/sub/deeper/c.txt", "c");
    temp.Write("outside/precious.txt", "keep");
    // The tree holds one link to a folder outside and one whose target does not exist. Both must
    // be removed as links: following the first would delete the outside file, and leaving either
    // would keep its folder from being removed.
    fs::create_directory_symlink(temp / "outside", temp / "tree/sub/link");
    fs::create_symlink(temp / "gone", temp / "tree/dangling");

    EXPECT_TRUE(KC_FILE_SYSTEM::DeletePath((temp / "tree").c_str()));
    EXPECT_FALSE(fs::exists(temp / "tree"));
    EXPECT_TRUE(fs::exists(temp / "outside/precious.txt"));

    temp.Write("single.txt", "x");
    EXPECT_TRUE(KC_FILE_SYSTEM::DeletePath((temp / "single.txt").c_str()));
    EXPECT_FALSE(fs::exists(temp / "single.txt"));
    // The path is gone by now, so deleting it a second time reports failure.
    EXPECT_FALSE(KC_FILE_SYSTEM::DeletePath((temp / "single.txt").c_str()));
    EXPECT_FALSE(KC_FILE_SYSTEM::DeletePath(nullptr));
}

TEST(FileSystemDeletePath, StopsAtAnEntryThatCannotBeDeletedAndKeepsTheFolder) {
    // Root is not bound by permission bits, so the deletion would succeed and there would be
    // nothing to test.
    if (::geteuid() == 0) GTEST_SKIP() << "root deletes from read-only folders";
    TempFolder temp;
    temp.Write("tree/locked/inner.txt", "x");
    // Read and execute rights let the folder be listed and entered, but removing an entry needs
    // write permission on the folder that holds it.
    fs::permissions(temp / "tree/locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(KC_FILE_SYSTEM::DeletePath((temp / "tree").c_str()));
    EXPECT_TRUE(fs::exists(temp / "tree/locked/inner.txt"));
    // The rights are given back so that the temporary tree can be deleted afterwards.
    fs::permissions(temp / "tree/locked", fs::perms::owner_all);
}
