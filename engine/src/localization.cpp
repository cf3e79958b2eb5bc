#include <kov/localization.h>

namespace KOV {

namespace {

// A cell's value is the character data (plain or CDATA) of its first child, the Data element.
std::string CellValue(const pugi::xml_node& cell) { return cell.first_child().child_value(); }

std::unique_ptr<KC_LOCALIZATION_ENTRY> ReadRow(const pugi::xml_node& row, i32 number, i32 key_column,
                                               i32 text_column) {
    auto entry = std::make_unique<KC_LOCALIZATION_ENTRY>();
    entry->m_row = number;
    i32 column = 1;
    for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling(), ++column) {
        if (column == key_column) entry->m_key = CellValue(cell);
        if (column == text_column) entry->m_text = CellValue(cell);
    }
    return entry;
}

}  // namespace

void KC_LOCALIZATION_TABLE::Load(const pugi::xml_node& document) {
    m_key_column = 1;
    m_text_column = 2;
    const pugi::xml_node first = document.child("Workbook").child("Worksheet").child("Table").child("Row");
    i32 number = 1;
    // Cells and rows count by position, as the spreadsheet's index attributes are not read.
    for (pugi::xml_node row = first; row; row = row.next_sibling(), ++number) {
        m_entries.push_back(ReadRow(row, number, m_key_column, m_text_column));
    }
    m_count = static_cast<i32>(m_entries.size());
}

const std::string& KC_LOCALIZATION_TABLE::Get(const std::string& key) const {
    static const std::string fallback = "etwas";
    const std::string* text = Find(key);
    return text != nullptr ? *text : fallback;
}

const std::string* KC_LOCALIZATION_TABLE::Find(const std::string& key) const {
    for (const auto& entry : m_entries) {
        if (entry->m_key == key) return &entry->m_text;
    }
    return nullptr;
}

}  // namespace KOV
