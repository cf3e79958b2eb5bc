#include <kov/localization.h>

#include <gtest/gtest.h>

using KOV::KC_LOCALIZATION_TABLE;

namespace {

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

}  // namespace

TEST(LocalizationTable, AnswersKeysByTheRulesOfTheStringsFile) {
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
    EXPECT_EQ(table.m_count, 9);
    EXPECT_EQ(table.m_entries[1]->m_row, 2);
}

TEST(LocalizationTable, DocumentsWithoutRowsGiveAnEmptyTable) {
    for (const char* xml : {"", "<Workbook/>", "<Workbook><Worksheet><Table/></Worksheet></Workbook>",
                            "<Other><Worksheet><Table><Row/></Table></Worksheet></Other>"}) {
        SCOPED_TRACE(xml);
        pugi::xml_document document;
        document.load_string(xml);
        KC_LOCALIZATION_TABLE table;
        table.Load(document);
        EXPECT_EQ(table.m_count, 0);
        EXPECT_EQ(table.Get("anything"), "etwas");
    }
}
