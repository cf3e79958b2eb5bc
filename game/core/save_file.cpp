#include "core/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

std::function<bool()> g_save_before_rename;

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

enum BACKUP_RESULT { BACKUP_KEPT, BACKUP_NOT_KEPT, OLD_FILE_UNREADABLE };

// Keeps the current file under `backup`: a hard link where the file system allows, else a copy.
// A link is copied, never linked, so the backup is a file of the data folder like the save.
BACKUP_RESULT KeepBackup(const std::string& path, const std::string& backup, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return BACKUP_KEPT;  // nothing to keep yet
    const auto fail = [&](const char* what, BACKUP_RESULT result = BACKUP_NOT_KEPT) {
        error = "cannot keep the previous file as " + backup + ": " + what + std::strerror(errno);
        return result;
    };
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT) return fail("");
    if (S_ISREG(st.st_mode) && ::link(path.c_str(), backup.c_str()) == 0) return BACKUP_KEPT;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        if (errno == ENOENT) return BACKUP_KEPT;  // a link to nothing: there is nothing to keep
        return fail("cannot read it: ", OLD_FILE_UNREADABLE);
    }
    std::string data;
    char buf[8192];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
    std::fclose(in);
    const int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("");
    const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    if (!ok) fail("");
    ::close(fd);
    return ok ? BACKUP_KEPT : BACKUP_NOT_KEPT;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::string& content, const std::string* backup_path,
                        std::string& error, std::string* backup_error) {
    // Beyond a file-size limit a write must fail and be reported, not end the game.
    std::signal(SIGXFSZ, SIG_IGN);
    // What a link points at is only read: the temporary file, the backup and the rename stay in
    // the file's own folder, so a link to a file elsewhere is replaced, and its target kept as it was.
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        error = "something that is not a file is in its place";
        return false;
    }
    const std::string folder = FolderOf(path);
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a temporary file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    // A file the player made read-only, or private, stays so.
    ::fchmod(fd, exists ? (st.st_mode & 07777) : 0644);
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    const int saved_errno = errno;
    ::close(fd);
    if (!written) {
        error = std::string("cannot write the temporary file: ") + std::strerror(saved_errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (g_save_before_rename && !g_save_before_rename()) {
        error = "interrupted before the rename";
        ::unlink(temp.c_str());
        return false;
    }
    // The backup is a help, not a condition: a save that cannot keep it is made all the same,
    // but never over a file that cannot even be read.
    std::string not_kept;
    const BACKUP_RESULT backup = backup_path ? KeepBackup(path, *backup_path, not_kept) : BACKUP_KEPT;
    if (backup == OLD_FILE_UNREADABLE) {
        error = not_kept;
        ::unlink(temp.c_str());
        return false;
    }
    if (backup == BACKUP_NOT_KEPT && backup_error) *backup_error = not_kept;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::string("cannot rename into place: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}
