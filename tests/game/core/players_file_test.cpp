#include "core/players_file.h"
#include "core/player_profile.h"
#include "core/save_file.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

const char* kTemplate =
    "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"\"/>\n<packs gc_id=\"group\">"
    "<pack id=\"1\" name=\"One\" rank=\"Candidate\" gc_id=\"g.one\"/><pack id=\"2\" gc_id=\"\"/></packs>\n"
    "<ranks><rank title=\"Candidate\" xp=\"0\"/></ranks>\n";

class PlayersFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("players-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        m_path = (m_dir / "Korvane" / "Mahjong" / "player.xml").string();
    }
    void TearDown() override {
        g_save_before_rename = nullptr;
        fs::remove_all(m_dir);
    }

    std::vector<fs::path> Aside() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(fs::path(m_path).parent_path())) {
            if (e.path().filename().string().rfind("player.xml.bad-", 0) == 0) found.push_back(e.path());
        }
        return found;
    }

    fs::path m_dir;
    std::string m_path;
};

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
    p.m_levels_info = {{1, 1, 4000000000u}, {2, 15, 1234}};
    p.m_sessionscount = 9;
    return p;
}

TEST_F(PlayersFileTest, FullProfileReadsBackAsItWasSaved) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(EnsurePlayersFile(m_path, nullptr));  // no template, nothing made
    EXPECT_NE(testing::internal::GetCapturedStderr().find("default_player.xml"), std::string::npos);
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string(kTemplate));
    ASSERT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    PLAYER_PROFILE saved = FullProfile();
    ASSERT_TRUE(saved.Save(m_path));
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
    EXPECT_EQ(back.m_pack_gc_ids, (std::map<i32, std::string>{{1, "g.one"}}));
    // The template's other elements survive, and the file is tab indented with a declaration.
    const std::string text = ReadText(m_path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0u);
    EXPECT_NE(text.find("<ranks>"), std::string::npos);
    EXPECT_NE(text.find("\n\t<"), std::string::npos);
    EXPECT_NE(text.find("lvl215=\"2\""), std::string::npos);
}

TEST_F(PlayersFileTest, SaveInterruptedBeforeTheRenameLeavesTheOldFile) {
    PLAYER_PROFILE p = FullProfile();
    fs::create_directories(fs::path(m_path).parent_path());
    ASSERT_TRUE(p.Save(m_path));
    const std::string before = ReadText(m_path);
    p.m_money = 1;
    g_save_before_rename = [] { return false; };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.Save());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not saved"), std::string::npos);
    EXPECT_EQ(ReadText(m_path), before);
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
    WriteText(m_path, damaged);
    PLAYER_PROFILE writer;
    writer.Reset(L"Anna");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.Save(m_path));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not parse"), std::string::npos);
    EXPECT_EQ(ReadText(m_path), damaged);

    testing::internal::CaptureStderr();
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
    WriteText(m_path, "garbage again");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Aside().size(), 2u);
    EXPECT_NE(ReadText(m_path).find("<ranks>"), std::string::npos);
}

TEST_F(PlayersFileTest, FileWithoutPlayersIsMadeAnewFromTheTemplate) {
    pugi::xml_document tmpl;
    ASSERT_TRUE(tmpl.load_string((std::string(kTemplate) + "<player name=\"Tess\"/>").c_str()));
    WriteText(m_path, "<lastplayer lpname=\"x\"/><packs/><ranks/>");
    EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    EXPECT_NE(ReadText(m_path).find("Tess"), std::string::npos);
    PLAYER_PROFILE p;
    p.Reset(L"Uma");
    ASSERT_TRUE(p.Save(m_path));
    const std::string with_players = ReadText(m_path);
    EXPECT_TRUE(EnsurePlayersFile(m_path, &tmpl));
    EXPECT_EQ(ReadText(m_path), with_players);
    EXPECT_TRUE(Aside().empty());
}

