#include "core/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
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

// Keeps the current file under `backup`: a hard link where the file system allows, else a copy.
bool KeepBackup(const std::string& path, const std::string& backup) {
    if (::access(path.c_str(), F_OK) != 0) return true;  // nothing to keep yet
    ::unlink(backup.c_str());
    if (::link(path.c_str(), backup.c_str()) == 0) return true;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    std::string data;
    char buf[8192];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
    std::fclose(in);
    const int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n < 0) return current;  // not a link (or nothing there): this is the file
        target[n] = '\0';
        const std::string next(target);
        current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
    }
    return current;
}

bool WriteFileReplacing(const std::string& given_path, const std::string& content,
                        const std::string* backup_path, std::string& error) {
    // Beyond a file-size limit a write must fail and be reported, not end the game.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string path = ResolveLinks(given_path);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "something that is not a file is in its place";
        return false;
    }
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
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
    if (backup_path && !KeepBackup(path, *backup_path)) {
        error = "cannot keep the previous file as " + *backup_path;
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::string("cannot rename into place: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}
