#pragma once
/// The game's constants, loaded once from consts.xml and fx_params.xml and kept until exit. Every
/// screen, the HUD and the board read the one record; only `is_fps_on` changes after loading.

#include <kov/matrix.h>
#include <kov/types.h>

#include <span>
#include <string>
#include <variant>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

using KOV::f32;
using KOV::i32;
using KOV::u8;

/// The constants record. Field names are the keys of consts.xml.
struct MAHJONG_CONSTS {
    // Texts
    std::string company_name;
    std::string documents_folder_name;

    // Flags (0 or 1)
    u8 blend_multiply = 0;
    u8 SOUND = 0;
    u8 MUSIC = 0;
    u8 comics_start = 0;
    u8 comics_end = 0;
    u8 is_backimgpack = 0;
    u8 is_backimg_lvl = 0;
    u8 is_cheats_on = 0;
    u8 is_fps_on = 0;  ///< read from no file; switched by a developer key

    // Durations and other numbers
    f32 pack_level_highlight = 0;
    f32 ability_tip_lvl3 = 0;
    f32 comics_fadein_speed = 0;
    f32 ability_show_tip_flickering = 0;
    f32 tutorial_flickering = 0;
    f32 storebtn_flickering = 0;
    f32 pause_fade_in_out = 0;
    f32 step_stars_on_pack_screen = 0;
    f32 step_stars_on_levels_screen = 0;
    f32 tasks_offset_y = 0;
    f32 tasks_offset_x = 0;
    f32 stars_offset_y = 0;
    f32 stars_offset_x = 0;
    f32 icons_offset_y = 0;
    f32 icons_offset_x = 0;
    f32 tasks_offset_y_end = 0;
    f32 tasks_offset_x_end = 0;
    i32 hidden_panel_y = -300;  ///< read from no file

    // Effect timings (fx_params.xml)
    f32 remove_chip_bezier_durration = 0;
    f32 chip_trail_frequency = 0;
    f32 chip_trail_length = 0;
    f32 remove_chip_level_complete = 0;

    // Aligned labels: a KC_ALIGNMENT 0..8 and their points
    i32 rank_bar_hot_spot = 0;
    KOV::KC_POINT rank_pack_lock_pos;
    i32 rank_pack_lock_hot_spot = 0;
    KOV::KC_POINT rank_pack_lock_back;
    KOV::KC_POINT pack_name_pos;
    i32 pack_name_hot_spot = 0;

