/*
 * Turns hand-written text into XML, with one converter for level files and one for the string
 * table, plus a lenient reader of the same level grids. The level converter parses line by line
 * into a tile list and settings, then runs the checks that need the whole source, and builds the
 * XML last, so a faulty source yields no text. The grid reader repeats the same row counting
 * without the checks, so a change to the grid syntax must be made in both. Faults end in an
 * exception that carries the source name and line number.
 */
#include "text_data.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace datagen {

namespace {

// Level grids are in half-tile steps over a layout of 14 x 8 tiles.
constexpr int kGridWidth = 27;
// A tile covers two steps each way and is marked at its first step. Eight rows of tiles therefore
// start at steps 0 to 14, and fourteen columns at steps 0 to 26.
constexpr int kGridHeight = 15;
constexpr int kMaxLayers = 5;

struct Tile {
    int x = 0, y = 0, layer = 0;
    bool bonus = false, special = false, fixed = false;
    // Fixed faces run from 0 to 41, so 42 stands outside that range and is what a tile without a
    // fixed face is written with.
    int face = 42;
};

// Builds messages such as "name:12: no tiles". It never returns, so callers go on as if the
// condition they tested cannot hold.
[[noreturn]] void Fail(const std::string& name, int line, const std::string& what) {
    throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what);
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must be a number: strtol stops at the first foreign character, so "3x" fails on
// the remaining "x" and "x" fails because nothing was read. A minus sign is accepted, so callers
// check their own ranges.
int ToInt(const std::string& text, const std::string& name, int line) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0) Fail(name, line, "not a whole number: " + text);
    return static_cast<int>(v);
}

// Positions are in half tiles, so tiles at x 4 and 6 merely touch while 4 and 5 collide. Both axes
// must be closer than 2 for an overlap.
bool Overlaps(const Tile& a, const Tile& b) {
    return a.layer == b.layer && std::abs(a.x - b.x) < 2 && std::abs(a.y - b.y) < 2;
}

// A tile above layer 0 must rest on a tile of the layer below that it overlaps.
bool Supported(const Tile& t, const std::vector<Tile>& tiles) {
    if (t.layer == 0) return true;
    for (const auto& o : tiles) {
        // Partial cover is enough: a tile at x 3 rests on one at x 2 or x 4 of the same row in the
        // layer below.
        if (o.layer == t.layer - 1 && std::abs(o.x - t.x) < 2 && std::abs(o.y - t.y) < 2) return true;
    }
    return false;
}

// The names are also written as XML attribute names, so a new one must be valid as such.
const std::set<std::string>& SuitNames() {
    static const std::set<std::string> names{"digits", "dots",    "bamboo", "dragons",
                                             "winds",  "flowers", "seasons"};
    return names;
}

}  // namespace

