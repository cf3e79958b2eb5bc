#pragma once
/// The game shell: one manager object holds every screen's state, and all screen code runs as its
/// member functions, one source file per screen. The manager owns the current profile, the running
/// board, the shared message box and the screens' sprites and buttons; textures, documents and
/// sounds stay the repository's.
///
/// Layout of this header: the shared part first (manager, staged loader, dispatch, texts,
/// resources, play screen), then one marked section per screen file. Each section belongs to the
/// engineer of its file; add that screen's own members inside its section only.

#include <kov/fade.h>
#include <kov/matrix.h>
#include <kov/repository.h>
#include <kov/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KOV {
class KC_BOT_BLOB;
class KC_BUTTON;
class KC_TOGGLE_BUTTON;
class KC_FONT;
class KC_LOCALIZATION_TABLE;
class KC_SPRITE;
struct KC_TEXT_BOX;
struct KC_TEXTURE;
}  // namespace KOV
class BASE_MESSAGE_BOX;
class CHIP;
class LOADING_SCREEN;
class MAHJONG_BOARD;
class OPTIONS_SLIDER;
class PLAYER_PROFILE;
class TROPHY_CARD;
struct PACK_ENTRY;

/// The screens; no screen has the value 5, and 5 or anything above 11 updates and draws nothing.
enum GAME_SCREEN : KOV::i32 {
    SCREEN_PLAY = 0,
    SCREEN_INTRO_COMIC = 1,
    SCREEN_FINAL_COMIC = 2,
    SCREEN_BOARD_ONLY = 3,
    SCREEN_PACKS = 4,
    SCREEN_GOAL_PANEL = 6,
    SCREEN_LEVEL_COMPLETE = 7,
    SCREEN_LEVELS = 8,
    SCREEN_TITLE = 9,
    SCREEN_PLAYERS = 10,
    SCREEN_TROPHIES = 11,
};

/// The code given to `CheckTrophies` to test the rank trophies.
constexpr KOV::i32 RANK_TROPHY_CHECK = 47;
/// What the manager's update returns when the title screen's exit question was confirmed.
constexpr KOV::i32 GAME_RESULT_QUIT = -108;

/// Every fixed text the screens show, by localization key: member `m_txt_` + key, in this order.
/// (The final comic's caption, `m_txt_comics_final_text01`, is read from the intro comic's key.)
#define KOV_SHELL_TEXT_KEYS(X)                                                                               \
    X(help_txt_pagination)                                                                                   \
    X(title_txt_hello) X(title_btn_profiles) X(title_btn_exit) X(title_btn_play) X(profiles_txt_header) X(   \
        title_dlg_exit_confirm) X(profiles_dlg_delete) X(profiles_dlg_create) X(profiles_dlg_exist)          \
        X(game_dlg_restart) X(options_txt_header) X(menu_btn_achievements) X(menu_btn_packs) X(              \
            options_txt_sound) X(options_txt_music) X(options_txt_fullscreen) X(options_txt_cursor)          \
            X(options_txt_tiles) X(options_btn_credits) X(packs_dlg_lock_premium) X(menu_btn_help) X(        \
                goal_txt_header) X(finish_txt_header) X(comics_txt_continue)                                 \
                X(comics_txt_part01_page01_text01) X(game_dlg_no_moves_no_shuffle) X(                        \
                    game_dlg_no_moves_shuffle) X(achievements_txt_header) X(packs_dlg_lock_not_completed)    \
                    X(goal_txt_score_description) X(goal_txt_steps_description) X(                           \
                        goal_txt_time_description) X(goal_txt_special01_description)                         \
                        X(finish_txt_score_best_header) X(finish_txt_score_current_header) X(                \
                            help_txt_header) X(credits_txt_header) X(credits_txt_company_publisher)          \
                            X(credits_txt_technology) X(credits_txt_technology_name) X(                      \
                                credits_txt_generalproducer) X(credits_txt_generalproducer_name01)           \
                                X(credits_txt_company_developer) X(credits_txt_gamedesigner) X(              \
                                    credits_txt_gamedesigner_name01) X(credits_txt_leveldesigner)            \
                                    X(credits_txt_leveldesigner_name01) X(credits_txt_screenwriter) X(       \
                                        credits_txt_screenwriter_name01) X(credits_txt_programmer)           \
                                        X(credits_txt_programmer_name01) X(credits_txt_outsourceartist) X(   \
                                            credits_txt_outsourceartist_name01)                              \
                                            X(credits_txt_outsourceartist_name02) X(                         \
                                                credits_txt_outsourceartist_name03) X(credits_txt_music)     \
                                                X(credits_txt_music_name01) X(credits_txt_music_name02)      \
                                                    X(credits_txt_sound) X(credits_txt_sound_name01)         \
                                                        X(credits_txt_manager) X(credits_txt_manager_name01) \
                                                            X(credits_txt_artdirection)                      \
                                                                X(credits_txt_artdirection_name01)           \
                                                                    X(credits_txt_2dartist) X(               \
                                                                        credits_txt_2dartist_name01)         \
                                                                        X(credits_txt_2dartist_name02) X(    \
                                                                            credits_txt_2dartist_name03)     \
                                                                            X(credits_txt_2dartist_name04)

/// The grow-and-fade flash of a level button's unlock, a pack's lock or a pack button.
struct SCALE_FLASH_PARAMS {
    KOV::f32 m_incr_to_scale = 0;
    KOV::f32 m_incr_time = 0;
    KOV::f32 m_fade_time = 0;
};

/// The pulse of the result stars on the level-complete panel.
struct STARS_BLOB_PARAMS {
    KOV::f32 m_duration = 0;
    KOV::f32 m_amplitude = 0;
    KOV::f32 m_frequency = 0;
    KOV::f32 m_decay = 0;
    KOV::f32 m_delay_time = 0;
};

