/*
 * Drives the leveltool program from outside, as a shell user would, and judges it by exit status,
 * printed text and the files it leaves. Each test builds small level files from the text helpers,
 * or takes a generated campaign level, and passes them to check, deal or solve through the
 * fixture's Run. Status 0 stands for success, 1 for a refused or unsolvable level and 2 for a
 * wrong command line. A dealt file is often fed back into solve, so the deal has to be written
 * before the solver runs.
 */
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind: its exit status, or -1 when it did not exit normally, and
// stdout and stderr together as one text.
struct RUN {
    int status;
    std::string out;
};

class LevelToolTest : public ::testing::Test {
protected:
    // Puts the text in the test's folder and returns the path ready for a command line. A second
    // call with the same name replaces the file.
    std::string Write(const std::string& name, const std::string& xml) {
        const fs::path p = m_dir / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the tool is started.
        std::ofstream(p) << xml;
        return p.string();
    }

    // The arguments reach the shell unquoted, so paths and options are parted by spaces. The log
    // is overwritten by each run, so a RUN holds the text of its own run alone.
    RUN Run(const std::string& args) {
        const fs::path log = m_dir / "out.txt";
        // The log redirection has to come before 2>&1: the other way round, stderr would miss the
        // log and the messages sought in it could be lost.
        const std::string cmd = std::string(KOV_TEST_BINARY_DIR "/tools/leveltool/leveltool ") + args + " >" +
                                log.string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        // std::system returns a wait status, not the exit code. A tool killed by a signal gives
        // -1, which matches none of the expected 0, 1 or 2.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, s.str()};
    }

    // Must stay declared before m_dir, which is initialised from it.
    kov_test::TEMP_FOLDER m_folder{"leveltool"};
    const fs::path m_dir = m_folder.Path();
};

// Two tasks, as every level needs for its third star.
const std::string kTwoTasks = "<extratask1 type=\"moves\" val=\"0\"/><extratask2 type=\"time\" val=\"2.30\"/>";

// The tasks stand beside the tiles element, not inside it. The default gives both tasks, so a case
// about tiles does not fail over a missing task.
std::string Level(const std::string& tiles, const std::string& attrs = "", const std::string& tasks = kTwoTasks) {
    return "<tiles " + attrs + ">" + tiles + "</tiles>" + tasks;
}

// A tile spans two position units each way: on one layer (0,0) and (1,1) overlap, while (0,0) and
// (2,0) only touch. Type 42 is written unless extra brings its own type, which avoids a doubled
// attribute.
std::string Tile(int x, int y, int layer, const std::string& extra = "") {
    return "<tile posx=\"" + std::to_string(x) + "\" posy=\"" + std::to_string(y) + "\" level=\"" +
           std::to_string(layer) + "\" " + (extra.find("type=") == std::string::npos ? "type=\"42\" " : "") +
           extra + "/>";
}

// A full bottom layer plus a second layer over the middle row, leaving out its two end columns.
// Grid(6, 3) gives 18 + 4 = 22 tiles, an even count. It needs at least two rows for the upper
// tiles to have something beneath them.
std::string Grid(int columns, int rows) {
    std::string tiles;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) tiles += Tile(2 * c, 2 * r, 0);
    for (int c = 1; c < columns - 1; ++c) tiles += Tile(2 * c, 2, 1);
    return tiles;
}

