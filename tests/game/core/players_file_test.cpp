/*
 * Puts the players file through saving, loading, repair and locking against a real folder, with
 * real child processes where a lock, a limit or another user is needed. A start of the game is
 * played as LockPlayersFile, then EnsurePlayersFile, which leaves a usable file made from what is
 * there, the backup or a template, and then a PLAYER_PROFILE that loads one player and saves back
 * into the same file. The thread through the tests is that progress is not lost: a save replaces
 * the file as a whole and keeps the previous one beside it, and an unusable file is moved aside
 * rather than removed. Problems come out twice, as text on stderr and through the global alert
 * hook, so each test that sets the hook lets it go before its captured variables die.
 */
#include "core/players_file.h"
#include "core/player_profile.h"
#include "core/save_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Read as bytes, so that comparisons are exact. A file that is missing or cannot be opened gives
// an empty string, not an error, so a check against known content also proves that the file is
// there.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the folders on the way and replaces what was in the file. The stream closes at the end of
// its statement, so the text is on disk when the function returns.
void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// It has no player, so a file made from it alone loads as a profile without a name. The ranks are
// there to see whether a save keeps elements it does not own, and the second pack has an empty
// gc_id to see that it is left out.
const char* kTemplate =
    "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"\"/>\n<packs gc_id=\"group\">"
    "<pack id=\"1\" name=\"One\" rank=\"Candidate\" gc_id=\"g.one\"/><pack id=\"2\" gc_id=\"\"/></packs>\n"
    "<ranks><rank title=\"Candidate\" xp=\"0\"/></ranks>\n";

class PlayersFileTest : public ::testing::Test {
protected:
    // Only the path is built. Neither the folders nor the file exist yet, and each test decides
    // what stands there first.
    void SetUp() override { m_path = (m_dir / "Korvane" / "Mahjong" / "player.xml").string(); }
    // Both hooks are global and may hold lambdas over a test's local variables, so they are
    // cleared even when an assertion has left the test early.
    void TearDown() override {
        g_save_before_rename = nullptr;
        g_players_file_alert = nullptr;
    }

    // Matches the names that start with the prefix, as what follows it differs from file to file.
    // The folder must exist, or the iterator throws, and the order of the result is that of the
    // directory, so tests with several files only count them.
    std::vector<fs::path> Aside() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(fs::path(m_path).parent_path())) {
            if (e.path().filename().string().rfind("player.xml.bad-", 0) == 0) found.push_back(e.path());
        }
        return found;
    }

    // Writes `content` as the players file and checks that `writer`'s save is refused with
    // `message` on stderr and leaves the file as it was.
    void ExpectSaveRefused(PLAYER_PROFILE& writer, const std::string& content, const std::string& message) {
        WriteText(m_path, content);
        // A save is refused on what the file holds now, so the profile itself may be sound; the
        // last check makes sure that not one byte was changed on the way.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writer.Save(m_path));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(message), std::string::npos) << err;
        EXPECT_EQ(ReadText(m_path), content);
    }

    kov_test::TEMP_FOLDER m_folder{"players"};
    const fs::path m_dir = m_folder / "players";  // not there yet: the save makes it
    std::string m_path;
};

// Fills the profile with values that differ from each other and, where it can, from what a fresh
// one would hold, so that a field not saved, or saved under a neighbour's name, shows when it is
// read back.
PLAYER_PROFILE FullProfile() {
    PLAYER_PROFILE p;
    p.Reset(L"Zoë");
    p.m_totalscore = 2000000123;
    p.m_money = 16777217;  // not exact in a float
    p.m_xp = 42.5f;
    p.m_rank = 3;
    p.m_totaltilesremoved = 812;
    p.m_totalbonusused = 7;
    p.m_ability_slots = 2;
    p.m_bonus_slots = 3;
    p.m_lastpack = 4;
    p.m_lastlevel = 17;
    p.m_sound_volume = 0.25f;
    p.m_music_volume = 0.75f;
    p.m_custom_cursor = 0;
    p.m_full_screen = 0;
    p.m_seen_start_comics = 1;
    p.m_seen_end_comics = 1;
    p.m_tutorial_show = 0;
    p.m_do_tiles_shadowing = 1;
    p.m_tileset = "3";
    p.m_count_change_title = 5;
    p.m_bonuses = {{1, 15, 15, 0, 0}, {2, 6, 6, 3, 1}, {3, 4, 4, 0, 0}, {4, 8, 8, 2, 1}};
    p.m_abilities = {{1, 1, 0}, {2, 0, 1}, {3, 2, 1}, {4, 0, 0}};
    p.m_bonus_slot = {2, 4, 0};
    p.m_ability_slot = {3, 0, 1};
    p.m_pack_unlocked = {1, 1, 0, 1, 0, 0};
    p.m_trophies = {3, 7, 26};
    p.m_level_results[0][0] = 3;
    p.m_level_results[1][14] = 2;
    p.m_level_results[5][19] = 1;
    // The first score is above the largest signed 32-bit number, so it would come back negative or
    // clamped if it passed through a signed type.
    p.m_levels_info = {{1, 1, 4000000000u}, {2, 15, 1234}};
    p.m_sessionscount = 9;
    return p;
}

TEST_F(PlayersFileTest, FullProfileReadsBackAsItWasSaved) {
    testing::internal::CaptureStderr();
    // With neither a file nor a template there is nothing to start from: the call fails and names
    // the template it lacks. The same call with the template then makes the file and its folders.
    EXPECT_FALSE(EnsurePlayersFile(m_path, nullptr));  // no template, nothing made
    EXPECT_NE(testing::internal::GetCapturedStderr().find("default_player.xml"), std::string::npos);
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    ASSERT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    PLAYER_PROFILE saved = FullProfile();
    ASSERT_TRUE(saved.Save(m_path));
    // An empty name asks for the player named in lastplayer, which the save has just set.
    PLAYER_PROFILE back(m_path, L"");  // the last player
    EXPECT_EQ(back.m_name, L"Zoë");
    EXPECT_EQ(back.m_file, m_path);
    EXPECT_EQ(back.m_totalscore, saved.m_totalscore);
    EXPECT_EQ(back.m_money, saved.m_money);
    EXPECT_EQ(back.m_xp, saved.m_xp);
    EXPECT_EQ(back.m_rank, saved.m_rank);
    EXPECT_EQ(back.m_totaltilesremoved, saved.m_totaltilesremoved);
    EXPECT_EQ(back.m_totalbonusused, saved.m_totalbonusused);
    EXPECT_EQ(back.m_ability_slots, saved.m_ability_slots);
    EXPECT_EQ(back.m_bonus_slots, saved.m_bonus_slots);
    EXPECT_EQ(back.m_lastpack, saved.m_lastpack);
    EXPECT_EQ(back.m_lastlevel, saved.m_lastlevel);
    EXPECT_EQ(back.m_sound_volume, saved.m_sound_volume);
    EXPECT_EQ(back.m_music_volume, saved.m_music_volume);
    EXPECT_EQ(back.m_custom_cursor, 0);
    EXPECT_EQ(back.m_full_screen, 0);
    EXPECT_EQ(back.m_seen_start_comics, 1);
    EXPECT_EQ(back.m_seen_end_comics, 1);
    EXPECT_EQ(back.m_tutorial_show, 0);
    EXPECT_EQ(back.m_do_tiles_shadowing, 1);
    EXPECT_EQ(back.m_tileset, "3");
    EXPECT_EQ(back.m_count_change_title, 5);
    ASSERT_EQ(back.m_bonuses.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.m_bonuses[i].id, saved.m_bonuses[i].id);
        EXPECT_EQ(back.m_bonuses[i].recover, saved.m_bonuses[i].recover);
        // The charge read back is compared with recover on purpose: a loaded bonus is fully
        // charged, whatever its state was at the save.
        EXPECT_EQ(back.m_bonuses[i].charge, saved.m_bonuses[i].recover);
        EXPECT_EQ(back.m_bonuses[i].impr, saved.m_bonuses[i].impr);
        EXPECT_EQ(back.m_bonuses[i].set, saved.m_bonuses[i].set);
        EXPECT_EQ(back.m_abilities[i].impr, saved.m_abilities[i].impr);
        EXPECT_EQ(back.m_abilities[i].set, saved.m_abilities[i].set);
    }
    EXPECT_EQ(back.m_bonus_slot, saved.m_bonus_slot);
    EXPECT_EQ(back.m_ability_slot, saved.m_ability_slot);
    EXPECT_EQ(back.m_pack_unlocked, saved.m_pack_unlocked);
    EXPECT_EQ(back.m_trophies, saved.m_trophies);
    EXPECT_EQ(back.m_level_results, saved.m_level_results);
    ASSERT_EQ(back.m_levels_info.size(), 2u);
    EXPECT_EQ(back.GetMaxScore(1, 1), 4000000000u);
    EXPECT_EQ(back.GetMaxScore(2, 15), 1234u);
    EXPECT_EQ(back.m_sessionscount, 9);
    EXPECT_EQ(back.m_gc_id, "group");
    // The second pack of the template has an empty gc_id and so gets no entry in the map.
    EXPECT_EQ(back.m_pack_gc_ids, (std::map<i32, std::string>{{1, "g.one"}}));
    // The template's other elements survive, and the file is tab indented with a declaration.
    const std::string text = ReadText(m_path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0u);
    EXPECT_NE(text.find("<ranks>"), std::string::npos);
    EXPECT_NE(text.find("\n\t<"), std::string::npos);
    // The attribute's name joins the pack and the level, both counted from 1, so
    // m_level_results[1][14] is pack 2, level 15, which gives lvl215.
    EXPECT_NE(text.find("lvl215=\"2\""), std::string::npos);
}

