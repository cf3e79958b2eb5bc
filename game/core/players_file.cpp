#include "core/players_file.h"

#include "core/player_profile.h"
#include "core/save_file.h"

#include <pugixml.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace fs = std::filesystem;

std::function<void(PLAYERS_FILE_PROBLEM, const std::string& detail)> g_players_file_alert;

namespace {

void Alert(PLAYERS_FILE_PROBLEM problem, const std::string& detail) {
    if (g_players_file_alert) g_players_file_alert(problem, detail);
}

enum READ_RESULT { READ_DONE, READ_NOTHING_THERE, READ_FAILED };

// The whole file, opened without waiting (a FIFO would block an open for reading until a writer
// came) and read only when it is a regular file. Nothing there: no file, or something that is
// not one. Failed: a file that is there but cannot be read (`why` names the cause).
READ_RESULT ReadRegularFile(const std::string& path, std::string& text, std::string* why = nullptr) {
    text.clear();
    const auto failed = [why](int error) {
        if (why != nullptr) *why = std::string("cannot be read: ") + std::strerror(error);
        return READ_FAILED;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? READ_NOTHING_THERE : failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return READ_NOTHING_THERE;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            text.clear();
            return failed(error);
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return READ_DONE;
}

// The deepest elements the game writes are a player's bonus, ability and best-score records.
constexpr int kDeepestElement = 3;

// True when an element lies deeper than the game's own: no such file is the game's, and every
// save would indent its nesting anew. Walked without recursion, however deep the file goes.
bool NestedTooDeep(const pugi::xml_document& doc) {
    int depth = 1;
    for (pugi::xml_node node = doc.first_child(); node;) {
        if (node.type() == pugi::node_element && depth > kDeepestElement) return true;
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (!node.next_sibling()) {
            node = node.parent();
            if (--depth == 0) return false;
        }
        node = node.next_sibling();
    }
    return false;
}

// Parses without side effects: missing (or not a regular file), unreadable, read, or damaged.
PLAYERS_FILE_STATE ParsePlayersFile(const std::string& path, pugi::xml_document& doc, std::string* why) {
    doc.reset();
    std::string text;
    if (path.empty()) return PLAYERS_FILE_MISSING;
    const READ_RESULT read = ReadRegularFile(path, text, why);
    if (read == READ_NOTHING_THERE) return PLAYERS_FILE_MISSING;
    if (read == READ_FAILED) return PLAYERS_FILE_UNREADABLE;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (parsed && !NestedTooDeep(doc)) return PLAYERS_FILE_READ;
    doc.reset();
    if (why != nullptr) {
        *why = parsed ? std::string("elements nested deeper than a players file has them")
                      : std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    }
    return PLAYERS_FILE_DAMAGED;
}

// Cuts every name to the name limit, counted in characters, not bytes. A cut that would give a
// name another player has ends in a number instead, so two players never become one element;
// the file's order decides, so every read of one file gives each player the same name. The
// last player's name is cut as its player's. True when a name was cut.
bool CutNames(pugi::xml_document& doc) {
    std::set<std::wstring> taken;
    for (pugi::xml_node player = doc.child("player"); player; player = player.next_sibling("player")) {
        const std::wstring name = pugi::as_wide(player.attribute("name").value());
        if (name.size() <= PLAYER_NAME_LIMIT) taken.insert(name);
    }
    std::map<std::wstring, std::wstring> cut_of;
    const auto cut = [&](const std::wstring& name) {
        auto known = cut_of.find(name);
        if (known != cut_of.end()) return known->second;
        std::wstring made = name.substr(0, PLAYER_NAME_LIMIT);
        for (int n = 2; taken.count(made) != 0; ++n) {
            const std::wstring number = L" " + std::to_wstring(n);
            made = name.substr(0, PLAYER_NAME_LIMIT - number.size()) + number;
        }
        taken.insert(made);
        return cut_of[name] = made;
    };
    bool changed = false;
    for (pugi::xml_node player = doc.child("player"); player; player = player.next_sibling("player")) {
        pugi::xml_attribute name = player.attribute("name");
        const std::wstring wide = pugi::as_wide(name.value());
        if (wide.size() <= PLAYER_NAME_LIMIT) continue;
        name = pugi::as_utf8(cut(wide)).c_str();
        changed = true;
    }
    pugi::xml_attribute last = doc.child("lastplayer").attribute("lpname");
    const std::wstring wide = pugi::as_wide(last.value());
    if (last && wide.size() > PLAYER_NAME_LIMIT) {
        last = pugi::as_utf8(cut(wide)).c_str();
        changed = true;
    }
    return changed;
}

// Keeps PLAYERS_LIMIT players in the file's order, the last player (as `lastplayer` names them)
// among them wherever they stand, and cuts every name; true when anything changed.
bool TrimPlayers(pugi::xml_document& doc) {
    bool changed = CutNames(doc);
    const pugi::xml_node last =
        doc.find_child_by_attribute("player", "name", doc.child("lastplayer").attribute("lpname").value());
    const std::size_t others = last ? PLAYERS_LIMIT - 1 : PLAYERS_LIMIT;
    std::size_t kept = 0;
    for (pugi::xml_node player = doc.child("player"); player;) {
        const pugi::xml_node next = player.next_sibling("player");
        if (player == last) {
            // kept, and counted apart
        } else if (kept < others) {
            ++kept;
        } else {
            doc.remove_child(player);
            changed = true;
        }
        player = next;
    }
    return changed;
}

std::string AsideName(const std::string& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = path + ".bad-" + stamp;
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n)
        aside = path + ".bad-" + stamp + "-" + std::to_string(n);
    return aside;
}

bool SingleFolderName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::string FolderName(const std::string& value, const char* fallback, const char* what) {
    if (SingleFolderName(value)) return value;
    std::fprintf(stderr, "players file: %s \"%s\" is not a single folder name; using \"%s\"\n", what,
                 value.c_str(), fallback);
    return fallback;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string Serialize(const pugi::xml_document& doc) {
    struct WRITER : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override {
            text.append(static_cast<const char*>(data), size);
        }
    } writer;
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    return writer.text;
}

// --- reading values: every number that indexes or drives a loop is kept within its range ---

i32 ReadInt(const pugi::xml_node& node, const char* name) {
    const long long v = std::strtoll(node.attribute(name).value(), nullptr, 10);
    return static_cast<i32>(
        std::clamp<long long>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

// Money and scores: read as a double (so 12.9 gives 12 and large sums keep every digit).
i32 ReadWhole(const pugi::xml_node& node, const char* name) {
    const double v = std::strtod(node.attribute(name).value(), nullptr);
    if (!std::isfinite(v)) return 0;
    return static_cast<i32>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

f32 ReadFloat(const pugi::xml_node& node, const char* name) {
    const double v = std::strtod(node.attribute(name).value(), nullptr);
    if (!std::isfinite(v)) return 0;
    return static_cast<f32>(std::clamp(v, -3.0e38, 3.0e38));
}

u8 ReadTrue(const pugi::xml_node& node, const char* name) {
    return std::strcmp(node.attribute(name).value(), "true") == 0 ? 1 : 0;
}

u8 ReadFirstCharFlag(const pugi::xml_node& node, const char* name) {
    const char c = node.attribute(name).value()[0];
    return (c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y') ? 1 : 0;
}

KOV::u32 ReadU32(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '-') return 0;
    const unsigned long long v = std::strtoull(text, nullptr, 10);
    return static_cast<KOV::u32>(std::min<unsigned long long>(v, 0xFFFFFFFFull));
}

std::string Utf8(const std::wstring& text) {
    return pugi::as_utf8(text);
}

void SetInt(pugi::xml_node& node, const char* name, i32 v) {
    node.append_attribute(name) = std::to_string(v).c_str();
}

void SetG(pugi::xml_node& node, const char* name, f32 v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    node.append_attribute(name) = buf;
}

void SetBool(pugi::xml_node& node, const char* name, u8 v) {
    node.append_attribute(name) = v ? "true" : "false";
}

}  // namespace

std::string PlayersFilePath(const char* app_data, const std::string& company, const std::string& documents) {
    if (!app_data || !*app_data) {
        std::fprintf(stderr, "players file: no application-data folder (HOME is not set)\n");
        return std::string();
    }
    return std::string(app_data) + "/" + FolderName(company, DEFAULT_COMPANY_FOLDER, "company_name") + "/" +
           FolderName(documents, DEFAULT_DOCUMENTS_FOLDER, "documents_folder_name") + "/player.xml";
}

std::string MovePlayersFileAside(const std::string& path) {
    const std::string aside = AsideName(path);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        std::fprintf(stderr, "players file %s is damaged and cannot be moved aside: %s\n", path.c_str(),
                     std::strerror(errno));
        return std::string();
    }
    std::fprintf(stderr, "players file %s is damaged; kept as %s\n", path.c_str(), aside.c_str());
    return aside;
}

PLAYERS_FILE_STATE ReadPlayersFile(const std::string& path, pugi::xml_document& doc,
                                   PLAYERS_FILE_NOTES* notes) {
    std::string why;
    const PLAYERS_FILE_STATE state = ParsePlayersFile(path, doc, &why);
    if (state == PLAYERS_FILE_DAMAGED) {
        std::fprintf(stderr, "players file %s: %s\n", path.c_str(), why.c_str());
        const std::string aside = MovePlayersFileAside(path);
        if (notes != nullptr) notes->aside = aside;
    } else if (state == PLAYERS_FILE_UNREADABLE) {
        if (notes != nullptr) notes->why = why;
    } else if (state == PLAYERS_FILE_READ) {
        const bool trimmed = TrimPlayers(doc);
        if (notes != nullptr) notes->trimmed = trimmed;
    }
    return state;
}

namespace {

// The players file's folders, made where missing; false with the real cause when one cannot be.
bool MakeFolders(const std::string& path, std::string& error) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (folder.empty() || fs::create_directories(folder, ec) || !ec) return true;
    error = "cannot create the folder " + folder.string() + ": " + ec.message();
    return false;
}

// Something at the path that the game cannot take as its players file: a FIFO, a device, a folder,
// or a link to one. Nothing of the game is made for it, neither a lock nor a temporary file.
bool NotAFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// The lock's name: beside the file, in its folder as the folders' links resolve, so two paths to
// one data folder share one lock. The file's own link is not followed: nothing is made where it points.
std::string LockName(const std::string& path) {
    const fs::path given(path);
    std::error_code ec;
    const fs::path folder = fs::canonical(given.parent_path(), ec);
    return ((ec ? given.parent_path() : folder) / given.filename()).string() + ".lock";
}

enum LOCK_RESULT { LOCK_TAKEN, LOCK_HELD_ELSEWHERE, LOCK_FAILED };

// An exclusive lock on what `fd` opened, taken without waiting.
LOCK_RESULT LockDescriptor(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? LOCK_HELD_ELSEWHERE : LOCK_FAILED;
    }
    return LOCK_TAKEN;
}

bool InUse(const std::string& path) {
    std::fprintf(stderr, "players file %s: another copy of the game is using it\n", path.c_str());
    Alert(PLAYERS_FILE_IN_USE, path);
    return false;
}

// The guard cannot be had while saves could be: the copy is refused, told the real cause.
bool NoLock(const std::string& path, const std::string& lock, const std::string& why) {
    std::fprintf(stderr, "players file %s: cannot take the lock %s: %s\n", path.c_str(), lock.c_str(),
                 why.c_str());
    Alert(PLAYERS_FILE_NO_LOCK, lock + ": " + why);
    return false;
}

bool FolderWritable(const std::string& path) {
    return ::access(fs::path(path).parent_path().c_str(), W_OK) == 0;
}

// The lock file, made where missing; -1 with `why` set when it cannot be opened as a file.
int OpenLockFile(const std::string& lock, std::string& why) {
    struct stat st {};
    if (::lstat(lock.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = "something that is not a file is in its place";
        return -1;
    }
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // One left by another user may still be locked through reading.
    if (fd < 0 && errno == EACCES) fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "something that is not a file is in its place";
        return -1;
    }
    return fd;
}

// Whether another copy holds what a players file reached through a link leads to: the lock of
// the copies that run on that file itself, when one was made there, and the file. Both are held
// by this copy until it ends, and nothing is made beside them. Other faults say nothing here:
// this copy's own lock is the guard.
LOCK_RESULT LockLinkTarget(const std::string& path, std::vector<int>& fds) {
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    if (ec) return LOCK_FAILED;
    const std::string lock = target.string() + ".lock";
    struct stat st {};
    const int lock_fd = ::lstat(lock.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                            ? ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                            : -1;
    const int file_fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    LOCK_RESULT result = LOCK_TAKEN;
    for (const int fd : {lock_fd, file_fd}) {
        if (fd < 0) continue;
        fds.push_back(fd);
        if (LockDescriptor(fd) == LOCK_HELD_ELSEWHERE) result = LOCK_HELD_ELSEWHERE;
    }
    return result;
}

// Whether a copy on a link to this file holds the file itself; the lock is not kept.
bool HeldThroughALink(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = LockDescriptor(fd) == LOCK_HELD_ELSEWHERE;
    ::close(fd);
    return held;
}

void CloseAll(const std::vector<int>& fds) {
    for (const int fd : fds) ::close(fd);
}

}  // namespace

bool LockPlayersFile(const std::string& path) {
    static std::map<std::string, std::vector<int>> held;  // kept open until the process ends
    if (path.empty()) return true;
    if (NotAFile(path)) {
        // It can be neither read nor saved; the set-up says so.
        std::fprintf(stderr, "players file %s is not a file; no lock is taken\n", path.c_str());
        return true;
    }
    std::string error;
    if (!MakeFolders(path, error)) {
        // Nothing can be saved there either, so no copy can write over another's; the saves say so.
        std::fprintf(stderr, "players file %s: %s\n", path.c_str(), error.c_str());
        return true;
    }
    const std::string lock = LockName(path);
    if (held.count(lock) != 0) return true;
    const int fd = OpenLockFile(lock, error);
    if (fd < 0) {
        if (!FolderWritable(path)) {
            std::fprintf(stderr, "players file %s: cannot make the lock %s: %s\n", path.c_str(), lock.c_str(),
                         error.c_str());
            return true;
        }
        return NoLock(path, lock, error);
    }
    std::vector<int> fds{fd};
    const LOCK_RESULT own = LockDescriptor(fd);
    if (own != LOCK_TAKEN) {
        const int cause = errno;
        CloseAll(fds);
        if (own == LOCK_HELD_ELSEWHERE) return InUse(path);
        return NoLock(path, lock, std::strerror(cause));
    }
    struct stat st {};
    const bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (link ? LockLinkTarget(path, fds) == LOCK_HELD_ELSEWHERE : HeldThroughALink(path)) {
        CloseAll(fds);
        return InUse(path);
    }
    held[lock] = fds;
    return true;
}

namespace {

void RemoveStaleTempFilesOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Exactly what mkstemp makes of the save's pattern: six characters after the prefix.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string stale = folder + name;
        struct stat st {};
        if (::lstat(stale.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(stale.c_str()) == 0) {
            std::fprintf(stderr, "players file: removed %s, left by a save that was cut short\n",
                         stale.c_str());
        }
    }
    ::closedir(dir);
}

}  // namespace

