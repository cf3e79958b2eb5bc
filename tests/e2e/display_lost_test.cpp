// The real program on an X server of its own that goes away under it: the window's client killed
// (as xkill does), the server ended (a logout) or killed, or the connection closed under requests
// not yet sent. The player is still saved by the exit save, which may call the window and the GL
// device in vain, and the run ends at once with the display-lost status and its line, never by an
// abort, a broken pipe or a hang. After the loss every window, platform and device call returns
// at once without reaching SDL, Xlib or GL: the entries of those libraries the engine calls are
// wrapped here, and the first one reached after the loss is named.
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

#include <kov_platform/gl_device.h>

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Set at the cut: from the loss on, a call reaching SDL, Xlib or GL is a stray one.
std::atomic<bool> s_watching{false};
// The first stray call's library entry; null while none came.
std::atomic<const char*> s_stray{nullptr};

// Whether the wrapped entry `name` is called after the loss (it is then named and not passed on:
// the library would wait on the dead connection, and the row would hang rather than fail).
bool Stray(const char* name) {
    if (!s_watching.load() || !KOV::DisplayLost()) return false;
    const char* none = nullptr;
    s_stray.compare_exchange_strong(none, name);
    return true;
}

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// The library entries the window, the platform and the GL device call, each passed on to the
// library unless it comes after the loss.
extern "C" {
void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
    static const auto real = Real<void (*)(SDL_Window*, const char*)>("SDL_SetWindowTitle");
    if (!Stray("SDL_SetWindowTitle")) real(window, title);
}
int SDL_PollEvent(SDL_Event* event) {
    static const auto real = Real<int (*)(SDL_Event*)>("SDL_PollEvent");
    return Stray("SDL_PollEvent") ? 0 : real(event);
}
SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info) {
    static const auto real = Real<SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*)>("SDL_GetWindowWMInfo");
    return Stray("SDL_GetWindowWMInfo") ? SDL_FALSE : real(window, info);
}
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    static const auto real = Real<void (*)(SDL_Window*, int*, int*)>("SDL_GetWindowSize");
    if (!Stray("SDL_GetWindowSize")) real(window, w, h);
}
void SDL_GL_GetDrawableSize(SDL_Window* window, int* w, int* h) {
    static const auto real = Real<void (*)(SDL_Window*, int*, int*)>("SDL_GL_GetDrawableSize");
    if (!Stray("SDL_GL_GetDrawableSize")) real(window, w, h);
}
int SDL_GetDesktopDisplayMode(int display, SDL_DisplayMode* mode) {
    static const auto real = Real<int (*)(int, SDL_DisplayMode*)>("SDL_GetDesktopDisplayMode");
    return Stray("SDL_GetDesktopDisplayMode") ? -1 : real(display, mode);
}
int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
    static const auto real = Real<int (*)(SDL_Window*, Uint32)>("SDL_SetWindowFullscreen");
    return Stray("SDL_SetWindowFullscreen") ? -1 : real(window, flags);
}
void SDL_SetWindowSize(SDL_Window* window, int w, int h) {
    static const auto real = Real<void (*)(SDL_Window*, int, int)>("SDL_SetWindowSize");
    if (!Stray("SDL_SetWindowSize")) real(window, w, h);
}
void SDL_SetWindowBordered(SDL_Window* window, SDL_bool bordered) {
    static const auto real = Real<void (*)(SDL_Window*, SDL_bool)>("SDL_SetWindowBordered");
    if (!Stray("SDL_SetWindowBordered")) real(window, bordered);
}
int SDL_SetWindowMouseRect(SDL_Window* window, const SDL_Rect* rect) {
    static const auto real = Real<int (*)(SDL_Window*, const SDL_Rect*)>("SDL_SetWindowMouseRect");
    return Stray("SDL_SetWindowMouseRect") ? -1 : real(window, rect);
}
int SDL_ShowCursor(int toggle) {
    static const auto real = Real<int (*)(int)>("SDL_ShowCursor");
    return Stray("SDL_ShowCursor") ? -1 : real(toggle);
}
int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
    static const auto real = Real<int (*)(SDL_Window*, SDL_GLContext)>("SDL_GL_MakeCurrent");
    return Stray("SDL_GL_MakeCurrent") ? -1 : real(window, context);
}
void SDL_GL_SwapWindow(SDL_Window* window) {
    static const auto real = Real<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    if (!Stray("SDL_GL_SwapWindow")) real(window);
}
int SDL_GL_SetSwapInterval(int interval) {
    static const auto real = Real<int (*)(int)>("SDL_GL_SetSwapInterval");
    return Stray("SDL_GL_SetSwapInterval") ? -1 : real(interval);
}
Status XGetGeometry(Display* display, Drawable drawable, ::Window* root, int* x, int* y, unsigned int* w,
                    unsigned int* h, unsigned int* border, unsigned int* depth) {
    static const auto real = Real<Status (*)(Display*, Drawable, ::Window*, int*, int*, unsigned int*,
                                             unsigned int*, unsigned int*, unsigned int*)>("XGetGeometry");
    return Stray("XGetGeometry") ? 0 : real(display, drawable, root, x, y, w, h, border, depth);
}
int XSync(Display* display, Bool discard) {
    static const auto real = Real<int (*)(Display*, Bool)>("XSync");
    return Stray("XSync") ? 0 : real(display, discard);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    static const auto real = Real<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    if (!Stray("glViewport")) real(x, y, width, height);
}
void glClear(GLbitfield mask) {
    static const auto real = Real<void (*)(GLbitfield)>("glClear");
    if (!Stray("glClear")) real(mask);
}
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    static const auto real = Real<void (*)(GLint, GLint, GLsizei, GLsizei)>("glScissor");
    if (!Stray("glScissor")) real(x, y, width, height);
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    static const auto real =
        Real<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>("glReadPixels");
    if (!Stray("glReadPixels")) real(x, y, width, height, format, type, pixels);
}
void glGenTextures(GLsizei n, GLuint* textures) {
    static const auto real = Real<void (*)(GLsizei, GLuint*)>("glGenTextures");
    if (!Stray("glGenTextures")) real(n, textures);
}
void glDeleteTextures(GLsizei n, const GLuint* textures) {
    static const auto real = Real<void (*)(GLsizei, const GLuint*)>("glDeleteTextures");
    if (!Stray("glDeleteTextures")) real(n, textures);
}
void glBindTexture(GLenum target, GLuint texture) {
    static const auto real = Real<void (*)(GLenum, GLuint)>("glBindTexture");
    if (!Stray("glBindTexture")) real(target, texture);
}
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static const auto real = Real<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    if (!Stray("glDrawElements")) real(mode, count, type, indices);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto real = Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (!Stray("glDrawArrays")) real(mode, first, count);
}
void glEnable(GLenum cap) {
    static const auto real = Real<void (*)(GLenum)>("glEnable");
    if (!Stray("glEnable")) real(cap);
}
void glDisable(GLenum cap) {
    static const auto real = Real<void (*)(GLenum)>("glDisable");
    if (!Stray("glDisable")) real(cap);
}
}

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
    s_watching = true;
    ::alarm(2 * kNoticeLimit.count());  // a hang after the cut ends by the alarm, not by the status
    s_cut.road->cut(Target());
    return result;
}

