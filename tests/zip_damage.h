#pragma once
// Damage as a disk or a copy does it: bytes inverted in the middle of one entry's data inside a
// real zip archive, its directory and headers left intact. And the one-byte password check of
// traditional zip encryption, worked out apart from the library that reads the archive, so that a
// test can find a wrong password that passes it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kov_test {

inline std::uint32_t ZipWord(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t word = 0;
    for (int i = size - 1; i >= 0; --i)
        word = (word << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return word;
}

// Where the central directory of `bytes` has `entry`: the offset of its record.
inline std::optional<std::size_t> FindCentralRecord(const std::string& bytes, const std::string& entry) {
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 46 <= bytes.size();
         at = bytes.find("PK\x01\x02", at + 4)) {
        const std::size_t name_length = ZipWord(bytes, at + 28, 2);
        if (name_length == entry.size() && bytes.compare(at + 46, name_length, entry) == 0) return at;
    }
    return std::nullopt;
}

// Where the stored data of the entry whose central record is at `record` begins; none when its
// local header lies past the end.
inline std::optional<std::size_t> EntryData(const std::string& bytes, std::size_t record) {
    const std::size_t local = ZipWord(bytes, record + 42, 4);
    if (local + 30 > bytes.size()) return std::nullopt;
    return local + 30 + ZipWord(bytes, local + 26, 2) + ZipWord(bytes, local + 28, 2);
}

inline std::string ReadArchive(const std::filesystem::path& archive) {
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(archive)), '\0');
    std::ifstream(archive, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The three keys of traditional zip encryption, stirred by each plain byte.
class ZIP_KEYS {
public:
    explicit ZIP_KEYS(const std::string& password) {
        for (const char c : password) Stir(static_cast<std::uint8_t>(c));
    }
    std::uint8_t Decrypt(std::uint8_t stored) {
        const std::uint32_t t = (m_keys[2] | 2u) & 0xffffu;
        const auto plain = static_cast<std::uint8_t>(stored ^ ((t * (t ^ 1u)) >> 8));
        Stir(plain);
        return plain;
    }

private:
    static std::uint32_t Crc(std::uint32_t crc, std::uint8_t byte) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        return crc;
    }
    void Stir(std::uint8_t plain) {
        m_keys[0] = Crc(m_keys[0], plain);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xffu)) * 134775813u + 1u;
        m_keys[2] = Crc(m_keys[2], static_cast<std::uint8_t>(m_keys[1] >> 24));
    }
    std::uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// Whether `password` passes the one-byte check of `entry`, encrypted the traditional way in the
// archive `bytes`: the last of the 12 header bytes, decrypted, is the high byte of the entry's time
// or of its CRC (the reader takes either). A wrong password passes it about twice in 256.
inline bool PassesPasswordCheck(const std::string& bytes, const std::string& entry,
                                const std::string& password) {
    const std::optional<std::size_t> record = FindCentralRecord(bytes, entry);
    if (!record) return false;
    const std::optional<std::size_t> data = EntryData(bytes, *record);
    if (!data || *data + 12 > bytes.size()) return false;
    ZIP_KEYS keys(password);
    std::uint8_t last = 0;
    for (std::size_t i = 0; i < 12; ++i) last = keys.Decrypt(static_cast<std::uint8_t>(bytes[*data + i]));
    return last == (ZipWord(bytes, *record + 12, 2) >> 8) || last == (ZipWord(bytes, *record + 16, 4) >> 24);
}

// Inverts `count` bytes in the middle of the stored (compressed, encrypted) data of `entry`;
// false when the archive has no such entry or its data is too short to hold them.
inline bool InvertInsideEntry(const std::filesystem::path& archive, const std::string& entry,
                              std::size_t count = 64) {
    if (std::filesystem::is_symlink(archive)) return false;  // never the data set it links to
    std::string bytes = ReadArchive(archive);
    // The central directory says where the entry's local header is and how long its data is.
    const std::optional<std::size_t> record = FindCentralRecord(bytes, entry);
    if (!record) return false;
    const std::size_t stored = ZipWord(bytes, *record + 20, 4);
    const std::optional<std::size_t> data = EntryData(bytes, *record);
    if (stored < count + 24 || !data) return false;
    const std::size_t from = *data + (stored - count) / 2;
    if (from + count > bytes.size()) return false;
    for (std::size_t i = from; i < from + count; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

}  // namespace kov_test
