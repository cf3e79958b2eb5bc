// Walks the data set that the generator wrote into the build tree, reading each file the way the
// game reads it: archives with the game's password, XML with pugixml, pictures, fonts and sounds.
#include "core/archive_password.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>
#include <zip.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Root of the generated data in the build tree. Mount names are appended to it, while the splash
// paths in loading_screen.xml are resolved one level higher, from the app folder.
const fs::path kResources = fs::path(KOV_TEST_BINARY_DIR) / "app" / "Resources";

// The game's mounts: name and whether the game opens it with the archive password.
struct MountSpec {
    // Serves twice: as the path below kResources and as the label stored in Entry::mount.
    // LanguageFileNamesAFolderWithTheStrings compares that label with a path it builds itself, so
    // the spelling matters.
    const char* name;
    // True means a regular file that is read as a password-protected zip. False means a folder
    // whose plain files are read one level deep.
    bool archive;
};
// data/localization is a plain folder that also holds the archive data/localization/en, so both
// are listed and IsArchiveMount keeps the archive out of the folder's plain files. The data/bgnd
// archives are left out because each pack's archive holds the same names, 1.png to 20.png, and
// names in the shared map must be unique. The tests that need them open them on their own.
const MountSpec kMounts[] = {
    {"XML/config", true},     {"XML/levels", false},         {"data/tiles", true},
    {"data/fonts", true},     {"data/btns", true},          {"data/surface", true},
    {"data/particles", true}, {"data/audio", true},         {"data/logos", true},
    {"data/trophies", true},  {"data/localization", false}, {"data/localization/en", true},
    {"data/editor", false},   {"data/splash", false},       {"data/buttons", false},
};

// One file of the data set. Its name is not stored here, since it is the key of the multimap that
// holds the entry.
struct Entry {
    std::string mount;
    // The whole content, already decompressed when it comes from an archive.
    Bytes data;
};

// A file that cannot be opened gives an empty vector and no failure, so it shows up later, when
// the caller fails to parse, decode or find something in it.
Bytes ReadWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads every entry of an archive with the password; what does not open is noted as a problem.
void ReadArchive(const fs::path& path, const std::string& mount, std::multimap<std::string, Entry>& out,
                 std::vector<std::string>& problems) {
    int err = 0;
    // Opened read-only and without a create flag, so a path that does not exist also gives null
    // and is noted by the same message as a file of another format.
    zip_t* za = zip_open(path.string().c_str(), ZIP_RDONLY, &err);
    if (za == nullptr) {
        problems.push_back(path.string() + " is not a zip archive");
        return;
    }
    // The count is signed. A negative result would make the loop run zero times.
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto idx = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_index(za, idx, 0, &st);
        // The password is applied per entry, not when the archive is opened, so an archive can
        // open well and still have entries that fail here.
        zip_file_t* f = zip_fopen_index_encrypted(za, idx, 0, GetArchivePassword().c_str());
        // A bad entry is noted and skipped while the rest of the archive is still read, so one run
        // lists every entry that does not open.
        if (f == nullptr) {
            problems.push_back(std::string(st.name) + " in " + mount +
                               " does not open with the game's password");
            continue;
        }
        // st.size is the uncompressed size, so a single read is expected to fill the buffer.
        Bytes data(static_cast<size_t>(st.size));
        const zip_int64_t got = zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        // The comparison is made on signed values, so an error result of -1 counts as a mismatch
        // as well as a read that ends early. The entry is stored even then, with zeros in the part
        // that was not filled.
        if (got != static_cast<zip_int64_t>(st.size))
            problems.push_back(std::string(st.name) + " reads short");
        // A multimap keeps entries of equal name side by side, which lets
        // EveryNameIsUniqueAndHasNoBlank and File notice duplicates. The name is copied into the
        // map's own string here, before zip_close releases the one that st.name points to.
        out.emplace(st.name, Entry{mount, std::move(data)});
    }
    zip_close(za);
}

// Fixture that reads the mounts once for the whole suite and shares the result through static
// members. Tests look files up by bare name with File or Parse, whichever mount they came from,
// and must leave the shared map unchanged because later tests read it too. Trouble met while
// reading is collected in s_problems and reported by one test,
// EveryMountOpensWithTheGamesPassword, so the other tests still run and fail only on the files
// they need.
class DataSet : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, not before each test, so the
    // archives are decompressed a single time.
    static void SetUpTestSuite() {
        s_files = new std::multimap<std::string, Entry>();
        s_problems = new std::vector<std::string>();
        for (const auto& m : kMounts) {
            const fs::path p = kResources / m.name;
            if (m.archive) {
                // A folder standing where an archive is expected counts as missing too.
                if (fs::is_regular_file(p))
                    ReadArchive(p, m.name, *s_files, *s_problems);
                else
                    s_problems->push_back(p.string() + " is missing");
            } else if (fs::is_directory(p)) {
                // The iterator does not descend, so files in subfolders are not collected unless
                // the subfolder has its own line in kMounts.
                for (const auto& e : fs::directory_iterator(p)) {
                    // Without the second condition the archive data/localization/en would also be
                    // taken as a plain file named "en" of the mount data/localization.
                    if (e.is_regular_file() && !IsArchiveMount(e.path()))
                        s_files->emplace(e.path().filename().string(), Entry{m.name, ReadWhole(e.path())});
                }
            } else {
                s_problems->push_back(p.string() + " is missing");
            }
        }
    }
    // Frees what SetUpTestSuite allocated. The pointers are set back to null so that they do not
    // dangle and a repeated run of the suite starts from the same state.
    static void TearDownTestSuite() {
        delete s_files;
        delete s_problems;
        s_files = nullptr;
        s_problems = nullptr;
    }
    // Tells whether a path found while walking a plain folder is itself listed as an archive. The
    // path is made relative to kResources and written with forward slashes, the form used in
    // kMounts: kResources/data/localization/en becomes "data/localization/en" and matches.
    static bool IsArchiveMount(const fs::path& p) {
        const std::string rel = fs::relative(p, kResources).generic_string();
        for (const auto& m : kMounts)
            if (m.archive && rel == m.name) return true;
        return false;
    }

    // The one file of that name; fails the test when it is missing or made twice.
    static const Bytes& File(const std::string& name) {
        // The function returns a reference, so the empty result for a missing file has to outlive
        // the call. A static one does.
        static const Bytes none;
        const auto count = s_files->count(name);
        // A non-fatal check: the test goes on with the bytes returned below. The parsers and
        // decoders turn an empty result into a failure of their own.
        EXPECT_EQ(count, 1u) << name << " should exist exactly once";
        // If the name exists more than once, the test has already failed and one of the equal
        // entries is returned.
        const auto it = s_files->find(name);
        return it == s_files->end() ? none : it->second.data;
    }
    // Reports the parser's message and also returns the outcome, so callers wrap it in ASSERT_TRUE
    // and stop before they walk an empty document. A missing file reaches the parser as zero
    // bytes, which pugixml rejects for having no document element.
    static bool Parse(const std::string& name, pugi::xml_document& doc) {
        const Bytes& b = File(name);
        const auto res = doc.load_buffer(b.data(), b.size());
        EXPECT_TRUE(res) << name << ": " << res.description();
        return static_cast<bool>(res);
    }

    // File name to content. Shared by the tests of the suite, and null outside the span between
    // SetUpTestSuite and TearDownTestSuite.
    static std::multimap<std::string, Entry>* s_files;
    // One message for each missing mount, unreadable archive, entry that does not open, or short
    // read.
    static std::vector<std::string>* s_problems;
};
std::multimap<std::string, Entry>* DataSet::s_files = nullptr;
std::vector<std::string>* DataSet::s_problems = nullptr;

// A decoded picture: four bytes per pixel in the order red, green, blue, alpha, rows from the top,
// without padding between rows. The vector holds w * h * 4 bytes after a successful decode and is
// empty after a failed one.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // The +3 picks the alpha byte of the pixel. In a picture 10 wide, pixel (3, 2) starts at (2 *
    // 10 + 3) * 4 = 92 and its alpha is byte 95. x and y must lie inside the picture.
    unsigned char Alpha(int x, int y) const { return rgba[static_cast<size_t>((y * w + x) * 4 + 3)]; }
};

// Decodes a picture as the renderer does; an undecodable picture fails the test.
Picture Decode(const std::string& name, const Bytes& b) {
    Picture p;
    int n = 0;
    // The last argument asks for four channels whatever the file holds, so JPEG pictures come out
    // with an alpha of 255 and share the same indexing. n receives the file's own channel count,
    // which is not used.
    unsigned char* px = stbi_load_from_memory(b.data(), static_cast<int>(b.size()), &p.w, &p.h, &n, 4);
    EXPECT_NE(px, nullptr) << name << " does not decode";
    // After a failure rgba stays empty, and callers that index pixels must first make sure there
    // are some.
    if (px != nullptr) {
        // The pixels are copied because stb's buffer has to go back through stbi_image_free and
        // cannot be handed to the vector.
        p.rgba.assign(px, px + static_cast<size_t>(p.w * p.h * 4));
        stbi_image_free(px);
    }
    return p;
}

// Names of the elements at the top of the document, in file order. Several data files have more
// than one top-level element, so tests compare the whole list and not just a root. Nodes that are
// not elements are left out.
std::vector<std::string> TopLevel(const pugi::xml_document& doc) {
    std::vector<std::string> names;
    for (auto n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) names.push_back(n.name());
    return names;
}

TEST_F(DataSet, EveryMountOpensWithTheGamesPassword) {
    // Each problem becomes its own failure, so one run shows the full list gathered while the
    // suite was set up.
    for (const auto& p : *s_problems) ADD_FAILURE() << p;
}

// Files are found by bare name, so two mounts with the same name would make the lookup ambiguous.
// The comparison is case-sensitive: Board.png and board.png are two names, and
// BoardAndHudPicturesDecodeWithTheirSizes wants both.
TEST_F(DataSet, EveryNameIsUniqueAndHasNoBlank) {
    std::set<std::string> seen;
    for (const auto& [name, entry] : *s_files) {
        EXPECT_EQ(name.find(' '), std::string::npos) << name;
        // insert reports false in its second member when the name is already in the set.
        EXPECT_TRUE(seen.insert(name).second) << name << " stands in more than one mount";
    }
}

