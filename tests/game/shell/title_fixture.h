#pragma once
// The game manager over the real data set, with the title screen's and the players panel's
// pictures given real sizes: a temporary "Resources" whose folders are the generated data set and
// whose top holds pictures the recording device can read (the top is searched first) and the title
// layout. The players file lives in a temporary application-data folder. Input, clock and renderer
// belong to the test; Step() runs the manager's fade and the current screen's update as the
// dispatch does.

#include "core/archive_password.h"
#include "core/consts.h"
#include "core/player_profile.h"
#include "engine/files_fixture.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/linebox.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov/timer.h>
#include <kov_testing/recording_device.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kov_test {

inline constexpr KOV::f32 kStep = 1.0f / 16.0f;  // exact in binary
inline const std::string kDataSet = KOV_TEST_BINARY_DIR "/app/Resources";

// The pictures of the title screen, the boxes and the panel, at sizes like the real ones.
struct FAKE_PICTURE {
    const char* name;
    KOV::u32 width;
    KOV::u32 height;
};
inline constexpr FAKE_PICTURE kFakePictures[] = {
    {"textbox.png", 320, 60},
    {"DeleteButton_smoll.png", 200, 40},
    {"PlusButton_smoll.png", 200, 40},
    {"Ok_middle.png", 500, 50},
    {"Delete_middle.png", 500, 50},
    {"Message_back.png", 500, 300},
    {"Dark_back.png", 32, 32},
    {"ChangePlayerScreenTitle_back.png", 560, 480},
    {"ChangePlayerScreenTitle_select.png", 520, 44},
    {"TitleScreenButtun_back.png", 300, 400},
    {"PlayButton.png", 1000, 80},
    {"QuitButtin.png", 300, 60},
    {"PlyersButton.png", 1000, 80},
    {"logo.png", 400, 200},
    {"title_top.png", 200, 60},
};

// The plate at (512, 560) with its buttons on it; the captions shown for Play only.
inline const char* const kTitleLayout =
    "<title_screen>"
    "<logo pos_x=\"512\" pos_y=\"150\"/><btn_back pos_x=\"512\" pos_y=\"560\"/>"
    "<btn_play pos_x=\"512\" pos_y=\"500\"/><btn_quit pos_x=\"512\" pos_y=\"680\"/>"
    "<pos_text_quit pos_x=\"0\" pos_y=\"0\"/><pos_text_players pos_x=\"0\" pos_y=\"4\"/>"
    "<pos_text_play pos_x=\"0\" pos_y=\"2\"/><m_is_show_text_quit value=\"false\"/>"
    "<m_is_show_text_players value=\"no\"/><m_is_show_text_play value=\"Yes\"/>"
    "<btn_select pos_x=\"512\" pos_y=\"590\"/><text_shift pos_x=\"0\" pos_y=\"-160\"/>"
    "</title_screen>";

// How many characters of `text` the font has a glyph for: the quads printing it literally draws.
inline int DrawableGlyphs(const KOV::KC_FONT& font, const std::wstring& text) {
    int count = 0;
    for (wchar_t c : text) count += font.FindGlyph(static_cast<KOV::i32>(c)) != nullptr ? 1 : 0;
    return count;
}

// The constants are read once per process: make sure the data set's are the ones read, whichever
// test runs first.
inline void ReadConstantsOfTheDataSet() {
    static const bool read = [] {
        KOV::KC_FILE_SYSTEM files;
        files.m_start_path = KOV_TEST_BINARY_DIR "/app/";
        files.m_resources_path = kDataSet + "/";
        files.m_current_path = files.m_resources_path;
        KOV::KC_REPOSITORY repository(&files);
        KOV::KC_REPOSITORY* saved = KOV::g_repository;
        KOV::g_repository = &repository;
        repository.Load("XML/config", GetArchivePassword().c_str());
        GetMahjongConsts();
        KOV::g_repository = saved;
        return true;
    }();
    (void)read;
}

class TitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved_engine = KOV::g_engine;
        m_saved_input = KOV::g_input;
        m_saved_random = KOV::g_random;
        m_saved_particle_random = KOV::g_particle_random;
        m_saved_render = ::g_render;
        m_saved_repository = KOV::g_repository;
        m_saved_files = KOV::g_file_system;
        const char* home = std::getenv("XDG_DATA_HOME");
        m_saved_data_home = home != nullptr ? home : "";
        m_had_data_home = home != nullptr;
        ReadConstantsOfTheDataSet();
        ::setenv("XDG_DATA_HOME", (m_temp / "appdata").c_str(), 1);

        KOV::g_engine = &KOV::KC_ENGINE::Get();
        KOV::g_input = &m_input;
        KOV::g_random = &m_random;
        KOV::g_particle_random = &m_random;  // the particles share the sequence, as in the game
        auto device = std::make_unique<KOV::KC_RECORDING_DEVICE>();
        m_device = device.get();
        ASSERT_EQ(m_render.Init(std::move(device), 0.1f, 0.0f), 1);
        ::g_render = &m_render;
        KOV::SetFrameStep(kStep);

        std::filesystem::create_directories(m_temp / "Resources");
        for (const char* folder : {"XML", "data"})
            std::filesystem::create_symlink(kDataSet + "/" + folder,
                                            m_temp / ("Resources/" + std::string(folder)));
        for (const FAKE_PICTURE& picture : kFakePictures)
            WritePicture(picture.name, picture.width, picture.height);
        WriteTop("title_screen_logo.xml", kTitleLayout);
        m_files.m_start_path = m_temp.Path() + "/";
        m_files.m_resources_path = m_temp / "Resources/";
        m_files.m_current_path = m_files.m_resources_path;
        KOV::g_file_system = &m_files;
        KOV::g_repository = &m_repository;
        const std::string password = GetArchivePassword();
        for (const char* mount : {"XML/config", "XML/levels", "data/tiles", "data/trophies", "data/fonts",
                                  "data/btns", "data/surface", "data/particles", "data/logos", "data/audio"})
            m_repository.Load(mount, password.c_str());
        m_repository.Load("", "");
        m_repository.Load("data", "");
        m_repository.Load("data/localization/", "");
        ASSERT_EQ(m_repository.Load("data/localization/en", password.c_str()), 1)
            << "no data set in " << kDataSet;
        g_fade_in_out_time = 0.25f;
    }

    void TearDown() override {
        m_manager.reset();
        KOV::SetFrameStep(0);
        KOV::g_engine = m_saved_engine;
        KOV::g_input = m_saved_input;
        KOV::g_random = m_saved_random;
        KOV::g_particle_random = m_saved_particle_random;
        ::g_render = m_saved_render;
        KOV::g_repository = m_saved_repository;
        KOV::g_file_system = m_saved_files;
        if (m_had_data_home) {
            ::setenv("XDG_DATA_HOME", m_saved_data_home.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    void WriteTop(const std::string& name, const std::string& bytes) {
        m_temp.Write("Resources/" + name, bytes);
    }
    void WritePicture(const std::string& name, KOV::u32 width, KOV::u32 height) {
        const std::vector<std::byte> picture = KOV::MakeFakeImage(width, height);
        WriteTop(name, std::string(reinterpret_cast<const char*>(picture.data()), picture.size()));
    }

    // Writes the players file before the manager reads it.
    void WritePlayers(const std::vector<std::string>& names, const std::string& last) {
        std::string xml = "<?xml version=\"1.0\"?>\n<lastplayer lpname=\"" + last + "\"/>\n";
        for (const std::string& name : names)
            xml += "<player name=\"" + name + "\" money=\"" + std::to_string(100 + xml.size()) + "\"/>\n";
        const std::filesystem::path path = PlayersPath();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << xml;
    }
    std::string PlayersPath() const {
        const MAHJONG_CONSTS& consts = GetMahjongConsts();
        return m_temp /
               ("appdata/" + consts.company_name + "/" + consts.documents_folder_name + "/player.xml");
    }
    std::string PlayersText() const {
        std::ifstream in(PlayersPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names of the players file's player elements, in order.
    std::vector<std::string> FileNames() const {
        pugi::xml_document doc;
        doc.load_file(PlayersPath().c_str());
        std::vector<std::string> names;
        for (pugi::xml_node p = doc.child("player"); p; p = p.next_sibling("player"))
            names.push_back(p.attribute("name").value());
        return names;
    }
    // The money attribute of the named player in the players file.
    std::string FileMoney(const std::string& name) const {
        pugi::xml_document doc;
        doc.load_file(PlayersPath().c_str());
        return doc.find_child_by_attribute("player", "name", name.c_str()).attribute("money").value();
    }
    std::string FileLastPlayer() const {
        pugi::xml_document doc;
        doc.load_file(PlayersPath().c_str());
        return doc.child("lastplayer").attribute("lpname").value();
    }

    // The manager as the loader leaves it for these screens: players file and profile, layers,
    // fonts, title screen and players panel, the title current.
    MAHJONG_GAME_MANAGER& Manager() {
        if (m_manager == nullptr) {
            m_manager = std::make_unique<MAHJONG_GAME_MANAGER>();
            MAHJONG_GAME_MANAGER& m = *m_manager;
            m.EnsurePlayersFile();
            m.LoadFadeParams();
            g_fade_in_out_time = 0.25f;
            m.LoadFonts();
            m.CreateTitleScreen();
            m.CreatePlayers();
            m.m_screen = SCREEN_TITLE;
        }
        return *m_manager;
    }

    // One update of the current screen after the manager's fade, then the input ages.
    KOV::i32 Step() {
        MAHJONG_GAME_MANAGER& m = Manager();
        if (m.m_fade.m_active != 0) m.m_fade.Update();
        KOV::i32 result = 0;
        if (m.m_screen == SCREEN_TITLE) result = m.UpdateTitleScreen();
        if (m.m_screen == SCREEN_PLAYERS) m.UpdatePlayers();
        m_input.Age();
        return result;
    }
    // Steps until `done` holds (at most `limit` updates); false when it never did.
    template <class DONE>
    bool StepUntil(DONE done, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (Step() == GAME_RESULT_QUIT) return done();
        }
        return done();
    }
    // Lets slides and fades end.
    void Settle() {
        MAHJONG_GAME_MANAGER& m = Manager();
        StepUntil([&] {
            const bool box_sliding = m.m_player_box != nullptr && m.m_player_box->m_slide.m_active != 0;
            return m.m_slide.m_active == 0 && m.m_fade.m_active == 0 && !box_sliding;
        });
        Step();
    }

    void PointAt(KOV::KC_POINT at) {
        m_input.m_mouse_x = static_cast<KOV::i32>(at.x);
        m_input.m_mouse_y = static_cast<KOV::i32>(at.y);
    }
    // Presses and releases the left button over the button, one update each; the second result.
    KOV::i32 Click(const KOV::KC_BUTTON* button) {
        if (button == nullptr) {
            ADD_FAILURE() << "no button to click";
            return 0;
        }
        PointAt(button->GetPosition());
        m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
        Step();
        m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_RELEASED;
        return Step();
    }
    KOV::i32 Release(KOV::u32 key) {
        m_input.m_keys[key] = KOV::KEY_STATE_RELEASED;
        return Step();
    }
    // Types each character as one key press in its own update.
    void Type(const std::wstring& text) {
        for (wchar_t c : text) {
            m_input.m_last_key = static_cast<KOV::u32>(c >= L'a' && c <= L'z' ? c - 32 : c);
            m_input.m_chars[0] = c;
            m_input.m_chars[1] = 0;
            Step();
        }
    }

    MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX& Box() { return *Manager().m_player_box; }
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> rows;
        for (const auto& entry : Manager().m_player_entries) rows.push_back(entry.m_name);
        return rows;
    }

    // Quads drawn since the last ForgetCalls, per device texture.
    std::map<const KOV::KC_DEVICE_TEXTURE*, int> DrawnQuads() {
        SendHeldDraws(m_render);
        std::map<const KOV::KC_DEVICE_TEXTURE*, int> quads;
        const KOV::KC_DEVICE_TEXTURE* bound = m_bound_at_start;
        for (const KOV::KC_RECORDED_CALL* call : m_device->CallsExcept({})) {
            if (call->m_call == KOV::KC_DEVICE_CALL::SET_TEXTURE) bound = call->m_texture;
            if (call->m_call == KOV::KC_DEVICE_CALL::DRAW_INDEXED)
                quads[bound] += static_cast<int>(call->m_vertices.size() / 4);
        }
        return quads;
    }
    int QuadsOf(const KOV::KC_TEXTURE* texture) {
        if (texture == nullptr) return 0;
        return DrawnQuads()[texture->m_device_texture];
    }
    // Draws `draw` on a fresh record and counts the quads of `texture`.
    template <class DRAW>
    int QuadsDrawn(const KOV::KC_TEXTURE* texture, DRAW draw) {
        SendHeldDraws(m_render);
        m_device->ForgetCalls();
        // The device is told a texture only when it changes: start from the one bound now.
        m_bound_at_start = m_render.m_texture != nullptr ? m_render.m_texture->m_device_texture : nullptr;
        draw();
        return QuadsOf(texture);
    }

    TempFolder m_temp;
    KOV::KC_FILE_SYSTEM m_files;
    KOV::KC_REPOSITORY m_repository{&m_files};
    KOV::KC_INPUT m_input;
    KOV::KC_RANDOM m_random;
    KOV::KC_RENDER m_render;
    KOV::KC_RECORDING_DEVICE* m_device = nullptr;
    std::unique_ptr<MAHJONG_GAME_MANAGER> m_manager;
    const KOV::KC_DEVICE_TEXTURE* m_bound_at_start = nullptr;

private:
    KOV::KC_ENGINE* m_saved_engine = nullptr;
    KOV::KC_INPUT* m_saved_input = nullptr;
    KOV::KC_RANDOM* m_saved_random = nullptr;
    KOV::KC_RANDOM* m_saved_particle_random = nullptr;
    KOV::KC_RENDER* m_saved_render = nullptr;
    KOV::KC_REPOSITORY* m_saved_repository = nullptr;
    KOV::KC_FILE_SYSTEM* m_saved_files = nullptr;
    std::string m_saved_data_home;
    bool m_had_data_home = false;
};

}  // namespace kov_test
