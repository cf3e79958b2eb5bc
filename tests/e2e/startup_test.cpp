// The real program in-process: SDL window and OpenGL under Xvfb, the generated data set, the game's
// own main function through the entry slots. It loads behind the loading screen, shows the title
// screen, and ends with the program's exit code when the window is closed.
#include "at_rest.h"
#include "entry.h"
#include "game_run.h"
#include "x_server.h"

#include "core/archive_password.h"
#include "shell/game_manager.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/render.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FRAME {
    bool loaded = false;
    GAME_SCREEN screen = SCREEN_PLAY;
    std::vector<KOV::u32> pixels;
};

struct RUN {
    KOV::KC_CALLBACK* game_draw = nullptr;
    std::vector<FRAME> frames;
    int title_frames = 0;
    std::chrono::steady_clock::time_point title_since;  // the first title frame
    bool was_at_rest = false;                           // the frame before this one showed the title at rest
    bool closed_at_rest = false;
    int window_width = 0;
    int window_height = 0;
    int frames_after_close = 0;
    bool closed = false;
};
RUN s_run;

// Far beyond what a busy machine needs for the title to come to rest: only a hang reaches it.
constexpr std::chrono::seconds kRestLimit{90};

// The title has come to rest, in a window in the game's mode, at this frame and at the one before:
// the frame just drawn shows it. Past the limit the window is closed all the same.
bool TitleDone() {
    const bool at_rest = e2e::Settled() && GetGameManager().m_screen == SCREEN_TITLE && e2e::WindowInMode();
    const bool steady = at_rest && s_run.was_at_rest;
    s_run.was_at_rest = at_rest;
    s_run.closed_at_rest = steady;
    return steady || std::chrono::steady_clock::now() - s_run.title_since > kRestLimit;
}

// The game's draw, then the picture read back before it is presented.
KOV::i32 DrawAndLook(uintptr_t) {
    if (s_run.closed) ++s_run.frames_after_close;
    const bool loaded = g_is_game_loaded != 0;
    KOV::i32 result = 0;
    KOV::FireSlot(s_run.game_draw, &result);
    ::g_render->Flush();
    FRAME frame;
    frame.loaded = loaded;
    frame.screen = GetGameManager().m_screen;
    if (auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice()))
        frame.pixels = e2e::ReadMiddle(*gl);
    s_run.frames.push_back(std::move(frame));
    if (s_run.closed || !loaded || s_run.frames.back().screen != SCREEN_TITLE) return result;
    if (++s_run.title_frames == 1) s_run.title_since = std::chrono::steady_clock::now();
    if (TitleDone()) {
        if (auto* sdl = dynamic_cast<KOV::KC_SDL_WINDOW*>(::g_window->GetBackend())) {
            SDL_GetWindowSize(sdl->GetSdlWindow(), &s_run.window_width, &s_run.window_height);
        }
        SDL_Event close{};
        close.type = SDL_QUIT;  // the window's close button
        SDL_PushEvent(&close);
        s_run.closed = true;
    }
    return result;
}

// Once the main loop starts the game's slots are in place: put the look around its draw.
KOV::i32 WrapTheDraw(uintptr_t) {
    s_run.game_draw = KOV::g_on_draw;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndLook);
    return 0;
}

// Pixels that are the engine's own grey clear colour, not the game's black.
std::size_t EngineGrey(const std::vector<KOV::u32>& pixels) {
    std::size_t grey = 0;
    for (KOV::u32 pixel : pixels) grey += (pixel & 0x00FFFFFFu) == 0x00444444u ? 1 : 0;
    return grey;
}

// The share of pixels that differ between two frames of the same size.
double ChangedShare(const std::vector<KOV::u32>& a, const std::vector<KOV::u32>& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        changed += (a[i] & 0x00FFFFFFu) != (b[i] & 0x00FFFFFFu) ? 1u : 0u;
    return static_cast<double>(changed) / static_cast<double>(a.size());
}

}  // namespace

