// What the screens share: the players file and profile, the fade layers, the fonts and the menu
// screens' effect parameters.
#include "game/shell/shell_fixture.h"

#include "core/board.h"
#include "core/player_profile.h"
#include "core/save_file.h"

#include <kov/file_system.h>
#include <kov/font.h>
#include <kov/sprite.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

using kov_test::ShellEngineTest;
using kov_test::StringsXml;

namespace {

// Reads in binary so comparisons are byte for byte. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison and not as an exception.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Makes the folders first, since the cases start by removing the whole data folder. The temporary
// stream closes at the end of the statement, so the bytes are there for the next reader.
void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Needs the folder to exist, or directory_iterator throws; call it after EnsurePlayersFile, which
// makes the folder. The copies are recognised by the start of their name, whatever follows it.
int CountAsideCopies(const std::filesystem::path& file) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().rfind("player.xml.bad-", 0) == 0) ++count;
    }
    return count;
}

// A complete, readable file with one player and no packs or ranks of its own. It serves as a good
// file in some cases and as the good backup in others.
constexpr const char* kAnnsFile =
    "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"Ann\"/>\n<packs/>\n<ranks/>\n<player name=\"Ann\" "
    "money=\"640\"/>\n";

}  // namespace

TEST_F(ShellEngineTest, ThePlayersFileIsMadeFromTheTemplateUnlessItHoldsAPlayerAndNoPlayerIsEverLost) {
    UseGameData();
    StartGame();
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    // If the two paths differed, the cases would write one file while the game read another.
    ASSERT_EQ(manager.m_players_file, PlayersFile().string());
    const struct {
        const char* name;
        const char* before;  // null: no file
        const char* backup;  // player.xml.bak; null: none
        // Together with backup this picks the checks below: rewritten from the template, left as
        // it was, or loaded from the backup.
        bool rewritten;      // from the template
        int aside;           // unusable copies kept beside it
        const wchar_t* player;
        const char* box;  // what the player is shown; null: nothing
    } cases[] = {
        {"no file: folders and file made", nullptr, nullptr, true, 0, L"", nullptr},
        {"the game's own file before a first player: made anew, nothing said",
         "<lastplayer lpname=\"\"/><packs/><ranks><rank title=\"Marker\"/></ranks>", kAnnsFile, true, 0, L"",
         nullptr},
        {"no player and no packs: kept aside",
         "<lastplayer lpname=\"x\"/><ranks><rank title=\"Marker\"/></ranks>", nullptr, true, 1, L"",
         "and a new one was made"},
        {"a player is kept", kAnnsFile, nullptr, false, 0, L"Ann", nullptr},
        {"damaged: kept aside", "<player name=\"Ann\" money=\"6", nullptr, true, 1, L"",
         "and a new one was made"},
        {"damaged, good backup: the backup is loaded", "<player name=\"Ann\" money=\"6", kAnnsFile, false, 1,
         L"Ann", "the previous save was loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing, so copies put aside by an earlier case are not counted
        // again.
        std::filesystem::remove_all(m_app_data);
        if (c.before != nullptr) WriteAll(PlayersFile(), c.before);
        if (c.backup != nullptr) WriteAll(PlayersFile().string() + ".bak", c.backup);
        // Cleared just before the call, so the box checked below can come from this case alone.
        m_platform.m_messages.clear();
        manager.EnsurePlayersFile();
        const std::string after = ReadAll(PlayersFile());
        if (c.rewritten) {
            // The line break and tab are part of the match, so the template's layout counts as
            // well as its first pack.
            EXPECT_NE(after.find("\n\t<pack id=\"1\" name=\"Flourishing Lotus\""), std::string::npos)
                << after;
            // Marker is a rank planted in the old files. Finding it here would mean that the old
            // content had been merged into the new file.
            EXPECT_EQ(after.find("Marker"), std::string::npos);
            // In the second case a good backup with Ann lies beside a file that has no player yet.
            // That file counts as usable, so the backup must not be loaded over it.
            EXPECT_EQ(after.find("Ann"), std::string::npos) << "no old save comes back";
        } else if (c.backup == nullptr) {
            // A file that holds a player must come through byte for byte, not read and written out
            // again.
            EXPECT_EQ(after, c.before);
        } else {
            // Loading the backup must leave the backup itself unchanged, so that it can serve
            // again.
            EXPECT_EQ(ReadAll(PlayersFile().string() + ".bak"), c.backup);
        }
        EXPECT_EQ(CountAsideCopies(PlayersFile()), c.aside);
        EXPECT_EQ(manager.m_pack, 1);
        ASSERT_NE(manager.m_profile, nullptr);
        EXPECT_EQ(manager.m_profile->m_name, c.player);
        if (c.box == nullptr) {
            EXPECT_TRUE(m_platform.m_messages.empty());
        } else {
            // Fatal, because the checks after it index the first message.
            ASSERT_EQ(m_platform.m_messages.size(), 1u);
            EXPECT_NE(m_platform.m_messages[0].text.find(c.box), std::string::npos)
                << m_platform.m_messages[0].text;
            // The text must also name the copy put aside, so the player can find the old file.
            EXPECT_NE(m_platform.m_messages[0].text.find("player.xml.bad-"), std::string::npos);
        }
    }
}

// Nothing of a players file is ever waited on: a FIFO or a folder in its place gives the template's
// packs and ranks nowhere, the player is told once, and the packs screen and the left panel still build.
TEST_F(ShellEngineTest, AFifoOrAFolderNamedPlayerXmlNeverBlocksTheScreensThatReadIt) {
    UseGameData();
    StartGame();
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    // Opening a FIFO for reading normally waits until some process opens it for writing. Nothing
    // here writes to it, so a plain open in the game would hang the test and not fail it.
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        std::filesystem::remove_all(m_app_data);
        std::filesystem::create_directories(PlayersFile().parent_path());
        if (fifo) {
            ASSERT_EQ(::mkfifo(PlayersFile().c_str(), 0644), 0);
        } else {
            std::filesystem::create_directories(PlayersFile());
        }
        m_platform.m_messages.clear();
        manager.EnsurePlayersFile();
        // Told exactly once by EnsurePlayersFile, before the screens go on to read the same path.
        ASSERT_EQ(m_platform.m_messages.size(), 1u);
        EXPECT_NE(m_platform.m_messages[0].text.find("Progress cannot be kept"), std::string::npos);
        manager.CreatePacks();  // reads packs and ranks, and the rank walk reads the file again
        manager.UpdateRank(true);
        // The same six packs as with a usable file, though the players file gives none here.
        EXPECT_EQ(manager.m_packs.size(), 6u);
        // The FIFO must still be there afterwards, neither replaced nor removed. In the folder
        // pass this just checks that no FIFO has appeared.
        EXPECT_EQ(std::filesystem::is_fifo(PlayersFile()), fifo);
    }
}