/// The slide of the tutorial's band: drives the f32 it points at (the panel's y).
struct TUTORIAL_SLIDE {
    KOV::u8 m_active = 0;
    KOV::f32 m_duration = 0;
    KOV::f32 m_time = 0;
    KOV::f32 m_to = 0;
    KOV::f32 m_from = 0;
    KOV::f32* m_value = nullptr;
};

/// The one game-shell object (`GetGameManager`). Plain class; one destroyed frees every screen
/// object it made (the game's own lives until the process ends).
class MAHJONG_GAME_MANAGER {
public:
    class SELECT_PLAYER_MSG_BOX;  // message_box.h

    /// Texts loaded, players-file path known, requested screen the title, nothing built.
    MAHJONG_GAME_MANAGER();
    /// Frees the board, the profile, the boxes, fonts, texts and every screen's sprites and buttons.
    ~MAHJONG_GAME_MANAGER();
    MAHJONG_GAME_MANAGER(const MAHJONG_GAME_MANAGER&) = delete;
    MAHJONG_GAME_MANAGER& operator=(const MAHJONG_GAME_MANAGER&) = delete;

    // ===== Shared: manager and staged loader (game_manager.cpp) ===================================
    /// Requested screen the title; board, profile and per-screen state pointers null (nothing is
    /// deleted); count-up and flags zero. The current screen is kept.
    void ResetGameState();
    /// After a player change: left panel, title screen, players panel, arrows, a new message box,
    /// trophy shelf and packs.
    void RebuildMenus();
    /// One stage of the loader per call: 0, 10 ... 90, then 100 (30 runs on into 40).
    void LoadStep();
    /// Whether the current profile owns trophy `id`.
    bool IsTrophyOwned(KOV::i32 id) const;
    /// The loader's stages and the rebuild's shared step (one per row of the loader's table).
    void LoadSharedPictures();
    void LoadTitle();
    void LoadPlayersAndHelp();
    void LoadHelpAndBoxes();
    void LoadArrowsAndMessageBox();
    void FinishLoading();

    // ===== Shared: screen dispatch (screen_dispatch.cpp) ==========================================
    /// One update after loading: overlays, trophy box, tutorial, the current screen, developer
    /// keys. 0, or GAME_RESULT_QUIT when the title screen's exit was confirmed.
    KOV::i32 Update();
    /// One drawn frame after loading: the current screen, then the boxes and overlays.
    void Draw();
    /// Leave work of `m_screen`, enter work of `m_requested_screen`, which becomes current.
    void ApplyScreenChange();
    /// The frames around the board's hint pair.
    void DrawHintFrames();
    /// Pulses the hint frames while the tutorial is off.
    void UpdateHintFrames();

    // ===== Shared: localized texts (texts.cpp) ====================================================
    /// Reads strings.xml once: window title, the m_txt_ members, the rank and pack name maps.
    void LoadTexts();

    // ===== Shared: manager resources (manager_resources.cpp) ======================================
    /// Makes sure the players file exists and holds a player; creates the current profile.
    void EnsurePlayersFile();
    /// Fade durations and the three full-screen layers.
    void LoadFadeParams();
    /// The default and title fonts (kept when already made).
    void LoadFonts();
    /// The menu screens' effect parameters from fx_params.xml.
    void LoadEffectParams();

    // ===== Shared: play screen (play_screen.cpp) ==================================================
    /// The update of SCREEN_PLAY: board animations, restart, board events, box answers.
    void UpdatePlay();
    /// OK on the play screen's box with `text`: leave to the levels, restart, or shuffle.
    void ApplyPlayAnswer(const std::wstring& text);

    // ----- Shared members -------------------------------------------------------------------------
    std::string m_players_file;                       ///< app data / company / documents / player.xml
    KOV::KC_LOCALIZATION_TABLE* m_strings = nullptr;  ///< owned; g_strings while this manager lives
    KOV::KC_SPRITE* m_cursor = nullptr;               ///< Cursor.png, pivot at its top-left corner
    bool m_is_hud_visible = true;
    KOV::i32 m_pack = 0;   ///< 1..6
    KOV::i32 m_level = 0;  ///< 1..20
    bool m_is_options_open = false;
    bool m_is_help_open = false;
    KOV::KC_SPRITE* m_screen_back = nullptr;       ///< screen_back.jpg
    KOV::KC_SPRITE* m_room_back = nullptr;         ///< the current pack's room picture
    KOV::KC_SPRITE* m_pattern = nullptr;           ///< pazz.png, texture repeated
    KOV::KC_SPRITE* m_golden_stripe = nullptr;     ///< golden_stripe.png
    FLOAT_TWEEN m_slide;                           ///< the panel that enters or leaves
    FLOAT_TWEEN m_content_slide;                   ///< a screen's content (packs, levels, shelf, HUD slots)
    FADE_EFFECT m_fade;                            ///< the screen fade, on m_fade_mask
    KOV::KC_SPRITE* m_fade_mask = nullptr;         ///< black_mask.png over the screen
    KOV::KC_SPRITE* m_dark_layer = nullptr;        ///< Dark_back.png behind panels and overlays
    KOV::KC_SPRITE* m_board_dark_layer = nullptr;  ///< Dark_back.png handed to every new board
    std::map<std::string, std::wstring> m_rank_names;  ///< English rank title -> localized
    std::map<std::string, std::wstring> m_pack_names;  ///< English pack name -> localized
#define KOV_SHELL_TEXT_MEMBER(key) std::wstring m_txt_##key;
    KOV_SHELL_TEXT_KEYS(KOV_SHELL_TEXT_MEMBER)
#undef KOV_SHELL_TEXT_MEMBER
    std::wstring m_txt_comics_final_text01;
    GAME_SCREEN m_requested_screen = SCREEN_TITLE;
    GAME_SCREEN m_screen = SCREEN_PLAY;                ///< SCREEN_PLAY (0) until loading ends
    BASE_MESSAGE_BOX* m_message_box = nullptr;         ///< the shared box of every screen, owned
    KOV::KC_TEXTURE* m_arrow_right_texture = nullptr;  ///< RightPoint_smoll.png (one reference)
    KOV::KC_TEXTURE* m_arrow_left_texture = nullptr;   ///< LeftPoint_smoll.png (one reference)
    KOV::i32 m_shelf_row_offsets[2] = {0, 0};          ///< 310 and 510 once loaded
    KOV::KC_FONT* m_font = nullptr;                    ///< default font, owned
    KOV::KC_FONT* m_title_font = nullptr;              ///< title font, owned
    MAHJONG_BOARD* m_board = nullptr;                  ///< the running level's board, owned
    PLAYER_PROFILE* m_profile = nullptr;               ///< the current player, owned
    bool m_check_rank_trophies = false;                ///< the next update tests the rank trophies
    bool m_is_counting_up = false;                     ///< the left panel counts money and experience up
    KOV::i32 m_count_up_money = 0;
    KOV::i32 m_count_up_xp = 0;
    KOV::f32 m_count_up_delay_timer = 0;
    KOV::f32 m_count_up_step_timer = 0;
    KOV::KC_SPRITE* m_tile_frame = nullptr;  ///< board.png around hinted tiles, owned
    FADE_EFFECT m_tile_frame_fade;

