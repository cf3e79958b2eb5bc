// The editor's own hooks: the game's folders are mounted and checked as the game does it, one board
// with the first tile set is made and stays in editor mode; Escape (or closing the window) ends it.

#include "editor_entry.h"

#include "core/board.h"
#include "core/editor_panel.h"
#include "core/sound_bank.h"
#include "core/xml_ref.h"
#include "shell/game_manager.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/linebox.h>
#include <kov/localization.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/window.h>

#include <pugixml.hpp>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace KOV {
namespace {

struct EDITOR_RUN {
    std::string level;  ///< the level file to open, empty for none
    MAHJONG_BOARD* board = nullptr;
    bool named = false;  ///< the level's name is in the panel's name box
};
EDITOR_RUN s_editor;

// The editor's window is named as the game's, as the editor of it.
void SetEditorTitle() {
    pugi::xml_document* strings = GetXmlByName("strings.xml");
    if (strings == nullptr || g_window == nullptr) {
        ReleaseXmlReference(strings);
        return;
    }
    KC_LOCALIZATION_TABLE table;
    table.Load(*strings);
    ReleaseXmlReference(strings);
    std::string title = table.Get("editor_txt_window");
    const std::size_t at = title.find("%s");
    if (at != std::string::npos) title.replace(at, 2, table.Get("windowname_windows_premium"));
    g_window->SetTitle(pugi::as_wide(title));
}

i32 EditorInit(uintptr_t) {
    g_engine->m_update_rate = 120;
    g_engine->m_draw_rate = 60;
    // The game's own check, and the editor's folders and pictures with it: without them the board
    // would be empty outlines on black. The board takes its pictures as it is made.
    std::vector<std::string> pictures(std::begin(EDITOR_PICTURES), std::end(EDITOR_PICTURES));
    if (!MountAndCheckGameData({"data/editor/", "data/buttons/"}, pictures)) return -1;
    SetEditorTitle();
    g_sound_bank = new SOUND_BANK(false);
    if (g_render != nullptr) g_render->m_clear_color = KC_COLOR(0xFF000000u);
    s_editor.board = new MAHJONG_BOARD("1", nullptr, 0, 0, nullptr);
    // A level whose shape cannot be played is opened all the same, to be mended.
    if (!s_editor.level.empty() && !s_editor.board->ReadLevel(s_editor.level, LEVEL_ANY_SHAPE))
        std::fprintf(stderr, "editor: the level %s could not be opened; the board is empty\n",
                     s_editor.level.c_str());
    return 1;
}

i32 EditorFrame(uintptr_t) {
    MAHJONG_BOARD* board = s_editor.board;
    if (board == nullptr) return 0;
    board->Update();
    if (!s_editor.named && board->m_editor_panel != nullptr) {
        s_editor.named = true;
        std::string name = s_editor.level;
        if (name.size() > 4 && name.ends_with(".xml")) name.resize(name.size() - 4);
        std::string path;
        std::string why;
        if (!name.empty() && MAHJONG_BOARD::EditorLevelPath(name, path, why))
            board->m_editor_panel->m_name_box->SetText(std::wstring(name.begin(), name.end()));
    }
    return 1;
}

i32 EditorDraw(uintptr_t) {
    if (s_editor.board == nullptr) return 0;
    s_editor.board->Draw(nullptr, nullptr);
    s_editor.board->DrawEditor();
    return 1;
}

i32 EditorQuit(uintptr_t) {
    g_engine->m_running = 0;
    return 1;
}

i32 EditorExit(uintptr_t) {
    delete s_editor.board;
    s_editor.board = nullptr;
    return 1;
}

i32 EditorMain(uintptr_t) {
    g_engine = &KC_ENGINE::Get();
    g_on_init = NewCallback(&EditorInit);
    g_on_update = NewCallback(&EditorFrame);
    g_on_draw = NewCallback(&EditorDraw);
    g_on_quit = NewCallback(&EditorQuit);
    g_on_exit = NewCallback(&EditorExit);
    if (InitEngine("") < 0) return 1;
    RunMainLoop();
    return 0;
}

}  // namespace

MAHJONG_BOARD* GetEditorBoard() {
    return s_editor.board;
}

void InstallEditorSlots(const char* level) {
    s_editor = EDITOR_RUN{};
    s_editor.level = level != nullptr ? level : "";
    g_on_main = NewCallback(&EditorMain);
}

}  // namespace KOV
