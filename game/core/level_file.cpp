/*
 * Turns level XML into a LEVEL_FILE and the editor's fields back into XML. ReadLevelFile checks
 * the size, fetches the document from the repository, lets ParseLevelDocument validate it tile by
 * tile and, for play, adds the test of the shape. Results are gathered in a local LEVEL_FILE and
 * moved out at the end, so a refused level leaves the caller's untouched. Numbers are read
 * leniently, a missing one as 0, and range checks follow where a wrong value matters. In the other
 * direction BuildLevelDocument fills a document and SaveXmlDocument writes it to disk.
 */
#include "core/level_file.h"

#include "core/save_file.h"
#include "core/xml_ref.h"

#include <kov/repository.h>

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Leading decimal integer, as strtol, kept within i32.
i32 LeadingInt(const char* text) {
    if (!text) return 0;
    // Text without a leading number gives 0, and "12abc" gives 12. The value is read as long long
    // so that the limits below can be tested before narrowing: "3000000000" becomes 2147483647.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > std::numeric_limits<i32>::max()) return std::numeric_limits<i32>::max();
    if (v < std::numeric_limits<i32>::min()) return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}

// strtod also accepts "nan" and "inf", which is why ValidPosition and TruncateToInt deal with such
// values. It expects the decimal point of the current C locale, as does the output of FormatG.
f32 LeadingFloat(const char* text) {
    if (!text) return 0;
    return static_cast<f32>(std::strtod(text, nullptr));
}

// A float truncated toward zero, saturated to i32 (NaN gives 0).
i32 TruncateToInt(f32 v) {
    if (!(v == v)) return 0;
    // 2147483520 is the largest f32 below 2 to the 31st; the next one no longer fits an i32, and
    // casting it would be undefined. The lower limit is a power of two, which f32 holds exactly.
    if (v >= 2147483520.0f) return std::numeric_limits<i32>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}

// Ties an attribute name to its suit. The reader stores flags by `suit`, but BuildLevelDocument
// matches the editor's toggles by position in the table, so reordering the entries would switch
// the wrong suits.
struct SUIT_NAME {
    const char* name;
    SUIT suit;
};
// The writer's order; the reader looks every one up by name.
constexpr SUIT_NAME kSuitNames[] = {
    {"digits", SUIT_DIGITS}, {"dots", SUIT_DOTS},       {"bamboo", SUIT_BAMBOO},   {"dragons", SUIT_DRAGONS},
    {"winds", SUIT_WINDS},   {"flowers", SUIT_FLOWERS}, {"seasons", SUIT_SEASONS},
};

// Indexed by the position of a kind toggle, not by EXTRA_TASK_KIND, whose values have another
// order.
constexpr const char* kTaskWords[] = {"money", "time", "moves"};

// A missing element or an unknown type leaves the task as it was, in ParseLevelDocument not
// present. Money and moves drop their fraction, so "12.7" is 12, while a time goes to
// ParseTimeTask as text.
void ReadTask(const pugi::xml_node& node, LEVEL_TASK& task) {
    if (!node) return;
    const char* type = node.attribute("type").value();
    const pugi::xml_attribute val = node.attribute("val");
    // Compared exactly, in the order money, moves, time.
    if (std::strcmp(type, "money") == 0) {
        task = {true, EXTRA_TASK_MONEY, TruncateToInt(LeadingFloat(val.value()))};
    } else if (std::strcmp(type, "moves") == 0) {
        task = {true, EXTRA_TASK_MOVES, TruncateToInt(LeadingFloat(val.value()))};
    } else if (std::strcmp(type, "time") == 0) {
        task = {true, EXTRA_TASK_TIME, ParseTimeTask(val.value())};
    }
}

// Returns false so that a reader can fill in the refusal and leave in one statement.
bool Refuse(LEVEL_REFUSAL& refusal, LEVEL_FAULT fault, size_t tile, std::string text) {
    refusal = {fault, tile, std::move(text)};
    return false;
}

bool RefuseTile(LEVEL_REFUSAL& refusal, LEVEL_FAULT fault, size_t index, const char* what) {
    // The index counts from 0 and the reported tile from 1, because tile 0 in a refusal means the
    // whole file.
    return Refuse(refusal, fault, index + 1, "tile " + std::to_string(index + 1) + ": " + what);
}