    // Effect parameters of the menu screens (fx_params.xml), 0 when missing.
    KOV::f32 m_count_up_effect_delay = 0;  ///< increment_money_and_xp effect_delay
    KOV::f32 m_count_up_incr_delay = 0;    ///< increment_money_and_xp incr_delay
    KOV::i32 m_count_up_increment = 0;     ///< increment_money_and_xp increment, truncated
    SCALE_FLASH_PARAMS m_lvlbtn_unblock;
    SCALE_FLASH_PARAMS m_flash_pack_lock;
    SCALE_FLASH_PARAMS m_flash_pack_btn;
    KOV::f32 m_browse_trophy_speed = 0;  ///< browse_screens_speed trophy
    KOV::f32 m_browse_levels_speed = 0;  ///< browse_screens_speed levels
    KOV::f32 m_flashrank_duration = 0;
    KOV::f32 m_flashrank_scale = 0;
    STARS_BLOB_PARAMS m_stars_blob;

    // ===== Section: title screen (title_screen.cpp) — shell-title =================================
    /// Builds the title screen; nothing when it already exists.
    void CreateTitleScreen();
    /// 0, or GAME_RESULT_QUIT when the exit question was confirmed.
    KOV::i32 UpdateTitleScreen();
    void DrawTitleScreen();
    KOV::KC_POINT m_text_shift;        ///< plate position to the greeting and title_top
    KOV::KC_POINT m_pos_text_quit;     ///< Quit button to its caption
    KOV::KC_POINT m_pos_text_players;  ///< Players button to its caption
    KOV::KC_POINT m_pos_text_play;     ///< Play button to its caption
    KOV::u8 m_is_show_text_quit = 0;
    KOV::u8 m_is_show_text_players = 0;
    KOV::u8 m_is_show_text_play = 0;
    KOV::KC_SPRITE* m_title_background = nullptr;    ///< title_screen.jpg; built once
    KOV::KC_SPRITE* m_title_buttons_back = nullptr;  ///< the button plate; the slides' reference
    KOV::KC_SPRITE* m_title_logo = nullptr;          ///< logo.png
    KOV::KC_SPRITE* m_title_top = nullptr;           ///< title_top.png, or null without one in the layout
    std::wstring m_title_legal_text;                 ///< legalinfo.xml's line, printed literally
    KOV::i32 m_title_legal_x = 0;
    KOV::i32 m_title_legal_y = 0;
    KOV::KC_BUTTON* m_play_button = nullptr;     ///< PlayButton.png
    KOV::KC_BUTTON* m_quit_button = nullptr;     ///< QuitButtin.png
    KOV::KC_BUTTON* m_players_button = nullptr;  ///< PlyersButton.png
    std::wstring m_title_greeting;      ///< the hello text with the name, rebuilt when the name changes
    std::wstring m_title_greeting_for;  ///< the name m_title_greeting was built for

private:
    void ReadTitleLayout();
    KOV::i32 UpdateTitleBox();
    void UpdateTitleButtons();
    void MoveTitlePlate(KOV::f32 y);
    void OpenNameEntry();
    void FinishTitleNameEntry();
    void DrawTitleTexts();

public:
    // ----- end of section: title screen -----

    // ===== Section: players screen (players_screen.cpp) — shell-title =============================
    /// Builds the players panel, box and rows from the players file (anew on each call).
    void CreatePlayers();
    void UpdatePlayers();
    void DrawPlayers();
    /// Adds a player of that name and makes it current.
    void CreatePlayer(std::wstring name);
    /// Opens the panel over the title screen (SCREEN_PLAYERS at once); it slides in from above.
    void OpenPlayersPanel();
    /// Whether the players file holds a player of exactly that name.
    bool IsPlayerNameTaken(const std::wstring& name) const;
    /// Checks a typed name; false (sound and notice on the box) when a player has it already.
    bool AcceptTypedName(const std::wstring& name);