TEST_F(DataSet, EveryXmlFileParses) {
    for (const auto& [name, entry] : *s_files) {
        // Font descriptions (.fnt) are XML as well, so they go through the same parser.
        const auto ext = fs::path(name).extension();
        if (ext != ".xml" && ext != ".fnt") continue;
        pugi::xml_document doc;
        const auto res = doc.load_buffer(entry.data.data(), entry.data.size());
        // Non-fatal, so the loop goes on and one run reports each broken file.
        EXPECT_TRUE(res) << entry.mount << " " << name << ": " << res.description();
        EXPECT_FALSE(TopLevel(doc).empty()) << name;
    }
}

// consts.xml holds every key the game reads, each in the form its reader expects.
TEST_F(DataSet, ConstantsHoldEveryKey) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("consts.xml", doc));
    const auto root = doc.child("mahjong_consts");
    ASSERT_TRUE(root);
    // The names are grouped by the form of their value: text, 0-or-1 flag, or single number. The
    // groups are used twice, first to check these values and then to tell which children of the
    // root must be points.
    const char* texts[] = {"company_name", "documents_folder_name"};
    const char* flags[] = {"blend_multiply", "SOUND",          "MUSIC",          "comics_start",
                           "comics_end",     "is_backimgpack", "is_backimg_lvl", "is_cheats_on"};
    const char* floats[] = {"pack_level_highlight",
                            "ability_tip_lvl3",
                            "comics_fadein_speed",
                            "ability_show_tip_flickering",
                            "tutorial_flickering",
                            "storebtn_flickering",
                            "pause_fade_in_out",
                            "step_stars_on_pack_screen",
                            "step_stars_on_levels_screen",
                            "tasks_offset_y",
                            "tasks_offset_x",
                            "stars_offset_y",
                            "stars_offset_x",
                            "icons_offset_y",
                            "icons_offset_x",
                            "tasks_offset_y_end",
                            "tasks_offset_x_end"};
    // as_string gives "" for a missing element or attribute, so this fails on an absent key as
    // well as on an empty one.
    for (const char* k : texts) EXPECT_STRNE(root.child(k).attribute("value").as_string(), "") << k;
    for (const char* k : flags) {
        // The default "?" matches neither allowed value, so a missing key fails and shows up as "=
        // ?" in the message.
        const std::string v = root.child(k).attribute("value").as_string("?");
        EXPECT_TRUE(v == "0" || v == "1") << k << " = " << v;
    }
    // The loop above accepts either value for this flag; here only "0" passes.
    EXPECT_STREQ(root.child("is_cheats_on").attribute("value").value(), "0");
    for (const char* k : floats) {
        const char* v = root.child(k).attribute("value").value();
        // strtod leaves end at the first character it did not use. end == v means that no number
        // was read, which covers a missing key, and a character left at end means trailing text:
        // "0.5" passes, "0.5s" stops at the s and fails.
        char* end = nullptr;
        std::strtod(v, &end);
        EXPECT_TRUE(end != v && *end == 0) << k << " = '" << v << "'";
    }
    // Every other keyed element is a layout point of two numbers.
    const std::set<std::string> non_points(std::begin(texts), std::end(texts));
    // Counts the points from three places: the loop over the other elements, the two attributes of
    // rank_pack_lock, and pack_name.
    int points = 0;
    for (auto e : root.children()) {
        const std::string n = e.name();
        // These four do not keep a point in a value attribute, so they are left to the checks
        // after the loop.
        if (n == "colors" || n == "rank_bar" || n == "rank_pack_lock" || n == "pack_name") continue;
        // The flags and floats are C string arrays, so the search goes through a lambda that
        // compares with a std::string. A plain std::find between character pointers would compare
        // addresses.
        if (non_points.count(n) || std::find_if(std::begin(flags), std::end(flags),
                                                [&](const char* f) { return n == f; }) != std::end(flags))
            continue;
        if (std::find_if(std::begin(floats), std::end(floats), [&](const char* f) { return n == f; }) !=
            std::end(floats))
            continue;
        // Reading two numbers in a row succeeds for "12 34" and fails for "12" or for a missing
        // value.
        std::istringstream in(e.attribute("value").value());
        double x = 0, y = 0;
        EXPECT_TRUE(in >> x >> y) << n << " is not a point";
        ++points;
    }
    // rank_pack_lock carries two points in attributes of its own, and both add to the count.
    for (const char* a : {"pos", "back"}) {
        std::istringstream in(root.child("rank_pack_lock").attribute(a).value());
        double x = 0, y = 0;
        EXPECT_TRUE(in >> x >> y) << "rank_pack_lock " << a;
        ++points;
    }
    ++points;  // pack_name pos
    // An exact count catches a key that was lost as well as one that was added: 113 from the loop,
    // two of rank_pack_lock and one of pack_name. A new layout point in consts.xml needs this
    // number raised.
    EXPECT_EQ(points, 116);
    for (const char* k : {"rank_bar", "rank_pack_lock", "pack_name"}) {
        // The default of -1 lies outside the range, so a missing hot_spot fails too.
        const int a = root.child(k).attribute("hot_spot").as_int(-1);
        EXPECT_TRUE(a >= 0 && a <= 8) << k;
    }
    int colours = 0;
    for (auto c : root.child("colors").children()) {
        const std::string v = c.attribute("value").value();
        // Ten characters are "0x" and eight hexadecimal digits, two each for alpha, red, green and
        // blue.
        EXPECT_EQ(v.size(), 10u) << c.name();
        // rfind with position 0 can match only at the start, so this tests for the prefix.
        EXPECT_EQ(v.rfind("0x", 0), 0u) << c.name();
        // Shifting by 24 leaves the alpha byte. 0xFF102030 gives 0xFF and passes, while 0x00102030
        // gives 0 and fails. A colour written without its alpha digits is already caught by the
        // length check.
        EXPECT_NE(std::strtoul(v.c_str(), nullptr, 16) >> 24, 0u) << c.name() << " is transparent";
        ++colours;
    }
    // Exact, like the number of points: adding or removing a colour means changing it here.
    EXPECT_EQ(colours, 16);
}

TEST_F(DataSet, EffectTimingsAreAllPresentAndNotTooShort) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("fx_params.xml", doc));
    const auto fx = doc.child("effects");
    // An attribute of an element below effects. One element can stand in both lists with different
    // attributes, as tilestrail does.
    struct Timing {
        const char* element;
        const char* attribute;
    };
    // Values that must reach at least 0.05. The limit also does the work of a presence check,
    // because a missing attribute reads as 0 and falls below it.
    const Timing durations[] = {
        {"remove_chip_bezier_durration", "val"},
        {"tilestrail", "chip_trail_frequency"},
        {"remove_chip_level_complete", "val"},
        {"showspecial", "hide_speed"},
        {"showspecial", "hide_layer_delay"},
        {"showspecial", "show_speed"},
        {"showspecial", "show_delay"},
        {"show_layers_delay", "val"},
        {"highligh_tile_duration", "val"},
        {"darken_tiles_duration", "val"},
        {"border_alpha_duration", "val"},
        {"pts_delay_time", "val"},
        {"pts_fade_time", "val"},
        {"fade_time", "val"},
        {"delay_time", "val"},
        {"scale_dur", "val"},
        {"fade_durr", "val"},
        {"flash_delay", "val"},
        {"fade_in_out_time", "val"},
        {"show_level_time", "val"},
        {"hide_level_time", "val"},
        {"increment_money_and_xp", "effect_delay"},
        {"increment_money_and_xp", "incr_delay"},
        {"lvlbtn_unblock", "incr_time"},
        {"lvlbtn_unblock", "fade_time"},
        {"flash_pack_lock", "incr_time"},
        {"flash_pack_lock", "fade_time"},
        {"flash_pack_btn", "incr_time"},
        {"flash_pack_btn", "fade_time"},
        {"browse_screens_speed", "trophy"},
        {"browse_screens_speed", "levels"},
        {"flashrank", "duration"},
        {"stars_blob", "duration"},
        {"stars_blob", "delayTime"},
    };
    for (const auto& t : durations)
        EXPECT_GE(fx.child(t.element).attribute(t.attribute).as_double(0), 0.05)
            << t.element << " " << t.attribute;
    // Values for which this test sets no lower limit, such as positions, scales and counts, so
    // only their presence is required.
    const Timing others[] = {
        {"tilestrail", "chip_trail_length"},
        {"show_level_speed_up", "val"},
        {"alpha_additive", "transparency"},
        {"remove_chip_bezier_end", "val_x"},
        {"remove_chip_bezier_end", "val_y"},
        {"remove_chip_bezier_mid", "val_x"},
        {"remove_chip_bezier_mid", "val_y"},
        {"pts_height", "val"},
        {"cicles_count", "val"},
        {"incr_to_scale", "val"},
        {"flash_count", "val"},
        {"increment_money_and_xp", "increment"},
        {"lvlbtn_unblock", "incr_to_scale"},
        {"flash_pack_lock", "incr_to_scale"},
        {"flash_pack_btn", "incr_to_scale"},
        {"flashrank", "scale"},
        {"stars_blob", "amplitude"},
        {"stars_blob", "frequency"},
        {"stars_blob", "decay"},
    };
    // A missing element gives a null node, whose attribute is null in turn and converts to false,
    // so both kinds of absence fail here without a separate test.
    for (const auto& t : others)
        EXPECT_TRUE(fx.child(t.element).attribute(t.attribute)) << t.element << " " << t.attribute;
}

TEST_F(DataSet, BalanceHasSixPacksThatScore) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("balance.xml", doc));
    // Both elements stand side by side at the top of the document, and the order is part of the
    // comparison.
    EXPECT_EQ(TopLevel(doc), (std::vector<std::string>{"multiplier", "packs"}));
    const auto m = doc.child("multiplier");
    // as_int gives 0 for a missing attribute, so "greater than 0" rejects absent values together
    // with zero and negative ones.
    EXPECT_GT(m.attribute("multi_pair").as_int(), 0);
    EXPECT_GT(m.attribute("multi_incr_ap").as_int(), 0);
    EXPECT_GT(m.attribute("multi_time_decr").as_int(), 0);
    for (int id = 1; id <= 6; ++id) {
        // The packs are found by id, so their order in the file does not matter to this test.
        const auto p = doc.child("packs").find_child_by_attribute("id", std::to_string(id).c_str());
        // Stops here when a pack is absent; otherwise each of the five scores below would fail on
        // its own and bury the cause.
        ASSERT_TRUE(p) << "pack " << id;
        for (const char* a :
             {"score_one", "score_pair", "score_one_spec", "score_pair_spec", "score_end_level"})
            EXPECT_GT(p.attribute(a).as_int(), 0) << "pack " << id << " " << a;
    }
}

