// Level files from arbitrary bytes: read (validated), dealt when small, written and read again.
#include "core/level_file.h"
#include "core/board.h"

#include <kov/random.h>

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Bytes that are not XML become a level: a header, then six bytes per tile, so the fuzzer reaches
// the reader's checks and the deal and not only the XML parser.
std::string LevelFromBytes(const uint8_t* data, size_t size) {
    // Indices past the end read as 0, so even empty input yields a complete header.
    auto at = [&](size_t i) { return i < size ? data[i] : uint8_t{0}; };
    std::string xml = "<tiles specsTotal=\"" + std::to_string(at(0) % 8) + "\" tilesDistance=\"" +
                      std::to_string(at(1) * 4) + "\">";
    // Tiles start after the three header bytes and a tail shorter than six bytes is dropped: 15
    // bytes give two tiles, 14 give one.
    for (size_t i = 3; i + 6 <= size; i += 6) {
        // Signed, so positions can be negative, and x moves in half steps: byte 0xFF becomes -0.5.
        const int8_t x = static_cast<int8_t>(at(i));
        const int8_t y = static_cast<int8_t>(at(i + 1));
        const uint8_t flags = at(i + 5);
        xml += "<tile posx=\"" + std::to_string(x / 2.0) + "\" posy=\"" + std::to_string(y) + "\" level=\"" +
               std::to_string(at(i + 2) % 40) + "\" type=\"" + std::to_string(at(i + 3) % 48) + "\"" +
               ((flags & 1) ? " fixed=\"\"" : "") + ((flags & 2) ? " isbonus=\"\"" : "") +
               ((flags & 4) ? " isspecial=\"\"" : "") + "/>";
    }
    xml += "</tiles>";
    // The top bit adds the suits element and the low seven choose its attributes: 0x85 gives
    // digits and bamboo, 0x80 an element with none.
    if (at(2) & 0x80) {
        static const char* kSuits[] = {"digits", "dots", "bamboo", "dragons", "winds", "flowers", "seasons"};
        xml += "<suits";
        for (int s = 0; s < 7; ++s) {
            if (at(2) & (1 << s)) xml += std::string(" ") + kSuits[s] + "=\"\"";
        }
        xml += "/>";
    }
    return xml;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, because g_random still points at it after the call returns.
    static KOV::KC_RANDOM random;
    KOV::g_random = &random;
    ApplyTileGeometry(60, 76, 6, 6, 14, 8);
    pugi::xml_document doc;
    if (size > 0 && data[0] == '<') {
        if (!doc.load_buffer(data, size)) return 0;
    } else if (!doc.load_string(LevelFromBytes(data, size).c_str())) {
        // Raw input may be malformed, but generated text must parse, so a failure here is a bug.
        __builtin_trap();
    }
    MAHJONG_BOARD board;
    board.m_deal_quiet = true;
    // This global outlives each input, so it is saved before the read to compare after a refusal.
    const i32 distance = g_tiles_distance;
    if (!board.ReadLevelFrom(doc, "pk1lv1.xml")) {
        if (g_tiles_distance != distance) __builtin_trap();  // a refused level changes nothing
        return 0;
    }
    const size_t count = board.m_chips.size();
    if (count <= 64) {
        board.ShuffleChips(false);
        if (board.m_chips.size() != count) __builtin_trap();
        board.ShuffleChips(true);
        if (board.m_chips.size() != count) __builtin_trap();
    }
    std::vector<LEVEL_TILE> tiles;
    for (const CHIP* c : board.m_chips) {
        // The divisors are half the 60 and 76 passed to ApplyTileGeometry: an m_x of 90 is written
        // as 3.
        tiles.push_back({c->m_x / 30, c->m_y / 38, c->m_layer, c->m_face, c->m_is_fixed != 0, false, false});
    }
    pugi::xml_document written;
    BuildLevelDocument(written, 10, LEVEL_EDITOR_FIELDS{}, tiles);
    LEVEL_FILE back;
    std::string error;
    // The reader may refuse the rewritten level; only an accepted one with a different tile count
    // traps.
    if (ParseLevelDocument(written, back, error) && back.tiles.size() != count) __builtin_trap();
    return 0;
}
