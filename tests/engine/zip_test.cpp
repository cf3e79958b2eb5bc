#include <kov/file_system.h>
#include <kov/repository.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "files_fixture.h"
#include "zip_damage.h"

namespace fs = std::filesystem;
using KOV::KC_FILE_SYSTEM;
using KOV::KC_RESOURCE;
using kov_test::TempFolder;

namespace {

std::string Content(const std::unique_ptr<KC_RESOURCE>& resource) {
    return resource->Bytes() ? std::string(reinterpret_cast<const char*>(resource->Bytes()), resource->m_size)
                             : std::string();
}

std::string ReadAll(const std::string& path) {
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder "src" with a text that compresses well, a binary file and a subfolder.
class ZipArchives : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 200; ++i) m_text += "tile " + std::to_string(i) + " of the board\n";
        m_binary = std::string("\x89PNG\0\x01\x02\xff", 8);
        temp.Write("src/board.xml", m_text);
        temp.Write("src/pic.png", m_binary);
        temp.Write("src/sub/deep.txt", "deep");
    }

    std::unique_ptr<KC_RESOURCE> Read(const std::string& archive, const std::string& entry,
                                      const std::string& password, int expected) {
        auto resource = std::make_unique<KC_RESOURCE>(&m_files, entry, archive, password);
        EXPECT_EQ(m_files.ReadFile(*resource), expected) << archive << " " << entry;
        return resource;
    }

    TempFolder temp;
    KC_FILE_SYSTEM m_files = temp.Files();
    std::string m_text;
    std::string m_binary;
};

}  // namespace

TEST_F(ZipArchives, ListsEntriesInArchiveOrderWithFolderEntries) {
    temp.Zip("game", "src", {"pic.png", "sub", "sub/deep.txt", "board.xml"});
    std::vector<std::string> names{"kept"};
    KC_FILE_SYSTEM::ListZip(temp / "game", names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "pic.png", "sub/", "sub/deep.txt", "board.xml"}));

    temp.Write("not-a-zip", "PK\x03 but nothing else");
    std::vector<std::string> none;
    KC_FILE_SYSTEM::ListZip(temp / "not-a-zip", none);
    KC_FILE_SYSTEM::ListZip(temp / "missing", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ZipArchives, EntryOfNBytesGivesExactlyNStoredOrDeflated) {
    for (const char* options : {"-0", "-9"}) {
        SCOPED_TRACE(options);
        temp.Zip("game", "src", {"board.xml", "pic.png", "sub/deep.txt"}, "", options);
        EXPECT_EQ(Content(Read("game", "board.xml", "", 1)), m_text);
        EXPECT_EQ(Content(Read("game", "pic.png", "", 1)), m_binary);
        EXPECT_EQ(Content(Read("game", "sub/deep.txt", "", 1)), "deep");
        fs::remove(temp / "game");
    }
}

TEST_F(ZipArchives, NamesCompareByteForByteAndMissingEntriesFail) {
    temp.Zip("game", "src", {"board.xml"});
    EXPECT_EQ(Read("game", "Board.xml", "", -1)->Bytes(), nullptr);
    EXPECT_EQ(Read("game", "deep.txt", "", -1)->Bytes(), nullptr);
    EXPECT_EQ(Read("absent", "board.xml", "", -1)->Bytes(), nullptr);
    EXPECT_EQ(Read("game", "", "", 1)->Bytes(), nullptr) << "an empty name reads nothing";
}

TEST_F(ZipArchives, PasswordOpensEncryptedEntriesAndPlainOnesStillRead) {
    temp.Zip("locked", "src", {"board.xml", "pic.png"}, "s3cret");
    temp.Zip("plain", "src", {"board.xml"});
    EXPECT_EQ(Content(Read("locked", "board.xml", "s3cret", 1)), m_text);
    EXPECT_EQ(Content(Read("locked", "pic.png", "s3cret", 1)), m_binary);
    EXPECT_EQ(Content(Read("plain", "board.xml", "s3cret", 1)), m_text);
}