TEST_F(PlayersFileTest, SaveInterruptedBeforeTheRenameLeavesTheOldFile) {
    PLAYER_PROFILE p = FullProfile();
    // No template is used here, so the folder is made by hand and the first save creates the file
    // from nothing.
    fs::create_directories(fs::path(m_path).parent_path());
    ASSERT_TRUE(p.Save(m_path));
    const std::string before = ReadText(m_path);
    p.m_money = 1;
    // The hook runs when the new content is written but not yet in place; returning false stops
    // the save there, as if the game had been ended at that moment.
    g_save_before_rename = [] { return false; };
    testing::internal::CaptureStderr();
    // Save without a path goes to the file of the earlier save.
    EXPECT_FALSE(p.Save());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not saved"), std::string::npos);
    EXPECT_EQ(ReadText(m_path), before);
    // A save that gives up has to take its temporary file with it, or each failure would leave
    // another one in the folder.
    for (const auto& e : fs::directory_iterator(fs::path(m_path).parent_path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
    g_save_before_rename = nullptr;
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(ReadText(m_path + ".bak"), before);  // the previous file is kept beside it
    EXPECT_EQ(PLAYER_PROFILE(m_path, L"Zoë").m_money, 1);
}

TEST_F(PlayersFileTest, DamagedFileIsMovedAsideReportedAndNeverWrittenOver) {
    const std::string damaged = "<player name=\"Anna\" money=\"900\"><bonuses";
    PLAYER_PROFILE writer;
    writer.Reset(L"Anna");
    // First a profile that never read this file tries to save over it. The save does not move the
    // file aside either, so it is still in place for the load below.
    ExpectSaveRefused(writer, damaged, "does not parse");

    testing::internal::CaptureStderr();
    // Loading is what moves the file aside. The profile then stays empty, without a name, even
    // though the name Anna can be made out in the damaged text.
    PLAYER_PROFILE p(m_path, L"Anna");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
    EXPECT_EQ(p.m_name, L"");
    EXPECT_EQ(p.m_money, 0);
    const std::vector<fs::path> aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), damaged);
    EXPECT_FALSE(fs::exists(m_path));

    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    // A second damaged file at the same path: it must get a name of its own, so that the first one
    // kept is not written over and two are found below.
    WriteText(m_path, "garbage again");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Aside().size(), 2u);
    EXPECT_NE(ReadText(m_path).find("<ranks>"), std::string::npos);
}

// A file that cannot serve as the players file is never removed: it is kept aside, a good
// previous save takes its place (and stays as it was), else the template does.
TEST_F(PlayersFileTest, UnusableFileIsKeptAsideAndTheGoodBackupOrTheTemplateTakesItsPlace) {
    pugi::xml_document tmpl;
    // The template gets a player of its own here, so the name loaded at the end tells where the
    // file came from: Tess is the template, Bea the backup.
    ASSERT_TRUE(tmpl.load_string((std::string(kTemplate) + "<player name=\"Tess\"/>").c_str()));
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += "<a>";
    for (int i = 0; i < 100000; ++i) nested += "</a>";
    const std::string good_backup = "<lastplayer lpname=\"Bea\"/><player name=\"Bea\" money=\"77\"/>";
    // This one parses and holds a player with 78, one more than the backup has. It is refused for
    // its depth alone, and the amounts tell the two apart.
    std::string deep_player = "<lastplayer lpname=\"Bea\"/><packs/><player name=\"Bea\" money=\"78\">";
    for (int i = 0; i < 20000; ++i) deep_player += "<a>";
    for (int i = 0; i < 20000; ++i) deep_player += "</a>";
    deep_player += "</player>";
    const struct {
        const char* name;
        std::string before;
        const char* backup;  // null: none
        const wchar_t* player;
        // The problem the player is told of, exactly one per case: either the file was set aside
        // and the template used, or the backup took its place.
        PLAYERS_FILE_PROBLEM told;
    } cases[] = {
        {"no player and no packs", "<lastplayer lpname=\"x\"/><ranks/>", nullptr, L"Tess",
         PLAYERS_FILE_SET_ASIDE},
        {"players wrapped in another root", "<root><player name=\"Ann\" money=\"5\"/></root>", nullptr,
         L"Tess", PLAYERS_FILE_SET_ASIDE},
        {"nested 100000 deep", nested, nullptr, L"Tess", PLAYERS_FILE_SET_ASIDE},
        {"a good player with 20000 elements nested in it", deep_player, good_backup.c_str(), L"Bea",
         PLAYERS_FILE_FROM_BACKUP},
        {"does not parse, good backup", "<player name=\"Bea\" money=\"9", good_backup.c_str(), L"Bea",
         PLAYERS_FILE_FROM_BACKUP},
        {"no player, good backup", "<packs/>", good_backup.c_str(), L"Bea", PLAYERS_FILE_FROM_BACKUP},
        {"does not parse, backup damaged too", "<player", "<player name=", L"Tess", PLAYERS_FILE_SET_ASIDE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a folder, so a backup or a file set aside by the case before
        // cannot be mistaken for its own.
        fs::remove_all(m_dir);
        WriteText(m_path, c.before);
        if (c.backup != nullptr) WriteText(m_path + ".bak", c.backup);
        std::vector<PLAYERS_FILE_PROBLEM> told;
        g_players_file_alert = [&told](PLAYERS_FILE_PROBLEM problem, const std::string&) {
            told.push_back(problem);
        };
        testing::internal::CaptureStderr();
        EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("kept as"), std::string::npos);
        g_players_file_alert = nullptr;
        // The whole list is compared, so the player must be told once and not again for each step
        // of the repair.
        EXPECT_EQ(told, std::vector<PLAYERS_FILE_PROBLEM>{c.told});
        const std::vector<fs::path> aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), c.before);
        PLAYER_PROFILE p(m_path, L"");
        EXPECT_EQ(p.m_name, c.player);
        if (c.backup == nullptr) continue;
        // The backup must survive the repair even when it is damaged too, as it may be the last
        // trace of someone's progress.
        EXPECT_EQ(ReadText(m_path + ".bak"), c.backup);  // never replaced by the template
        // A save keeps the file it replaces as the backup. That file was itself restored from the
        // backup, so 77 must still be there and the damaged file's content must not have taken its
        // place.
        ASSERT_TRUE(p.Save());
        if (c.told == PLAYERS_FILE_FROM_BACKUP) {
            EXPECT_EQ(PLAYER_PROFILE(m_path + ".bak", L"").m_money, 77);
        }
    }
    // A missing file with a good previous save: that save is loaded and kept as it was.
    fs::remove_all(m_dir);
    // Only the backup exists now. This is told as a restored file, not as one set aside, since
    // there was no bad file to keep.
    WriteText(m_path + ".bak", good_backup);
    std::vector<PLAYERS_FILE_PROBLEM> told;
    g_players_file_alert = [&told](PLAYERS_FILE_PROBLEM problem, const std::string&) {
        told.push_back(problem);
    };
    testing::internal::CaptureStderr();
    EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    testing::internal::GetCapturedStderr();
    g_players_file_alert = nullptr;
    EXPECT_EQ(told, std::vector<PLAYERS_FILE_PROBLEM>{PLAYERS_FILE_RESTORED});
    EXPECT_EQ(PLAYER_PROFILE(m_path, L"").m_money, 77);
    EXPECT_EQ(ReadText(m_path + ".bak"), good_backup);
    // A file with players is used as it is, again and again.
    PLAYER_PROFILE p;
    p.Reset(L"Uma");
    ASSERT_TRUE(p.Save(m_path));
    const std::string with_players = ReadText(m_path);
    // Run on a sound file, the call changes nothing, not even the formatting, so it can be made at
    // each start.
    EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    EXPECT_EQ(ReadText(m_path), with_players);
}