KOV::KC_WINDOW_BACKEND& Backend() {
    return *::g_window->GetBackend();
}

KOV::KC_GL_DEVICE& Device() {
    return static_cast<KOV::KC_GL_DEVICE&>(*::g_render->GetDevice());
}

// One call of the window, the platform or the GL device, as the exit save may make it.
struct CALL {
    const char* name;
    void (*make)();
};

const CALL kCalls[] = {
    {"the window's SetTitle", [] { Backend().SetTitle("Ending"); }},
    {"the window's PollEvent",
     [] {
         KOV::KC_WINDOW_EVENT event;
         while (Backend().PollEvent(event)) {
         }
     }},
    {"the window's GetWindowSize",
     [] {
         KOV::i32 w = 0, h = 0;
         Backend().GetWindowSize(w, h);
     }},
    {"the window's GetDrawableSize",
     [] {
         KOV::i32 w = 0, h = 0;
         Backend().GetDrawableSize(w, h);
     }},
    {"the window's GetDesktopSize",
     [] {
         KOV::i32 w = 0, h = 0;
         Backend().GetDesktopSize(w, h);
     }},
    {"the window's SetWindowed", [] { Backend().SetWindowed(800, 600); }},
    {"the window's SetFullScreen", [] { Backend().SetFullScreen(1024, 768, true); }},
    {"the window's SetStyle", [] { Backend().SetStyle(true, false); }},
    {"the window's ClipCursor",
     [] {
         const KOV::KC_RECT rect{0, 0, 10, 10};
         Backend().ClipCursor(&rect);
     }},
    {"the platform's ShowSystemCursor",
     [] {
         if (KOV::KC_PLATFORM* platform = KOV::GetPlatform()) platform->ShowSystemCursor(true);
     }},
    // As the options switch it: the window's mode, the renderer's and the device's reset with it.
    {"the options' switch of the mode",
     [] {
         const bool full_screen = ::g_window->m_full_screen == 0;
         ::g_window->SetMode(::g_window->m_width, ::g_window->m_height, full_screen, true);
         ::g_render->SetDisplayMode(::g_window->m_width, ::g_window->m_height, full_screen, true);
     }},
    {"the device's Reset", [] { Device().Reset(KOV::KC_PRESENT_PARAMS{}); }},
    {"the device's SetSwapInterval", [] { Device().SetSwapInterval(1); }},
    {"the device's BeginScene", [] { Device().BeginScene(); }},
    {"the device's Clear", [] { Device().Clear(0xFF000000u, 1.0f); }},
    {"the device's draw",
     [] {
         const KOV::KC_VERTEX vertices[3]{};
         const KOV::u16 indices[3]{0, 1, 2};
         Device().DrawIndexed(KOV::KC_PRIMITIVE::TRIANGLE_LIST, vertices, indices, 1);
     }},
    {"the device's EndScene", [] { Device().EndScene(); }},
    {"the device's Present", [] { Device().Present(); }},
    {"the device's ReadPixels", [] { Device().ReadPixels(0, 0, 4, 4); }},
    {"the device's CreateBlankTexture", [] { Device().ReleaseTexture(Device().CreateBlankTexture(8, 8)); }},
    {"the device's ReleaseTexture", [] { Device().ReleaseTexture(s_cut.texture); }},
};