    /// One row of the panel; owns its delete button.
    struct PLAYER_ENTRY {
        std::wstring m_name;                       ///< as the players file gives it, printed literally
        KOV::KC_BUTTON* m_delete_button = nullptr;  ///< DeleteButton_smoll.png
    };
    KOV::u8 m_is_players_changed = 0;          ///< a name entry ran: reload the profile on closing
    std::wstring m_chosen_player_name;         ///< last typed, or chosen with the panel's OK
    SELECT_PLAYER_MSG_BOX* m_player_box = nullptr;  ///< the title screen's and the panel's box, owned
    KOV::KC_SPRITE* m_players_panel = nullptr;      ///< ChangePlayerScreenTitle_back.png
    KOV::KC_SPRITE* m_player_highlight = nullptr;   ///< ChangePlayerScreenTitle_select.png
    std::vector<PLAYER_ENTRY> m_player_entries;     ///< in the players file's order
    KOV::KC_BUTTON* m_add_player_button = nullptr;  ///< PlusButton_smoll.png; null with five rows
    KOV::KC_BUTTON* m_players_ok_button = nullptr;  ///< Ok_middle.png; made once and kept

private:
    void DestroyPlayersPanel();
    void AddPlayerRow(const std::wstring& name);
    void LayOutPlayerRows();
    void PlaceAddPlayerButton();
    void MovePlayersPanel(KOV::f32 dy);
    KOV::i32 SelectedPlayerRow() const;
    void SelectPlayerRow(size_t row);
    void ClosePlayersPanel();
    void UpdateDeleteQuestion();
    void DeleteSelectedPlayer();
    void UpdatePlayerNameEntry();
    void UpdatePlayerRows();
    void ChoosePlayerAndClose();
    void ShowPlayerNameEntry();

public:
    // ----- end of section: players screen -----

    // ===== Section: left panel and ranks (left_panel.cpp) — shell-menus ===========================
    /// Makes each missing part and puts every part at its start position.
    void CreateLeftPanel();
    /// Always 0.
    KOV::i32 UpdateLeftPanel();
    void DrawLeftPanel();
    /// Packs, trophies, options and help buttons back to normal, frame 0.
    void ResetLeftPanelButtons();
    /// The button selected (frame 3) with the glow behind it.
    void SelectLeftPanelButton(KOV::KC_BUTTON* button);
    /// Walks the ranks; with `open_and_flash` opens the rank's pack and flashes the title.
    void UpdateRank(bool open_and_flash);
    KOV::KC_SPRITE* m_panel_back = nullptr;  ///< its x tells whether the panel is off-screen
    KOV::KC_BUTTON* m_packs_button = nullptr;
    KOV::KC_SPRITE* m_panel_buttons_back = nullptr;  ///< behind the buttons
    KOV::KC_SPRITE* m_button_glow = nullptr;         ///< parented to the selected button's placement
    KOV::KC_BUTTON* m_trophies_button = nullptr;
    KOV::KC_BUTTON* m_options_button = nullptr;
    KOV::KC_BUTTON* m_help_button = nullptr;
    KOV::KC_BUTTON* m_back_button = nullptr;
    KOV::KC_SPRITE* m_panel_up_layer = nullptr;      ///< over the buttons
    KOV::KC_SPRITE* m_xp_back = nullptr;             ///< frame of the experience bar
    KOV::KC_SPRITE* m_xp_bar = nullptr;              ///< its fill, cut to the experience gained
    KOV::KC_SPRITE* m_money_back = nullptr;
    std::wstring m_rank_title;                       ///< localized title of the current rank
    KOV::i32 m_next_rank_xp = 0;                     ///< 0 at the top rank or without ranks
    bool m_is_rank_flash = false;
    KOV::f32 m_rank_flash_time = 0;
    KOV::f32 m_count_up_step = 0;      ///< money added per count-up step, kept for the whole run
    bool m_is_count_up_step_set = false;
    // The panel's pieces (left_panel.cpp).
    void OpenPackByExperience();
    void UpdateCountUp();
    void StepCountUp();
    /// Money and experience at their targets; the count-up ends.
    void EndCountUp();
    bool SlideLeftPanel();
    void SlideContentAway();
    void OnLeftPanelPacks();
    void OnLeftPanelTrophies();
    void OnLeftPanelBack();
    void DrawLeftPanelTexts();
    // ----- end of section: left panel -----

    // ===== Section: packs screen (packs_screen.cpp) — shell-menus =================================
    void CreatePacks();
    void UpdatePacks();
    void DrawPacks();
    /// The x of the first pack's button (0 without packs); the screen change slides from it.
    KOV::f32 FirstPackButtonX() const;
    std::vector<PACK_ENTRY*> m_packs;     ///< pack 1 first, owned (shell/pack_entry.h)
    KOV::KC_SPRITE* m_star = nullptr;     ///< left half an earned star, right half not earned
    KOV::KC_SPRITE* m_lock = nullptr;            ///< Lock.png on a locked pack
    KOV::KC_SPRITE* m_lock_flash = nullptr;      ///< Lock_flash.png while a lock opens
    KOV::KC_SPRITE* m_pack_flash = nullptr;      ///< pcbtn_flash.png while a pack button flashes
    KOV::KC_SPRITE* m_rank_plate = nullptr;      ///< Exp_back.png, two frames side by side
    KOV::KC_SPRITE* m_pack_highlight = nullptr;  ///< Pack_button_glow.png on the last played pack
    FADE_EFFECT m_highlight_fade;                ///< pulses the pack or level highlight
    KOV::f32 m_pack_flash_time = 0;              ///< one pack opens at a time
    KOV::f32 m_lock_time = 0;
    // The screen's pieces (packs_screen.cpp).
    /// True when a pack before pack `index` (0-based) requires the player's current rank.
    bool IsRankRequiredBefore(std::size_t index) const;
    void MovePacks(KOV::f32 dx);
    void UpdatePackAnimations(PACK_ENTRY& pack);
    /// Shows why a locked pack is locked.
    void ExplainLockedPack(std::size_t index);
    void OpenPack(std::size_t index);
    void DrawPack(std::size_t index);
    void DrawPackStars(const PACK_ENTRY& pack);
    void DrawPackLabel(std::size_t index);
    // ----- end of section: packs screen -----

