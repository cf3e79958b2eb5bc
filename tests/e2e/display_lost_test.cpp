// The real program on an X server of its own that goes away under it: the window's client killed
// (as xkill does), the server ended (a logout) or killed. The player is still saved by the exit
// save, and the run ends at once with the display-lost status and its line, never by an abort.
#include "at_rest.h"
#include "game_run.h"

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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// An Xvfb of the test's own, which the test may kill without touching anyone else's display.
class X_SERVER {
public:
    X_SERVER() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;  // only the copy on descriptor 3 goes to the server
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char program[] = "Xvfb";
        char fd_flag[] = "-displayfd", fd[] = "3", screen_flag[] = "-screen", screen[] = "0",
             size[] = "1280x1024x24", no_reset[] = "-noreset", no_listen[] = "-nolisten", tcp[] = "tcp";
        char* argv[] = {program, fd_flag,  fd,        screen_flag, screen, size,
                        no_reset, no_listen, tcp,     nullptr};
        if (posix_spawnp(&m_pid, program, &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The server writes its display number and a line break once it takes connections.
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~X_SERVER() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    X_SERVER(const X_SERVER&) = delete;
    X_SERVER& operator=(const X_SERVER&) = delete;

    pid_t Pid() const { return m_pid; }
    const std::string& Display() const { return m_display; }  // empty when it did not start

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// How the connection goes.
struct ROAD {
    const char* name;
    void (*cut)(pid_t server, unsigned long window);
};

const ROAD kRoads[] = {
    {"the window's client killed (xkill)",
     [](pid_t, unsigned long window) {
         EXPECT_EQ(std::system(("xkill -id " + std::to_string(window) + " >/dev/null").c_str()), 0);
     }},
    {"the server ended (a logout)", [](pid_t server, unsigned long) { ::kill(server, SIGTERM); }},
    {"the server killed", [](pid_t server, unsigned long) { ::kill(server, SIGKILL); }},
};

struct CUT {
    const ROAD* road = nullptr;
    pid_t server = -1;
    KOV::KC_CALLBACK* game_update = nullptr;
    std::chrono::steady_clock::time_point since;  // the cut; zero before it
};
CUT s_cut;

// Only a hang reaches it: the game then ends its run, and the test fails for want of its death.
constexpr std::chrono::seconds kNoticeLimit{90};

unsigned long GameWindow() {
    auto& native = static_cast<KOV::KC_SDL_WINDOW&>(*::g_window->GetBackend());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native.GetSdlWindow(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

// The game's update; once the title is at rest, a change only the exit save can keep, then the cut.
KOV::i32 UpdateThenCut(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_cut.game_update, &result);
    const auto now = std::chrono::steady_clock::now();
    if (s_cut.since != std::chrono::steady_clock::time_point{}) {
        if (now - s_cut.since > kNoticeLimit) KOV::g_engine->m_running = 0;
        return result;
    }
    if (g_is_game_loaded == 0 || GetGameManager().m_screen != SCREEN_TITLE || !e2e::Settled()) return result;
    GetGameManager().m_profile->m_name = L"Tess";  // a named player: the only kind saved
    GetGameManager().m_profile->m_sound_volume = 0.37f;
    s_cut.since = now;
    s_cut.road->cut(s_cut.server, GameWindow());
    return result;
}

KOV::i32 WrapTheUpdate(uintptr_t) {
    s_cut.game_update = KOV::g_on_update;
    KOV::g_on_update = KOV::NewCallback(&UpdateThenCut);
    return 0;
}

TEST(DisplayLostTest, TheConnectionLostSavesThePlayerAndEndsWithItsStatusNotAnAbort) {
    // Forked where the game has not started: the child runs the game, this process judges its end.
    GTEST_FLAG_SET(death_test_style, "fast");
    const char* display = std::getenv("DISPLAY");
    const std::string own_display = display != nullptr ? display : "";
    for (const ROAD& road : kRoads) {
        SCOPED_TRACE(road.name);
        const X_SERVER server;
        ASSERT_FALSE(server.Display().empty()) << "no Xvfb of the test's own";
        const kov_test::TEMP_FOLDER folder("display-lost");
        ::setenv("DISPLAY", server.Display().c_str(), 1);
        s_cut = CUT{};
        s_cut.road = &road;
        s_cut.server = server.Pid();
        EXPECT_EXIT(e2e::RunGame(folder / "appdata", &WrapTheUpdate),
                    ::testing::ExitedWithCode(KOV::KC_DISPLAY_LOST_STATUS),
                    "the connection to the display was lost");
        const std::string players = e2e::ReadText(e2e::PlayersFile(folder / "appdata"));
        EXPECT_NE(players.find("sound_volume=\"0.37\""), std::string::npos)
            << "the player was not saved at the end: " << players;
    }
    ::setenv("DISPLAY", own_display.c_str(), 1);
}

}  // namespace
