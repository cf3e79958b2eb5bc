/*
 * Checks how the game's constants are read from two XML documents into one MAHJONG_CONSTS record,
 * and what stands in for missing or absurd values. Most tests pass XML text through Load, which
 * fills a fresh record. Several walk the key tables, where a key names its element, attribute,
 * kind and target member, so keys added there are covered without new test code. Bad numbers are
 * reported on stderr once per file, key and text in a run, so a message can be expected only the
 * first time. The last test uses the process-wide record instead and needs a repository in place
 * before its first call.
 */
#include "core/consts.h"
#include "core/data_number.h"
#include "folder_repository.h"
#include "temp_folder.h"

#include <kov/file_system.h>
#include <kov/repository.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <variant>

namespace {

// A null text stands for a file that is absent, which the loader treats differently from a
// document without the expected root. Both documents are gone when this returns, so the record
// must own its strings.
MAHJONG_CONSTS Load(const char* consts_xml, const char* fx_xml = nullptr) {
    pugi::xml_document consts_doc;
    pugi::xml_document fx_doc;
    if (consts_xml) consts_doc.load_string(consts_xml);
    if (fx_xml) fx_doc.load_string(fx_xml);
    MAHJONG_CONSTS c;
    LoadMahjongConsts(c, consts_xml ? &consts_doc : nullptr, fx_xml ? &fx_doc : nullptr);
    return c;
}

std::string Root(const std::string& body) {
    return "<mahjong_consts>" + body + "</mahjong_consts>";
}

// The element names, spelling included, are the ones the loader looks up; changing one here would
// leave its value at 0.
constexpr const char* kFx =
    "<effects><remove_chip_bezier_durration val=\"0.75\"/><tilestrail chip_trail_frequency=\"0.02\" "
    "chip_trail_length=\"9.8\"/><remove_chip_level_complete val=\"1.5\"/></effects>";

TEST(Consts, FlagIsSetByItsFirstCharacterOnly) {
    struct Case {
        const char* text;
        u8 flag;
    };
    // Case does not matter and the rest of the text is ignored, so "Yes" and "1x" are set. A
    // leading space is itself the first character, so " 1" is not.
    const Case cases[] = {{"Y1", 1}, {"y", 1}, {"True", 1},  {"t", 1}, {"1x", 1}, {" 1", 0},
                          {"", 0},   {"N", 0}, {"false", 0}, {"0", 0}, {"Yes", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary string lives until the end of this whole expression, so its pointer is
        // still valid while Load runs.
        const MAHJONG_CONSTS k = Load(Root(std::string("<SOUND value=\"") + c.text + "\"/>").c_str());
        EXPECT_EQ(k.SOUND, c.flag);
    }
}

TEST(Consts, NumbersPointsAndColoursTakeTheirLeadingText) {
    const MAHJONG_CONSTS k = Load(Root("<pack_level_highlight value=\"4x\"/>"
                                       "<pos_rank value=\"12.5 -3\"/>"
                                       "<pos_money value=\"7\"/>"
                                       "<pos_btn_help value=\"1 2 3\"/>"
                                       "<rank_bar hot_spot=\"5th\"/>"
                                       "<rank_pack_lock pos=\"10 20\" hot_spot=\"8\" back=\"-1 -2\"/>"
                                       "<colors><title value=\"0xFF00FF00\"/><help value=\"FF00FF00\"/>"
                                       "<copyright value=\"zz\"/></colors>")
                                      .c_str());
    EXPECT_EQ(k.pack_level_highlight, 4.0f);
    EXPECT_EQ(k.pos_rank.x, 12.5f);
    EXPECT_EQ(k.pos_rank.y, -3.0f);
    EXPECT_EQ(k.pos_money.x, 0.0f);  // a single number leaves the point
    EXPECT_EQ(k.pos_money.y, 0.0f);
    // A third number is ignored.
    EXPECT_EQ(k.pos_btn_help.x, 1.0f);
    EXPECT_EQ(k.pos_btn_help.y, 2.0f);
    EXPECT_EQ(k.rank_bar_hot_spot, 5);
    EXPECT_EQ(k.rank_pack_lock_pos.y, 20.0f);
    EXPECT_EQ(k.rank_pack_lock_hot_spot, 8);
    EXPECT_EQ(k.rank_pack_lock_back.x, -1.0f);
    // Colours are read as hexadecimal with or without the 0x prefix, and text that holds no digits
    // gives 0.
    EXPECT_EQ(k.title.Argb(), 0xFF00FF00u);
    EXPECT_EQ(k.help.Argb(), 0xFF00FF00u);
    EXPECT_EQ(k.copyright.Argb(), 0u);
    // The XML above does not mention this field, so it shows the loader's own default.
    EXPECT_EQ(k.hidden_panel_y, -300);
}

// A number of the game's own data that is not finite, or beyond what it times or places, gives the
// value a missing one gives (0, the point (0, 0)) and a line on stderr naming the file, key and text;
// every anchor stays on the nine-point grid. Before, NaN reached the screen's slides and a huge
// value left them off the screen.
TEST(Consts, NumbersThatAreNotSaneFallBackAndAreNamedOnStderr) {
    const char* absurd[] = {"1e30", "-1e30", "NaN",        "-nan",        "inf",
                            "-inf", "1e400", "2147483647", "-2147483648", "99999999999999999999"};
    for (const char* text : absurd) {
        SCOPED_TRACE(text);
        // Keys that share an element are gathered into one tag. Written as separate tags, the
        // later ones would be missed, since a lookup by name finds the first.
        std::map<std::string, std::string> elements;
        for (const CONST_KEY& key : ConstsKeys()) {
            // A point gets a good first number and a bad second one, to show that the good half is
            // dropped too.
            const std::string value = key.kind == CONST_POINT ? std::string("10 ") + text : text;
            elements[key.element] += std::string(" ") + key.attribute + "=\"" + value + "\"";
        }
        std::string body;
        for (const auto& [element, attributes] : elements) body += "<" + element + attributes + "/>";
        // The effects are not part of the key table, so their text is put together by hand.
        const std::string fx = std::string("<effects><remove_chip_bezier_durration val=\"") + text +
                               "\"/><tilestrail chip_trail_frequency=\"" + text + "\" chip_trail_length=\"" + text +
                               "\"/><remove_chip_level_complete val=\"" + text + "\"/></effects>";
        // The capture spans the load alone, and fetching the text ends it, so failures printed by
        // the test itself stay visible.
        testing::internal::CaptureStderr();
        const MAHJONG_CONSTS k = Load(Root(body).c_str(), fx.c_str());
        const std::string errors = testing::internal::GetCapturedStderr();
        for (const CONST_KEY& key : ConstsKeys()) {
            SCOPED_TRACE(key.element);
            // The key holds a variant of member pointers. Visiting it gives the lambda the exact
            // member type, and the checks are chosen by that type at compile time; text, flag and
            // other types are passed over.
            std::visit(
                [&](auto member) {
                    using T = std::remove_cvref_t<decltype(k.*member)>;
                    if constexpr (std::is_same_v<T, f32>) {
                        EXPECT_EQ(k.*member, 0.0f);
                    } else if constexpr (std::is_same_v<T, i32>) {
                        // An integer is asked only to stay on the grid, not to become 0.
                        EXPECT_GE(k.*member, 0);
                        EXPECT_LE(k.*member, 8);
                    } else if constexpr (std::is_same_v<T, KOV::KC_POINT>) {
                        EXPECT_EQ((k.*member).x, 0.0f) << "a point is taken whole or not at all";
                        EXPECT_EQ((k.*member).y, 0.0f);
                    }
                },
                key.member);
        }
        for (f32 v : {k.remove_chip_bezier_durration, k.chip_trail_frequency, k.chip_trail_length,
                      k.remove_chip_level_complete})
            EXPECT_EQ(v, 0.0f);
        // One line for each form of message is looked for: seconds, a point, and the two wordings
        // for the effects. Each turn of the outer loop uses a new text, so the once-a-run rule
        // does not silence it.
        for (const std::string& line :
             {std::string("consts.xml: tutorial_flickering=\"") + text +
                  "\" is not seconds from 0 to 60; 0 is used",
              std::string("consts.xml: pos_rank value=\"10 ") + text +
                  "\" is not pixels from -10000 to 10000",
              std::string("fx_params.xml: remove_chip_bezier_durration val=\"") + text + "\" is not seconds",
              std::string("fx_params.xml: tilestrail chip_trail_length=\"") + text + "\" is not an amount"})
            EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    }
}

// What each kind of number allows: a time is not negative nor over a minute, a position may lie off
// the screen but not far; sane values pass unchanged and unreported.
TEST(Consts, EachKindOfNumberKeepsItsOwnRange) {
    // A number out of range gives the fallback and not the nearest limit: 61 seconds becomes 0,
    // not 60. Text without a number gives 0 as well but is not reported, because it counts as
    // missing.
    const struct {
        const char* text;
        const DATA_RANGE& range;
        f32 value;
        bool reported;
    } cases[] = {
        {"0.35", DATA_SECONDS, 0.35f, false},     {"60", DATA_SECONDS, 60.0f, false},
        {"-0.5", DATA_SECONDS, 0.0f, true},       {"61", DATA_SECONDS, 0.0f, true},
        {"-300", DATA_PIXELS, -300.0f, false},    {"1200x", DATA_PIXELS, 1200.0f, false},
        {"-20000", DATA_PIXELS, 0.0f, true},      {"1.4", DATA_SCALE, 1.4f, false},
        {"-1", DATA_SCALE, 0.0f, true},           {"25", DATA_AMOUNT, 25.0f, false},
        {"no number", DATA_SECONDS, 0.0f, false}, {"", DATA_PIXELS, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadDataNumber("test.xml", "number", c.text, c.range), c.value);
        const std::string errors = testing::internal::GetCapturedStderr();
        // Both sides are booleans, so an unexpected report fails just as a missing one does.
        EXPECT_EQ(errors.find(std::string("test.xml: number=\"") + c.text + "\"") != std::string::npos,
                  c.reported)
            << errors;
    }
    testing::internal::CaptureStderr();
    // The last argument replaces 0 as the fallback. The loop above has already reported this same
    // file, key and text, so this step depends on running after it.
    EXPECT_EQ(ReadDataNumber("test.xml", "number", "-0.5", DATA_SECONDS, 2.0f), 2.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "each file, key and text is named once a run";
    // Unlike the reader above, SaneDataInt moves a number to the nearest limit, even when it has
    // too many digits for any integer type.
    EXPECT_EQ(SaneDataInt("2147483647", -10, 10), 10);
    EXPECT_EQ(SaneDataInt("-99999999999999999999", -10, 10), -10);
    EXPECT_EQ(SaneDataInt("7x", -10, 10), 7);
}

// Every key gets a value of its own; each must land in its own member.
TEST(Consts, EveryKeyFillsItsOwnMember) {
    std::string body;
    std::string colors;
    // The number of the key being written. The check below starts again at 1 and walks both tables
    // in the same order, or the expected values would not line up.
    int n = 1;
    auto value_of = [](const CONST_KEY& key, int i) -> std::string {
        switch (key.kind) {
            case CONST_TEXT:
                return "text" + std::to_string(i);
            case CONST_FLAG:
                return "y";
            case CONST_SECONDS:  // the 11th to 17th keys: within a minute
            case CONST_PIXELS:
                return std::to_string(i);
            case CONST_INTEGER:  // anchors 0..8
                // The remainder keeps the number on the grid: key 20 gets 2.
                return std::to_string(i % 9);
            case CONST_POINT:
                // The second number is negated so that swapped coordinates would show.
                return std::to_string(i) + " " + std::to_string(-i);
            case CONST_COLOR:
                // The decimal digits are read back as hexadecimal: key 12 writes 0x12, which is
                // 18. The check converts the same digits in base 16.
                return "0x" + std::to_string(i);
        }
        return "";
    };
    // The aligned labels keep several attributes on one element.
    std::map<std::string, std::string> elements;
    for (const CONST_KEY& key : ConstsKeys()) {
        elements[key.element] += std::string(" ") + key.attribute + "=\"" + value_of(key, n++) + "\"";
    }
    for (const auto& [element, attributes] : elements) body += "<" + element + attributes + "/>";
    for (const CONST_KEY& key : ConstsColorKeys()) {
        colors += std::string("<") + key.element + " value=\"" + value_of(key, n++) + "\"/>";
    }
    const MAHJONG_CONSTS k = Load(Root(body + "<colors>" + colors + "</colors>").c_str(), kFx);
    n = 1;
    // Holds the address of each member that was checked. Two keys filling the same member would
    // add one address, and the final count would fall short.
    std::set<const void*> members;
    auto check = [&](const CONST_KEY& key, int i) {
        SCOPED_TRACE(key.element);
        std::visit(
            [&](auto member) {
                members.insert(&(k.*member));
                using T = std::remove_cvref_t<decltype(k.*member)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    EXPECT_EQ(k.*member, "text" + std::to_string(i));
                } else if constexpr (std::is_same_v<T, u8>) {
                    // Flags all hold the same 1, so a clash between two of them shows in the
                    // address count and not here.
                    EXPECT_EQ(k.*member, 1);
                } else if constexpr (std::is_same_v<T, f32>) {
                    EXPECT_EQ(k.*member, static_cast<T>(i));
                } else if constexpr (std::is_same_v<T, i32>) {
                    EXPECT_EQ(k.*member, i % 9);
                } else if constexpr (std::is_same_v<T, KOV::KC_POINT>) {
                    EXPECT_EQ((k.*member).x, static_cast<f32>(i));
                    EXPECT_EQ((k.*member).y, static_cast<f32>(-i));
                } else {
                    EXPECT_EQ((k.*member).Argb(), std::stoul(std::to_string(i), nullptr, 16));
                }
            },
            key.member);
    };
    for (const CONST_KEY& key : ConstsKeys()) check(key, n++);
    for (const CONST_KEY& key : ConstsColorKeys()) check(key, n++);
    EXPECT_EQ(members.size(), ConstsKeys().size() + ConstsColorKeys().size());
    EXPECT_EQ(k.remove_chip_bezier_durration, 0.75f);
    EXPECT_EQ(k.chip_trail_frequency, 0.02f);
    EXPECT_EQ(k.chip_trail_length, 9.8f);
    EXPECT_EQ(k.remove_chip_level_complete, 1.5f);
}

TEST(Consts, MissingFileRootOrColoursGiveTheirOwnDefaults) {
    // With no consts document the loader stops early: flags and colours are 0 and the effects are
    // left out, though their text was given.
    const MAHJONG_CONSTS no_file = Load(nullptr, kFx);
    // The flags are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(no_file.SOUND + no_file.MUSIC + no_file.comics_start + no_file.comics_end, 0);
    EXPECT_EQ(no_file.default_color.Argb(), 0u);
    EXPECT_EQ(no_file.remove_chip_bezier_durration, 0.0f);  // fx_params.xml is not read either
    EXPECT_EQ(no_file.hidden_panel_y, -300);

    // With a document but no root, the two comics flags become 1, colours stay 0 and the effects
    // are read.
    const MAHJONG_CONSTS no_root = Load("<other/>", kFx);
    EXPECT_EQ(no_root.comics_start, 1);
    EXPECT_EQ(no_root.comics_end, 1);
    EXPECT_EQ(no_root.title.Argb(), 0u);
    EXPECT_EQ(no_root.remove_chip_bezier_durration, 0.75f);

    // With a root but no colours block, five colours turn white and the others stay 0, while the
    // flags come from the file as usual.
    const MAHJONG_CONSTS no_colors = Load(Root("<MUSIC value=\"1\"/>").c_str());
    EXPECT_EQ(no_colors.MUSIC, 1);
    EXPECT_EQ(no_colors.comics_start, 0);
    for (const KOV::KC_COLOR& white : {no_colors.default_color, no_colors.title, no_colors.help,
                                       no_colors.credits_txt, no_colors.player_name}) {
        EXPECT_EQ(white.Argb(), 0xFFFFFFFFu);
    }
    EXPECT_EQ(no_colors.copyright.Argb(), 0u);
    EXPECT_EQ(no_colors.color_black_txt.Argb(), 0u);
}

// Looks at the real data file and checks that the keys are present, not what they hold. A key
// missing there would quietly load as its default, so nothing else would point it out.
TEST(Consts, ShippedConstantsFileHoldsEveryKeyTheGameReads) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(KOV_TEST_SOURCE_DIR "/data/config/consts.xml"));
    const pugi::xml_node root = doc.child("mahjong_consts");
    ASSERT_TRUE(root);
    for (const CONST_KEY& key : ConstsKeys()) {
        // In pugixml a lookup on a missing node gives an empty one, so an absent element fails the
        // check without crashing.
        EXPECT_TRUE(root.child(key.element).attribute(key.attribute)) << key.element << " " << key.attribute;
    }
    for (const CONST_KEY& key : ConstsColorKeys()) {
        EXPECT_TRUE(root.child("colors").child(key.element).attribute("value")) << key.element;
    }
}

}  // namespace

