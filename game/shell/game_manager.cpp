/*
 * Creates the game manager, loads its pictures, screens and services in stages, and frees what a
 * manager holds. The constructor only sets the starting state, loads the texts and settles the
 * path of the players file; the rest is left to LoadStep, called once per loading frame. LoadStep
 * finds the row of kLoadStages that matches the global g_load_step, moves that number on and runs
 * the row's work. The stages build on one another, so their order matters, and FinishLoading comes
 * last to open the title screen and set the 100 that the frame hook waits for. The destructor
 * takes the screens down before the objects they share.
 */
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/consts.h"
#include "core/player_profile.h"
#include "core/players_file.h"
#include "shell/message_box.h"
#include "shell/options_slider.h"
#include "shell/pack_entry.h"
#include "shell/trophies.h"

#include <kov/bots.h>
#include <kov/button.h>
#include <kov/engine.h>
#include <kov/file_system.h>
#include <kov/font.h>
#include <kov/localization.h>
#include <kov/particles.h>
#include <kov/repository.h>
#include <kov/services.h>
#include <kov/sprite.h>

#include <algorithm>
#include <cstdio>

using namespace KOV;

// GameInit asks for the manager only after the data is mounted, because the first call runs the
// constructor, which loads the texts and reads the constants.
MAHJONG_GAME_MANAGER& GetGameManager() {
    // Lives until the process ends, like the engine's singletons: destroyed at exit it would drop
    // every screen object it holds while the window and the sound thread may still use them.
    static MAHJONG_GAME_MANAGER* const manager = new MAHJONG_GAME_MANAGER();
    return *manager;
}

// Made on first use and, unlike the manager, destroyed when the process ends. FinishLoading marks
// it ready.
ACHIEVEMENTS_SERVICE& GetAchievementsService() {
    static ACHIEVEMENTS_SERVICE service;
    return service;
}

namespace {

// The players file under the application-data folder; without one it goes under the start
// folder, never to the root of the file system.
std::string PlayersFile() {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    std::string path = PlayersFilePath(KC_FILE_SYSTEM::GetAppDataFolder(), consts.company_name,
                                       consts.documents_folder_name);
    // An empty path means there is no application-data folder to use.
    if (!path.empty()) return path;
    // Without a file system object the current folder serves. Trailing slashes are cut before the
    // path is built, so "/games/" becomes "/games".
    std::string start = g_file_system != nullptr ? g_file_system->m_start_path : std::string(".");
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    path = PlayersFilePath(start.c_str(), consts.company_name, consts.documents_folder_name);
    std::fprintf(stderr,
                 "No application-data folder (no absolute XDG_DATA_HOME, and HOME is not set); players are "
                 "kept in %s\n",
                 path.c_str());
    return path;
}

// The caller owns the sprite and gives it up through Destroy, not delete.
KC_SPRITE* NewSprite(const char* picture) {
    return new KC_SPRITE(GetTextureByName(picture));
}

// Before there is an engine, 1024 x 768 stands in for the screen's size.
i32 ScreenWidth() {
    return g_engine != nullptr ? g_engine->m_width : 1024;
}
i32 ScreenHeight() {
    return g_engine != nullptr ? g_engine->m_height : 768;
}

}  // namespace

MAHJONG_GAME_MANAGER::MAHJONG_GAME_MANAGER() {
    m_check_rank_trophies = false;
    ResetGameState();
    LoadTexts();
    m_is_options_open = false;
    m_is_hud_visible = true;
    // Must come before PlayersFile, which asks the file system for its folders.
    KC_FILE_SYSTEM::GetPaths();
    m_players_file = PlayersFile();
}

