#pragma once
/// The players file, player.xml: where it lives, reading it without ever losing it, making it from
/// the template, and writing it whole through a temporary file. PLAYER_PROFILE::Load and Save use it.

#include <pugixml.hpp>

#include <string>

/// Folder names used when the constants give none or one that is not a single folder name.
inline constexpr const char* DEFAULT_COMPANY_FOLDER = "Korvane";
inline constexpr const char* DEFAULT_DOCUMENTS_FOLDER = "Mahjong";

/// app_data + "/" + company + "/" + documents + "/player.xml". A folder name that is empty or
/// holds "/", "\\" or ".." is refused (with a message) and the default is used. Empty when there
/// is no application-data folder.
std::string PlayersFilePath(const char* app_data, const std::string& company, const std::string& documents);

/// What reading the players file found.
enum PLAYERS_FILE_STATE { PLAYERS_FILE_MISSING, PLAYERS_FILE_READ, PLAYERS_FILE_DAMAGED };

/// Parses the players file into `doc`. A file that exists but does not parse is moved aside to
/// player.xml.bad-TIMESTAMP (never deleted) and reported on stderr; `doc` is then empty.
PLAYERS_FILE_STATE ReadPlayersFile(const std::string& path, pugi::xml_document& doc);

/// Renames a damaged players file to path + ".bad-" + a timestamp; returns the new name (empty
/// when the rename failed, which is reported too).
std::string MovePlayersFileAside(const std::string& path);

/// Makes sure a players file with players exists: a damaged one is moved aside, one without any
/// player element is replaced, and a missing one is written from the template (folders made).
/// False, with a message, when no file could be made.
bool EnsurePlayersFile(const std::string& path, const pugi::xml_document* template_doc);

/// Writes the whole document to `path` (tab indented, XML declaration) through a temporary file
/// renamed into place, keeping the previous file as path + ".bak". False, with a message, on failure.
bool WritePlayersDocument(const pugi::xml_document& doc, const std::string& path);

/// The name in the file's `lastplayer` element (attribute `lpname`); empty when any is missing.
std::wstring LastPlayerName(const std::string& path);
