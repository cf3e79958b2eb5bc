#pragma once
/// The level-file format: parsing with validation, the time task, the pack from the file name,
/// and building a document to write. The board applies a parsed level (`MAHJONG_BOARD::ReadLevel`).

#include "core/chip.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

/// The kind of a level's extra task.
enum EXTRA_TASK_KIND : i32 {
    EXTRA_TASK_NONE = 0,
    EXTRA_TASK_TIME = 1,
    EXTRA_TASK_MOVES = 2,
    EXTRA_TASK_MONEY = 3,
};

/// Limits a level must keep to be read.
inline constexpr i32 LEVEL_MAX_LAYER = 31;
inline constexpr size_t LEVEL_MAX_TILES = 1024;
inline constexpr f32 LEVEL_MAX_POSITION = 4096.0f;  ///< in half tiles, either sign
/// Refused unread past this: ten times the largest level the editor or the tool writes (under 200 KB).
inline constexpr u64 LEVEL_MAX_FILE_BYTES = u64{2} << 20;

/// One tile as the file holds it (positions in half-tile units from the board origin).
struct LEVEL_TILE {
    f32 posx = 0;
    f32 posy = 0;
    i32 layer = 0;
    TILE_FACE type = 0;
    bool fixed = false;
    bool bonus = false;
    bool special = false;
};

/// One extra task; `present` when the file named a known kind.
struct LEVEL_TASK {
    bool present = false;
    EXTRA_TASK_KIND kind = EXTRA_TASK_NONE;
    i32 value = 0;
};

/// A level file's content.
struct LEVEL_FILE {
    bool has_tiles = false;  ///< a `tiles` element exists (it alone sets the two numbers below)
    i32 specs_total = 0;
    i32 tiles_distance = 0;
    std::vector<LEVEL_TILE> tiles;
    std::array<bool, SUIT_COUNT> suits{true, true, true, true, true, true, true};  ///< by SUIT
    LEVEL_TASK task1;
    LEVEL_TASK task2;
};

/// What makes the game refuse a level file.
enum LEVEL_FAULT : i32 {
    LEVEL_FAULT_NONE = 0,
    LEVEL_FAULT_MISSING,         ///< no file of that name
    LEVEL_FAULT_NOT_XML,         ///< unreadable, or not an XML document
    LEVEL_FAULT_POSITION,        ///< a tile's position is not finite or beyond the bound
    LEVEL_FAULT_LAYER,           ///< a tile's layer is outside 0..31
    LEVEL_FAULT_FACE,            ///< a tile's fixed face is outside 0..41
    LEVEL_FAULT_NO_TILES,        ///< no tile at all
    LEVEL_FAULT_TOO_MANY_TILES,  ///< more than 1024 tiles
    LEVEL_FAULT_ODD_COUNT,       ///< an odd number of tiles: one would stay without a partner
    LEVEL_FAULT_OVERLAP,         ///< a tile on a spot an earlier tile of its layer takes
    LEVEL_FAULT_TOO_LARGE,       ///< a file far larger than any level
};

/// Why a level is refused: the fault, the tile it lies in (1-based, 0 for the whole file), and the
/// same in English words as stderr gives them.
struct LEVEL_REFUSAL {
    LEVEL_FAULT fault = LEVEL_FAULT_NONE;
    size_t tile = 0;
    std::string text;
};

/// Reads a level document. False, with `refusal` saying which tile or value is wrong, when a layer
/// is outside 0..31, a fixed face outside 0..41, a position not finite or beyond the bound, or there
/// are no tiles or more than 1024.
bool ParseLevelDocument(const pugi::xml_document& doc, LEVEL_FILE& level, LEVEL_REFUSAL& refusal);
/// The same with only the refusal's words.
bool ParseLevelDocument(const pugi::xml_document& doc, LEVEL_FILE& level, std::string& error);

/// The faults of a read level's shape that no deal can mend, refused for play by the game and by
/// the level tool alike: an odd number of tiles (fault ODD_COUNT, tile 0), then each pair of tiles
/// of one layer that overlap (fault OVERLAP, the later tile's number), pairs in document order.
/// Each is given to `take` in that order until it returns false.
void ForEachShapeFault(const LEVEL_FILE& level, const std::function<bool(const LEVEL_REFUSAL&)>& take);

/// What a level file is read for: play refuses the shapes ForEachShapeFault finds; the editor
/// opens any shape, to be mended.
enum LEVEL_USE : i32 {
    LEVEL_TO_PLAY = 0,
    LEVEL_ANY_SHAPE = 1,
};

/// Reads the level file `file_name` of the repository. Refused (the fault in the result, nothing on
/// stderr, `level` unchanged) when it is missing, larger than LEVEL_MAX_FILE_BYTES (its size asked
/// first, the file left unread), not XML or not a valid level document, and to play when its shape
/// has a fault (the first ForEachShapeFault gives).
LEVEL_REFUSAL ReadLevelFile(const std::string& file_name, LEVEL_USE use, LEVEL_FILE& level);

/// Why the level file `file_name` of the repository is refused to play (fault NONE when it reads),
/// as MAHJONG_BOARD::ReadLevel would find it; says nothing on stderr.
LEVEL_REFUSAL RefusalOfLevel(const std::string& file_name);

/// Seconds of a time task written m.ss: minutes, then the first two digits after the point (one
/// digit counts as tens). Read from the text so that "2.30" is 150, never 149.
i32 ParseTimeTask(const char* text);

/// The pack number in a level's file name: the leading digits from the third character of the part
/// after the last "/" (pk3lv12.xml gives 3), 0 when none.
i32 PackFromFileName(const std::string& file_name);

/// The editor's fields as WriteLevel reads them (texts empty when the field is empty).
struct LEVEL_EDITOR_FIELDS {
    std::string specials;    ///< the special-tiles count field
    std::string background;  ///< the background picture name field
    /// Suit toggles in the writer's order: digits, dots, bamboo, dragons, winds, flowers, seasons.
    std::array<bool, SUIT_COUNT> suit_toggles{true, true, true, true, true, true, true};
    std::string task1_value;
    std::string task2_value;
    /// Kind toggles of each task in the order money, time, moves (the later wins when several are on).
    std::array<bool, 3> task1_kinds{false, false, false};
    std::array<bool, 3> task2_kinds{false, false, false};
};

/// Builds the level document: `tiles` with targetmoves, specsTotal and background from the fields,
/// `suits`, the tiles in order, then the two tasks.
void BuildLevelDocument(pugi::xml_document& doc, i32 target_moves, const LEVEL_EDITOR_FIELDS& fields,
                        const std::vector<LEVEL_TILE>& tiles);

/// Saves a document with one tab of indentation and an XML declaration, through a temporary
/// file renamed into place; false (and a message on stderr) when it cannot be written.
bool SaveXmlDocument(const pugi::xml_document& doc, const std::string& path);
