// leveltool: a developer's tool over level files, with the game's own deal, free test and matching.
//   leveltool check [--tiles tiles.xml] [--states N] FILE...
//   leveltool deal [--tiles tiles.xml] FILE [--state N] [-o OUT]
//   leveltool solve [--tiles tiles.xml] FILE

#include "core/board.h"
#include "core/deal_check.h"
#include "core/level_file.h"

#include <kov/random.h>

#include <pugixml.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct OPTIONS {
    std::string command;
    std::vector<std::string> files;
    std::string tiles;
    std::string out;
    KOV::u32 state = 0;
    int states = 8;
};

// Returning the status lets a caller write return Usage(). The exit codes are 2 for a wrong
// command line, 1 for a file or level that failed, and 0 for success.
int Usage() {
    std::fprintf(stderr,
                 "usage: leveltool check [--tiles tiles.xml] [--states N] FILE...\n"
                 "       leveltool deal [--tiles tiles.xml] FILE [--state N] [-o OUT]\n"
                 "       leveltool solve [--tiles tiles.xml] FILE\n");
    return 2;
}

// Takes the text only if all of it is one decimal number within low to high: "12x" stops at the x
// and is refused, and empty text is caught by end == text. On failure out keeps its old value.
bool ParseNumber(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise make a
    // good number fail.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || !end || *end || end == text || v < low || v > high) return false;
    out = v;
    return true;
}

bool ParseOptions(int argc, char** argv, OPTIONS& o) {
    if (argc < 2) return false;
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        long long n = 0;
        // An option that needs a value is refused when it comes last, which keeps every ++i below
        // inside argv.
        if ((a == "--tiles" || a == "-o" || a == "--state" || a == "--states") && i + 1 >= argc) return false;
        if (a == "--tiles") {
            o.tiles = argv[++i];
        } else if (a == "-o") {
            o.out = argv[++i];
        } else if (a == "--state") {
            // The range is that of an unsigned 32-bit state. Parsing into a long long lets
            // 4294967295 through whole before the cast.
            if (!ParseNumber(argv[++i], 0, 0xFFFFFFFFll, n)) return false;
            o.state = static_cast<KOV::u32>(n);
        } else if (a == "--states") {
            if (!ParseNumber(argv[++i], 1, 10000, n)) return false;
            o.states = static_cast<int>(n);
        } else if (!a.empty() && a[0] == '-') {
            // Unknown options are refused, not taken as files, so a file whose name starts with a
            // dash has to be given as ./-name.
            return false;
        } else {
            o.files.push_back(a);
        }
    }
    return !o.files.empty();
}

bool LoadGeometry(const std::string& path) {
    // The defaults are applied first and stand when no tile sets file is given. This has to run
    // before a level is loaded, as positions are scaled by the tile size.
    ApplyTileGeometry(DEFAULT_TILE_WIDTH, DEFAULT_TILE_HEIGHT, 0, 0, 0, 0);
    if (path.empty()) return true;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) {
        std::fprintf(stderr, "%s: cannot read the tile sets\n", path.c_str());
        return false;
    }
    const pugi::xml_node t = doc.child("tiles");
    // pugixml reads a missing element or attribute as 0, so only a file that cannot be loaded is
    // reported as an error here.
    ApplyTileGeometry(t.attribute("sizeX").as_int(), t.attribute("sizeY").as_int(),
                      t.attribute("layer_offsetX").as_int(), t.attribute("layer_offsetY").as_int(),
                      doc.child("layout").attribute("columns").as_int(),
                      doc.child("layout").attribute("rows").as_int());
    return true;
}

// One level read into a bare board of the game (origin 0, so positions are half tiles times the size).
struct LOADED {
    // Kept after loading because Deal copies the task elements from it into the level it writes.
    pugi::xml_document doc;
    LEVEL_FILE level;
    MAHJONG_BOARD board;
};

bool Load(const std::string& path, LOADED& l) {
    // As the game does, a file far larger than any level is refused before it is read.
    std::error_code size_error;
    // With the error_code form a missing file does not throw. The size test is then skipped and
    // load_file below reports the problem.
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    if (!size_error && size > LEVEL_MAX_FILE_BYTES) {
        std::printf("%s: the file holds %ju bytes, more than the %ju a level may hold\n", path.c_str(), size,
                    static_cast<std::uintmax_t>(LEVEL_MAX_FILE_BYTES));
        return false;
    }
    const pugi::xml_parse_result parsed = l.doc.load_file(path.c_str());
    if (!parsed) {
        std::printf("%s: not a level file: %s\n", path.c_str(), parsed.description());
        return false;
    }
    std::string error;
    if (!ParseLevelDocument(l.doc, l.level, error)) {
        std::printf("%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return l.board.ReadLevelFrom(l.doc, path);
}

// Turns a board position back into the file's half-tile units: with a tile width of 40, an x of 60
// gives 60 / 20 = 3. The %g prints whole numbers without decimals, as in "(3 2 0)".
std::string Where(const CHIP& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g %g %d)",
                  static_cast<double>(c.m_x / static_cast<f32>(g_tile_width / 2)),
                  static_cast<double>(c.m_y / static_cast<f32>(g_tile_height / 2)), c.m_layer);
    return buf;
}

