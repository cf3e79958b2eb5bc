// The real program in-process over a damaged language file. A greeting of 5 MB in strings.xml: the
// title must still come to rest and answer a click on its menu at once, keep the text whole in its
// table, and say once on stderr that the text is too long to show whole. A help text of 100,000
// lines: the help page shows the lines that fit its place and nothing past it, over neither the
// texts below it, the page arrow nor the frame, and says the cut once.
#include "at_rest.h"
#include "game_run.h"
#include "gestures.h"

#include "core/archive_password.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/callback.h>
#include <kov/file_system.h>
#include <kov/localization.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/screen_record.h>
#include <kov/sprite.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kGreetingBytes = std::size_t{5} << 20;
constexpr const char* kGreetingStart = "Welcome to the tiles, traveller. ";
constexpr const char* kHelpLine = "Take two free tiles";  // the first line of page 1's first text
constexpr std::size_t kHelpLines = 100000;
// Only a hang reaches these: the verdict is what the game's state shows, never how long it took.
constexpr auto kRestLimit = std::chrono::seconds(240);
constexpr auto kAnswerLimit = std::chrono::seconds(120);

// Links everything in `from` into `to` but the entry named `except`.
void LinkAllBut(const fs::path& from, const fs::path& to, const std::string& except) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.path().filename() != except) fs::create_symlink(entry.path(), to / entry.path().filename());
}

// A Resources folder under `start` that reads as the build's, but with the language archive
// unpacked into a plain folder of the same name (the game reads either) whose strings.xml gives the
// text of `key` as `text`.
void MakeResourcesWithText(const fs::path& start, const std::string& key, const std::string& text) {
    e2e::MakeResources(start);
    const fs::path data = e2e::BuildApp() / "Resources" / "data";
    const fs::path own = start / "Resources" / "data";
    fs::remove(own);
    LinkAllBut(data, own, "localization");
    LinkAllBut(data / "localization", own / "localization", "en");
    const fs::path language = own / "localization" / "en";
    fs::create_directories(language);

    KOV::KC_FILE_SYSTEM files;
    files.m_resources_path = (e2e::BuildApp() / "Resources").string() + "/";
    std::vector<std::string> names;
    KOV::KC_FILE_SYSTEM::ListZip(files.m_resources_path + "data/localization/en", names);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        KOV::KC_RESOURCE entry(&files, name, "data/localization/en", GetArchivePassword());
        ASSERT_EQ(files.ReadFile(entry), KOV::KC_RESULT_OK) << name;
        std::string xml(reinterpret_cast<const char*>(entry.Bytes()), entry.Length());
        if (name == "strings.xml") {
            // The key's cell, then the next cell's data: the text.
            const std::size_t at = xml.find(">" + key + "<");
            const std::size_t cell = xml.find("<Data", at + key.size() + 2);
            const std::size_t begin = xml.find('>', cell) + 1;
            const std::size_t end = xml.find("</Data>", begin);
            ASSERT_NE(at, std::string::npos) << key;
            ASSERT_NE(end, std::string::npos) << key;
            xml.replace(begin, end - begin, text);
        }
        std::ofstream(language / name, std::ios::binary) << xml;
    }
}

// The greeting of 5 MB.
void MakeResourcesWithLongGreeting(const fs::path& start) {
    std::string greeting;
    while (greeting.size() < kGreetingBytes) greeting += kGreetingStart;
    greeting.resize(kGreetingBytes);
    MakeResourcesWithText(start, "title_txt_hello", greeting);
}

// Page 1's first help text in 100,000 lines.
std::string LongHelpText() {
    std::string text;
    for (std::size_t i = 0; i < kHelpLines; ++i) text += std::string(i == 0 ? "" : "\n") + kHelpLine;
    return text;
}

// What the run saw, for the test to judge after the program ended.
struct WATCH {
    KOV::KC_CALLBACK* game_update = nullptr;
    e2e::GESTURE click;
    Clock::time_point since, clicked_at;
    bool at_rest = false;
    bool clicked = false;
    bool answered = false;
    bool closed = false;
    std::size_t greeting_length = 0;  // the greeting as the table keeps it
};
WATCH s_watch;

void Close() {
    e2e::Push(e2e::QuitEvent());
    s_watch.closed = true;
}

