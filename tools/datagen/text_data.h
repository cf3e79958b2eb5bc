// Turns the text sources of data/ (levels, strings) into the XML files the game reads.
#pragma once
#include <string>
#include <vector>

#include "bundle.h"

namespace datagen {

// One level source: a text grid per layer with its settings; gives the level file's XML text.
// Throws with the source's name and line on a fault (odd tile count, overlap, unsupported tile...).
std::string LevelSourceToXml(const std::string& source, const std::string& name);
// One tile of a level grid: half-tile position, layer and its mark ('o', 'b' bonus, 's' special).
struct GridTile {
    int x = 0, y = 0, layer = 0;
    char kind = 'o';
};
// The tiles of a level source's grids, for pictures of the level (no checks: the level file's
// conversion makes those).
std::vector<GridTile> ReadGridTiles(const std::string& source);

// The strings source (key, tab, text per line) as a spreadsheet-XML table.
std::string StringsToSpreadsheet(const std::string& source, const std::string& name);

}  // namespace datagen