bool ValidPosition(f32 v) {
    // The bound is inclusive: 4096 and -4096 both pass.
    return std::isfinite(v) && std::fabs(v) <= LEVEL_MAX_POSITION;
}

// Fields are filled before they are checked, so after false the tile may hold values out of range
// and must be dropped.
bool ReadTile(const pugi::xml_node& node, size_t index, LEVEL_TILE& tile, LEVEL_REFUSAL& refusal) {
    tile.posx = LeadingFloat(node.attribute("posx").value());
    tile.posy = LeadingFloat(node.attribute("posy").value());
    tile.layer = LeadingInt(node.attribute("level").value());
    tile.type = LeadingInt(node.attribute("type").value());
    // Presence alone counts: isbonus="false" still makes a bonus tile.
    tile.fixed = static_cast<bool>(node.attribute("fixed"));
    tile.bonus = static_cast<bool>(node.attribute("isbonus"));
    tile.special = static_cast<bool>(node.attribute("isspecial"));
    if (!ValidPosition(tile.posx) || !ValidPosition(tile.posy)) {
        return RefuseTile(refusal, LEVEL_FAULT_POSITION, index,
                          "position is not a finite number within the board");
    }
    if (tile.layer < 0 || tile.layer > LEVEL_MAX_LAYER) {
        return RefuseTile(refusal, LEVEL_FAULT_LAYER, index, "layer outside 0..31");
    }
    // The face is checked for fixed tiles alone; a tile that is not fixed may carry any type
    // number past this point.
    if (tile.fixed && (tile.type < 0 || tile.type >= FACE_COUNT)) {
        return RefuseTile(refusal, LEVEL_FAULT_FACE, index, "fixed face outside 0..41");
    }
    return true;
}

}  // namespace

i32 ParseTimeTask(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    // Tested before the digits, so "-0.30" gives 0 as well.
    if (*p == '-') return 0;  // a time below zero is no task
    if (*p == '+') ++p;
    long long minutes = 0;
    // isdigit is defined for values of unsigned char and EOF only, so a negative char must be
    // converted first.
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // The cap is applied at each digit, so a long run of digits cannot overflow. The largest
        // result, 1000000 * 60 + 99, fits an i32.
        minutes = std::min<long long>(minutes * 10 + (*p - '0'), 1000000);
        ++p;
    }
    i32 seconds = 0;
    if (*p == '.') {
        ++p;
        if (std::isdigit(static_cast<unsigned char>(p[0]))) {
            // The first digit counts as tens: "2.5" is 120 + 50 = 170 seconds. Further digits
            // after the second are ignored, so "2.305" is 150, and "1.75" is 60 + 75 = 135.
            seconds = (p[0] - '0') * 10;
            // Reading p[1] stays within the text, since p[0] is a digit and at least the
            // terminator follows it.
            if (std::isdigit(static_cast<unsigned char>(p[1]))) seconds += p[1] - '0';
        }
    }
    return static_cast<i32>(minutes * 60 + seconds);
}

i32 PackFromFileName(const std::string& file_name) {
    const size_t slash = file_name.find_last_of('/');
    // Only the part after the last slash counts, so digits in a folder name have no effect.
    const std::string base = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
    if (base.size() < 3) return 0;
    i32 pack = 0;
    for (size_t i = 2; i < base.size() && std::isdigit(static_cast<unsigned char>(base[i])); ++i) {
        // Stops before the next multiplication could grow too far: the largest possible result is
        // 100000 * 10 + 9.
        if (pack > 100000) break;
        pack = pack * 10 + (base[i] - '0');
    }
    return pack;
}