// The game's update, then a look at the title: once it has come to rest, a click on Quit; once
// the exit question shows, the window is closed. A limit only a hang reaches closes it too.
KOV::i32 UpdateAndWatch(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_watch.game_update, &result);
    const MAHJONG_GAME_MANAGER& g = GetGameManager();
    if (s_watch.closed || g_is_game_loaded == 0 || g.m_screen != SCREEN_TITLE) return result;
    const Clock::time_point now = Clock::now();
    if (s_watch.since == Clock::time_point{}) s_watch.since = now;
    if (!s_watch.clicked) {
        if (!e2e::Settled()) {
            if (now - s_watch.since > kRestLimit) Close();
            return result;
        }
        s_watch.at_rest = true;
        if (g_strings != nullptr) s_watch.greeting_length = g_strings->Get("title_txt_hello").size();
        const KOV::KC_POINT quit = g.m_quit_button->GetPosition();
        s_watch.click.Click(quit.x, quit.y);
        s_watch.clicked = true;
        s_watch.clicked_at = now;
    }
    if (s_watch.click.Busy()) {
        s_watch.click.Advance();
        return result;
    }
    if (g.m_player_box != nullptr && g.m_player_box->IsShown()) {
        s_watch.answered = true;
        Close();
    } else if (now - s_watch.clicked_at > kAnswerLimit) {
        Close();
    }
    return result;
}

KOV::i32 WatchTheTitle(uintptr_t) {
    s_watch.game_update = KOV::g_on_update;
    KOV::g_on_update = KOV::NewCallback(&UpdateAndWatch);
    return 0;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// ---- the help page with a text of 100,000 lines ----

// What the help showed once it had come to rest, from the screen record and the window's pixels.
struct HELP_WATCH {
    KOV::KC_CALLBACK* game_update = nullptr;
    KOV::KC_CALLBACK* game_draw = nullptr;
    KOV::KC_SCREEN_RECORD record;
    Clock::time_point since;
    bool opened = false;
    bool seen = false;
    bool closed = false;
    KOV::KC_PLACED_TEXT long_text, next_text, last_text;  // page 1's three texts
    bool found_all = false;
    KOV::KC_PLACED_BOX panel, arrow;  // the panel's quad and the next arrow's
    std::size_t lit_between = 0;      // text-coloured pixels between the second and third texts
    std::size_t lit_below = 0;        // and below the arrow down to the screen's edge
};
HELP_WATCH s_help;

void CloseHelpRun() {
    e2e::Push(e2e::QuitEvent());
    s_help.closed = true;
}

// The pixels of the frame just drawn within a logical box, under the text's colour: bright in each
// channel, as the help's cream glyphs are and the dark panel, the black mask and the gold frame
// are not.
std::size_t TextColouredInside(KOV::f32 left, KOV::f32 top, KOV::f32 right, KOV::f32 bottom) {
    auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice());
    if (gl == nullptr || right <= left || bottom <= top) return 0;
    int l = 0, t = 0, r = 0, b = 0;
    e2e::ToWindow(left, top, l, t);
    e2e::ToWindow(right, bottom, r, b);
    KOV::i32 width = 0, height = 0;
    gl->GetDrawableSize(width, height);
    l = std::max(l, 0), t = std::max(t, 0);
    r = std::min(r, static_cast<int>(width)), b = std::min(b, static_cast<int>(height));
    if (r <= l || b <= t) return 0;
    std::size_t n = 0;
    for (KOV::u32 pixel : gl->ReadPixels(l, t, r - l, b - t)) {
        const KOV::u32 red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        n += red >= 200 && green >= 200 && blue >= 200 ? 1u : 0u;
    }
    return n;
}

bool Starts(const KOV::KC_PLACED_TEXT& text, const char* start) {
    for (std::size_t i = 0; start[i] != 0; ++i)
        if (text.text[i] != static_cast<wchar_t>(start[i])) return false;
    return true;
}

// Looks at the frame just drawn: page 1's texts, the panel and the arrow as placed, and what the
// window shows between the texts and below the arrow, across the long text's width.
void InspectHelp(const MAHJONG_GAME_MANAGER& g) {
    const KOV::KC_SCREEN_RECORD& r = s_help.record;
    int found = 0;
    for (std::size_t i = 0; i < r.m_text_count; ++i) {
        const KOV::KC_PLACED_TEXT& t = r.m_texts[i];
        if (Starts(t, kHelpLine)) s_help.long_text = t, found |= 1;
        if (Starts(t, "Any two seasons")) s_help.next_text = t, found |= 2;
        if (Starts(t, "Any two flowers")) s_help.last_text = t, found |= 4;
    }
    for (std::size_t i = 0; i < r.m_quad_count; ++i) {
        if (r.m_quads[i].sprite == g.m_help_panel) s_help.panel = r.m_quads[i].box, found |= 8;
        if (r.m_quads[i].sprite == g.m_help_next->m_sprite) s_help.arrow = r.m_quads[i].box, found |= 16;
    }
    s_help.found_all = found == 31;
    if (!s_help.found_all) return;
    const KOV::KC_PLACED_BOX& across = s_help.long_text.box;
    s_help.lit_between =
        TextColouredInside(across.left, s_help.next_text.box.bottom, across.right, s_help.last_text.box.top);
    s_help.lit_below = TextColouredInside(across.left, s_help.arrow.bottom, across.right, 768);
}

