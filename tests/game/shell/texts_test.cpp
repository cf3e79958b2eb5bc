// The game's texts: the real table fills every text, our own tables show the lookup rules.
#include "game/shell/shell_fixture.h"

#include <kov/localization.h>

using kov_test::ShellEngineTest;
using kov_test::StringsXml;

TEST_F(ShellEngineTest, TheRealTableFillsEveryTextTheScreensShowAndBothNameMaps) {
    UseGameData();
    StartGame();
    const MAHJONG_GAME_MANAGER& manager = GetGameManager();
    ASSERT_NE(manager.m_strings, nullptr);
    EXPECT_EQ(g_strings, manager.m_strings);
// Run once for each key in KOV_SHELL_TEXT_KEYS. An empty text means the table never filled that
// member, and L"etwas" is what a key without a row receives, so both have to be ruled out. The
// stringized key names the culprit in the failure message.
#define KOV_CHECK_TEXT(key)                            \
    EXPECT_FALSE(manager.m_txt_##key.empty()) << #key; \
    EXPECT_NE(manager.m_txt_##key, L"etwas") << #key " is not in strings.xml";
    KOV_SHELL_TEXT_KEYS(KOV_CHECK_TEXT)
#undef KOV_CHECK_TEXT
    EXPECT_EQ(manager.m_txt_comics_final_text01, manager.m_txt_comics_txt_part01_page01_text01);
    // Both maps hold six names. A name whose row is missing still has an entry, reading L"etwas",
    // so the size check alone would not catch it.
    for (const auto* names : {&manager.m_rank_names, &manager.m_pack_names}) {
        EXPECT_EQ(names->size(), 6u);
        for (const auto& [english, shown] : *names) EXPECT_NE(shown, L"etwas") << english;
    }
    // at() throws on an absent key, whereas operator[] would insert an empty name.
    EXPECT_EQ(manager.m_rank_names.at("Grand Master").empty(), false);
}

TEST_F(ShellEngineTest, TextsAreDecodedFromUtf8AndTakeTheFirstRowOfAKey) {
    StartOwnData({{"strings.xml", StringsXml({{"windowname_windows_premium", "Маджонг 麻雀 Ü"},
                                              {"title_dlg_exit_confirm", "Leave?"},
                                              {"title_dlg_exit_confirm", "second row"},
                                              {"comics_txt_part01_page01_text01", "Once upon a time"},
                                              {"achievements_txt_rank06_name", "Großmeister"},
                                              {"packs_txt_pack01_name", "Lotus"}})}});
    // The texts are read while the manager is constructed, so the table has to be mounted before
    // this line.
    MAHJONG_GAME_MANAGER manager;
    // The window takes the caption as UTF-8 bytes, while the text members below hold it decoded to
    // wide characters.
    EXPECT_EQ(m_window->m_title, "Маджонг 麻雀 Ü");
    EXPECT_EQ(manager.m_txt_title_dlg_exit_confirm, L"Leave?");
    EXPECT_EQ(manager.m_txt_comics_final_text01, L"Once upon a time");
    EXPECT_EQ(manager.m_txt_game_dlg_restart, L"etwas");  // a key the table lacks
    EXPECT_EQ(manager.m_rank_names["Grand Master"], L"Großmeister");
    EXPECT_EQ(manager.m_rank_names["Candidate"], L"etwas");
    EXPECT_EQ(manager.m_pack_names["Flourishing Lotus"], L"Lotus");
    // Looking up an unknown title inserts an empty string. That differs from L"etwas", which marks
    // a known title whose row is missing.
    EXPECT_EQ(manager.m_rank_names["Emperor"], L"");  // not one of the six titles
}

TEST_F(ShellEngineTest, WithoutAStringsFileTheTextsStayEmptyAndNoFontIsMade) {
    StartOwnData({{"other.xml", "<a/>"}});
    // A caption of our own, so that finding it again proves the manager did not touch the window
    // title.
    m_window->m_title = "engine caption";
    // Capturing starts before the constructor so that a complaint about strings.xml is caught
    // whether construction or LoadFonts prints it.
    testing::internal::CaptureStderr();
    MAHJONG_GAME_MANAGER manager;
    manager.LoadFonts();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager.m_strings, nullptr);
    EXPECT_TRUE(manager.m_txt_title_dlg_exit_confirm.empty());
    EXPECT_TRUE(manager.m_rank_names.empty());
    EXPECT_EQ(m_window->m_title, "engine caption");
    EXPECT_EQ(manager.m_font, nullptr);
    EXPECT_EQ(manager.m_title_font, nullptr);
    EXPECT_NE(errors.find("strings.xml"), std::string::npos) << errors;
}
