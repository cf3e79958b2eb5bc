/*
 * Prepares a loaded game whose trophies are known in advance, for the trophy tests to build on.
 * The helper functions derive keys, texts, file names and widths from a trophy id, so the setup
 * and the expectations share one source. SetUp writes the files first, loads the game over them,
 * then adds the texts to the loaded string table. Tests reach the game through m, which is null
 * until SetUp has run.
 */
#pragma once
// The loaded game over the real data set, with a trophies.xml and trophy pictures of our own at the
// top of Resources (found before anything mounted). Each picture has its own width, so a sprite's
// width tells which picture it shows: trophy n is 100 + n pixels wide, concealed.png 50.

#include "game/shell/shell_fixture.h"

#include "core/player_profile.h"

#include <kov/localization.h>
#include <kov_testing/recording_device.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace kov_test {

inline std::string TrophyKey(int id, const char* part) {
    return "test_trophy_" + std::to_string(id) + "_" + part;
}
inline std::string TrophyText(int id, const char* part) {
    // The std::string makes this compare the characters; two const char pointers would compare
    // addresses.
    return (std::string(part) == "title" ? "Title " : "Text ") + std::to_string(id);
}
inline std::string TrophyPicture(int id) {
    return "test_trophy_" + std::to_string(id) + ".png";
}
constexpr int kConcealedWidth = 50;
inline int TrophyPictureWidth(int id) {
    return 100 + id;
}

class TrophiesTest : public ShellEngineTest {
protected:
    void SetUp() override {
        ShellEngineTest::SetUp();
        const std::filesystem::path resources = Start() / "Resources";
        std::filesystem::create_directories(resources);
        for (const auto& entry : std::filesystem::directory_iterator(GameData())) {
            std::filesystem::create_symlink(entry.path(), resources / entry.path().filename());
        }
        std::string xml = "<?xml version=\"1.0\"?>\n";
        // Id 5, for example, gets test_trophy_5.png, 105 pixels wide, and the key
        // test_trophy_5_title, which later reads "Title 5".
        for (int id = 1; id <= 26; ++id) {
            xml += "<trophy id=\"" + std::to_string(id) + "\" pic=\"" + TrophyPicture(id) + "\" title=\"" +
                   TrophyKey(id, "title") + "\" text=\"" + TrophyKey(id, "text") + "\" gc_id=\"test.trophy." +
                   std::to_string(id) + "\"/>\n";
            WritePicture(resources / TrophyPicture(id), TrophyPictureWidth(id));
        }
        std::ofstream(resources / "trophies.xml") << xml;
        WritePicture(resources / "concealed.png", kConcealedWidth);
        // The files above must be on disk by now, while the texts below need the string table the
        // game manager holds.
        LoadGame();
        m = &GetGameManager();
        for (int id = 1; id <= 26; ++id) {
            for (const char* part : {"title", "text"}) AddText(TrophyKey(id, part), TrophyText(id, part));
        }
        // Trophies already in the loaded profile would count as owned and change what the tests
        // see.
        m->m_profile->m_trophies.clear();
        KOV::SetFrameStep(0.01f);
    }

    static void WritePicture(const std::filesystem::path& path, int width) {
        const auto bytes = KOV::MakeFakeImage(static_cast<KOV::u32>(width), 20);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void AddText(const std::string& key, const std::string& text) {
        auto entry = std::make_unique<KOV::KC_LOCALIZATION_ENTRY>();
        entry->m_key = key;
        entry->m_text = text;
        m->m_strings->m_entries.push_back(std::move(entry));
        // The count is a separate field and does not follow the vector, so both must grow
        // together.
        ++m->m_strings->m_count;
    }

    MAHJONG_GAME_MANAGER* m = nullptr;
};

}  // namespace kov_test
