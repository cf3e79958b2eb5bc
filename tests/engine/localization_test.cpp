/*
 * Loads spreadsheet-style XML into a KC_LOCALIZATION_TABLE and checks what Get() answers. Two
 * tests parse workbooks from strings in memory; the last sends one through a zip, the file system
 * and the repository before the same Load(). A lookup that finds no text still answers: "etwas"
 * for an unknown key, "Value not loaded" for a row that has a key but no second cell.
 */
#include <kov/file_system.h>
#include <kov/localization.h>
#include <kov/repository.h>

#include <gtest/gtest.h>

#include <string>

#include "files_fixture.h"

using KOV::KC_LOCALIZATION_TABLE;

namespace {

// The document is local and gone once the table is returned, so the lookups made by the caller
// rely on texts the table holds itself. The Styles element makes Load() find the worksheet behind
// a sibling.
KC_LOCALIZATION_TABLE TableOf(const char* rows) {
    const std::string xml = std::string(R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
          xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Styles><Style ss:ID="Default"/></Styles>
 <Worksheet ss:Name="texts"><Table ss:ExpandedColumnCount="3">)") +
                            rows + "</Table></Worksheet></Workbook>";
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str()));
    KC_LOCALIZATION_TABLE table;
    table.Load(document);
    return table;
}

// Key and text go in unescaped, so they must not contain markup characters such as & or <.
std::string Row(const std::string& key, const std::string& text) {
    return "<Row><Cell><Data>" + key + "</Data></Cell><Cell><Data>" + text + "</Data></Cell></Row>";
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

}  // namespace

TEST(LocalizationTable, AnswersKeysByTheRulesOfTheStringsFile) {
    // Cells count by their order in the row: ss:Index="2" is ignored, which makes "by position" a
    // key, and a third cell such as "note" is not used.
    const KC_LOCALIZATION_TABLE table = TableOf(R"(
  <Row><Cell><Data ss:Type="String">title</Data></Cell><Cell><Data ss:Type="String">Mahjong</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">only_key</Data></Cell></Row>
  <Row><Cell><Data>twice</Data></Cell><Cell><Data>first</Data></Cell></Row>
  <Row><Cell><Data>twice</Data></Cell><Cell><Data>second</Data></Cell></Row>
  <Row><Cell><Data>Title</Data></Cell><Cell><Data>other case</Data></Cell></Row>
  <Row><Cell><Data>cdata</Data></Cell><Cell><Data><![CDATA[<b>%s</b> & more]]></Data></Cell></Row>
  <Row><Cell><Data>empty</Data></Cell><Cell><Data></Data></Cell></Row>
  <Row><Cell><Data>utf8</Data></Cell><Cell><Data>Großmeister</Data></Cell><Cell><Data>note</Data></Cell></Row>
  <Row><Cell ss:Index="2"><Data>by position</Data></Cell><Cell><Data>not the text</Data></Cell></Row>)");
    struct Case {
        const char* key;
        const char* text;
    };
    // Keys match with exact case, the first of two equal keys wins, and an empty text stays empty
    // instead of turning into a fallback.
    const Case cases[] = {
        {"title", "Mahjong"},
        {"missing", "etwas"},
        {"only_key", "Value not loaded"},
        {"twice", "first"},
        {"Title", "other case"},
        {"TITLE", "etwas"},
        {"cdata", "<b>%s</b> & more"},
        {"empty", ""},
        {"utf8", "Gro\xc3\x9fmeister"},
        {"by position", "not the text"},
        {"", "etwas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(table.Get(c.key), c.text);
    }
    // All nine rows count, including the second "twice" and the row without a text. The second
    // entry carries row 2, so rows are numbered from 1.
    EXPECT_EQ(table.m_count, 9);
    EXPECT_EQ(table.m_entries[1]->m_row, 2);
}

TEST(LocalizationTable, DocumentsWithoutRowsGiveAnEmptyTable) {
    for (const char* xml : {"", "<Workbook/>", "<Workbook><Worksheet><Table/></Worksheet></Workbook>",
                            "<Other><Worksheet><Table><Row/></Table></Worksheet></Other>"}) {
        SCOPED_TRACE(xml);
        pugi::xml_document document;
        // The result is not checked, since the empty string does not parse; Load() must cope with
        // the empty document this leaves. The last case does have a row, but under a root other
        // than Workbook.
        document.load_string(xml);
        KC_LOCALIZATION_TABLE table;
        table.Load(document);
        EXPECT_EQ(table.m_count, 0);
        EXPECT_EQ(table.Get("anything"), "etwas");
    }
}

// The table keeps every text whole, however long: only the fonts' formatted print has a buffer of
// 600 characters, and the help pages, message boxes and tutorial draw their texts as they stand.
TEST(LocalizationTable, TextsOfAnyLengthAreKeptWholeAndUnreported) {
    // The piece is 9 bytes long, 4 for the word, 3 for the sign and 2 spaces, hence the division
    // by 9.
    const std::string play =
        Repeated("Play \xe2\x82\xac ", 5 * 1024 * 1024 / 9);  // 5 MB, the euro sign in 3 bytes
    // 600 letters of two bytes make 1200 bytes, and the ending adds more, so the text passes 600
    // whether bytes or characters are counted.
    const std::string help = Repeated("\xc3\xbc", 600) + "\xf0\x9f\x80\x84 the end";
    kov_test::TempFolder temp;
    temp.Write("src/strings.xml", "<Workbook><Worksheet><Table>" + Row("Play", play) + Row("help", help) +
                                      Row("short", "Quit") + "</Table></Worksheet></Workbook>");
    temp.Zip("en", "src", {"strings.xml"});
    KOV::KC_FILE_SYSTEM files = temp.Files();
    KOV::KC_REPOSITORY repository(&files);
    ASSERT_EQ(repository.Load("en", ""), 1);
    pugi::xml_document* document = repository.GetResource("strings.xml")->GetXml();
    ASSERT_NE(document, nullptr);

    // Capturing starts after the repository has loaded, so the check covers what Load() itself
    // prints about the long texts.
    testing::internal::CaptureStderr();
    KC_LOCALIZATION_TABLE table;
    table.Load(*document);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(table.Get("Play"), play);
    EXPECT_EQ(table.Get("help"), help);
    EXPECT_EQ(table.Get("short"), "Quit");
}