TEST(StartupTest, TheGameLoadsBehindTheLoadingScreenShowsTheTitleAndEndsWhenTheWindowCloses) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    const kov_test::TEMP_FOLDER folder("startup");
    const std::filesystem::path app_data = folder / "appdata";
    std::string errors;
    const int result = e2e::RunGame(app_data, &WrapTheDraw, &errors);

    EXPECT_EQ(result, -100500);
    EXPECT_TRUE(s_run.closed_at_rest) << "the title did not come to rest";
    EXPECT_GE(s_run.title_frames, 2);
    EXPECT_EQ(s_run.frames_after_close, 0) << "a frame was drawn after the update that saw the close";
    // A new player plays full screen: the window covers the desktop.
    EXPECT_EQ(s_run.window_width, KOV::g_engine->m_desktop_width);
    EXPECT_EQ(s_run.window_height, KOV::g_engine->m_desktop_height);
    ASSERT_FALSE(s_run.frames.empty());
    EXPECT_FALSE(s_run.frames.front().loaded) << "the first frame is the loading screen's";
    // Loading frames come first, then only title frames.
    std::size_t loading = 0;
    while (loading < s_run.frames.size() && !s_run.frames[loading].loaded) ++loading;
    EXPECT_GE(loading, 1u);
    for (std::size_t i = loading; i < s_run.frames.size(); ++i) {
        EXPECT_TRUE(s_run.frames[i].loaded) << "frame " << i;
        EXPECT_EQ(s_run.frames[i].screen, SCREEN_TITLE) << "frame " << i;
    }
    for (std::size_t i = 0; i < s_run.frames.size(); ++i) {
        ASSERT_EQ(s_run.frames[i].pixels.size(), 1024u * 768u) << "frame " << i;
        // A scaled picture may hit that grey in a pixel or two; the clear colour showing is thousands.
        EXPECT_LT(EngineGrey(s_run.frames[i].pixels), s_run.frames[i].pixels.size() / 1000)
            << "frame " << i << " shows the engine's clear colour";
    }
    // Both screens show their full-screen pictures: the loading screen's background, then the
    // title screen's own picture in its place.
    ASSERT_LT(loading, s_run.frames.size());
    // The first loading frame: it comes before any change of the window's mode, which the splashes
    // outlast.
    const std::vector<KOV::u32>& first_loading = s_run.frames.front().pixels;
    const std::vector<KOV::u32>& title = s_run.frames.back().pixels;
    EXPECT_GT(e2e::LitShare(first_loading), 0.9) << "the loading screen is black";
    // A quarter, not all: where the X server refuses the full-screen mode the window stays at
    // 1024 x 768 while the picture is laid out for the desktop, and only part of it shows.
    EXPECT_GT(e2e::LitShare(title), 0.25) << "the title screen is black";
    EXPECT_GT(ChangedShare(first_loading, title), 0.5)
        << "the title screen shows the loading screen's picture";
    EXPECT_TRUE(std::filesystem::is_regular_file(e2e::PlayersFile(app_data)));
    EXPECT_EQ(errors.find(GetArchivePassword()), std::string::npos) << "the archive password reached stderr";
}

namespace {

// How a start that cannot go on ends: the status a failed start gives the system.
const int kFailedStartStatus = KOV::ExitStatus(-1);

struct SIGNAL_CASE {
    const char* name;
    int signal;
};

bool ErrorBoxShows(const e2e::X_SERVER& server) {
    return server.Holds("xwininfo -name Error 2>/dev/null | grep -q IsViewable");
}

// The program started under `server` where no OpenGL 2.1 context can be made; returns once the
// start's box shows (false, with why, when it never does).
::testing::AssertionResult StartWithoutOpenGl(const e2e::X_SERVER& server,
                                              const kov_test::TEMP_FOLDER& folder, e2e::CHILD& child) {
    child =
        e2e::StartProgram(e2e::BuildApp(), folder / "errors.txt",
                          {"DISPLAY=" + server.Display(), "XDG_DATA_HOME=" + (folder / "appdata").string(),
                           "MESA_GL_VERSION_OVERRIDE=2.0"},
                          {"KOV_MESSAGE_BOX", "WAYLAND_DISPLAY"});
    if (child.pid <= 0) return ::testing::AssertionFailure() << "the program did not start";
    const bool shown =
        e2e::WaitUntil([&] { return ErrorBoxShows(server) || ::waitpid(child.pid, nullptr, WNOHANG) != 0; });
    if (shown && ErrorBoxShows(server)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no box: " << e2e::ReadText(child.errors)
                                         << "\nthe run waits in:" << e2e::WhereItWaits(child.pid);
}

}  // namespace

// Where no OpenGL 2.1 context can be made the start fails with a box; under a window manager the
// box waits for a click, but a signal to end the game ends the run at once all the same, with the
// failed start's status, and takes the box with it.
TEST(StartupTest, ASignalEndsAFailedStartWhoseBoxIsOpen) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    const SIGNAL_CASE cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT (Ctrl+C)", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const SIGNAL_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::X_SERVER server(true);
        ASSERT_TRUE(server.HasWindowManager()) << "no openbox on the test's own Xvfb";
        const kov_test::TEMP_FOLDER folder("failed-start-signal");
        e2e::CHILD child;
        ASSERT_TRUE(StartWithoutOpenGl(server, folder, child));
        ::kill(child.pid, c.signal);
        // Only a run the signal could not end waits this long.
        const e2e::CHILD_END end = e2e::WaitForEnd(child, std::chrono::seconds(60));
        EXPECT_TRUE(end.ended) << "the signal did not end the run: " << end.errors;
        if (!end.ended) continue;
        EXPECT_EQ(end.Code(), kFailedStartStatus) << end.errors;
        EXPECT_NE(end.errors.find("OpenGL 2.1"), std::string::npos) << end.errors;
        EXPECT_TRUE(e2e::WaitUntil([&] { return !ErrorBoxShows(server); }, std::chrono::seconds(60)))
            << "the box outlived the run";
    }
}