namespace {

// Sprites and buttons go the engine's way; the other objects are plain.
template <typename T>
void Destroy(T*& object) {
    // The pointer is taken by reference and set to null, so a second call on the same member does
    // nothing.
    if (object != nullptr) object->Destroy();
    object = nullptr;
}
template <typename T>
void Delete(T*& object) {
    delete object;
    object = nullptr;
}
template <typename T>
void DeleteAll(std::vector<T*>& objects) {
    for (T* object : objects) delete object;
    objects.clear();
}
void DestroyAll(std::vector<KC_SPRITE*>& sprites) {
    // Unlike DeleteAll, where delete accepts a null, this needs every entry to be a real sprite.
    for (KC_SPRITE* sprite : sprites) sprite->Destroy();
    sprites.clear();
}
// Gives back a texture that was fetched by name; it is not deleted here, because others may be
// using it.
void ReleaseReference(KC_TEXTURE*& texture) {
    if (texture != nullptr) ReleaseTexture(texture);
    texture = nullptr;
}

void FreeSharedObjects(MAHJONG_GAME_MANAGER& m) {
    Delete(m.m_board);  // before the layer it borrows
    Delete(m.m_profile);
    Delete(m.m_message_box);
    // The list holds the addresses of the members, so Destroy clears the members themselves and
    // not copies of them.
    for (KC_SPRITE** sprite :
         {&m.m_cursor, &m.m_screen_back, &m.m_room_back, &m.m_pattern, &m.m_golden_stripe, &m.m_fade_mask,
          &m.m_dark_layer, &m.m_board_dark_layer, &m.m_tile_frame})
        Destroy(*sprite);
    ReleaseReference(m.m_arrow_right_texture);
    ReleaseReference(m.m_arrow_left_texture);
}

void FreeTitleAndLeftPanel(MAHJONG_GAME_MANAGER& m) {
    for (KC_SPRITE** sprite : {&m.m_title_background, &m.m_title_buttons_back, &m.m_title_logo,
                               &m.m_title_top, &m.m_panel_back, &m.m_panel_buttons_back, &m.m_button_glow,
                               &m.m_panel_up_layer, &m.m_xp_back, &m.m_xp_bar, &m.m_money_back})
        Destroy(*sprite);
    for (KC_BUTTON** button :
         {&m.m_play_button, &m.m_quit_button, &m.m_players_button, &m.m_players_ok_button, &m.m_packs_button,
          &m.m_trophies_button, &m.m_options_button, &m.m_help_button, &m.m_back_button})
        Destroy(*button);
}

void FreePacksAndLevels(MAHJONG_GAME_MANAGER& m) {
    DeleteAll(m.m_packs);
    for (KC_SPRITE** sprite : {&m.m_star, &m.m_lock, &m.m_lock_flash, &m.m_pack_flash, &m.m_rank_plate,
                               &m.m_pack_highlight, &m.m_level_highlight, &m.m_level_flash})
        Destroy(*sprite);
    // The loop variable is a reference so that the array's own slot becomes null.
    for (KC_BUTTON*& button : m.m_level_buttons) Destroy(button);
    for (KC_SPRITE*& picture : m.m_level_backgrounds) {
        // The texture can only be reached through the sprite, so it is released before the sprite
        // is destroyed.
        if (picture != nullptr) ReleaseTexture(picture->m_texture);
        Destroy(picture);
    }
    Destroy(m.m_page_arrow);
}

void FreePanelsAndTrophies(MAHJONG_GAME_MANAGER& m) {
    for (KC_SPRITE** sprite : {&m.m_money_icon, &m.m_finish_panel, &m.m_time_icon, &m.m_step_icon,
                               &m.m_special_icon, &m.m_complete_panel, &m.m_trophy_header})
        Destroy(*sprite);
    Destroy(m.m_panel_ok);
    for (KC_PLACEMENT*& placement : m.m_star_placements) Delete(placement);
    Delete(m.m_star_blob);
    Delete(m.m_trophy_box);
    Delete(m.m_trophy_card);
    for (TROPHY_CARD*& card : m.m_shelf_cards) Delete(card);
    // The test is needed here, because m_texture is read before Destroy makes its own null check.
    if (m.m_trophy_shelf != nullptr) ReleaseTexture(m.m_trophy_shelf->m_texture);
    Destroy(m.m_trophy_shelf);
    Destroy(m.m_trophy_page_arrow);
}

void FreeOverlays(MAHJONG_GAME_MANAGER& m) {
    for (KC_SPRITE** sprite :
         {&m.m_options_panel, &m.m_credits_panel, &m.m_help_panel, &m.m_tutorial_band, &m.m_tutorial_arrow})
        Destroy(*sprite);
    for (KC_BUTTON** button :
         {&m.m_options_ok, &m.m_credits_button, &m.m_tile_set_prev, &m.m_tile_set_next, &m.m_credits_ok,
          &m.m_help_next, &m.m_help_prev, &m.m_help_ok, &m.m_tutorial_skip, &m.m_comic_next_button})
        Destroy(*button);
    Delete(m.m_full_screen_checkbox);
    Delete(m.m_cursor_checkbox);
    Delete(m.m_sound_slider);
    Delete(m.m_music_slider);
    // The lists are emptied as well, so no dead pointers stay behind in them.
    DestroyAll(m.m_tile_set_sprites);
    DestroyAll(m.m_help_pictures);
    DeleteAll(m.m_help_chips);
    DeleteAll(m.m_title_particles);
    DeleteAll(m.m_end_comics_particles);
}

}  // namespace