// A save that fails is shown once a run in a box, in the player's language, and the file stays.
TEST_F(ShellEngineTest, AFailedSaveIsShownInABoxOnceAndTheOldFileStays) {
    UseGameData();
    StartGame();
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    std::filesystem::remove_all(m_app_data);
    // Ann's file is loaded as it stands, without being rewritten, so its bytes can be compared
    // again at the end.
    WriteAll(PlayersFile(), kAnnsFile);
    manager.EnsurePlayersFile();
    m_platform.m_messages.clear();
    // Global, so it is set back to null as soon as the two saves are done; otherwise saves in
    // later tests would fail too.
    g_save_before_rename = [] { return false; };  // as a full disk or a killed save would
    testing::internal::CaptureStderr();
    // Differs from the 640 in the file, so a save that got through would change the bytes.
    manager.m_profile->m_money = 1;
    // Both saves must report failure to the caller, even though just the first one opens a box.
    EXPECT_FALSE(manager.m_profile->Save());
    EXPECT_FALSE(manager.m_profile->Save());
    const std::string errors = testing::internal::GetCapturedStderr();
    g_save_before_rename = nullptr;
    EXPECT_NE(errors.find("not saved"), std::string::npos);
    ASSERT_EQ(m_platform.m_messages.size(), 1u);
    EXPECT_EQ(m_platform.m_messages[0].caption, "Players file");
    EXPECT_NE(
        m_platform.m_messages[0].text.find("Your progress could not be saved:\n" + PlayersFile().string()),
        std::string::npos)
        << m_platform.m_messages[0].text;
    // The failure comes before the rename, so the old file is still whole and in place.
    EXPECT_EQ(ReadAll(PlayersFile()), kAnnsFile);
}