namespace {

// An X server's socket that takes each connection and closes it at once, as a server resetting
// when its last client left does; on the abstract name of a display number nobody uses.
class HANGING_UP_SERVER {
public:
    HANGING_UP_SERVER() {
        for (int number = 4100; number < 4200 && m_socket < 0; ++number) {
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = std::string("/tmp/.X11-unix/X").append(std::to_string(number));
            std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: a leading 0
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(s, 16) == 0) {
                m_socket = s;
                m_display = std::string(1, ':').append(std::to_string(number));
            } else {
                ::close(s);
            }
        }
        if (m_socket >= 0) m_thread = std::thread([this] { HangUp(); });
    }
    ~HANGING_UP_SERVER() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_socket >= 0) ::close(m_socket);
    }
    HANGING_UP_SERVER(const HANGING_UP_SERVER&) = delete;
    HANGING_UP_SERVER& operator=(const HANGING_UP_SERVER&) = delete;

    const std::string& Display() const { return m_display; }
    int Answered() const { return m_answered.load(); }

private:
    void HangUp() {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) != 1) continue;  // a while at most, to see the stop
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0) continue;
            ++m_answered;
            ::close(client);
        }
    }

    int m_socket = -1;
    std::string m_display;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

}  // namespace

// A server that answers and hangs up is not a missing display: the start says the server closed
// the connection and to try again.
TEST(StartupTest, AServerThatHangsUpAtTheStartIsToldAsSuchNotAsAMissingDisplay) {
    const HANGING_UP_SERVER server;
    ASSERT_FALSE(server.Display().empty()) << "no free display number";
    const kov_test::TEMP_FOLDER folder("hanging-up-server");
    const e2e::CHILD child =
        e2e::StartProgram(e2e::BuildApp(), folder / "errors.txt",
                          {"DISPLAY=" + server.Display(), "XDG_DATA_HOME=" + (folder / "appdata").string(),
                           "KOV_MESSAGE_BOX=stderr"},
                          {"WAYLAND_DISPLAY"});
    const e2e::CHILD_END end = e2e::WaitForEnd(child);
    ASSERT_TRUE(end.Exited()) << end.errors;
    EXPECT_EQ(end.Code(), kFailedStartStatus) << end.errors;
    EXPECT_GT(server.Answered(), 0) << end.errors;
    EXPECT_NE(end.errors.find("closed the connection"), std::string::npos) << end.errors;
    EXPECT_NE(end.errors.find("try again"), std::string::npos) << end.errors;
    EXPECT_EQ(end.errors.find("is DISPLAY or WAYLAND_DISPLAY set?"), std::string::npos) << end.errors;
}

namespace {

// An Xvfb of the test's own started with further `options` (an authority file, a client limit),
// and the clients it holds.
class OWN_OPTIONS_X_SERVER {
public:
    explicit OWN_OPTIONS_X_SERVER(const std::vector<std::string>& options)
        : m_server(false, "640x480x24", options) {}
    ~OWN_OPTIONS_X_SERVER() {
        for (int client : m_clients) ::close(client);
    }
    OWN_OPTIONS_X_SERVER(const OWN_OPTIONS_X_SERVER&) = delete;
    OWN_OPTIONS_X_SERVER& operator=(const OWN_OPTIONS_X_SERVER&) = delete;

    const std::string& Display() const { return m_server.Display(); }  // empty when it did not start

    // Takes connections, each set up without a cookie and kept, until the server refuses one: no
    // room is left for another client. False when it never refuses.
    bool Fill() {
        for (int i = 0; i < 4096; ++i) {
            const int client = Connect();
            if (client < 0) return false;
            m_clients.push_back(client);
            const char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            unsigned char head[8];
            if (::send(client, request, sizeof(request), MSG_NOSIGNAL) != sizeof(request) ||
                ::recv(client, head, sizeof(head), MSG_WAITALL) != sizeof(head))
                return false;
            if (head[0] != 1) return true;
            std::vector<char> rest(static_cast<std::size_t>(head[6] | head[7] << 8) * 4);
            if (::recv(client, rest.data(), rest.size(), MSG_WAITALL) != static_cast<ssize_t>(rest.size()))
                return false;
        }
        return false;
    }

private:
    int Connect() const {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + m_server.Number();
        std::memcpy(address.sun_path + 1, path.data(), path.size());  // abstract: a leading 0
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), length) == 0) return s;
        ::close(s);
        return -1;
    }

    e2e::X_SERVER m_server;
    std::vector<int> m_clients;
};