TEST_F(ZipArchives, WrongOrNoPasswordFailsAndNeverYieldsGarbage) {
    // Stored, so that a wrong key would hand its garbage straight out; the one-byte password check
    // lets about one wrong password in 256 through, which only the CRC catches.
    temp.Zip("locked", "src", {"pic.png", "board.xml"}, "s3cret", "-0");
    EXPECT_EQ(Read("locked", "board.xml", "", -1)->Bytes(), nullptr);
    for (int i = 0; i < 1000; ++i) {
        const std::string wrong = "guess" + std::to_string(i);
        KC_RESOURCE resource(&m_files, "board.xml", "locked", wrong);
        const int result = m_files.ReadFile(resource);
        ASSERT_NE(result, 1) << "password " << wrong << " read " << resource.m_size << " bytes";
        ASSERT_EQ(resource.Bytes(), nullptr);
    }
}

TEST_F(ZipArchives, TruncatedOrCorruptedArchiveFailsCleanly) {
    temp.Zip("game", "src", {"board.xml", "pic.png"}, "", "-0");
    const std::string whole = ReadAll(temp / "game");

    WriteAll(temp / "cut", whole.substr(0, whole.size() / 2));
    std::vector<std::string> names;
    KC_FILE_SYSTEM::ListZip(temp / "cut", names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Read("cut", "board.xml", "", -1)->Bytes(), nullptr);

    // One byte of stored data changed: the CRC no longer matches.
    std::string flipped = whole;
    const std::size_t at = flipped.find("tile 100");
    ASSERT_NE(at, std::string::npos);
    flipped[at] = 'T';
    WriteAll(temp / "flipped", flipped);
    EXPECT_EQ(Read("flipped", "board.xml", "", -1)->Bytes(), nullptr);
    EXPECT_EQ(Content(Read("flipped", "pic.png", "", 1)), m_binary) << "the other entry is intact";
}

// Damage inside an entry's data, where no directory check can see it: the entry's check fails,
// and the one line that says so names the archive and the entry, however often it is asked for.
TEST_F(ZipArchives, BytesInvertedInsideAnEntryAreSaidOnceWithTheArchiveAndTheEntry) {
    struct Case {
        const char* archive;
        const char* password;
        const char* options;
    };
    const Case cases[] = {{"stored", "", "-0"},
                          {"deflated", "", "-9"},
                          {"stored-locked", "s3cret", "-0"},
                          {"deflated-locked", "s3cret", "-9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        temp.Zip(c.archive, "src", {"pic.png", "board.xml"}, c.password, c.options);
        ASSERT_TRUE(kov_test::InvertInsideEntry(temp / c.archive, "board.xml"));
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(c.archive, "board.xml", c.password, -1)->Bytes(), nullptr);
        EXPECT_EQ(Content(Read(c.archive, "pic.png", c.password, 1)), m_binary)
            << "the other entry is intact";
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string said =
            std::string("Cannot read the game's data: ") + c.archive + " board.xml is damaged (";
        const std::size_t first = errors.find(said);
        EXPECT_NE(first, std::string::npos) << errors;
        EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << "said more than once: " << errors;
    }
}