namespace {

// The record is built once per process: this is the only test that asks the getter.
TEST(Consts, GetterReadsTheRepositoryOnceAndGivesItsReferencesBack) {
    namespace fs = std::filesystem;
    const kov_test::TEMP_FOLDER folder("consts");
    const fs::path& dir = folder.Path();
    // The unnamed stream is closed at the end of the statement, so the file is fully written
    // before the repository reads the folder.
    std::ofstream(dir / "consts.xml") << Root("<SOUND value=\"1\"/><company_name value=\"Acme\"/>");
    std::ofstream(dir / "fx_params.xml") << kFx;
    kov_test::FOLDER_REPOSITORY repository_of_dir(dir);
    ASSERT_TRUE(repository_of_dir.Loaded());
    KOV::KC_REPOSITORY& repository = repository_of_dir.Get();
    // This first call builds the record, so the files and the repository have to be ready by now.
    const MAHJONG_CONSTS& first = GetMahjongConsts();
    EXPECT_EQ(first.SOUND, 1);
    EXPECT_EQ(first.company_name, "Acme");
    EXPECT_EQ(first.chip_trail_length, 9.8f);
    // A count of 0 shows that the getter released the document after copying its values.
    EXPECT_EQ(repository.GetResource("consts.xml")->m_use_count, 0);
    EXPECT_EQ(repository.GetResource("fx_params.xml")->m_use_count, 0);
    // Without a repository a new read would have nothing to read from, so the same address and
    // values prove that the stored record is returned.
    KOV::g_repository = nullptr;  // a second call reads nothing
    EXPECT_EQ(&GetMahjongConsts(), &first);
    EXPECT_EQ(GetMahjongConsts().SOUND, 1);
}

}  // namespace
