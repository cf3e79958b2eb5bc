// What the screens share: the players file and the current profile, the fade durations and the
// full-screen layers, the two fonts and the menu screens' effect parameters.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/player_profile.h"
#include "core/players_file.h"
#include "core/xml_ref.h"

#include <kov/engine.h>
#include <kov/font.h>
#include <kov/localization.h>
#include <kov/platform.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KOV;

f32 g_fade_in_out_time = 0;

namespace {

// The attribute's leading decimal number; 0 for a missing file, element, attribute or number.
f32 EffectValue(const pugi::xml_node& effects, const char* element, const char* attribute) {
    return static_cast<f32>(std::strtod(effects.child(element).attribute(attribute).value(), nullptr));
}

// An optional sign and the leading digits; 0 when there are none.
i32 LeadingInteger(const std::string& text) {
    return static_cast<i32>(std::strtol(text.c_str(), nullptr, 10));
}

// A sprite over the whole logical screen, pivoted at its centre.
KC_SPRITE* NewScreenLayer(const char* picture) {
    const i32 width = g_engine != nullptr ? g_engine->m_width : 1024;
    const i32 height = g_engine != nullptr ? g_engine->m_height : 768;
    auto* layer = new KC_SPRITE(GetTextureByName(picture));
    layer->SetQuadSize(static_cast<f32>(width), static_cast<f32>(height));
    layer->m_placement->m_pivot_x = static_cast<f32>(width) / 2.0f;
    layer->m_placement->m_pivot_y = static_cast<f32>(height) / 2.0f;
    layer->SetPosition(static_cast<f32>(width / 2), static_cast<f32>(height / 2));
    return layer;
}

// A font named by localization keys; null (reported) when its glyph file is missing.
KC_FONT* NewFont(const KC_LOCALIZATION_TABLE& strings, const char* glyph_key, const char* page_key) {
    const std::string& glyph_file = strings.Get(glyph_key);
    pugi::xml_document* glyphs = GetXmlByName(glyph_file);
    if (glyphs == nullptr) {
        std::fprintf(stderr, "The font %s (%s) is missing; its texts are not drawn.\n", glyph_key,
                     glyph_file.c_str());
        return nullptr;
    }
    auto* font = new KC_FONT(glyphs->child("font"), GetTextureByName(strings.Get(page_key)));
    ReleaseXmlReference(glyphs);
    font->m_spacing = -5;
    font->m_alignment = ALIGN_CENTER;
    return font;
}

// A second copy on the same players file ends with this status, before it has read anything.
constexpr int kPlayersFileInUseExit = 3;

// The box text of each players-file fault: its key in the strings table and the English text
// used when the table lacks it; "%s" takes the fault's file.
struct PLAYERS_FILE_TEXT {
    const char* key;
    const char* fallback;
};

PLAYERS_FILE_TEXT TextOf(PLAYERS_FILE_PROBLEM problem) {
    switch (problem) {
        case PLAYERS_FILE_IN_USE:
            return {"players_dlg_in_use",
                    "Another copy of the game is using the players file:\n%s\nThis copy ends now."};
        case PLAYERS_FILE_SET_ASIDE:
            return {"players_dlg_set_aside",
                    "The players file could not be read. It is kept as\n%s\nand a new one was made."};
        case PLAYERS_FILE_FROM_BACKUP:
            return {
                "players_dlg_from_backup",
                "The players file could not be read. It is kept as\n%s\nand the previous save was loaded."};
        case PLAYERS_FILE_RESTORED:
            return {"players_dlg_restored",
                    "The players file was missing. The previous save was loaded from\n%s"};
        case PLAYERS_FILE_NOT_SAVED:
            return {"players_dlg_not_saved", "Your progress could not be saved:\n%s"};
        case PLAYERS_FILE_NO_LOCK:
            return {"players_dlg_no_lock",
                    "The game cannot make sure it is the only copy using the players file:\n%s\nThis copy "
                    "ends now."};
        case PLAYERS_FILE_NO_BACKUP:
            return {"players_dlg_no_backup",
                    "Your progress is saved, but the previous save could not be kept beside it:\n%s"};
        case PLAYERS_FILE_NOT_MADE:
            break;
    }
    return {"players_dlg_not_made", "Progress cannot be kept:\n%s"};
}

// The localized text with the detail in place of its "%s" (printed literally, never a format).
std::string PlayersFileMessage(const KC_LOCALIZATION_TABLE* strings, PLAYERS_FILE_PROBLEM problem,
                               const std::string& detail) {
    const PLAYERS_FILE_TEXT text = TextOf(problem);
    std::string message = strings != nullptr ? strings->Get(text.key) : std::string("etwas");
    if (message == "etwas") message = text.fallback;
    const size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, detail);
    return message;
}