    // ===== Section: levels screen (levels_screen.cpp) — shell-menus ===============================
    void UpdateLevels(KOV::i32 pack);
    void DrawLevels();
    void LoadLevelBackgrounds();
    KOV::KC_BUTTON* m_level_buttons[20] = {};  ///< level k + 1 is button k
    KOV::KC_SPRITE* m_level_backgrounds[20] = {};
    KOV::i32 m_page = 1;  ///< 1 (levels 1-10) or 2 (11-20)
    KOV::KC_BUTTON* m_page_arrow = nullptr;
    KOV::KC_SPRITE* m_level_highlight = nullptr;   ///< Levels_button_glow.png on the last played level
    KOV::KC_SPRITE* m_level_flash = nullptr;       ///< flash.png, a level button opening
    KOV::f32 m_level_flash_time = 0;
    std::vector<KOV::i32> m_levels_to_open;        ///< 0-based level buttons still to flash, oldest first
    FLOAT_TWEEN m_page_slide;                      ///< the buttons' slide when the page flips
    KOV::i32 m_level_specials = 0;                 ///< special tiles of the started level
    // The screen's pieces (levels_screen.cpp).
    /// The level buttons (at their start positions), the flash and the star; made once.
    void CreateLevelButtons();
    /// Moves every level button and the highlight so that the first button stands at `first_x`.
    void MoveLevelButtons(KOV::f32 first_x);
    void UpdateLevelFlash();
    void UpdatePageArrow();
    void MakeBoard();
    void StartTutorialLevel();
    /// Reads and starts a level and asks for the goal panel; false when the level file failed.
    bool StartLevelOf(KOV::i32 pack, KOV::i32 level);
    /// The profile's result of level button `index` of the current pack (-1 when not played).
    KOV::i32 LevelResult(KOV::i32 index) const;
    void DrawLevel(KOV::i32 index);
    // ----- end of section: levels screen -----

    // ===== Section: goal panel (goal_panel.cpp) — shell-menus =====================================
    /// The panel's content for the level just started.
    void BuildGoalPanel();
    void UpdateGoalPanel();
    void DrawGoalPanel();
    bool m_is_panel_shown = false;           ///< cleared by the screen change
    FLOAT_TWEEN m_wait_tween;                ///< a wait of its duration only
    KOV::KC_SPRITE* m_money_icon = nullptr;  ///< Money_icon.png
    KOV::KC_SPRITE* m_finish_panel = nullptr; ///< FinishPanel_back.png; its y is the panel's
    std::map<KOV::i32, std::wstring> m_goal_lines;  ///< task kind (time, moves, money) -> value text
    KOV::KC_SPRITE* m_time_icon = nullptr;     ///< Time_icon.png
    KOV::KC_SPRITE* m_step_icon = nullptr;     ///< Step_icon.png
    KOV::KC_SPRITE* m_special_icon = nullptr;  ///< Special_icon.png
    KOV::KC_BUTTON* m_panel_ok = nullptr;      ///< Ok_middle.png: Play here, OK on the level-complete panel
    // The panel's pieces (goal_panel.cpp).
    void MakeGoalIcons();
    void PlaceHudSlots();
    bool IsGoalPanelMoving() const;
    void ShowGoalPanel();
    void LeaveGoalPanel();
    void StartPlayFromGoalPanel();
    void DrawGoalLines(KOV::i32 px, KOV::i32 py);
    // ----- end of section: goal panel -----

    // ===== Section: level-complete panel (level_complete.cpp) — shell-complete ====================
    /// Makes SCREEN_LEVEL_COMPLETE current itself (no screen change).
    void StartLevelComplete();
    /// A won level left from the play screen before its panel (the pause menu's exit or replay
    /// during the leftover flights, the game's end): its best score and the next level are kept.
    void RecordWonLevelOnLeaving();
    void UpdateLevelComplete();
    /// Also works out m_task1_met and m_task2_met, which the update reads.
    void DrawLevelComplete();
    KOV::KC_SPRITE* m_complete_panel = nullptr;        ///< ChangePlayerScreenTitle_back.png, kept
    KOV::KC_PLACEMENT* m_star_placements[3] = {};      ///< special-tiles, task 1, task 2; owned
    KOV::KC_BOT_BLOB* m_star_blob = nullptr;           ///< pulse of the star being revealed, owned
    KOV::i32 m_stars_shown = 0;                        ///< 1..3: how far the reveal has come
    bool m_task1_met = false;
    bool m_task2_met = false;
    KOV::u64 m_level_score = 0;                        ///< this run's score, sign-widened
    KOV::u64 m_best_score = 0;                         ///< the level's best after this run
    // The panel's pieces (level_complete.cpp).
    bool UpdateCompleteFinalFade();
    bool UpdateCompleteExit();
    void MoveCompletePanel(KOV::f32 y);
    void StartCompleteExit();
    void UpdateCompleteStars();
    void LeaveLevelComplete();
    void QueueNextLevel();
    /// This run's score as the level's best when higher; saved.
    void RecordLevelScore();
    /// A task's line ("01:35 / 02:00", "40 / 40") and whether the run met it.
    std::string CompleteTaskLine(KOV::i32 kind, KOV::i32 value, bool& met) const;
    /// Draws one task line at (ox, oy); false when the task is not met.
    bool DrawCompleteTask(KOV::i32 kind, KOV::i32 value, KOV::f32 ox, KOV::f32 oy);
    void DrawCompleteStar(KOV::i32 index, bool earned, KOV::f32 x, KOV::f32 y);
    void DrawCompleteScores(KOV::f32 px, KOV::f32 py);
    // ----- end of section: level-complete panel -----