TEST_F(PlayersFileTest, OnlyOurOwnStaleTemporaryFilesAreRemoved) {
    const fs::path folder = fs::path(m_path).parent_path();
    // A temporary name is recognised by exactly six characters after the dash. AbC123 and zzzzzz
    // fit and are removed; toolong1 has eight, the next has none, and the third belongs to another
    // file, so those stay.
    const char* stale[] = {"player.xml.tmp-AbC123", "player.xml.tmp-zzzzzz"};
    const char* kept[] = {"player.xml.tmp-toolong1", "player.xml.tmp-", "other.xml.tmp-ABCDEF",
                          "player.xml.bak"};
    for (const char* name : stale) WriteText(folder / name, "<player");
    for (const char* name : kept) WriteText(folder / name, "<player");
    testing::internal::CaptureStderr();
    RemoveStaleTempFiles(m_path);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cut short"), std::string::npos);
    for (const char* name : stale) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// Names in a folder, sorted.
std::vector<std::string> Listing(const fs::path& folder) {
    // Sorted because a directory gives its names in no fixed order, while the tests compare the
    // whole list.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// player.xml as a link: what it points at is read, never written, and nothing is made beside it.
TEST_F(PlayersFileTest, ALinkIsReadThroughButNothingIsWrittenWhereItPoints) {
    const fs::path elsewhere = m_dir / "elsewhere";
    const fs::path folder = fs::path(m_path).parent_path();
    const std::string ida = "<lastplayer lpname=\"Ida\"/><packs/><player name=\"Ida\" money=\"3\"/>";
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    // NOTHING is a link whose target does not exist, which counts as a file not made yet; a fifo
    // or a folder at its end can never serve as the players file.
    enum TARGET { A_FILE, A_FIFO, A_FOLDER, NOTHING };
    const struct {
        const char* name;
        TARGET target;
    } cases[] = {{"a file", A_FILE}, {"a fifo", A_FIFO}, {"a folder", A_FOLDER}, {"nothing", NOTHING}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(elsewhere);
        fs::create_directories(folder);
        const fs::path target = elsewhere / "progress.xml";
        if (c.target == A_FILE) WriteText(target, ida);
        if (c.target == A_FIFO) {
            ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
        }
        if (c.target == A_FOLDER) fs::create_directories(target);
        // The target is made first, but a link may be created without one, and the case NOTHING
        // relies on that.
        fs::create_symlink(target, m_path);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(LockPlayersFile(m_path));
        // With a usable target the start and the save both succeed, and with the others both fail.
        // The lock is obtained in each case, as its result says nothing about the file itself.
        const bool usable = c.target == A_FILE || c.target == NOTHING;
        EXPECT_EQ(EnsurePlayersFile(m_path, &tmpl), usable);
        PLAYER_PROFILE p(m_path, L"");
        // Set by hand because the cases without a readable player load an empty profile, and a
        // profile without a name is not saved at all; the failure must come from the target.
        p.m_name = L"Ida";
        p.m_money = 40;
        EXPECT_EQ(p.Save(m_path), usable);
        const std::string err = testing::internal::GetCapturedStderr();
        if (!usable) {
            EXPECT_NE(err.find("not a file"), std::string::npos) << err;
        }
        // The folder behind the link is listed in full, so a lock, backup or temporary file made
        // there by mistake shows, and so does a target created through the dangling link.
        const std::vector<std::string> beside =
            c.target == NOTHING ? std::vector<std::string>{} : std::vector<std::string>{"progress.xml"};
        EXPECT_EQ(Listing(elsewhere), beside) << "nothing made beside it\n" << err;
        if (c.target == A_FILE) {
            EXPECT_EQ(ReadText(target), ida) << "what it points at is never written";
        }
        if (!usable) {
            EXPECT_EQ(Listing(folder), std::vector<std::string>{"player.xml"})
                << "no lock, no temporary file";
            EXPECT_TRUE(fs::is_symlink(m_path));
            continue;
        }
        // The progress goes on in the data folder, the link's place taken by the file.
        EXPECT_FALSE(fs::is_symlink(m_path));
        // Read by name from the path itself: 40 stands there now as a plain file, while the file
        // once linked to still has 3.
        EXPECT_EQ(PLAYER_PROFILE(m_path, L"Ida").m_money, 40);
        if (c.target == A_FILE) {
            EXPECT_TRUE(fs::exists(m_path + ".lock"));
            // The backup is a real file with the old content, not the old link moved to another
            // name, which would let a later write reach the target.
            EXPECT_EQ(PLAYER_PROFILE(m_path + ".bak", L"Ida").m_money, 3);
        }
        EXPECT_FALSE(fs::is_symlink(m_path + ".bak"));
    }
}

// Runs `body` in a child process and returns its wait status.
template <typename BODY>
int InChild(BODY body) {
    // The child leaves through _exit, which runs no destructors and no exit handlers, so the
    // clean-up of the fixture stays with the parent. A failed expectation in the child is not seen
    // by the parent; only the number that the body returns reaches it, as the exit code.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The ordinary user a test plays where the superuser would read and write anywhere.
constexpr uid_t kOrdinaryUser = 65534;

// Makes this (child) process that user when it is the superuser; false when it cannot.
bool BecomeAnOrdinaryUser() {
    // A process that is not the superuser already is an ordinary user. Otherwise the order
    // matters: the extra groups and the group go first, since after setuid the process no longer
    // has the right to change them.
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(kOrdinaryUser) == 0 && ::setuid(kOrdinaryUser) == 0);
}

// Gives `tree` to that user, so its files are the user's own; nothing to do for an ordinary user.
void GiveToTheOrdinaryUser(const fs::path& tree) {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(tree.c_str(), kOrdinaryUser, kOrdinaryUser), 0) << tree;
    // lchown changes a link itself and not what it points at, so nothing outside the tree can be
    // given away. The walk does not include the tree's own folder, which is why that one is done
    // before.
    for (const auto& e : fs::recursive_directory_iterator(tree))
        ASSERT_EQ(::lchown(e.path().c_str(), kOrdinaryUser, kOrdinaryUser), 0) << e.path();
}

TEST_F(PlayersFileTest, AFileSizeLimitMakesTheSaveFailAndKeepsTheOldFile) {
    PLAYER_PROFILE p = FullProfile();
    fs::create_directories(fs::path(m_path).parent_path());
    ASSERT_TRUE(p.Save(m_path));
    const std::string before = ReadText(m_path);
    // The limit holds for a whole process and cannot safely be undone here, so it is set in a
    // child only. The child changes its own copy of the profile, and the parent compares the file
    // afterwards.
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);  // as a process starts
        // 256 bytes are far less than the full profile takes, so the write fails in the middle.
        // Going over the limit also raises SIGXFSZ, whose default action ends the process, so the
        // save must withstand the signal as well as the failed write.
        const rlimit limit{256, 256};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        p.m_money = 5;
        testing::internal::CaptureStderr();
        const bool saved = p.Save();
        const bool told = testing::internal::GetCapturedStderr().find("not saved") != std::string::npos;
        return !saved && told ? 0 : 1;
    });
    // A child ended by the signal would not have exited by itself, and this tells that apart from
    // a save that merely gave the wrong answer.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(m_path), before);
}

