// The real program, as a player starts it, over data it cannot read: it must say what is wrong,
// in a box and on stderr, and end non-zero instead of showing a black window for ever.
#include "at_rest.h"
#include "game_run.h"
#include "gestures.h"
#include "zip_damage.h"

#include "core/archive_password.h"
#include "shell/game_manager.h"

#include <kov/button.h>
#include <kov/callback.h>
#include <kov/file_system.h>
#include <kov/render.h>
#include <kov/repository.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
std::filesystem::path MakeResourcesWithCopy(const std::filesystem::path& start,
                                            const std::filesystem::path& copied) {
    namespace fs = std::filesystem;
    fs::path data = fs::path(KOV_TEST_BINARY_DIR) / "app" / "Resources";
    fs::path own = start / "Resources";
    // Along the copied path each folder is made; everything beside it links to the build's.
    for (const fs::path& part : copied) {
        fs::create_directories(own);
        for (const auto& beside : fs::directory_iterator(data))
            if (beside.path().filename() != part)
                fs::create_symlink(beside.path(), own / beside.path().filename());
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
        const e2e::CHILD_END run = RunProgram(
            folder.Path(), {"XDG_DATA_HOME=" + (folder / "appdata").string(), "KOV_MESSAGE_BOX=stderr"});
        ASSERT_TRUE(run.Exited()) << run.errors;
        EXPECT_NE(run.Code(), 0);
        EXPECT_NE(run.errors.find("Cannot read the game's data: " + std::string(c.archive) + " " + c.entry +
                                  " is damaged ("),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("The game cannot start: The game's data cannot be read:"),
                  std::string::npos)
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
        const std::vector<std::string> args =
            c.editor ? std::vector<std::string>{"--editor"} : std::vector<std::string>{};
        const e2e::CHILD_END run = e2e::WaitForEnd(e2e::StartProgram(
            folder.Path(), folder / "stderr.txt",
            {"XDG_DATA_HOME=" + (folder / "appdata").string(), "KOV_MESSAGE_BOX=stderr"}, {}, args));
        ASSERT_TRUE(run.Exited()) << "the program did not end: " << run.errors;
        EXPECT_NE(run.Code(), 0);
        EXPECT_NE(run.errors.find("The game cannot start: The game's data cannot be read:"),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find(c.box_line), std::string::npos) << run.errors;
    }
}

// ---- a timing of the shipped data that is not sane ----

namespace {

struct TITLE_WATCH {
    KOV::KC_CALLBACK* game_draw = nullptr;
    std::chrono::steady_clock::time_point since;  // the first title frame
    bool seen = false;
    bool at_rest = false;
    bool closed = false;
    std::vector<KOV::KC_POINT> buttons;  // Play, Players and the quit mark once the title is done
    std::string every_picture_of;        // a mount whose pictures are each asked for twice then
};
TITLE_WATCH s_watch;

// Asks twice for each picture of `mount`, as the trophy box asks for each trophy it shows.
void AskForEveryPicture(const std::string& mount) {
    const KOV::KC_SUB_REPOSITORY* sub = KOV::g_repository->FindSubRepository(mount);
    if (sub == nullptr) return;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [name, resource] : sub->m_resources)
            KOV::ReleaseTexture(KOV::GetTextureByName(mount + " " + name));
}

// The game's draw (the font's too, where the sanitizer build stopped), then a look at the title:
// once it is at rest, or past a limit only a hang reaches, the buttons are noted, the pictures
// asked for and the window closed.
KOV::i32 DrawAndWatch(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_watch.game_draw, &result);
    ::g_render->Flush();
    const MAHJONG_GAME_MANAGER& g = GetGameManager();
    if (s_watch.closed || g_is_game_loaded == 0 || g.m_screen != SCREEN_TITLE) return result;
    if (!s_watch.seen) s_watch.since = std::chrono::steady_clock::now();
    s_watch.seen = true;
    s_watch.at_rest = e2e::Settled();
    if (!s_watch.at_rest && std::chrono::steady_clock::now() - s_watch.since < std::chrono::seconds(90))
        return result;
    for (const KOV::KC_BUTTON* button : {g.m_play_button, g.m_players_button, g.m_quit_button})
        if (button != nullptr) s_watch.buttons.push_back(button->GetPosition());
    if (!s_watch.every_picture_of.empty()) AskForEveryPicture(s_watch.every_picture_of);
    SDL_Event close = e2e::QuitEvent();  // the window's close button
    SDL_PushEvent(&close);
    s_watch.closed = true;
    return result;
}

KOV::i32 WatchTheTitle(uintptr_t) {
    s_watch.game_draw = KOV::g_on_draw;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndWatch);
    return 0;
}

// Runs the real program in-process over the Resources of `start`, watching its title and asking
// then for every picture of `pictures_of` when it is not empty; the program's result.
int RunWatchingTheTitle(const std::filesystem::path& start, std::string& errors,
                        const std::string& pictures_of = "") {
    s_watch = TITLE_WATCH{};
    s_watch.every_picture_of = pictures_of;
    e2e::GAME_RUN run;
    run.app_data = start / "appdata";
    run.start = start;
    run.errors = &errors;
    run.on_loop_start = &WatchTheTitle;
    return e2e::RunGame(run);
}