void RemoveStaleTempFiles(const std::string& path) {
    if (!path.empty()) RemoveStaleTempFilesOf(path);
}

bool WritePlayersDocument(const pugi::xml_document& doc, const std::string& path) {
    std::string error;
    std::string backup_error;
    const std::string backup = path + ".bak";
    // The folders are made again when they went while the game ran, as the start makes them.
    if (path.empty() || !MakeFolders(path, error) ||
        !WriteFileReplacing(path, Serialize(doc), &backup, error, &backup_error)) {
        if (path.empty()) error = "no path";
        std::fprintf(stderr, "players file %s not saved: %s\n", path.c_str(), error.c_str());
        Alert(PLAYERS_FILE_NOT_SAVED, path + ": " + error);
        return false;
    }
    if (!backup_error.empty()) {
        std::fprintf(stderr, "players file %s saved without its backup: %s\n", path.c_str(),
                     backup_error.c_str());
        Alert(PLAYERS_FILE_NO_BACKUP, path + ": " + backup_error);
    }
    return true;
}

namespace {

// A copy of the file as it is, beside it under a .bad- name, before the game changes it.
std::string CopyPlayersFileAside(const std::string& path) {
    std::string text;
    std::string error;
    const std::string aside = AsideName(path);
    if (ReadRegularFile(path, text, &error) != READ_DONE ||
        !WriteFileReplacing(aside, text, nullptr, error)) {
        std::fprintf(stderr, "players file %s cannot be copied aside: %s\n", path.c_str(), error.c_str());
        return std::string();
    }
    return aside;
}

// The previous save, when it holds a player: written back in place of a file that was moved aside.
bool RestoreBackup(const std::string& path) {
    const std::string backup = path + ".bak";
    pugi::xml_document doc;
    if (ParsePlayersFile(backup, doc, nullptr) != PLAYERS_FILE_READ || !doc.child("player")) return false;
    TrimPlayers(doc);
    if (!WritePlayersDocument(doc, path)) return false;
    std::fprintf(stderr, "players file %s: the previous save was loaded from %s\n", path.c_str(),
                 backup.c_str());
    return true;
}

bool NotMade(const std::string& path, const char* why) {
    std::fprintf(stderr, "players file %s %s\n", path.c_str(), why);
    Alert(PLAYERS_FILE_NOT_MADE, path + ": " + why);
    return false;
}

}  // namespace