TEST_F(PlayersFileTest, ASecondCopyCannotTakeTheLockUntilTheFirstDies) {
    // The pipe puts the two processes in order: the parent waits in read until the child has tried
    // for the lock and sent its answer, so no delay has to be guessed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    // The first copy must be a process of its own, because the process that holds the lock may ask
    // for it again and get it, as the end of the test shows.
    if (first == 0) {
        const char ok = LockPlayersFile(m_path) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();  // holds the lock until killed
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    std::vector<PLAYERS_FILE_PROBLEM> told;
    g_players_file_alert = [&told](PLAYERS_FILE_PROBLEM problem, const std::string&) {
        told.push_back(problem);
    };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LockPlayersFile(m_path));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("another copy"), std::string::npos);
    // The player is told that the file is in use, which is different from the case where no lock
    // could be made at all.
    EXPECT_EQ(told, std::vector<PLAYERS_FILE_PROBLEM>{PLAYERS_FILE_IN_USE});
    ::kill(first, SIGKILL);  // a copy that dies gives the lock back
    ::waitpid(first, nullptr, 0);
    // After waitpid the first process is surely gone, and the lock with it, although it had no
    // chance to tidy up. The lock file may remain, but a file left behind does not count as a
    // lock.
    EXPECT_TRUE(LockPlayersFile(m_path));
    EXPECT_TRUE(LockPlayersFile(m_path));  // the holder may ask again
    g_players_file_alert = nullptr;
    ::close(ready[0]);
    ::close(ready[1]);
}

// Two copies started on two paths to one data folder, or to one players file through a link to
// it, whichever starts first: the second is refused as on one path. A copy on a link to the file
// makes nothing beside the file it points at.
TEST_F(PlayersFileTest, TwoPathsToOneDataFolderShareOneLock) {
    const fs::path folder = fs::path(m_path).parent_path();
    const struct {
        const char* name;
        // False tests a start before any players file exists, when the two paths can be matched by
        // their folders only.
        bool file_exists;
        fs::path link;  // made to point at `target`
        fs::path target;
        fs::path other;   // the second copy's path
        bool link_first;  // the first copy runs on `other`
        // Whether the second copy must be refused. It is true in each case here, and both the
        // result and the message below are derived from it.
        bool shared;
    } cases[] = {
        {"a link to its folder", true, m_dir / "b", folder, m_dir / "b" / "player.xml", false, true},
        {"the folder link's copy first", true, m_dir / "b", folder, m_dir / "b" / "player.xml", true, true},
        {"a relative link to its folder", false, m_dir / "b", "Korvane/Mahjong", m_dir / "b" / "player.xml",
         false, true},
        {"a link to the file", true, m_dir / "c" / "player.xml", m_path, m_dir / "c" / "player.xml", false,
         true},
        {"the file link's copy first", true, m_dir / "c" / "player.xml", m_path, m_dir / "c" / "player.xml",
         true, true},
        {"a relative link to the file, its copy first", true, m_dir / "c" / "player.xml",
         "../Korvane/Mahjong/player.xml", m_dir / "c" / "player.xml", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(folder);
        // Both parents must exist before the link is made. For a link to the folder this is the
        // test's own folder, for a link to the file a second data folder.
        fs::create_directories(c.link.parent_path());
        if (c.file_exists) WriteText(m_path, "<player name=\"Ada\"/>");
        // The target is stored as it is written, so the relative ones are resolved from the folder
        // that holds the link and not from where the test runs.
        fs::create_symlink(c.target, c.link);
        // The same pair of paths is tried in both orders, because a rule that looks only at the
        // second copy's link would miss a first copy that came through it.
        const std::string first = c.link_first ? c.other.string() : m_path;
        const std::string second = c.link_first ? m_path : c.other.string();
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            const char ok = LockPlayersFile(first) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            ::pause();
            ::_exit(0);
        }
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        // The copy that runs on a link to the file must not put its lock next to the target. Even
        // so, the second copy, started on the target itself, has to find out that the file is
        // taken.
        if (c.link_first && c.link.filename() == "player.xml") {
            EXPECT_EQ(Listing(folder), std::vector<std::string>{"player.xml"}) << "nothing beside the target";
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(LockPlayersFile(second), !c.shared);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("another copy") != std::string::npos, c.shared);
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        // Locking only looks through the link; it is a save that puts a file in its place, and
        // none is made here.
        EXPECT_TRUE(fs::is_symlink(c.link)) << "the link is left as it was";
    }
}

// Opening a fifo to read waits until someone writes to it, so a plain open would make the test
// hang here instead of failing. The kind of the thing has to be known before it is opened for
// reading, and neither kind may be moved aside like a damaged file.
TEST_F(PlayersFileTest, AFifoOrAFolderInItsPlaceIsNeverWaitedOnNorReplaced) {
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        fs::remove_all(m_dir);
        fs::create_directories(fs::path(m_path).parent_path());
        if (fifo) {
            ASSERT_EQ(::mkfifo(m_path.c_str(), 0644), 0);
        } else {
            fs::create_directories(m_path);
        }
        pugi::xml_document doc;
        // Neither is a players file, so the reader reports it as missing, not as damaged; damaged
        // would have it moved aside.
        EXPECT_EQ(ReadPlayersFile(m_path, doc), PLAYERS_FILE_MISSING);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(EnsurePlayersFile(m_path, &tmpl));
        PLAYER_PROFILE p(m_path, L"");
        EXPECT_EQ(p.m_name, L"");
        // The profile gets a name, as without one the save would be refused for that reason and
        // say nothing about the fifo or folder.
        p.Reset(L"Jo");
        EXPECT_FALSE(p.Save(m_path));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not a file"), std::string::npos);
        // Checked with the same flag both ways, so what was there must still be there and must
        // still be of the same kind.
        EXPECT_EQ(fs::is_fifo(m_path), fifo);
        EXPECT_EQ(fs::is_directory(m_path), !fifo);
    }
}

TEST_F(PlayersFileTest, PlayersBeyondTheLimitAndLongNamesAreLeftOutButKeptInACopy) {
    // The letter takes two bytes in UTF-8, so a name cut by bytes instead of characters would come
    // out at half the length, or end inside a letter.
    const std::wstring long_name(1000000, L'\u00e9');
    std::string text = "<lastplayer lpname=\"" + pugi::as_utf8(long_name) + "\"/>";
    text += "<player name=\"" + pugi::as_utf8(long_name) + "\" money=\"12\"/>";
    for (int i = 0; i < 200000; ++i) text += "<player name=\"p" + std::to_string(i) + "\"/>";
    WriteText(m_path, text);
    pugi::xml_document doc;
    // The reader itself already cuts the names and drops the surplus players from the document,
    // while the file on disk stays as it is.
    ASSERT_EQ(ReadPlayersFile(m_path, doc), PLAYERS_FILE_READ);
    std::vector<std::string> names;
    for (pugi::xml_node n = doc.child("player"); n; n = n.next_sibling("player"))
        names.push_back(n.attribute("name").value());
    const std::string cut = pugi::as_utf8(long_name.substr(0, PLAYER_NAME_LIMIT));
    // Five players are kept: the one with the long name, who is also the last player, and the
    // first four of the others.
    EXPECT_EQ(names, (std::vector<std::string>{cut, "p0", "p1", "p2", "p3"}));
    PLAYER_PROFILE p(m_path, L"");
    EXPECT_EQ(p.m_name, long_name.substr(0, PLAYER_NAME_LIMIT));
    EXPECT_EQ(p.m_money, 12);

    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    testing::internal::CaptureStderr();
    // Now the file on disk is cut down too, and since players are lost from it, the full text is
    // set aside first.
    EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    testing::internal::GetCapturedStderr();
    const std::vector<fs::path> aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), text);  // every player of the file is still there
    // The small size shows that the text of a million characters is gone from lastplayer as well
    // as from the player's name.
    EXPECT_LT(ReadText(m_path).size(), 1000u);
    EXPECT_EQ(PLAYER_PROFILE(m_path, L"").m_name, p.m_name);
}

