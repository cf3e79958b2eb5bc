// The real program in-process over a damaged language file: strings.xml holds a greeting of 5 MB.
// The title must still come to rest and answer a click on its menu at once, keep the text whole in
// its table, and say once on stderr that the text is too long to show whole.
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
#include <kov/repository.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kGreetingBytes = std::size_t{5} << 20;
constexpr const char* kGreetingStart = "Welcome to the tiles, traveller. ";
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
// unpacked into a plain folder of the same name (the game reads either) whose strings.xml greets
// with 5 MB of text.
void MakeResourcesWithLongGreeting(const fs::path& start) {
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
        std::string text(reinterpret_cast<const char*>(entry.Bytes()), entry.Length());
        if (name == "strings.xml") {
            const std::size_t key = text.find(">title_txt_hello<");
            const std::size_t at = text.find(">Welcome<", key);
            ASSERT_NE(key, std::string::npos);
            ASSERT_NE(at, std::string::npos);
            std::string greeting;
            while (greeting.size() < kGreetingBytes) greeting += kGreetingStart;
            greeting.resize(kGreetingBytes);
            text.replace(at + 1, 7, greeting);
        }
        std::ofstream(language / name, std::ios::binary) << text;
    }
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