TEST_F(DataSet, PlayersTemplateOpensEveryPackForOneStarPerLevel) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("default_player.xml", doc));
    // Presence is checked separately because value() gives "" for a missing attribute too, and the
    // next line alone could not tell the two apart.
    ASSERT_TRUE(doc.child("lastplayer").attribute("lpname"));
    EXPECT_STREQ(doc.child("lastplayer").attribute("lpname").value(), "");
    // Expected titles in rising order. The position in each of these two lists matters: ranks are
    // compared in file order, packs by id - 1.
    const char* ranks[] = {"Candidate", "Novice", "Experienced", "Expert", "Master", "Grand Master"};
    const char* packs[] = {"Flourishing Lotus", "Golden Shadoof",   "Bamboo Coppice",
                           "Red Phoenix",       "Branch of Sakura", "Azure Dragon"};
    // Filled from the ranks and then used to turn the rank named by a pack into the experience it
    // needs.
    std::map<std::string, int> rank_xp;
    // last starts below zero so that the first rank may ask for 0 experience.
    int i = 0, last = -1;
    for (auto r : doc.child("ranks").children("rank")) {
        // Guards the ranks array: a seventh rank element ends the test here and does not read past
        // the six titles.
        ASSERT_LT(i, 6);
        EXPECT_STREQ(r.attribute("title").value(), ranks[i]);
        EXPECT_GT(r.attribute("xp").as_int(), last) << "ranks must rise";
        last = r.attribute("xp").as_int();
        rank_xp[r.attribute("title").value()] = last;
        ++i;
    }
    EXPECT_EQ(i, 6);
    for (int id = 1; id <= 6; ++id) {
        const auto p = doc.child("packs").find_child_by_attribute("id", std::to_string(id).c_str());
        ASSERT_TRUE(p) << "pack " << id;
        EXPECT_STREQ(p.attribute("name").value(), packs[id - 1]);
        // Checked before the map is indexed below. operator[] would add an unknown rank with 0
        // experience, and the comparison would then pass.
        ASSERT_EQ(rank_xp.count(p.attribute("rank").value()), 1u) << "pack " << id;
        // One star on each of the 20 levels of every earlier pack must be enough.
        EXPECT_LE(rank_xp[p.attribute("rank").value()], 20 * (id - 1)) << "pack " << id;
    }
}

TEST_F(DataSet, LanguageFileNamesAFolderWithTheStrings) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("game.xml", doc));
    const std::string lang = doc.child("lang").attribute("value").value();
    ASSERT_FALSE(lang.empty());
    // The language's "folder" is an archive, so on disk it has to be a regular file.
    EXPECT_TRUE(fs::is_regular_file(kResources / "data/localization" / lang));
    // Compares with the mount label from kMounts. Only data/localization/en is listed there, so
    // switching game.xml to another language also needs a line for its archive in that table.
    EXPECT_EQ(s_files->find("strings.xml")->second.mount, "data/localization/" + lang);
}

// The table as the localization reader walks it: key in cell 1, text in cell 2.
std::map<std::string, std::string> ReadTable(const pugi::xml_document& doc) {
    // Keys and texts collected in a map, so tests can look texts up without regard to the order of
    // the rows.
    std::map<std::string, std::string> out;
    auto row = doc.child("Workbook").child("Worksheet").child("Table").child("Row");
    // Starts at the first Row and then follows the siblings whatever their names, so an element of
    // another kind between the rows is read as a row as well.
    for (; row; row = row.next_sibling()) {
        std::vector<std::string> cells;
        // The text sits one level below the cell, in the cell's first child. An empty cell still
        // adds an empty string, so the positions of the other cells do not shift.
        for (auto c = row.first_child(); c; c = c.next_sibling())
            cells.push_back(c.first_child().child_value());
        EXPECT_EQ(cells.size(), 2u) << "a row of the strings table";
        // A row with fewer than two cells has already failed above and is skipped, since cells[1]
        // would not exist. With more than two, the first two are used.
        if (cells.size() >= 2) {
            // emplace keeps the first text when a key comes again, and the false in its result
            // reports the repetition.
            EXPECT_TRUE(out.emplace(cells[0], cells[1]).second) << cells[0] << " twice";
        }
    }
    return out;
}

TEST_F(DataSet, StringsHoldEveryKeyTheGameLooksUp) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("strings.xml", doc));
    const auto table = ReadTable(doc);
    std::vector<std::string> keys = {"windowname_windows_premium",
                                     "default_font",
                                     "default_font_png",
                                     "default_font_letterspace",
                                     "title_font",
                                     "title_font_png",
                                     "bold_font_stroke",
                                     "bold_font_stroke_png",
                                     "help_txt_pagination",
                                     "title_txt_hello",
                                     "title_btn_profiles",
                                     "title_btn_exit",
                                     "title_btn_play",
                                     "profiles_txt_header",
                                     "title_dlg_exit_confirm",
                                     "profiles_dlg_delete",
                                     "profiles_dlg_create",
                                     "profiles_dlg_exist",
                                     "game_dlg_restart",
                                     "options_txt_header",
                                     "menu_btn_achievements",
                                     "menu_btn_packs",
                                     "options_txt_sound",
                                     "options_txt_music",
                                     "options_txt_fullscreen",
                                     "options_txt_cursor",
                                     "options_txt_tiles",
                                     "options_btn_credits",
                                     "packs_dlg_lock_premium",
                                     "menu_btn_help",
                                     "goal_txt_header",
                                     "finish_txt_header",
                                     "comics_txt_continue",
                                     "comics_txt_part01_page01_text01",
                                     "game_dlg_no_moves_no_shuffle",
                                     "game_dlg_no_moves_shuffle",
                                     "achievements_txt_header",
                                     "packs_dlg_lock_not_completed",
                                     "goal_txt_score_description",
                                     "goal_txt_steps_description",
                                     "goal_txt_time_description",
                                     "goal_txt_special01_description",
                                     "finish_txt_score_best_header",
                                     "finish_txt_score_current_header",
                                     "help_txt_header",
                                     "tutorial_dlg_skip",
                                     "help_txt_part01_page01_header",
                                     "help_txt_part01_page03_header",
                                     "help_txt_part01_page04_header"};
    // Only the part after "credits_txt_" is listed: "header" becomes the key "credits_txt_header".
    for (const char* credits : {"header",
                                "company_publisher",
                                "technology",
                                "technology_name",
                                "generalproducer",
                                "generalproducer_name01",
                                "company_developer",
                                "gamedesigner",
                                "gamedesigner_name01",
                                "leveldesigner",
                                "leveldesigner_name01",
                                "screenwriter",
                                "screenwriter_name01",
                                "programmer",
                                "programmer_name01",
                                "outsourceartist",
                                "outsourceartist_name01",
                                "outsourceartist_name02",
                                "outsourceartist_name03",
                                "music",
                                "music_name01",
                                "music_name02",
                                "sound",
                                "sound_name01",
                                "manager",
                                "manager_name01",
                                "artdirection",
                                "artdirection_name01",
                                "2dartist",
                                "2dartist_name01",
                                "2dartist_name02",
                                "2dartist_name03",
                                "2dartist_name04"})
        keys.push_back(std::string("credits_txt_") + credits);
    // Gives keys such as achievements_txt_rank01_name and packs_txt_pack06_name. The fixed "0" in
    // front of the number limits this to one digit.
    for (int i = 1; i <= 6; ++i) {
        keys.push_back("achievements_txt_rank0" + std::to_string(i) + "_name");
        keys.push_back("packs_txt_pack0" + std::to_string(i) + "_name");
    }
    for (int i = 1; i <= 9; ++i) keys.push_back("tutorial_txt_step0" + std::to_string(i));
    // The tenth step is added by hand because the loop's "0" prefix would turn it into step010.
    keys.push_back("tutorial_txt_step10");
    // Page number and text number in one piece, so "03_text04" becomes
    // "help_txt_part01_page03_text04". Pages one and two have three texts, page three has four and
    // page four has two.
    for (const char* page : {"01_text01", "01_text02", "01_text03", "02_text01", "02_text02", "02_text03",
                             "03_text01", "03_text02", "03_text03", "03_text04", "04_text01", "04_text02"})
        keys.push_back(std::string("help_txt_part01_page") + page);
    // Every fixed text of the shell, as the game manager's list of text members names it.
    const Bytes header = ReadWhole(fs::path(KOV_TEST_SOURCE_DIR) / "game" / "shell" / "game_manager.h");
    const std::string source(header.begin(), header.end());
    // The keys are taken from the macro in the source, so a text member added there is required in
    // strings.xml without a change to this test. Renaming the macro or moving it to another header
    // breaks the search, and the assertion below reports it.
    const auto start = source.find("#define KOV_SHELL_TEXT_KEYS(X)");
    ASSERT_NE(start, std::string::npos);
    // Collects the macro's whole definition: its first line and each line joined to it by a
    // backslash.
    std::string block;
    for (size_t at = start; at < source.size();) {
        // On a last line without a line break eol is npos, and substr then simply takes the rest
        // of the text.
        const size_t eol = source.find('\n', at);
        const std::string line = source.substr(at, eol - at);
        block += line;
        // The first line that does not end in a backslash is the last of the macro. The npos test
        // has to come before the next step: npos + 1 wraps around to 0 and the scan would start
        // again at the top of the file.
        if (line.empty() || line.back() != '\\' || eol == std::string::npos) break;
        at = eol + 1;
    }
    size_t shell_keys = 0;
    // Each entry of the macro is an X(...) call. The macro's own head ends in "(X)", which does
    // not contain "X(", so it is not taken for an entry.
    for (size_t at = block.find("X("); at != std::string::npos; at = block.find("X(", at + 2)) {
        // Keeps letters, digits and underscores up to the closing bracket and drops blanks, so "X(
        // some_key )" gives "some_key".
        std::string name;
        for (size_t i = at + 2; i < block.size() && block[i] != ')'; ++i)
            if (std::isalnum(static_cast<unsigned char>(block[i])) || block[i] == '_') name += block[i];
        // Brackets with no name in them, or with just the macro's parameter, name no text.
        if (name.empty() || name == "X") continue;
        keys.push_back(name);
        ++shell_keys;
    }
    // Without a lower limit, a change in the macro's layout that defeats the scan would leave the
    // list short and the test would pass unnoticed.
    EXPECT_GT(shell_keys, 20u) << "the text members were not found in game_manager.h";
    for (const auto& k : keys) {
        const auto it = table.find(k);
        // Fatal because the next two lines read through the iterator, which must not be the end of
        // the table.
        ASSERT_NE(it, table.end()) << k << " is missing";
        EXPECT_FALSE(it->second.empty()) << k;
        EXPECT_NE(it->second, "etwas") << k;
    }
    // The font files the texts name are there.
    for (const char* k : {"default_font", "default_font_png", "title_font", "title_font_png",
                          "bold_font_stroke", "bold_font_stroke_png"})
        EXPECT_EQ(s_files->count(table.at(k)), 1u) << k << " names " << table.at(k);
    // Texts the game quotes are used as they stand.
    EXPECT_EQ(table.at("achievements_txt_rank06_name"), "Grand Master");
    // The at() calls in this last part throw on an absent key, so they stand after the loop that
    // has asserted the keys they use.
    EXPECT_EQ(table.at("packs_txt_pack04_name"), "Red Phoenix");
}