// Damage in the entry the check reads first (the smallest) is told from a wrong password: another
// entry that reads whole shows the password right, so the first is damaged and is named. A wrong
// password fails the one-byte check of nearly every entry, and then it is the archive's, with no
// entry to blame. An archive whose one entry passes that check and does not read looks alike
// either way: the check names the entry a right password would blame.
TEST_F(ZipArchives, AMountCheckTellsDamageInTheEntryItReadsFromAWrongPassword) {
    std::string longer;
    for (int i = 0; i < 400; ++i) longer += "layer " + std::to_string(i) + " of the layout\n";
    temp.Write("src/layout.xml", longer);
    struct Case {
        const char* mount;
        bool alone;  // board.xml is the archive's only entry
        const char* options;
        const char* password;
        KOV::KC_MOUNT_STATE state;
        const char* entry;
        bool password_read;
    };
    const Case cases[] = {
        {"deflated", false, "-9", "s3cret", KOV::KC_MOUNT_DAMAGED, "board.xml", true},
        {"deflated", false, "-9", "wrong", KOV::KC_MOUNT_WRONG_PASSWORD, "", false},
        {"stored", false, "-0", "s3cret", KOV::KC_MOUNT_DAMAGED, "board.xml", true},
        {"stored", false, "-0", "wrong", KOV::KC_MOUNT_WRONG_PASSWORD, "", false},
        {"alone", true, "-9", "s3cret", KOV::KC_MOUNT_WRONG_PASSWORD, "board.xml", false},
        {"intact", false, "-9", "s3cret", KOV::KC_MOUNT_OK, "", true},
    };
    KC_FILE_SYSTEM files = temp.Files();
    const KOV::KC_REPOSITORY repository(&files);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mount) + " with '" + c.password + "'");
        if (!fs::exists(temp / c.mount)) {
            if (c.alone) {
                temp.Zip(c.mount, "src", {"board.xml"}, "s3cret", c.options);
            } else {
                temp.Zip(c.mount, "src", {"board.xml", "layout.xml"}, "s3cret", c.options);
            }
            if (std::string(c.mount) != "intact") {
                ASSERT_TRUE(kov_test::InvertInsideEntry(temp / c.mount, "board.xml"));
            }
        }
        const KOV::KC_MOUNT_CHECK check = repository.CheckMount(c.mount, c.password);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(check.entry, c.entry);
        EXPECT_EQ(check.password_read, c.password_read);
        if (c.state == KOV::KC_MOUNT_DAMAGED) {
            EXPECT_FALSE(check.why.empty());
        }
    }
}

// A wrong password passes the one-byte check of about one entry in 128, and that entry then fails
// its CRC or does not inflate, as damage does. The archive's other entries, whose check it fails,
// show the password wrong: each entry that fails is told as the wrong password, once, whichever
// is looked at first, and nothing is called damaged.
TEST_F(ZipArchives, AWrongPasswordThatPassesOneEntrysCheckIsToldAsTheWrongPasswordForEveryEntry) {
    struct Case {
        const char* archive;
        const char* options;
        bool check_first;  // the mount check before any read, as the game's start does
    };
    const Case cases[] = {
        {"stored", "-0", true}, {"stored", "-0", false}, {"deflated", "-9", true}, {"deflated", "-9", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + (c.check_first ? ", checked first" : ", read first"));
        if (!fs::exists(temp / c.archive))
            temp.Zip(c.archive, "src", {"board.xml", "pic.png"}, "s3cret", c.options);
        const std::string bytes = kov_test::ReadArchive(temp / c.archive);
        // The first guess that passes the check of board.xml but not of pic.png; about one in 128 does.
        std::string wrong;
        for (int i = 0; i < 100000 && wrong.empty(); ++i) {
            const std::string guess = "guess" + std::to_string(i);
            if (kov_test::PassesPasswordCheck(bytes, "board.xml", guess) &&
                !kov_test::PassesPasswordCheck(bytes, "pic.png", guess))
                wrong = guess;
        }
        ASSERT_FALSE(wrong.empty());
        KC_FILE_SYSTEM files = temp.Files();  // archives opened afresh, nothing said yet
        const KOV::KC_REPOSITORY repository(&files);
        testing::internal::CaptureStderr();
        if (c.check_first) {
            const KOV::KC_MOUNT_CHECK check = repository.CheckMount(c.archive, wrong);
            EXPECT_EQ(check.state, KOV::KC_MOUNT_WRONG_PASSWORD);
            EXPECT_EQ(check.entry, "") << "the password is the archive's, not an entry's damage";
        }
        for (const char* entry : {"board.xml", "pic.png", "board.xml", "pic.png"}) {
            KC_RESOURCE resource(&files, entry, c.archive, wrong);
            EXPECT_EQ(files.ReadFile(resource), -1) << entry;
            EXPECT_EQ(resource.Bytes(), nullptr);
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("damaged"), std::string::npos) << errors;
        for (const char* entry : {"board.xml", "pic.png"}) {
            const std::string said = std::string("Cannot read the game's data: ") + c.archive + " " + entry +
                                     " cannot be opened: wrong password.\n";
            const std::size_t first = errors.find(said);
            EXPECT_NE(first, std::string::npos) << errors;
            EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << "said more than once: " << errors;
        }
    }
}

