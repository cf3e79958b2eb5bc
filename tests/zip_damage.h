#pragma once
// Damage as a disk or a copy does it: bytes inverted in the middle of one entry's data inside a
// real zip archive, its directory and headers left intact.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kov_test {

inline std::uint32_t ZipWord(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t word = 0;
    for (int i = size - 1; i >= 0; --i)
        word = (word << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return word;
}

// Inverts `count` bytes in the middle of the stored (compressed, encrypted) data of `entry`;
// false when the archive has no such entry or its data is too short to hold them.
inline bool InvertInsideEntry(const std::filesystem::path& archive, const std::string& entry,
                              std::size_t count = 64) {
    if (std::filesystem::is_symlink(archive)) return false;  // never the data set it links to
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(archive)), '\0');
    std::ifstream(archive, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The central directory says where the entry's local header is and how long its data is.
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 46 <= bytes.size();
         at = bytes.find("PK\x01\x02", at + 4)) {
        const std::size_t name_length = ZipWord(bytes, at + 28, 2);
        if (bytes.compare(at + 46, name_length, entry) != 0 || name_length != entry.size()) continue;
        const std::size_t stored = ZipWord(bytes, at + 20, 4);
        const std::size_t local = ZipWord(bytes, at + 42, 4);
        if (stored < count + 24 || local + 30 > bytes.size()) return false;
        const std::size_t data = local + 30 + ZipWord(bytes, local + 26, 2) + ZipWord(bytes, local + 28, 2);
        const std::size_t from = data + (stored - count) / 2;
        if (from + count > bytes.size()) return false;
        for (std::size_t i = from; i < from + count; ++i) bytes[i] = static_cast<char>(~bytes[i]);
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
        return true;
    }
    return false;
}

}  // namespace kov_test