// A level file as the level reader takes it, with the checks a campaign level must pass.
struct LevelTile {
    // Positions count in half tiles: a tile covers two units each way. Two tiles of one layer
    // therefore overlap only if they are less than 2 apart in both directions.
    double x, y;
    // Height in the stack, from 0 to 4. Tiles in different layers may cover each other.
    int layer;
    bool special;
};

TEST_F(DataSet, CampaignHasOneHundredTwentyPlayableLevels) {
    pugi::xml_document tiles_doc;
    ASSERT_TRUE(Parse("tiles.xml", tiles_doc));
    // The size of the board in whole tiles, taken from the same file that describes the tile sets,
    // so the limits below follow the data.
    const int columns = tiles_doc.child("layout").attribute("columns").as_int();
    const int rows = tiles_doc.child("layout").attribute("rows").as_int();
    // Starts at 0, so the first pack only needs a level with at least one tile. Each later pack is
    // measured against the one before it.
    int previous_pack_max = 0;
    for (int pack = 1; pack <= 6; ++pack) {
        int pack_max = 0, sum = 0;
        for (int level = 1; level <= 20; ++level) {
            const std::string name = "pk" + std::to_string(pack) + "lv" + std::to_string(level) + ".xml";
            // Adds the file's name to each failure inside this round, including those raised by
            // Parse.
            SCOPED_TRACE(name);
            pugi::xml_document doc;
            ASSERT_TRUE(Parse(name, doc));
            std::vector<LevelTile> tiles;
            int marked = 0;
            for (auto t : doc.child("tiles").children()) {
                const double x = t.attribute("posx").as_double(), y = t.attribute("posy").as_double();
                // Read as double and not as int, so that a fraction such as 3.5 is seen here and
                // not silently cut off.
                EXPECT_EQ(x, std::floor(x));
                EXPECT_EQ(y, std::floor(y));
                // The last column begins at 2 * (columns - 1) because a column is two units wide.
                // With 15 columns x may run from 0 to 28.
                EXPECT_TRUE(x >= 0 && x <= 2 * (columns - 1) && y >= 0 && y <= 2 * (rows - 1))
                    << x << "," << y;
                const int layer = t.attribute("level").as_int();
                EXPECT_TRUE(layer >= 0 && layer < 5);
                // The face is checked only on tiles that carry the fixed attribute. The highest
                // allowed value, 41, is the last of the 42 face cells that
                // TileSetsHaveFullSheetsAndButtons compares.
                if (t.attribute("fixed")) {
                    EXPECT_LE(t.attribute("type").as_int(), 41);
                }
                // Presence of the attribute is what counts, not its value.
                marked += t.attribute("isspecial") ? 1 : 0;
                tiles.push_back({x, y, layer, static_cast<bool>(t.attribute("isspecial"))});
            }
            ASSERT_FALSE(tiles.empty());
            // Tiles are removed two at a time, so an odd number could not leave an empty board.
            EXPECT_EQ(tiles.size() % 2, 0u);
            // Compares each pair of the level once. On the same layer (4, 6) and (5, 6) overlap,
            // since they are 1 apart in x and 0 in y, while (4, 6) and (6, 6) only touch.
            for (size_t i = 0; i < tiles.size(); ++i)
                for (size_t j = i + 1; j < tiles.size(); ++j)
                    EXPECT_FALSE(tiles[i].layer == tiles[j].layer && std::abs(tiles[i].x - tiles[j].x) < 2 &&
                                 std::abs(tiles[i].y - tiles[j].y) < 2)
                        << "tiles overlap at " << tiles[i].x << "," << tiles[i].y;
            // The level may announce at most as many specials as it has marked tiles.
            EXPECT_LE(doc.child("tiles").attribute("specsTotal").as_int(), marked);
            for (const char* task : {"extratask1", "extratask2"}) {
                const auto e = doc.child(task);
                // Extra tasks are optional, so a level without one is not an error.
                if (!e) continue;
                const std::string type = e.attribute("type").value();
                EXPECT_TRUE(type == "time" || type == "moves" || type == "money") << type;
                // A moves task with the value 0 depends on special tiles, so there must be at
                // least one. A missing val reads as 0 and falls under the same rule.
                if (type == "moves" && e.attribute("val").as_int() == 0) {
                    EXPECT_GT(marked, 0) << "moves 0 without specials";
                }
                if (type == "time") {
                    // Read as text, because the digits after the dot are a count below 60 and not
                    // a decimal fraction. "2.05" and "3" pass, "2.5" fails for having one digit
                    // and "2.75" for reaching 60. The length is tested first, so stoi is called
                    // only on two characters.
                    const std::string v = e.attribute("val").value();
                    const auto dot = v.find('.');
                    EXPECT_TRUE(dot == std::string::npos ||
                                (v.size() - dot - 1 == 2 && std::stoi(v.substr(dot + 1)) < 60))
                        << "time " << v;
                }
            }
            pack_max = std::max(pack_max, static_cast<int>(tiles.size()));
            sum += static_cast<int>(tiles.size());
        }
        // Compares the largest level of each pack, not the sum or the average, so single levels of
        // a later pack may well be smaller.
        EXPECT_GT(pack_max, previous_pack_max) << "pack " << pack << " should reach more tiles than the last";
        previous_pack_max = pack_max;
        (void)sum;
    }
}

// The level tool deals every campaign level from several random states and replays each deal to
// an empty board, with the game's own rules.
TEST_F(DataSet, LevelToolPassesEveryCampaignLevel) {
    // The folder and its contents are deleted when this object goes out of scope, after the log
    // has been read.
    const kov_test::TEMP_FOLDER folder("datagen-levels");
    const fs::path& dir = folder.Path();
    std::string files;
    // The campaign files come out of the shared map, possibly from an archive, while the tool
    // takes paths, so they are written to disk first. The stream is a temporary that closes at the
    // end of the statement, so the content is complete before the tool starts.
    auto write = [&](const std::string& name) {
        const Bytes& b = File(name);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    write("tiles.xml");
    for (int pack = 1; pack <= 6; ++pack) {
        for (int level = 1; level <= 20; ++level) {
            const std::string name = "pk" + std::to_string(pack) + "lv" + std::to_string(level) + ".xml";
            write(name);
            // The blank comes before each path, so the list can be appended straight after the
            // --tiles argument in the command.
            files += ' ';
            files += (dir / name).string();
        }
    }
    // Both output streams of the tool go to this file, which lets a failure show the tool's own
    // explanation.
    const fs::path log = dir / "check.txt";
    const std::string cmd =
        std::string(KOV_TEST_BINARY_DIR "/tools/leveltool/leveltool check --states 6 --tiles ") +
        (dir / "tiles.xml").string() + files + " >" + log.string() + " 2>&1";
    // std::system returns a wait status and not the exit code itself, so the check below takes it
    // apart: the tool must have ended normally, and with code 0.
    const int status = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream out;
    out << in.rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out.str();
    int ok = 0;
    // getline moves only the read position. out.str() still gives the whole log for the message
    // below.
    for (std::string line; std::getline(out, line);) ok += line.find(": ok (") != std::string::npos ? 1 : 0;
    // Six packs of 20 levels. The exit code alone would not show that the tool had looked at fewer
    // files than it was given.
    EXPECT_EQ(ok, 120) << out.str();
}

TEST_F(DataSet, TutorialLevelHasTheTilesItPointsAt) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("pk1lv1.xml", doc));
    // Sets, so the checks below ask for different faces: the same flower laid twice counts once.
    std::set<int> flowers, seasons;
    int bonus = 0, special = 0;
    for (auto t : doc.child("tiles").children()) {
        // A missing type reads as 0, which lies outside both ranges. Faces 34 to 37 go to the
        // flowers and 38 to 41 to the seasons, in both cases only for tiles marked as fixed.
        const int face = t.attribute("type").as_int();
        if (t.attribute("fixed") && face >= 34 && face <= 37) flowers.insert(face);
        if (t.attribute("fixed") && face >= 38 && face <= 41) seasons.insert(face);
        bonus += t.attribute("isbonus") ? 1 : 0;
        special += t.attribute("isspecial") ? 1 : 0;
    }
    EXPECT_GE(flowers.size(), 2u);
    EXPECT_GE(seasons.size(), 2u);
    EXPECT_GT(bonus, 0);
    EXPECT_GT(special, 0);
    // Only the presence of the two attributes is required; their values are not looked at.
    EXPECT_TRUE(doc.child("suits").attribute("flowers"));
    EXPECT_TRUE(doc.child("suits").attribute("seasons"));
}