// The game's update; once the title has come to rest the help opens (as the Help button opens it).
KOV::i32 UpdateAndOpenHelp(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_help.game_update, &result);
    MAHJONG_GAME_MANAGER& g = GetGameManager();
    if (s_help.closed || g_is_game_loaded == 0 || g.m_screen != SCREEN_TITLE) return result;
    const Clock::time_point now = Clock::now();
    if (s_help.since == Clock::time_point{}) s_help.since = now;
    if (now - s_help.since > kRestLimit) CloseHelpRun();
    if (!s_help.opened && e2e::Settled()) {
        g.OpenHelp();
        s_help.opened = true;
    }
    return result;
}

// The game's draw into the record; the first frame drawn with the help at rest is looked at.
KOV::i32 DrawAndLookAtHelp(uintptr_t) {
    KOV::i32 result = 0;
    s_help.record.BeginFrame();
    KOV::FireSlot(s_help.game_draw, &result);
    ::g_render->Flush();
    const MAHJONG_GAME_MANAGER& g = GetGameManager();
    if (s_help.closed || !s_help.opened || !g.m_is_help_open || !e2e::Settled()) return result;
    InspectHelp(g);
    s_help.seen = true;
    CloseHelpRun();
    return result;
}

KOV::i32 WatchTheHelp(uintptr_t) {
    s_help.game_update = KOV::g_on_update;
    KOV::g_on_update = KOV::NewCallback(&UpdateAndOpenHelp);
    s_help.game_draw = KOV::g_on_draw;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndLookAtHelp);
    return 0;
}

}  // namespace

// The title sends only the greeting's glyphs that show, not all 5 million of them each frame: it keeps
// its frame rate, so the updates of a click are not held up by slow frames, and the cut is said.
TEST(LongTextTest, AGreetingOfFiveMegabytesLeavesTheTitleAnsweringAClickAndIsSaidOnce) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    kov_test::TEMP_FOLDER folder("long-text");
    MakeResourcesWithLongGreeting(folder.Path());
    e2e::GAME_RUN run;
    run.app_data = folder / "appdata";
    run.start = folder.Path();
    std::string errors;
    run.errors = &errors;
    run.on_loop_start = &WatchTheTitle;
    e2e::RunGame(run);

    EXPECT_TRUE(s_watch.at_rest) << "the title did not come to rest: "
                                 << (e2e::Moving() ? e2e::Moving() : "");
    EXPECT_TRUE(s_watch.answered) << "Quit was not answered by the exit question within "
                                  << kAnswerLimit.count() << " s";
    EXPECT_EQ(s_watch.greeting_length, kGreetingBytes) << "the table keeps the text whole";
    EXPECT_EQ(Count(errors, "is too long to show whole"), 1u) << errors.substr(0, 2000);
    EXPECT_NE(
        errors.find("A text of 5242880 characters is too long to show whole; only what fits is drawn: \"" +
                    std::string(kGreetingStart)),
        std::string::npos)
        << errors.substr(0, 2000);
}

// Page 1's first text of 100,000 lines, on the help at rest: it shows its first lines, all of them
// above the second text, within the panel and inside its frame; no glyph of it lies between the
// second and third texts or below the page arrow, and the cut is said once.
TEST(LongTextTest, AHelpTextOfAHundredThousandLinesStaysInItsPlaceOnThePage) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    kov_test::TEMP_FOLDER folder("long-help");
    const std::string text = LongHelpText();
    MakeResourcesWithText(folder.Path(), "help_txt_part01_page01_text01", text);
    e2e::GAME_RUN run;
    run.app_data = folder / "appdata";
    run.start = folder.Path();
    std::string errors;
    run.errors = &errors;
    run.on_loop_start = &WatchTheHelp;
    KOV::g_screen_record = &s_help.record;
    e2e::RunGame(run);
    KOV::g_screen_record = nullptr;

    ASSERT_TRUE(s_help.seen) << "the help did not come to rest: " << (e2e::Moving() ? e2e::Moving() : "");
    ASSERT_TRUE(s_help.found_all) << "page 1's texts, its panel or its arrow were not drawn";
    const KOV::KC_PLACED_TEXT& t = s_help.long_text;
    EXPECT_GE(t.glyphs, 2 * std::strlen(kHelpLine)) << "the long text shows fewer than two lines";
    EXPECT_LE(t.box.bottom, s_help.next_text.box.top) << "the long text runs over the text below it";
    EXPECT_GE(t.box.left, s_help.panel.left + 20);
    EXPECT_LE(t.box.right, s_help.panel.right - 20);
    EXPECT_EQ(s_help.lit_between, 0u) << "glyphs between the second and third texts";
    EXPECT_EQ(s_help.lit_below, 0u) << "glyphs below the page arrow";
    EXPECT_EQ(Count(errors, "is too long to show whole"), 1u) << errors.substr(0, 2000);
    EXPECT_NE(
        errors.find("A text of " + std::to_string(text.size()) + " characters is too long to show whole"),
        std::string::npos)
        << errors.substr(0, 2000);
}
