// The players file from arbitrary bytes: loaded, saved and loaded again; never a crash, never a
// damaged file written over.
#include "core/players_file.h"
#include "core/player_profile.h"
#include "live_folders.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Bytes that are not XML fill the attributes of a player element, one value per '|', so the
// fuzzer reaches the reader's conversions and ranges and not only the XML parser.
void PlayerFromBytes(const uint8_t* data, size_t size, const std::string& path) {
    static const char* kAttributes[] = {"name",        "totalscore",   "tileset",       "money",
                                        "XP",          "rank",         "ability_slots", "bonus_slots",
                                        "full_screen", "sound_volume", "music_volume",  "lastlevel",
                                        "lastpack",    "custom_cursor"};
    pugi::xml_document doc;
    doc.append_child("lastplayer").append_attribute("lpname") = "A";
    pugi::xml_node player = doc.append_child("player");
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    size_t field = 0;
    const size_t count = sizeof kAttributes / sizeof kAttributes[0];
    while (start <= text.size()) {
        const size_t end = std::min(text.find('|', start), text.size());
        const std::string value = text.substr(start, end - start);
        if (field < count) {
            player.append_attribute(kAttributes[field]) = value.c_str();
        } else {
            // Further values become children: bonuses, trophies, levels, best scores.
            const char* kinds[] = {"bonuses", "trophies", "levels", "levels_info"};
            pugi::xml_node child = player.child(kinds[field % 4]);
            if (!child) child = player.append_child(kinds[field % 4]);
            if (field % 4 == 3) {
                pugi::xml_node info = child.append_child("level_info");
                info.append_attribute("pack") = value.c_str();
                info.append_attribute("MaxScore") = value.c_str();
            } else {
                child.append_attribute(("id" + value.substr(0, 3)).c_str()) = value.c_str();
                child.append_attribute(("lvl" + value.substr(0, 3)).c_str()) = value.c_str();
            }
        }
        ++field;
        start = end + 1;
    }
    doc.save_file(path.c_str());
}

// One fresh folder a run, removed when the run ends.
const std::filesystem::path& RunFolder() {
    static const std::filesystem::path made = [] {
        std::filesystem::path folder = kov_test::MakeRunFolder("fuzz-players");
        if (folder.empty()) std::abort();
        return folder;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = RunFolder() / "data";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "player.xml").string();
    if (size > 0 && data[0] == '<') {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    } else {
        PlayerFromBytes(data, size, path);
    }
    std::fflush(stderr);
    PLAYER_PROFILE profile(path, L"");
    if (profile.m_rank < 0 || profile.m_rank >= RANK_COUNT || profile.m_lastpack < 1 ||
        profile.m_lastpack > PACK_COUNT || profile.m_lastlevel < 1 || profile.m_lastlevel > LEVELS_PER_PACK ||
        !(profile.m_sound_volume >= 0.0f) || profile.m_sound_volume > 1.0f) {
        __builtin_trap();
    }
    if (!profile.m_name.empty() || fs::exists(path)) {
        // A change the save must carry, also for money read at its maximum.
        profile.m_money = profile.m_money == PROFILE_COUNT_MAX ? 0 : profile.m_money + 1;
        if (profile.Save(path)) {
            PLAYER_PROFILE back(path, profile.m_name);
            if (back.m_money != profile.m_money) __builtin_trap();
        }
    }
    return 0;
}