// The mount check's caller says which entry the check found damaged; a read of that entry then says
// nothing more, so the game's start and the entry's first read do not both name it, while damage
// the check did not reach is still said, once, when it is read.
TEST_F(ZipArchives, ADamagedEntryTheMountCheckNamesIsNotSaidAgainWhenRead) {
    // The check reads the smallest first and stops at layout.xml, the first that reads whole.
    std::string longer, longest;
    for (int i = 0; i < 400; ++i) longer += "layer " + std::to_string(i) + " of the layout\n";
    for (int i = 0; i < 4000; ++i) longest += std::to_string(i * 7919 % 10007) + " ";
    temp.Write("src/layout.xml", longer);
    temp.Write("src/more.xml", longest);
    temp.Zip("both", "src", {"board.xml", "layout.xml", "more.xml"}, "s3cret", "-9");
    ASSERT_TRUE(kov_test::InvertInsideEntry(temp / "both", "board.xml"));
    ASSERT_TRUE(kov_test::InvertInsideEntry(temp / "both", "more.xml"));
    KC_FILE_SYSTEM files = temp.Files();
    const KOV::KC_REPOSITORY repository(&files);
    const KOV::KC_MOUNT_CHECK check = repository.CheckMount("both", "s3cret");
    ASSERT_EQ(check.state, KOV::KC_MOUNT_DAMAGED);
    ASSERT_EQ(check.entry, "board.xml");
    testing::internal::CaptureStderr();
    for (const char* entry : {"board.xml", "more.xml", "board.xml", "more.xml"}) {
        KC_RESOURCE resource(&files, entry, "both", "s3cret");
        EXPECT_EQ(files.ReadFile(resource), -1) << entry;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("both board.xml"), std::string::npos) << "said again: " << errors;
    const std::string more = "Cannot read the game's data: both more.xml is damaged (";
    const std::size_t first = errors.find(more);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(more, first + 1), std::string::npos) << "said more than once: " << errors;
}

TEST_F(ZipArchives, AnEntryClaimingAHugeSizeIsRefused) {
    temp.Zip("game", "src", {"pic.png"}, "", "-0");
    std::string bytes = ReadAll(temp / "game");
    // The central directory's uncompressed size (offset 24 of its record) becomes 3 GiB.
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    const char huge[4] = {0, 0, 0, '\xc0'};
    bytes.replace(central + 24, 4, huge, 4);
    WriteAll(temp / "huge", bytes);
    EXPECT_EQ(Read("huge", "pic.png", "", -1)->Bytes(), nullptr);
}

// The size an entry holds once read, asked of the archive's directory: stored, deflated or locked
// alike (no password needed), and the claimed size of an entry that lies about it.
TEST_F(ZipArchives, AnEntrysStoredSizeIsItsUncompressedSizeFoundWithoutReadingIt) {
    const auto size_of = [this](const std::string& archive, const std::string& entry) {
        const KC_RESOURCE resource(&m_files, entry, archive, "");
        KOV::u64 size = 0;
        const bool found = m_files.StoredSize(resource, size);
        EXPECT_EQ(resource.Bytes(), nullptr) << "read to find its size";
        return found ? static_cast<long long>(size) : -1;
    };
    temp.Zip("stored", "src", {"board.xml"}, "", "-0");
    temp.Zip("deflated", "src", {"board.xml", "sub/deep.txt"}, "", "-9");
    temp.Zip("locked", "src", {"board.xml"}, "s3cret");
    for (const char* archive : {"stored", "deflated", "locked"}) {
        SCOPED_TRACE(archive);
        EXPECT_EQ(size_of(archive, "board.xml"), static_cast<long long>(m_text.size()));
    }
    EXPECT_EQ(size_of("deflated", "sub/deep.txt"), 4);
    EXPECT_EQ(size_of("deflated", "Board.xml"), -1);
    EXPECT_EQ(size_of("absent", "board.xml"), -1);

    std::string bytes = ReadAll(temp / "stored");
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    const char huge[4] = {0, 0, 0, '\xc0'};
    bytes.replace(central + 24, 4, huge, 4);
    WriteAll(temp / "huge", bytes);
    EXPECT_EQ(size_of("huge", "board.xml"), 3LL << 30);
}

