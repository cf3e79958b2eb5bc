#pragma once
// A real temporary folder with real files and real zip archives made by the zip command.

#include "temp_folder.h"

#include <kov/file_system.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace kov_test {

// The shared temporary folder with the paths as strings, and ways to fill it.
class TempFolder {
public:
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    // Writes `bytes` to the relative path, creating its folders.
    void Write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path file = m_path + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // Zips the given relative files (run from `from`, so entry names are those paths) into `archive`.
    void Zip(const std::string& archive, const std::string& from, std::initializer_list<std::string> files,
             const std::string& password = "", const std::string& options = "") const {
        std::string command = "cd '" + (*this / from) + "' && zip -q -X " + options;
        if (!password.empty()) command += " -P '" + password + "'";
        // zip adds ".zip" to a name without an extension; the game's archives have none.
        const std::string made = (*this / archive) + ".tmp";
        std::filesystem::create_directories(std::filesystem::path(made).parent_path());
        command += " '" + made + "'";
        for (const std::string& file : files) command += " '" + file + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::filesystem::rename(made, *this / archive);
    }

    // A paths object whose "Resources" folder is this folder.
    KOV::KC_FILE_SYSTEM Files() const {
        KOV::KC_FILE_SYSTEM files;
        files.m_start_path = m_path + "/";
        files.m_resources_path = m_path + "/";
        files.m_current_path = m_path + "/";
        return files;
    }

private:
    TEMP_FOLDER m_folder{"files"};
    std::string m_path = m_folder.Path().string();
};

}  // namespace kov_test