// Faults no deal can mend, refused by check and deal alike: the shape the game refuses to play (an
// odd count leaves a tile without a partner, overlapping tiles stand where no player can take
// both), and a level cannot keep more special tiles than it marks (nor fewer than none).
int LayoutFaults(const std::string& path, const LOADED& l) {
    int faults = 0;
    ForEachShapeFault(l.level, [&](const LEVEL_REFUSAL& fault) {
        std::printf("%s: %s\n", path.c_str(), fault.text.c_str());
        ++faults;
        return true;
    });
    const auto& tiles = l.level.tiles;
    int marked = 0;
    for (const LEVEL_TILE& t : tiles) marked += t.special;
    // Marking more tiles than specsTotal is accepted: a total of 2 with 3 marked passes, while 3
    // with 2 marked is a fault.
    if (l.level.specs_total > marked || l.level.specs_total < 0) {
        std::printf("%s: specsTotal %d but %d tiles are marked special\n", path.c_str(), l.level.specs_total,
                    marked);
        ++faults;
    }
    return faults;
}

// The layout's faults, then the level's own: fewer than two tasks. The tasks are only copied by a
// deal, so that one alone does not stop it.
int CheckShape(const std::string& path, const LOADED& l) {
    int faults = LayoutFaults(path, l);
    // Three stars take two tasks; a time or money task of 0 is no task (a moves task of 0 is the
    // deal's own count).
    const auto counts = [](const LEVEL_TASK& t) {
        return t.present && (t.kind == EXTRA_TASK_MOVES || t.value > 0);
    };
    // Each test adds 0 or 1. A moves task of 0 beside a time task of 0 gives 1 task, and so a cap
    // of 2 stars.
    const int tasks = counts(l.level.task1) + counts(l.level.task2);
    if (tasks < 2) {
        std::printf("%s: %d of the two tasks set: fewer than two tasks cap the level at %d stars\n",
                    path.c_str(), tasks, tasks + 1);
        ++faults;
    }
    return faults;
}

int Check(const OPTIONS& o) {
    int failed = 0;
    for (const std::string& path : o.files) {
        LOADED probe;
        if (!Load(path, probe)) {
            ++failed;
            continue;
        }
        int faults = CheckShape(path, probe);
        int greedy_failures = 0;
        // Any fault ends the loop, so a level with a shape fault, even just a missing task, is
        // never dealt here, and the first state whose searched deal fails is the last one tried.
        for (int s = 0; s < o.states && faults == 0; ++s) {
            // The product wraps at 32 bits: s = 0, 1, 2 give 0, 2654435761 and 1013904226. The odd
            // factor keeps the states distinct, and a failure prints the state in the form --state
            // takes.
            const KOV::u32 state = static_cast<KOV::u32>(s) * 2654435761u;
            // Only the deal with search can fail the level. The greedy one is counted for the note
            // below.
            for (bool search : {true, false}) {
                // The generator state and the face counts are globals that outlast a board. Both
                // are reset, and the level loaded afresh, so that the second deal starts exactly
                // where the first did.
                KOV::g_random->state = state;
                g_face_use_counts.fill(0);
                LOADED l;
                Load(path, l);
                l.board.m_deal_search = search;
                l.board.m_deal_quiet = true;
                const DEAL_OUTCOME outcome = l.board.ShuffleChips(false);
                std::string why;
                // The replay runs only after a clean deal, so for any other outcome why stays
                // empty and the message ends with the outcome's name.
                const bool clears =
                    outcome == DEAL_CLEAN && ReplayClears(l.board.m_chips, l.board.m_deal_order, &why);
                if (!search) {
                    greedy_failures += !clears;
                } else if (!clears) {
                    std::printf("%s: state %u: the deal %s%s%s\n", path.c_str(), state,
                                DealOutcomeName(outcome), why.empty() ? "" : ", replay: ", why.c_str());
                    ++faults;
                }
            }
        }
        if (greedy_failures) {
            std::printf("%s: note: the plain greedy passes would fail on %d of %d states\n", path.c_str(),
                        greedy_failures, o.states);
        }
        std::printf("%s: %s (%zu tiles)\n", path.c_str(), faults ? "FAILED" : "ok", probe.level.tiles.size());
        // Counts files, not faults. One bad file does not stop the rest from being checked, but it
        // makes the exit status 1.
        failed += faults != 0;
    }
    return failed ? 1 : 0;
}