// The game's own manager is never destroyed (see GetGameManager); one made elsewhere frees every
// screen object it made, so a run that ends leaves nothing behind.
MAHJONG_GAME_MANAGER::~MAHJONG_GAME_MANAGER() {
    FreeIntroPages();
    DestroyPlayersPanel();
    FreeOverlays(*this);
    FreePanelsAndTrophies(*this);
    FreePacksAndLevels(*this);
    FreeTitleAndLeftPanel(*this);
    // The board, the message box and the common sprites go after the screens that work with them,
    // and the fonts and texts after those.
    FreeSharedObjects(*this);
    Delete(m_font);
    Delete(m_title_font);
    // The global is cleared only if it points at this manager's table, so another manager's texts
    // stay in use. It has to happen before the Delete, which sets m_strings to null and would
    // leave the global pointing at freed memory.
    if (g_strings == m_strings) g_strings = nullptr;
    Delete(m_strings);
}

// Only sets values: the board, profile, button and picture pointers are overwritten without being
// freed. It therefore belongs where nothing is held yet, as in the constructor.
void MAHJONG_GAME_MANAGER::ResetGameState() {
    m_requested_screen = SCREEN_TITLE;
    m_board = nullptr;
    m_profile = nullptr;
    std::fill(std::begin(m_level_buttons), std::end(m_level_buttons), nullptr);
    std::fill(std::begin(m_level_backgrounds), std::end(m_level_backgrounds), nullptr);
    m_is_counting_up = false;
    m_count_up_money = 0;
    m_count_up_xp = 0;
    m_count_up_delay_timer = 0;
    m_count_up_step_timer = 0;
    m_is_tutorial_on = 0;
    m_tutorial_step = 0;
    m_is_panel_shown = false;
    m_is_tile_set_changed = 0;
    m_is_credits_open = 0;
}

// Keeps the loader's order, so the arrow textures are there before the trophy shelf and the packs
// are made. The help overlay, the options panel and the title particles are not rebuilt.
void MAHJONG_GAME_MANAGER::RebuildMenus() {
    CreateLeftPanel();
    CreateTitleScreen();
    CreatePlayers();
    LoadArrowsAndMessageBox();
    CreateTrophyShelf();
    CreatePacks();
}

// The page arrows, the shelf rows and a fresh shared box (an open one is gone with the old).
void MAHJONG_GAME_MANAGER::LoadArrowsAndMessageBox() {
    // Runs at loading and again at each rebuild; releasing the old textures first keeps one
    // reference to each instead of one more every time.
    if (m_arrow_right_texture != nullptr) ReleaseTexture(m_arrow_right_texture);
    if (m_arrow_left_texture != nullptr) ReleaseTexture(m_arrow_left_texture);
    m_arrow_right_texture = GetTextureByName("RightPoint_smoll.png");
    m_arrow_left_texture = GetTextureByName("LeftPoint_smoll.png");
    m_shelf_row_offsets[0] = 310;
    m_shelf_row_offsets[1] = 510;
    // A pointer to the old box kept elsewhere is dead from here on.
    delete m_message_box;
    m_message_box = new BASE_MESSAGE_BOX();
}

// Without a profile no trophy counts as owned.
bool MAHJONG_GAME_MANAGER::IsTrophyOwned(i32 id) const {
    if (m_profile == nullptr) return false;
    const std::vector<i32>& owned = m_profile->m_trophies;
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

// ----- The staged loader ------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::LoadSharedPictures() {
    EnsurePlayersFile();
    LoadFadeParams();
    m_pattern = NewSprite("pazz.png");
    m_pattern->m_render_state.m_address_mode = 3;  // the pattern repeats in both directions
    m_golden_stripe = NewSprite("golden_stripe.png");
    // The services' configuration documents have no name, so neither gets a wrapper.
    KCAdManager::Instance().Init(pugi::xml_node());
    KCAnalyticsManager::Instance().Init(pugi::xml_node());
    // The test skips the request when there is no wrapper to load an ad.
    if (KIAdWrapper* ads = KCAdManager::Instance().FindWrapper(AD_PROVIDER_UNITYADS)) ads->LoadAd(2, "");
    m_cursor = NewSprite("Cursor.png");
    // With the pivot in the corner, the picture's top left point lies exactly on the mouse
    // position when the overlay draws it.
    m_cursor->m_placement->m_pivot_x = 0;
    m_cursor->m_placement->m_pivot_y = 0;
    m_is_options_open = false;
    m_is_hud_visible = true;
    m_screen_back = NewSprite("screen_back.jpg");
    m_screen_back->SetPosition(static_cast<f32>(ScreenWidth() / 2), static_cast<f32>(ScreenHeight() / 2));
    // The fonts are loaded before the first panel is built, and so before the screens of the later
    // stages.
    LoadFonts();
    CreateLeftPanel();
}

