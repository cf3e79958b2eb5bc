#pragma once
// A folder of this run's own under the system's temporary folder, for any test that writes files.

#include <gtest/gtest.h>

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

// Made fresh by mkdtemp (named kov-TAG-XXXXXX), so runs side by side never share it; removed with
// all it holds when it goes out of scope.
class TEMP_FOLDER {
public:
    explicit TEMP_FOLDER(const std::string& tag = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("kov-" + tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
        if (m_path.empty()) {
            ADD_FAILURE() << "no temporary folder for " << tag;
            return;
        }
        LIVE_FOLDERS::Get().Add(m_path);
    }
    ~TEMP_FOLDER() {
        if (m_path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        LIVE_FOLDERS::Get().Remove(m_path);
    }
    TEMP_FOLDER(const TEMP_FOLDER&) = delete;
    TEMP_FOLDER& operator=(const TEMP_FOLDER&) = delete;

    /// The folder; empty when it could not be made (the test has failed then).
    const std::filesystem::path& Path() const { return m_path; }
    /// A path inside the folder.
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace kov_test
