#pragma once
/// Writing a file so that a crash or a full disk never leaves it half written: a temporary file in
/// the same folder, flushed and synced, then renamed over the old one.

#include <functional>
#include <string>

/// Writes `content` to `path` through a temporary file and a rename, keeping the mode of the file
/// it replaces. Nothing is written outside the path's own folder: a symbolic link there is read
/// through but replaced by the new file, its target left as it was; one to something that is not a
/// file is refused before anything is made. With `backup_path`, the file that was there is kept
/// under that name; when it cannot be, the file is written all the same and `backup_error` (to be
/// given with `backup_path`) says why. False, with `error` set to the real cause, when anything
/// else fails (a file-size limit included: its signal is ignored); the old file is then left as it was.
bool WriteFileReplacing(const std::string& path, const std::string& content, const std::string* backup_path,
                        std::string& error, std::string* backup_error = nullptr);

/// For tests: called after the temporary file is written and before the rename; returning false
/// makes the save fail there, as a crash or a killed process would.
extern std::function<bool()> g_save_before_rename;
