#pragma once
/// The engine's paths (start folder, "Resources" working folder) and its file operations: listing
/// folders and zip archives, reading whole files and zip entries, creating, emptying and deleting.

#include <kov/types.h>

#include <memory>
#include <string>
#include <vector>

namespace KOV {

class KC_RESOURCE;
class KC_ZIP_CACHE;
struct KC_MOUNT_CHECK;

/// Result of GetArchiveType for a file that starts like a zip archive ("PK\x03").
inline constexpr i32 KC_ZIP_ARCHIVE = 0x00034B50;
/// Largest zip entry we agree to unpack; a damaged archive may claim any size.
inline constexpr u64 KC_MAX_ZIP_ENTRY_SIZE = 256ull * 1024 * 1024;

/// ListDirectory modes.
enum : i32 { KC_LIST_FILES = 0, KC_LIST_FOLDERS = 1 };

/// The paths object. One lives in GetPaths (first use runs InitPaths); tests may make their own.
class KC_FILE_SYSTEM {
public:
    /// The program's one paths object, created (and InitPaths run) on first use.
    static KC_FILE_SYSTEM& GetPaths();

    /// Fills the paths from the current folder, creates "Resources" when missing and enters it.
    KC_FILE_SYSTEM& InitPaths();

    /// Sets m_current_path to the process's current folder (slashes) and returns it.
    const char* GetCurrentFolder();

    /// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; null when neither is
    /// set. Static buffer.
    static const char* GetAppDataFolder();

    /// Appends the names of the entries of `folder` matching "*.ext" ("*" for all): mode 0 files,
    /// mode 1 folders, other modes nothing. "." and ".." are never listed.
    static void ListDirectory(const std::string& folder, std::vector<std::string>& names, i32 mode,
                              const std::string& extension);

    /// Appends every entry name of the zip archive in archive order, folder entries included.
    static void ListZip(const std::string& path, std::vector<std::string>& names);

    /// KC_ZIP_ARCHIVE for a file beginning "PK\x03", 0 for any other content, -1 when it cannot be opened.
    static i32 GetArchiveType(const std::string& path);

    /// Reads the resource's whole file (folder file: size + 1 with a NUL; zip entry: exact size) into
    /// the resource as RESOURCE_BYTES. 1 read (or nothing to read: empty name), -1 missing or
    /// unreadable archive entry, -108 folder file not opened, -109 short read.
    i32 ReadFile(KC_RESOURCE& resource) const;

    /// The size of the resource's file as stored (a folder file's own bytes, a zip entry's
    /// uncompressed size), found without reading it; false when there is no such file or entry.
    bool StoredSize(const KC_RESOURCE& resource, u64& size) const;

    /// What mounting the zip archive at `path` with `password` reads, on the archive the reads keep
    /// open: a damaged entry the check names is its caller's to say, and reads of it say nothing more.
    KC_MOUNT_CHECK CheckZip(const std::string& path, const std::string& password) const;

    /// Creates every missing folder of `path`; false when one cannot be created.
    static bool CreateDirectories(const std::string& path);

    /// Creates the missing folders of the file's folder, then empties the file if it exists
    /// (never creates it); true when the file existed and is now empty.
    static bool TruncateFile(const std::string& path);

    /// Deletes a file, or a folder with everything in it; a symbolic link is removed, not followed.
    static bool DeletePath(const char* path);

    std::string m_start_path;      ///< the start folder plus "/"
    std::string m_resources_path;  ///< the start folder plus "/Resources/"
    std::string m_current_path;    ///< the current folder after start-up ("Resources")

private:
    // Archives kept open between reads; copies of the paths object share them.
    mutable std::shared_ptr<KC_ZIP_CACHE> m_zips;
};

/// The paths object the engine settings made (KC_FILE_SYSTEM::GetPaths); null before that.
extern KC_FILE_SYSTEM* g_file_system;

}  // namespace KOV