TEST_F(DataSet, TileSetsHaveFullSheetsAndButtons) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("tiles.xml", doc));
    EXPECT_EQ(TopLevel(doc), (std::vector<std::string>{"tiles", "layout"}));
    const auto tiles = doc.child("tiles");
    // Size of a tile's footprint and the shift from one layer to the next. The sheets must fit
    // these numbers, because each cell is compared with them below.
    const int tw = tiles.attribute("sizeX").as_int(), th = tiles.attribute("sizeY").as_int();
    const int ox = tiles.attribute("layer_offsetX").as_int(), oy = tiles.attribute("layer_offsetY").as_int();
    EXPECT_GT(tw, 0);
    EXPECT_GT(th, 0);
    std::set<std::string> names;
    for (auto set : tiles.children("set")) {
        const std::string name = set.attribute("name").value();
        SCOPED_TRACE("tile set " + name);
        names.insert(name);
        // The picture's name serves both as the key of the lookup and as the text in a failure
        // message.
        const Picture sheet = Decode(set.attribute("pic").value(), File(set.attribute("pic").value()));
        // A sheet is a grid of nine columns and six rows. The remainders must be zero before the
        // cell size is worked out, or the cells would drift by a few pixels along the sheet.
        ASSERT_EQ(sheet.w % 9, 0);
        ASSERT_EQ(sheet.h % 6, 0);
        // A cell holds a body drawn at the footprint plus two layer offsets.
        EXPECT_EQ(sheet.w / 9, tw + 2 * ox);
        EXPECT_EQ(sheet.h / 6, th + 2 * oy);
        const int cw = sheet.w / 9, ch = sheet.h / 6;
        // 46 of the 54 cells must be filled. Cells are numbered row by row: cell 20 stands in
        // column 20 % 9 = 2 and row 20 / 9 = 2, both counted from 0.
        for (int cell = 0; cell < 46; ++cell) {
            int ink = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    ink += sheet.Alpha((cell % 9) * cw + x, (cell / 9) * ch + y) > 0 ? 1 : 0;
            // More than a fortieth of the cell's pixels must be at least partly visible, so a few
            // stray dots do not pass for a picture.
            EXPECT_GT(ink, cw * ch / 40) << "cell " << cell << " is empty";
        }
        // Faces differ from each other: no two face cells are the same picture.
        auto cell_pixel = [&](int cell, int x, int y, int k) {
            // Byte k of one pixel (0 to 3: red, green, blue, alpha), addressed by cell and by
            // position within that cell.
            return static_cast<int>(sheet.rgba[static_cast<size_t>(
                (((cell / 9) * ch + y) * sheet.w + (cell % 9) * cw + x) * 4 + k)]);
        };
        // Counts channel values more than 40 apart and stops at the 41st, so clearly different
        // faces are settled after a few rows. The && matters: the counter rises only for values
        // that passed the first test.
        auto differ = [&](int a, int b) {
            int diff = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    for (int k = 0; k < 4; ++k)
                        if (std::abs(cell_pixel(a, x, y, k) - cell_pixel(b, x, y, k)) > 40 && ++diff > 40)
                            return true;
            return false;
        };
        // Each of the 861 pairs of the 42 faces. The cells from 42 on are left out: they must show
        // something but may resemble one another.
        for (int a = 0; a < 42; ++a)
            for (int b = a + 1; b < 42; ++b)
                EXPECT_TRUE(differ(a, b)) << "faces " << a << " and " << b << " look alike";
        const Picture button =
            Decode(set.attribute("options_btn").value(), File(set.attribute("options_btn").value()));
        EXPECT_GT(button.w, 0);
    }
    // Counts distinct names, so a set listed twice does not help to reach three.
    EXPECT_GE(names.size(), 3u);
    EXPECT_EQ(names.count("2"), 1u) << "the profile's default tile set";
    // The montages lie beside the game's data, in the build tree's datagen folder, so they are
    // looked up on disk and not in the shared map.
    const std::string montage = std::string(KOV_TEST_BINARY_DIR) + "/datagen/montage/tileset1.png";
    EXPECT_TRUE(fs::is_regular_file(montage));
}

// Every font the texts name covers every character of the strings, inside its page.
TEST_F(DataSet, FontsCoverEveryCharacterOfTheStrings) {
    pugi::xml_document strings;
    ASSERT_TRUE(Parse("strings.xml", strings));
    const auto table = ReadTable(strings);
    // Code points, not bytes. The strings are UTF-8, while a font names its glyphs by code point.
    std::set<char32_t> needed;
    for (const auto& [key, text] : table) {
        for (size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            // Number of bytes that follow the lead byte: none below 0x80, one below 0xE0, two
            // below 0xF0, otherwise three.
            const int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
            // The lead byte keeps fewer payload bits the longer the sequence is: the mask is 0x1F,
            // 0x0F or 0x07 for one, two or three following bytes.
            char32_t v = n == 0 ? c : (c & (0x3Fu >> n));
            // Each following byte adds six bits. For C3 A9 the lead byte gives 3, and 3 << 6 |
            // 0x29 is 0xE9. The text must hold complete sequences, as the loop reads n bytes
            // ahead.
            for (int k = 1; k <= n; ++k)
                v = (v << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3Fu);
            // Control characters such as line breaks are not drawn and need no glyph.
            if (v >= 32) needed.insert(v);
            i += static_cast<size_t>(n) + 1;
        }
    }
    struct Pair {
        std::string xml, png;
    };
    // The first three pairs are named by the strings table, so a translation can bring its own
    // fonts. The last one has fixed names.
    const Pair fonts[] = {{table.at("default_font"), table.at("default_font_png")},
                          {table.at("title_font"), table.at("title_font_png")},
                          {table.at("bold_font_stroke"), table.at("bold_font_stroke_png")},
                          {"default.fnt", "default.png"}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.xml);
        pugi::xml_document doc;
        ASSERT_TRUE(Parse(f.xml, doc));
        const Picture page = Decode(f.png, File(f.png));
        const auto root = doc.child("font");
        EXPECT_GT(root.child("common").attribute("lineHeight").as_int(), 10);
        std::set<char32_t> have;
        // Takes the first child as it is and then only the siblings named char.
        for (auto c = root.child("chars").first_child(); c; c = c.next_sibling("char")) {
            const int x = c.attribute("x").as_int(), y = c.attribute("y").as_int();
            const int w = c.attribute("width").as_int(), h = c.attribute("height").as_int();
            // The box must not be empty and must end inside the page. This holds for the blank
            // too, so it needs a box of some size although it shows nothing.
            EXPECT_TRUE(w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= page.w && y + h <= page.h)
                << "glyph " << c.attribute("id").value() << " outside its page";
            have.insert(static_cast<char32_t>(c.attribute("id").as_uint()));
        }
        for (char32_t c : needed)
            EXPECT_EQ(have.count(c), 1u) << "no glyph for character " << static_cast<unsigned>(c);
        // Digits are asked for separately, because the strings themselves need not contain all
        // ten.
        for (char32_t c = '0'; c <= '9'; ++c) EXPECT_EQ(have.count(c), 1u) << "digit";
    }
}

// A text box takes only the characters its font has a glyph of some width for, so the fonts of
// the text boxes carry every printable ASCII character, each drawn with a visible face.
TEST_F(DataSet, TextBoxFontsDrawEveryPrintableAsciiCharacter) {
    pugi::xml_document strings;
    ASSERT_TRUE(Parse("strings.xml", strings));
    const auto table = ReadTable(strings);
    // boxes only says in a failure message where the font is used. The other two members name the
    // files.
    struct BoxFont {
        const char* boxes;
        std::string xml, png;
    };
    const BoxFont fonts[] = {
        {"the players' name entry", table.at("default_font"), table.at("default_font_png")},
        {"the level editor's fields", "default.fnt", "default.png"},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(std::string(f.boxes) + ": " + f.xml);
        pugi::xml_document doc;
        ASSERT_TRUE(Parse(f.xml, doc));
        const Picture page = Decode(f.png, File(f.png));
        // The glyph check below indexes the pixels, so a page that did not decode ends the test
        // here.
        ASSERT_FALSE(page.rgba.empty());
        // Nodes are light handles into doc, so the map must not outlive the document. Both belong
        // to the same round of the loop.
        std::map<unsigned, pugi::xml_node> glyphs;
        for (auto c = doc.child("font").child("chars").first_child(); c; c = c.next_sibling("char"))
            glyphs[c.attribute("id").as_uint()] = c;
        // The glyph's face: pixels of its box that are light and mostly opaque.
        auto face_pixels = [&](pugi::xml_node c) {
            const int x0 = c.attribute("x").as_int(), y0 = c.attribute("y").as_int();
            const int w = c.attribute("width").as_int(), h = c.attribute("height").as_int();
            int lit = 0;
            // The ranges are cut to the page, so a box that reaches over the edge does not index
            // outside the pixels. A pixel counts when its alpha is at least 128 and its red at
            // least 160. Red alone stands for lightness here, which leaves out a dark outline
            // around the letter.
            for (int y = std::max(0, y0); y < std::min(page.h, y0 + h); ++y)
                for (int x = std::max(0, x0); x < std::min(page.w, x0 + w); ++x)
                    lit += page.Alpha(x, y) >= 128 &&
                           page.rgba[static_cast<size_t>((y * page.w + x) * 4)] >= 160;
            return lit;
        };
        // The 95 printable ASCII characters, from the blank to the tilde.
        for (unsigned code = 0x20; code <= 0x7E; ++code) {
            const auto it = glyphs.find(code);
            if (it == glyphs.end()) {
                ADD_FAILURE() << "no glyph for '" << static_cast<char>(code) << "' (" << code << ")";
                // A missing glyph is reported and the loop goes on, so one run lists all the gaps
                // of the font. Without the jump the code below would read through an end iterator.
                continue;
            }
            EXPECT_GT(it->second.attribute("width").as_int(), 0) << "'" << static_cast<char>(code) << "'";
            // The blank needs a width, like the others, but is allowed to draw nothing.
            if (code != ' ') {
                EXPECT_GT(face_pixels(it->second), 0) << "'" << static_cast<char>(code) << "' draws nothing";
            }
        }
    }
}

