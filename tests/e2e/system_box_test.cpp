// A system box that shows while the real program plays (a save that finds the players file
// damaged), as a player meets it: a real box that waits for a click, on an X server of the test's
// own. What ends the run while it waits ends it at once, as it would without the box: the window's
// client killed ends it as the display's loss does, a signal to end the game as that signal does;
// the exit save is made either way.
#include "at_rest.h"
#include "entry.h"
#include "game_run.h"
#include "x_server.h"

#include "core/player_profile.h"
#include "shell/game_manager.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/window.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Only a hang waits this long: for the box to show, and for the run to end once it is told to.
constexpr std::chrono::seconds kBoxLimit{90};
constexpr std::chrono::seconds kEndLimit{30};
// The status of a run that went on past what should have ended it.
constexpr int kWentOnStatus = 86;

struct BOX_RUN {
    const e2e::X_SERVER* server = nullptr;
    void (*deed)(unsigned long window) = nullptr;  // done once the box shows
    KOV::KC_CALLBACK* game_update = nullptr;
    bool box_asked = false;
};
BOX_RUN s_box_run;

// Whether the shell command, run on the test's server with the output of all its parts dropped,
// succeeds. Not by std::system, which ignores SIGINT in the whole game while the command runs: a box
// that opens meanwhile finds SIGINT ignored, as under nohup, and stays when it comes.
bool Succeeds(const std::string& command) {
    const std::string line =
        "{ DISPLAY=" + s_box_run.server->Display() + " " + command + "; } >/dev/null 2>&1";
    char shell[] = "/bin/sh", flag[] = "-c";
    char* argv[] = {shell, flag, const_cast<char*>(line.c_str()), nullptr};
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0) return false;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool BoxShows() {
    return Succeeds("xwininfo -name 'Players file' | grep -q IsViewable");
}

unsigned long GameWindow() {
    auto& native = static_cast<KOV::KC_SDL_WINDOW&>(*::g_window->GetBackend());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native.GetSdlWindow(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// Once the box shows: the players file mended (the exit save can then be made), the deed, and
// the run's end awaited; a run still going at the limit ends with a status of its own.
void ActWhenTheBoxShows(fs::path players, std::string good, unsigned long window) {
    if (!e2e::WaitUntil(&BoxShows, kBoxLimit)) {
        std::fprintf(stderr, "the box did not show\n");
        ::_exit(kWentOnStatus);
    }
    std::ofstream(players, std::ios::binary) << good;
    s_box_run.deed(window);
    std::this_thread::sleep_for(kEndLimit);
    std::fprintf(stderr, "the run went on after the box\n");
    ::_exit(kWentOnStatus);
}

// On the title at rest: a named player with a change only the exit save keeps, and a save that
// finds the players file damaged, whose box waits.
KOV::i32 UpdateThenSaveOnADamagedFile(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_box_run.game_update, &result);
    if (s_box_run.box_asked || g_is_game_loaded == 0 || GetGameManager().m_screen != SCREEN_TITLE ||
        !e2e::Settled())
        return result;
    s_box_run.box_asked = true;
    MAHJONG_GAME_MANAGER& game = GetGameManager();
    game.m_profile->m_name = L"Tess";
    game.m_profile->m_sound_volume = 0.37f;
    const fs::path players = game.m_players_file;
    std::string good = e2e::ReadText(players);
    std::ofstream(players, std::ios::binary) << "not a players file";
    std::thread(&ActWhenTheBoxShows, players, std::move(good), GameWindow()).detach();
    game.m_profile->Save(game.m_players_file);
    return result;
}

KOV::i32 WrapTheUpdate(uintptr_t) {
    s_box_run.game_update = KOV::g_on_update;
    KOV::g_on_update = KOV::NewCallback(&UpdateThenSaveOnADamagedFile);
    return 0;
}

// Runs the program in a child of the test, on `server`, with real boxes; the child ends with the
// program's status. The signals to end the game are at their defaults, as from a terminal: a test
// started with them ignored (under nohup, or in the background of a shell without job control)
// would start a game that rightly ignores them too.
void RunWithRealBoxes(const e2e::X_SERVER& server, const fs::path& app_data, void (*deed)(unsigned long)) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    ::unsetenv("KOV_MESSAGE_BOX");
    ::unsetenv("WAYLAND_DISPLAY");
    s_box_run = BOX_RUN{};
    s_box_run.server = &server;
    s_box_run.deed = deed;
    e2e::GAME_RUN run;
    run.app_data = app_data;
    run.on_loop_start = &WrapTheUpdate;
    const int result = e2e::RunGame(run);
    std::fflush(nullptr);
    ::_exit(KOV::ExitStatus(result));
}

void ExpectSavedAtTheEnd(const fs::path& app_data) {
    const std::string players = e2e::ReadText(e2e::PlayersFile(app_data));
    EXPECT_NE(players.find("sound_volume=\"0.37\""), std::string::npos)
        << "the player was not saved at the end: " << players;
}

void KillTheWindowsClient(unsigned long window) {
    Succeeds("xkill -id " + std::to_string(window));
}

struct SIGNAL_CASE {
    const char* name;
    int signal;
};
int s_signal = 0;

void SendTheSignal(unsigned long) {
    ::kill(::getpid(), s_signal);
}

// The box's process is forked from the game's while its sound and driver threads allocate. This
// compiler's address sanitizer does not hold its allocator's lock across a fork, so the box can
// find it taken for ever and never show: these runs prove nothing under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kForkedBoxesShow = false;
#else
constexpr bool kForkedBoxesShow = true;
#endif

}  // namespace

// The box has a connection of its own: the game hears the loss of its own while the box waits.
TEST(SystemBoxTest, TheWindowsClientKilledWhileABoxShowsEndsTheRunAtOnceAsTheDisplaysLoss) {
    if (!kForkedBoxesShow) GTEST_SKIP() << "a box forked under the address sanitizer may never show";
    GTEST_FLAG_SET(death_test_style, "fast");
    const e2e::X_SERVER server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb of the test's own";
    const kov_test::TEMP_FOLDER folder("box-display-lost");
    EXPECT_EXIT(RunWithRealBoxes(server, folder / "appdata", &KillTheWindowsClient),
                ::testing::ExitedWithCode(KOV::KC_DISPLAY_LOST_STATUS),
                "Error: the connection to the display was lost; the game ends.");
    ExpectSavedAtTheEnd(folder / "appdata");
}

// A signal that takes the box down is then handled as it would have been without a box: the game
// ends as its close does, with the exit save and the status of a game ended by the player.
TEST(SystemBoxTest, ASignalWhileABoxShowsEndsTheRunAsTheSignalDoes) {
    if (!kForkedBoxesShow) GTEST_SKIP() << "a box forked under the address sanitizer may never show";
    GTEST_FLAG_SET(death_test_style, "fast");
    const SIGNAL_CASE cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT (Ctrl+C)", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const SIGNAL_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::X_SERVER server;
        ASSERT_FALSE(server.Display().empty()) << "no Xvfb of the test's own";
        const kov_test::TEMP_FOLDER folder("box-signal");
        s_signal = c.signal;
        EXPECT_EXIT(RunWithRealBoxes(server, folder / "appdata", &SendTheSignal),
                    ::testing::ExitedWithCode(KOV::ExitStatus(KOV::KC_EXIT_CODE)), "");
        ExpectSavedAtTheEnd(folder / "appdata");
    }
}
