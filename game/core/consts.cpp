/*
 * Fills one MAHJONG_CONSTS record from two XML documents and hands it out as a shared object. Two
 * tables map an element and attribute to a record member; ReadKey looks up each row and ASSIGN
 * converts the text according to the member's type. GetMahjongConsts drives this on its first
 * call: it fetches the documents, lets LoadMahjongConsts clear and fill the record, then releases
 * them. Values, colours and effect timings are read in that order, and an absent document or root
 * element ends the reading early with the defaults set so far.
 */
#include "core/consts.h"

#include "core/data_number.h"
#include "core/xml_ref.h"

#include <kov/convert.h>
#include <kov/repository.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

// Table order follows the record; lookups are by name, so file order does not matter.
const CONST_KEY kKeys[] = {
    {"company_name", "value", CONST_TEXT, &MAHJONG_CONSTS::company_name},
    {"documents_folder_name", "value", CONST_TEXT, &MAHJONG_CONSTS::documents_folder_name},
    {"blend_multiply", "value", CONST_FLAG, &MAHJONG_CONSTS::blend_multiply},
    {"SOUND", "value", CONST_FLAG, &MAHJONG_CONSTS::SOUND},
    {"MUSIC", "value", CONST_FLAG, &MAHJONG_CONSTS::MUSIC},
    {"comics_start", "value", CONST_FLAG, &MAHJONG_CONSTS::comics_start},
    {"comics_end", "value", CONST_FLAG, &MAHJONG_CONSTS::comics_end},
    {"is_backimgpack", "value", CONST_FLAG, &MAHJONG_CONSTS::is_backimgpack},
    {"is_backimg_lvl", "value", CONST_FLAG, &MAHJONG_CONSTS::is_backimg_lvl},
    {"is_cheats_on", "value", CONST_FLAG, &MAHJONG_CONSTS::is_cheats_on},
    {"pack_level_highlight", "value", CONST_SECONDS, &MAHJONG_CONSTS::pack_level_highlight},
    {"ability_tip_lvl3", "value", CONST_SECONDS, &MAHJONG_CONSTS::ability_tip_lvl3},
    {"comics_fadein_speed", "value", CONST_SECONDS, &MAHJONG_CONSTS::comics_fadein_speed},
    {"ability_show_tip_flickering", "value", CONST_SECONDS, &MAHJONG_CONSTS::ability_show_tip_flickering},
    {"tutorial_flickering", "value", CONST_SECONDS, &MAHJONG_CONSTS::tutorial_flickering},
    {"storebtn_flickering", "value", CONST_SECONDS, &MAHJONG_CONSTS::storebtn_flickering},
    {"pause_fade_in_out", "value", CONST_SECONDS, &MAHJONG_CONSTS::pause_fade_in_out},
    {"step_stars_on_pack_screen", "value", CONST_PIXELS, &MAHJONG_CONSTS::step_stars_on_pack_screen},
    {"step_stars_on_levels_screen", "value", CONST_PIXELS, &MAHJONG_CONSTS::step_stars_on_levels_screen},
    {"tasks_offset_y", "value", CONST_PIXELS, &MAHJONG_CONSTS::tasks_offset_y},
    {"tasks_offset_x", "value", CONST_PIXELS, &MAHJONG_CONSTS::tasks_offset_x},
    {"stars_offset_y", "value", CONST_PIXELS, &MAHJONG_CONSTS::stars_offset_y},
    {"stars_offset_x", "value", CONST_PIXELS, &MAHJONG_CONSTS::stars_offset_x},
    {"icons_offset_y", "value", CONST_PIXELS, &MAHJONG_CONSTS::icons_offset_y},
    {"icons_offset_x", "value", CONST_PIXELS, &MAHJONG_CONSTS::icons_offset_x},
    {"tasks_offset_y_end", "value", CONST_PIXELS, &MAHJONG_CONSTS::tasks_offset_y_end},
    {"tasks_offset_x_end", "value", CONST_PIXELS, &MAHJONG_CONSTS::tasks_offset_x_end},
    {"rank_bar", "hot_spot", CONST_INTEGER, &MAHJONG_CONSTS::rank_bar_hot_spot},
    {"rank_pack_lock", "pos", CONST_POINT, &MAHJONG_CONSTS::rank_pack_lock_pos},
    {"rank_pack_lock", "hot_spot", CONST_INTEGER, &MAHJONG_CONSTS::rank_pack_lock_hot_spot},
    {"rank_pack_lock", "back", CONST_POINT, &MAHJONG_CONSTS::rank_pack_lock_back},
    {"pack_name", "pos", CONST_POINT, &MAHJONG_CONSTS::pack_name_pos},
    {"pack_name", "hot_spot", CONST_INTEGER, &MAHJONG_CONSTS::pack_name_hot_spot},
    {"pos_flash_rank_scale", "value", CONST_POINT, &MAHJONG_CONSTS::pos_flash_rank_scale},
    {"pos_rank", "value", CONST_POINT, &MAHJONG_CONSTS::pos_rank},
    {"offset_pack_btn_packs", "value", CONST_POINT, &MAHJONG_CONSTS::offset_pack_btn_packs},
    {"pos_back_btns_pack", "value", CONST_POINT, &MAHJONG_CONSTS::pos_back_btns_pack},
    {"pos_left_panel", "value", CONST_POINT, &MAHJONG_CONSTS::pos_left_panel},
    {"pos_left_panel_expback", "value", CONST_POINT, &MAHJONG_CONSTS::pos_left_panel_expback},
    {"pos_left_panel_progbar", "value", CONST_POINT, &MAHJONG_CONSTS::pos_left_panel_progbar},
    {"pos_text_score", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_score},
    {"pos_text_money", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_money},
    {"pos_btn_pack_text", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_pack_text},
    {"pos_btn_options_text", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_options_text},
    {"pos_btn_help_text", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_help_text},
    {"pos_btn_trophies_text", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_trophies_text},
    {"pos_left_panel_moneyback", "value", CONST_POINT, &MAHJONG_CONSTS::pos_left_panel_moneyback},
    {"pos_btn_pack", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_pack},
    {"pos_btn_trophies", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_trophies},
    {"pos_btn_options", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_options},
    {"pos_btn_help", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_help},
    {"pos_btn_back", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_back},
    {"pos_ok_button_credits", "value", CONST_POINT, &MAHJONG_CONSTS::pos_ok_button_credits},
    {"pos_ok_button_select_player", "value", CONST_POINT, &MAHJONG_CONSTS::pos_ok_button_select_player},
    {"pos_textbox_add_player", "value", CONST_POINT, &MAHJONG_CONSTS::pos_textbox_add_player},
    {"pos_btn_ok_add_player", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_ok_add_player},
    {"pos_btn_cancel_add_player", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_cancel_add_player},
    {"pos_del_button_select_player", "value", CONST_POINT, &MAHJONG_CONSTS::pos_del_button_select_player},
    {"pos_title_text_select_player", "value", CONST_POINT, &MAHJONG_CONSTS::pos_title_text_select_player},
    {"pos_stars_on_packs_screen", "value", CONST_POINT, &MAHJONG_CONSTS::pos_stars_on_packs_screen},
    {"ingame_menu_pos", "value", CONST_POINT, &MAHJONG_CONSTS::ingame_menu_pos},
    {"ingame_menu_shift", "value", CONST_POINT, &MAHJONG_CONSTS::ingame_menu_shift},
    {"pos_stars_on_levels_screen", "value", CONST_POINT, &MAHJONG_CONSTS::pos_stars_on_levels_screen},
    {"pos_pack_lock", "value", CONST_POINT, &MAHJONG_CONSTS::pos_pack_lock},
    {"pos_left_back", "value", CONST_POINT, &MAHJONG_CONSTS::pos_left_back},
    {"pos_right_back", "value", CONST_POINT, &MAHJONG_CONSTS::pos_right_back},
    {"pos_mult_back", "value", CONST_POINT, &MAHJONG_CONSTS::pos_mult_back},
    {"pos_money", "value", CONST_POINT, &MAHJONG_CONSTS::pos_money},
    {"pos_step_back", "value", CONST_POINT, &MAHJONG_CONSTS::pos_step_back},
    {"pos_button_memu", "value", CONST_POINT, &MAHJONG_CONSTS::pos_button_memu},
    {"pos_bonus_slot", "value", CONST_POINT, &MAHJONG_CONSTS::pos_bonus_slot},
    {"pos_skill_slot", "value", CONST_POINT, &MAHJONG_CONSTS::pos_skill_slot},
    {"pos_circular_bar", "value", CONST_POINT, &MAHJONG_CONSTS::pos_circular_bar},
    {"pos_btn_skill", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_skill},
    {"pos_btn_bonus", "value", CONST_POINT, &MAHJONG_CONSTS::pos_btn_bonus},
    {"pos_text_money_ingame", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_money_ingame},
    {"pos_text_steps", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_steps},
    {"pos_title_text_start", "value", CONST_POINT, &MAHJONG_CONSTS::pos_title_text_start},
    {"pos_tasks_text_start", "value", CONST_POINT, &MAHJONG_CONSTS::pos_tasks_text_start},
    {"pos_stars_start", "value", CONST_POINT, &MAHJONG_CONSTS::pos_stars_start},
    {"pos_icons_start", "value", CONST_POINT, &MAHJONG_CONSTS::pos_icons_start},
    {"pos_ok_btn_start", "value", CONST_POINT, &MAHJONG_CONSTS::pos_ok_btn_start},
    {"pos_title_text_end", "value", CONST_POINT, &MAHJONG_CONSTS::pos_title_text_end},
    {"pos_tasks_text_end", "value", CONST_POINT, &MAHJONG_CONSTS::pos_tasks_text_end},
    {"pos_icons_end", "value", CONST_POINT, &MAHJONG_CONSTS::pos_icons_end},
    {"pos_stars_end", "value", CONST_POINT, &MAHJONG_CONSTS::pos_stars_end},
    {"pos_text_best_score", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_best_score},
    {"pos_text_best_score_val", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_best_score_val},
    {"pos_text_cur_score", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_cur_score},
    {"pos_text_cur_score_val", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_cur_score_val},
    {"pos_ok_btn_end", "value", CONST_POINT, &MAHJONG_CONSTS::pos_ok_btn_end},
    {"pos_title_text_options", "value", CONST_POINT, &MAHJONG_CONSTS::pos_title_text_options},
    {"pos_sound_text_options", "value", CONST_POINT, &MAHJONG_CONSTS::pos_sound_text_options},
    {"pos_music_text_options", "value", CONST_POINT, &MAHJONG_CONSTS::pos_music_text_options},
    {"pos_fullscr_text_options", "value", CONST_POINT, &MAHJONG_CONSTS::pos_fullscr_text_options},
    {"pos_cursor_text_options", "value", CONST_POINT, &MAHJONG_CONSTS::pos_cursor_text_options},
    {"pos_tiles_text_options", "value", CONST_POINT, &MAHJONG_CONSTS::pos_tiles_text_options},
    {"pos_credits_btn", "value", CONST_POINT, &MAHJONG_CONSTS::pos_credits_btn},
    {"pos_txt_credits_btn", "value", CONST_POINT, &MAHJONG_CONSTS::pos_txt_credits_btn},
    {"pos_options_ok_btn", "value", CONST_POINT, &MAHJONG_CONSTS::pos_options_ok_btn},
    {"pos_cursor_checkbox", "value", CONST_POINT, &MAHJONG_CONSTS::pos_cursor_checkbox},
    {"pos_fullscr_checkbox", "value", CONST_POINT, &MAHJONG_CONSTS::pos_fullscr_checkbox},
    {"pos_music_slider", "value", CONST_POINT, &MAHJONG_CONSTS::pos_music_slider},
    {"pos_sound_slider", "value", CONST_POINT, &MAHJONG_CONSTS::pos_sound_slider},
    {"pos_name_text_trophy", "value", CONST_POINT, &MAHJONG_CONSTS::pos_name_text_trophy},
    {"pos_text_trophy", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_trophy},
    {"pos_img_trophy", "value", CONST_POINT, &MAHJONG_CONSTS::pos_img_trophy},
    {"pos_header_trophy", "value", CONST_POINT, &MAHJONG_CONSTS::pos_header_trophy},
    {"pos_title_txt_trophy", "value", CONST_POINT, &MAHJONG_CONSTS::pos_title_txt_trophy},
    {"pos_text_mult", "value", CONST_POINT, &MAHJONG_CONSTS::pos_text_mult},
    {"pos_title_txt_help", "value", CONST_POINT, &MAHJONG_CONSTS::pos_title_txt_help},
    {"pos_helpheade", "value", CONST_POINT, &MAHJONG_CONSTS::pos_helpheade},
    {"pos_helpclose", "value", CONST_POINT, &MAHJONG_CONSTS::pos_helpclose},
    {"pos_txt_header_credits", "value", CONST_POINT, &MAHJONG_CONSTS::pos_txt_header_credits},
    {"pos_company_publisher", "value", CONST_POINT, &MAHJONG_CONSTS::pos_company_publisher},
    {"pos_technology", "value", CONST_POINT, &MAHJONG_CONSTS::pos_technology},
    {"pos_technology_name", "value", CONST_POINT, &MAHJONG_CONSTS::pos_technology_name},
    {"pos_producer", "value", CONST_POINT, &MAHJONG_CONSTS::pos_producer},
    {"pos_producer_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_producer_name01},
    {"pos_company_developer", "value", CONST_POINT, &MAHJONG_CONSTS::pos_company_developer},
    {"pos_gamedesigner", "value", CONST_POINT, &MAHJONG_CONSTS::pos_gamedesigner},
    {"pos_gamedesigner_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_gamedesigner_name01},
    {"pos_leveldesigner", "value", CONST_POINT, &MAHJONG_CONSTS::pos_leveldesigner},
    {"pos_leveldesigner_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_leveldesigner_name01},
    {"pos_screenwriter", "value", CONST_POINT, &MAHJONG_CONSTS::pos_screenwriter},
    {"pos_screenwriter_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_screenwriter_name01},
    {"pos_programmer", "value", CONST_POINT, &MAHJONG_CONSTS::pos_programmer},
    {"pos_programmer_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_programmer_name01},
    {"pos_outsourceartist", "value", CONST_POINT, &MAHJONG_CONSTS::pos_outsourceartist},
    {"pos_outsourceartist_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_outsourceartist_name01},
    {"pos_outsourceartist_name02", "value", CONST_POINT, &MAHJONG_CONSTS::pos_outsourceartist_name02},
    {"pos_outsourceartist_name03", "value", CONST_POINT, &MAHJONG_CONSTS::pos_outsourceartist_name03},
    {"pos_music", "value", CONST_POINT, &MAHJONG_CONSTS::pos_music},
    {"pos_music_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_music_name01},
    {"pos_music_name02", "value", CONST_POINT, &MAHJONG_CONSTS::pos_music_name02},
    {"pos_sound", "value", CONST_POINT, &MAHJONG_CONSTS::pos_sound},
    {"pos_sound_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_sound_name01},
    {"pos_manager", "value", CONST_POINT, &MAHJONG_CONSTS::pos_manager},
    {"pos_manager_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_manager_name01},
    {"pos_artdirection", "value", CONST_POINT, &MAHJONG_CONSTS::pos_artdirection},
    {"pos_artdirection_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_artdirection_name01},
    {"pos_artartist", "value", CONST_POINT, &MAHJONG_CONSTS::pos_artartist},
    {"pos_artartist_name01", "value", CONST_POINT, &MAHJONG_CONSTS::pos_artartist_name01},
    {"pos_artartist_name02", "value", CONST_POINT, &MAHJONG_CONSTS::pos_artartist_name02},
    {"pos_artartist_name03", "value", CONST_POINT, &MAHJONG_CONSTS::pos_artartist_name03},
    {"pos_artartist_name04", "value", CONST_POINT, &MAHJONG_CONSTS::pos_artartist_name04},
};

// These names are looked up under the "colors" child rather than the root, so short ones such as
// "title" and "help" cannot clash with the elements of the main table. The member for "default" is
// default_color because default is a C++ keyword.
const CONST_KEY kColorKeys[] = {
    {"default", "value", CONST_COLOR, &MAHJONG_CONSTS::default_color},
    {"title", "value", CONST_COLOR, &MAHJONG_CONSTS::title},
    {"help", "value", CONST_COLOR, &MAHJONG_CONSTS::help},
    {"credits_txt", "value", CONST_COLOR, &MAHJONG_CONSTS::credits_txt},
    {"copyright", "value", CONST_COLOR, &MAHJONG_CONSTS::copyright},
    {"player_name", "value", CONST_COLOR, &MAHJONG_CONSTS::player_name},
    {"color_black_txt", "value", CONST_COLOR, &MAHJONG_CONSTS::color_black_txt},
    {"color_LeftPanel_CurentRanck", "value", CONST_COLOR, &MAHJONG_CONSTS::color_LeftPanel_CurentRanck},
    {"color_Packs_UnlockedPacks", "value", CONST_COLOR, &MAHJONG_CONSTS::color_Packs_UnlockedPacks},
    {"color_LeftPanel_Money", "value", CONST_COLOR, &MAHJONG_CONSTS::color_LeftPanel_Money},
    {"color_LeftPanel_Btns", "value", CONST_COLOR, &MAHJONG_CONSTS::color_LeftPanel_Btns},
    {"color_WindiwsNameTxtboxName", "value", CONST_COLOR, &MAHJONG_CONSTS::color_WindiwsNameTxtboxName},
    {"color_TrophiesNameDescription", "value", CONST_COLOR, &MAHJONG_CONSTS::color_TrophiesNameDescription},
    {"color_Options_TypesBones", "value", CONST_COLOR, &MAHJONG_CONSTS::color_Options_TypesBones},
    {"color_GameProc_StepsMoney", "value", CONST_COLOR, &MAHJONG_CONSTS::color_GameProc_StepsMoney},
    {"color_Trophies_PageNumber", "value", CONST_COLOR, &MAHJONG_CONSTS::color_Trophies_PageNumber},
};

// These names accompany each value into the number and point readers. GetMahjongConsts spells the
// same names again when it fetches the documents, so a renamed file has to be changed in both
// places.
constexpr const char* kConstsFile = "consts.xml";
constexpr const char* kFxFile = "fx_params.xml";

// Visitor for the member pointer held in a table row: the member's type picks the overload, so a
// row's kind does not decide how most values are converted. A new member type in CONST_KEY needs
// an overload here, or std::visit does not compile. It holds references and a borrowed text
// pointer, so it must not outlive the ReadKey call that builds it.
struct ASSIGN {
    const CONST_KEY& key;
    const char* text;
    MAHJONG_CONSTS& c;
    // The text is copied into the record's string, which lets it survive the release of the XML
    // document it came from.
    void operator()(std::string MAHJONG_CONSTS::*m) const { c.*m = text; }
    void operator()(u8 MAHJONG_CONSTS::*m) const { c.*m = ConstsFlag(text) ? 1 : 0; }
    // The one overload that looks at the row's kind: seconds and pixels are both stored as f32, so
    // the type alone cannot tell which range applies. Any kind other than CONST_SECONDS is read
    // with the pixel range.
    void operator()(f32 MAHJONG_CONSTS::*m) const {
        c.*m = ReadDataNumber(kConstsFile, key.element, text,
                              key.kind == CONST_SECONDS ? DATA_SECONDS : DATA_PIXELS);
    }
    // Every integer constant is an anchor of the nine-point grid.
    void operator()(i32 MAHJONG_CONSTS::*m) const { c.*m = SaneDataInt(text, 0, 8); }
    void operator()(KOV::KC_POINT MAHJONG_CONSTS::*m) const {
        // An element can carry several values: rank_pack_lock has both a "pos" and a "back" point.
        // Joining element and attribute gives "rank_pack_lock back", which tells them apart where
        // the element name alone would not. The string is a local, so its c_str() is valid for the
        // call below but must not be kept.
        const std::string name = std::string(key.element) + " " + key.attribute;
        ReadDataPoint(kConstsFile, name.c_str(), text, DATA_PIXELS, c.*m);
    }
    // Colours are written as hexadecimal text and turned into one packed number, from which the
    // colour is built. No range is applied, unlike for numbers and points.
    void operator()(KOV::KC_COLOR MAHJONG_CONSTS::*m) const { c.*m = KOV::KC_COLOR(KOV::HexToUInt(text)); }
};

// Applies one table row. The parent is the root for the main table and the "colors" node for the
// colour table. If an element occurs twice under the parent, the first one is used, since
// pugixml's child() returns the first match.
void ReadKey(MAHJONG_CONSTS& consts, const pugi::xml_node& parent, const CONST_KEY& key) {
    // The chained lookup needs no check in between: pugixml returns an empty node for an absent
    // element, and an empty node yields an empty attribute. One test of the attribute therefore
    // covers both cases.
    const pugi::xml_attribute attr = parent.child(key.element).attribute(key.attribute);
    if (!attr) return;  // a missing element or attribute keeps the cleared value
    // attr.value() points into the XML document, which must stay loaded until the visit has
    // converted or copied the text.
    std::visit(ASSIGN{key, attr.value(), consts}, key.member);
}

// Reads one effect value, with the element looked up directly under the given root. Unlike ReadKey
// it has no early exit for an absent attribute: the caller stores whatever ReadDataAttribute
// returns, so these members are overwritten in every case.
float FxValue(const pugi::xml_node& root, const char* element, const char* attribute,
              const DATA_RANGE& range) {
    return ReadDataAttribute(kFxFile, root.child(element), attribute, range);
}

}  // namespace

// Reads a leading decimal number and forces it into low..high; low must not exceed high, as
// std::clamp requires. Null, empty or non-numeric text counts as 0 and is then clamped too, so
// with a range of 1 to 8 it gives 1. Trailing characters are ignored: "5px" gives 5.
i32 SaneDataInt(const char* text, i32 low, i32 high) {
    // strtol saturates at the limits of long when the number is too large, so a very long string
    // of digits still ends at low or high after the clamp instead of wrapping around.
    const long value = std::strtol(text != nullptr ? text : "", nullptr, 10);
    // Clamping is done as long, before the narrowing cast. Casting first could turn a value beyond
    // 32 bits into an unrelated number that lies within the range.
    return static_cast<i32>(std::clamp<long>(value, low, high));
}

// Only the first character counts, in either case: "1", "true" and "Yes" are on, and so is "10".
// Everything else is off, including null, empty text, "on" and a value with a leading space.
bool ConstsFlag(const char* text) {
    const char c = text ? text[0] : '\0';
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

// The span refers to a table with static storage, so callers may keep it for as long as the
// program runs. The colour table is separate and has its own accessor; code that wants every key
// has to walk both.
std::span<const CONST_KEY> ConstsKeys() {
    return kKeys;
}
std::span<const CONST_KEY> ConstsColorKeys() {
    return kColorKeys;
}

// There are two different fallbacks. Without a colours node, the five members below become white
// and the other colour members stay as they were. With a node present, a colour it does not list
// also keeps its earlier value and is not made white.
void ReadConstsColors(MAHJONG_CONSTS& consts, const pugi::xml_node& colors) {
    if (!colors) {
        // All four bytes are 0xFF, so every channel is at full strength, whatever the channel
        // order.
        const KOV::KC_COLOR white(0xFFFFFFFFu);
        consts.default_color = white;
        consts.title = white;
        consts.help = white;
        consts.credits_txt = white;
        consts.player_name = white;
        return;
    }
    for (const CONST_KEY& key : kColorKeys) ReadKey(consts, colors, key);
}

// Expects a cleared record, because rows without a matching attribute leave their members alone.
// The colours are read last, from a child of the same root.
void ReadConstsValues(MAHJONG_CONSTS& consts, const pugi::xml_node& root) {
    // Without the root element only the two comics flags are switched on. The return comes before
    // ReadConstsColors, so its white fallback does not run in this case; it applies only when the
    // root exists but has no "colors" child.
    if (!root) {
        consts.comics_start = 1;
        consts.comics_end = 1;
        return;
    }
    for (const CONST_KEY& key : kKeys) ReadKey(consts, root, key);
    // An absent "colors" child is passed on as an empty node, which is what selects the white
    // fallback there.
    ReadConstsColors(consts, root.child("colors"));
}

// Either document may be null. The effect timings depend on both, since they are reached only when
// consts_xml is there as well. The documents are only read, and the caller keeps the
// responsibility for releasing them.
void LoadMahjongConsts(MAHJONG_CONSTS& consts, const pugi::xml_document* consts_xml,
                       const pugi::xml_document* fx_params_xml) {
    // Clearing comes first because the readers skip absent keys. Without it, a second load into
    // the same record would keep values from the previous one.
    consts = MAHJONG_CONSTS{};
    if (!consts_xml) return;  // nothing else is read, not even the effect timings
    // An absent "mahjong_consts" element is not the same as an absent document: it arrives as an
    // empty node and still switches the comics flags on, whereas a null document leaves the record
    // fully cleared.
    ReadConstsValues(consts, consts_xml->child("mahjong_consts"));
    if (!fx_params_xml) return;
    // If "effects" is absent, fx is an empty node and the four reads below still run, each on an
    // empty element.
    const pugi::xml_node fx = fx_params_xml->child("effects");
    consts.remove_chip_bezier_durration = FxValue(fx, "remove_chip_bezier_durration", "val", DATA_SECONDS);
    consts.chip_trail_frequency = FxValue(fx, "tilestrail", "chip_trail_frequency", DATA_SECONDS);
    // Read as an amount, unlike the three timings around it: it is a length and not a time. A
    // chip's trail later takes its length as a whole number of samples, with the fraction cut off
    // in StartRemoval.
    consts.chip_trail_length = FxValue(fx, "tilestrail", "chip_trail_length", DATA_AMOUNT);
    consts.remove_chip_level_complete = FxValue(fx, "remove_chip_level_complete", "val", DATA_SECONDS);
}

// Returns the one record shared by all callers. The reference is not const, so a change made
// through it is seen everywhere and lasts until the program ends; the files are not read again.
MAHJONG_CONSTS& GetMahjongConsts() {
    // A function-local static is initialised on the first call, and C++ makes other threads wait
    // until that is done. The repository must therefore be able to supply the XML files before
    // anything calls this function, as a first call made too early fixes the defaults for the
    // whole run. The loading code must not call GetMahjongConsts itself, since re-entering the
    // initialisation is undefined behaviour.
    static MAHJONG_CONSTS consts = [] {
        MAHJONG_CONSTS c;
        pugi::xml_document* consts_xml = KOV::GetXmlByName("consts.xml");
        // The effects file is requested only if the constants were found, matching
        // LoadMahjongConsts, which ignores it otherwise.
        pugi::xml_document* fx_xml = consts_xml ? KOV::GetXmlByName("fx_params.xml") : nullptr;
        LoadMahjongConsts(c, consts_xml, fx_xml);
        // The references are given back only after loading, because the attribute texts live
        // inside the documents. The record holds its own copies by then. Either pointer may be
        // null at this point.
        ReleaseXmlReference(consts_xml);
        ReleaseXmlReference(fx_xml);
        return c;
    }();
    return consts;
}
