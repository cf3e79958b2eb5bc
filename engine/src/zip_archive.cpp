#include "zip_archive.h"

#include <kov/file_system.h>
#include <kov/repository.h>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace KOV {

namespace {

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The password first, then none: entries stored without encryption open either way. An encrypted
// one is not tried without, so that the archive's error still says why the password failed.
ZipFile OpenEntry(zip_t* archive, zip_uint64_t index, const std::string& password, bool encrypted) {
    if (!password.empty()) {
        if (zip_file_t* file = zip_fopen_index_encrypted(archive, index, 0, password.c_str())) {
            return ZipFile(file);
        }
        if (encrypted) return ZipFile();
    }
    return ZipFile(zip_fopen_index(archive, index, 0));
}

// Reads exactly `size` bytes, then one more read so that libzip reaches the end and checks the
// CRC: a wrong password that slips past the one-byte check is caught here instead of yielding garbage.
i32 ReadExactly(zip_file_t* file, u8* bytes, zip_uint64_t size) {
    zip_uint64_t done = 0;
    while (done < size) {
        const zip_int64_t got = zip_fread(file, bytes + done, size - done);
        if (got < 0) return KC_RESULT_FAIL;
        if (got == 0) return KC_RESULT_BUSY;
        done += static_cast<zip_uint64_t>(got);
    }
    u8 extra = 0;
    return zip_fread(file, &extra, 1) == 0 ? KC_RESULT_OK : KC_RESULT_FAIL;
}

std::string ErrorWords(zip_error_t* error) {
    const char* words = zip_error_strerror(error);
    return words != nullptr ? words : "read error";
}

// Why the bytes of an opened entry could not be read, in libzip's words ("CRC error").
std::string ReadFailure(zip_file_t* file, i32 result) {
    if (result == KC_RESULT_BUSY) return "shorter than its size";
    return ErrorWords(zip_file_get_error(file));
}

std::string Damaged(const std::string& why) {
    return std::string(DescribeMountState(KC_MOUNT_DAMAGED)) + " (" + why + ")";
}

bool IsEncrypted(const zip_stat_t& stat) {
    return (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
}

// The encrypted entries that can be read, smallest (cheapest to read whole) first.
std::vector<zip_uint64_t> EncryptedBySize(zip_t* archive) {
    std::vector<std::pair<zip_uint64_t, zip_uint64_t>> sized;  // size, index
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const auto at = static_cast<zip_uint64_t>(i);
        if (zip_stat_index(archive, at, 0, &stat) != 0 || !IsEncrypted(stat)) continue;
        if (zip_encryption_method_supported(stat.encryption_method, 0) == 0) continue;
        if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size <= KC_MAX_ZIP_ENTRY_SIZE)
            sized.emplace_back(stat.size, at);
    }
    std::sort(sized.begin(), sized.end());
    std::vector<zip_uint64_t> indices;
    for (const auto& [size, index] : sized) indices.push_back(index);
    return indices;
}

bool IsPasswordError(int code) {
    return code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD;
}

// Whether the password fails the check of the entry's encryption header: opening the entry
// decrypts that header alone, so this costs a few bytes whatever the entry's size.
bool FailsPasswordCheck(zip_t* archive, zip_uint64_t index, const std::string& password) {
    const ZipFile file(zip_fopen_index_encrypted(archive, index, 0, password.c_str()));
    return !file && zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_WRONGPASSWD;
}

// Why the entry does not read whole with the password, in libzip's words; empty when it does.
// Read to the end, so that libzip checks the CRC.
std::string WhyUnreadable(zip_t* archive, zip_uint64_t index, const std::string& password) {
    const ZipFile file(zip_fopen_index_encrypted(archive, index, 0, password.c_str()));
    if (!file) return ErrorWords(zip_get_error(archive));
    u8 buffer[4096];
    zip_int64_t got = 0;
    while ((got = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
    }
    return got == 0 ? std::string() : ErrorWords(zip_file_get_error(file.get()));
}

}  // namespace

const KC_ZIP_READER* KC_ZIP_CACHE::Open(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        m_open.erase(path);
        return nullptr;
    }
    const auto mtime =
        static_cast<u64>(info.st_mtim.tv_sec) * 1000000000u + static_cast<u64>(info.st_mtim.tv_nsec);
    Slot& slot = m_open[path];
    if (slot.reader && slot.device == info.st_dev && slot.inode == info.st_ino &&
        slot.size == static_cast<u64>(info.st_size) && slot.mtime_ns == mtime) {
        return slot.reader.get();
    }
    slot = Slot{info.st_dev, info.st_ino, static_cast<u64>(info.st_size), mtime,
                std::make_unique<KC_ZIP_READER>(path)};
    if (!slot.reader->IsOpen()) {
        m_open.erase(path);
        return nullptr;
    }
    return slot.reader.get();
}

KC_ZIP_READER::KC_ZIP_READER(const std::string& path) {
    int error = 0;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
}

KC_ZIP_READER::~KC_ZIP_READER() {
    if (m_zip) zip_discard(m_zip);
}

void KC_ZIP_READER::AppendNames(std::vector<std::string>& names) const {
    if (!m_zip) return;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)) {
            names.emplace_back(name);
        }
    }
}

