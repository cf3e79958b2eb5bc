// A level file the game refuses, clicked on the levels screen of the real program over the shipped
// data set: the shared box says that the level cannot be played and why, the player stays on the
// levels screen, and stderr says it once.
#include "at_rest.h"
#include "game_run.h"
#include "gestures.h"

#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/callback.h>
#include <kov/render.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What a player does, one step a drawn frame: a step is tried again each frame until it is done.
struct STEP {
    const char* what;
    std::function<bool()> done;
};

// What the run saw at rest, judged once the program has ended.
struct SEEN {
    bool box_shown = false;
    std::wstring box_text;
    GAME_SCREEN screen_with_box = SCREEN_TITLE;
    GAME_SCREEN requested_with_box = SCREEN_TITLE;
    bool box_closed = false;
    GAME_SCREEN screen_after = SCREEN_TITLE;
    GAME_SCREEN requested_after = SCREEN_TITLE;
    std::string stuck;  // the step that waited past the limit
};

struct SCRIPT {
    KOV::KC_CALLBACK* game_draw = nullptr;
    KOV::KC_CALLBACK* game_update = nullptr;
    long updates = 0;
    long pushed_at = 0;  // the update after which the gesture's last event was pushed
    std::vector<STEP> steps;
    std::size_t next = 0;
    std::chrono::steady_clock::time_point since;
    e2e::GESTURE gesture;
    bool closed = false;
    SEEN seen;
};
SCRIPT s_script;

// Far beyond what a busy machine needs: only a hang reaches it.
constexpr std::chrono::seconds kStepLimit{90};

MAHJONG_GAME_MANAGER& Game() {
    return GetGameManager();
}

bool BoxShown() {
    return Game().m_message_box != nullptr && Game().m_message_box->IsShown();
}

// A box that has slid out above the screen is still shown until its next update clears it.
bool BoxGoing() {
    return BoxShown() && Game().m_message_box->GetPosition().y < 0;
}

// A gesture is played out, the game's updates have taken it (events pushed after one update are
// pumped at the end of the next and read in the one after), and nothing moves any more.
bool GestureDone() {
    if (s_script.gesture.Busy()) {
        s_script.gesture.Advance();
        s_script.pushed_at = s_script.updates;
        return false;
    }
    return s_script.updates > s_script.pushed_at + 2 && e2e::InputTaken() && e2e::Settled();
}

void RunStep() {
    const auto now = std::chrono::steady_clock::now();
    if (s_script.next >= s_script.steps.size() || !s_script.seen.stuck.empty()) {
        if (!s_script.closed) e2e::Push(e2e::QuitEvent());
        s_script.closed = true;
        return;
    }
    if (s_script.next == 0 && s_script.since == std::chrono::steady_clock::time_point{}) s_script.since = now;
    if (s_script.steps[s_script.next].done()) {
        ++s_script.next;
        s_script.since = now;
    } else if (now - s_script.since > kStepLimit) {
        s_script.seen.stuck = s_script.steps[s_script.next].what;
    }
}

KOV::i32 DrawAndStep(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_script.game_draw, &result);
    ::g_render->Flush();
    RunStep();
    return result;
}

KOV::i32 CountUpdate(uintptr_t) {
    ++s_script.updates;
    KOV::i32 result = 0;
    KOV::FireSlot(s_script.game_update, &result);
    return result;
}

KOV::i32 Watch(uintptr_t) {
    s_script.game_draw = KOV::g_on_draw;
    s_script.game_update = KOV::g_on_update;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndStep);
    KOV::g_on_update = KOV::NewCallback(&CountUpdate);
    return 0;
}

// A new player on the first pack's levels, a click on the first level, and OK on the box.
std::vector<STEP> ClickTheFirstLevel() {
    return {
        {"the title at rest",
         [] {
             if (g_is_game_loaded == 0 || Game().m_screen != SCREEN_TITLE || !e2e::Settled()) return false;
             MAHJONG_GAME_MANAGER& g = Game();
             g.CreatePlayer(L"lev");
             g.m_pack = 1;
             g.LoadLevelBackgrounds();
             g.m_requested_screen = SCREEN_LEVELS;
             g.ApplyScreenChange();
             return true;
         }},
        {"the levels at rest",
         [] {
             if (Game().m_screen != SCREEN_LEVELS || !e2e::Settled()) return false;
             const KOV::KC_POINT at = Game().m_level_buttons[0]->GetPosition();
             s_script.gesture.Click(at.x, at.y);
             return true;
         }},
        {"the click on the first level taken",
         [] {
             if (!GestureDone()) return false;
             SEEN& seen = s_script.seen;
             seen.box_shown = BoxShown();
             if (seen.box_shown) seen.box_text = Game().m_message_box->m_text;
             seen.screen_with_box = Game().m_screen;
             seen.requested_with_box = Game().m_requested_screen;
             s_script.gesture.Press(SDL_SCANCODE_RETURN);
             return true;
         }},
        {"the box answered with Enter",
         [] {
             if (!GestureDone() || BoxGoing()) return false;
             SEEN& seen = s_script.seen;
             seen.box_closed = !BoxShown();
             seen.screen_after = Game().m_screen;
             seen.requested_after = Game().m_requested_screen;
             return true;
         }},
    };
}