class BadTimingTest : public BadDataTest, public ::testing::WithParamInterface<const char*> {};

std::string TimingName(const ::testing::TestParamInfo<const char*>& info);

}  // namespace

// The screens' one fade and slide time of fx_params.xml, not a number, endless, huge or negative:
// the title comes to rest with its menu on the screen, the time falls back to 0 (what a missing one
// gives: the slides end at once) and stderr names the file, the key and the text. Taken as it
// stands, NaN would leave the title without its menu (and stop the sanitizer build in the font),
// and 1e30 or INT_MAX would slide the menu below the screen.
TEST_P(BadTimingTest, AFadeTimeThatIsNotSaneFallsBackAndTheTitleShowsItsMenu) {
    const std::string value = GetParam();
    e2e::MakeResourcesWithConfig(m_start, [&](const std::string& name, std::string& text) {
        if (name != "fx_params.xml") return;
        const std::string shipped = "<fade_in_out_time val=\"0.35\"/>";
        const std::size_t at = text.find(shipped);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, shipped.size(), "<fade_in_out_time val=\"" + value + "\"/>");
    });
    std::string errors;
    RunWatchingTheTitle(m_start, errors);

    EXPECT_TRUE(s_watch.at_rest) << "the title did not come to rest: "
                                 << (e2e::Moving() ? e2e::Moving() : "");
    ASSERT_EQ(s_watch.buttons.size(), 3u);
    for (const KOV::KC_POINT& at : s_watch.buttons) {
        EXPECT_TRUE(at.x >= 0 && at.x <= 1024 && at.y >= 0 && at.y <= 768)
            << "a button of the menu at (" << at.x << ", " << at.y << ")";
    }
    EXPECT_EQ(g_fade_in_out_time, 0.0f);
    EXPECT_NE(errors.find("fx_params.xml: fade_in_out_time val=\"" + value +
                          "\" is not seconds from 0 to 60; 0 is used instead.\n"),
              std::string::npos)
        << errors;
}

namespace {

std::string TimingName(const ::testing::TestParamInfo<const char*>& info) {
    const char* names[] = {"NaN", "Inf", "MinusInf", "Huge", "IntMax", "Negative"};
    return names[info.index];
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Values, BadTimingTest,
                         ::testing::Values("NaN", "inf", "-inf", "1e30", "2147483647", "-0.35"), TimingName);

// ---- archives under another password ----

namespace {

std::string Said(const std::string& what) {
    return "Cannot read the game's data: " + what + ".\n";
}

// The entries of `archive` of the build's data, unpacked with the game's password into `folder`.
std::vector<std::string> Unpack(const std::string& archive, const std::filesystem::path& folder) {
    KOV::KC_FILE_SYSTEM files;
    files.m_resources_path =
        (std::filesystem::path(KOV_TEST_BINARY_DIR) / "app" / "Resources").string() + "/";
    std::vector<std::string> names;
    KOV::KC_FILE_SYSTEM::ListZip(files.m_resources_path + archive, names);
    std::filesystem::create_directories(folder);
    for (const std::string& name : names) {
        KOV::KC_RESOURCE entry(&files, name, archive, GetArchivePassword());
        EXPECT_EQ(files.ReadFile(entry), KOV::KC_RESULT_OK) << name;
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(entry.Bytes()),
                   static_cast<std::streamsize>(entry.Length()));
    }
    return names;
}

// Zips `names` of `folder` into `archive` under `password`, as a player's zip tool would.
bool ZipUnder(const std::filesystem::path& folder, const std::vector<std::string>& names,
              const std::filesystem::path& archive, const std::string& password) {
    // zip takes a name without an extension for one to which it adds ".zip".
    const std::filesystem::path made = archive.string() + ".zip";
    std::filesystem::remove(made);
    std::string command =
        "cd '" + folder.string() + "' && zip -q -X -P '" + password + "' '" + made.string() + "'";
    for (const std::string& name : names) command += " '" + name + "'";
    if (std::system(command.c_str()) != 0) return false;
    std::filesystem::rename(made, archive);
    return true;
}

// How many of `names` the game's own password passes the one-byte check of in `archive`.
std::size_t PassingTheGamesPassword(const std::filesystem::path& archive,
                                    const std::vector<std::string>& names) {
    const std::string bytes = kov_test::ReadArchive(archive);
    std::size_t passing = 0;
    for (const std::string& name : names)
        passing += kov_test::PassesPasswordCheck(bytes, name, GetArchivePassword());
    return passing;
}

// A Resources folder under `start` whose `archive` is the build's re-zipped under another
// password: one for which the game's password passes the one-byte check of no entry or, with
// `one_passing`, of exactly one. zip draws each entry's header afresh, so passwords are tried
// until one gives that. The archive's entries; none when no password did.
std::vector<std::string> MakeResourcesWithArchiveUnderAnotherPassword(const std::filesystem::path& start,
                                                                      const std::string& archive,
                                                                      bool one_passing) {
    const std::filesystem::path own = MakeResourcesWithCopy(start, archive);
    const std::vector<std::string> names = Unpack(archive, start / "unpacked");
    for (int i = 0; i < 5000; ++i) {
        if (!ZipUnder(start / "unpacked", names, own, "NotTheGames" + std::to_string(i))) break;
        const std::size_t passing = PassingTheGamesPassword(own, names);
        if (passing == (one_passing ? 1u : 0u)) return names;
    }
    return {};
}

enum class ARCHIVE_CHANGE { OTHER_PASSWORD, OTHER_PASSWORD_ONE_PASSING, SHELF_DAMAGED };

struct PASSWORD_CASE {
    const char* name;
    const char* archive;
    ARCHIVE_CHANGE change;
    const char* box_line;  // the box that ends the start; null: the game starts
};

void PrintTo(const PASSWORD_CASE& c, std::ostream* out) {
    *out << c.name;
}

class PasswordOrDamageTest : public BadDataTest, public ::testing::WithParamInterface<PASSWORD_CASE> {};

}  // namespace

