// The real program on an X server of its own that goes away under it: the window's client killed
// (as xkill does), the server ended (a logout) or killed, or the connection closed under requests
// not yet sent. The player is still saved by the exit save, which may call the window and the GL
// device in vain, and the run ends at once with the display-lost status and its line, never by an
// abort, a broken pipe or a hang.
#include "at_rest.h"
#include "game_run.h"
#include "x_server.h"

#include "core/board.h"
#include "core/editor_panel.h"

#include "core/player_profile.h"
#include "shell/game_manager.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/platform.h>
#include <kov/render.h>
#include <kov/render_device.h>
#include <kov/window.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What a cut acts on: the test's server, the game's window and its connection to the server.
struct TARGET {
    const e2e::X_SERVER* server = nullptr;
    unsigned long window = 0;
    int connection = -1;
};

// How the connection goes.
struct ROAD {
    const char* name;
    void (*cut)(const TARGET& target);
    bool editor = false;  // the program started as --editor starts it
};

void KillTheWindowsClient(const TARGET& target) {
    EXPECT_EQ(std::system(("xkill -id " + std::to_string(target.window) + " >/dev/null").c_str()), 0);
}

// The server goes while requests wait to be sent: the game's next deed on the connection is a
// write, which finds it closed (a server that has ended closes it; the stopped one stands for it
// and never tells).
void CloseUnderUnsentRequests(const TARGET& target) {
    target.server->Stop();
    ::shutdown(target.connection, SHUT_WR);
}

const ROAD kRoads[] = {
    {"the window's client killed (xkill)", &KillTheWindowsClient},
    {"the server ended (a logout)", [](const TARGET& target) { ::kill(target.server->Pid(), SIGTERM); }},
    {"the server killed", [](const TARGET& target) { ::kill(target.server->Pid(), SIGKILL); }},
    {"the connection closed under unsent requests", &CloseUnderUnsentRequests},
    {"the editor's connection closed under unsent requests", &CloseUnderUnsentRequests, true},
};

struct CUT {
    const ROAD* road = nullptr;
    const e2e::X_SERVER* server = nullptr;
    KOV::KC_CALLBACK* game_update = nullptr;
    KOV::KC_CALLBACK* game_exit = nullptr;
    KOV::KC_DEVICE_TEXTURE* texture = nullptr;    // made before the cut, freed by the exit hook
    std::chrono::steady_clock::time_point since;  // the cut; zero before it
};
CUT s_cut;

// Only a hang reaches it: the game then ends its run, and the test fails for want of its death.
constexpr std::chrono::seconds kNoticeLimit{90};

TARGET Target() {
    TARGET target;
    target.server = s_cut.server;
    auto& native = static_cast<KOV::KC_SDL_WINDOW&>(*::g_window->GetBackend());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native.GetSdlWindow(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return target;
    target.window = info.info.x11.window;
    target.connection = ConnectionNumber(info.info.x11.display);
    return target;
}

// The title at rest with a change only the exit save can keep; the editor's board with its panel.
bool ReadyForTheCut() {
    if (s_cut.road->editor) {
        const MAHJONG_BOARD* board = KOV::GetEditorBoard();
        return board != nullptr && board->m_editor_panel != nullptr;
    }
    if (g_is_game_loaded == 0 || GetGameManager().m_screen != SCREEN_TITLE || !e2e::Settled()) return false;
    GetGameManager().m_profile->m_name = L"Tess";  // a named player: the only kind saved
    GetGameManager().m_profile->m_sound_volume = 0.37f;
    return true;
}

KOV::i32 UpdateThenCut(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_cut.game_update, &result);
    const auto now = std::chrono::steady_clock::now();
    if (s_cut.since != std::chrono::steady_clock::time_point{}) {
        if (now - s_cut.since > kNoticeLimit) KOV::g_engine->m_running = 0;
        return result;
    }
    if (!ReadyForTheCut()) return result;
    s_cut.texture = ::g_render->GetDevice()->CreateBlankTexture(16, 16);
    s_cut.since = now;
    ::alarm(2 * kNoticeLimit.count());  // a hang after the cut ends by the alarm, not by the status
    s_cut.road->cut(Target());
    return result;
}

// An exit hook that calls the window, the platform and the GL device before the game's own.
KOV::i32 ExitTouchingTheWindow(uintptr_t) {
    ::g_window->SetTitle(L"Ending");
    // As the options switch it: the window's mode, the renderer's with it.
    const bool full_screen = ::g_window->m_full_screen == 0;
    ::g_window->SetMode(::g_window->m_width, ::g_window->m_height, full_screen, true);
    ::g_render->SetDisplayMode(::g_window->m_width, ::g_window->m_height, full_screen, true);
    KOV::KC_WINDOW_EVENT event;
    while (::g_window->GetBackend()->PollEvent(event)) {
    }
    if (KOV::KC_PLATFORM* platform = KOV::GetPlatform()) platform->ShowSystemCursor(true);
    ::g_render->GetDevice()->ReleaseTexture(s_cut.texture);
    KOV::i32 result = 0;
    KOV::FireSlot(s_cut.game_exit, &result);
    return result;
}

KOV::i32 WrapTheSlots(uintptr_t) {
    s_cut.game_update = KOV::g_on_update;
    KOV::g_on_update = KOV::NewCallback(&UpdateThenCut);
    s_cut.game_exit = KOV::g_on_exit;
    KOV::g_on_exit = KOV::NewCallback(&ExitTouchingTheWindow);
    return 0;
}

TEST(DisplayLostTest, TheConnectionLostSavesThePlayerAndEndsWithItsStatusNotAnAbort) {
    // Forked where the game has not started: the child runs the game, this process judges its end.
    GTEST_FLAG_SET(death_test_style, "fast");
    const char* display = std::getenv("DISPLAY");
    const std::string own_display = display != nullptr ? display : "";
    for (const ROAD& road : kRoads) {
        SCOPED_TRACE(road.name);
        const e2e::X_SERVER server;
        ASSERT_FALSE(server.Display().empty()) << "no Xvfb of the test's own";
        const kov_test::TEMP_FOLDER folder("display-lost");
        ::setenv("DISPLAY", server.Display().c_str(), 1);
        s_cut = CUT{};
        s_cut.road = &road;
        s_cut.server = &server;
        e2e::GAME_RUN run;
        run.app_data = folder / "appdata";
        run.editor = road.editor;
        run.on_loop_start = &WrapTheSlots;
        EXPECT_EXIT(e2e::RunGame(run), ::testing::ExitedWithCode(KOV::KC_DISPLAY_LOST_STATUS),
                    "the connection to the display was lost");
        if (road.editor) continue;
        const std::string players = e2e::ReadText(e2e::PlayersFile(folder / "appdata"));
        EXPECT_NE(players.find("sound_volume=\"0.37\""), std::string::npos)
            << "the player was not saved at the end: " << players;
    }
    ::setenv("DISPLAY", own_display.c_str(), 1);
}

}  // namespace