    // ===== Section: trophies (trophies.cpp) — shell-complete ======================================
    /// True when a trophy was awarded for board event `code` or RANK_TROPHY_CHECK.
    bool CheckTrophies(KOV::i32 code);
    /// The play screen's path into CheckTrophies; only forwards.
    bool CheckBoardTrophies(KOV::i32 event);
    void AwardTrophy(KOV::i32 id);
    void LoadTrophyServiceIds();
    /// Offers the owned trophies to the achievements service (nothing the player sees).
    void ReportTrophies();
    BASE_MESSAGE_BOX* m_trophy_box = nullptr;  ///< announces a trophy, owned
    TROPHY_CARD* m_trophy_card = nullptr;      ///< the last awarded trophy, owned
    std::map<KOV::i32, std::string> m_trophy_gc_ids;  ///< trophy id -> achievements-service id
    // ----- end of section: trophies -----

    // ===== Section: trophies screen (trophies_screen.cpp) — shell-complete ========================
    /// (Re)builds the shelf, the twelve cards and the trophy box.
    void CreateTrophyShelf();
    void UpdateTrophies();
    void DrawTrophies();
    KOV::KC_SPRITE* m_trophy_shelf = nullptr;  ///< shelf.png stretched to 2250 x 48, owned
    static constexpr std::size_t SHELF_PLACES = 12;
    std::array<TROPHY_CARD*, SHELF_PLACES> m_shelf_cards{};  ///< one per shelf place, owned
    KOV::i32 m_trophy_page = 1;                      ///< 1 or 2
    KOV::KC_BUTTON* m_trophy_page_arrow = nullptr;   ///< made once, owned
    KOV::KC_SPRITE* m_trophy_header = nullptr;       ///< header.png, made on the first draw, owned
    // The screen's pieces (trophies_screen.cpp).
    void PointTrophyArrow(KOV::KC_TEXTURE* texture, KOV::KC_POINT at);
    void MoveTrophyShelf(KOV::f32 x);
    KOV::i32 ShelfTrophyId(std::size_t place) const;
    bool UpdateTrophyArrow();
    // ----- end of section: trophies screen -----

    // ===== Section: frame overlay, pause-menu handlers, developer keys (frame_overlay.cpp) — shell-overlays
    /// After Draw on every frame once loaded.
    void DrawFrameOverlay();
    /// The pause menu's slot functions; the argument is the manager.
    static KOV::i32 OnPauseMainMenu(uintptr_t manager);
    static KOV::i32 OnPauseOptions(uintptr_t manager);
    static KOV::i32 OnPauseReplay(uintptr_t manager);
    static KOV::i32 OnPauseTutorials(uintptr_t manager);
    /// After the current screen's update, except on the title screen.
    void HandleDebugKeys();
    // The overlay's pieces (frame_overlay.cpp).
    /// The stripe flags from the window's letterbox as it is now.
    void UpdateLetterboxStripes();
    void DrawLetterbox();
    /// Asks `question` in the shared box, centred a little above the middle of the screen.
    void AskPauseQuestion(const std::wstring& question);
    // ----- end of section: frame overlay -----

    // ===== Section: options overlay (options.cpp) — shell-overlays ================================
    void CreateOptionsPanel();
    void OpenOptions();
    /// One update while m_is_options_open (and of the credits while they are open).
    void UpdateOptions();
    void DrawOptionsAndCredits();
    /// The current profile's options into the game and the overlay's controls.
    void ApplyPlayerOptions();
    void LayoutTileSetCarousel(KOV::i32 index);
    KOV::KC_SPRITE* m_options_panel = nullptr;          ///< OptionsPanel_back.png, own placement
    KOV::KC_BUTTON* m_options_ok = nullptr;             ///< Ok_middle.png
    KOV::KC_BUTTON* m_credits_button = nullptr;         ///< Credits_button.png
    KOV::KC_TOGGLE_BUTTON* m_full_screen_checkbox = nullptr;
    KOV::KC_TOGGLE_BUTTON* m_cursor_checkbox = nullptr;
    OPTIONS_SLIDER* m_sound_slider = nullptr;
    OPTIONS_SLIDER* m_music_slider = nullptr;
    std::vector<KOV::KC_SPRITE*> m_tile_set_sprites;    ///< one picture per tile set, tiles.xml order
    KOV::KC_BUTTON* m_tile_set_prev = nullptr;          ///< LeftPoint_smoll.png
    KOV::KC_BUTTON* m_tile_set_next = nullptr;          ///< RightPoint_smoll.png
    KOV::i32 m_tile_set_index = 0;                      ///< 0-based selected set
    KOV::i32 m_saved_tile_set_index = 0;                ///< the set when a change was last counted
    KOV::u8 m_is_tile_set_changed = 0;  ///< the play screen reloads the tile set and clears it
    KOV::u8 m_side_stripes = 0;         ///< letterbox left and right of the picture
    KOV::u8 m_top_bottom_stripes = 0;   ///< letterbox above and below it
    // The overlay's pieces (options.cpp).
    /// Moves every control of the panel by `dy`; the panel itself is placed by the caller.
    void MoveOptionsControls(KOV::f32 dy);
    /// Saves and applies every option and starts the slide-out.
    void CloseOptions();
    void UpdateOptionsControls();
    void DrawOptionsTexts();
    // ----- end of section: options overlay -----