TEST_F(LevelToolTest, CheckPassesSoundLevelsAndNamesEachFault) {
    const std::string good = Write("pk1lv1.xml", Level(Grid(6, 3), "specsTotal=\"0\""));
    // Dealt by the plain passes this one strands its last two chips one on the other.
    const std::string stranding = Write("strand.xml", Level(Tile(0, 8, 3) + Tile(0, 8, 2) + Tile(0, 8, 0) +
                                                            Tile(8, 0, 0) + Tile(12, 0, 0) + Tile(16, 0, 0)));
    // Two files in one run. The second draws a note, and the status must still be 0: a note is not
    // a fault.
    RUN ok = Run("check " + good + " " + stranding);
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("pk1lv1.xml: ok"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("strand.xml: note: the plain greedy passes would fail"), std::string::npos)
        << ok.out;

    // One faulty level and a part of the message that must name its fault.
    struct Case {
        const char* name;
        std::string xml;
        const char* message;
    };
    // A moves task of 0 counts as set, as the sound level shows, so in zero_time.xml it is the
    // time of 0 that does not count. In unknown_kind.xml the capital in "Time" makes the kind
    // unknown. In tower.xml each tile lies partly over the one before it, one layer up.
    const Case cases[] = {
        {"odd.xml", Level(Tile(0, 0, 0) + Tile(4, 0, 0) + Tile(8, 0, 0)), "odd count"},
        {"overlap.xml", Level(Tile(0, 0, 0) + Tile(1, 1, 0)), "overlap on layer 0"},
        {"specs.xml", Level(Tile(0, 0, 0, "isspecial=\"\"") + Tile(4, 0, 0), "specsTotal=\"2\""),
         "specsTotal 2"},
        {"layer.xml", Level(Tile(0, 0, 40) + Tile(4, 0, 0)), "layer outside 0..31"},
        {"broken.xml", "<tiles><tile", "not a level file"},
        {"tower.xml", Level(Tile(0, 0, 0) + Tile(1, 1, 1) + Tile(2, 2, 2) + Tile(3, 3, 3)), "fell back"},
        {"one_task.xml", Level(Grid(6, 3), "", "<extratask1 type=\"money\" val=\"300\"/>"),
         "1 of the two tasks set"},
        {"no_task.xml", Level(Grid(6, 3), "", ""), "0 of the two tasks set"},
        {"zero_time.xml",
         Level(Grid(6, 3), "", "<extratask1 type=\"moves\" val=\"0\"/><extratask2 type=\"time\" val=\"0\"/>"),
         "1 of the two tasks set"},
        {"unknown_kind.xml",
         Level(Grid(6, 3), "", "<extratask1 type=\"moves\" val=\"9\"/><extratask2 type=\"Time\" val=\"2\"/>"),
         "1 of the two tasks set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sound level goes first, so status 1 also shows that one bad file fails the whole
        // run.
        RUN bad = Run("check " + good + " " + Write(c.name, c.xml));
        EXPECT_EQ(bad.status, 1);
        EXPECT_NE(bad.out.find(c.message), std::string::npos) << bad.out;
        // The message must carry the name of the faulty file, since two files were checked.
        EXPECT_NE(bad.out.find(std::string(c.name) + ": "), std::string::npos) << bad.out;
    }
    // No files at all, and then an unknown command: both are usage errors, told apart from a bad
    // level by status 2.
    EXPECT_EQ(Run("check").status, 2);
    EXPECT_EQ(Run("frobnicate " + good).status, 2);
}

TEST_F(LevelToolTest, DealtLevelIsFixedFaceAndSolvesInTheOrderItLists) {
    // One task is enough here: check would refuse this level, but deal judges the layout and
    // passes the task through unchanged.
    const std::string level =
        Write("pk2lv5.xml", Level(Grid(6, 3), "", "<extratask1 type=\"time\" val=\"2.30\"/>"));
    const std::string dealt = (m_dir / "dealt.xml").string();
    RUN deal = Run("deal " + level + " --state 12345 -o " + dealt);
    ASSERT_EQ(deal.status, 0) << deal.out;
    pugi::xml_document doc;
    // pugixml drops comments by default. The deal lists its pairs as comments, so without this
    // flag the count below would be 0.
    ASSERT_TRUE(doc.load_file(dealt.c_str(), pugi::parse_default | pugi::parse_comments));
    int tiles = 0;
    for (pugi::xml_node t = doc.child("tiles").first_child(); t; t = t.next_sibling()) {
        ++tiles;
        EXPECT_TRUE(t.attribute("fixed"));
        // Type 42 is what Tile wrote for an open face, so a dealt face must be below it.
        EXPECT_LT(t.attribute("type").as_int(), 42);
    }
    EXPECT_EQ(tiles, 22);
    int pairs = 0;
    // The order is written as top-level comments, one a pair: 22 tiles make 11.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        pairs += n.type() == pugi::node_comment;
    EXPECT_EQ(pairs, 11);
    EXPECT_STREQ(doc.child("extratask1").attribute("val").value(), "2.30");

    RUN again = Run("deal " + level + " --state 12345 -o " + (m_dir / "again.xml").string());
    ASSERT_EQ(again.status, 0);
    std::ifstream a(dealt), b(m_dir / "again.xml");
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    EXPECT_EQ(sa.str(), sb.str());  // one random state, one deal

    // The solver has to clear the dealt file as it stands, in the same number of pairs as the deal
    // lists.
    RUN solve = Run("solve " + dealt);
    EXPECT_EQ(solve.status, 0) << solve.out;
    EXPECT_NE(solve.out.find("cleared in 11 pairs"), std::string::npos) << solve.out;
}

// The most tiles, all on one spot: check names the overlaps, and deal refuses the layout at once
// instead of writing a deal no player could take.
TEST_F(LevelToolTest, ALevelOfTheMostTilesOnOneSpotIsCheckedAndRefusedByTheDealAtOnce) {
    std::string tiles;
    // 1024 is even, so the overlap is the fault and not an odd tile out.
    for (int i = 0; i < 1024; ++i) tiles += Tile(10, 10, 0);
    const std::string level = Write("pk1lv1.xml", Level(tiles));
    RUN check = Run("check " + level);
    EXPECT_EQ(check.status, 1);
    // Tiles are numbered from 1 in file order, so this is the first overlapping pair.
    EXPECT_NE(check.out.find("tiles 1 and 2 overlap on layer 0"), std::string::npos);
    const fs::path dealt = m_dir / "dealt.xml";
    RUN deal = Run("deal " + level + " -o " + dealt.string());
    EXPECT_EQ(deal.status, 1);
    // 1024 tiles on one spot make 523,776 overlapping pairs, so the text shown on failure is cut
    // short.
    EXPECT_NE(deal.out.find("tiles 1 and 2 overlap on layer 0"), std::string::npos)
        << deal.out.substr(0, 300);
    EXPECT_FALSE(fs::exists(dealt));
}

// What check refuses as a layout no deal can mend, deal refuses too: non-zero, the fault named,
// nothing written, on stdout or in the file. (A special count the layout cannot keep was dealt, and
// said to be dealt cleanly.)
TEST_F(LevelToolTest, DealRefusesALayoutThatCheckRefuses) {
    struct Case {
        const char* name;
        std::string xml;
        const char* message;
    };
    // The overlap case has four tiles, to keep its count even. The special counts fail whether the
    // total is above the number of marked tiles or below it, as -1 is below 0.
    const Case cases[] = {
        {"odd.xml", Level(Tile(0, 0, 0) + Tile(4, 0, 0) + Tile(8, 0, 0)), "3 tiles, an odd count"},
        {"overlap.xml", Level(Tile(0, 0, 0) + Tile(1, 1, 0) + Tile(8, 0, 0) + Tile(12, 0, 0)),
         "tiles 1 and 2 overlap on layer 0"},
        {"specs_unmarked.xml", Level(Tile(0, 0, 0) + Tile(4, 0, 0), "specsTotal=\"2\""),
         "specsTotal 2 but 0 tiles are marked special"},
        {"specs_above_marked.xml",
         Level(Tile(0, 0, 0, "isspecial=\"\"") + Tile(4, 0, 0) + Tile(8, 0, 0) + Tile(12, 0, 0),
               "specsTotal=\"2\""),
         "specsTotal 2 but 1 tiles are marked special"},
        {"specs_negative.xml", Level(Tile(0, 0, 0) + Tile(4, 0, 0), "specsTotal=\"-1\""),
         "specsTotal -1 but 0 tiles are marked special"},
    };
    for (const Case& c : cases) {
        // Without -o the deal goes to stdout, which Run captures, so both ways out are tested for
        // a level that slipped through.
        for (const bool to_file : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (to_file ? " to a file" : " to stdout"));
            const std::string level = Write(c.name, c.xml);
            // The same path serves all the cases, and no run may create it.
            const fs::path out = m_dir / "dealt.xml";
            const RUN check = Run("check " + level);
            const RUN deal = Run("deal " + level + (to_file ? " -o " + out.string() : ""));
            EXPECT_EQ(check.status, 1);
            EXPECT_EQ(deal.status, 1) << deal.out;
            EXPECT_NE(deal.out.find(c.message), std::string::npos) << deal.out;
            EXPECT_EQ(deal.out.find("dealt cleanly"), std::string::npos) << deal.out;
            // An opening tiles tag in the output would mean that a deal was printed despite the
            // refusal.
            EXPECT_EQ(deal.out.find("<tiles"), std::string::npos) << deal.out;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// Hostile files, as check and deal both take them: a file far larger than any level (sparse, so
// the test writes little) is refused by its size before it is read, and a nesting far deeper than
// any recursion could follow is one element under tiles, so one tile: an odd count.
TEST_F(LevelToolTest, AFileFarLargerThanAnyLevelIsRefusedUnreadAndADeepNestingIsOneTile) {
    const std::string large = Write("large.xml", Level(Grid(6, 3)));
    // Growing the file fills it with zero bytes up to 600 x 1,048,576 = 629,145,600, the size the
    // message must state.
    fs::resize_file(large, 600u << 20);
    std::string deep = "<tiles>";
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    const std::string nested = Write("deep.xml", deep + "</tiles>" + kTwoTasks);
    struct Case {
        // A reference, so the strings named in the table must outlive it; both are locals declared
        // above.
        const std::string& path;
        const char* message;
    };
    const Case cases[] = {
        {large, "large.xml: the file holds 629145600 bytes, more than the 2097152 a level may hold"},
        {nested, "deep.xml: 1 tiles, an odd count"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"check ", "deal "}) {
            SCOPED_TRACE(std::string(command) + c.path);
            const fs::path out = m_dir / "dealt.xml";
            // check is given -o as well, so both commands run on the same arguments and neither
            // may leave a file.
            const RUN run = Run(command + c.path + " -o " + out.string());
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out.substr(0, 300);
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// A campaign level dealt by the tool, then one tile's face changed to another: two faces are left
// without a partner, which counting shows before any search (the search ran out of its budget).
TEST_F(LevelToolTest, SolveTellsByCountingThatFacesWithoutAPartnerLeaveNoOrder) {
    const fs::path campaign =
        fs::path(KOV_TEST_BINARY_DIR) / "app" / "Resources" / "XML" / "levels" / "pk6lv20.xml";
    const fs::path dealt = m_dir / "dealt.xml";
    ASSERT_EQ(Run("deal " + campaign.string() + " -o " + dealt.string()).status, 0);
    pugi::xml_document doc;
    // Loaded without comments, so the pair list of the deal is not in the file saved below and
    // solve has to work from the tiles.
    ASSERT_TRUE(doc.load_file(dealt.c_str()));
    pugi::xml_attribute face = doc.child("tiles").first_child().attribute("type");
    const int other = face.as_int() == 0 ? 1 : 0;  // both below the flowers: neither matches the other
    // One face loses a tile and another gains one, so both counts turn odd: with 4 and 2 tiles
    // they become 3 and 3, one left over in each.
    face.set_value(other);
    ASSERT_TRUE(doc.save_file(dealt.c_str()));
    RUN solve = Run("solve " + dealt.string());
    EXPECT_EQ(solve.status, 1);
    EXPECT_NE(solve.out.find("no clearing order exists: 2 tiles have no partner of their face"),
              std::string::npos)
        << solve.out;
}

TEST_F(LevelToolTest, SolveSaysWhenNoOrderExistsOrTheFacesAreNotFixed) {
    // Each face occurs twice, so counting finds no fault. The tiles overlap up the layers with
    // faces 1, 2, 1, 2, so the top tile's partner lies under the third tile, and the search itself
    // must find that no order exists.
    const std::string stuck = Write(
        "stuck.xml", Level(Tile(0, 0, 0, "fixed=\"\" type=\"1\"") + Tile(1, 1, 1, "fixed=\"\" type=\"2\"") +
                           Tile(2, 2, 2, "fixed=\"\" type=\"1\"") + Tile(3, 3, 3, "fixed=\"\" type=\"2\"")));
    RUN none = Run("solve " + stuck);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("no clearing order exists"), std::string::npos) << none.out;
    // Type 42 without the fixed mark leaves the faces open. The status is 1 here too, so the
    // message is what tells this from an unsolvable level.
    const std::string unfixed = Write("unfixed.xml", Level(Tile(0, 0, 0) + Tile(4, 0, 0)));
    RUN open = Run("solve " + unfixed);
    EXPECT_EQ(open.status, 1);
    EXPECT_NE(open.out.find("no fixed face"), std::string::npos) << open.out;
}

}  // namespace
