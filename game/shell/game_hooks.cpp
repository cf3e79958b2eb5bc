// The game's side of the engine's slots: start-up, the two-phase frame (loading, then the
// manager), focus, quit and exit.
#include "shell/game_manager.h"

#include "core/archive_password.h"
#include "core/board.h"
#include "core/consts.h"
#include "core/music_player.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "core/xml_ref.h"
#include "shell/ad_delegates.h"
#include "shell/loading_screen.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/file_system.h>
#include <kov/localization.h>
#include <kov/platform.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/services.h>
#include <kov/sound.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <algorithm>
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

// The folders (or archives) of the game's data, mounted with the archive password. Without a needed
// one the game has no menu, no board or nothing to click; the others only lose sounds or pictures.
struct GAME_FOLDER {
    const char* name;
    bool needed;
};
constexpr GAME_FOLDER kGameFolders[] = {
    {"XML/config", true},     {"XML/levels", true},      {"data/tiles", true},  {"data/trophies", false},
    {"data/fonts", true},     {"data/btns", true},       {"data/surface", true}, {"data/particles", false},
    {"data/logos", false},    {"data/audio", false},
};

constexpr const char* kLanguageRoot = "data/localization/";
constexpr const char* kCaption = "The game cannot start";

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

bool FailLanguage(const std::string& reason, std::string* why) {
    std::fprintf(stderr, "Cannot start: %s.\n", reason.c_str());
    if (why != nullptr) *why = reason;
    return false;
}

// The English texts stand where the strings table is not loaded or lacks the key.
std::string Text(const KC_LOCALIZATION_TABLE* table, const char* key, const char* english) {
    if (table == nullptr) return english;
    const std::string& text = table->Get(key);
    return text == "etwas" ? std::string(english) : text;
}

// A data text names the mount through "%s"; it is never used as a format.
std::string WithName(std::string text, const std::string& name) {
    const std::size_t at = text.find("%s");
    return at == std::string::npos ? text + " " + name : text.replace(at, 2, name);
}

// How a start-up check names an entry: by its mount and file, as the box shows it.
std::string EntryName(const KC_RESOURCE& resource) {
    return resource.m_repository.empty() ? resource.m_file_name : resource.m_repository + " " + resource.m_file_name;
}

std::string DescribeFailure(const KC_LOCALIZATION_TABLE* table, const MOUNT_FAILURE& failure) {
    switch (failure.state) {
        case KC_MOUNT_MISSING: return WithName(Text(table, "start_dlg_missing", "%s is missing."), failure.name);
        case KC_MOUNT_WRONG_PASSWORD:
            return WithName(Text(table, "start_dlg_password", "%s cannot be opened: wrong password."), failure.name);
        default: return WithName(Text(table, "start_dlg_damaged", "%s is damaged."), failure.name);
    }
}

// The box that ends a start: in the player's language when strings.xml can be read. `language` is
// why the texts could not be mounted, empty when they were.
void ShowStartFailure(const std::vector<MOUNT_FAILURE>& failures, const std::string& language) {
    pugi::xml_document* document = language.empty() ? GetXmlByName("strings.xml") : nullptr;
    KC_LOCALIZATION_TABLE table;
    if (document != nullptr) table.Load(*document);
    const KC_LOCALIZATION_TABLE* texts = document != nullptr ? &table : nullptr;
    std::string lines;
    if (!language.empty()) lines += "\nThe texts: " + language + ".";
    for (const MOUNT_FAILURE& failure : failures) {
        lines += '\n';
        lines += DescribeFailure(texts, failure);
    }
    const std::string text = WithName(
        Text(texts, "start_dlg_data", "The game's data cannot be read:%s\nPlease install the game again."), lines);
    if (KC_PLATFORM* platform = GetPlatform()) platform->ShowMessage(Text(texts, "start_dlg_caption", kCaption), text);
    ReleaseXmlReference(document);
}

// A document the game cannot run without, and what it must hold: without it the menus lie in the
// screen's corner, the board has no tiles, or the players file has no packs.
struct NEEDED_DOCUMENT {
    const char* file;
    const char* (*lack)(const pugi::xml_document& document);  // what it lacks; null when usable
};

const char* ConstsLack(const pugi::xml_document& document) {
    const pugi::xml_node consts = document.child("mahjong_consts");
    if (!consts) return "it has no mahjong_consts element";
    // Without them the players file would lie loose in the application-data folder.
    const bool folders = *consts.child("company_name").attribute("value").value() != 0 &&
                         *consts.child("documents_folder_name").attribute("value").value() != 0;
    return folders ? nullptr : "it names no folder for the players file";
}