// Far above a call that returns at once, on any machine under any load.
constexpr unsigned kCallLimitSeconds = 5;
// The end of a run whose call after the loss reached a library or did not return.
constexpr int kStrayStatus = 3;

const char* s_calling = "";  // the call under way, for the alarm

void CallDidNotReturn(int) {
    const char* head = "did not return within the limit after the loss: ";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, head, std::strlen(head));
    written = ::write(STDERR_FILENO, s_calling, std::strlen(s_calling));
    std::_Exit(kStrayStatus);
}

// Ends the run with kStrayStatus, naming `what`, where a library entry was reached.
void JudgeStrayCalls(const char* what) {
    const char* stray = s_stray.load();
    if (stray == nullptr) return;
    std::fprintf(stderr, "%s reached %s after the loss\n", what, stray);
    std::fflush(stderr);
    std::_Exit(kStrayStatus);
}

// An exit hook that makes every call of the table before the game's own save, each within the
// limit and reaching no library.
KOV::i32 ExitTouchingTheWindow(uintptr_t) {
    std::signal(SIGALRM, &CallDidNotReturn);
    for (const CALL& call : kCalls) {
        s_calling = call.name;
        ::alarm(kCallLimitSeconds);
        call.make();
        ::alarm(0);
        JudgeStrayCalls(call.name);
    }
    s_calling = "the game's exit save";
    ::alarm(kCallLimitSeconds);
    KOV::i32 result = 0;
    KOV::FireSlot(s_cut.game_exit, &result);
    ::alarm(0);
    JudgeStrayCalls(s_calling);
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