bool EnsurePlayersFile(const std::string& path, const pugi::xml_document* template_doc) {
    if (path.empty()) return NotMade(path, "has no folder to live in");
    pugi::xml_document doc;
    PLAYERS_FILE_NOTES notes;
    const PLAYERS_FILE_STATE state = ReadPlayersFile(path, doc, &notes);
    // The player's progress all the same: never moved, trimmed or made anew over it.
    if (state == PLAYERS_FILE_UNREADABLE) return NotMade(path, (notes.why + "; it is left as it is").c_str());
    if (state == PLAYERS_FILE_READ && doc.child("player")) {
        if (!notes.trimmed) return true;
        std::fprintf(stderr, "players file %s holds more players or longer names than the game keeps\n",
                     path.c_str());
        const std::string aside = CopyPlayersFileAside(path);
        if (aside.empty()) return true;  // used as read, never written over without its copy
        std::fprintf(stderr, "players file %s: kept whole as %s\n", path.c_str(), aside.c_str());
        WritePlayersDocument(doc, path);
        return true;
    }
    std::string aside = notes.aside;
    if (state == PLAYERS_FILE_READ && doc.child("lastplayer") && doc.child("packs")) {
        // The game's own file before a first player was named: made anew from the template, unsaid.
        return template_doc == nullptr || WritePlayersDocument(*template_doc, path);
    }
    if (state == PLAYERS_FILE_READ) {
        // It parses but is not the game's shape: damaged all the same, and kept as it is.
        std::fprintf(stderr, "players file %s holds no player\n", path.c_str());
        aside = MovePlayersFileAside(path);
    }
    if (Exists(path))
        return NotMade(path, "cannot be used: something that is not a readable players file is in its place");
    // A good previous save is loaded rather than ever replaced by the template's first save.
    if (RestoreBackup(path)) {
        Alert(aside.empty() ? PLAYERS_FILE_RESTORED : PLAYERS_FILE_FROM_BACKUP,
              aside.empty() ? path + ".bak" : aside);
        return true;
    }
    if (!template_doc) return NotMade(path, "cannot be made: default_player.xml is missing");
    std::string error;
    if (!MakeFolders(path, error)) return NotMade(path, ("cannot be made: " + error).c_str());
    if (!WritePlayersDocument(*template_doc, path)) return false;
    if (!aside.empty()) Alert(PLAYERS_FILE_SET_ASIDE, aside);
    return true;
}