// An archive re-zipped under another password, with or without an entry whose one-byte check the
// game's password passes by chance (it then fails its CRC or does not inflate, as damage does):
// the archive and each of its pictures that cannot be read are said once, as the wrong password,
// and nothing is called damaged; one the game needs ends the start with a box that says so. A
// damaged entry (the trophy shelf, which the start's check reads first) under the right password
// is said once, as damage, and the game starts.
TEST_P(PasswordOrDamageTest, AWrongPasswordIsToldOnceForEachEntryAndNeverAsDamageNorDamageAsIt) {
    const PASSWORD_CASE& c = GetParam();
    std::vector<std::string> once;  // the lines stderr holds, each once
    std::string never;
    if (c.change == ARCHIVE_CHANGE::SHELF_DAMAGED) {
        ASSERT_TRUE(MakeResourcesWithDamagedEntry(m_start, c.archive, "shelf.png"));
        once.push_back("Cannot read the game's data: " + std::string(c.archive) + " shelf.png is damaged (");
        never = "wrong password";
    } else {
        const std::vector<std::string> names = MakeResourcesWithArchiveUnderAnotherPassword(
            m_start, c.archive, c.change == ARCHIVE_CHANGE::OTHER_PASSWORD_ONE_PASSING);
        ASSERT_FALSE(names.empty()) << "no password gave the archive wanted";
        once.push_back(Said(std::string(c.archive) + " cannot be opened: wrong password"));
        // A start that ends reads nothing of the archive.
        if (c.box_line == nullptr)
            for (const std::string& name : names)
                once.push_back(
                    Said(std::string(c.archive) + " " + name + " cannot be opened: wrong password"));
        never = "damaged";
    }
    std::string errors;
    const int result = RunWatchingTheTitle(m_start, errors, c.archive);

    if (c.box_line != nullptr) {
        EXPECT_EQ(result, -1);
        EXPECT_NE(
            errors.find("The game cannot start: The game's data cannot be read:" + std::string(c.box_line)),
            std::string::npos)
            << errors;
    } else {
        EXPECT_TRUE(s_watch.at_rest) << "the title did not come to rest: "
                                     << (e2e::Moving() ? e2e::Moving() : "");
        EXPECT_EQ(s_watch.buttons.size(), 3u);
    }
    for (const std::string& line : once) {
        const std::size_t first = errors.find(line);
        EXPECT_NE(first, std::string::npos) << line << " is not said: " << errors;
        EXPECT_EQ(errors.find(line, first + 1), std::string::npos)
            << line << " is said more than once: " << errors;
    }
    EXPECT_EQ(errors.find(never), std::string::npos) << errors;
    EXPECT_EQ(errors.find(GetArchivePassword()), std::string::npos) << "the password reached stderr";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordOrDamageTest,
    ::testing::Values(
        PASSWORD_CASE{"TrophiesUnderAnotherPassword", "data/trophies", ARCHIVE_CHANGE::OTHER_PASSWORD,
                      nullptr},
        PASSWORD_CASE{"TrophiesUnderAnotherPasswordThatOneEntryPasses", "data/trophies",
                      ARCHIVE_CHANGE::OTHER_PASSWORD_ONE_PASSING, nullptr},
        PASSWORD_CASE{"ConfigUnderAnotherPassword", "XML/config", ARCHIVE_CHANGE::OTHER_PASSWORD,
                      "\nXML/config cannot be opened: wrong password.\n"},
        PASSWORD_CASE{"ConfigUnderAnotherPasswordThatOneEntryPasses", "XML/config",
                      ARCHIVE_CHANGE::OTHER_PASSWORD_ONE_PASSING,
                      "\nXML/config cannot be opened: wrong password.\n"},
        PASSWORD_CASE{"TrophyShelfDamaged", "data/trophies", ARCHIVE_CHANGE::SHELF_DAMAGED, nullptr}),
    [](const ::testing::TestParamInfo<PASSWORD_CASE>& param) { return std::string(param.param.name); });
