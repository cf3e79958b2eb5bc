#pragma once
// Reading zip archives through libzip: entry names in archive order and whole entries.

#include <kov/repository.h>
#include <kov/types.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct zip;

namespace KOV {

class KC_RESOURCE;

// One archive opened read-only for the life of the object.
class KC_ZIP_READER {
public:
    explicit KC_ZIP_READER(const std::string& path);
    ~KC_ZIP_READER();
    KC_ZIP_READER(const KC_ZIP_READER&) = delete;
    KC_ZIP_READER& operator=(const KC_ZIP_READER&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    // Appends every entry name, raw bytes as stored, in archive order.
    void AppendNames(std::vector<std::string>& names) const;
    // Reads the entry named exactly resource.m_file_name into the resource: 1, -1 or -109 (no
    // memory). An entry that is listed but cannot be opened or read whole (its CRC included) is -1
    // and said on stderr with its mount and name, once per entry: as the wrong password when the
    // password fails the check of any encrypted entry of the archive, else as damage.
    i32 ReadEntry(KC_RESOURCE& resource) const;
    // The uncompressed size the directory gives the entry named exactly `name`; false when none.
    bool EntrySize(const std::string& name, u64& size) const;
    // Whether `password` opens the archive's encrypted entries. One whose one-byte check it fails
    // makes it the wrong password for the archive, with no entry named. When every entry passes,
    // they are read whole, CRC included, smallest first, until one reads: it shows the password
    // right, and a smaller one that failed is damaged. None that reads is KC_MOUNT_WRONG_PASSWORD
    // with the entry a right password would blame: damage and a wrong password that passed every
    // check by chance look alike there. KC_MOUNT_OK also when nothing is encrypted. An entry it
    // names counts as said: its caller says it, and reads of it say nothing more.
    KC_MOUNT_CHECK CheckPassword(const std::string& password) const;

private:
    // Whether the password fails the one-byte check of some encrypted entry (traditional zip
    // encryption lets about two wrong passwords in 256 through it for any one entry, rarely for all).
    bool RefusesPassword(const std::string& password) const;
    void ReportUnreadable(const KC_RESOURCE& resource, u64 index, const std::string& state) const;

    zip* m_zip = nullptr;
    mutable std::set<u64> m_reported;               // entries already said to be unreadable
    mutable std::map<std::string, bool> m_refuses;  // RefusesPassword by password; never shown
};

// Archives kept open between reads: opening one parses its whole directory, which cost more than
// reading the entry. An archive changed on disk since it was opened is opened again.
class KC_ZIP_CACHE {
public:
    // The open archive at `path`, or null when it cannot be opened.
    const KC_ZIP_READER* Open(const std::string& path);

private:
    struct Slot {
        u64 device = 0, inode = 0, size = 0, mtime_ns = 0;
        std::unique_ptr<KC_ZIP_READER> reader;
    };
    std::map<std::string, Slot> m_open;
};

}  // namespace KOV