void MAHJONG_GAME_MANAGER::LoadTitle() {
    CreateTitleScreen();
    LoadTitleParticles();
}

void MAHJONG_GAME_MANAGER::LoadPlayersAndHelp() {
    CreatePlayers();
    LoadHelpAndBoxes();
}

void MAHJONG_GAME_MANAGER::LoadHelpAndBoxes() {
    CreateHelpOverlay();
    LoadArrowsAndMessageBox();
}

void MAHJONG_GAME_MANAGER::FinishLoading() {
    ApplyPlayerOptions();
    // Without the plate the slide starts from 0.
    const f32 plate_y = m_title_buttons_back != nullptr ? m_title_buttons_back->GetPosition().y : 0.0f;
    // The slide runs from the plate's place to its hidden place: a plate at 300 with
    // hidden_panel_y 400 moves from 300 to 700.
    m_slide.Start(plate_y, plate_y + static_cast<f32>(GetMahjongConsts().hidden_panel_y), g_fade_in_out_time);
    // The alpha byte is 0, so the mask starts out fully transparent.
    if (m_fade_mask != nullptr) m_fade_mask->SetColor(0x00FFFFFFu);
    m_screen = SCREEN_TITLE;
    LoadEffectParams();
    m_is_counting_up = false;
    m_count_up_money = 0;
    m_count_up_xp = 0;
    // The frame hook waits for 100, but it also lets the splashes run out before the title
    // appears.
    g_load_step = 100;
    // Set before the two reports below, so that they find the service ready.
    GetAchievementsService().m_is_ready = 1;
    ReportTrophies();
    if (m_profile != nullptr) m_profile->ReportScores();
}

namespace {

// One row per stage: its work and the stage after it. 30 runs the work of 40 as well.
struct LOAD_STAGE {
    // The value of g_load_step that selects this row.
    i32 stage;
    // Null for a stage that only moves on to the next.
    void (MAHJONG_GAME_MANAGER::*work)();
    i32 next;
};

// Starting from 0, loading takes nine calls: 0, 10, 20, 30, 50, 60, 70, 80, 90. A new stage needs
// its own row, and the row before it must name it as next.
constexpr LOAD_STAGE kLoadStages[] = {
    {0, nullptr, 10},
    {10, &MAHJONG_GAME_MANAGER::LoadSharedPictures, 20},
    {20, &MAHJONG_GAME_MANAGER::LoadTitle, 30},
    {30, &MAHJONG_GAME_MANAGER::LoadPlayersAndHelp, 50},
    {40, &MAHJONG_GAME_MANAGER::LoadHelpAndBoxes, 50},
    {50, nullptr, 60},
    {60, &MAHJONG_GAME_MANAGER::CreateTrophyShelf, 70},
    {70, &MAHJONG_GAME_MANAGER::CreatePacks, 80},
    {80, &MAHJONG_GAME_MANAGER::CreateOptionsPanel, 90},
    {90, &MAHJONG_GAME_MANAGER::FinishLoading, 100},
};

}  // namespace

// One stage per call lets the loading screen be drawn between them. At 100 no row matches, so
// further calls do nothing while the splashes finish.
void MAHJONG_GAME_MANAGER::LoadStep() {
    for (const LOAD_STAGE& row : kLoadStages) {
        if (row.stage != g_load_step) continue;
        g_load_step = row.next;  // before the work: the last stage sets 100 itself
        if (row.work != nullptr) (this->*row.work)();
        // g_load_step already names a later row, so without this return the loop would go on to
        // match it and run the remaining stages in a single frame.
        return;
    }
}
