// The loading screen: splashes shown one after the other, then the background with the loader's
// percentage.
#include "shell/loading_screen.h"

#include "core/consts.h"
#include "core/data_number.h"
#include "core/xml_ref.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/convert.h>
#include <kov/file_system.h>
#include <kov/font.h>
#include <kov/localization.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <string>

using namespace KOV;

namespace {

// Reads a layout from XML, builds its pictures and font, and draws either one splash or the
// background with the load percentage. Splashes are read straight from files while the background
// and font page come from the repository, so the textures go back by two different routes. Load
// has to run before anything can be shown, but missing pieces are tolerated: an unreadable splash
// is skipped and a missing font only drops the percentage. The current splash index alone decides
// what Draw shows.
constexpr const char* kLayoutFile = "XML/config loading_screen.xml";
constexpr const char* kFontPageKey = "bold_font_stroke_png";
constexpr i32 kLetterSpacing = -3;

void PlaceAtScreenCentre(KC_SPRITE& sprite) {
    sprite.SetPosition(static_cast<f32>(LogicalScreenWidth() / 2),
                       static_cast<f32>(LogicalScreenHeight() / 2));
}

// The global file system is preferred, then the repository's own, and null if there is neither.
// The result is borrowed and must not be deleted.
const KC_FILE_SYSTEM* Paths() {
    if (g_file_system != nullptr) return g_file_system;
    return g_repository != nullptr ? &g_repository->Files() : nullptr;
}

// A null texture counts as the default one. The test serves both to recognise a picture that
// failed to load and to keep the renderer's shared default texture from being released.
bool IsDefaultTexture(const KC_TEXTURE* texture) {
    return texture == nullptr || (g_render != nullptr && texture == g_render->GetDefaultTexture());
}

// A repository texture gives its reference back; one the renderer read straight from a file goes
// back to the renderer, which nothing else shares it with.
void DestroyPicture(KC_SPRITE* sprite) {
    if (sprite == nullptr) return;
    // The texture is fetched and given back while the sprite still exists; the sprite itself goes
    // last.
    KC_TEXTURE* texture = sprite->m_texture;
    if (!IsDefaultTexture(texture)) {
        if (g_repository != nullptr && g_repository->FindByHandle(texture) != nullptr) {
            g_repository->ReleaseTexture(texture);
        } else if (g_render != nullptr) {
            g_render->ReleaseTexture(texture);
        }
    }
    sprite->Destroy();
}

}  // namespace

LOADING_SCREEN::~LOADING_SCREEN() {
    for (KC_SPRITE* splash : m_splashes) DestroyPicture(splash);
    DestroyPicture(m_background);
    m_background = nullptr;
    // The texture is reached through the font's page, so it has to be released before the font is
    // deleted, and before the purge, so that the purge finds the reference already returned.
    if (m_font != nullptr && m_font->m_page != nullptr) ReleaseTexture(m_font->m_page->m_texture);
    if (g_repository != nullptr) g_repository->Purge();
    m_splashes.clear();
    delete m_font;
    m_font = nullptr;
}

void LOADING_SCREEN::Load(KC_LOCALIZATION_TABLE* strings) {
    m_splashes.clear();
    m_time_per_splash = 2.0f;
    m_splash_time = 0;
    m_percent_x = m_percent_y = 0;
    m_current = 0;
    pugi::xml_document* layout = GetXmlByName(kLayoutFile);
    // Without a layout the root is an empty node, which pugixml answers with no children and empty
    // attributes, so the steps below need no checks.
    const pugi::xml_node root = layout != nullptr ? layout->first_child() : pugi::xml_node();
    AddSplash(root.child("splashes"));
    SetBackground(root.child("background"));
    // The attribute is a key into the string table, not a file name, so each language can bring
    // its own glyphs.
    LoadFont(root.attribute("font").value(), strings);
    m_time_per_splash = ReadDataAttribute(kLayoutFile, root, "time_per_splash", DATA_SECONDS);
    KC_POINT percent;
    ReadDataPoint(kLayoutFile, "percent_pos", root.attribute("percent_pos").value(), DATA_PIXELS, percent);
    m_percent_x = percent.x;
    m_percent_y = percent.y;
    // Released last, because the nodes and attribute texts used above live inside this document.
    ReleaseXmlReference(layout);
}

void LOADING_SCREEN::AddSplash(const pugi::xml_node& splashes) {
    const KC_FILE_SYSTEM* paths = Paths();
    // The start path is put before each file name, since splashes bypass the repository and its
    // lookup by name.
    const std::string start = paths != nullptr ? paths->m_start_path : std::string();
    for (pugi::xml_node child = splashes.first_child(); child; child = child.next_sibling()) {
        // Skips anything that is not an element, such as text between the tags.
        if (child.type() != pugi::node_element) continue;
        const std::string file = start + child.attribute("param").value();
        auto* splash = new KC_SPRITE(file.c_str());
        if (IsDefaultTexture(splash->m_texture)) {
            // Destroyed directly, since the default texture it carries is not its own to release.
            splash->Destroy();  // a picture that cannot be read is left out
            continue;
        }
        PlaceAtScreenCentre(*splash);
        m_splashes.push_back(splash);
    }
}

void LOADING_SCREEN::SetBackground(const pugi::xml_node& background) {
    // The old picture goes first, so a repeated load does not keep two backgrounds.
    DestroyPicture(m_background);
    m_background = new KC_SPRITE(GetTextureByName(background.attribute("param").value()));
    PlaceAtScreenCentre(*m_background);
}

void LOADING_SCREEN::LoadFont(const char* key, KC_LOCALIZATION_TABLE* strings) {
    if (m_font != nullptr && m_font->m_page != nullptr) ReleaseTexture(m_font->m_page->m_texture);
    delete m_font;
    // Cleared before the early returns, so a missing string table or glyph file leaves no font
    // instead of a deleted one.
    m_font = nullptr;
    if (strings == nullptr || key == nullptr) return;
    pugi::xml_document* glyphs = GetXmlByName(strings->Get(key));
    if (glyphs == nullptr) return;
    m_font = new KC_FONT(glyphs->child("font"), GetTextureByName(strings->Get(kFontPageKey)));
    ReleaseXmlReference(glyphs);
    if (m_font->m_page != nullptr) m_font->m_page->SetColor(GetMahjongConsts().title.Argb());
    m_font->m_spacing = kLetterSpacing;
    m_font->m_alignment = ALIGN_CENTER;
}

void LOADING_SCREEN::Draw() {
    // With three splashes, indices 0 to 2 show a splash alone; 3, or a negative index, falls
    // through to the background.
    if (m_current >= 0 && m_current < static_cast<i32>(m_splashes.size())) {
        m_splashes[static_cast<size_t>(m_current)]->Draw();
        return;
    }
    if (m_background != nullptr) m_background->Draw();
    if (m_font != nullptr) {
        // The doubled percent sign prints one: a load step of 40 appears as "40%", centred on the
        // layout's point.
        m_font->PrintW(static_cast<i32>(m_percent_x), static_cast<i32>(m_percent_y), L"%i%%", g_load_step);
    }
}