const char* TilesLack(const pugi::xml_document& document) {
    for (const pugi::xml_node set : document.child("tiles").children("set")) {
        if (*set.attribute("pic").value() != 0) return nullptr;
    }
    return "it names no tile set";
}

const char* PlayerTemplateLack(const pugi::xml_document& document) {
    return document.child("packs").child("pack") ? nullptr : "it names no pack";
}

constexpr NEEDED_DOCUMENT kNeededDocuments[] = {
    {"consts.xml", &ConstsLack},
    {"tiles.xml", &TilesLack},
    {"default_player.xml", &PlayerTemplateLack},
};

// Each needed document that is missing, unreadable or of no use, named by its mount and file.
std::vector<MOUNT_FAILURE> CheckNeededDocuments() {
    std::vector<MOUNT_FAILURE> failures;
    for (const NEEDED_DOCUMENT& needed : kNeededDocuments) {
        KC_RESOURCE* resource = g_repository->GetResource(needed.file);
        if (resource == nullptr) {
            std::fprintf(stderr, "Cannot read the game's data: %s is missing.\n", needed.file);
            failures.push_back({needed.file, KC_MOUNT_MISSING});
            continue;
        }
        const std::string name = EntryName(*resource);
        const pugi::xml_document* document = resource->GetXml();
        const char* lack = document != nullptr ? needed.lack(*document) : "it cannot be read as XML";
        if (lack == nullptr) continue;
        std::fprintf(stderr, "Cannot read the game's data: %s is damaged: %s.\n", name.c_str(), lack);
        failures.push_back({name, KC_MOUNT_DAMAGED});
    }
    return failures;
}

// Each picture of `names` that is missing or cannot be read whole (an archive's entry with its CRC).
// Only its bytes are read, and given back at once: the screens make the picture when they need it.
std::vector<MOUNT_FAILURE> CheckPictures(const std::vector<std::string>& names) {
    std::vector<MOUNT_FAILURE> failures;
    for (const std::string& name : names) {
        KC_RESOURCE* resource = g_repository->GetResource(name);
        if (resource == nullptr) {
            std::fprintf(stderr, "Cannot read the game's data: %s is missing.\n", name.c_str());
            failures.push_back({name, KC_MOUNT_MISSING});
            continue;
        }
        if (resource->m_loaded != 0) continue;
        const bool read = g_repository->Files().ReadFile(*resource) == KC_RESULT_OK && resource->Bytes() != nullptr;
        resource->FreeData();
        if (read) continue;
        const std::string entry = EntryName(*resource);
        std::fprintf(stderr, "Cannot read the game's data: %s cannot be read.\n", entry.c_str());
        failures.push_back({entry, KC_MOUNT_DAMAGED});
    }
    return failures;
}