// Fixed faces are applied while reading, but support and totals are judged at the end, when the
// tile list is complete.
std::string LevelSourceToXml(const std::string& source, const std::string& name) {
    std::vector<Tile> tiles;
    std::vector<std::string> suits;
    std::vector<std::pair<std::string, std::string>> tasks;  // type, value
    int specials = 0, distance = 0, layer = -1, row = 0, line_no = 0;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) {
        ++line_no;
        // Files with Windows line ends leave a carriage return here, which would make a grid row
        // fail the character test below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An empty line does not count as a grid row. A row without tiles has to be written with
        // at least one dot to move the next one down.
        if (line.empty() || line[0] == '#') continue;
        const auto w = Words(line);
        const std::string& key = w[0];
        if (key == "layer") {
            if (w.size() != 2) Fail(name, line_no, "layer takes one number");
            layer = ToInt(w[1], name, line_no);
            if (layer < 0 || layer >= kMaxLayers) Fail(name, line_no, "layer out of range");
            // Rows are counted afresh for each layer line, so a grid's first row is y 0.
            row = 0;
        } else if (key == "suits") {
            for (size_t i = 1; i < w.size(); ++i) {
                if (SuitNames().count(w[i]) == 0) Fail(name, line_no, "unknown suit " + w[i]);
                suits.push_back(w[i]);
            }
        } else if (key == "specials" && w.size() == 2) {
            specials = ToInt(w[1], name, line_no);
        } else if (key == "distance" && w.size() == 2) {
            distance = ToInt(w[1], name, line_no);
        } else if ((key == "task1" || key == "task2") && w.size() == 3) {
            if (w[1] != "time" && w[1] != "moves" && w[1] != "money")
                Fail(name, line_no, "unknown task " + w[1]);
            if (std::strtod(w[2].c_str(), nullptr) < 0) Fail(name, line_no, "negative task value");
            tasks.emplace_back(w[1], w[2]);
        } else if (key == "fixed" && w.size() == 5) {
            // The order is x, y, layer, face. The tile is looked up among those read so far, so
            // this line must come after the grid row that holds it.
            const int x = ToInt(w[1], name, line_no), y = ToInt(w[2], name, line_no);
            const int l = ToInt(w[3], name, line_no), f = ToInt(w[4], name, line_no);
            if (f < 0 || f > 41) Fail(name, line_no, "face out of range");
            bool found = false;
            for (auto& t : tiles) {
                // At most one tile can match, because the overlap check has already refused a
                // second one at the same place.
                if (t.x == x && t.y == y && t.layer == l) t.fixed = found = true, t.face = f;
            }
            if (!found) Fail(name, line_no, "fixed face for a place without a tile");
        } else if (layer >= 0 && line.find_first_not_of(".obs") == std::string::npos) {
            // Shorter rows are fine: the places to their right stay empty.
            if (row >= kGridHeight || static_cast<int>(line.size()) > kGridWidth)
                Fail(name, line_no, "grid too large");
            for (int x = 0; x < static_cast<int>(line.size()); ++x) {
                const char c = line[static_cast<size_t>(x)];
                if (c == '.') continue;
                Tile t{x, row, layer, c == 'b', c == 's', false, 42};
                // Comparing with the tiles read before covers each pair once. "oo" fails because x
                // 0 and 1 collide, while "o.o" passes.
                for (const auto& o : tiles) {
                    if (Overlaps(o, t)) Fail(name, line_no, "tile overlaps another on its layer");
                }
                tiles.push_back(t);
            }
            ++row;
        } else {
            Fail(name, line_no, "cannot read: " + line);
        }
    }
    // The checks from here on concern the whole source, so the line they report is the last one
    // read.
    if (tiles.empty()) Fail(name, line_no, "no tiles");
    if (tiles.size() % 2 != 0) Fail(name, line_no, "odd number of tiles: " + std::to_string(tiles.size()));
    int marked = 0;
    for (const auto& t : tiles) {
        // This waits for the end because layers may come in any order, and a tile's support may be
        // read after the tile itself.
        if (!Supported(t, tiles)) Fail(name, line_no, "a tile floats above nothing");
        marked += t.special ? 1 : 0;
    }
    if (specials > marked) Fail(name, line_no, "specials asks for more special tiles than are marked");
    if (tasks.size() > 2) Fail(name, line_no, "at most two tasks");

    pugi::xml_document doc;
    // The suits and the tasks become siblings of this element, not children, so the result can
    // have several top-level elements.
    auto root = doc.append_child("tiles");
    root.append_attribute("specsTotal") = specials;
    root.append_attribute("tilesDistance") = distance;
    for (const auto& t : tiles) {
        auto e = root.append_child("tile");
        e.append_attribute("posx") = t.x;
        e.append_attribute("posy") = t.y;
        e.append_attribute("level") = t.layer;
        // Flags are written only when set, while the face number is written for each tile.
        if (t.fixed) e.append_attribute("fixed") = "true";
        e.append_attribute("type") = t.face;
        if (t.bonus) e.append_attribute("isbonus") = "true";
        if (t.special) e.append_attribute("isspecial") = "true";
    }
    if (!suits.empty()) {
        auto s = doc.append_child("suits");
        for (const auto& n : suits) s.append_attribute(n.c_str()) = "true";
    }
    for (size_t i = 0; i < tasks.size(); ++i) {
        // The element name follows the position in the list, first or second.
        auto e = doc.append_child(i == 0 ? "extratask1" : "extratask2");
        e.append_attribute("val") = tasks[i].second.c_str();
        e.append_attribute("type") = tasks[i].first.c_str();
    }
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::vector<GridTile> ReadGridTiles(const std::string& source) {
    std::vector<GridTile> tiles;
    std::istringstream in(source);
    int layer = -1, row = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("layer ", 0) == 0) {
            layer = std::atoi(line.c_str() + 6);
            row = 0;
            continue;
        }
        // Settings, comments and empty lines are skipped without moving the row on, which keeps y
        // the same as in the converted level.
        if (layer < 0 || line.empty() || line.find_first_not_of(".obs") != std::string::npos) continue;
        for (size_t x = 0; x < line.size(); ++x)
            if (line[x] != '.') tiles.push_back({static_cast<int>(x), row, layer, line[x]});
        ++row;
    }
    return tiles;
}

std::string StringsToSpreadsheet(const std::string& source, const std::string& name) {
    pugi::xml_document doc;
    auto book = doc.append_child("Workbook");
    // The default namespace covers the elements. Attributes do not inherit it, so those with the
    // ss prefix need the second declaration.
    book.append_attribute("xmlns") = "urn:schemas-microsoft-com:office:spreadsheet";
    book.append_attribute("xmlns:ss") = "urn:schemas-microsoft-com:office:spreadsheet";
    auto sheet = book.append_child("Worksheet");
    sheet.append_attribute("ss:Name") = "texts";
    auto table = sheet.append_child("Table");
    std::set<std::string> seen;
    std::istringstream in(source);
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        // The first tab splits the line and later tabs belong to the text. An empty key or an
        // empty text is refused.
        if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size())
            Fail(name, line_no, "expected key, tab, text");
        const std::string key = line.substr(0, tab);
        std::string text;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            // A backslash followed by n becomes a line break and both characters are consumed. Any
            // other backslash is kept as it stands.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                text += '\n';
                ++i;
            } else {
                text += line[i];
            }
        }
        if (!seen.insert(key).second) Fail(name, line_no, "key given twice: " + key);
        auto r = table.append_child("Row");
        // The key fills the first column and the text the second. The cast gives both pointers one
        // type, which the braced list needs.
        for (const std::string* cell : {&key, static_cast<const std::string*>(&text)}) {
            auto data = r.append_child("Cell").append_child("Data");
            data.append_attribute("ss:Type") = "String";
            // The text is stored raw, since pugixml escapes characters such as & and < when it
            // saves.
            data.append_child(pugi::node_pcdata).set_value(cell->c_str());
        }
    }
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace datagen
