// The game's side of the engine's slots: start-up, the two-phase frame (loading, then the
// manager), focus, quit and exit.
#include "shell/game_manager.h"

#include "core/archive_password.h"
#include "core/board.h"
#include "core/consts.h"
#include "core/music_player.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "shell/loading_screen.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/services.h>
#include <kov/sound.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace KOV;

LOADING_SCREEN* g_loading_screen = nullptr;
u8 g_is_game_loaded = 0;
i32 g_load_step = 0;

namespace {

// The loading screen never sees a step longer than this, so a slow start skips no splash.
constexpr f32 kMaxLoadingStep = 0.13f;
constexpr i32 kGameExitCode = -100500;
constexpr i32 kStartFailedExitCode = -1;

// The folders (or archives) of the game's data, mounted with the archive password.
constexpr const char* kGameFolders[] = {"XML/config", "XML/levels", "data/tiles",   "data/trophies",
                                        "data/fonts", "data/btns",  "data/surface", "data/particles",
                                        "data/logos", "data/audio"};

constexpr const char* kLanguageRoot = "data/localization/";

// The game reacts to no ad; the delegate only has to exist.
class MAHJONG_DELEGATES : public KIAdDelegate {};

i32 ReturnZero(uintptr_t) {
    return 0;
}

bool MusicOn() {
    return GetMahjongConsts().MUSIC != 0 && g_music_player != nullptr;
}

void SetVolumes(f32 music, f32 sound) {
    if (MusicOn()) g_music_player->SetVolume(music);
    if (g_sound_bank != nullptr) SOUND_BANK::SetVolume(sound);
}

void FailLanguage(const char* why) {
    std::fprintf(stderr, "Cannot start: %s.\n", why);
}

// The language names one folder under data/localization/, never a path out of it.
bool IsFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// One stage of the loader and the splashes; ends loading when both are through.
void LoadingFrame() {
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    manager.LoadStep();
    if (g_loading_screen == nullptr) return;
    if (GetFrameStep() > kMaxLoadingStep) SetFrameStep(kMaxLoadingStep);
    LOADING_SCREEN& screen = *g_loading_screen;
    screen.m_splash_time += GetFrameStep();
    if (screen.m_splash_time > screen.m_time_per_splash) {
        ++screen.m_current;
        screen.m_splash_time = 0;
    }
    const bool splashes_done = screen.m_current >= static_cast<i32>(screen.m_splashes.size());
    if (splashes_done && g_load_step >= 100) {
        g_is_game_loaded = 1;
        delete g_loading_screen;
        g_loading_screen = nullptr;
    }
}

}  // namespace

i32 GameMain(uintptr_t) {
    g_music_player = nullptr;
    g_sound_bank = nullptr;
    g_engine = &KC_ENGINE::Get();
    g_on_update = NewCallback(&GameFrame);
    g_on_draw = NewCallback(&GameDraw);
    g_on_init = NewCallback(&GameInit);
    g_on_focus_gained = NewCallback(&GameFocusGained);
    g_on_focus_lost = NewCallback(&GameFocusLost);
    g_on_exit = NewCallback(&GameExit);
    g_on_quit = NewCallback(&GameQuit);
    g_on_key_down = NewCallback(&GameInputEvent);
    g_on_key_up = NewCallback(&GameInputEvent);
    g_on_mouse_move = NewCallback(&GameInputEvent);
    g_on_reserved = NewCallback(&ReturnZero);
    InitEngine("");
    RunMainLoop();
    return kGameExitCode;
}

void RegisterGameFolders() {
    const std::string& password = GetArchivePassword();
    for (const char* folder : kGameFolders) g_repository->Load(folder, password.c_str());
}

bool SelectLanguage() {
    g_repository->Load(kLanguageRoot, "");
    KC_RESOURCE* resource = g_repository->GetResource("game.xml");
    pugi::xml_document* document = resource != nullptr ? resource->GetXml() : nullptr;
    if (document == nullptr) {
        FailLanguage("game.xml, which names the language, is missing or is not XML");
        return false;
    }
    ++resource->m_use_count;
    const pugi::xml_node lang = document->child("lang");
    if (!lang) {
        --resource->m_use_count;
        FailLanguage("game.xml has no lang element");
        return false;
    }
    const std::string language = lang.attribute("value").as_string();
    if (!IsFolderName(language)) {
        FailLanguage("the language named by game.xml is not a single folder name");
        return false;
    }
    const std::string path = std::string(kLanguageRoot) + language;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        std::fprintf(stderr, "Cannot start: the language folder %s named by game.xml does not exist.\n",
                     path.c_str());
        return false;
    }
    g_repository->Load(path.c_str(), GetArchivePassword().c_str());
    return true;
}

i32 GameInit(uintptr_t) {
    static MAHJONG_DELEGATES delegates;
    RegisterGameFolders();
    g_engine->m_update_rate = 120;
    g_engine->m_draw_rate = 60;
    g_repository->Load("", "");
    g_repository->Load("data", "");
    if (!SelectLanguage()) std::exit(kStartFailedExitCode);
    KCAdManager::Instance().m_delegate = &delegates;
    g_sound_bank = new SOUND_BANK(GetMahjongConsts().SOUND != 0);
    if (GetMahjongConsts().MUSIC != 0) g_music_player = new MUSIC_PLAYER();
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    g_loading_screen = new LOADING_SCREEN();
    g_loading_screen->Load(manager.m_strings);
    if (g_render != nullptr) g_render->m_clear_color = KC_COLOR(0xFF000000u);
    return 1;
}

i32 GameFrame(uintptr_t) {
    if (g_is_game_loaded == 0) {
        LoadingFrame();
        return 0;
    }
    if (MusicOn() && g_music_player->m_current != nullptr && !g_music_player->m_current->IsPlaying()) {
        g_music_player->PlayNextTrack();
    }
    if (GetGameManager().Update() == GAME_RESULT_QUIT) g_engine->m_running = 0;
    return 1;
}

i32 GameDraw(uintptr_t) {
    if (g_is_game_loaded == 0) {
        if (g_loading_screen != nullptr) g_loading_screen->Draw();
        return 0;
    }
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    manager.Draw();
    manager.DrawFrameOverlay();
    return 1;
}

i32 GameFocusGained(uintptr_t) {
    if (g_is_game_loaded == 0) return 0;
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    if (manager.m_profile != nullptr) {
        SetVolumes(manager.m_profile->m_music_volume, manager.m_profile->m_sound_volume);
    }
    if (manager.m_screen == SCREEN_PLAY && manager.m_board != nullptr) manager.m_board->ShowMenu(false);
    return 1;
}

i32 GameFocusLost(uintptr_t) {
    if (g_is_game_loaded == 0) return 0;
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    SetVolumes(0, 0);
    if (manager.m_screen == SCREEN_PLAY && manager.m_board != nullptr) manager.m_board->ShowMenu(true);
    return 1;
}

i32 GameQuit(uintptr_t) {
    g_engine->m_running = 0;
    return 1;
}

i32 GameExit(uintptr_t) {
    GetGameManager();
    return 1;
}

i32 GameInputEvent(uintptr_t) {
    GetGameManager();
    return 0;
}
