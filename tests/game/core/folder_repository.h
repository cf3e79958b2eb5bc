// The game's repository over a plain folder of the test's, standing as the one repository while
// it lives.
#pragma once

#include <kov/file_system.h>
#include <kov/repository.h>

#include <filesystem>

namespace kov_test {

class FOLDER_REPOSITORY {
public:
    explicit FOLDER_REPOSITORY(const std::filesystem::path& folder) : m_repository(&m_files) {
        m_files.m_resources_path = folder.string() + "/";
        m_loaded = m_repository.Load("", "") == 1;
        m_saved = KOV::g_repository;
        KOV::g_repository = &m_repository;
    }
    ~FOLDER_REPOSITORY() { KOV::g_repository = m_saved; }
    FOLDER_REPOSITORY(const FOLDER_REPOSITORY&) = delete;
    FOLDER_REPOSITORY& operator=(const FOLDER_REPOSITORY&) = delete;

    /// Whether the folder was read.
    bool Loaded() const { return m_loaded; }
    KOV::KC_REPOSITORY& Get() { return m_repository; }

private:
    KOV::KC_FILE_SYSTEM m_files;
    KOV::KC_REPOSITORY m_repository;
    KOV::KC_REPOSITORY* m_saved = nullptr;
    bool m_loaded = false;
};

}  // namespace kov_test
