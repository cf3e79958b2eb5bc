/*
 * Finds the resource folder, moves the process into it, and reads, lists, measures, truncates and
 * deletes files there or elsewhere. A resource names a repository under the resource path: a
 * folder is read straight from disk, while anything else that exists is treated as a zip and
 * opened through a cache the read methods share. InitPaths has to run before those reads, since it
 * sets the prefix they build on; GetPaths does so on first use. Filesystem queries take an error
 * code, so a failed one comes back as a result and not as an exception.
 */
#include <kov/file_system.h>

#include <kov/callback.h>
#include <kov/repository.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "letter_case.h"
#include "zip_archive.h"

namespace fs = std::filesystem;

namespace KOV {

KC_FILE_SYSTEM* g_file_system = nullptr;

namespace {

void ToForwardSlashes(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

// Follows links, so a dangling link counts as absent, as does a path whose status can't be read.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// "*" takes every name; otherwise the name must end in "." + extension, in any letter case as on Windows.
bool MatchesExtension(const std::string& name, const std::string& extension) {
    if (extension == "*") return true;
    // For "txt" the suffix is ".txt", so "a.TXT" matches and "atxt" doesn't. An empty extension
    // leaves ".", which takes only names that end in a dot.
    const std::string suffix = "." + extension;
    // Without this a name shorter than the suffix would put the start of the comparison before its
    // first character.
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      EqualsIgnoringCase);
}

// Links are followed here, so a link to a file lists as a file. A mode other than these two lists
// nothing.
bool WantedKind(const fs::directory_entry& entry, i32 mode) {
    std::error_code ec;
    if (mode == KC_LIST_FILES) return entry.is_regular_file(ec);
    if (mode == KC_LIST_FOLDERS) return entry.is_directory(ec);
    return false;
}

// A folder's entries without following links: real folders first, then everything else.
void ListForDeletion(const std::string& folder, std::vector<std::string>& folders,
                     std::vector<std::string>& others) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // is_directory follows links, so the second test is what keeps a linked folder out of the
        // recursion; the link goes with the others and its target stays untouched.
        const bool real_folder = it->is_directory(type_ec) && !it->is_symlink(type_ec);
        (real_folder ? folders : others).push_back(it->path().filename().string());
    }
    std::sort(folders.begin(), folders.end());
    std::sort(others.begin(), others.end());
}

i32 ReadFolderFile(const std::string& path, KC_RESOURCE& resource) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A folder in the file's place has no size to give, so it ends here too, as missing.
    if (ec) return KC_RESULT_MISSING;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return KC_RESULT_MISSING;
    // The added NUL must still fit the size field.
    if (size >= std::numeric_limits<u32>::max()) return KC_RESULT_BUSY;
    const std::size_t n = static_cast<std::size_t>(size);
    std::unique_ptr<u8[]> bytes(new (std::nothrow) u8[n + 1]);
    if (!bytes) return KC_RESULT_BUSY;
    // A file that shrank after it was measured gives fewer bytes than n and is refused, not passed
    // on in part.
    if (std::fread(bytes.get(), 1, n, file.get()) < n) return KC_RESULT_BUSY;
    bytes[n] = 0;
    // The first number counts the closing NUL and the second doesn't: a 5-byte file gives 6 and 5,
    // an empty one 1 and 0. After release the array is no longer freed here.
    resource.SetBytes(bytes.release(), static_cast<u32>(n + 1), static_cast<u32>(n));
    return KC_RESULT_OK;
}

}  // namespace

KC_FILE_SYSTEM& KC_FILE_SYSTEM::GetPaths() {
    static KC_FILE_SYSTEM paths = [] {
        KC_FILE_SYSTEM made;
        made.InitPaths();
        return made;
    }();
    return paths;
}

KC_FILE_SYSTEM& KC_FILE_SYSTEM::InitPaths() {
    // The folder has to be read before chdir below changes it, and copied, because m_current_path
    // behind the returned pointer is reassigned there.
    std::string start = GetCurrentFolder();
    // Started in "/", this leaves an empty string, and the paths become "/" and "/Resources/"
    // without a doubled slash.
    if (!start.empty() && start.back() == '/') start.pop_back();
    m_start_path = start + "/";
    m_resources_path = start + "/Resources/";
    if (!Exists(m_resources_path)) {
        if (!CreateDirectories(m_resources_path)) std::fprintf(stderr, "Cant create \"Resources\"directory\n");
        FireSlot(g_on_message);
    }
    // Without "Resources" we stay in the start folder and every later read fails softly.
    if (::chdir(m_resources_path.c_str()) == 0) m_current_path = m_resources_path;
    return *this;
}

// Also refreshes m_current_path. The returned pointer refers to that string, so it holds only
// until the member next changes; on failure the text is empty, not null.
const char* KC_FILE_SYSTEM::GetCurrentFolder() {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    m_current_path = ec ? std::string() : current.string();
    ToForwardSlashes(m_current_path);
    return m_current_path.c_str();
}

const char* KC_FILE_SYSTEM::GetAppDataFolder() {
    // Static so that the returned pointer outlives the call; a later call may overwrite the text.
    static std::string folder;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute path counts: a relative one would resolve inside "Resources", where the
    // engine has gone by now.
    if (xdg && *xdg == '/') {
        folder = xdg;
    } else if (home && *home) {
        folder = std::string(home) + "/.local/share";
    } else {
        return nullptr;
    }
    return folder.c_str();
}