std::size_t Count(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

std::string ManyTiles(int count) {
    std::string tiles;
    for (int i = 0; i < count; ++i)
        tiles += "<tile posx=\"" + std::to_string(2 * (i % 32)) + "\" posy=\"" +
                 std::to_string(2 * (i / 32 % 16)) + "\" level=\"" + std::to_string(i / 512) + "\"/>";
    return tiles;
}

std::string Nested(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
}

// Bytes the process has read so far, by any call that reads.
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// Far larger than any level, as a sparse file: the test writes little, a read would take it all.
constexpr std::uintmax_t kOversized = std::uintmax_t{600} << 20;

struct REFUSED {
    const char* name;
    std::string xml;
    const wchar_t* reason;  // as the box words it
    const char* stderr_line;
    std::uintmax_t size = 0;  // when set, the file is made this long past its xml
};

// Named in the test's listing by its case, not by its bytes.
void PrintTo(const REFUSED& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedLevelTest : public ::testing::TestWithParam<REFUSED> {};

std::string CaseName(const ::testing::TestParamInfo<REFUSED>& info) {
    return info.param.name;
}

}  // namespace

// One case a test program: each runs the whole program in-process.
TEST_P(RefusedLevelTest, ALevelFileTheGameRefusesIsExplainedInTheBoxAndThePlayerStaysOnTheLevels) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    const REFUSED& c = GetParam();
    kov_test::TEMP_FOLDER folder("refused-level");
    e2e::MakeResources(folder.Path());
    const std::filesystem::path level = folder / "Resources" / "XML" / "levels" / "pk1lv1.xml";
    std::ofstream(level, std::ios::trunc) << c.xml;
    if (c.size != 0) std::filesystem::resize_file(level, c.size);
    s_script.steps = ClickTheFirstLevel();
    e2e::GAME_RUN run;
    run.app_data = folder / "appdata";
    run.start = folder.Path();
    std::string errors;
    run.errors = &errors;
    run.on_loop_start = &Watch;
    const std::uint64_t read_before = BytesRead();
    e2e::RunGame(run);
    const std::uint64_t read = BytesRead() - read_before;

    const SEEN& seen = s_script.seen;
    ASSERT_TRUE(seen.stuck.empty()) << "waited in vain for " << seen.stuck << ": "
                                    << (e2e::Moving() ? e2e::Moving() : "") << "\n"
                                    << errors;
    EXPECT_TRUE(seen.box_shown) << "nothing on the screen says why the level does not start";
    EXPECT_EQ(seen.box_text, std::wstring(L"This level cannot be played:\n") + c.reason + L".");
    EXPECT_EQ(seen.screen_with_box, SCREEN_LEVELS);
    EXPECT_EQ(seen.requested_with_box, SCREEN_LEVELS);
    EXPECT_TRUE(seen.box_closed) << "Enter left the box on the screen";
    EXPECT_EQ(seen.screen_after, SCREEN_LEVELS);
    EXPECT_EQ(seen.requested_after, SCREEN_LEVELS);
    EXPECT_EQ(Count(errors, c.stderr_line), 1u) << errors;
    // The whole data set is a few megabytes: a level file read whole would show here.
    EXPECT_LT(read, kOversized / 2) << "the run read " << read << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedLevelTest,
    ::testing::Values(
        REFUSED{"NotXml", "<tiles><tile posx=\"0\"", L"its file cannot be read",
                "level pk1lv1.xml is missing or is not XML\n"},
        REFUSED{"LayerOutside0To31", "<tiles><tile/><tile posx=\"2\" level=\"32\"/></tiles>",
                L"tile 2 is on a layer\noutside 0 to 31",
                "level pk1lv1.xml refused: tile 2: layer outside 0..31\n"},
        REFUSED{"MoreThan1024Tiles", "<tiles>" + ManyTiles(1025) + "</tiles>", L"it has more than 1024 tiles",
                "level pk1lv1.xml refused: more than 1024 tiles\n"},
        REFUSED{"AnOddTileCount", "<tiles>" + ManyTiles(39) + "</tiles>",
                L"it has an odd number of tiles,\nso one can never be cleared",
                "level pk1lv1.xml refused: 39 tiles, an odd count\n"},
        REFUSED{"TwoTilesOnOneSpot", "<tiles>" + ManyTiles(39) + "<tile posx=\"1\" posy=\"1\"/></tiles>",
                L"tile 40 stands on the spot\nof another tile",
                "level pk1lv1.xml refused: tiles 1 and 40 overlap on layer 0\n"},
        REFUSED{"AForeignElementUnderTiles",
                "<tiles>" + ManyTiles(40) + "<a posx=\"0\" posy=\"40\"/></tiles>",
                L"it has an odd number of tiles,\nso one can never be cleared",
                "level pk1lv1.xml refused: 41 tiles, an odd count\n"},
        REFUSED{"ANestingTwoHundredThousandDeep", "<tiles>" + Nested(200000) + "</tiles>",
                L"it has an odd number of tiles,\nso one can never be cleared",
                "level pk1lv1.xml refused: 1 tiles, an odd count\n"},
        REFUSED{"AFileFarLargerThanAnyLevel", "<tiles>" + ManyTiles(40) + "</tiles>",
                L"its file is far larger\nthan any level",
                "level pk1lv1.xml refused: the file holds 629145600 bytes, more than the 2097152 a "
                "level may hold\n",
                kOversized}),
    CaseName);
