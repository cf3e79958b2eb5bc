/*
 * Collects generated files in memory, grouped into mounts, and writes each mount out as a folder
 * or as a zip archive. Add keeps a file name unique across all mounts, while AddQualified asks
 * this only within its own mount. Bundles filled separately can be joined with Merge or
 * MergeMissing before Write puts everything on disk. Write leaves the contents in place, and both
 * kinds of output go through a temporary file that is renamed when complete.
 */
#include "bundle.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace datagen {

namespace fs = std::filesystem;

// Finds the mount or makes it on first use. Its kind is settled then, and a later request for the
// other kind throws.
Mount& Bundle::Get(const std::string& name, bool archive) {
    for (auto& m : m_mounts) {
        if (m.name == name) {
            if (m.archive != archive)
                throw std::runtime_error("mount " + name + " asked as folder and as archive");
            return m;
        }
    }
    m_mounts.push_back(Mount{name, archive, {}});
    return m_mounts.back();
}

void Bundle::Add(const std::string& mount, bool archive, const std::string& file, Bytes data) {
    if (file.find(' ') != std::string::npos) throw std::runtime_error("file name with a blank: " + file);
    // Every mount is searched, not just the target, so a name clash shows up here and not when the
    // files are used.
    for (const auto& m : m_mounts) {
        if (m.files.count(file) != 0)
            throw std::runtime_error("file " + file + " made twice (" + m.name + ")");
    }
    Get(mount, archive).files.emplace(file, std::move(data));
}

void Bundle::AddQualified(const std::string& mount, const std::string& file, Bytes data) {
    if (file.find(' ') != std::string::npos) throw std::runtime_error("file name with a blank: " + file);
    if (!Get(mount, true).files.emplace(file, std::move(data)).second)
        throw std::runtime_error("file " + file + " made twice in " + mount);
    // The mark belongs to the whole mount: from now on Has passes over all its files, and Merge
    // carries them over by AddQualified.
    m_qualified.insert(mount);
}

void Bundle::AddText(const std::string& mount, bool archive, const std::string& file,
                     const std::string& text) {
    Add(mount, archive, file, Bytes(text.begin(), text.end()));
}

// The data is moved, not copied, and the same checks run as for a direct add, so a name present in
// both bundles throws.
void Bundle::Merge(Bundle&& other) {
    for (auto& m : other.m_mounts) {
        for (auto& [name, data] : m.files) {
            if (other.m_qualified.count(m.name) != 0)
                AddQualified(m.name, name, std::move(data));
            else
                Add(m.name, m.archive, name, std::move(data));
        }
    }
    other.m_mounts.clear();
}

bool Bundle::Has(const std::string& file) const {
    for (const auto& m : m_mounts)
        if (m_qualified.count(m.name) == 0 && m.files.count(file) != 0) return true;
    return false;
}

// Files already here win, and only the names that Has does not find are taken over.
void Bundle::MergeMissing(Bundle&& other) {
    for (auto& m : other.m_mounts)
        for (auto& [name, data] : m.files)
            if (!Has(name)) Add(m.name, m.archive, name, std::move(data));
    other.m_mounts.clear();
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file with the same content is not touched, so it keeps its modification time.
void WriteFileIfChanged(const std::string& path, const Bytes& data) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        if (ReadFile(path) == data) return;
    }
    fs::create_directories(fs::path(path).parent_path());
    const std::string tmp = path + ".tmp";
    {
        // The inner block closes the stream before the rename, so all the data has left its buffer
        // by then.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    fs::rename(tmp, path);
}

namespace {

// These formats are compressed already, so deflating them again would cost time and gain next to
// nothing.
bool IsCompressed(const std::string& name) {
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    return ext == ".png" || ext == ".jpg" || ext == ".ogg";
}

// Writes one zip archive through a temporary file, so a failed run never leaves half an archive.
void WriteArchive(const std::string& path, const Mount& mount, const std::string& password) {
    fs::create_directories(fs::path(path).parent_path());
    // A folder of that name from an older layout would stop the archive from being written.
    std::error_code ec;
    if (fs::is_directory(path, ec)) fs::remove_all(path);
    const std::string tmp = path + ".tmp";
    fs::remove(tmp, ec);
    int err = 0;
    zip_t* za = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (za == nullptr) throw std::runtime_error("cannot create archive " + path);
    for (const auto& [name, data] : mount.files) {
        // The 0 leaves the buffer with the mount. libzip reads it only in zip_close, so the files
        // must stay unchanged until then.
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        const zip_int64_t idx = src == nullptr ? -1 : zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            // A successful add hands the source over to the archive; only after a failed one must
            // it be freed here.
            if (src != nullptr) zip_source_free(src);
            zip_discard(za);
            throw std::runtime_error("cannot add " + name + " to " + path);
        }
        const auto uidx = static_cast<zip_uint64_t>(idx);
        zip_set_file_compression(za, uidx, IsCompressed(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        // An empty password means the entries are stored without encryption.
        if (!password.empty() &&
            zip_file_set_encryption(za, uidx, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
            zip_discard(za);
            throw std::runtime_error("cannot encrypt " + name + " in " + path);
        }
    }
    // The archive is really written here. When that fails, za is still open and has to be
    // discarded.
    if (zip_close(za) != 0) {
        zip_discard(za);
        throw std::runtime_error("cannot write archive " + path);
    }
    // The old archive is replaced only now, once the new one is complete.
    fs::rename(tmp, path);
}

}  // namespace

void Bundle::Write(const std::string& root, const std::string& password) const {
    for (const auto& m : m_mounts) {
        const std::string dir = root + "/" + m.name;
        if (m.archive) {
            WriteArchive(dir, m, password);
        } else {
            // An archive of that name from an older layout would stop the folder from being made.
            std::error_code ec;
            if (fs::is_regular_file(dir, ec)) fs::remove(dir);
            // Only files in the bundle are written; others already in the folder stay there.
            for (const auto& [name, data] : m.files) WriteFileIfChanged(dir + "/" + name, data);
        }
    }
}

}  // namespace datagen