bool KC_ZIP_READER::RefusesPassword(const std::string& password) const {
    if (const auto known = m_refuses.find(password); known != m_refuses.end()) return known->second;
    const std::vector<zip_uint64_t> entries = EncryptedBySize(m_zip);
    const bool refused = std::any_of(entries.begin(), entries.end(), [&](zip_uint64_t index) {
        return FailsPasswordCheck(m_zip, index, password);
    });
    m_refuses.emplace(password, refused);
    return refused;
}

KC_MOUNT_CHECK KC_ZIP_READER::CheckPassword(const std::string& password) const {
    if (!m_zip) return KC_MOUNT_CHECK::Of(KC_MOUNT_DAMAGED);
    const std::vector<zip_uint64_t> entries = EncryptedBySize(m_zip);
    if (entries.empty()) return KC_MOUNT_CHECK::Of(KC_MOUNT_OK);
    if (password.empty() || RefusesPassword(password)) return KC_MOUNT_CHECK::Of(KC_MOUNT_WRONG_PASSWORD);
    // Every entry passes the password's check: only a whole read tells a right password.
    KC_MOUNT_CHECK check = KC_MOUNT_CHECK::Of(KC_MOUNT_WRONG_PASSWORD);
    for (const zip_uint64_t index : entries) {
        std::string why = WhyUnreadable(m_zip, index, password);
        if (why.empty()) {
            check.password_read = true;
            check.state = check.entry.empty() ? KC_MOUNT_OK : KC_MOUNT_DAMAGED;
            return check;
        }
        if (!check.entry.empty()) continue;
        const char* name = zip_get_name(m_zip, index, ZIP_FL_ENC_RAW);
        check.entry = name != nullptr ? name : "";
        check.why = std::move(why);
        // Its caller says it, as damage or as the password: reads of it say nothing more.
        m_reported.insert(index);
    }
    return check;
}

// Said once per entry: every later look-up of it tries again.
void KC_ZIP_READER::ReportUnreadable(const KC_RESOURCE& resource, u64 index, const std::string& state) const {
    if (!m_reported.insert(index).second) return;
    std::fprintf(stderr, "Cannot read the game's data: %s %s %s.\n", resource.m_repository.c_str(),
                 resource.m_file_name.c_str(), state.c_str());
}

bool KC_ZIP_READER::EntrySize(const std::string& name, u64& size) const {
    if (!m_zip) return false;
    const zip_int64_t found = zip_name_locate(m_zip, name.c_str(), ZIP_FL_ENC_RAW);
    if (found < 0) return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(found), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return false;
    size = stat.size;
    return true;
}

i32 KC_ZIP_READER::ReadEntry(KC_RESOURCE& resource) const {
    if (!m_zip || zip_get_num_entries(m_zip, 0) <= 0) return KC_RESULT_FAIL;
    const zip_int64_t found = zip_name_locate(m_zip, resource.m_file_name.c_str(), ZIP_FL_ENC_RAW);
    if (found < 0) return KC_RESULT_FAIL;
    const auto index = static_cast<zip_uint64_t>(found);

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return KC_RESULT_FAIL;
    // Nothing a damaged archive claims is trusted, its sizes included.
    if (stat.size > KC_MAX_ZIP_ENTRY_SIZE) return KC_RESULT_FAIL;

    // libzip 1.7 leaks the reader it half built for a method it cannot undo; such an entry cannot
    // be read anyway, so it is never opened.
    if (IsEncrypted(stat) && zip_encryption_method_supported(stat.encryption_method, 0) == 0)
        return KC_RESULT_FAIL;
    if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
        zip_compression_method_supported(stat.comp_method, 0) == 0)
        return KC_RESULT_FAIL;

    const ZipFile file = OpenEntry(m_zip, index, resource.m_password, IsEncrypted(stat));
    if (!file) {
        // An encrypted entry under a mount without password is that mount's choice, not damage.
        zip_error_t* error = zip_get_error(m_zip);
        const int code = zip_error_code_zip(error);
        if (code == ZIP_ER_WRONGPASSWD)
            ReportUnreadable(resource, index, DescribeMountState(KC_MOUNT_WRONG_PASSWORD));
        if (!IsPasswordError(code)) ReportUnreadable(resource, index, Damaged(zip_error_strerror(error)));
        return KC_RESULT_FAIL;
    }
    const auto size = static_cast<std::size_t>(stat.size);
    std::unique_ptr<u8[]> bytes(new (std::nothrow) u8[size == 0 ? 1 : size]);
    if (!bytes) return KC_RESULT_BUSY;
    const i32 read = ReadExactly(file.get(), bytes.get(), stat.size);
    if (read != KC_RESULT_OK) {
        // A wrong password that passed this entry's check by chance fails here as damage does;
        // the archive's other entries tell which it is.
        const bool refused = IsEncrypted(stat) && RefusesPassword(resource.m_password);
        ReportUnreadable(
            resource, index,
            refused ? DescribeMountState(KC_MOUNT_WRONG_PASSWORD) : Damaged(ReadFailure(file.get(), read)));
        return KC_RESULT_FAIL;
    }
    resource.SetBytes(bytes.release(), static_cast<u32>(size), static_cast<u32>(size));
    return KC_RESULT_OK;
}

}  // namespace KOV