void KC_FILE_SYSTEM::ListDirectory(const std::string& folder, std::vector<std::string>& names, i32 mode,
                                   const std::string& extension) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (WantedKind(*it, mode) && MatchesExtension(name, extension)) found.push_back(std::move(name));
    }
    // Windows listed in name order; keep a fixed order here too.
    std::sort(found.begin(), found.end());
    // Appended after the sort, so names the caller already had keep their place and order.
    names.insert(names.end(), found.begin(), found.end());
}

void KC_FILE_SYSTEM::ListZip(const std::string& path, std::vector<std::string>& names) {
    // This reader lives for the one call and doesn't go through m_zips.
    KC_ZIP_READER zip(path);
    zip.AppendNames(names);
}

i32 KC_FILE_SYSTEM::GetArchiveType(const std::string& path) {
    std::ifstream in(path);
    if (!in) return KC_RESULT_FAIL;
    u32 word = 0;
    for (int i = 0; i < 3; ++i) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof() || c == '\n') break;
        // The first byte lands lowest: 'a', 'b', 'c' give 0x636261. A file or first line shorter
        // than three bytes leaves the upper bytes zero.
        word |= static_cast<u32>(static_cast<u8>(c)) << (8 * i);
    }
    return word == static_cast<u32>(KC_ZIP_ARCHIVE) ? KC_ZIP_ARCHIVE : 0;
}

i32 KC_FILE_SYSTEM::ReadFile(KC_RESOURCE& resource) const {
    const std::string path = m_resources_path + resource.m_repository;
    if (!Exists(path)) return KC_RESULT_FAIL;
    if (IsFolder(path)) return ReadFolderFile(JoinPath(path, resource.m_file_name), resource);
    // With no file name, an existing repository that isn't a folder succeeds with nothing read.
    if (resource.m_file_name.empty()) return KC_RESULT_OK;
    if (!m_zips) m_zips = std::make_shared<KC_ZIP_CACHE>();
    const KC_ZIP_READER* zip = m_zips->Open(path);
    return zip ? zip->ReadEntry(resource) : KC_RESULT_FAIL;
}

// Chooses between folder and zip as ReadFile does, but without loading the contents. For a folder,
// size is written only on success.
bool KC_FILE_SYSTEM::StoredSize(const KC_RESOURCE& resource, u64& size) const {
    const std::string path = m_resources_path + resource.m_repository;
    if (!Exists(path)) return false;
    if (IsFolder(path)) {
        std::error_code ec;
        const std::uintmax_t bytes = fs::file_size(JoinPath(path, resource.m_file_name), ec);
        if (ec) return false;
        size = bytes;
        return true;
    }
    if (!m_zips) m_zips = std::make_shared<KC_ZIP_CACHE>();
    const KC_ZIP_READER* zip = m_zips->Open(path);
    return zip != nullptr && zip->EntrySize(resource.m_file_name, size);
}

// The path is used as given, without the resource prefix. The password is tried last, once the zip
// has opened and shown at least one name.
KC_MOUNT_CHECK KC_FILE_SYSTEM::CheckZip(const std::string& path, const std::string& password) const {
    if (!m_zips) m_zips = std::make_shared<KC_ZIP_CACHE>();
    const KC_ZIP_READER* zip = m_zips->Open(path);
    if (!zip) return KC_MOUNT_CHECK::Of(KC_MOUNT_DAMAGED);
    std::vector<std::string> names;
    zip->AppendNames(names);
    if (names.empty()) return KC_MOUNT_CHECK::Of(KC_MOUNT_EMPTY);
    return zip->CheckPassword(password);
}

bool KC_FILE_SYSTEM::CreateDirectories(const std::string& path) {
    std::string normal = path;
    ToForwardSlashes(normal);
    if (Exists(normal)) return true;
    std::error_code ec;
    fs::create_directories(normal, ec);
    // The call's own return value is false when it made nothing new, so success is judged by the
    // folder being there afterwards.
    return !ec && IsFolder(normal);
}

bool KC_FILE_SYSTEM::TruncateFile(const std::string& path) {
    std::string normal = path;
    ToForwardSlashes(normal);
    const std::size_t slash = normal.rfind('/');
    if (slash == std::string::npos) return false;
    // In "/a" the slash is at 0 and the parent is the root, which needs no creating.
    if (slash > 0) CreateDirectories(normal.substr(0, slash));
    const int fd = ::open(normal.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool KC_FILE_SYSTEM::DeletePath(const char* path) {
    if (!path) return false;
    std::error_code ec;
    // Looks at the link itself, so a link is removed as a plain entry, even a dangling one.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return false;
    if (!fs::is_directory(status)) return fs::remove(path, ec) && !ec;
    std::vector<std::string> folders, others;
    ListForDeletion(path, folders, others);
    for (const auto* list : {&folders, &others}) {
        for (const std::string& name : *list) {
            // The first failure stops the whole deletion; what was removed before it stays
            // removed.
            if (!DeletePath(JoinPath(path, name).c_str())) return false;
        }
    }
    // remove takes only an empty folder, so a listing cut short by an error ends in false here.
    return fs::remove(path, ec) && !ec;
}

}  // namespace KOV