std::wstring LastPlayerName(const std::string& path) {
    pugi::xml_document doc;
    if (ReadPlayersFile(path, doc) != PLAYERS_FILE_READ) return std::wstring();
    return pugi::as_wide(doc.child("lastplayer").attribute("lpname").value());
}

// --- PLAYER_PROFILE: the player element -------------------------------------------------------

void PLAYER_PROFILE::ReadLevelsInfo(const pugi::xml_node& levels_info) {
    m_levels_info.clear();
    for (pugi::xml_node n = levels_info.child("level_info"); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        m_levels_info.push_back(
            {ReadInt(n, "pack"), ReadInt(n, "level"), ReadU32(n.attribute("MaxScore").value())});
    }
}

void PLAYER_PROFILE::WriteLevelsInfo(pugi::xml_node& player) const {
    pugi::xml_node list = player.append_child("levels_info");
    for (const LEVEL_INFO& info : m_levels_info) {
        pugi::xml_node n = list.append_child("level_info");
        SetInt(n, "pack", info.pack);
        SetInt(n, "level", info.level);
        n.append_attribute("MaxScore") = std::to_string(static_cast<KOV::u32>(info.MaxScore)).c_str();
    }
}

void PLAYER_PROFILE::WriteBonus(pugi::xml_node& parent, const char* name, i32 id) const {
    pugi::xml_node n = parent.append_child("bonus");
    n.append_attribute("name") = name;
    SetInt(n, "id", id);
    if (m_bonuses.empty()) return;
    auto it =
        std::find_if(m_bonuses.begin(), m_bonuses.end(), [id](const PLAYER_BONUS& b) { return b.id == id; });
    const PLAYER_BONUS& b = it != m_bonuses.end() ? *it : m_bonuses.front();
    SetInt(n, "recover", b.recover);
    SetInt(n, "impr", b.impr);
    SetInt(n, "set", b.set);
}