    // Layout points in logical pixels
    KOV::KC_POINT pos_flash_rank_scale;
    KOV::KC_POINT pos_rank;
    KOV::KC_POINT offset_pack_btn_packs;
    KOV::KC_POINT pos_back_btns_pack;
    KOV::KC_POINT pos_left_panel;
    KOV::KC_POINT pos_left_panel_expback;
    KOV::KC_POINT pos_left_panel_progbar;
    KOV::KC_POINT pos_text_score;
    KOV::KC_POINT pos_text_money;
    KOV::KC_POINT pos_btn_pack_text;
    KOV::KC_POINT pos_btn_options_text;
    KOV::KC_POINT pos_btn_help_text;
    KOV::KC_POINT pos_btn_trophies_text;
    KOV::KC_POINT pos_left_panel_moneyback;
    KOV::KC_POINT pos_btn_pack;
    KOV::KC_POINT pos_btn_trophies;
    KOV::KC_POINT pos_btn_options;
    KOV::KC_POINT pos_btn_help;
    KOV::KC_POINT pos_btn_back;
    KOV::KC_POINT pos_ok_button_credits;
    KOV::KC_POINT pos_ok_button_select_player;
    KOV::KC_POINT pos_textbox_add_player;
    KOV::KC_POINT pos_btn_ok_add_player;
    KOV::KC_POINT pos_btn_cancel_add_player;
    KOV::KC_POINT pos_del_button_select_player;
    KOV::KC_POINT pos_title_text_select_player;
    KOV::KC_POINT pos_stars_on_packs_screen;
    KOV::KC_POINT ingame_menu_pos;
    KOV::KC_POINT ingame_menu_shift;
    KOV::KC_POINT pos_stars_on_levels_screen;
    KOV::KC_POINT pos_pack_lock;
    KOV::KC_POINT pos_left_back;
    KOV::KC_POINT pos_right_back;
    KOV::KC_POINT pos_mult_back;
    KOV::KC_POINT pos_money;
    KOV::KC_POINT pos_step_back;
    KOV::KC_POINT pos_button_memu;
    KOV::KC_POINT pos_bonus_slot;
    KOV::KC_POINT pos_skill_slot;
    KOV::KC_POINT pos_circular_bar;
    KOV::KC_POINT pos_btn_skill;
    KOV::KC_POINT pos_btn_bonus;
    KOV::KC_POINT pos_text_money_ingame;
    KOV::KC_POINT pos_text_steps;
    KOV::KC_POINT pos_title_text_start;
    KOV::KC_POINT pos_tasks_text_start;
    KOV::KC_POINT pos_stars_start;
    KOV::KC_POINT pos_icons_start;
    KOV::KC_POINT pos_ok_btn_start;
    KOV::KC_POINT pos_title_text_end;
    KOV::KC_POINT pos_tasks_text_end;
    KOV::KC_POINT pos_icons_end;
    KOV::KC_POINT pos_stars_end;
    KOV::KC_POINT pos_text_best_score;
    KOV::KC_POINT pos_text_best_score_val;
    KOV::KC_POINT pos_text_cur_score;
    KOV::KC_POINT pos_text_cur_score_val;
    KOV::KC_POINT pos_ok_btn_end;
    KOV::KC_POINT pos_title_text_options;
    KOV::KC_POINT pos_sound_text_options;
    KOV::KC_POINT pos_music_text_options;
    KOV::KC_POINT pos_fullscr_text_options;
    KOV::KC_POINT pos_cursor_text_options;
    KOV::KC_POINT pos_tiles_text_options;
    KOV::KC_POINT pos_credits_btn;
    KOV::KC_POINT pos_txt_credits_btn;
    KOV::KC_POINT pos_options_ok_btn;
    KOV::KC_POINT pos_cursor_checkbox;
    KOV::KC_POINT pos_fullscr_checkbox;
    KOV::KC_POINT pos_music_slider;
    KOV::KC_POINT pos_sound_slider;
    KOV::KC_POINT pos_name_text_trophy;
    KOV::KC_POINT pos_text_trophy;
    KOV::KC_POINT pos_img_trophy;
    KOV::KC_POINT pos_header_trophy;
    KOV::KC_POINT pos_title_txt_trophy;
    KOV::KC_POINT pos_text_mult;
    KOV::KC_POINT pos_title_txt_help;
    KOV::KC_POINT pos_helpheade;
    KOV::KC_POINT pos_helpclose;
    KOV::KC_POINT pos_txt_header_credits;
    KOV::KC_POINT pos_company_publisher;
    KOV::KC_POINT pos_technology;
    KOV::KC_POINT pos_technology_name;
    KOV::KC_POINT pos_producer;
    KOV::KC_POINT pos_producer_name01;
    KOV::KC_POINT pos_company_developer;
    KOV::KC_POINT pos_gamedesigner;
    KOV::KC_POINT pos_gamedesigner_name01;
    KOV::KC_POINT pos_leveldesigner;
    KOV::KC_POINT pos_leveldesigner_name01;
    KOV::KC_POINT pos_screenwriter;
    KOV::KC_POINT pos_screenwriter_name01;
    KOV::KC_POINT pos_programmer;
    KOV::KC_POINT pos_programmer_name01;
    KOV::KC_POINT pos_outsourceartist;
    KOV::KC_POINT pos_outsourceartist_name01;
    KOV::KC_POINT pos_outsourceartist_name02;
    KOV::KC_POINT pos_outsourceartist_name03;
    KOV::KC_POINT pos_music;
    KOV::KC_POINT pos_music_name01;
    KOV::KC_POINT pos_music_name02;
    KOV::KC_POINT pos_sound;
    KOV::KC_POINT pos_sound_name01;
    KOV::KC_POINT pos_manager;
    KOV::KC_POINT pos_manager_name01;
    KOV::KC_POINT pos_artdirection;
    KOV::KC_POINT pos_artdirection_name01;
    KOV::KC_POINT pos_artartist;
    KOV::KC_POINT pos_artartist_name01;
    KOV::KC_POINT pos_artartist_name02;
    KOV::KC_POINT pos_artartist_name03;
    KOV::KC_POINT pos_artartist_name04;