// Records the clearing order as XML comments after the level's elements, numbered from 1. Load
// parses with pugixml's defaults, which drop comments, so they do not affect a later read. The
// pairs are pointers to chips, so the board must still be alive.
void AppendOrder(pugi::xml_document& doc, const std::vector<std::pair<CHIP*, CHIP*>>& order) {
    int n = 1;
    for (const auto& [a, b] : order) {
        const std::string text = " pair " + std::to_string(n++) + ": " + Where(*a) + " " + Where(*b) + " ";
        doc.append_child(pugi::node_comment).set_value(text.c_str());
    }
}

int Deal(const OPTIONS& o) {
    if (o.files.size() != 1) return Usage();
    LOADED l;
    if (!Load(o.files[0], l)) return 1;
    // A deal of such a layout would be written as if it could be played.
    if (LayoutFaults(o.files[0], l) != 0) {
        std::printf("%s: not dealt\n", o.files[0].c_str());
        return 1;
    }
    KOV::g_random->state = o.state;
    const DEAL_OUTCOME outcome = l.board.ShuffleChips(false);
    // Goes to stderr because stdout may carry the XML itself.
    std::fprintf(stderr, "%s: state %u: %s\n", o.files[0].c_str(), o.state, DealOutcomeName(outcome));
    std::vector<LEVEL_TILE> tiles;
    for (const CHIP* c : l.board.m_chips) {
        // Positions go back to half-tile units, and each tile is written with its dealt face as
        // fixed, which Solve requires.
        tiles.push_back({c->m_x / static_cast<f32>(g_tile_width / 2),
                         c->m_y / static_cast<f32>(g_tile_height / 2), c->m_layer, c->m_face, true,
                         c->m_is_bonus != 0, c->m_is_special != 0});
    }
    pugi::xml_document out;
    BuildLevelDocument(out, 10, LEVEL_EDITOR_FIELDS{}, tiles);
    for (const char* task : {"extratask1", "extratask2"}) {
        if (pugi::xml_node t = l.doc.child(task)) out.append_copy(t);
    }
    AppendOrder(out, l.board.m_deal_order);
    if (o.out.empty()) {
        pugi::xml_writer_file writer(stdout);
        out.save(writer, "\t");
        // The level is written even when the deal is not clean; only the exit status and the
        // stderr line tell the difference.
        return outcome == DEAL_CLEAN ? 0 : 1;
    }
    if (!SaveXmlDocument(out, o.out)) return 1;
    return outcome == DEAL_CLEAN ? 0 : 1;
}

int Solve(const OPTIONS& o) {
    if (o.files.size() != 1) return Usage();
    LOADED l;
    if (!Load(o.files[0], l)) return 1;
    for (size_t i = 0; i < l.level.tiles.size(); ++i) {
        // The search works on the faces as they stand, so a single open face stops it. Tiles are
        // numbered from 1 in the message.
        if (!l.level.tiles[i].fixed) {
            std::printf("%s: tile %zu has no fixed face; deal it first\n", o.files[0].c_str(), i + 1);
            return 1;
        }
    }
    const SOLVE_RESULT result = SolveBoard(l.board.m_chips);
    if (result.solved) {
        int n = 1;
        for (const auto& [a, b] : result.order)
            std::printf("pair %d: %s %s\n", n++, Where(*a).c_str(), Where(*b).c_str());
        std::printf("%s: cleared in %zu pairs\n", o.files[0].c_str(), result.order.size());
        return 0;
    }
    if (result.unpaired > 1) {
        std::printf("%s: no clearing order exists: %d tiles have no partner of their face\n",
                    o.files[0].c_str(), result.unpaired);
        return 1;
    }
    // Giving up leaves the question open, whereas an unexhausted search without a solution means
    // there is none. Both exit with 1.
    std::printf(
        "%s: %s\n", o.files[0].c_str(),
        result.exhausted ? "the search gave up before finding a clearing order" : "no clearing order exists");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    OPTIONS o;
    if (!ParseOptions(argc, argv, o)) return Usage();
    // Static, so that g_random stays valid until the program ends. It is set before any command
    // runs, since Check and Deal write the state through it.
    static KOV::KC_RANDOM random;
    KOV::g_random = &random;
    if (!LoadGeometry(o.tiles)) return 1;
    if (o.command == "check") return Check(o);
    if (o.command == "deal") return Deal(o);
    if (o.command == "solve") return Solve(o);
    // An unknown command is noticed only here, after the options have been parsed and the tile
    // sets loaded.
    return Usage();
}