void PLAYER_PROFILE::WriteAbility(pugi::xml_node& parent, const char* name, i32 id) const {
    pugi::xml_node n = parent.append_child("ability");
    n.append_attribute("name") = name;
    SetInt(n, "id", id);
    if (m_abilities.empty()) return;
    auto it = std::find_if(m_abilities.begin(), m_abilities.end(),
                           [id](const PLAYER_ABILITY& a) { return a.id == id; });
    const PLAYER_ABILITY& a = it != m_abilities.end() ? *it : m_abilities.front();
    SetInt(n, "impr", a.impr);
    SetInt(n, "set", a.set);
}

void PLAYER_PROFILE::ReadPlayer(const pugi::xml_node& player) {
    m_name = pugi::as_wide(player.attribute("name").value());
    m_totalscore = ReadWhole(player, "totalscore");
    m_tileset = player.attribute("tileset") ? player.attribute("tileset").value() : "2";
    m_count_change_title = ReadInt(player, "count_change_title");
    m_money = ReadWhole(player, "money");
    m_xp = std::clamp(ReadFloat(player, "XP"), 0.0f, PROFILE_XP_MAX);
    m_rank = std::clamp(ReadInt(player, "rank"), 0, RANK_COUNT - 1);
    m_ability_slots = std::clamp(ReadInt(player, "ability_slots"), 0, SLOT_COUNT);
    m_bonus_slots = std::clamp(ReadInt(player, "bonus_slots"), 0, SLOT_COUNT);
    m_totaltilesremoved = ReadInt(player, "totaltilesremoved");
    m_totalbonusused = ReadInt(player, "totalbonusused");
    m_custom_cursor = ReadTrue(player, "custom_cursor");
    m_full_screen = ReadFirstCharFlag(player, "full_screen");
    m_sound_volume = std::clamp(ReadFloat(player, "sound_volume"), 0.0f, 1.0f);
    m_music_volume = std::clamp(ReadFloat(player, "music_volume"), 0.0f, 1.0f);
    m_seen_start_comics = ReadTrue(player, "seen_start_comics");
    m_do_tiles_shadowing = ReadTrue(player, "DoTilesShadowing");
    m_seen_end_comics = ReadTrue(player, "seen_end_comics");
    m_tutorial_show = ReadTrue(player, "tutorial_show");
    m_lastlevel = std::clamp(ReadInt(player, "lastlevel"), 1, LEVELS_PER_PACK);
    m_lastpack = std::clamp(ReadInt(player, "lastpack"), 1, PACK_COUNT);
    m_sessionscount = ReadInt(player, "sessionscount");

    static constexpr const char* kSlots[SLOT_COUNT] = {"slot1", "slot2", "slot3"};
    const pugi::xml_node bonuses = player.child("bonuses");
    const pugi::xml_node abilities = player.child("abilities");
    for (size_t s = 0; s < SLOT_COUNT; ++s) {
        m_bonus_slot[s] = std::clamp(ReadInt(bonuses, kSlots[s]), 0, 4);
        m_ability_slot[s] = std::clamp(ReadInt(abilities, kSlots[s]), 0, 4);
    }
    m_bonuses.clear();
    for (pugi::xml_node b = bonuses.first_child(); b; b = b.next_sibling()) {
        if (b.type() != pugi::node_element) continue;
        const i32 recover = ReadInt(b, "recover");
        const i32 id = ReadInt(b, "id");
        // A file that does not say keeps the shuffle equipped, as a new player has it.
        const i32 set = b.attribute("set") ? ReadInt(b, "set") : (id == BONUS_TOSSCHIPS ? 1 : 0);
        m_bonuses.push_back({id, recover, recover, ReadInt(b, "impr"), set});
    }
    m_abilities.clear();
    for (pugi::xml_node a = abilities.first_child(); a; a = a.next_sibling()) {
        if (a.type() != pugi::node_element) continue;
        m_abilities.push_back({ReadInt(a, "id"), ReadInt(a, "impr"), ReadInt(a, "set")});
    }
    m_trophies.clear();
    const pugi::xml_node trophies = player.child("trophies");
    for (i32 n = 1; n <= 99; ++n) {
        if (trophies.attribute(("id" + std::to_string(n)).c_str())) m_trophies.push_back(n);
    }
    const pugi::xml_node levels = player.child("levels");
    for (i32 p = 0; p < PACK_COUNT; ++p) {
        for (i32 l = 0; l < LEVELS_PER_PACK; ++l) {
            const std::string key = "lvl" + std::to_string(p + 1) + std::to_string(l + 1);
            const pugi::xml_attribute a = levels.attribute(key.c_str());
            const i32 stars = a ? ReadInt(levels, key.c_str()) : NO_RESULT;
            m_level_results[static_cast<size_t>(p)][static_cast<size_t>(l)] =
                stars >= 1 ? std::min(stars, 3) : NO_RESULT;
        }
    }
    const pugi::xml_node packs = player.child("packs");
    for (i32 n = 1; n <= PACK_COUNT; ++n) {
        m_pack_unlocked[static_cast<size_t>(n - 1)] =
            packs.attribute(("id" + std::to_string(n)).c_str()) ? 1 : 0;
    }
    // Play uses the shuffle bonus and the shading ability in slot 1, whatever the file says.
    m_bonus_slot[0] = BONUS_TOSSCHIPS;
    m_ability_slot[0] = ABILITY_FADEUNABLE;
    if (const pugi::xml_node info = player.child("levels_info")) ReadLevelsInfo(info);
}