// Pictures the board, HUD and pause menu load by name, with the sizes their code relies on.
TEST_F(DataSet, BoardAndHudPicturesDecodeWithTheirSizes) {
    // A picture and the grid it is cut into. For single pictures the grid is 1 by 1, and the
    // divisions below then hold for whatever size they have.
    struct Want {
        const char* name;
        int frames_x, frames_y;  // the picture is a grid of equal frames
    };
    const Want wants[] = {
        {"Board.png", 1, 1},
        {"board.png", 1, 1},
        {"Bonus_progres.png", 5, 7},
        {"full_bonus_pbar.png", 1, 1},
        {"Slots_back.png", 1, 1},
        {"Left_back.png", 1, 1},
        {"Right_back.png", 1, 1},
        {"Step_back.png", 1, 1},
        {"Money.png", 1, 1},
        {"Multiplier_numbers.png", 20, 1},
        {"Multiplier_numbers_select.png", 20, 1},
        {"mult_back.png", 5, 7},
        {"Bonus_Slot1.png", 1, 1},
        {"Skill_Slot1.png", 1, 1},
        {"Skill3_s.png", 1, 1},
        {"Bonus1_2s.png", 1, 1},
        {"Money_icon.png", 1, 1},
        {"Dark_back.png", 1, 1},
        {"black_mask.png", 1, 1},
        {"Menu_back.png", 1, 1},
        {"loading_back.jpg", 1, 1},
    };
    for (const auto& w : wants) {
        const Picture p = Decode(w.name, File(w.name));
        // Needed beside the remainders, because a width of 0 is divisible by anything and would
        // pass them.
        EXPECT_GT(p.w, 0) << w.name;
        EXPECT_EQ(p.w % w.frames_x, 0) << w.name;
        EXPECT_EQ(p.h % w.frames_y, 0) << w.name;
    }
    // The multiplier digits differ frame by frame, so each multiplier reads differently.
    const Picture digits = Decode("Multiplier_numbers.png", File("Multiplier_numbers.png"));
    // Width of one frame in the strip of 20.
    const int fw = digits.w / 20;
    for (int a = 0; a < 20; ++a) {
        int diff = 0;
        // Each frame is compared with the next one and the last with the first. Only the alpha is
        // used, so the frames must differ in shape and not just in colour.
        const int b = (a + 1) % 20;
        for (int y = 0; y < digits.h; ++y)
            for (int x = 0; x < fw; ++x)
                diff += std::abs(digits.Alpha(a * fw + x, y) - digits.Alpha(b * fw + x, y)) > 60;
        // More than ten pixels of the two frames must differ by over 60 in alpha.
        EXPECT_GT(diff, 10) << "digit frames " << a << " and " << b;
    }
    // The room pictures fill the whole 1024 x 768 screen, so their size is fixed exactly, where
    // the list above asks only for frames that divide evenly.
    for (const char* room : {"Lotus_room.jpg", "Crane_room2.jpg", "Bamboo_room3.jpg", "Phoenix_room.jpg",
                             "CherryTree_room.jpg", "Dragon_room6.jpg"}) {
        const Picture p = Decode(room, File(room));
        EXPECT_EQ(p.w, 1024) << room;
        EXPECT_EQ(p.h, 768) << room;
    }
    for (const char* m : {"hud.png", "play.png", "levels.png"})
        EXPECT_TRUE(fs::is_regular_file(std::string(KOV_TEST_BINARY_DIR) + "/datagen/montage/" + m)) << m;
}

// Every button is a strip of five equal frames: normal, hover, pressed, selected, disabled.
TEST_F(DataSet, ButtonStripsHaveFiveDifferentFrames) {
    for (const char* name : {"GUI_menu_button.png", "MainMenu.png", "Options.png", "Replay.png",
                             "Tutorials.png", "Skill_01_small.png", "Bonus_01_small.png", "save_btn.png",
                             "BTN_load.png", "BTN_clear.png", "lvl_up.png", "lvl_dwn.png"}) {
        SCOPED_TRACE(name);
        const Picture p = Decode(name, File(name));
        // Fatal, because the frames are cut at p.w / 5 and a remainder would shift each later
        // frame against the first.
        ASSERT_EQ(p.w % 5, 0);
        const int fw = p.w / 5;
        for (int a = 0; a < 5; ++a) {
            // Each of the ten pairs is compared, so two states that look the same are found even
            // when they are not neighbours.
            for (int b = a + 1; b < 5; ++b) {
                int diff = 0;
                for (int y = 0; y < p.h; ++y)
                    for (int x = 0; x < fw; ++x)
                        for (int k = 0; k < 4; ++k) {
                            // Both indices address the same place within a frame; only the frame's
                            // left edge, a * fw or b * fw, differs.
                            const auto i = static_cast<size_t>((y * p.w + a * fw + x) * 4 + k);
                            const auto j = static_cast<size_t>((y * p.w + b * fw + x) * 4 + k);
                            diff += std::abs(p.rgba[i] - p.rgba[j]) > 12 ? 1 : 0;
                        }
                // The count runs over channel values, up to four per pixel, while the limit is a
                // twentieth of the pixels. For a frame of 100 x 40 more than 200 of its 16,000
                // values must differ.
                EXPECT_GT(diff, fw * p.h / 20) << "frames " << a << " and " << b << " look alike";
            }
        }
    }
}

// The shell's screens find their pictures by name; each decodes, and the buttons among them are
// five-frame strips.
// A picture shows something and is no flat stand-in: a share of its pixels is visible, and they are
// not all one colour at full strength (a glow of one colour fading out is fine).
bool IsBlank(const Picture& p) {
    // lit counts the pixels that can be seen, with an alpha of 32 or more; solid counts those
    // among them that are nearly opaque, with an alpha above 224.
    size_t lit = 0, solid = 0;
    std::set<unsigned> colours;
    // The condition is written as i + 3 < size so that it also holds for an empty vector, where a
    // subtraction from the size would wrap around.
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
        if (p.rgba[i + 3] < 32) continue;
        ++lit;
        if (p.rgba[i + 3] > 224) ++solid;
        // It only matters whether there is more than one colour, so the set stops growing at two.
        // Each channel is cut to its upper four bits, so slight shades count as equal: 0x41 and
        // 0x4F both become 4.
        if (colours.size() < 2)
            colours.insert(static_cast<unsigned>(p.rgba[i] >> 4) << 8 | static_cast<unsigned>(p.rgba[i + 1] >> 4) << 4 |
                           static_cast<unsigned>(p.rgba[i + 2] >> 4));
    }
    // Flat means one colour with at least nine tenths of the visible pixels nearly opaque. A glow
    // of one colour has many half-transparent pixels and so does not count as flat.
    const bool flat = colours.size() < 2 && solid * 10 >= lit * 9;
    // Too little to see means under one per cent of the area: a picture of 200 x 100 needs at
    // least 200 visible pixels. A picture that failed to decode has no visible pixels and is blank
    // as well.
    return p.w == 0 || lit * 100 < static_cast<size_t>(p.w) * static_cast<size_t>(p.h) || flat;
}

TEST_F(DataSet, ScreenPicturesAreThere) {
    const char* pictures[] = {"1_back.png",
                              "2_back.png",
                              "3_back.png",
                              "4_back.png",
                              "5_back.png",
                              "6_back.png",
                              "ChangePlayerScreenTitle_back.png",
                              "ChangePlayerScreenTitle_select.png",
                              "Credits_back.png",
                              "Cursor.png",
                              "Exp_back.png",
                              "flash.png",
                              "Experience_back.png",
                              "Experience_color.png",
                              "FinishPanel_back.png",
                              "Glow.png",
                              "Levels_button_glow.png",
                              "Lock.png",
                              "Lock_flash.png",
                              "MainMenu_ButtonBack.png",
                              "MainMenu_UpLayer.png",
                              "MainMenu_back.png",
                              "Message_back.png",
                              "Money_back.png",
                              "Multiplier_green.png",
                              "OptionsPanel_back.png",
                              "Pack_button_glow.png",
                              "Runner_button.png",
                              "Special_icon.png",
                              "Step_icon.png",
                              "Time_icon.png",
                              "TitleScreenButtun_back.png",
                              "arrow_tutorial.png",
                              "concealed.png",
                              "golden_stripe.png",
                              "header.png",
                              "logo.png",
                              "pazz.png",
                              "pcbtn_flash.png",
                              "shelf.png",
                              "sound_slider.png",
                              "star_active_passive.png",
                              "textbox.png",
                              "title_top.png",
                              "title_screen.jpg",
                              "screen_back.jpg",
                              "Comic1.png",
                              "Comic2.png",
                              "Comic3.png",
                              "Comic1-2.jpg",
                              "Comic_finish.jpg"};
    // The decoder and IsBlank work together here: a missing or broken file fails its own check and
    // is then also reported as blank.
    for (const char* name : pictures) EXPECT_FALSE(IsBlank(Decode(name, File(name)))) << name;
    const char* buttons[] = {"Back_button.png",
                             "Credits_button.png",
                             "DeleteButton_smoll.png",
                             "Delete_middle.png",
                             "LeftPoint_smoll.png",
                             "RightPoint_smoll.png",
                             "Levels_button.png",
                             "Ok_middle.png",
                             "Options_button.png",
                             "Pack_button.png",
                             "PlayButton.png",
                             "PlusButton_smoll.png",
                             "PlyersButton.png",
                             "QuitButtin.png",
                             "nextbtn.png",
                             "MainMenu_CareerButton.png",
                             "MainMenu_HelpButton.png",
                             "MainMenu_OptionsButton.png",
                             "MainMenu_TrophiesButton.png"};
    for (const char* name : buttons) {
        const Picture p = Decode(name, File(name));
        // A width of 0 would pass this remainder; the blank check on the next line catches it.
        EXPECT_EQ(p.w % 5, 0) << name;
        EXPECT_FALSE(IsBlank(p)) << name;
    }
    // Two-frame pictures: the rank plate, the stars, the slider track.
    for (const char* name : {"Exp_back.png", "star_active_passive.png", "sound_slider.png"})
        EXPECT_EQ(Decode(name, File(name)).w % 2, 0) << name;
}

