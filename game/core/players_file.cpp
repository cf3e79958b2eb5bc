#include "core/players_file.h"

#include "core/player_profile.h"
#include "core/save_file.h"

#include <pugixml.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace {

bool SingleFolderName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::string FolderName(const std::string& value, const char* fallback, const char* what) {
    if (SingleFolderName(value)) return value;
    std::fprintf(stderr, "players file: %s \"%s\" is not a single folder name; using \"%s\"\n", what,
                 value.c_str(), fallback);
    return fallback;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string Serialize(const pugi::xml_document& doc) {
    struct WRITER : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override {
            text.append(static_cast<const char*>(data), size);
        }
    } writer;
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    return writer.text;
}

// --- reading values: every number that indexes or drives a loop is kept within its range ---

i32 ReadInt(const pugi::xml_node& node, const char* name) {
    const long long v = std::strtoll(node.attribute(name).value(), nullptr, 10);
    return static_cast<i32>(
        std::clamp<long long>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

// Money and scores: read as a double (so 12.9 gives 12 and large sums keep every digit).
i32 ReadWhole(const pugi::xml_node& node, const char* name) {
    const double v = std::strtod(node.attribute(name).value(), nullptr);
    if (!std::isfinite(v)) return 0;
    return static_cast<i32>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

f32 ReadFloat(const pugi::xml_node& node, const char* name) {
    const double v = std::strtod(node.attribute(name).value(), nullptr);
    if (!std::isfinite(v)) return 0;
    return static_cast<f32>(std::clamp(v, -3.0e38, 3.0e38));
}

u8 ReadTrue(const pugi::xml_node& node, const char* name) {
    return std::strcmp(node.attribute(name).value(), "true") == 0 ? 1 : 0;
}

u8 ReadFirstCharFlag(const pugi::xml_node& node, const char* name) {
    const char c = node.attribute(name).value()[0];
    return (c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y') ? 1 : 0;
}

KOV::u32 ReadU32(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '-') return 0;
    const unsigned long long v = std::strtoull(text, nullptr, 10);
    return static_cast<KOV::u32>(std::min<unsigned long long>(v, 0xFFFFFFFFull));
}

std::string Utf8(const std::wstring& text) {
    return pugi::as_utf8(text);
}

void SetInt(pugi::xml_node& node, const char* name, i32 v) {
    node.append_attribute(name) = std::to_string(v).c_str();
}

void SetG(pugi::xml_node& node, const char* name, f32 v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    node.append_attribute(name) = buf;
}

void SetBool(pugi::xml_node& node, const char* name, u8 v) {
    node.append_attribute(name) = v ? "true" : "false";
}

}  // namespace

std::string PlayersFilePath(const char* app_data, const std::string& company, const std::string& documents) {
    if (!app_data || !*app_data) {
        std::fprintf(stderr, "players file: no application-data folder (HOME is not set)\n");
        return std::string();
    }
    return std::string(app_data) + "/" + FolderName(company, DEFAULT_COMPANY_FOLDER, "company_name") + "/" +
           FolderName(documents, DEFAULT_DOCUMENTS_FOLDER, "documents_folder_name") + "/player.xml";
}

std::string MovePlayersFileAside(const std::string& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = path + ".bad-" + stamp;
    for (int n = 2; Exists(aside); ++n) aside = path + ".bad-" + stamp + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        std::fprintf(stderr, "players file %s is damaged and cannot be moved aside: %s\n", path.c_str(),
                     std::strerror(errno));
        return std::string();
    }
    std::fprintf(stderr, "players file %s is damaged; kept as %s\n", path.c_str(), aside.c_str());
    return aside;
}

PLAYERS_FILE_STATE ReadPlayersFile(const std::string& path, pugi::xml_document& doc) {
    doc.reset();
    if (path.empty() || !IsRegularFile(path)) return PLAYERS_FILE_MISSING;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (parsed) return PLAYERS_FILE_READ;
    doc.reset();
    std::fprintf(stderr, "players file %s: %s at byte %td\n", path.c_str(), parsed.description(),
                 parsed.offset);
    MovePlayersFileAside(path);
    return PLAYERS_FILE_DAMAGED;
}

bool WritePlayersDocument(const pugi::xml_document& doc, const std::string& path) {
    std::string error;
    const std::string backup = path + ".bak";
    if (path.empty() || !WriteFileReplacing(path, Serialize(doc), &backup, error)) {
        std::fprintf(stderr, "players file %s not saved: %s\n", path.c_str(),
                     path.empty() ? "no path" : error.c_str());
        return false;
    }
    return true;
}

bool EnsurePlayersFile(const std::string& path, const pugi::xml_document* template_doc) {
    if (path.empty()) return false;
    pugi::xml_document doc;
    if (ReadPlayersFile(path, doc) == PLAYERS_FILE_READ) {
        if (doc.child("player")) return true;
        // No player in it: nothing to lose, so it is made anew from the template.
        std::remove(path.c_str());
    }
    if (Exists(path)) {
        std::fprintf(stderr, "players file %s: something that is not a file is in its place\n", path.c_str());
        return false;
    }
    if (!template_doc) {
        std::fprintf(stderr, "players file %s cannot be made: default_player.xml is missing\n", path.c_str());
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    return WritePlayersDocument(*template_doc, path);
}

std::wstring LastPlayerName(const std::string& path) {
    pugi::xml_document doc;
    if (path.empty() || !IsRegularFile(path) || !doc.load_file(path.c_str())) return std::wstring();
    return pugi::as_wide(doc.child("lastplayer").attribute("lpname").value());
}

// --- PLAYER_PROFILE: the player element -------------------------------------------------------

void PLAYER_PROFILE::ReadLevelsInfo(const pugi::xml_node& levels_info) {
    m_levels_info.clear();
    for (pugi::xml_node n = levels_info.child("level_info"); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        m_levels_info.push_back(
            {ReadInt(n, "pack"), ReadInt(n, "level"), ReadU32(n.attribute("MaxScore").value())});
    }
}

void PLAYER_PROFILE::WriteLevelsInfo(pugi::xml_node& player) const {
    pugi::xml_node list = player.append_child("levels_info");
    for (const LEVEL_INFO& info : m_levels_info) {
        pugi::xml_node n = list.append_child("level_info");
        SetInt(n, "pack", info.pack);
        SetInt(n, "level", info.level);
        n.append_attribute("MaxScore") = std::to_string(static_cast<KOV::u32>(info.MaxScore)).c_str();
    }
}

void PLAYER_PROFILE::WriteBonus(pugi::xml_node& parent, const char* name, i32 id) const {
    pugi::xml_node n = parent.append_child("bonus");
    n.append_attribute("name") = name;
    SetInt(n, "id", id);
    if (m_bonuses.empty()) return;
    auto it =
        std::find_if(m_bonuses.begin(), m_bonuses.end(), [id](const PLAYER_BONUS& b) { return b.id == id; });
    const PLAYER_BONUS& b = it != m_bonuses.end() ? *it : m_bonuses.front();
    SetInt(n, "recover", b.recover);
    SetInt(n, "impr", b.impr);
    SetInt(n, "set", b.set);
}

void PLAYER_PROFILE::WriteAbility(pugi::xml_node& parent, const char* name, i32 id) const {
    pugi::xml_node n = parent.append_child("ability");
    n.append_attribute("name") = name;
    SetInt(n, "id", id);
    if (m_abilities.empty()) return;
    auto it = std::find_if(m_abilities.begin(), m_abilities.end(),
                           [id](const PLAYER_ABILITY& a) { return a.id == id; });
    const PLAYER_ABILITY& a = it != m_abilities.end() ? *it : m_abilities.front();
    SetInt(n, "impr", a.impr);
    SetInt(n, "set", a.set);
}

void PLAYER_PROFILE::ReadPlayer(const pugi::xml_node& player) {
    m_name = pugi::as_wide(player.attribute("name").value());
    m_totalscore = ReadWhole(player, "totalscore");
    m_tileset = player.attribute("tileset") ? player.attribute("tileset").value() : "2";
    m_count_change_title = ReadInt(player, "count_change_title");
    m_money = ReadWhole(player, "money");
    m_xp = std::max(0.0f, ReadFloat(player, "XP"));
    m_rank = std::clamp(ReadInt(player, "rank"), 0, RANK_COUNT - 1);
    m_ability_slots = std::clamp(ReadInt(player, "ability_slots"), 0, SLOT_COUNT);
    m_bonus_slots = std::clamp(ReadInt(player, "bonus_slots"), 0, SLOT_COUNT);
    m_totaltilesremoved = ReadInt(player, "totaltilesremoved");
    m_totalbonusused = ReadInt(player, "totalbonusused");
    m_custom_cursor = ReadTrue(player, "custom_cursor");
    m_full_screen = ReadFirstCharFlag(player, "full_screen");
    m_sound_volume = std::clamp(ReadFloat(player, "sound_volume"), 0.0f, 1.0f);
    m_music_volume = std::clamp(ReadFloat(player, "music_volume"), 0.0f, 1.0f);
    m_seen_start_comics = ReadTrue(player, "seen_start_comics");
    m_do_tiles_shadowing = ReadTrue(player, "DoTilesShadowing");
    m_seen_end_comics = ReadTrue(player, "seen_end_comics");
    m_tutorial_show = ReadTrue(player, "tutorial_show");
    m_lastlevel = std::clamp(ReadInt(player, "lastlevel"), 1, LEVELS_PER_PACK);
    m_lastpack = std::clamp(ReadInt(player, "lastpack"), 1, PACK_COUNT);
    m_sessionscount = ReadInt(player, "sessionscount");

    static constexpr const char* kSlots[SLOT_COUNT] = {"slot1", "slot2", "slot3"};
    const pugi::xml_node bonuses = player.child("bonuses");
    const pugi::xml_node abilities = player.child("abilities");
    for (size_t s = 0; s < SLOT_COUNT; ++s) {
        m_bonus_slot[s] = std::clamp(ReadInt(bonuses, kSlots[s]), 0, 4);
        m_ability_slot[s] = std::clamp(ReadInt(abilities, kSlots[s]), 0, 4);
    }
    m_bonuses.clear();
    for (pugi::xml_node b = bonuses.first_child(); b; b = b.next_sibling()) {
        if (b.type() != pugi::node_element) continue;
        const i32 recover = ReadInt(b, "recover");
        m_bonuses.push_back({ReadInt(b, "id"), recover, recover, ReadInt(b, "impr"), ReadInt(b, "set")});
    }
    m_abilities.clear();
    for (pugi::xml_node a = abilities.first_child(); a; a = a.next_sibling()) {
        if (a.type() != pugi::node_element) continue;
        m_abilities.push_back({ReadInt(a, "id"), ReadInt(a, "impr"), ReadInt(a, "set")});
    }
    m_trophies.clear();
    const pugi::xml_node trophies = player.child("trophies");
    for (i32 n = 1; n <= 99; ++n) {
        if (trophies.attribute(("id" + std::to_string(n)).c_str())) m_trophies.push_back(n);
    }
    const pugi::xml_node levels = player.child("levels");
    for (i32 p = 0; p < PACK_COUNT; ++p) {
        for (i32 l = 0; l < LEVELS_PER_PACK; ++l) {
            const std::string key = "lvl" + std::to_string(p + 1) + std::to_string(l + 1);
            const pugi::xml_attribute a = levels.attribute(key.c_str());
            const i32 stars = a ? ReadInt(levels, key.c_str()) : NO_RESULT;
            m_level_results[static_cast<size_t>(p)][static_cast<size_t>(l)] =
                stars >= 1 ? std::min(stars, 3) : NO_RESULT;
        }
    }
    const pugi::xml_node packs = player.child("packs");
    for (i32 n = 1; n <= PACK_COUNT; ++n) {
        m_pack_unlocked[static_cast<size_t>(n - 1)] =
            packs.attribute(("id" + std::to_string(n)).c_str()) ? 1 : 0;
    }
    // Play uses the shuffle bonus and the shading ability in slot 1, whatever the file says.
    m_bonus_slot[0] = BONUS_TOSSCHIPS;
    m_ability_slot[0] = ABILITY_FADEUNABLE;
    if (const pugi::xml_node info = player.child("levels_info")) ReadLevelsInfo(info);
}

void PLAYER_PROFILE::WritePlayer(pugi::xml_node& player) const {
    SetInt(player, "totalscore", m_totalscore);
    player.append_attribute("tileset") = m_tileset.c_str();
    SetInt(player, "count_change_title", m_count_change_title);
    SetInt(player, "money", m_money);
    SetG(player, "XP", m_xp);
    SetInt(player, "rank", m_rank);
    SetInt(player, "ability_slots", m_ability_slots);
    SetInt(player, "bonus_slots", m_bonus_slots);
    SetInt(player, "totaltilesremoved", m_totaltilesremoved);
    SetInt(player, "totalbonusused", m_totalbonusused);
    SetBool(player, "custom_cursor", m_custom_cursor);
    SetBool(player, "full_screen", m_full_screen);
    SetG(player, "sound_volume", m_sound_volume);
    SetG(player, "music_volume", m_music_volume);
    SetBool(player, "seen_start_comics", m_seen_start_comics);
    SetBool(player, "DoTilesShadowing", m_do_tiles_shadowing);
    SetBool(player, "seen_end_comics", m_seen_end_comics);
    SetBool(player, "tutorial_show", m_tutorial_show);
    SetInt(player, "lastlevel", m_lastlevel);
    SetInt(player, "lastpack", m_lastpack);
    SetInt(player, "sessionscount", m_sessionscount);

    static constexpr const char* kSlots[SLOT_COUNT] = {"slot1", "slot2", "slot3"};
    pugi::xml_node bonuses = player.append_child("bonuses");
    for (size_t s = 0; s < SLOT_COUNT; ++s) SetInt(bonuses, kSlots[s], m_bonus_slot[s]);
    static constexpr const char* kBonusNames[] = {"allclickable", "tosschips", "deleteany", "showspec"};
    for (i32 id = 1; id <= 4; ++id) WriteBonus(bonuses, kBonusNames[id - 1], id);
    pugi::xml_node abilities = player.append_child("abilities");
    for (size_t s = 0; s < SLOT_COUNT; ++s) SetInt(abilities, kSlots[s], m_ability_slot[s]);
    static constexpr const char* kAbilityNames[] = {"startmult", "xpmult", "fadeunable", "tip"};
    for (i32 id = 1; id <= 4; ++id) WriteAbility(abilities, kAbilityNames[id - 1], id);

    pugi::xml_node trophies = player.append_child("trophies");
    for (i32 id : m_trophies) trophies.append_attribute(("id" + std::to_string(id)).c_str()) = "";
    pugi::xml_node packs = player.append_child("packs");
    for (i32 n = 1; n <= PACK_COUNT; ++n) {
        if (m_pack_unlocked[static_cast<size_t>(n - 1)] == 1)
            packs.append_attribute(("id" + std::to_string(n)).c_str()) = "";
    }
    pugi::xml_node levels = player.append_child("levels");
    for (i32 p = 0; p < PACK_COUNT; ++p) {
        for (i32 l = 0; l < LEVELS_PER_PACK; ++l) {
            const i32 stars = m_level_results[static_cast<size_t>(p)][static_cast<size_t>(l)];
            if (stars == NO_RESULT) continue;
            SetInt(levels, ("lvl" + std::to_string(p + 1) + std::to_string(l + 1)).c_str(), stars);
        }
    }
    WriteLevelsInfo(player);
}

void PLAYER_PROFILE::Load(const std::string& path, const std::wstring& name) {
    pugi::xml_document doc;
    ReadPlayersFile(path, doc);
    m_file = path;
    const pugi::xml_node packs = doc.child("packs");
    m_gc_id = packs.attribute("gc_id").value();
    for (pugi::xml_node p = packs.first_child(); p; p = p.next_sibling()) {
        const char* gc = p.attribute("gc_id").value();
        if (*gc) m_pack_gc_ids.insert({ReadInt(p, "id"), gc});
    }
    const std::string wanted = Utf8(name);
    pugi::xml_node player = doc.find_child_by_attribute("player", "name", wanted.c_str());
    if (!player) player = doc.child("player");
    if (!player) {
        Reset(std::wstring());
        return;
    }
    ReadPlayer(player);
}

bool PLAYER_PROFILE::Save(const std::string& path) {
    const std::string target = path.empty() ? m_file : path;
    if (!path.empty() && m_file.empty()) m_file = path;
    if (target.empty()) {
        std::fprintf(stderr, "players file not saved: no path\n");
        return false;
    }
    pugi::xml_document doc;
    if (IsRegularFile(target)) {
        // A file that does not parse is never written over from what little could be read of it.
        if (!doc.load_file(target.c_str())) {
            std::fprintf(stderr, "players file %s does not parse; not saved over it\n", target.c_str());
            return false;
        }
    }
    const std::string name = Utf8(m_name);
    // Every element of this name goes: the one appended below is the player's only element.
    for (pugi::xml_node old = doc.find_child_by_attribute("player", "name", name.c_str()); old;
         old = doc.find_child_by_attribute("player", "name", name.c_str())) {
        doc.remove_child(old);
    }
    pugi::xml_node player = doc.append_child("player");
    player.append_attribute("name") = name.c_str();
    if (pugi::xml_attribute lp = doc.child("lastplayer").attribute("lpname")) lp = name.c_str();
    WritePlayer(player);
    return WritePlayersDocument(doc, target);
}