TEST_F(ShellEngineTest, WithoutAnApplicationDataFolderThePlayersFileStaysUnderTheStartFolder) {
    StartOwnData({{"strings.xml", StringsXml({})}});
    const char* home = std::getenv("HOME");
    // Copied into a string, because the pointer from getenv may no longer be valid once the
    // environment is changed.
    const std::string saved_home = home != nullptr ? home : "";
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // The constructor settles the players file's path, so it has to run while both variables are
    // unset. HOME is put back straight afterwards, before the checks.
    MAHJONG_GAME_MANAGER manager;
    ::setenv("HOME", saved_home.c_str(), 1);
    const std::string start = KOV::g_file_system->m_start_path;
    // A result of 0 means that the path begins with the start folder; finding it further along
    // does not count.
    EXPECT_EQ(manager.m_players_file.rfind(start, 0), 0u) << manager.m_players_file;
    EXPECT_TRUE(manager.m_players_file.ends_with("/player.xml"));
}

TEST_F(ShellEngineTest, FadeParamsFillTheDurationsAndThreeLayersCoverTheScreen) {
    StartOwnData({{"fx_params.xml",
                   "<effects><fade_in_out_time val=\"0.4\"/><show_level_time val=\"1.5s\"/>"
                   "<hide_level_time/></effects>"}});
    MAHJONG_GAME_MANAGER manager;
    // Three inputs are tried: a plain number, a number with a unit, where 1.5s gives 1.5, and an
    // element without val, which gives 0.
    manager.LoadFadeParams();
    EXPECT_FLOAT_EQ(g_fade_in_out_time, 0.4f);
    EXPECT_FLOAT_EQ(g_show_level_time, 1.5f);
    EXPECT_FLOAT_EQ(g_hide_level_time, 0.0f);
    for (const KOV::KC_SPRITE* layer :
         {manager.m_dark_layer, manager.m_board_dark_layer, manager.m_fade_mask}) {
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(layer->m_vertices[0].x, 0);
        EXPECT_FLOAT_EQ(layer->m_vertices[0].y, 0);
        float right = 0, bottom = 0;
        // Takes the largest x and y over all vertices, so the check does not depend on the order
        // of the corners.
        for (const KOV::KC_VERTEX& v : layer->m_vertices) {
            right = std::max(right, v.x);
            bottom = std::max(bottom, v.y);
        }
        EXPECT_FLOAT_EQ(right, 1024);
        EXPECT_FLOAT_EQ(bottom, 768);
        // The pivot is the middle of the layer, 1024 / 2 and 768 / 2. The position has the same
        // values, so the layer's middle lies on the screen's middle.
        EXPECT_FLOAT_EQ(layer->m_placement->m_pivot_x, 512);
        EXPECT_FLOAT_EQ(layer->m_placement->m_pivot_y, 384);
        EXPECT_EQ(layer->GetPosition().x, 512);
        EXPECT_EQ(layer->GetPosition().y, 384);
    }
    // Two separate objects, so that darkening the board does not change the other dark layer.
    EXPECT_NE(manager.m_dark_layer, manager.m_board_dark_layer);
}