// Every text colour is readable on the pictures it is printed on: a contrast ratio of 4.5 : 1 or more
// against the picture's mean colour, taken over the dark screen layer that lies behind every panel.
double Luminance(double r, double g, double b) {
    // Undoes the sRGB curve, so that the weights below are applied to linear light. Channels are
    // expected between 0 and 1.
    auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The relative luminance used for contrast ratios. The weights add up to 1, so black gives 0
    // and white gives 1, and green counts the most.
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

TEST_F(DataSet, TextColoursStandOutFromTheirPanels) {
    pugi::xml_document consts;
    ASSERT_TRUE(Parse("consts.xml", consts));
    const auto colours = consts.child("mahjong_consts").child("colors");
    // Looks a text colour up by its key in consts.xml and turns it into a luminance. The alpha
    // digits are ignored, so the text is judged as if it were opaque.
    auto colour = [&](const char* key) {
        const std::string v = colours.child(key).attribute("value").value();
        EXPECT_FALSE(v.empty()) << key;
        const unsigned long argb = std::strtoul(v.c_str(), nullptr, 16);
        return Luminance(static_cast<double>((argb >> 16) & 255) / 255, static_cast<double>((argb >> 8) & 255) / 255,
                         static_cast<double>(argb & 255) / 255);
    };
    // The mean colour of a picture's visible part (or of one frame of a strip), over black.
    auto mean = [&](const char* name, int frames, int frame, double from, double to, double inset) {
        const Picture p = Decode(name, File(name));
        double r = 0, g = 0, b = 0, n = 0;
        // The margin is cut from the left and the right of one frame. At a frame width of 200 and
        // an inset of 0.2 that is 40 pixels each, which leaves the middle 120 columns.
        const int fw = p.w / frames, margin = static_cast<int>(inset * fw);
        for (int y = static_cast<int>(from * p.h); y < static_cast<int>(to * p.h); ++y)
            for (int x = frame * fw + margin; x < (frame + 1) * fw - margin; ++x) {
                const auto i = static_cast<size_t>((y * p.w + x) * 4);
                const double a = p.rgba[i + 3] / 255.0;
                // Pixels that are mostly transparent lie outside the panel's shape and would pull
                // the mean towards black.
                if (a < 0.5) continue;
                // Multiplying by the alpha is the result of laying the pixel over black: a white
                // pixel with an alpha of 0.6 counts as 0.6.
                r += p.rgba[i] / 255.0 * a;
                g += p.rgba[i + 1] / 255.0 * a;
                b += p.rgba[i + 2] / 255.0 * a;
                n += 1;
            }
        // With no visible pixel in the area the ground is taken as black, and this also keeps the
        // division away from 0. The mean is formed on the stored channel values first and turned
        // into a luminance afterwards.
        return n == 0 ? 0.0 : Luminance(r / n, g / n, b / n);
    };
    // One place where text is printed: the picture, which frame of its strip, the colour keys used
    // there, and the part of the picture that lies behind the text. The defaults take in the whole
    // picture.
    struct Use {
        const char* picture;
        int frames, frame;
        std::vector<const char*> colours;
        double from = 0, to = 1;  // the rows of the text, as shares of the height
        double inset = 0;         // the share of the width left out on either side
    };
    const std::vector<Use> uses = {
        {"Message_back.png", 1, 0, {"color_black_txt"}},
        {"textbox.png", 1, 0, {"player_name"}},
        {"OptionsPanel_back.png", 1, 0, {"color_black_txt", "color_WindiwsNameTxtboxName", "color_Options_TypesBones", "title"}},
        {"Credits_back.png", 1, 0, {"color_black_txt", "color_WindiwsNameTxtboxName", "help", "credits_txt", "title"}},
        {"FinishPanel_back.png", 1, 0, {"color_black_txt", "color_WindiwsNameTxtboxName", "color_TrophiesNameDescription"}},
        {"ChangePlayerScreenTitle_back.png", 1, 0, {"color_black_txt", "color_WindiwsNameTxtboxName", "title"}},
        {"TitleScreenButtun_back.png", 1, 0, {"title", "player_name"}},
        {"Exp_back.png", 2, 0, {"color_black_txt"}},
        {"Exp_back.png", 2, 1, {"color_black_txt"}},
        {"Money_back.png", 1, 0, {"color_LeftPanel_Money", "title"}},
        {"MainMenu_back.png", 1, 0, {"color_LeftPanel_CurentRanck"}},
        {"Experience_back.png", 1, 0, {"color_LeftPanel_CurentRanck"}},
        // A caption lies on the middle of its button's face.
        {"MainMenu_CareerButton.png", 5, 0, {"color_LeftPanel_Btns"}, 0.25, 0.75, 0.2},
        {"MainMenu_CareerButton.png", 5, 1, {"color_LeftPanel_Btns"}, 0.25, 0.75, 0.2},
        {"MainMenu_CareerButton.png", 5, 3, {"color_LeftPanel_Btns"}, 0.25, 0.75, 0.2},
        {"MainMenu_CareerButton.png", 5, 2, {"color_LeftPanel_Btns"}, 0.25, 0.75, 0.2},
        {"MainMenu_TrophiesButton.png", 5, 1, {"color_LeftPanel_Btns"}, 0.25, 0.75, 0.2},
        {"Credits_button.png", 5, 0, {"color_LeftPanel_Btns"}, 0.25, 0.75, 0.2},
        {"PlayButton.png", 5, 1, {"color_LeftPanel_Btns", "player_name"}, 0.25, 0.75, 0.2},
        // The title's buttons print their captions in the default colour, lit or pressed alike.
        {"PlayButton.png", 5, 0, {"default"}, 0.25, 0.75, 0.2},
        {"PlayButton.png", 5, 2, {"default"}, 0.25, 0.75, 0.2},
        {"PlyersButton.png", 5, 0, {"default"}, 0.25, 0.75, 0.2},
        {"PlyersButton.png", 5, 1, {"default"}, 0.25, 0.75, 0.2},
        {"PlyersButton.png", 5, 2, {"default"}, 0.25, 0.75, 0.2},
        {"screen_back.jpg", 1, 0, {"color_TrophiesNameDescription", "color_Trophies_PageNumber", "title"}},
    };
    // A copy that can grow: the six pack pictures share one setting and are added in a loop.
    std::vector<Use> all = uses;
    // Only the lowest part of these pictures lies behind the name. With a height of 200, the rows
    // 154 to 199 are averaged.
    for (const char* pack : {"1_back.png", "2_back.png", "3_back.png", "4_back.png", "5_back.png", "6_back.png"})
        all.push_back({pack, 1, 0, {"color_Packs_UnlockedPacks"}, 0.77, 1.0, 0.0});  // the name's band
    for (const auto& u : all) {
        const double under = mean(u.picture, u.frames, u.frame, u.from, u.to, u.inset);
        for (const char* key : u.colours) {
            const double text = colour(key);
            // The lighter value goes on top, so the order of text and ground does not matter. The
            // 0.05 also keeps the divisor above 0. Black on white gives 1.05 / 0.05 = 21, the
            // highest possible ratio, and equal colours give 1.
            const double ratio = (std::max(text, under) + 0.05) / (std::min(text, under) + 0.05);
            EXPECT_GE(ratio, 4.5) << key << " on " << u.picture << " frame " << u.frame;
        }
    }
}

// trophies.xml describes the 26 trophies; each has a picture, a title and a text that says what earns
// it, in the numbers the trophy checks use.
TEST_F(DataSet, TrophiesHavePicturesAndTrueTexts) {
    pugi::xml_document trophies, strings, player;
    ASSERT_TRUE(Parse("trophies.xml", trophies));
    ASSERT_TRUE(Parse("strings.xml", strings));
    ASSERT_TRUE(Parse("default_player.xml", player));
    const auto table = ReadTable(strings);
    // The ranks the packs ask for, in the order of the file. The texts of five trophies are
    // checked against them, so a changed rank in the player template has to be followed in the
    // trophy texts.
    std::vector<std::string> pack_ranks;
    for (auto p : player.child("packs").children("pack")) pack_ranks.push_back(p.attribute("rank").value());
    // The loop below reads up to index 5, so the number of packs is settled first.
    ASSERT_EQ(pack_ranks.size(), 6u);
    // What the text of each id must name: the threshold of its condition.
    std::map<int, std::string> must = {{1, "100,000"}, {2, "500,000"}, {3, "1,000,000"}, {15, "1,000"},
                                       {16, "5,000"},   {17, "10,000"},  {18, "50"},        {19, "100"},
                                       {20, "250"},     {21, "x5"},      {22, "x10"},       {23, "x15"},
                                       {24, "30"},      {25, "60"},      {26, "120"}};
    // Trophies 4 to 8 belong to the ranks of packs two to six: i = 0 sets must[4] from
    // pack_ranks[1]. The rank of the first pack is passed over.
    for (int i = 0; i < 5; ++i) must[4 + i] = pack_ranks[static_cast<size_t>(i + 1)];
    // Trophies 9 to 14 must name their pack in exactly these words, from "20 of pack 1" to "20 of
    // pack 6". With the lists above, each id from 1 to 26 has a text to match.
    for (int i = 0; i < 6; ++i) must[9 + i] = "20 of pack " + std::to_string(i + 1);
    std::set<int> ids;
    std::set<std::string> pictures, titles;
    // The trophies stand at the top of the document without an element around them, so the walk
    // goes over the document's own children and skips nodes that are not elements.
    for (auto t = trophies.first_child(); t; t = t.next_sibling()) {
        if (t.type() != pugi::node_element) continue;
        EXPECT_STREQ(t.name(), "trophy");
        const int id = t.attribute("id").as_int();
        SCOPED_TRACE("trophy " + std::to_string(id));
        EXPECT_TRUE(ids.insert(id).second) << "id twice";
        // The attribute has to be there, but it may be empty.
        EXPECT_TRUE(t.attribute("gc_id")) << "no service id";
        const std::string pic = t.attribute("pic").value();
        EXPECT_TRUE(pictures.insert(pic).second) << pic << " serves two trophies";
        const Picture p = Decode(pic, File(pic));
        EXPECT_FALSE(IsBlank(p)) << pic;
        // The attributes title and text hold keys of the strings table and not the words
        // themselves.
        const auto title = table.find(t.attribute("title").value());
        const auto text = table.find(t.attribute("text").value());
        // Both lookups must succeed before the iterators are read below.
        ASSERT_NE(title, table.end()) << t.attribute("title").value();
        ASSERT_NE(text, table.end()) << t.attribute("text").value();
        EXPECT_FALSE(title->second.empty());
        // Compares the words shown to the player, so two different keys with the same title fail
        // as well.
        EXPECT_TRUE(titles.insert(title->second).second) << title->second << " names two trophies";
        // An id outside the list has no expected text, and indexing the map with it would add an
        // empty one that matches everything. The comparison of the ids after the loop reports such
        // an id.
        if (must.count(id) != 0) {
            EXPECT_NE(text->second.find(must[id]), std::string::npos) << text->second;
        }
    }
    std::set<int> want;
    for (int id = 1; id <= 26; ++id) want.insert(id);
    // Comparing whole sets finds a missing trophy as well as one with an unexpected id.
    EXPECT_EQ(ids, want);
    const Picture concealed = Decode("concealed.png", File("concealed.png"));
    EXPECT_FALSE(IsBlank(concealed));
    for (const char* m : {"trophies.png", "shell.png"})
        EXPECT_TRUE(fs::is_regular_file(std::string(KOV_TEST_BINARY_DIR) + "/datagen/montage/" + m)) << m;
}

// The loading screen shows its splashes in turn: each is a whole-screen picture in a plain file below
// the start folder, as the loading screen reads it.
TEST_F(DataSet, LoadingScreenHasSplashesThatShow) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("loading_screen.xml", doc));
    // The root is taken by position, so its name is not part of the check.
    const auto root = doc.first_child();
    EXPECT_GT(root.attribute("time_per_splash").as_float(), 0.0f);
    int count = 0;
    for (auto s : root.child("splashes").children()) {
        // The path is relative to the app folder, not to Resources, and the file is read straight
        // from disk, so the check follows the path given in the XML and not a bare name in the
        // shared map.
        const fs::path file = fs::path(KOV_TEST_BINARY_DIR) / "app" / s.attribute("param").value();
        SCOPED_TRACE(file.string());
        // Fatal, because the pictures of a missing file could not be measured anyway. The trace
        // above gives the full path.
        ASSERT_TRUE(fs::is_regular_file(file));
        const Picture p = Decode(file.string(), ReadWhole(file));
        EXPECT_EQ(p.w, 1024);
        EXPECT_EQ(p.h, 768);
        EXPECT_FALSE(IsBlank(p));
        ++count;
    }
    // An empty list would skip every check in the loop, so at least one splash is asked for.
    EXPECT_GE(count, 1) << "no splash";
}