TEST_F(ZipArchives, AnArchiveChangedOnDiskIsReadAfresh) {
    temp.Zip("game", "src", {"sub/deep.txt"});
    EXPECT_EQ(Content(Read("game", "sub/deep.txt", "", 1)), "deep");

    temp.Write("src/sub/deep.txt", "replaced and longer");
    fs::remove(temp / "game");
    temp.Zip("game", "src", {"sub/deep.txt"});
    EXPECT_EQ(Content(Read("game", "sub/deep.txt", "", 1)), "replaced and longer");

    // Overwritten in place, same file, now damaged.
    const std::string whole = ReadAll(temp / "game");
    WriteAll(temp / "game", whole.substr(0, 20));
    EXPECT_EQ(Read("game", "sub/deep.txt", "", -1)->Bytes(), nullptr);
}

TEST_F(ZipArchives, AnEntryWithAnEncryptionWeCannotUndoFailsWithoutLeaking) {
    temp.Zip("game", "src", {"pic.png", "board.xml"}, "s3cret", "-0");
    std::string bytes = ReadAll(temp / "game");
    // The first central record's flags (offset 8) say "encrypted, strong encryption": a method
    // libzip cannot undo, and whose half-built reader it used to leak.
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    bytes[central + 8] = '\x41';
    WriteAll(temp / "strong", bytes);
    for (const char* password : {"s3cret", ""}) {
        EXPECT_EQ(Read("strong", "pic.png", password, -1)->Bytes(), nullptr);
        EXPECT_EQ(Content(Read("strong", "board.xml", password, password[0] != 0 ? 1 : -1)),
                  password[0] != 0 ? m_text : "");
    }
}

TEST_F(ZipArchives, AMountCheckTellsAWrongPasswordFromMissingOrDamagedData) {
    temp.Zip("locked", "src", {"board.xml", "pic.png"}, "s3cret");
    temp.Zip("stored", "src", {"pic.png", "board.xml"}, "s3cret", "-0");
    temp.Zip("deflated", "src", {"board.xml"}, "s3cret");
    temp.Zip("plain", "src", {"board.xml"});
    WriteAll(temp / "cut", ReadAll(temp / "plain").substr(0, 40));
    temp.Write("text", "just text");
    std::filesystem::create_directories(temp / "empty");
    KC_FILE_SYSTEM files = temp.Files();
    const KOV::KC_REPOSITORY repository(&files);
    struct Case {
        const char* mount;
        const char* password;
        KOV::KC_MOUNT_STATE state;
    };
    const Case cases[] = {
        {"locked", "s3cret", KOV::KC_MOUNT_OK},       {"locked", "wrong", KOV::KC_MOUNT_WRONG_PASSWORD},
        {"locked", "", KOV::KC_MOUNT_WRONG_PASSWORD}, {"plain", "", KOV::KC_MOUNT_OK},
        {"plain", "s3cret", KOV::KC_MOUNT_OK},        {"src", "", KOV::KC_MOUNT_OK},
        {"absent", "", KOV::KC_MOUNT_MISSING},        {"text", "", KOV::KC_MOUNT_NOT_ARCHIVE},
        {"empty", "", KOV::KC_MOUNT_EMPTY},           {"cut", "", KOV::KC_MOUNT_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mount) + " with '" + c.password + "'");
        EXPECT_EQ(repository.CheckMount(c.mount, c.password).state, c.state);
    }
    // The one-byte check of traditional encryption lets about one wrong password in 256 through;
    // reading the entry whole catches every one of them: stored, by its CRC, and deflated, as
    // garbage that does not inflate.
    for (const char* mount : {"stored", "deflated"})
        for (int i = 0; i < 1000; ++i) {
            const std::string wrong = "guess" + std::to_string(i);
            ASSERT_EQ(repository.CheckMount(mount, wrong).state, KOV::KC_MOUNT_WRONG_PASSWORD)
                << mount << " " << wrong;
        }
}