    // Text colours (element `colors`); `default` is default_color
    KOV::KC_COLOR default_color;
    KOV::KC_COLOR title;
    KOV::KC_COLOR help;
    KOV::KC_COLOR credits_txt;
    KOV::KC_COLOR copyright;
    KOV::KC_COLOR player_name;
    KOV::KC_COLOR color_black_txt;
    KOV::KC_COLOR color_LeftPanel_CurentRanck;
    KOV::KC_COLOR color_Packs_UnlockedPacks;
    KOV::KC_COLOR color_LeftPanel_Money;
    KOV::KC_COLOR color_LeftPanel_Btns;
    KOV::KC_COLOR color_WindiwsNameTxtboxName;
    KOV::KC_COLOR color_TrophiesNameDescription;
    KOV::KC_COLOR color_Options_TypesBones;
    KOV::KC_COLOR color_GameProc_StepsMoney;
    KOV::KC_COLOR color_Trophies_PageNumber;
};

/// The record, built on the first call (after the repositories holding consts.xml and
/// fx_params.xml are mounted); later calls return it unchanged.
MAHJONG_CONSTS& GetMahjongConsts();

/// Fills `consts` from the two documents (either may be null: missing file). Used by the getter
/// and by tests and tools that hold the documents themselves.
void LoadMahjongConsts(MAHJONG_CONSTS& consts, const pugi::xml_document* consts_xml,
                       const pugi::xml_document* fx_params_xml);

/// Reads every keyed field under the root `mahjong_consts` (null node: the comics flags are 1).
void ReadConstsValues(MAHJONG_CONSTS& consts, const pugi::xml_node& root);
/// Reads the colours of the `colors` element (null node: five colours become opaque white).
void ReadConstsColors(MAHJONG_CONSTS& consts, const pugi::xml_node& colors);

/// How one attribute text becomes a field.
enum CONST_KIND : u8 {
    CONST_TEXT,
    CONST_FLAG,
    CONST_SECONDS,
    CONST_PIXELS,
    CONST_INTEGER,
    CONST_POINT,
    CONST_COLOR
};

/// One keyed field: element name, attribute, conversion and the member it fills.
struct CONST_KEY {
    const char* element;
    const char* attribute;
    CONST_KIND kind;
    std::variant<std::string MAHJONG_CONSTS::*, u8 MAHJONG_CONSTS::*, f32 MAHJONG_CONSTS::*,
                 i32 MAHJONG_CONSTS::*, KOV::KC_POINT MAHJONG_CONSTS::*, KOV::KC_COLOR MAHJONG_CONSTS::*>
        member;
};

/// Every key read from consts.xml directly under the root, then every colour under `colors`.
std::span<const CONST_KEY> ConstsKeys();
std::span<const CONST_KEY> ConstsColorKeys();

/// The consts.xml flag rule: true when the text begins with 1, t, T, y or Y.
bool ConstsFlag(const char* text);

/// A decimal integer of the game's data (leading part, 0 when none), kept within [low, high].
KOV::i32 SaneDataInt(const char* text, KOV::i32 low, KOV::i32 high);
