#pragma once
/// The players file, player.xml: where it lives, reading it without ever losing it, making it from
/// the template, and writing it whole through a temporary file. PLAYER_PROFILE::Load and Save use it.

#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <string>

/// Folder names used when the constants give none or one that is not a single folder name.
inline constexpr const char* DEFAULT_COMPANY_FOLDER = "Korvane";
inline constexpr const char* DEFAULT_DOCUMENTS_FOLDER = "Mahjong";

/// app_data + "/" + company + "/" + documents + "/player.xml". A folder name that is empty or
/// holds "/", "\\" or ".." is refused (with a message) and the default is used. Empty when there
/// is no application-data folder.
std::string PlayersFilePath(const char* app_data, const std::string& company, const std::string& documents);

/// The most players the file holds side by side; readers ignore any beyond.
inline constexpr std::size_t PLAYERS_LIMIT = 5;
/// The longest player name, typed or read from the file (longer names are cut).
inline constexpr std::size_t PLAYER_NAME_LIMIT = 20;

/// What reading the players file found.
enum PLAYERS_FILE_STATE {
    PLAYERS_FILE_MISSING,     ///< nothing there, or something that is not a file (a folder, a FIFO)
    PLAYERS_FILE_READ,        ///< read and parsed
    PLAYERS_FILE_DAMAGED,     ///< read, but it does not parse or is not of a players file's shape
    PLAYERS_FILE_UNREADABLE,  ///< a file is there but cannot be read; never written over
};

/// A fault of the players file that the player has to know about.
enum PLAYERS_FILE_PROBLEM {
    PLAYERS_FILE_IN_USE,       ///< another running copy holds the file; detail: the file
    PLAYERS_FILE_SET_ASIDE,    ///< unreadable, kept aside and made anew; detail: the copy kept
    PLAYERS_FILE_FROM_BACKUP,  ///< unreadable, the previous save was loaded; detail: the copy kept
    PLAYERS_FILE_RESTORED,     ///< missing, the previous save was loaded; detail: that save
    PLAYERS_FILE_NOT_SAVED,    ///< a save failed, the old file stays; detail: file and reason
    PLAYERS_FILE_NOT_MADE,     ///< no players file can be kept; detail: file and reason
    PLAYERS_FILE_NO_LOCK,      ///< the single-copy lock cannot be taken; detail: the lock and reason
    PLAYERS_FILE_NO_BACKUP,    ///< saved, but the previous file was not kept; detail: file and reason
};

/// Told of every such fault after it went to stderr (the shell shows it in a box); may be empty.
extern std::function<void(PLAYERS_FILE_PROBLEM, const std::string& detail)> g_players_file_alert;

/// What a read changed or found besides the document.
struct PLAYERS_FILE_NOTES {
    std::string aside;     ///< where a damaged file was moved; empty when none was
    bool trimmed = false;  ///< players beyond the limit were dropped or names were cut
    std::string why;       ///< why a file that is there could not be read; empty when it was
};

/// Parses the players file into `doc`. Anything but a regular file (a folder, a FIFO) reads as
/// missing and is never opened for long; a file that is there but cannot be read is unreadable,
/// and left alone. A file that does not parse, or nests elements deeper than a players file has
/// them, is moved aside to player.xml.bad-TIMESTAMP (never deleted) and reported; `doc` is then
/// empty. Players beyond PLAYERS_LIMIT are left out of `doc` (never the one `lastplayer` names)
/// and names are cut to PLAYER_NAME_LIMIT characters, each kept distinct from the others.
PLAYERS_FILE_STATE ReadPlayersFile(const std::string& path, pugi::xml_document& doc,
                                   PLAYERS_FILE_NOTES* notes = nullptr);

/// Takes the players file's advisory lock (path + ".lock", in the folder as its links resolve),
/// held until the process ends and given back by the kernel when it dies. False when another
/// process holds it, whichever path to the data folder, or link to the file, that process was
/// given; false too (said) when the lock cannot be taken in a folder the game could save in.
/// Nothing is made for a path that holds something other than a file, or a link to one, nor
/// beside the file that a link points at.
bool LockPlayersFile(const std::string& path);

/// Removes temporary files that a save killed before its rename left beside the players file.
/// Only the lock's holder may call it: another copy's save could be under way.
void RemoveStaleTempFiles(const std::string& path);

/// Renames a damaged players file to path + ".bad-" + a timestamp; returns the new name (empty
/// when the rename failed, which is reported too).
std::string MovePlayersFileAside(const std::string& path);

/// Makes sure a players file exists: one of the game's shape without players (the template before
/// a first name) is made anew from the template, unsaid; a damaged one, or one of another shape
/// without players, is moved aside; it, or a missing one, is replaced by a good player.xml.bak
/// when there is one, else by the template (folders made). A file holding more players or longer names than
/// the game keeps is copied aside before it is trimmed. A file that is there but cannot be read is
/// left as it is. False, with a message, when no file could be made or used.
bool EnsurePlayersFile(const std::string& path, const pugi::xml_document* template_doc);

/// Writes the whole document to `path` (tab indented, XML declaration) through a temporary file
/// renamed into place, its folders made where missing, keeping the previous file as path + ".bak"
/// (a backup that cannot be kept is said, and the save goes on). False, with a message, on failure.
bool WritePlayersDocument(const pugi::xml_document& doc, const std::string& path);

/// The name in the file's `lastplayer` element (attribute `lpname`); empty when any is missing.
std::wstring LastPlayerName(const std::string& path);