void AppendCounted(std::string& bytes, const std::string& part) {
    bytes += static_cast<char>(part.size() >> 8);
    bytes += static_cast<char>(part.size() & 0xFF);
    bytes += part;
}

// An authority file of one cookie for every display of every host.
void WriteAuthorityFile(const std::filesystem::path& path, const std::string& cookie) {
    std::string bytes = "\xFF\xFF";  // any family
    AppendCounted(bytes, "");        // any address
    AppendCounted(bytes, "");        // any display
    AppendCounted(bytes, "MIT-MAGIC-COOKIE-1");
    AppendCounted(bytes, cookie);
    std::ofstream(path, std::ios::binary) << bytes;
}

struct REFUSAL {
    const char* name;
    bool cookie_wanted;         // the server takes only the cookie of its authority file
    const char* client_cookie;  // the cookie in the game's authority file; null: no such file
    bool full;                  // the server has no room for another client
    const char* reason;         // the server's own words
};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

}  // namespace

// A server that refuses the connection and says why is there, but will not have the game: the
// start says so with the server's reason, once, and does not ask to try again.
TEST(StartupTest, AServerThatRefusesTheConnectionIsToldAsRefusedWithItsReason) {
    const REFUSAL cases[] = {
        {"no cookie for a server that wants one", true, nullptr, false,
         "Authorization required, but no authorization protocol specified"},
        {"the wrong cookie", true, "0123456789abcdef", false, "Invalid MIT-MAGIC-COOKIE-1 key"},
        {"no room for another client", false, nullptr, true, "Maximum number of clients reached"},
    };
    for (const REFUSAL& c : cases) {
        SCOPED_TRACE(c.name);
        const kov_test::TEMP_FOLDER folder("refusing-server");
        std::vector<std::string> options;
        if (c.cookie_wanted) {
            WriteAuthorityFile(folder / "server-auth", "the server's own");
            options = {"-auth", (folder / "server-auth").string()};
        }
        if (c.full) options = {"-maxclients", "64"};
        OWN_OPTIONS_X_SERVER server(options);
        ASSERT_FALSE(server.Display().empty()) << "no Xvfb of the test's own";
        if (c.full) {
            ASSERT_TRUE(server.Fill()) << "the server took every connection";
        }
        if (c.client_cookie != nullptr) WriteAuthorityFile(folder / "auth", c.client_cookie);
        // As a player starts it: a box where one can show.
        const e2e::CHILD child =
            e2e::StartProgram(e2e::BuildApp(), folder / "errors.txt",
                              {"DISPLAY=" + server.Display(), "XAUTHORITY=" + (folder / "auth").string(),
                               "XDG_DATA_HOME=" + (folder / "appdata").string()},
                              {"KOV_MESSAGE_BOX", "WAYLAND_DISPLAY"});
        const e2e::CHILD_END end = e2e::WaitForEnd(child);
        ASSERT_TRUE(end.Exited()) << end.errors;
        EXPECT_EQ(end.Code(), kFailedStartStatus) << end.errors;
        const std::string refused = "The X server of the display " + server.Display() +
                                    " refused the connection: " + c.reason + ".\n";
        EXPECT_EQ(Count(end.errors, refused), 1u) << end.errors;
        EXPECT_EQ(Count(end.errors, c.reason), 1u) << "the reason is told more than once: " << end.errors;
        EXPECT_EQ(Count(end.errors, "Error: the game window could not be opened; the game cannot start.\n"),
                  1u)
            << end.errors;
        EXPECT_EQ(end.errors.find("try again"), std::string::npos) << end.errors;
        EXPECT_EQ(end.errors.find("is DISPLAY or WAYLAND_DISPLAY set?"), std::string::npos) << end.errors;
    }
}

// The start that finds no OpenGL 2.1 has nothing to show in its window: its box shows alone, with
// no empty window of the game's behind it.
TEST(StartupTest, TheBoxOfAStartWithoutOpenGLShowsAlone) {
    const e2e::X_SERVER server(true);
    ASSERT_TRUE(server.HasWindowManager()) << "no openbox on the test's own Xvfb";
    const kov_test::TEMP_FOLDER folder("failed-start-alone");
    e2e::CHILD child;
    ASSERT_TRUE(StartWithoutOpenGl(server, folder, child));
    // The box's own process shows the box: a window of the game's process is the game's.
    EXPECT_FALSE(server.Holds("xdotool search --onlyvisible --pid " + std::to_string(child.pid)))
        << "the game's window shows behind the box";
    ::kill(child.pid, SIGTERM);
    const e2e::CHILD_END end = e2e::WaitForEnd(child, std::chrono::seconds(60));
    EXPECT_TRUE(end.ended) << end.errors;
}
