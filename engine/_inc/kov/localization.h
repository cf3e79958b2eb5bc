#pragma once
/// The table of the game's texts, read from a spreadsheet saved as XML: one row per text, the key in
/// its first cell and the UTF-8 text in its second.

#include <kov/types.h>

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace KOV {

/// One row of the table.
struct KC_LOCALIZATION_ENTRY {
    i32 m_row = 0;                          ///< 1-based row number among the rows read
    std::string m_key = "Value not loaded";   ///< UTF-8 key
    std::string m_text = "Value not loaded";  ///< UTF-8 text
};

/// The texts by key. Owns its entries; a text it returns lives as long as the table.
class KC_LOCALIZATION_TABLE {
public:
    /// Appends the rows of Workbook/Worksheet/Table, from its first Row on; reads nothing else.
    /// Texts are kept whole, however long.
    void Load(const pugi::xml_node& document);
    /// The text of the first row whose key is `key` byte for byte, or "etwas" when there is none.
    const std::string& Get(const std::string& key) const;
    /// The text of the first row whose key is `key` byte for byte, or nullptr when there is none.
    const std::string* Find(const std::string& key) const;

    std::vector<std::unique_ptr<KC_LOCALIZATION_ENTRY>> m_entries;  ///< rows in file order
    i32 m_count = 0;        ///< number of entries
    i32 m_key_column = 1;   ///< 1-based cell of the key
    i32 m_text_column = 2;  ///< 1-based cell of the text
};

}  // namespace KOV