// The pictures tiles.xml names: each set's tiles and its button in the options.
std::vector<std::string> TileSetPictures() {
    std::vector<std::string> names;
    const pugi::xml_document* tiles = GetXmlByName("tiles.xml");
    if (tiles == nullptr) return names;
    for (const pugi::xml_node set : tiles->child("tiles").children("set")) {
        for (const char* attribute : {"pic", "options_btn"}) {
            const char* name = set.attribute(attribute).value();
            if (*name != 0 && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
        }
    }
    ReleaseXmlReference(tiles);
    return names;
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
    // A start that failed has said why; running the loop would only show a black window.
    if (InitEngine("") < 0) return kStartFailedExitCode;
    RunMainLoop();
    return kGameExitCode;
}

namespace {

// Whether an encrypted entry of the game's data has been read whole with the archive password
// since the game's folders were mounted. An archive whose entries all pass the password's one-byte
// check and none reads is then damaged; with no archive read it is the password, which passed by
// chance. An archive where the check fails is under another password whatever the others show.
bool s_password_read = false;

KC_MOUNT_CHECK MountAndCheck(const std::string& name, const std::string& password) {
    g_repository->Load(name.c_str(), password.c_str());
    KC_MOUNT_CHECK check = g_repository->CheckMount(name, password);
    if (check.password_read) s_password_read = true;
    return check;
}

// What a check means for the game, said on stderr (never the password) when its files cannot be read.
MOUNT_FAILURE Judge(const std::string& name, const KC_MOUNT_CHECK& check) {
    MOUNT_FAILURE failure{name, check.state};
    if (failure.state == KC_MOUNT_WRONG_PASSWORD && s_password_read && !check.entry.empty())
        failure.state = KC_MOUNT_DAMAGED;
    if (failure.state == KC_MOUNT_OK) return failure;
    if (failure.state == KC_MOUNT_DAMAGED && !check.entry.empty()) failure.name += " " + check.entry;
    const std::string why = failure.state == KC_MOUNT_DAMAGED && !check.why.empty() ? " (" + check.why + ")" : "";
    std::fprintf(stderr, "Cannot read the game's data: %s %s%s.\n", failure.name.c_str(),
                 DescribeMountState(failure.state), why.c_str());
    return failure;
}

}  // namespace

MOUNT_FAILURE MountGameData(const std::string& name, const std::string& password) {
    return Judge(name, MountAndCheck(name, password));
}

std::vector<MOUNT_FAILURE> RegisterGameFolders() {
    const std::string& password = GetArchivePassword();
    s_password_read = false;
    std::vector<KC_MOUNT_CHECK> checks;
    for (const GAME_FOLDER& folder : kGameFolders) checks.push_back(MountAndCheck(folder.name, password));
    // Judged once every archive is looked at: a later one may show the password right.
    std::vector<MOUNT_FAILURE> failures;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const MOUNT_FAILURE failure = Judge(kGameFolders[i].name, checks[i]);
        if (failure.state != KC_MOUNT_OK && kGameFolders[i].needed) failures.push_back(failure);
    }
    return failures;
}

bool SelectLanguage(std::string* why) {
    g_repository->Load(kLanguageRoot, "");
    KC_RESOURCE* resource = g_repository->GetResource("game.xml");
    pugi::xml_document* document = resource != nullptr ? resource->GetXml() : nullptr;
    if (document == nullptr) return FailLanguage("game.xml, which names the language, is missing or is not XML", why);
    ++resource->m_use_count;
    const pugi::xml_node lang = document->child("lang");
    if (!lang) {
        --resource->m_use_count;
        return FailLanguage("game.xml has no lang element", why);
    }
    const std::string language = lang.attribute("value").as_string();
    if (!IsFolderName(language)) {
        return FailLanguage("the language named by game.xml is not a single folder name", why);
    }
    const std::string path = std::string(kLanguageRoot) + language;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return FailLanguage("the language folder " + path + " named by game.xml does not exist", why);
    }
    const MOUNT_FAILURE failure = MountGameData(path, GetArchivePassword());
    if (failure.state != KC_MOUNT_OK) return FailLanguage(failure.name + " " + DescribeMountState(failure.state), why);
    return true;
}

bool MountAndCheckGameData(const std::vector<std::string>& folders, const std::vector<std::string>& pictures) {
    std::vector<MOUNT_FAILURE> failures = RegisterGameFolders();
    g_repository->Load("", "");
    g_repository->Load("data", "");
    for (const std::string& folder : folders) {
        const MOUNT_FAILURE failure = MountGameData(folder, "");
        if (failure.state != KC_MOUNT_OK) failures.push_back(failure);
    }
    std::string language;
    if (!SelectLanguage(&language) || !failures.empty()) {
        ShowStartFailure(failures, language);
        return false;
    }
    // Before anything reads them: the constants are read once and kept.
    failures = CheckNeededDocuments();
    if (failures.empty()) {
        std::vector<std::string> shown = TileSetPictures();
        shown.insert(shown.end(), pictures.begin(), pictures.end());
        failures = CheckPictures(shown);
    }
    if (failures.empty()) return true;
    ShowStartFailure(failures, std::string());
    return false;
}

i32 GameInit(uintptr_t) {
    static MahjongDelegates delegates;
    g_engine->m_update_rate = 120;
    g_engine->m_draw_rate = 60;
    if (!MountAndCheckGameData()) return kStartFailedExitCode;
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
    if (MusicOn()) g_music_player->Update();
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

// Every road out of the loop (the title's quit, the window closed, a signal) passes here.
i32 GameExit(uintptr_t) {
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    manager.RecordWonLevelOnLeaving();
    if (manager.m_is_counting_up) manager.EndCountUp();  // the true totals, not the figures shown
    if (manager.m_profile != nullptr) manager.m_profile->Save(manager.m_players_file);
    return 1;
}

i32 GameInputEvent(uintptr_t) {
    GetGameManager();
    return 0;
}
