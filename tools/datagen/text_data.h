// Turns the text sources of data/ (levels, strings) into the XML files the game reads.
#pragma once
#include <string>

#include "bundle.h"

namespace datagen {

// One level source: a text grid per layer with its settings; gives the level file's XML text.
// Throws with the source's name and line on a fault (odd tile count, overlap, unsupported tile...).
std::string LevelSourceToXml(const std::string& source, const std::string& name);
// The strings source (key, tab, text per line) as a spreadsheet-XML table.
std::string StringsToSpreadsheet(const std::string& source, const std::string& name);

}  // namespace datagen