bool ParseLevelDocument(const pugi::xml_document& doc, LEVEL_FILE& level, LEVEL_REFUSAL& refusal) {
    LEVEL_FILE read;
    const pugi::xml_node tiles = doc.child("tiles");
    size_t index = 0;
    // Without a `tiles` element pugixml gives an empty node with no children, so the loop is
    // skipped and the level is refused for having no tiles.
    for (pugi::xml_node node = tiles.first_child(); node; node = node.next_sibling()) {
        // Comments and text between the tiles are passed over and not numbered. The element's name
        // is not compared, so each child element is read as a tile.
        if (node.type() != pugi::node_element) continue;
        if (index >= LEVEL_MAX_TILES) {
            return Refuse(refusal, LEVEL_FAULT_TOO_MANY_TILES, 0,
                          "more than " + std::to_string(LEVEL_MAX_TILES) + " tiles");
        }
        LEVEL_TILE tile;
        if (!ReadTile(node, index, tile, refusal)) return false;
        read.tiles.push_back(tile);
        ++index;
    }
    // An empty board is never started: it would count as won before the first click.
    if (read.tiles.empty()) return Refuse(refusal, LEVEL_FAULT_NO_TILES, 0, "no tiles");
    if (const pugi::xml_node suits = doc.child("suits")) {
        // Once a `suits` element exists it decides all seven: a suit without an attribute is off,
        // and one with an attribute is on whatever its value. Without the element the defaults
        // stay, all on.
        for (const SUIT_NAME& s : kSuitNames)
            read.suits[static_cast<size_t>(s.suit)] = static_cast<bool>(suits.attribute(s.name));
    }
    if (tiles) {
        read.has_tiles = true;
        read.specs_total = LeadingInt(tiles.attribute("specsTotal").value());
        read.tiles_distance = LeadingInt(tiles.attribute("tilesDistance").value());
    }
    ReadTask(doc.child("extratask1"), read.task1);
    ReadTask(doc.child("extratask2"), read.task2);
    level = std::move(read);
    // Clears what an earlier call may have left, since ReadLevelFile judges success by the fault
    // being NONE.
    refusal = {};
    return true;
}

// `error` is written on refusal only; after success it keeps its former content.
bool ParseLevelDocument(const pugi::xml_document& doc, LEVEL_FILE& level, std::string& error) {
    LEVEL_REFUSAL refusal;
    const bool read = ParseLevelDocument(doc, level, refusal);
    if (!read) error = refusal.text;
    return read;
}

namespace {

// Tiles are two half tiles wide and high: nearer than that on one layer, they cover one spot.
bool Overlap(const LEVEL_TILE& a, const LEVEL_TILE& b) {
    // The comparison is strict and needs both axes: tiles at posx 0 and 1 in the same row overlap,
    // those at 0 and 2 stand side by side.
    return a.layer == b.layer && std::fabs(a.posx - b.posx) < 2 && std::fabs(a.posy - b.posy) < 2;
}

}  // namespace

void ForEachShapeFault(const LEVEL_FILE& level, const std::function<bool(const LEVEL_REFUSAL&)>& take) {
    const std::vector<LEVEL_TILE>& tiles = level.tiles;
    // `take` is called for an even count not at all; for an odd one its answer decides whether the
    // pairs are looked at.
    if (tiles.size() % 2 != 0 &&
        !take({LEVEL_FAULT_ODD_COUNT, 0, std::to_string(tiles.size()) + " tiles, an odd count"}))
        return;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Starting at i + 1 visits each pair once and makes j the later tile. With the limit of
        // 1024 tiles that is at most 523776 pairs.
        for (size_t j = i + 1; j < tiles.size(); ++j) {
            if (!Overlap(tiles[i], tiles[j])) continue;
            if (!take({LEVEL_FAULT_OVERLAP, j + 1,
                       "tiles " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                           " overlap on layer " + std::to_string(tiles[i].layer)}))
                return;
        }
    }
}

LEVEL_REFUSAL ReadLevelFile(const std::string& file_name, LEVEL_USE use, LEVEL_FILE& level) {
    LEVEL_REFUSAL refusal;
    const KOV::KC_RESOURCE* resource =
        KOV::g_repository != nullptr ? KOV::g_repository->GetResource(file_name) : nullptr;
    if (resource == nullptr) {
        Refuse(refusal, LEVEL_FAULT_MISSING, 0, "missing");
        return refusal;
    }
    // Asked before the read, which would take the whole file into memory.
    u64 size = 0;
    // If the size cannot be told, the file is read all the same.
    if (resource->StoredSize(size) && size > LEVEL_MAX_FILE_BYTES) {
        Refuse(refusal, LEVEL_FAULT_TOO_LARGE, 0,
               "the file holds " + std::to_string(size) + " bytes, more than the " +
                   std::to_string(LEVEL_MAX_FILE_BYTES) + " a level may hold");
        return refusal;
    }
    // The reference obtained here is given back at the end, so a new return added in between must
    // release it too.
    const pugi::xml_document* doc = KOV::GetXmlByName(file_name);
    if (doc == nullptr) {
        Refuse(refusal, LEVEL_FAULT_NOT_XML, 0, "not XML");
        return refusal;
    }
    LEVEL_FILE read;
    // The shape is tested only after a successful parse. The callback stores the first fault and
    // returns false, which ends the search.
    if (ParseLevelDocument(*doc, read, refusal) && use == LEVEL_TO_PLAY) {
        ForEachShapeFault(read, [&refusal](const LEVEL_REFUSAL& fault) {
            refusal = fault;
            return false;
        });
    }
    if (refusal.fault == LEVEL_FAULT_NONE) level = std::move(read);
    ReleaseXmlReference(doc);
    return refusal;
}