void PLAYER_PROFILE::WritePlayer(pugi::xml_node& player) const {
    SetInt(player, "totalscore", m_totalscore);
    player.append_attribute("tileset") = m_tileset.c_str();
    SetInt(player, "count_change_title", m_count_change_title);
    // During a count-up the true totals, never the figures on their way up to them.
    const bool counting = m_count_up_totals.active;
    SetInt(player, "money", counting ? std::max(m_money, m_count_up_totals.money) : m_money);
    SetG(player, "XP", counting ? std::max(m_xp, m_count_up_totals.xp) : m_xp);
    SetInt(player, "rank", m_rank);
    SetInt(player, "ability_slots", m_ability_slots);
    SetInt(player, "bonus_slots", m_bonus_slots);
    SetInt(player, "totaltilesremoved", m_totaltilesremoved);
    SetInt(player, "totalbonusused", m_totalbonusused);
    SetBool(player, "custom_cursor", m_custom_cursor);
    SetBool(player, "full_screen", m_full_screen);
    SetG(player, "sound_volume", m_sound_volume);
    SetG(player, "music_volume", m_music_volume);
    SetBool(player, "seen_start_comics", m_seen_start_comics);
    SetBool(player, "DoTilesShadowing", m_do_tiles_shadowing);
    SetBool(player, "seen_end_comics", m_seen_end_comics);
    SetBool(player, "tutorial_show", m_tutorial_show);
    SetInt(player, "lastlevel", m_lastlevel);
    SetInt(player, "lastpack", m_lastpack);
    SetInt(player, "sessionscount", m_sessionscount);

    static constexpr const char* kSlots[SLOT_COUNT] = {"slot1", "slot2", "slot3"};
    pugi::xml_node bonuses = player.append_child("bonuses");
    for (size_t s = 0; s < SLOT_COUNT; ++s) SetInt(bonuses, kSlots[s], m_bonus_slot[s]);
    static constexpr const char* kBonusNames[] = {"allclickable", "tosschips", "deleteany", "showspec"};
    for (i32 id = 1; id <= 4; ++id) WriteBonus(bonuses, kBonusNames[id - 1], id);
    pugi::xml_node abilities = player.append_child("abilities");
    for (size_t s = 0; s < SLOT_COUNT; ++s) SetInt(abilities, kSlots[s], m_ability_slot[s]);
    static constexpr const char* kAbilityNames[] = {"startmult", "xpmult", "fadeunable", "tip"};
    for (i32 id = 1; id <= 4; ++id) WriteAbility(abilities, kAbilityNames[id - 1], id);

    pugi::xml_node trophies = player.append_child("trophies");
    for (i32 id : m_trophies) trophies.append_attribute(("id" + std::to_string(id)).c_str()) = "";
    pugi::xml_node packs = player.append_child("packs");
    for (i32 n = 1; n <= PACK_COUNT; ++n) {
        if (m_pack_unlocked[static_cast<size_t>(n - 1)] == 1)
            packs.append_attribute(("id" + std::to_string(n)).c_str()) = "";
    }
    pugi::xml_node levels = player.append_child("levels");
    for (i32 p = 0; p < PACK_COUNT; ++p) {
        for (i32 l = 0; l < LEVELS_PER_PACK; ++l) {
            const i32 stars = m_level_results[static_cast<size_t>(p)][static_cast<size_t>(l)];
            if (stars == NO_RESULT) continue;
            SetInt(levels, ("lvl" + std::to_string(p + 1) + std::to_string(l + 1)).c_str(), stars);
        }
    }
    WriteLevelsInfo(player);
}

