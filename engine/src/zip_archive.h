#pragma once
// Reading zip archives through libzip: entry names in archive order and whole entries.

#include <kov/types.h>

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
    // Reads the entry named exactly resource.m_file_name into the resource: 1, -1 or -109.
    i32 ReadEntry(KC_RESOURCE& resource) const;

private:
    zip* m_zip = nullptr;
};

}  // namespace KOV
