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
    // and said on stderr with its mount and name, once per entry.
    i32 ReadEntry(KC_RESOURCE& resource) const;
    // Whether `password` opens the archive's encrypted entries: they are read whole, CRC included,
    // smallest first, until one reads. One that reads shows the password right, and any smaller
    // one that failed is damaged; none that reads is a wrong password. KC_MOUNT_OK also when
    // nothing is encrypted. A damaged entry it names counts as said: its caller says it, and reads
    // of it say nothing more.
    KC_MOUNT_CHECK CheckPassword(const std::string& password) const;

private:
    void ReportUnreadable(const KC_RESOURCE& resource, u64 index, const std::string& state) const;

    zip* m_zip = nullptr;
    mutable std::set<u64> m_reported;  // entries already said to be damaged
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