void PLAYER_PROFILE::Load(const std::string& path, const std::wstring& name) {
    pugi::xml_document doc;
    ReadPlayersFile(path, doc);
    m_file = path;
    const pugi::xml_node packs = doc.child("packs");
    m_gc_id = packs.attribute("gc_id").value();
    for (pugi::xml_node p = packs.first_child(); p; p = p.next_sibling()) {
        const char* gc = p.attribute("gc_id").value();
        if (*gc) m_pack_gc_ids.insert({ReadInt(p, "id"), gc});
    }
    const std::string wanted = Utf8(name);
    pugi::xml_node player = doc.find_child_by_attribute("player", "name", wanted.c_str());
    if (!player) player = doc.child("player");
    if (!player) {
        Reset(std::wstring());
        return;
    }
    ReadPlayer(player);
}

bool PLAYER_PROFILE::Save(const std::string& path) {
    const std::string target = path.empty() ? m_file : path;
    if (!path.empty() && m_file.empty()) m_file = path;
    // No player is named yet, or the current one was deleted: a nameless element would be a
    // blank row that counts towards the players a file holds.
    if (m_name.empty()) return false;
    if (target.empty()) {
        std::fprintf(stderr, "players file not saved: no path\n");
        return false;
    }
    pugi::xml_document doc;
    std::string why;
    // A file that does not parse, or cannot be read, is never written over from what little
    // could be read of it.
    const PLAYERS_FILE_STATE state = ParsePlayersFile(target, doc, &why);
    if (state == PLAYERS_FILE_DAMAGED || state == PLAYERS_FILE_UNREADABLE) {
        std::fprintf(stderr, "players file %s %s (%s); not saved over it\n", target.c_str(),
                     state == PLAYERS_FILE_DAMAGED ? "does not parse" : "is there but unreadable",
                     why.c_str());
        Alert(PLAYERS_FILE_NOT_SAVED, target + ": " + why);
        return false;
    }
    // Names as the reader gives them, so the element of a name read cut is found and replaced.
    CutNames(doc);
    const std::string name = Utf8(m_name);
    // Every element of this name goes: the one appended below is the player's only element.
    for (pugi::xml_node old = doc.find_child_by_attribute("player", "name", name.c_str()); old;
         old = doc.find_child_by_attribute("player", "name", name.c_str())) {
        doc.remove_child(old);
    }
    pugi::xml_node player = doc.append_child("player");
    player.append_attribute("name") = name.c_str();
    if (pugi::xml_attribute lp = doc.child("lastplayer").attribute("lpname")) lp = name.c_str();
    WritePlayer(player);
    return WritePlayersDocument(doc, target);
}