TEST_F(ShellEngineTest, EffectParamsReadTheLeadingNumberAndTruncateTheStep) {
    // Each attribute stands for one kind of input: trailing letters, a fraction for a whole
    // number, no number at all, and values left out.
    StartOwnData(
        {{"fx_params.xml",
          "<effects><increment_money_and_xp effect_delay=\"0.5\" incr_delay=\"0.25abc\" increment=\"2.9\"/>"
          "<lvlbtn_unblock incr_to_scale=\"1.3\" fade_time=\"x\"/><stars_blob delayTime=\"0.7\"/>"
          "<browse_screens_speed trophy=\"0.9\" levels=\"1.2\"/></effects>"}});
    MAHJONG_GAME_MANAGER manager;
    manager.LoadEffectParams();
    EXPECT_FLOAT_EQ(manager.m_count_up_effect_delay, 0.5f);
    EXPECT_FLOAT_EQ(manager.m_count_up_incr_delay, 0.25f);
    // The fraction is cut off, not rounded: 2.9 gives 2, where rounding would give 3.
    EXPECT_EQ(manager.m_count_up_increment, 2);
    EXPECT_FLOAT_EQ(manager.m_lvlbtn_unblock.m_incr_to_scale, 1.3f);
    // A missing attribute and one with no number in it, as fade_time below, both end up as 0.
    EXPECT_FLOAT_EQ(manager.m_lvlbtn_unblock.m_incr_time, 0.0f);
    EXPECT_FLOAT_EQ(manager.m_lvlbtn_unblock.m_fade_time, 0.0f);
    EXPECT_FLOAT_EQ(manager.m_stars_blob.m_delay_time, 0.7f);
    EXPECT_FLOAT_EQ(manager.m_browse_trophy_speed, 0.9f);  // seconds of a page's slide
    EXPECT_FLOAT_EQ(manager.m_browse_levels_speed, 1.2f);
    EXPECT_FLOAT_EQ(manager.m_flashrank_duration, 0.0f);  // no element
}

TEST_F(ShellEngineTest, TheDefaultFontTakesItsLetterSpacingFromTheTableAndFontsAreMadeOnce) {
    const struct {
        const char* name;
        const char* spacing;  // null: no key
        int expected;
    } cases[] = {
        {"zero", "0", 0}, {"missing", nullptr, -5}, {"negative", "-3px", -3}, {"no number", "wide", 0}};
    // A single letter is enough, as the checks concern spacing, alignment and divisors and not the
    // glyphs.
    StartOwnData({{"glyphs.xml",
                   "<font><common lineHeight=\"12\"/><chars count=\"1\">"
                   "<char id=\"65\" x=\"0\" y=\"0\" width=\"8\" height=\"12\"/></chars></font>"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> rows = {{"default_font", "glyphs.xml"},
                                                                 {"default_font_png", "page.png"},
                                                                 {"title_font", "glyphs.xml"},
                                                                 {"title_font_png", "page.png"}};
        // There is no such key for the title font in any case, so its spacing is expected to be -5
        // throughout.
        if (c.spacing != nullptr) rows.emplace_back("default_font_letterspace", c.spacing);
        WriteOwnData({{"strings.xml", StringsXml(rows)}});
        // A new manager for each case, because one that already has its fonts keeps them and would
        // not take up the new spacing.
        MAHJONG_GAME_MANAGER manager;
        manager.LoadFonts();
        ASSERT_NE(manager.m_font, nullptr);
        ASSERT_NE(manager.m_title_font, nullptr);
        EXPECT_EQ(manager.m_font->m_spacing, c.expected);
        EXPECT_FLOAT_EQ(manager.m_font->m_vertical_divisor, 3.0f);
        EXPECT_EQ(manager.m_font->m_alignment, KOV::ALIGN_CENTER);
        EXPECT_EQ(manager.m_title_font->m_spacing, -5);
        EXPECT_FLOAT_EQ(manager.m_title_font->m_vertical_divisor, 4.0f);
        EXPECT_EQ(manager.m_title_font->m_alignment, KOV::ALIGN_CENTER);
        KOV::KC_FONT* first = manager.m_font;
        // A second call must keep the same object, so pointers to the font held elsewhere stay
        // good.
        manager.LoadFonts();
        EXPECT_EQ(manager.m_font, first);
    }
}
