#pragma once
// A folder of this run's own under the system's temporary folder, for any test that writes files.

#include "live_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kov_test {

// A run folder (MakeRunFolder) removed with all it holds when it goes out of scope.
class TEMP_FOLDER {
public:
    explicit TEMP_FOLDER(const std::string& tag = "test") : m_path(MakeRunFolder(tag)) {
        if (m_path.empty()) ADD_FAILURE() << "no temporary folder for " << tag;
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
