// Layout points of consts.xml that place a control straight on the screen must put it there: a
// value that sends a button, slider or checkbox off the 1024 x 768 screen is a data fault, named
// by its key.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Keys whose two numbers are a control's centre in screen pixels, with the control's half size.
struct SCREEN_POINT {
    const char* key;
    float half_width, half_height;
};
constexpr SCREEN_POINT kScreenPoints[] = {
    {"pos_options_ok_btn", 32, 32}, {"pos_cursor_checkbox", 14, 14}, {"pos_fullscr_checkbox", 14, 14},
    {"pos_music_slider", 110, 14},  {"pos_sound_slider", 110, 14},   {"pos_header_trophy", 100, 30},
    {"pos_button_memu", 24, 24},    {"pos_bonus_slot", 40, 40},      {"pos_skill_slot", 40, 40},
    {"pos_btn_skill", 32, 32},      {"pos_btn_bonus", 32, 32},       {"pos_circular_bar", 40, 40},
    {"pos_left_back", 60, 20},      {"pos_right_back", 60, 20},      {"pos_mult_back", 40, 20},
    {"pos_money", 40, 14},          {"pos_step_back", 60, 20},       {"pos_flash_rank_scale", 40, 14},
};

constexpr float kScreenWidth = 1024, kScreenHeight = 768;

// The keys of `consts` whose control would leave the screen, each with its value; a key that is
// missing or not two numbers is named too.
std::vector<std::string> OffScreenPoints(const pugi::xml_document& consts) {
    std::vector<std::string> faults;
    const pugi::xml_node root = consts.child("mahjong_consts");
    for (const SCREEN_POINT& p : kScreenPoints) {
        const std::string value = root.child(p.key).attribute("value").as_string();
        float x = 0, y = 0;
        if (std::sscanf(value.c_str(), "%f %f", &x, &y) != 2) {
            faults.push_back(std::string(p.key) + " = '" + value + "' is not a point");
            continue;
        }
        if (x - p.half_width < 0 || y - p.half_height < 0 || x + p.half_width > kScreenWidth ||
            y + p.half_height > kScreenHeight)
            faults.push_back(std::string(p.key) + " = '" + value + "' puts its control off the screen");
    }
    return faults;
}

std::filesystem::path ShippedConsts() {
    return std::filesystem::path(KOV_TEST_SOURCE_DIR) / "data" / "config" / "consts.xml";
}

}  // namespace

TEST(LayoutPointsTest, EveryScreenPointOfTheShippedConstantsKeepsItsControlOnTheScreen) {
    pugi::xml_document consts;
    ASSERT_TRUE(consts.load_file(ShippedConsts().c_str()));
    for (const std::string& fault : OffScreenPoints(consts)) ADD_FAILURE() << fault;
}

TEST(LayoutPointsTest, APointThatSendsAControlOffTheScreenIsRejectedByItsKey) {
    pugi::xml_document consts;
    ASSERT_TRUE(consts.load_file(ShippedConsts().c_str()));
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"pos_sound_slider", "80 -120"},
                 {"pos_options_ok_btn", "622 943"},
                 {"pos_header_trophy", "1100 48"},
                 {"pos_cursor_checkbox", "x"}};
    for (const auto& c : cases) {
        pugi::xml_document bad;
        bad.reset(consts);
        bad.child("mahjong_consts").child(c.key).attribute("value").set_value(c.value);
        const std::vector<std::string> faults = OffScreenPoints(bad);
        ASSERT_EQ(faults.size(), 1u) << c.key;
        EXPECT_EQ(faults[0].rfind(c.key, 0), 0u) << faults[0];
    }
}
