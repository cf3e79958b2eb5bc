// Arbitrary bytes as the strings file: parsing and reading the table must never crash, and every
// key it read must answer with some text.
#include <kov/localization.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An odd first byte wraps the rest in the table's frame, so that rows and cells get explored.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1) != 0) {
        bytes = "<Workbook><Worksheet><Table>" + bytes.substr(1) + "</Table></Worksheet></Workbook>";
    }
    pugi::xml_document document;
    document.load_buffer(bytes.data(), bytes.size());
    KOV::KC_LOCALIZATION_TABLE table;
    table.Load(document);
    if (table.m_count != static_cast<int>(table.m_entries.size())) std::abort();
    for (const auto& entry : table.m_entries) table.Get(entry->m_key);
    table.Get("etwas");
    return 0;
}