TEST_F(PlayersFileTest, SaveKeepsOneElementPerNameAndMovesItLast) {
    WriteText(
        m_path,
        "<lastplayer lpname=\"Bert\"/><player name=\"Anna\" money=\"1\"/><player name=\"Bert\" money=\"2\"/>"
        "<player name=\"Anna\" money=\"3\"/>");
    PLAYER_PROFILE anna(m_path, L"Anna");
    EXPECT_EQ(anna.m_money, 1);  // the first of that name
    anna.m_money = 50;
    ASSERT_TRUE(anna.Save());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(m_path.c_str()));
    std::vector<std::string> names;
    for (pugi::xml_node n = doc.child("player"); n; n = n.next_sibling("player"))
        names.push_back(n.attribute("name").value());
    EXPECT_EQ(names, (std::vector<std::string>{"Bert", "Anna"}));
    EXPECT_STREQ(doc.child("lastplayer").attribute("lpname").value(), "Anna");
    EXPECT_EQ(PLAYER_PROFILE(m_path, L"Anna").m_money, 50);
    EXPECT_EQ(PLAYER_PROFILE(m_path, L"Nobody").m_name, L"Bert");  // unknown name: the first player
}

TEST_F(PlayersFileTest, NewPlayerSavedAfterAnotherHasNoBestScores) {
    PLAYER_PROFILE p = FullProfile();
    fs::create_directories(fs::path(m_path).parent_path());
    ASSERT_TRUE(p.Save(m_path));
    p.Reset(L"Cleo");
    ASSERT_TRUE(p.Save(m_path));
    PLAYER_PROFILE cleo(m_path, L"Cleo");
    EXPECT_TRUE(cleo.m_levels_info.empty());
    EXPECT_EQ(cleo.GetMaxScore(1, 1), 0u);
    EXPECT_EQ(cleo.CountCompletedLevels(), 0);
}

TEST_F(PlayersFileTest, ValuesFromTheFileAreReadByTheirRulesAndKeptInRange) {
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
    EXPECT_EQ(p.m_rank, RANK_COUNT - 1);
    EXPECT_EQ(p.m_ability_slots, 0);
    EXPECT_EQ(p.m_bonus_slots, 3);
    EXPECT_EQ(p.m_lastpack, 1);
    EXPECT_EQ(p.m_lastlevel, 20);
    EXPECT_EQ(p.m_sound_volume, 1.0f);
    EXPECT_EQ(p.m_music_volume, 0.0f);
    EXPECT_EQ(p.m_full_screen, 1);
    EXPECT_EQ(p.m_custom_cursor, 0);
    EXPECT_EQ(p.m_tutorial_show, 1);
    EXPECT_EQ(p.m_tileset, "2");
    EXPECT_EQ(p.m_bonus_slot, (std::array<i32, 3>{2, 4, 0}));
    EXPECT_EQ(p.m_ability_slot, (std::array<i32, 3>{3, 4, 0}));
    EXPECT_EQ(p.m_trophies, (std::vector<i32>{5, 99}));
    EXPECT_EQ(p.m_level_results[0][0], 3);
    EXPECT_EQ(p.m_level_results[0][1], NO_RESULT);
    EXPECT_EQ(p.m_level_results[0][2], 2);
    EXPECT_EQ(p.m_level_results[0][10], NO_RESULT);
    EXPECT_EQ(p.m_pack_unlocked, (std::array<i32, 6>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(p.GetMaxScore(1, 1), 0u);
    EXPECT_EQ(p.GetMaxScore(1, 2), 0xFFFFFFFFu);
}

TEST(PlayersFilePath, FolderNamesMustBeSingleFolders) {
    struct Case {
        const char* company;
        const char* documents;
        const char* path;
    };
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
    EXPECT_EQ(PlayersFilePath(nullptr, "Acme", "Game"), "");
    testing::internal::GetCapturedStderr();
}

TEST_F(PlayersFileTest, SaveIntoAFolderThatCannotBeWrittenFailsAndSaysSo) {
    PLAYER_PROFILE p;
    p.Reset(L"Wen");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.Save((m_dir / "no" / "such" / "player.xml").string()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not saved"), std::string::npos);
}

}  // namespace