    // ===== Section: credits overlay (credits.cpp) — shell-overlays ================================
    KOV::u8 m_is_credits_open = 0;
    KOV::KC_SPRITE* m_credits_panel = nullptr;  ///< Credits_back.png, made at the first opening
    KOV::KC_BUTTON* m_credits_ok = nullptr;     ///< Ok_middle.png, made at the first opening
    std::wstring m_credits_legal_text;          ///< legalinfo.xml's line, kept between openings
    KOV::i32 m_credits_legal_x = 0;             ///< its offset from the panel
    KOV::i32 m_credits_legal_y = 0;
    std::string m_credits_legal_source;         ///< the UTF-8 text last converted
    void OpenCredits();
    /// The whole overlay update while the credits are open.
    void UpdateCredits();
    void DrawCredits();
    void ReadLegalInfo();
    // ----- end of section: credits overlay -----

    // ===== Section: help overlay (help.cpp) — shell-overlays ======================================
    void CreateHelpOverlay();
    void OpenHelp();
    void UpdateHelpOverlay();
    void DrawHelpOverlay();
    KOV::KC_SPRITE* m_help_panel = nullptr;  ///< Credits_back.png, own placement
    KOV::KC_BUTTON* m_help_next = nullptr;
    KOV::KC_BUTTON* m_help_prev = nullptr;
    KOV::KC_BUTTON* m_help_ok = nullptr;
    KOV::i32 m_help_page = 1;                ///< 1..4, kept between openings
    std::wstring m_help_header;
    std::vector<std::wstring> m_help_texts;  ///< the page's body texts, in order
    std::vector<KOV::KC_SPRITE*> m_help_pictures;  ///< 13 pictures, owned
    std::vector<CHIP*> m_help_chips;               ///< 12 sample tiles of page 1, owned
    // The overlay's pieces (help.cpp).
    void MakeHelpPictures(KOV::KC_TEXTURE* sheet);
    void MakeHelpChips();
    void FillHelpPage();
    /// The page's pictures and texts, by page; the texts stand within `area`.
    void DrawHelpPage1(const KOV::KC_TEXT_BOX& area);
    void DrawHelpPage2(const KOV::KC_TEXT_BOX& area);
    void DrawHelpPage3(const KOV::KC_TEXT_BOX& area);
    void DrawHelpPage4(const KOV::KC_TEXT_BOX& area);
    // ----- end of section: help overlay -----

    // ===== Section: tutorial (tutorial.cpp) — shell-story =========================================
    void StartTutorial();
    void NextTutorialStep();
    /// One update; `pair_removed` from the play screen when the board removed a pair.
    void UpdateTutorial(bool pair_removed);
    /// Slides the band away when it runs, is not sliding and is on screen.
    void HideTutorialPanel();
    /// The level is won: the tutorial stops, for good once its last tip has shown.
    void EndTutorialWithLevel();
    void DrawTutorial();
    KOV::u8 m_is_tutorial_on = 0;
    KOV::i32 m_tutorial_step = 0;    ///< 1..10; 0 before the first; 11 ends it
    KOV::KC_POINT m_tutorial_panel;  ///< where the step text stands; y slides
    KOV::KC_SPRITE* m_tutorial_band = nullptr;  ///< half-transparent black behind the text, owned
    TUTORIAL_SLIDE m_tutorial_slide;
    std::vector<std::wstring> m_tutorial_texts;  ///< the texts of steps 1..10
    std::wstring m_tutorial_skip_text;           ///< the skip question
    KOV::KC_SPRITE* m_tutorial_arrow = nullptr;  ///< drawn once per arrow point, owned
    std::vector<KOV::KC_POINT> m_tutorial_arrows;  ///< arrow points of the current step
    std::vector<KOV::KC_POINT> m_tutorial_frames;  ///< frame points of the current step
    KOV::KC_BUTTON* m_tutorial_skip = nullptr;     ///< asks whether to skip, owned
    // The tutorial's pieces (tutorial.cpp).
    void MakeTutorialSprites();
    void PrepareTutorialStep();
    /// Points arrows and frames at the step's pair and blocks every other tile; false without one.
    bool PointAtTutorialPair();
    void BlockEveryTile();
    void ChargeShuffleForTutorial();
    void StepTutorialSlide();
    void StepTutorialFrames();
    /// The shared box asks the tutorial's skip question (only the tutorial updates it then).
    bool IsTutorialSkipAsked() const;
    /// True while the skip question holds the tutorial's update.
    bool AnswerTutorialSkip();
    void SkipTutorial();
    /// After a removed pair: the next step once a pair of the kind it shows exists.
    void AdvanceTutorialOnPair();
    void DrawTutorialArrow(KOV::KC_POINT at);
    // ----- end of section: tutorial -----

    // ===== Section: comics (comics.cpp) — shell-story =============================================
    void StartIntroComic();
    void UpdateIntroComic();
    void DrawIntroComic();
    void StartFinalComic();
    void UpdateFinalComic();
    void DrawFinalComic();
    KOV::KC_SPRITE* m_comic_page1 = nullptr;  ///< first panel, then the second page; the final picture
    KOV::KC_SPRITE* m_comic_page2 = nullptr;  ///< intro: the second panel
    KOV::KC_SPRITE* m_comic_page3 = nullptr;  ///< intro: the third panel
    KOV::i32 m_comic_phase = 0;               ///< intro: 1 panels, 2 second page, 3 end
    KOV::KC_TEXTURE* m_comic_second_page = nullptr;  ///< Comic1-2.jpg, one reference while the intro runs
    /// The next button of both comics and the level-complete panel; made once, kept for the run.
    KOV::KC_BUTTON* m_comic_next_button = nullptr;
    // The comics' pieces (comics.cpp).
    void MakeComicNextButton();
    void FadeInNextComicPanel();
    void ShowComicSecondPage();
    void EndIntroComic();
    void UpdateComicNextButton();
    void DrawComicCaption(KOV::i32 x, KOV::i32 y, const std::wstring& format);
    void ReleaseComicPanels();
    /// Gives back every picture the intro holds and destroys its pages.
    void FreeIntroPages();
    void FreeFinalComicPicture();
    // ----- end of section: comics -----