TEST_F(PlayersFileTest, SumsStopAtTheirMaximumAndReadBackTheSame) {
    PLAYER_PROFILE p;
    p.Reset(L"Max");
    // The score of 17 goes to both sums. Money has room for 8 and the total for 1, so both must
    // stop at the maximum, where a plain addition would overflow a signed number.
    p.m_money = PROFILE_COUNT_MAX - 8;
    p.m_totalscore = PROFILE_COUNT_MAX - 1;
    p.AddScore(17);
    EXPECT_EQ(p.m_money, PROFILE_COUNT_MAX);
    EXPECT_EQ(p.m_totalscore, PROFILE_COUNT_MAX);
    // The largest possible addition to a full sum: a check made after the addition would come too
    // late.
    p.AddScore(PROFILE_COUNT_MAX);
    EXPECT_EQ(p.m_money, PROFILE_COUNT_MAX);
    // One below the maximum plus 3 has to end exactly on the maximum.
    p.m_xp = PROFILE_XP_MAX - 1.0f;
    p.AddXp(3.0f);
    EXPECT_EQ(p.m_xp, PROFILE_XP_MAX);
    p.m_totaltilesremoved = PROFILE_COUNT_MAX;
    p.m_totalbonusused = PROFILE_COUNT_MAX;
    p.m_count_change_title = PROFILE_COUNT_MAX;
    // The counters only go up by one, so a counter that already stands at the maximum is the one
    // case in which they could overflow.
    p.CountTileRemoved();
    p.CountBonusUsed();
    p.CountTileSetChange();
    EXPECT_EQ(p.m_totaltilesremoved, PROFILE_COUNT_MAX);
    EXPECT_EQ(p.m_totalbonusused, PROFILE_COUNT_MAX);
    EXPECT_EQ(p.m_count_change_title, PROFILE_COUNT_MAX);
    fs::create_directories(fs::path(m_path).parent_path());
    ASSERT_TRUE(p.Save(m_path));
    const PLAYER_PROFILE back(m_path, L"Max");
    EXPECT_EQ(back.m_money, PROFILE_COUNT_MAX);
    EXPECT_EQ(back.m_totalscore, PROFILE_COUNT_MAX);
    EXPECT_EQ(back.m_xp, PROFILE_XP_MAX);
    EXPECT_EQ(back.m_totaltilesremoved, PROFILE_COUNT_MAX);
    EXPECT_EQ(back.m_totalbonusused, PROFILE_COUNT_MAX);
    EXPECT_EQ(back.m_count_change_title, PROFILE_COUNT_MAX);
    // Values beyond the maximum in the file are read as the maximum.
    WriteText(m_path,
              "<player name=\"Big\" money=\"9e99\" totalscore=\"4294967296\" XP=\"1e30\" "
              "totaltilesremoved=\"99999999999\" totalbonusused=\"3000000000\" "
              "count_change_title=\"2147483648\"/>");
    // Each text breaks in its own way if it is merely cast: 4294967296 is 2 to the power 32 and
    // would be cut to 0 in 32 bits, 2147483648 is one above the largest signed number, and 9e99
    // fits no integer at all.
    const PLAYER_PROFILE big(m_path, L"Big");
    EXPECT_EQ(big.m_money, PROFILE_COUNT_MAX);
    EXPECT_EQ(big.m_totalscore, PROFILE_COUNT_MAX);
    EXPECT_EQ(big.m_xp, PROFILE_XP_MAX);
    EXPECT_EQ(big.m_totaltilesremoved, PROFILE_COUNT_MAX);
    EXPECT_EQ(big.m_totalbonusused, PROFILE_COUNT_MAX);
    EXPECT_EQ(big.m_count_change_title, PROFILE_COUNT_MAX);
}

TEST_F(PlayersFileTest, SaveKeepsOneElementPerNameAndMovesItLast) {
    // Anna stands twice in the file, before and after Bert, so the test shows which one is read
    // and what a save does with the other.
    WriteText(
        m_path,
        "<lastplayer lpname=\"Bert\"/><player name=\"Anna\" money=\"1\"/><player name=\"Bert\" money=\"2\"/>"
        "<player name=\"Anna\" money=\"3\"/>");
    PLAYER_PROFILE anna(m_path, L"Anna");
    EXPECT_EQ(anna.m_money, 1);  // the first of that name
    anna.m_money = 50;
    // The save takes out both elements called Anna and adds one at the end. If only the first were
    // replaced, the old amount of 3 would remain and could be loaded later.
    ASSERT_TRUE(anna.Save());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(m_path.c_str()));
    std::vector<std::string> names;
    for (pugi::xml_node n = doc.child("player"); n; n = n.next_sibling("player"))
        names.push_back(n.attribute("name").value());
    EXPECT_EQ(names, (std::vector<std::string>{"Bert", "Anna"}));
    // A save makes its player the last player, so the next start with an empty name loads Anna and
    // no longer Bert.
    EXPECT_STREQ(doc.child("lastplayer").attribute("lpname").value(), "Anna");
    EXPECT_EQ(PLAYER_PROFILE(m_path, L"Anna").m_money, 50);
    EXPECT_EQ(PLAYER_PROFILE(m_path, L"Nobody").m_name, L"Bert");  // unknown name: the first player
}

TEST_F(PlayersFileTest, APlayerWhoseNameWasReadCutIsSavedIntoTheirOwnElement) {
    // The name is five characters above the limit, so the profile carries a shorter name than the
    // one in the file.
    const std::string long_name(PLAYER_NAME_LIMIT + 5, 'x');
    WriteText(m_path,
              "<lastplayer lpname=\"" + long_name + "\"/><player name=\"" + long_name + "\" money=\"12\"/>");
    PLAYER_PROFILE p(m_path, L"");
    ASSERT_EQ(p.m_money, 12);
    p.m_money = 50;
    ASSERT_TRUE(p.Save());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(m_path.c_str()));
    std::size_t players = 0;
    // The save has to find the element although its name in the file is longer than the profile's.
    // A plain comparison would miss it and add a second player, and the old one would stay with
    // 12.
    for (pugi::xml_node n = doc.child("player"); n; n = n.next_sibling("player")) ++players;
    EXPECT_EQ(players, 1u);
    EXPECT_EQ(PLAYER_PROFILE(m_path, p.m_name).m_money, 50);
}

TEST_F(PlayersFileTest, NewPlayerSavedAfterAnotherHasNoBestScores) {
    PLAYER_PROFILE p = FullProfile();
    fs::create_directories(fs::path(m_path).parent_path());
    ASSERT_TRUE(p.Save(m_path));
    // The same object is used again for the new player, so whatever Reset failed to clear would be
    // saved under the new name.
    p.Reset(L"Cleo");
    ASSERT_TRUE(p.Save(m_path));
    PLAYER_PROFILE cleo(m_path, L"Cleo");
    // The best scores are kept in a list of their own, so the empty list is checked as well as the
    // 0 that a missing entry gives.
    EXPECT_TRUE(cleo.m_levels_info.empty());
    EXPECT_EQ(cleo.GetMaxScore(1, 1), 0u);
    EXPECT_EQ(cleo.CountCompletedLevels(), 0);
}