// The levels screen's pictures: one per level in the archive of its pack.
TEST(DataSetLevelPictures, EveryLevelHasItsPicture) {
    // This suite does not use the DataSet fixture. It opens one archive per pack into a map of its
    // own, because the names 1.png to 20.png come again in each pack.
    for (int pack = 1; pack <= 6; ++pack) {
        const fs::path path = kResources / ("data/bgnd/" + std::to_string(pack));
        std::multimap<std::string, Entry> files;
        std::vector<std::string> problems;
        ReadArchive(path, path.string(), files, problems);
        for (const auto& p : problems) ADD_FAILURE() << p;
        for (int level = 1; level <= 20; ++level) {
            const auto it = files.find(std::to_string(level) + ".png");
            // Ends the test at the first missing picture, since the next line reads through the
            // iterator.
            ASSERT_NE(it, files.end()) << "pack " << pack << " level " << level;
            EXPECT_GT(Decode(it->first, it->second.data).w, 0);
        }
    }
}

// A level card holds its level's picture, and is narrow enough that page 1's third column, slid
// half a screen to the left while page 2 shows (its centre at -512 + 440 = -72), leaves the screen
// whole instead of reaching into it under the left panel.
TEST_F(DataSet, LevelCardsHoldTheirPicturesAndLeaveTheScreenWholeOnTheOtherPage) {
    const Picture card = Decode("Levels_button.png", File("Levels_button.png"));
    ASSERT_EQ(card.w % 5, 0);
    // The file is a button strip, so the card on the screen is a fifth of its width.
    const int card_w = card.w / 5;
    // The card's right edge is its centre plus half its width, and it must not pass x = 0. From a
    // centre of -72 this allows a card of up to 144 pixels.
    EXPECT_LE(-72.0 + card_w / 2.0, 0.0) << "a card " << card_w << " wide";
    for (int pack = 1; pack <= 6; ++pack) {
        const fs::path path = kResources / ("data/bgnd/" + std::to_string(pack));
        std::multimap<std::string, Entry> files;
        // Filled by ReadArchive but not reported here; EveryLevelHasItsPicture opens the same
        // archives and turns each problem into a failure.
        std::vector<std::string> problems;
        ReadArchive(path, path.string(), files, problems);
        for (const auto& [name, entry] : files) {
            const Picture level = Decode(name, entry.data);
            // The picture may be as large as the card but not larger, as it would stick out over
            // the card's edge.
            EXPECT_LE(level.w, card_w) << "pack " << pack << " " << name;
            EXPECT_LE(level.h, card.h) << "pack " << pack << " " << name;
        }
    }
}

// Decodes an Ogg Vorbis file the way the sound streams do; gives seconds and peak level.
struct Sound {
    // Both values stay 0 when the file cannot be opened, which fails the lower limits in the sound
    // and music tests.
    double seconds = 0;
    // The largest absolute sample of any channel, from 0 for silence to 1 for a sample of -32768.
    double peak = 0;
};

Sound DecodeOgg(const std::string& name, const Bytes& b) {
    // Lets the Vorbis library read from memory as if from a file. It borrows the bytes, which must
    // stay alive until ov_clear, and keeps the read position.
    struct Reader {
        const Bytes* data;
        size_t pos = 0;
    } reader{&b};
    // Starts with empty callbacks and sets three of them. There is no close function, because the
    // bytes belong to the caller and nothing has to be closed.
    ov_callbacks cb{};
    // Behaves like fread: it copies at most what is left, moves the position and returns the
    // number of items. At the end of the data it returns 0, which the library takes as the end of
    // the file.
    cb.read_func = [](void* ptr, size_t size, size_t n, void* src) -> size_t {
        auto* r = static_cast<Reader*>(src);
        const size_t want = std::min(size * n, r->data->size() - r->pos);
        std::memcpy(ptr, r->data->data() + r->pos, want);
        r->pos += want;
        return size == 0 ? 0 : want / size;
    };
    // Behaves like fseek, with offsets from the start, the current position or the end. The
    // library seeks to find its way through the file when it is opened.
    cb.seek_func = [](void* src, ogg_int64_t off, int whence) -> int {
        auto* r = static_cast<Reader*>(src);
        const auto base = whence == SEEK_SET   ? 0
                          : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->pos)
                                               : static_cast<ogg_int64_t>(r->data->size());
        // A target outside the data is refused and the position stays as it was. The end itself is
        // allowed, so that the library can ask for the length by seeking there. This bound also
        // keeps the subtraction in read_func from going below 0.
        if (base + off < 0 || base + off > static_cast<ogg_int64_t>(r->data->size())) return -1;
        r->pos = static_cast<size_t>(base + off);
        return 0;
    };
    cb.tell_func = [](void* src) -> long { return static_cast<long>(static_cast<Reader*>(src)->pos); };
    OggVorbis_File vf;
    Sound out;
    // When opening fails there is no decoder state to release, so the function returns without
    // calling ov_clear.
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, cb) != 0) {
        ADD_FAILURE() << name << " is not Ogg Vorbis";
        return out;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    char pcm[8192];
    int section = 0;
    long total = 0;
    for (;;) {
        // The arguments ask for little-endian, 16-bit, signed samples. A call may return fewer
        // bytes than the buffer holds, so only n counts.
        const long n = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &section);
        // A negative result is an error in the stream. It is reported and ends the loop, and the
        // length is then worked out from what was decoded so far.
        if (n < 0) {
            ADD_FAILURE() << name << " has a decoding error";
            break;
        }
        if (n == 0) break;
        for (long i = 0; i + 1 < n; i += 2) {
            int16_t v;
            // The bytes are copied into the number, so the char buffer is not read through a
            // pointer of another type.
            std::memcpy(&v, pcm + i, 2);
            out.peak = std::max(out.peak, std::abs(static_cast<double>(v)) / 32768.0);
        }
        // Two bytes make one sample, and the samples of all channels are counted together.
        total += n / 2;
    }
    // 176,400 samples in two channels at a rate of 44,100 make 2 seconds. This has to happen
    // before ov_clear, because info points into the decoder's own data.
    out.seconds = static_cast<double>(total) / info->channels / static_cast<double>(info->rate);
    ov_clear(&vf);
    return out;
}

TEST_F(DataSet, SoundEffectsAreShortAndAudible) {
    for (const char* name :
         {"button_click.ogg", "button_play_click.ogg", "button_level_click.ogg", "button_pack_click.ogg",
          "error.ogg", "trophie.ogg", "inc_multiplier.ogg", "bonus_ready.ogg", "use_bonus_shuffle.ogg",
          "tile_collapse.ogg", "tile_select.ogg", "level_normal.ogg", "level_good.ogg", "level_excellent.ogg",
          "pack_lock_broken.ogg", "money.ogg"}) {
        // A file that does not decode gives zeros, so it fails the length and loudness checks in
        // addition to the decoder's own report.
        const Sound s = DecodeOgg(name, File(name));
        EXPECT_GT(s.seconds, 0.03) << name;
        EXPECT_LT(s.seconds, 3.0) << name;
        // The effects must reach a higher peak than the 0.2 asked of the music tracks.
        EXPECT_GT(s.peak, 0.3) << name << " is too quiet";
    }
}

TEST_F(DataSet, MusicTracksPlayForAMinuteOrMore) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("music.xml", doc));
    const auto first = doc.child("MUSIC").child("first_track");
    ASSERT_TRUE(first);
    int tracks = 0;
    // Begins at first_track and takes the siblings after it whatever they are called, so each of
    // them needs a file attribute that names a track.
    for (auto t = first; t; t = t.next_sibling()) {
        const std::string file = t.attribute("file").value();
        // The whole track is decoded, not just its header, so damage in the middle is found and
        // the length is the one that was really decoded.
        const Sound s = DecodeOgg(file, File(file));
        EXPECT_GE(s.seconds, 60.0) << file;
        EXPECT_GT(s.peak, 0.2) << file;
        ++tracks;
    }
    EXPECT_GE(tracks, 3);
}

TEST_F(DataSet, ParticleGroupsNameDescriptionsWithTextures) {
    pugi::xml_document doc;
    ASSERT_TRUE(Parse("particles.xml", doc));
    for (const char* group : {"TITLE_PARTICLES", "END_COMICS_PARTICLES"}) {
        const auto g = doc.child(group);
        // An empty group would pass the loop below without a single check.
        ASSERT_TRUE(g.first_child()) << group;
        for (auto e : g.children()) {
            pugi::xml_document desc;
            // The description is looked up by bare name like other data files, so it has to lie in
            // one of the mounts and exist exactly once.
            ASSERT_TRUE(Parse(e.attribute("file").value(), desc));
            const auto p = desc.child("particles");
            const std::string texture = p.attribute("texture").value();
            ASSERT_FALSE(texture.empty());
            // The texture comes from the same shared map. A width above 0 shows that it was found
            // and decoded.
            EXPECT_GT(Decode(texture, File(texture)).w, 0);
            // Missing values read as 0, so these two comparisons also require that the frequency
            // attribute and the text of the lifetime element are present.
            EXPECT_GT(p.attribute("frequency").as_double(), 0);
            EXPECT_GT(p.child("lifetime").text().as_double(), 0);
        }
    }
}

}  // namespace