    // ===== Section: screen particle groups (title_particles.cpp) — shell-story ====================
    void LoadTitleParticles();
    void UpdateTitleParticles();
    void DrawTitleParticles();
    void LoadEndComicParticles();
    void UpdateEndComicParticles();
    void DrawEndComicParticles();
    /// The final comic's group; the systems are owned and deleted when the group is loaded again.
    std::vector<class KC_PARTICLE_SYSTEM_EX*> m_end_comics_particles;
    /// The title, packs and trophies screens' group; owned likewise.
    std::vector<class KC_PARTICLE_SYSTEM_EX*> m_title_particles;
    // ----- end of section: screen particle groups -----

private:
    // The dispatch's per-screen pieces (screen_dispatch.cpp).
    void UpdateBoardOnly();
    void UpdatePacksScreen();
    void UpdateGoalScreen();
    void UpdateLevelsScreen();
    void UpdateTrophiesScreen();
    void DrawBoard();
    void DrawHud();
    void DrawTutorialBand();
    void DrawPlayScreen();
    void DrawPacksScreen();
    void DrawGoalScreen();
    void DrawLevelCompleteScreen();
    void DrawLevelsScreen();
    void DrawPlayersScreen();
    void DrawTrophiesScreen();
    void DrawTrophyBox();
    void LeaveScreen(GAME_SCREEN from, GAME_SCREEN to);
    void StartCountUp();
    void DestroyBoard();
    KOV::i32 OpenLevelButtons();
    void EnterTitle(GAME_SCREEN from);
    void EnterPacks(GAME_SCREEN from);
    void EnterLevels(GAME_SCREEN from);
    void EnterTrophies(GAME_SCREEN from);
    void EnterGoalPanel(GAME_SCREEN from);
    void EnterPlay(GAME_SCREEN from);

    // The play screen's pieces (play_screen.cpp).
    std::string LevelFileName() const;
    KOV::f32 GoalPanelY() const;
    void FinishDropOut();
    void LeaveTutorialStep();
    bool ReactToBoardEvent(KOV::i32 event);
    void CheckPlayTrophies(KOV::i32 event);
    void RestartLevel(bool after_no_moves);
    /// The trophy box is on the screen (a no-moves box waits for it).
    bool TrophyBoxShown() const;
    void UseShuffleAfterNoMoves();
    void AnswerPlayBox();
};

/// The one game manager, constructed on first use, destroyed at exit.
MAHJONG_GAME_MANAGER& GetGameManager();

/// The achievements service: records nothing; ready once loading has ended.
struct ACHIEVEMENTS_SERVICE {
    KOV::u8 m_is_enabled = 1;
    KOV::u8 m_is_ready = 0;
    KOV::u32 m_word = 0;
};
/// The one achievements service, built on first use.
ACHIEVEMENTS_SERVICE& GetAchievementsService();

// ----- The game's hooks and start-up (game_hooks.cpp) ------------------------------------------
/// The main slot: settings, slots, InitEngine, RunMainLoop; returns -100500.
KOV::i32 GameMain(uintptr_t arg);
/// The init slot: mounts, rates, language, sound bank, music player, manager, loading screen; 1.
KOV::i32 GameInit(uintptr_t arg);
/// The update slot: a loader stage while loading (0), the manager's update after (1).
KOV::i32 GameFrame(uintptr_t arg);
/// The draw slot: the loading screen (0), or the manager's draw and the frame overlay (1).
KOV::i32 GameDraw(uintptr_t arg);
KOV::i32 GameFocusGained(uintptr_t arg);
KOV::i32 GameFocusLost(uintptr_t arg);
/// Ends the main loop; 1.
KOV::i32 GameQuit(uintptr_t arg);
/// Makes sure the manager exists; 1.
KOV::i32 GameExit(uintptr_t arg);
/// Makes sure the manager exists; 0.
KOV::i32 GameInputEvent(uintptr_t arg);
/// A mount whose files cannot be read, and why.
struct MOUNT_FAILURE {
    std::string name;
    KOV::KC_MOUNT_STATE state = KOV::KC_MOUNT_OK;
};
/// Mounts one folder or archive of the game's data; when its files cannot be read, says on stderr
/// which and why (never the password) and returns it, named by its mount and, when one entry is
/// damaged, that entry.
MOUNT_FAILURE MountGameData(const std::string& name, const std::string& password);
/// Mounts the game's ten resource folders or archives with the archive password; returns those the
/// game cannot run without that failed. An archive that the password read shows it right for
/// every later mount of the game's data.
std::vector<MOUNT_FAILURE> RegisterGameFolders();
/// The start's mounts and check of the game's data: the game's folders, the main repository,
/// "data" and `folders` (without password), then the language; then the documents the game cannot
/// run without, the tile sets' pictures and `pictures` ("mount file" names). False after a box
/// that names what is missing or damaged (and stderr lines that say why).
bool MountAndCheckGameData(const std::vector<std::string>& folders = {}, const std::vector<std::string>& pictures = {});
/// Mounts the language folder named by game.xml; false when it fails, with the reason on stderr
/// and, in English, in `why` when given.
bool SelectLanguage(std::string* why = nullptr);

extern LOADING_SCREEN* g_loading_screen;       ///< the loading screen, owned; null after loading
extern KOV::u8 g_is_game_loaded;               ///< 1 from the update in which loading ended
extern KOV::i32 g_load_step;                   ///< the loader's stage 0..100 (also the percentage)
extern KOV::KC_LOCALIZATION_TABLE* g_strings;  ///< the manager's m_strings
extern KOV::f32 g_fade_in_out_time;            ///< the shell's one fade and slide duration
