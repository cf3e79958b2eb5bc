#pragma once
/// Writing a file so that a crash or a full disk never leaves it half written: a temporary file in
/// the same folder, flushed and synced, then renamed over the old one.

#include <functional>
#include <string>

/// Writes `content` to `path` through a temporary file and a rename. A symbolic link is written
/// through: its target is replaced and the link stays. With `backup_path`, the file that was there
/// is kept under that name. False, with `error` set, when anything fails (a file-size limit
/// included: its signal is ignored); the old file is then left as it was.
bool WriteFileReplacing(const std::string& path, const std::string& content, const std::string* backup_path,
                        std::string& error);

/// The file a path names after following its symbolic links (the target need not exist yet);
/// the path itself when it is no link.
std::string ResolveLinks(const std::string& path);

/// For tests: called after the temporary file is written and before the rename; returning false
/// makes the save fail there, as a crash or a killed process would.
extern std::function<bool()> g_save_before_rename;