LEVEL_REFUSAL RefusalOfLevel(const std::string& file_name) {
    LEVEL_FILE level;
    return ReadLevelFile(file_name, LEVEL_TO_PLAY, level);
}

namespace {

void AppendTask(pugi::xml_document& doc, const char* element, const std::string& value,
                const std::array<bool, 3>& kinds) {
    // An empty value writes no element, and the reader then finds no task.
    if (value.empty()) return;
    pugi::xml_node task = doc.append_child(element);
    task.append_attribute("val") = value.c_str();
    const char* word = "";
    for (size_t k = 0; k < kinds.size(); ++k) {
        // There is no break, so the last toggle that is on wins: money and moves together give
        // "moves". With none on the type is empty, which ReadTask does not take as a task.
        if (kinds[k]) word = kTaskWords[k];
    }
    task.append_attribute("type") = word;
}

std::string FormatG(f32 v) {
    char buf[32];
    // Six significant digits are enough for half steps within the position bound: 4095.5 is
    // written unchanged, and 3 without a fraction.
    std::snprintf(buf, sizeof buf, "%g", static_cast<f64>(v));
    return buf;
}

}  // namespace

void BuildLevelDocument(pugi::xml_document& doc, i32 target_moves, const LEVEL_EDITOR_FIELDS& fields,
                        const std::vector<LEVEL_TILE>& tiles) {
    doc.reset();
    pugi::xml_node root = doc.append_child("tiles");
    // pugixml copies the characters, so the temporary string may end with the statement, here and
    // in the lines below.
    root.append_attribute("targetmoves") = std::to_string(target_moves).c_str();
    if (!fields.specials.empty()) {
        // Going through LeadingInt keeps stray text out of the file: "12x" is written as 12.
        root.append_attribute("specsTotal") = std::to_string(LeadingInt(fields.specials.c_str())).c_str();
    }
    if (!fields.background.empty()) {
        root.append_attribute("background") = ("data/surfaces/" + fields.background + ".png").c_str();
    }
    // Written even when no toggle is on, because the reader takes a missing element to mean that
    // all suits are on.
    pugi::xml_node suits = doc.append_child("suits");
    for (size_t i = 0; i < std::size(kSuitNames); ++i) {
        if (fields.suit_toggles[i]) suits.append_attribute(kSuitNames[i].name) = "true";
    }
    for (const LEVEL_TILE& t : tiles) {
        pugi::xml_node tile = root.append_child("tile");
        tile.append_attribute("posx") = FormatG(t.posx).c_str();
        tile.append_attribute("posy") = FormatG(t.posy).c_str();
        tile.append_attribute("level") = std::to_string(t.layer).c_str();
        // The three flags are left out when false, since the reader goes by the presence of the
        // attribute and not its value.
        if (t.fixed) tile.append_attribute("fixed") = "true";
        tile.append_attribute("type") = std::to_string(t.type).c_str();
        if (t.bonus) tile.append_attribute("isbonus") = "true";
        if (t.special) tile.append_attribute("isspecial") = "true";
    }
    AppendTask(doc, "extratask1", fields.task1_value, fields.task1_kinds);
    AppendTask(doc, "extratask2", fields.task2_value, fields.task2_kinds);
}

bool SaveXmlDocument(const pugi::xml_document& doc, const std::string& path) {
    std::string text;
    // pugixml delivers its output in pieces, so each one is appended. The whole text is complete
    // before WriteFileReplacing touches the disk.
    struct STRING_WRITER : pugi::xml_writer {
        std::string* out;
        void write(const void* data, size_t size) override {
            out->append(static_cast<const char*>(data), size);
        }
    } writer;
    writer.out = &text;
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    std::string error;
    if (!WriteFileReplacing(path, text, nullptr, error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}
