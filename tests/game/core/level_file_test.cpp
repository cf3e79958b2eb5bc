/*
 * Drives level reading, refusal and writing, partly from XML text in memory and partly from files
 * in a temporary folder that a repository serves by name. A board takes its chips, suits, tasks
 * and pack from a parsed document and the file's name, and a refused read must leave what it
 * already held untouched. Tile positions are counted in half tiles and become pixels through a
 * global tile geometry, so the fixture sets that geometry before each of its tests. The shape
 * check runs apart from any board, on a plain list of tiles, and hands each fault to a callback
 * that decides whether to go on. The writing test closes the circle by reading a written level
 * into a second board and comparing the two.
 */
#include "core/level_file.h"
#include "core/board.h"
#include "folder_repository.h"
#include "temp_folder.h"

#include <kov/file_system.h>
#include <kov/repository.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The whole size is reserved first, so the 200000 repeats asked for below do not reallocate along
// the way. The count must not be negative, as the cast to size_t would turn it into a huge
// reservation.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class LevelFileTest : public ::testing::Test {
protected:
    // Both the geometry and g_tiles_distance are global and a level's tilesDistance attribute
    // writes the latter, so they are set anew for each test. A tile of 60 by 76 pixels makes one
    // position step 30 pixels across and 38 down.
    void SetUp() override {
        ApplyTileGeometry(60, 76, 6, 6, 14, 8);
        g_tiles_distance = 0;
    }

    // The result of the parse is dropped on purpose of the return value: what the board says about
    // the document is what the caller gets. The name needs no file behind it; the default one
    // gives pack 2, which several tests count on.
    static bool Read(MAHJONG_BOARD& board, const std::string& xml, const std::string& name = "pk2lv3.xml") {
        pugi::xml_document doc;
        doc.load_string(xml.c_str());
        return board.ReadLevelFrom(doc, name);
    }

    // Must be declared before m_dir, since members are initialised in the order of their
    // declaration and m_dir asks this one for its path.
    kov_test::TEMP_FOLDER m_folder{"levels"};
    const fs::path m_dir = m_folder.Path();
};

TEST(LevelTimeTask, MinutesAndTwoDigitsOfSecondsReadFromTheText) {
    struct Case {
        const char* text;
        i32 seconds;
    };
    // The digits after the point are seconds, not a fraction: 2.30 is 2 * 60 + 30 = 150. A lone
    // digit counts as tens, so 1.5 is 60 + 50 = 110, and a third digit is dropped, so 0.456 gives
    // 45. A leading blank is skipped, while a negative time or text without a number gives 0.
    const Case cases[] = {
        {"2.30", 150}, {"2.05", 125},  {"1.5", 110}, {"0.456", 45}, {"0.45", 45}, {"3", 180},
        {"3.", 180},   {"12.59", 779}, {"", 0},      {"abc", 0},    {"-1.30", 0}, {" 1.10", 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTimeTask(c.text), c.seconds);
    }
    // A null pointer is read like an empty text.
    EXPECT_EQ(ParseTimeTask(nullptr), 0);
}

TEST(LevelPack, PackNumberStandsFromTheThirdCharacterOfTheFileName) {
    struct Case {
        const char* name;
        i32 pack;
    };
    // Folders are cut off first, then the digits from the third character on are the pack:
    // pk12lv1.xml gives 12. The two letters before them may be any, as ab7.xml shows. A name with
    // another character there, or one too short to have a third, gives 0.
    const Case cases[] = {{"pk6lv20.xml", 6},
                          {"pk3lv12.xml", 3},
                          {"ab7.xml", 7},
                          {"default.xml", 0},
                          {"XML/levels/default.xml", 0},
                          {"XML/levels/ab7.xml", 7},
                          {"pk", 0},
                          {"dir/pk12lv1.xml", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PackFromFileName(c.name), c.pack);
    }
}

