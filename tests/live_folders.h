#pragma once
// Folders of this run's own under the system's temporary folder, and the record that removes
// those still there when the process ends. Needs no test framework, so the fuzzers use it too.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace kov_test {

// Folders still there when the process ends go then: a death test's child or a test that ends
// the process never runs the destructor. Only the process that made a folder removes it, so a
// forked child does not take its parent's. The record is never destroyed, as a folder held by a
// static object may go after the exit's removal has run.
class LIVE_FOLDERS {
public:
    static LIVE_FOLDERS& Get() {
        static LIVE_FOLDERS* folders = [] {
            std::atexit([] { Get().RemoveAll(); });
            return new LIVE_FOLDERS;
        }();
        return *folders;
    }
    void Add(const std::filesystem::path& path) { m_made_by[path] = ::getpid(); }
    void Remove(const std::filesystem::path& path) { m_made_by.erase(path); }

private:
    void RemoveAll() {
        std::error_code ignored;
        for (const auto& [path, pid] : m_made_by)
            if (pid == ::getpid()) std::filesystem::remove_all(path, ignored);
        m_made_by.clear();
    }

    std::map<std::filesystem::path, pid_t> m_made_by;
};

// A fresh folder made by mkdtemp (named kov-TAG-XXXXXX), so runs side by side never share it;
// removed at the process's end unless taken off the record before. Empty when it could not be made.
inline std::filesystem::path MakeRunFolder(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("kov-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    LIVE_FOLDERS::Get().Add(pattern);
    return pattern;
}

}  // namespace kov_test
