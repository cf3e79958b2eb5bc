// The game's language: the fixed texts of every screen and the rank and pack name maps, read once.
#include "shell/game_manager.h"

#include <kov/localization.h>
#include <kov/repository.h>
#include <kov/window.h>

#include <pugixml.hpp>

#include <cstdio>
#include <utility>

using namespace KOV;

// Fills the manager's text members and its two name maps from the localization table built out of
// strings.xml. LoadTexts does it in one pass: it loads the table, publishes it through g_strings,
// titles the window, then walks the member list and the two name lists. Without the document it
// returns before any of this, so g_strings stays null and code that looks up keys through it must
// test it first.
KC_LOCALIZATION_TABLE* g_strings = nullptr;

namespace {

struct TEXT_MEMBER {
    const char* key;
    std::wstring MAHJONG_GAME_MANAGER::*member;
};

// The key text and the member suffix come from the same token, so a key added to
// KOV_SHELL_TEXT_KEYS also needs a member called m_txt_ plus that key, or the table does not
// compile.
#define KOV_SHELL_TEXT_ROW(key) {#key, &MAHJONG_GAME_MANAGER::m_txt_##key},
const TEXT_MEMBER kTextMembers[] = {
    KOV_SHELL_TEXT_KEYS(KOV_SHELL_TEXT_ROW)
    // The final comic shows the intro comic's caption.
    {"comics_txt_part01_page01_text01", &MAHJONG_GAME_MANAGER::m_txt_comics_final_text01},
};
#undef KOV_SHELL_TEXT_ROW

// The English name becomes the map key and the translation its value: "Novice" leads to the text
// of achievements_txt_rank02_name.
struct NAME_ROW {
    const char* english;  // as the players file writes it
    const char* key;
};

constexpr NAME_ROW kRankNames[] = {
    {"Candidate", "achievements_txt_rank01_name"},   {"Novice", "achievements_txt_rank02_name"},
    {"Experienced", "achievements_txt_rank03_name"}, {"Expert", "achievements_txt_rank04_name"},
    {"Master", "achievements_txt_rank05_name"},      {"Grand Master", "achievements_txt_rank06_name"},
};

constexpr NAME_ROW kPackNames[] = {
    {"Flourishing Lotus", "packs_txt_pack01_name"}, {"Golden Shadoof", "packs_txt_pack02_name"},
    {"Bamboo Coppice", "packs_txt_pack03_name"},    {"Red Phoenix", "packs_txt_pack04_name"},
    {"Branch of Sakura", "packs_txt_pack05_name"},  {"Azure Dragon", "packs_txt_pack06_name"},
};

std::wstring Wide(const KC_LOCALIZATION_TABLE& table, const char* key) {
    return pugi::as_wide(table.Get(key));
}

template <std::size_t N>
void FillNames(const KC_LOCALIZATION_TABLE& table, const NAME_ROW (&rows)[N],
               std::map<std::string, std::wstring>& names) {
    // emplace leaves an existing entry alone, so filling a map twice would keep the first
    // translation.
    for (const NAME_ROW& row : rows) names.emplace(row.english, Wide(table, row.key));
}

}  // namespace

void MAHJONG_GAME_MANAGER::LoadTexts() {
    pugi::xml_document* document = GetXmlByName("strings.xml");
    if (document == nullptr) {
        // Every screen prints these texts; without them the game still runs, with empty texts.
        std::fprintf(stderr, "strings.xml is missing or is not XML: the game has no texts.\n");
        return;
    }
    m_strings = new KC_LOCALIZATION_TABLE();
    m_strings->Load(*document);
    g_strings = m_strings;
    if (g_window != nullptr) g_window->SetTitle(Wide(*m_strings, "windowname_windows_premium"));
    for (const TEXT_MEMBER& text : kTextMembers) this->*text.member = Wide(*m_strings, text.key);
    FillNames(*m_strings, kRankNames, m_rank_names);
    FillNames(*m_strings, kPackNames, m_pack_names);
}