TEST_F(LevelFileTest, ReaderFillsChipsSuitsAndTasksWithTheirDefaults) {
    MAHJONG_BOARD board;
    board.m_origin_x = 96;
    board.m_origin_y = 101;
    // The second tile is an element called t, so whatever stands under tiles counts as a tile. Its
    // attributes are deliberately empty or false, to show that several of them count by being
    // there and not by their value.
    ASSERT_TRUE(Read(
        board,
        "<tiles specsTotal=\"2x\" tilesDistance=\"120\">"
        "<tile posx=\"4\" posy=\"2\"/>"
        "<t posx=\"4\" posy=\"2\" level=\"1\" type=\"7\" fixed=\"\" isbonus=\"false\" isspecial=\"false\"/>"
        "</tiles><suits winds=\"\" dragons=\"no\"/>"
        "<extratask1 type=\"money\" val=\"12.9\"/><extratask2 type=\"Time\" val=\"2.30\"/>"));
    ASSERT_EQ(board.m_chips.size(), 2u);
    const CHIP* low = board.m_chips[0];
    const CHIP* high = board.m_chips[1];
    // Position 4 is four steps of 30 pixels from the origin, 96 + 120 = 216, and position 2 is two
    // steps of 38, 101 + 76 = 177.
    EXPECT_EQ(low->m_x, 96 + 4 * 30);
    EXPECT_EQ(low->m_y, 101 + 2 * 38);
    EXPECT_EQ(low->m_layer, 0);
    EXPECT_EQ(low->m_face, 0);
    EXPECT_FALSE(low->m_is_fixed || low->m_is_bonus || low->m_is_special);
    EXPECT_FALSE(low->m_is_free);  // covered by the second tile
    // isbonus and isspecial were written as false, yet both flags are set, because the presence of
    // the attribute is what counts.
    EXPECT_TRUE(high->m_is_fixed && high->m_is_bonus && high->m_is_special);
    EXPECT_EQ(high->m_face, 7);
    EXPECT_EQ(board.m_max_layer, 1);
    EXPECT_EQ(board.m_pack, 2);
    // The text was 2x: the number is read up to the first character that does not belong to it.
    EXPECT_EQ(board.m_specials_total, 2);
    EXPECT_EQ(g_tiles_distance, 120);
    // Once a suits element is there, a suit is on only if it has an attribute, whatever the value:
    // dragons was written as no and is on. The suits not named are off.
    EXPECT_EQ(
        (std::array<u8, 7>{board.m_suit_digits, board.m_suit_dots, board.m_suit_bamboo, board.m_suit_dragons,
                           board.m_suit_winds, board.m_suit_seasons, board.m_suit_flowers}),
        (std::array<u8, 7>{0, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(board.m_task1_kind, EXTRA_TASK_MONEY);
    // The value 12.9 is cut to 12, not rounded.
    EXPECT_EQ(board.m_task1_value, 12);
    EXPECT_EQ(board.m_task2_kind, EXTRA_TASK_NONE);  // "Time" is not "time"

    MAHJONG_BOARD no_suits;
    // With no suits element at all, the suits checked here stay on, unlike those left unnamed in
    // an element that exists.
    ASSERT_TRUE(Read(no_suits, "<tiles><tile/></tiles>"));
    EXPECT_TRUE(no_suits.m_suit_digits && no_suits.m_suit_seasons && no_suits.m_suit_flowers);
}

TEST_F(LevelFileTest, InvalidLevelsAreRefusedAndTheBoardKeepsItsChips) {
    struct Case {
        const char* name;
        std::string xml;
    };
    std::string many = "<tiles>";
    for (int i = 0; i < 1025; ++i) many += "<tile/>";
    many += "</tiles>";
    // The limits are approached from just outside: layer 32 and face 42 are refused here, while
    // layer 31 and face 41 pass at the end of the test. The text 1e400 is beyond a double and
    // becomes infinite, so it tests another path than the finite but far off 100000.
    const Case cases[] = {
        {"layer above 31", "<tiles><tile level=\"32\"/></tiles>"},
        {"negative layer", "<tiles><tile level=\"-1\"/></tiles>"},
        {"fixed face 42", "<tiles><tile fixed=\"\" type=\"42\"/></tiles>"},
        {"fixed face below 0", "<tiles><tile fixed=\"\" type=\"-3\"/></tiles>"},
        {"position not a number", "<tiles><tile posx=\"nan\"/></tiles>"},
        {"position infinite", "<tiles><tile posy=\"1e400\"/></tiles>"},
        {"position far off", "<tiles><tile posx=\"100000\"/></tiles>"},
        {"too many tiles", many},
        {"no tiles", "<tiles specsTotal=\"3\"/><suits/>"},
        {"no tiles element", "<suits digits=\"\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAHJONG_BOARD board;
        // The board first gets a good level with values of its own, one special and pack 2, so
        // that a refused read that changed anything halfway would show.
        ASSERT_TRUE(
            Read(board, "<tiles specsTotal=\"1\"><tile/><tile posx=\"4\"/></tiles><suits dots=\"\"/>"));
        board.m_selected = board.m_chips[0];
        const std::vector<CHIP*> before = board.m_chips;
        testing::internal::CaptureStderr();
        // The name here would give pack 1, so the pack still being 2 below proves that it is not
        // taken over before the level is accepted. The name must also appear in the message.
        EXPECT_FALSE(Read(board, c.xml, "pk1lv9.xml"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("pk1lv9.xml"), std::string::npos) << err;
        // These are pointers, so the board must still hold the very same chips and not equal ones
        // built again; the selection below depends on that.
        EXPECT_EQ(board.m_chips, before);
        EXPECT_EQ(board.m_selected, before[0]);
        EXPECT_EQ(board.m_specials_total, 1);
        EXPECT_EQ(board.m_pack, 2);
    }
    MAHJONG_BOARD edge;
    // A negative position is allowed as long as it is not too far off, and one fixed tile alone
    // passes here, since this way of reading does not check the shape.
    EXPECT_TRUE(Read(edge, "<tiles><tile level=\"31\" fixed=\"\" type=\"41\" posx=\"-4096\"/></tiles>"));
}

TEST_F(LevelFileTest, ReadingALevelClearsEveryPointerIntoTheOldChips) {
    MAHJONG_BOARD board;
    ASSERT_TRUE(Read(board, "<tiles><tile isspecial=\"\"/><tile posx=\"4\"/></tiles>"));
    // The shuffle fills the list of special chips and the deal order, which also point into the
    // chips. The two assertions below make sure of it, as otherwise finding them empty after the
    // second read would prove nothing.
    board.ShuffleChips(false);
    board.m_hovered = board.m_chips[0];
    board.m_selected = board.m_chips[1];
    board.m_hint_a = board.m_chips[0];
    board.m_hint_b = board.m_chips[1];
    ASSERT_FALSE(board.m_special_chips.empty());
    ASSERT_FALSE(board.m_deal_order.empty());
    // The new level replaces the chips, so whatever still pointed at the old ones would dangle.
    // Each such pointer and list has to be emptied in the same read.
    ASSERT_TRUE(Read(board, "<tiles><tile/></tiles>"));
    EXPECT_EQ(board.m_hovered, nullptr);
    EXPECT_EQ(board.m_selected, nullptr);
    EXPECT_EQ(board.m_hint_a, nullptr);
    EXPECT_EQ(board.m_hint_b, nullptr);
    EXPECT_TRUE(board.m_special_chips.empty());
    EXPECT_TRUE(board.m_deal_order.empty());
}

TEST_F(LevelFileTest, MissingLevelLeavesTheBoardAsItWas) {
    MAHJONG_BOARD board;
    ASSERT_TRUE(Read(board, "<tiles><tile/><tile posx=\"4\"/></tiles>"));
    testing::internal::CaptureStderr();
    // This call looks the level up by name instead of taking a document. Its name would give pack
    // 9, so pack 2 afterwards shows that nothing was taken from the name alone.
    EXPECT_FALSE(board.ReadLevel("pk9lv9.xml"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("pk9lv9.xml"), std::string::npos);
    EXPECT_EQ(board.m_chips.size(), 2u);
    EXPECT_EQ(board.m_pack, 2);
}

TEST_F(LevelFileTest, LevelReadThroughTheRepositoryGivesItsReferenceBack) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the repository loads the folder on the next line.
    std::ofstream(m_dir / "pk3lv4.xml") << "<tiles><tile/><tile posx=\"4\"/></tiles>";
    kov_test::FOLDER_REPOSITORY folder(m_dir);
    ASSERT_TRUE(folder.Loaded());
    KOV::KC_REPOSITORY& repository = folder.Get();
    MAHJONG_BOARD board;
    EXPECT_TRUE(board.ReadLevel("pk3lv4.xml"));
    EXPECT_EQ(board.m_chips.size(), 2u);
    EXPECT_EQ(board.m_pack, 3);
    // The read has to give back the reference it takes on the resource, on success too; a count
    // above 0 here would mean that the board still holds the file.
    EXPECT_EQ(repository.GetResource("pk3lv4.xml")->m_use_count, 0);
}

// Why the game refuses a level file of the repository, for the player's box: the fault and the tile
// it lies in, found without a word on stderr (the board's read has said it already).
TEST_F(LevelFileTest, TheRefusalOfALevelFileNamesItsFaultAndTile) {
    std::string many = "<tiles>";
    for (int i = 0; i < 1025; ++i) many += "<tile/>";
    many += "</tiles>";
    // Far deeper than any walker that recurses could go: one element under tiles, so one tile.
    const std::string deep = "<tiles>" + Repeat("<a>", 200000) + Repeat("</a>", 200000) + "</tiles>";
    // The smallest level without a fault: an even count, and the tiles four steps apart where two
    // would be enough.
    const std::string pair = "<tiles><tile/><tile posx=\"4\"/></tiles>";
    struct Case {
        const char* file;
        std::string xml;  // the file is not written when empty
        LEVEL_FAULT fault;
        // Counted from 1 in the order of the file, and 0 when the fault belongs to the file as a
        // whole. For an overlap it is the later tile of the pair: in pk2lv2.xml the third tile, at
        // 1,-1, lies over the first at 0,0.
        size_t tile;
        std::uintmax_t size = 0;  // when set, the xml is padded with blanks to this many bytes
    };
    const Case cases[] = {
        {"pk1lv1.xml", pair, LEVEL_FAULT_NONE, 0},
        {"pk1lv2.xml", "", LEVEL_FAULT_MISSING, 0},
        {"pk1lv3.xml", "<tiles><tile posx=", LEVEL_FAULT_NOT_XML, 0},
        {"pk1lv4.xml", "<tiles><tile/><tile/><tile level=\"32\"/></tiles>", LEVEL_FAULT_LAYER, 3},
        {"pk1lv5.xml", "<tiles><tile posy=\"1e400\"/></tiles>", LEVEL_FAULT_POSITION, 1},
        {"pk1lv6.xml", "<tiles><tile/><tile fixed=\"\" type=\"42\"/></tiles>", LEVEL_FAULT_FACE, 2},
        {"pk1lv7.xml", "<tiles/>", LEVEL_FAULT_NO_TILES, 0},
        {"pk1lv8.xml", many, LEVEL_FAULT_TOO_MANY_TILES, 0},
        {"pk2lv1.xml", "<tiles><tile/><tile posx=\"4\"/><tile posx=\"8\"/></tiles>", LEVEL_FAULT_ODD_COUNT,
         0},
        {"pk2lv2.xml",
         "<tiles><tile/><tile posx=\"4\"/><tile posx=\"1\" posy=\"-1\"/><tile posx=\"8\"/></tiles>",
         LEVEL_FAULT_OVERLAP, 3},
        {"pk2lv3.xml", "<tiles><tile/><a posx=\"1\"/></tiles>", LEVEL_FAULT_OVERLAP, 2},
        {"pk2lv4.xml", deep, LEVEL_FAULT_ODD_COUNT, 0},
        {"pk2lv5.xml", pair, LEVEL_FAULT_NONE, 0, LEVEL_MAX_FILE_BYTES},
        {"pk2lv6.xml", pair, LEVEL_FAULT_TOO_LARGE, 0, LEVEL_MAX_FILE_BYTES + 1},
    };
    for (const Case& c : cases) {
        // An empty text stands for a file that must be missing, so it is not created at all, which
        // differs from creating an empty one.
        if (c.xml.empty()) continue;
        // Blanks after the root element do not change the XML, so the padding alters only the
        // size. The comparison guards the subtraction: with a size of 0 it would wrap around to a
        // huge unsigned number.
        std::ofstream(m_dir / c.file)
            << c.xml << std::string(c.size > c.xml.size() ? c.size - c.xml.size() : 0, ' ');
    }
    kov_test::FOLDER_REPOSITORY folder(m_dir);
    ASSERT_TRUE(folder.Loaded());
    KOV::KC_REPOSITORY& repository = folder.Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        // Only a name is passed, so the file is found through the repository that `folder` set up;
        // it has to be built after the files are written and live until the loop ends.
        const LEVEL_REFUSAL refusal = RefusalOfLevel(c.file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(refusal.fault, c.fault);
        EXPECT_EQ(refusal.tile, c.tile);
        // A text goes with each fault and none with a sound level, so a caller may test either.
        EXPECT_EQ(refusal.text.empty(), c.fault == LEVEL_FAULT_NONE) << refusal.text;
        if (KOV::KC_RESOURCE* resource = repository.GetResource(c.file)) {
            EXPECT_LE(resource->m_use_count, 0);
            // A file too large is refused by its size alone, never read.
            if (c.fault == LEVEL_FAULT_TOO_LARGE) {
                EXPECT_EQ(resource->m_loaded, 0);
            }
        }
    }
}

// The one check of a layout's shape, as the game and the level tool both refuse it: an odd count,
// then every pair of one layer closer than a tile's size (two half tiles) on both axes.
TEST(LevelShape, AnOddCountAndEveryPairOfTilesOnOneSpotOfALayerAreFaults) {
    struct Case {
        const char* name;
        std::vector<LEVEL_TILE> tiles;
        std::vector<std::string> faults;  // as the refusals word them
        // One number for each entry of `faults`, in the same order; 0 stands for the odd count,
        // which has no tile of its own.
        std::vector<size_t> tiles_named;
    };
    const auto at = [](f32 x, f32 y, i32 layer = 0) { return LEVEL_TILE{x, y, layer}; };
    // Two units make a tile, so a distance of exactly 2 is side by side and 1.9 is an overlap. In
    // the last case the five tiles give the odd count first, then the pairs 1-3, 1-5, 2-4 and 3-5,
    // each under its later tile: 0, 3, 5, 4, 5.
    const Case cases[] = {
        {"side by side", {at(0, 0), at(2, 0), at(0, 2), at(2, 2)}, {}, {}},
        {"one on the other, a layer up", {at(0, 0), at(0, 0, 1)}, {}, {}},
        {"half a tile apart",
         {at(0, 0), at(1, 1), at(6, 0), at(8, 0)},
         {"tiles 1 and 2 overlap on layer 0"},
         {2}},
        {"just short of a tile apart",
         {at(0, 0), at(1.9f, 0), at(6, 0), at(8, 0)},
         {"tiles 1 and 2 overlap on layer 0"},
         {2}},
        {"three tiles", {at(0, 0), at(2, 0), at(4, 0)}, {"3 tiles, an odd count"}, {0}},
        {"one tile", {at(0, 0)}, {"1 tiles, an odd count"}, {0}},
        {"odd and on one spot",
         {at(0, 0, 3), at(5, 5), at(0, 0, 3), at(5, 5), at(0, 0, 3)},
         {"5 tiles, an odd count", "tiles 1 and 3 overlap on layer 3", "tiles 1 and 5 overlap on layer 3",
          "tiles 2 and 4 overlap on layer 0", "tiles 3 and 5 overlap on layer 3"},
         {0, 3, 5, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LEVEL_FILE level;
        level.tiles = c.tiles;
        std::vector<std::string> faults;
        std::vector<size_t> named;
        // Answering true asks for the next fault, so this pass collects the full list in the order
        // in which it is found.
        ForEachShapeFault(level, [&](const LEVEL_REFUSAL& fault) {
            faults.push_back(fault.text);
            named.push_back(fault.tile);
            EXPECT_EQ(fault.fault, fault.tile == 0 ? LEVEL_FAULT_ODD_COUNT : LEVEL_FAULT_OVERLAP);
            return true;
        });
        EXPECT_EQ(faults, c.faults);
        EXPECT_EQ(named, c.tiles_named);
        int taken = 0;
        // The second pass says no at its second fault. With five faults it must be called twice,
        // with one fault once, and with none never.
        ForEachShapeFault(level, [&taken](const LEVEL_REFUSAL&) { return ++taken < 2; });
        EXPECT_EQ(taken, std::min<int>(2, static_cast<int>(c.faults.size()))) << "goes on after a no";
    }
}

// Play refuses a shape no deal can mend, with one line on stderr and the board as it was; the editor
// opens the same file as it stands, to mend it.
TEST_F(LevelFileTest, AShapeNoDealCanMendIsRefusedToPlayAndOpenedToEdit) {
    std::ofstream(m_dir / "pk4lv1.xml") << "<tiles><tile/><tile posx=\"4\"/><tile posx=\"8\"/></tiles>";
    kov_test::FOLDER_REPOSITORY folder(m_dir);
    ASSERT_TRUE(folder.Loaded());
    KOV::KC_REPOSITORY& repository = folder.Get();
    MAHJONG_BOARD board;
    ASSERT_TRUE(Read(board, "<tiles><tile/><tile posx=\"4\"/></tiles>"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(board.ReadLevel("pk4lv1.xml"));
    // The whole of stderr is compared, so the refusal must be exactly one line, with no second
    // message from a caller further up.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "level pk4lv1.xml refused: 3 tiles, an odd count\n");
    EXPECT_EQ(board.m_chips.size(), 2u);
    EXPECT_EQ(board.m_pack, 2);
    // LEVEL_ANY_SHAPE lifts the check of the shape, and the same file now replaces the board's two
    // chips by its three and sets pack 4.
    EXPECT_TRUE(board.ReadLevel("pk4lv1.xml", LEVEL_ANY_SHAPE));
    EXPECT_EQ(board.m_chips.size(), 3u);
    EXPECT_EQ(board.m_pack, 4);
    EXPECT_EQ(repository.GetResource("pk4lv1.xml")->m_use_count, 0);
}

TEST_F(LevelFileTest, WrittenLevelReadsBackTheSameBoard) {
    MAHJONG_BOARD board;
    board.m_origin_x = 96;
    board.m_origin_y = 101;
    ASSERT_TRUE(Read(board,
                     "<tiles><tile posx=\"0\" posy=\"0\"/><tile posx=\"2\" posy=\"0\" isbonus=\"\"/>"
                     "<tile posx=\"1\" posy=\"1\" level=\"1\" fixed=\"\" type=\"33\" isspecial=\"\"/>"
                     "<tile posx=\"13\" posy=\"15\" level=\"0\" fixed=\"\" type=\"0\"/>"
                     "<tile posx=\"-3\" posy=\"7\" level=\"2\"/></tiles>"));
    board.m_target_moves = 25;
    // The writer takes the specials, suits and tasks from the editor's fields, not from the values
    // the board read, so they are filled by hand here.
    board.m_editor_fields.specials = "1";
    // The order is not that of the suits in the reader's test above: the sixth toggle is flowers,
    // where that list has seasons.
    board.m_editor_fields.suit_toggles = {true,  false, true, false,
                                          false, true,  false};  // digits, bamboo, flowers
    board.m_editor_fields.task1_value = "2.30";
    // The second flag stands for time, so the value 2.30 is read back as 150 seconds; the same
    // text under moves would not be minutes.
    board.m_editor_fields.task1_kinds = {false, true, false};
    board.m_editor_fields.task2_value = "40";
    board.m_editor_fields.task2_kinds = {true, false, true};  // the later, moves, wins
    const std::string path = (m_dir / "mylevel.xml").string();
    ASSERT_TRUE(board.WriteLevel(path));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    EXPECT_STREQ(doc.child("tiles").attribute("targetmoves").value(), "25");
    // Comparing with a null attribute checks that the name is absent from the element, not that it
    // is empty.
    EXPECT_EQ(doc.child("tiles").attribute("tilesDistance"), pugi::xml_attribute());
    MAHJONG_BOARD back;
    // Chips hold pixels while the file holds steps, so both boards need the same origin; with
    // another one each chip would come back shifted.
    back.m_origin_x = 96;
    back.m_origin_y = 101;
    ASSERT_TRUE(back.ReadLevelFrom(doc, path));
    ASSERT_EQ(back.m_chips.size(), board.m_chips.size());
    for (size_t i = 0; i < board.m_chips.size(); ++i) {
        SCOPED_TRACE(i);
        const CHIP& a = *board.m_chips[i];
        const CHIP& b = *back.m_chips[i];
        EXPECT_EQ(b.m_x, a.m_x);
        EXPECT_EQ(b.m_y, a.m_y);
        EXPECT_EQ(b.m_layer, a.m_layer);
        EXPECT_EQ(b.m_face, a.m_face);
        EXPECT_EQ(b.m_is_fixed, a.m_is_fixed);
        EXPECT_EQ(b.m_is_bonus, a.m_is_bonus);
        EXPECT_EQ(b.m_is_special, a.m_is_special);
    }
    EXPECT_EQ(back.m_specials_total, 1);
    EXPECT_TRUE(back.m_suit_digits && back.m_suit_bamboo && back.m_suit_flowers);
    EXPECT_FALSE(back.m_suit_dots || back.m_suit_dragons || back.m_suit_winds || back.m_suit_seasons);
    EXPECT_EQ(back.m_task1_kind, EXTRA_TASK_TIME);
    EXPECT_EQ(back.m_task1_value, 150);
    EXPECT_EQ(back.m_task2_kind, EXTRA_TASK_MOVES);
    EXPECT_EQ(back.m_task2_value, 40);
    // The third character of mylevel.xml is a letter, so the name gives no pack, even though the
    // path before it is long.
    EXPECT_EQ(back.m_pack, 0);
}

TEST_F(LevelFileTest, WriteToAFolderThatDoesNotExistFailsAndSaysSo) {
    MAHJONG_BOARD board;
    testing::internal::CaptureStderr();
    // The writer does not create missing folders, so a path through one has to end in false and a
    // message.
    EXPECT_FALSE(board.WriteLevel((m_dir / "missing" / "x.xml").string()));
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

}  // namespace