TEST_F(PlayersFileTest, ValuesFromTheFileAreReadByTheirRulesAndKeptInRange) {
    // Each attribute breaks a rule of its own, such as a fraction, a number too large, a negative
    // or a wrong word, and one load has to put them all in range without giving up the player.
    WriteText(m_path,
              "<player name=\"Vic\" totalscore=\"12.9\" money=\"3000000000\" XP=\"nan\" rank=\"99\" "
              "ability_slots=\"-4\" bonus_slots=\"7\" lastpack=\"0\" lastlevel=\"500\" sound_volume=\"5\" "
              "music_volume=\"-1\" full_screen=\"yes\" custom_cursor=\"True\" tutorial_show=\"true\">"
              "<bonuses slot1=\"4\" slot2=\"77\" slot3=\"-2\"/><abilities slot2=\"4\"/>"
              "<trophies id5=\"\" id100=\"\" id99=\"\"/><levels lvl11=\"9\" lvl12=\"0\" lvl13=\"2\"/>"
              "<packs id2=\"\" id7=\"\"/><levels_info><level_info pack=\"1\" level=\"1\" MaxScore=\"-5\"/>"
              "<level_info pack=\"1\" level=\"2\" MaxScore=\"99999999999\"/></levels_info></player>");
    PLAYER_PROFILE p(m_path, L"Vic");
    EXPECT_EQ(p.m_totalscore, 12);
    EXPECT_EQ(p.m_money, 2147483647);
    EXPECT_EQ(p.m_xp, 0.0f);
    // An index beyond the last rank becomes the last rank, so it can be used on a table of
    // RANK_COUNT entries.
    EXPECT_EQ(p.m_rank, RANK_COUNT - 1);
    EXPECT_EQ(p.m_ability_slots, 0);
    EXPECT_EQ(p.m_bonus_slots, 3);
    // Packs and levels count from 1, so 0 is raised to 1, and level 500 is lowered to 20, the last
    // one of a pack.
    EXPECT_EQ(p.m_lastpack, 1);
    EXPECT_EQ(p.m_lastlevel, 20);
    EXPECT_EQ(p.m_sound_volume, 1.0f);
    EXPECT_EQ(p.m_music_volume, 0.0f);
    // The words are not all read alike: yes gives 1 for full_screen, while True with a capital
    // gives 0 for custom_cursor and only true in small letters gives 1 for tutorial_show here.
    EXPECT_EQ(p.m_full_screen, 1);
    EXPECT_EQ(p.m_custom_cursor, 0);
    EXPECT_EQ(p.m_tutorial_show, 1);
    // The attribute is missing from the file, so this is the value a profile has without it.
    EXPECT_EQ(p.m_tileset, "2");
    EXPECT_EQ(p.m_bonus_slot, (std::array<i32, 3>{2, 4, 0}));
    EXPECT_EQ(p.m_ability_slot, (std::array<i32, 3>{3, 4, 0}));
    // The id is part of the attribute's name and an empty value is enough. 99 is accepted and 100
    // is not, and the result is in rising order although the file has them mixed.
    EXPECT_EQ(p.m_trophies, (std::vector<i32>{5, 99}));
    // The result 9 is lowered to 3, the best there is, and the 0 of the next level counts as no
    // result, not as a result of zero.
    EXPECT_EQ(p.m_level_results[0][0], 3);
    EXPECT_EQ(p.m_level_results[0][1], NO_RESULT);
    EXPECT_EQ(p.m_level_results[0][2], 2);
    // This is pack 1, level 11, whose attribute would be lvl111. The lvl11 in the file is pack 1,
    // level 1, and must not be taken for it.
    EXPECT_EQ(p.m_level_results[0][10], NO_RESULT);
    // id2 opens the second pack, at index 1; id7 is beyond the six packs and has to be dropped,
    // not written past the end of the array.
    EXPECT_EQ(p.m_pack_unlocked, (std::array<i32, 6>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(p.GetMaxScore(1, 1), 0u);
    // A score is unsigned: -5 becomes 0, and a number too large becomes the largest 32-bit value
    // instead of wrapping.
    EXPECT_EQ(p.GetMaxScore(1, 2), 0xFFFFFFFFu);
}

TEST(PlayersFilePath, FolderNamesMustBeSingleFolders) {
    struct Case {
        const char* company;
        const char* documents;
        const char* path;
    };
    // Each of the two names must be one plain folder name. One that is empty, is two dots or holds
    // a slash of either kind is replaced by the default for its own place, while the other name is
    // kept if it is sound.
    const Case cases[] = {
        {"Acme", "Game", "/data/Acme/Game/player.xml"},   {"../etc", "Game", "/data/Korvane/Game/player.xml"},
        {"Acme", "a/b", "/data/Acme/Mahjong/player.xml"}, {"x\\y", "..", "/data/Korvane/Mahjong/player.xml"},
        {"", "Game", "/data/Korvane/Game/player.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlayersFilePath("/data", c.company, c.documents), c.path);
        testing::internal::GetCapturedStderr();
    }
    testing::internal::CaptureStderr();
    // Without a base folder there is no path at all; the result is empty rather than a path that
    // starts at the names.
    EXPECT_EQ(PlayersFilePath(nullptr, "Acme", "Game"), "");
    testing::internal::GetCapturedStderr();
}

// A save makes the folders that are missing (they may go while the game runs); where one cannot
// be made, it fails and says why.
TEST_F(PlayersFileTest, ASaveMakesItsFoldersOrFailsAndSaysWhy) {
    PLAYER_PROFILE p;
    p.Reset(L"Wen");
    const fs::path missing = m_dir / "no" / "such" / "player.xml";
    EXPECT_TRUE(p.Save(missing.string()));
    EXPECT_EQ(PLAYER_PROFILE(missing.string(), L"Wen").m_name, L"Wen");
    // A plain file stands where a folder would be needed, so the folder below it cannot be made,
    // whoever runs the test.
    WriteText(m_dir / "a file", "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.Save((m_dir / "a file" / "Mahjong" / "player.xml").string()));
    const std::string err = testing::internal::GetCapturedStderr();
    // The message has to name the failed folder; without it, the later failure to open a file in
    // that folder would hide the cause.
    EXPECT_NE(err.find("not saved: cannot create the folder"), std::string::npos) << err;
}

// Players whose names are alike in all the characters a name keeps stay players of their own:
// each is loaded, saved and read back with its own progress.
TEST_F(PlayersFileTest, NamesCutToTheLimitStayTheNamesOfDistinctPlayers) {
    // Exactly as long as the limit, so names built from it differ only in what is cut off, and the
    // name without an addition equals what the others are cut to.
    const std::string a20(PLAYER_NAME_LIMIT, 'a');
    const struct {
        const char* name;
        std::vector<std::string> names;  // in the file's order
        std::string last;                // lastplayer
    } cases[] = {
        {"two long names alike in their first characters", {a20 + "one", a20 + "two"}, a20 + "two"},
        {"a long name cut to a shorter player's name", {a20 + "x", a20}, a20 + "x"},
        {"a short name after the long one", {a20 + "x", "Bo", a20}, "Bo"},
        {"three alike, the last player in the middle", {a20 + "1", a20 + "22", a20 + "333"}, a20 + "22"},
        {"alike in characters beyond one byte",
         {pugi::as_utf8(std::wstring(PLAYER_NAME_LIMIT + 1, L'\u00e9')),
          pugi::as_utf8(std::wstring(PLAYER_NAME_LIMIT + 2, L'\u00e9'))},
         ""},
    };
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        std::string text = "<lastplayer lpname=\"" + c.last + "\"/><packs/>";
        for (size_t i = 0; i < c.names.size(); ++i)
            text += "<player name=\"" + c.names[i] + "\" money=\"" + std::to_string(i + 1) + "\"/>";
        // Each player's money is their place in the file, counted from 1, which identifies the
        // players even when their names have changed.
        WriteText(m_path, text);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(EnsurePlayersFile(m_path, &tmpl));
        testing::internal::GetCapturedStderr();
        // The names as the game now has them, in the file's order.
        std::vector<std::wstring> names;
        pugi::xml_document doc;
        ASSERT_EQ(ReadPlayersFile(m_path, doc), PLAYERS_FILE_READ);
        for (pugi::xml_node n = doc.child("player"); n; n = n.next_sibling("player"))
            names.push_back(pugi::as_wide(n.attribute("name").value()));
        // No player may be dropped as a double when two names become equal by the cut.
        ASSERT_EQ(names.size(), c.names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_LE(names[i].size(), PLAYER_NAME_LIMIT);
            // The name is taken from the document as it was read, since this is how the game would
            // offer it. It must lead back to the same player, so the names have to differ even
            // after the cut.
            PLAYER_PROFILE p(m_path, names[i]);
            EXPECT_EQ(p.m_name, names[i]);
            EXPECT_EQ(p.m_money, static_cast<i32>(i + 1));
            // Adding 100 keeps the place readable in the amount. All players are saved before any
            // is checked again, so a save that landed in another player's element shows in the
            // loop below.
            p.m_money += 100;
            ASSERT_TRUE(p.Save());
        }
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(PLAYER_PROFILE(m_path, names[i]).m_money, static_cast<i32>(i + 101)) << i;
        if (c.last.empty()) continue;
        // The last player before the cut is the one an empty name takes (before any save moved it).
        WriteText(m_path, text);
        // Found by the full name, as several names are alike once they are cut. The money is again
        // the place counted from 1.
        const auto last = std::find(c.names.begin(), c.names.end(), c.last) - c.names.begin();
        EXPECT_EQ(PLAYER_PROFILE(m_path, L"").m_money, static_cast<i32>(last + 1));
    }
}

// The file the game makes before a first player is named is the game's own: read again, it is
// neither moved aside nor reported, and no save writes a player without a name into it.
TEST_F(PlayersFileTest, TheGamesOwnFileBeforeAFirstPlayerIsNoDamageAndGetsNoNamelessPlayer) {
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    std::vector<PLAYERS_FILE_PROBLEM> told;
    g_players_file_alert = [&told](PLAYERS_FILE_PROBLEM problem, const std::string&) {
        told.push_back(problem);
    };
    ASSERT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    // Kept to compare with later, as neither the refused save nor the second start may change a
    // byte.
    const std::string made = ReadText(m_path);
    PLAYER_PROFILE first(m_path, L"");
    EXPECT_EQ(first.m_name, L"");
    first.m_sound_volume = 0.2f;
    // Given the file, as the game's saves are: only the missing name keeps the save out.
    EXPECT_FALSE(first.Save(m_path));
    EXPECT_EQ(ReadText(m_path), made);
    testing::internal::CaptureStderr();
    // The second start finds a file with packs but no player. That is a valid state, so it must
    // pass in silence, without another copy set aside.
    EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(Aside().empty());
    EXPECT_EQ(ReadText(m_path), made);
    // This looks for the beginning of an element. The template's lastplayer does not match, as
    // there the bracket is followed by another word.
    EXPECT_EQ(ReadText(m_path).find("<player"), std::string::npos);
}

// A file nested deeper than a players file goes is never saved over: each save would indent the
// nesting anew and the file would grow without end.
TEST_F(PlayersFileTest, AFileNestedDeeperThanItsShapeIsNeverSavedOver) {
    // The nesting lies inside bonuses, an element that a players file does have, so the depth has
    // to be checked below known elements too and not just at the top.
    std::string deep = "<lastplayer lpname=\"Ada\"/><packs/><player name=\"Ada\" money=\"5\"><bonuses>";
    for (int i = 0; i < 20000; ++i) deep += "<a>";
    for (int i = 0; i < 20000; ++i) deep += "</a>";
    deep += "</bonuses></player>";
    PLAYER_PROFILE writer;
    writer.Reset(L"Ada");
    ExpectSaveRefused(writer, deep, "nested deeper");
    // Elements as deep as the game's own are saved as they are, and the file keeps its size.
    WriteText(m_path,
              "<lastplayer lpname=\"Ada\"/><packs><pack id=\"1\"/></packs><player name=\"Bo\"><bonuses>"
              "<bonus id=\"2\">kept</bonus></bonuses></player>");
    // The refused save above was given the path and the profile remembers it, so no path is needed
    // here.
    ASSERT_TRUE(writer.Save());
    const std::string once = ReadText(m_path);
    ASSERT_TRUE(writer.Save());
    // A second save of the same state must not change a byte: an element carried over with its old
    // indentation as text would grow a little with each save.
    EXPECT_EQ(ReadText(m_path), once);
    EXPECT_NE(once.find("<bonus id=\"2\">kept</bonus>"), std::string::npos);
}

TEST_F(PlayersFileTest, ASavedFileKeepsTheModeThePlayerGaveIt) {
    // The mode 0444 allows no writing even to the owner, yet the save succeeds, since it puts a
    // new file in place of the old one instead of writing into it. The new file therefore has to
    // be given the old one's mode.
    for (const ::mode_t mode : {0444u, 0600u, 0640u}) {
        SCOPED_TRACE(mode);
        fs::remove_all(m_dir);
        WriteText(m_path, "<lastplayer lpname=\"Ada\"/><packs/><player name=\"Ada\"/>");
        ASSERT_EQ(::chmod(m_path.c_str(), mode), 0);
        PLAYER_PROFILE p(m_path, L"Ada");
        p.m_money = 9;
        ASSERT_TRUE(p.Save());
        struct stat st {};
        ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
        // The mask removes the kind of file and leaves the permission bits, together with the
        // set-id and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(PLAYER_PROFILE(m_path, L"Ada").m_money, 9);
    }
}

// A folder the game may not write in is named with the real cause, never as a missing file.
TEST_F(PlayersFileTest, AFolderThatCannotBeWrittenIsReportedWithItsRealCause) {
    // The closed folder moves down the path from case to case, so the first folder that cannot be
    // made, or in the last case the file itself, meets the refusal at another step.
    const struct {
        const char* name;
        fs::path closed;  // made and closed to writing
        fs::path file;
    } cases[] = {
        {"a read-only home", m_dir / "home", m_dir / "home" / "Korvane" / "Mahjong" / "player.xml"},
        {"a company folder of another user", m_dir / "data" / "Korvane",
         m_dir / "data" / "Korvane" / "Mahjong" / "player.xml"},
        {"a data folder of another user", m_dir / "own" / "Korvane" / "Mahjong",
         m_dir / "own" / "Korvane" / "Mahjong" / "player.xml"},
    };
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.closed);
        // Without the right to write, the folder can still be entered and listed, so what fails is
        // the making of something new in it.
        ASSERT_EQ(::chmod(c.closed.c_str(), 0555), 0);
        ::chmod(m_dir.c_str(), 0755);
        const int status = InChild([&] {
            // The superuser may write anywhere and would never meet the refusal, so the child
            // gives up its rights first. If it cannot, the code 2 fails the test.
            if (!BecomeAnOrdinaryUser()) return 2;
            std::string told;
            g_players_file_alert = [&told](PLAYERS_FILE_PROBLEM, const std::string& detail) {
                told += detail;
            };
            testing::internal::CaptureStderr();
            LockPlayersFile(c.file.string());
            const bool made = EnsurePlayersFile(c.file.string(), &tmpl);
            // The text on stderr and the text given to the player are joined, as the true cause
            // must stand in one of them and the misleading one in neither.
            const std::string err = testing::internal::GetCapturedStderr() + told;
            const bool real = err.find("Permission denied") != std::string::npos &&
                              err.find("No such file") == std::string::npos;
            return !made && real ? 0 : 1;
        });
        ::chmod(c.closed.c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A players file that is there but cannot be read holds the player's progress all the same: run
// after run it is never saved over, moved aside, trimmed or put in place of the backup, and each
// run is told once that progress cannot be kept. Played as the file's owner, never the superuser.
TEST_F(PlayersFileTest, AFileThatCannotBeReadIsNeverWrittenOverMovedOrTrimmed) {
    const std::string two =
        "<lastplayer lpname=\"Ada\"/><packs/><player name=\"Ada\" money=\"5\"/><player name=\"Bo\"/>";
    // Seven players are two more than the game keeps, so a readable file like this would be
    // trimmed, and the test shows that an unreadable one is not.
    std::string seven = "<lastplayer lpname=\"p7\"/><packs/>";
    for (int i = 1; i <= 7; ++i) seven += "<player name=\"p" + std::to_string(i) + "\"/>";
    const std::string backup = "<lastplayer lpname=\"Bea\"/><packs/><player name=\"Bea\" money=\"77\"/>";
    const struct {
        const char* name;
        std::string content;
        const char* backup;  // null: none
    } cases[] = {
        {"two players", two, nullptr},
        {"more players than the game keeps", seven, nullptr},
        {"a good previous save beside it", two, backup.c_str()},
    };
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    ASSERT_EQ(::chmod(m_folder.Path().c_str(), 0711), 0);  // the ordinary user passes through
    const fs::path folder = fs::path(m_path).parent_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        WriteText(m_path, c.content);
        if (c.backup != nullptr) WriteText(m_path + ".bak", c.backup);
        // The child will no longer be the superuser, and it must own the files: the refusal is
        // then due to the file's mode alone, while the folder stays open to writing.
        GiveToTheOrdinaryUser(m_dir);
        // Taken away last, after the contents and the owner are in place. The folder still allows
        // renaming and removing, so only the game's own rule protects the file.
        ASSERT_EQ(::chmod(m_path.c_str(), 0), 0);
        const int status = InChild([&] {
            // A code of its own, so that the parent can tell a machine where this cannot be played
            // from a failure, and skip the test.
            if (!BecomeAnOrdinaryUser()) return 77;
            std::vector<PLAYERS_FILE_PROBLEM> told;
            g_players_file_alert = [&told](PLAYERS_FILE_PROBLEM problem, const std::string&) {
                told.push_back(problem);
            };
            testing::internal::CaptureStderr();
            // The second run matters as much as the first: something the first left behind, such
            // as a backup or a file moved aside, could lead the next one to another decision.
            for (int run = 1; run <= 2; ++run) {
                SCOPED_TRACE(run);
                EXPECT_TRUE(LockPlayersFile(m_path));
                EXPECT_FALSE(EnsurePlayersFile(m_path, &tmpl));
                PLAYER_PROFILE p(m_path, L"");
                EXPECT_EQ(p.m_name, L"");
                p.Reset(L"Cy");  // a name typed, and a save
                EXPECT_FALSE(p.Save(m_path));
            }
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("cannot be read: Permission denied"), std::string::npos) << err;
            // One problem when the file is ensured and one when the save fails, in that order, for
            // each run. The load between them reports nothing of its own, and the lock is obtained
            // without a problem.
            EXPECT_EQ(told,
                      (std::vector<PLAYERS_FILE_PROBLEM>{PLAYERS_FILE_NOT_MADE, PLAYERS_FILE_NOT_SAVED,
                                                         PLAYERS_FILE_NOT_MADE, PLAYERS_FILE_NOT_SAVED}));
            // The expectations fail in the child's copy of the test, which the parent cannot see,
            // so they are summed up in the exit code.
            return HasFailure() ? 1 : 0;
        });
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot play an ordinary user here";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        struct stat st {};
        ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0u);
        EXPECT_EQ(ReadText(m_path), c.content);
        // The names stand in the sorted order that Listing returns, which is why the backup is
        // inserted between the two. The lock file is the one new thing the runs may leave.
        std::vector<std::string> left = {"player.xml", "player.xml.lock"};
        if (c.backup != nullptr) {
            left.insert(left.begin() + 1, "player.xml.bak");
            EXPECT_EQ(ReadText(m_path + ".bak"), c.backup);
        }
        EXPECT_EQ(Listing(folder), left) << "nothing moved aside, backed up or made";
    }
}

// Anything else under the lock's name never turns the single-copy guard off unsaid: the copy is
// refused and told why, and what is there is left as it was, and what it points at too.
TEST_F(PlayersFileTest, SomethingElseUnderTheLocksNameRefusesTheCopyAndIsLeftAsItWas) {
    const fs::path folder = fs::path(m_path).parent_path();
    const fs::path lock = m_path + ".lock";
    const fs::path elsewhere = m_dir / "elsewhere";
    // A link to nothing is a case of its own: opening the lock with leave to create it would
    // follow the link and make the file elsewhere.
    enum KIND { LINK_TO_A_FILE, LINK_TO_NOTHING, A_FOLDER, A_FIFO };
    const struct {
        const char* name;
        KIND kind;
    } cases[] = {{"a link to a file elsewhere", LINK_TO_A_FILE},
                 {"a link to nothing", LINK_TO_NOTHING},
                 {"a folder", A_FOLDER},
                 {"a fifo", A_FIFO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(elsewhere);
        WriteText(m_path, "<lastplayer lpname=\"Ada\"/><packs/><player name=\"Ada\"/>");
        // The target exists in one case only; the other link is given the same path with nothing
        // there.
        if (c.kind == LINK_TO_A_FILE) WriteText(elsewhere / "kept.txt", "kept");
        if (c.kind == LINK_TO_A_FILE || c.kind == LINK_TO_NOTHING)
            fs::create_symlink(elsewhere / "kept.txt", lock);
        if (c.kind == A_FOLDER) fs::create_directories(lock);
        if (c.kind == A_FIFO) {
            ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
        }
        std::vector<PLAYERS_FILE_PROBLEM> told;
        g_players_file_alert = [&told](PLAYERS_FILE_PROBLEM problem, const std::string&) {
            told.push_back(problem);
        };
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LockPlayersFile(m_path));
        const std::string err = testing::internal::GetCapturedStderr();
        g_players_file_alert = nullptr;
        // The reason must be that no lock could be had. Telling the player that another copy is
        // running would send them looking for one that does not exist, and the message is checked
        // for that too.
        EXPECT_EQ(told, std::vector<PLAYERS_FILE_PROBLEM>{PLAYERS_FILE_NO_LOCK});
        EXPECT_NE(err.find(lock.string()), std::string::npos) << err;
        EXPECT_EQ(err.find("another copy"), std::string::npos) << err;
        EXPECT_EQ(fs::is_symlink(lock), c.kind == LINK_TO_A_FILE || c.kind == LINK_TO_NOTHING);
        // symlink_status looks at the name itself and does not follow a link, so a link to a
        // folder would not pass for the folder.
        EXPECT_EQ(fs::is_directory(fs::symlink_status(lock)), c.kind == A_FOLDER);
        EXPECT_EQ(fs::is_fifo(fs::symlink_status(lock)), c.kind == A_FIFO);
        const std::vector<std::string> beside =
            c.kind == LINK_TO_A_FILE ? std::vector<std::string>{"kept.txt"} : std::vector<std::string>{};
        // For the link to nothing this list must be empty, which proves that no lock file was
        // created through it.
        EXPECT_EQ(Listing(elsewhere), beside);
        if (c.kind == LINK_TO_A_FILE) {
            EXPECT_EQ(ReadText(elsewhere / "kept.txt"), "kept");
        }
        EXPECT_EQ(Listing(folder), (std::vector<std::string>{"player.xml", "player.xml.lock"}));
    }
}

// Cut to the players the game keeps, a file keeps the one who played last, wherever it stands:
// the start loads that player, and the file's order is kept.
TEST_F(PlayersFileTest, TrimmingToTheLimitKeepsTheLastPlayer) {
    const struct {
        const char* name;
        const char* last;  // lastplayer's lpname; null: no lastplayer
        std::vector<std::string> kept;
        // The player a start with an empty name loads. It differs from the wanted one when no
        // player has that name or none is given, and is then the first in the file.
        std::string loaded;
    } cases[] = {
        {"the first", "p1", {"p1", "p2", "p3", "p4", "p5"}, "p1"},
        {"the fifth", "p5", {"p1", "p2", "p3", "p4", "p5"}, "p5"},
        {"the sixth", "p6", {"p1", "p2", "p3", "p4", "p6"}, "p6"},
        {"the last", "p7", {"p1", "p2", "p3", "p4", "p7"}, "p7"},
        {"a name no player has", "nobody", {"p1", "p2", "p3", "p4", "p5"}, "p1"},
        {"no lastplayer", nullptr, {"p1", "p2", "p3", "p4", "p5"}, "p1"},
    };
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        std::string text = "<packs/>";
        // This time lastplayer stands after packs, so it has to be found by its name and not by
        // being the first element.
        if (c.last != nullptr) text += "<lastplayer lpname=\"" + std::string(c.last) + "\"/>";
        for (int i = 1; i <= 7; ++i)
            text += "<player name=\"p" + std::to_string(i) + "\" money=\"" + std::to_string(i) + "\"/>";
        WriteText(m_path, text);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
        testing::internal::GetCapturedStderr();
        // The file is cut from seven players to five, so the full text is set aside before two of
        // them are lost.
        ASSERT_EQ(Aside().size(), 1u);
        EXPECT_EQ(ReadText(Aside()[0]), text);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(m_path.c_str()));
        std::vector<std::string> names;
        for (pugi::xml_node n = doc.child("player"); n; n = n.next_sibling("player"))
            names.push_back(n.attribute("name").value());
        // When the last player is among the first five, those five stay. Otherwise the fifth place
        // goes to that player: for p7 the kept ones are p1 to p4 and p7, still in the file's
        // order.
        EXPECT_EQ(names, c.kept);
        const PLAYER_PROFILE p(m_path, L"");
        EXPECT_EQ(pugi::as_utf8(p.m_name), c.loaded);
        // The money was written equal to the number in the name, so p6 must have 6; this shows
        // that the whole player was kept and not just the name.
        EXPECT_EQ(p.m_money, std::stoi(c.loaded.substr(1)));
    }
}

}  // namespace
