#pragma once
// The game started headless: the testing platform (manual clock, scripted window, recording device,
// no audio device), a temporary start folder whose "Resources" is the real data set, players kept
// in a temporary application-data folder, and the game's own init hook run by InitEngine.
// The engine's paths, the constants and the game manager are built once per process, as in the
// game; CTest runs every test in a process of its own.

#include "shell/game_manager.h"

#include "core/board.h"
#include "core/player_profile.h"
#include "temp_folder.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/repository.h>
#include <kov/timer.h>
#include <kov_testing/recording_device.h>
#include <kov_testing/scripted_window.h>
#include <kov_testing/testing_platform.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kov_test {

// A spreadsheet table of texts as strings.xml holds them: one row per (key, text).
inline std::string StringsXml(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string xml =
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"texts\"><Table>";
    for (const auto& [key, text] : rows) {
        xml += "<Row><Cell><Data ss:Type=\"String\">" + key +
               "</Data></Cell><Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>";
    }
    return xml + "</Table></Worksheet></Workbook>";
}

inline std::filesystem::path GameData() {
    return std::filesystem::path(KOV_TEST_BINARY_DIR) / "app" / "Resources";
}

// The engine on the testing platform, started in `start/`; Resources there is made by the caller.
class ShellEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous_folder = std::filesystem::current_path();
        m_app_data = m_folder.Path() / "appdata";
        ::setenv("XDG_DATA_HOME", m_app_data.c_str(), 1);
        m_platform.m_make_window = [this]() -> KOV::KC_WINDOW_BACKEND* {
            m_window = new KOV::KC_SCRIPTED_WINDOW();
            return m_window;
        };
        m_platform.m_make_render_device = [this](KOV::KC_WINDOW_BACKEND* window) -> KOV::KC_RENDER_DEVICE* {
            m_device = new KOV::KC_RECORDING_DEVICE();
            m_device->m_window = window;  // it presents what the window's drawable holds
            return m_device;
        };
        m_platform.m_make_audio_device = []() -> KOV::KC_AUDIO_DEVICE* { return nullptr; };
    }

    void TearDown() override {
        KOV::StopEngineThreads();
        std::filesystem::current_path(m_previous_folder);
    }

    // The start folder: Resources is a link to the real data set.
    void UseGameData() {
        std::filesystem::create_directories(Start());
        std::filesystem::create_symlink(GameData(), Start() / "Resources");
    }

    // Enters the start folder and builds the engine settings (which enter "Resources").
    void EnterStart() {
        std::filesystem::create_directories(Start());
        std::filesystem::current_path(Start());
        KOV::g_engine = &KOV::KC_ENGINE::Get();
    }

    // The engine's start-up with the game's init hook as its last step.
    void StartGame() {
        EnterStart();
        KOV::g_on_init = KOV::NewCallback(&GameInit);
        ASSERT_EQ(KOV::InitEngine(""), 1);
    }

    // Runs the game's update hook `count` times with the given frame time.
    void Frames(int count, KOV::f32 step = 0.01f) {
        for (int i = 0; i < count; ++i) {
            KOV::SetFrameStep(step);
            GameFrame(0);
        }
    }

    // Start-up and updates until loading has ended (at most `limit` updates).
    void LoadGame(int limit = 2000) {
        StartGame();
        for (int i = 0; i < limit && g_is_game_loaded == 0; ++i) Frames(1, 0.1f);
        ASSERT_EQ(g_is_game_loaded, 1);
        // A first player, as the title's name entry asks for one before anything is played: the
        // saves keep only a named player.
        PLAYER_PROFILE* profile = GetGameManager().m_profile;
        if (profile != nullptr && profile->m_name.empty()) profile->m_name = L"Tess";
    }

    // A data set of our own: `files` (relative path, content) at the top of a plain Resources
    // folder, the engine started over it without the game's init hook, and the main repository
    // mounted, so a manager made by the test reads only these files.
    void StartOwnData(const std::vector<std::pair<std::string, std::string>>& files) {
        std::filesystem::create_directories(Start() / "Resources");
        EnterStart();
        KOV::g_on_init = nullptr;
        KOV::InitEngine("");
        WriteOwnData(files);
    }

    // Writes more files of our own and mounts the main repository afresh over them.
    void WriteOwnData(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, content] : files) {
            const std::filesystem::path path = Start() / "Resources" / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << content;
        }
        // Nothing made so far holds a picture or a document of the repository this one replaces.
        delete KOV::g_repository;
        KOV::g_repository = new KOV::KC_REPOSITORY();
        KOV::g_repository->Load("", "");
    }

    std::filesystem::path Start() const { return m_folder.Path() / "start"; }
    std::filesystem::path PlayersFile() const { return m_app_data / "Korvane" / "Mahjong" / "player.xml"; }
    std::string PlayersFileText() const {
        std::ifstream in(PlayersFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TEMP_FOLDER m_folder{"shell"};
    std::filesystem::path m_app_data;
    KOV::KC_TESTING_PLATFORM m_platform;
    KOV::KC_SCOPED_PLATFORM m_scoped{&m_platform};
    KOV::KC_SCRIPTED_WINDOW* m_window = nullptr;
    KOV::KC_RECORDING_DEVICE* m_device = nullptr;

private:
    std::filesystem::path m_previous_folder;
};

// A board for the current player on a level of the data set, started and handed to the manager.
inline void StartManagerBoard(MAHJONG_GAME_MANAGER& manager, const char* level_file) {
    manager.m_board =
        new MAHJONG_BOARD(manager.m_profile->m_tileset, manager.m_profile, 0, 0, manager.m_board_dark_layer);
    ASSERT_TRUE(manager.m_board->LoadLevel(level_file));
    manager.m_board->StartLevel(1, 1);
    manager.m_board->SnapChipsToRest();
}

}  // namespace kov_test