// Shown in a box as well as on stderr. A failing save, or one without its backup, is boxed once
// a run, not at every save; once the player was told that progress cannot be kept, a failing save
// tells nothing new.
void ShowPlayersFileProblem(PLAYERS_FILE_PROBLEM problem, const std::string& detail) {
    static bool not_made_shown = false;
    static bool save_failure_shown = false;
    static bool no_backup_shown = false;
    if (problem == PLAYERS_FILE_NOT_MADE) not_made_shown = true;
    if (problem == PLAYERS_FILE_NOT_SAVED) {
        if (save_failure_shown || not_made_shown) return;
        save_failure_shown = true;
    }
    if (problem == PLAYERS_FILE_NO_BACKUP) {
        if (no_backup_shown) return;
        no_backup_shown = true;
    }
    const KC_LOCALIZATION_TABLE* strings = g_strings;
    std::string caption = strings != nullptr ? strings->Get("players_dlg_caption") : std::string("etwas");
    if (caption == "etwas") caption = "Players file";
    if (KC_PLATFORM* platform = GetPlatform())
        platform->ShowMessage(caption, PlayersFileMessage(strings, problem, detail));
}

}  // namespace

void MAHJONG_GAME_MANAGER::EnsurePlayersFile() {
    g_players_file_alert = &ShowPlayersFileProblem;
    if (!LockPlayersFile(m_players_file)) {
        // Another copy holds the file, or this one cannot tell: its saves could write this copy's
        // progress over the other copy's, so it ends untouched.
        std::fflush(nullptr);
        std::_Exit(kPlayersFileInUseExit);
    }
    RemoveStaleTempFiles(m_players_file);
    pugi::xml_document* player_template = GetXmlByName("default_player.xml");
    ::EnsurePlayersFile(m_players_file, player_template);
    ReleaseXmlReference(player_template);
    m_pack = 1;
    // An empty name takes the file's last player, or its first.
    delete m_profile;
    m_profile = new PLAYER_PROFILE(m_players_file, std::wstring());
}

void MAHJONG_GAME_MANAGER::LoadFadeParams() {
    pugi::xml_document* fx = GetXmlByName("fx_params.xml");
    const pugi::xml_node effects = fx != nullptr ? fx->child("effects") : pugi::xml_node();
    g_fade_in_out_time = EffectValue(effects, "fade_in_out_time", "val");
    g_show_level_time = EffectValue(effects, "show_level_time", "val");
    g_hide_level_time = EffectValue(effects, "hide_level_time", "val");
    ReleaseXmlReference(fx);
    m_dark_layer = NewScreenLayer("Dark_back.png");
    m_board_dark_layer = NewScreenLayer("Dark_back.png");
    m_fade_mask = NewScreenLayer("black_mask.png");
}

void MAHJONG_GAME_MANAGER::LoadFonts() {
    if (m_strings == nullptr) return;  // no texts, so nothing names the fonts
    if (m_font == nullptr) {
        m_font = NewFont(*m_strings, "default_font", "default_font_png");
        if (m_font != nullptr) {
            m_font->m_vertical_divisor = 3.0f;
            const std::string& spacing = m_strings->Get("default_font_letterspace");
            if (spacing != "etwas") m_font->m_spacing = LeadingInteger(spacing);
        }
    }
    if (m_title_font == nullptr) m_title_font = NewFont(*m_strings, "title_font", "title_font_png");
}

void MAHJONG_GAME_MANAGER::LoadEffectParams() {
    pugi::xml_document* fx = GetXmlByName("fx_params.xml");
    const pugi::xml_node effects = fx != nullptr ? fx->child("effects") : pugi::xml_node();
    const struct {
        const char* element;
        const char* attribute;
        f32* value;
    } rows[] = {
        {"increment_money_and_xp", "effect_delay", &m_count_up_effect_delay},
        {"increment_money_and_xp", "incr_delay", &m_count_up_incr_delay},
        {"lvlbtn_unblock", "incr_to_scale", &m_lvlbtn_unblock.m_incr_to_scale},
        {"lvlbtn_unblock", "incr_time", &m_lvlbtn_unblock.m_incr_time},
        {"lvlbtn_unblock", "fade_time", &m_lvlbtn_unblock.m_fade_time},
        {"flash_pack_lock", "incr_to_scale", &m_flash_pack_lock.m_incr_to_scale},
        {"flash_pack_lock", "incr_time", &m_flash_pack_lock.m_incr_time},
        {"flash_pack_lock", "fade_time", &m_flash_pack_lock.m_fade_time},
        {"flash_pack_btn", "incr_to_scale", &m_flash_pack_btn.m_incr_to_scale},
        {"flash_pack_btn", "incr_time", &m_flash_pack_btn.m_incr_time},
        {"flash_pack_btn", "fade_time", &m_flash_pack_btn.m_fade_time},
        {"browse_screens_speed", "trophy", &m_browse_trophy_speed},
        {"browse_screens_speed", "levels", &m_browse_levels_speed},
        {"flashrank", "duration", &m_flashrank_duration},
        {"flashrank", "scale", &m_flashrank_scale},
        {"stars_blob", "duration", &m_stars_blob.m_duration},
        {"stars_blob", "amplitude", &m_stars_blob.m_amplitude},
        {"stars_blob", "frequency", &m_stars_blob.m_frequency},
        {"stars_blob", "decay", &m_stars_blob.m_decay},
        {"stars_blob", "delayTime", &m_stars_blob.m_delay_time},
    };
    for (const auto& row : rows) *row.value = EffectValue(effects, row.element, row.attribute);
    m_count_up_increment = static_cast<i32>(EffectValue(effects, "increment_money_and_xp", "increment"));
    ReleaseXmlReference(fx);
}
