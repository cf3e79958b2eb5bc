#include <kov_platform/sdl_keys.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xauth.h>
#include <X11/Xlib.h>

#include "libraries.h"

#include <kov/engine.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace KOV {

namespace {

// A closed terminal ends the game as SDL's own SIGTERM and SIGINT handlers do: through the pump.
volatile std::sig_atomic_t s_hang_up = 0;

void OnHangUp(int) {
    s_hang_up = 1;
}

void CatchHangUp() {
    struct sigaction now {};
    if (sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;  // nohup keeps its say
    struct sigaction hang_up {};
    hang_up.sa_handler = &OnHangUp;
    sigemptyset(&hang_up.sa_mask);
    hang_up.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &hang_up, nullptr);
}

// Another client may destroy the window (window tools do): Xlib's default handler would then end
// the process at the next request that names it, ours or SDL's (which also follows the window
// manager's frame). An error about a window that is gone is no reason to end: it is noted, and the
// pump looks whether our window is still there and ends the game as a close does when it is not.
::Window s_x11_window = 0;
bool s_x11_window_gone = false;
bool s_x11_window_in_doubt = false;
XErrorHandler s_previous_x11_handler = nullptr;

int OnX11Error(Display* display, XErrorEvent* error) {
    if (s_x11_window != 0) {
        const bool names_window = error->resourceid == s_x11_window;
        if (error->error_code == BadWindow || error->error_code == BadDrawable) {
            if (names_window)
                s_x11_window_gone = true;
            else
                s_x11_window_in_doubt = true;
            return 0;
        }
        // An extension's error about our window (GLX's drawable) asks the same question; once the
        // window is gone, what went with it (SDL's pointer barriers, the GL drawable) is refused too.
        if (names_window) s_x11_window_in_doubt = true;
        if (names_window || s_x11_window_gone) return 0;
    }
    return s_previous_x11_handler != nullptr ? s_previous_x11_handler(display, error) : 0;
}

// The server ended or closed our connection (the window's client killed, a logout). Xlib ends the
// process once this returns, without the exit save and into the exit's destructors while other
// threads still run; the run ends here instead, touching neither the display nor GL again.
// From the loss on every window and GL call returns at once: Xlib, entered again from inside its
// own callback, would wait for ever on a connection that is gone.
std::atomic<bool> s_display_lost{false};
XIOErrorHandler s_previous_x11_io_handler = nullptr;

int OnX11ConnectionLost(Display*) {
    EndRunForLostDisplay();
}

Display* s_x11_display = nullptr;
SDL_Window* s_sdl_window = nullptr;  // the open game window

void WatchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    s_x11_window = info.info.x11.window;
    s_x11_display = info.info.x11.display;
    s_x11_window_gone = s_x11_window_in_doubt = false;
    XErrorHandler previous = XSetErrorHandler(&OnX11Error);
    if (previous != &OnX11Error) s_previous_x11_handler = previous;
    XIOErrorHandler previous_io = XSetIOErrorHandler(&OnX11ConnectionLost);
    if (previous_io != &OnX11ConnectionLost) s_previous_x11_io_handler = previous_io;
}

void StopWatchingX11Window() {
    if (s_x11_window == 0) return;
    XSetErrorHandler(s_previous_x11_handler);
    s_previous_x11_handler = nullptr;
    XSetIOErrorHandler(s_previous_x11_io_handler);
    s_previous_x11_io_handler = nullptr;
    s_x11_window = 0;
    s_x11_display = nullptr;
}

constexpr int kIconSide = 32;

// Our own icon: a cream tile with a darker edge and a red dot, drawn in code.
u32 IconPixel(int x, int y) {
    const bool outside = x < 3 || x > 28 || y < 1 || y > 30;
    if (outside) return 0x00000000u;
    const bool edge = x < 5 || x > 26 || y < 3 || y > 28;
    if (edge) return 0xFF6B4E2Eu;
    const int dx = x - 16, dy = y - 16;
    if (dx * dx + dy * dy <= 25) return 0xFFC0282Du;
    return 0xFFF2E6C8u;
}

void SetOwnIcon(SDL_Window* window) {
    static std::array<u32, kIconSide * kIconSide> pixels{};
    for (int y = 0; y < kIconSide; ++y)
        for (int x = 0; x < kIconSide; ++x) pixels[static_cast<std::size_t>(y * kIconSide + x)] = IconPixel(x, y);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSide, kIconSide, 32, kIconSide * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void AskForContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Every picture is drawn back to front in 2D: a depth or stencil buffer would only be filled and cleared.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

bool TranslateWindowEvent(const SDL_WindowEvent& window, KC_WINDOW_EVENT& event) {
    // A new size, or a move to a display of another pixel density: the drawable may differ.
    if (window.event == SDL_WINDOWEVENT_SIZE_CHANGED || window.event == SDL_WINDOWEVENT_RESIZED ||
        window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        event.m_kind = KC_WINDOW_EVENT_KIND::RESIZED;
        return true;
    }
    // The window shown again or its covered part uncovered: X keeps no content for it, and a
    // window manager that maps, restores or maximises it repaints it with nothing of ours.
    if (window.event == SDL_WINDOWEVENT_EXPOSED || window.event == SDL_WINDOWEVENT_SHOWN ||
        window.event == SDL_WINDOWEVENT_RESTORED || window.event == SDL_WINDOWEVENT_MAXIMIZED) {
        event.m_kind = KC_WINDOW_EVENT_KIND::EXPOSED;
        return true;
    }
    if (window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        event.m_kind = KC_WINDOW_EVENT_KIND::FOCUS_GAINED;
        return true;
    }
    if (window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        event.m_kind = KC_WINDOW_EVENT_KIND::FOCUS_LOST;
        return true;
    }
    if (window.event == SDL_WINDOWEVENT_ENTER || window.event == SDL_WINDOWEVENT_LEAVE) {
        event.m_kind = window.event == SDL_WINDOWEVENT_ENTER ? KC_WINDOW_EVENT_KIND::POINTER_ENTERED
                                                             : KC_WINDOW_EVENT_KIND::POINTER_LEFT;
        return true;
    }
    return false;
}

bool TranslateKey(const SDL_KeyboardEvent& key, KC_WINDOW_EVENT& event) {
    // System keys (Alt, F10, anything with Alt) never reach the game.
    if (IsSystemKey(key.keysym.scancode, key.keysym.mod)) return false;
    event.m_code = VirtualKeyFromScancode(key.keysym.scancode);
    event.m_kind = key.type == SDL_KEYDOWN ? KC_WINDOW_EVENT_KIND::KEY_DOWN : KC_WINDOW_EVENT_KIND::KEY_UP;
    return event.m_code != 0;
}

u32 ButtonCode(u8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;
    }
}

bool TranslateButton(const SDL_MouseButtonEvent& button, KC_WINDOW_EVENT& event) {
    event.m_code = ButtonCode(button.button);
    event.m_kind =
        button.type == SDL_MOUSEBUTTONDOWN ? KC_WINDOW_EVENT_KIND::BUTTON_DOWN : KC_WINDOW_EVENT_KIND::BUTTON_UP;
    return event.m_code != 0;
}

// Decodes one UTF-8 sequence; returns the bytes used (at least 1).
int NextCodePoint(const unsigned char* s, u32& c) {
    if (s[0] < 0x80) {
        c = s[0];
        return 1;
    }
    int length = (s[0] & 0xE0) == 0xC0 ? 2 : (s[0] & 0xF0) == 0xE0 ? 3 : (s[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) {
        c = 0xFFFD;
        return 1;
    }
    c = s[0] & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            c = 0xFFFD;
            return i;
        }
        c = (c << 6) | (s[i] & 0x3Fu);
    }
    return length;
}

}  // namespace

namespace {

// A connected socket, or -1.
int Connect(const sockaddr_un& address, socklen_t length) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0) return s;
    ::close(s);
    return -1;
}

// The socket of a local X server ("[unix]:N[.S]"), abstract or file, connected, and its display
// number; -1 for a remote one, which is not asked again: a second try of an unreachable host
// would only wait as long.
int ConnectToLocalXServer(const std::string& name, std::string& number) {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos || (colon != 0 && name.compare(0, colon, "unix") != 0)) return -1;
    number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    const std::string path = "/tmp/.X11-unix/X" + number;
    if (path.size() + 1 >= sizeof(sockaddr_un::sun_path)) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());  // abstract: a leading 0
    const int s = Connect(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size()));
    if (s >= 0) return s;
    std::memcpy(address.sun_path, path.data(), path.size());
    address.sun_path[path.size()] = '\0';
    return Connect(address, sizeof(address));
}

constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";

// The cookie Xlib sends the local server `number`, from the same authority file by the same
// choice; empty when the file holds none for it.
std::string CookieFor(const std::string& number) {
    char host[256] = {};
    if (::gethostname(host, sizeof(host) - 1) != 0) host[0] = '\0';
    char* names[] = {const_cast<char*>(kCookieName)};
    const int lengths[] = {static_cast<int>(std::strlen(kCookieName))};
    Xauth* auth =
        XauGetBestAuthByAddr(FamilyLocal, static_cast<unsigned short>(std::strlen(host)), host,
                             static_cast<unsigned short>(number.size()), number.c_str(), 1, names, lengths);
    if (auth == nullptr) return {};
    std::string cookie(auth->data, auth->data_length);
    XauDisposeAuth(auth);
    return cookie;
}

enum class X_ANSWER { NONE, HUNG_UP, REFUSED, ACCEPTED };

void AppendU16(std::string& bytes, std::size_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

void AppendPadded(std::string& bytes, const std::string& part) {
    bytes += part;
    bytes.append((4 - part.size() % 4) % 4, '\0');
}

// The setup request a client opens its connection with: protocol 11.0, little-endian.
std::string SetupRequest(const std::string& cookie) {
    const std::string name = cookie.empty() ? "" : kCookieName;
    std::string request = "l";
    request += '\0';
    AppendU16(request, 11);
    AppendU16(request, 0);
    AppendU16(request, name.size());
    AppendU16(request, cookie.size());
    AppendU16(request, 0);
    AppendPadded(request, name);
    AppendPadded(request, cookie);
    return request;
}

// The connection's first exchange: the server takes it, refuses it with its reason, or hangs up.
X_ANSWER AskXServer(int s, const std::string& cookie, std::string& reason) {
    const timeval limit{5, 0};  // a server that says nothing is taken as one that hung up
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    const std::string request = SetupRequest(cookie);
    if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return X_ANSWER::HUNG_UP;
    unsigned char head[8];
    if (::recv(s, head, sizeof(head), MSG_WAITALL) != static_cast<ssize_t>(sizeof(head)))
        return X_ANSWER::HUNG_UP;
    if (head[0] == 1) return X_ANSWER::ACCEPTED;
    std::string rest(static_cast<std::size_t>(head[6] | head[7] << 8) * 4, '\0');
    if (!rest.empty() &&
        ::recv(s, rest.data(), rest.size(), MSG_WAITALL) != static_cast<ssize_t>(rest.size()))
        return X_ANSWER::HUNG_UP;
    // A refusal counts its reason's bytes; a request for more authentication pads it with zeros.
    reason = head[0] == 0 ? rest.substr(0, head[1]) : rest.substr(0, rest.find('\0'));
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back())) != 0) reason.pop_back();
    return X_ANSWER::REFUSED;
}

X_ANSWER AskLocalXServer(const char* display, std::string& reason) {
    std::string number;
    const int s = ConnectToLocalXServer(display != nullptr ? display : "", number);
    if (s < 0) return X_ANSWER::NONE;
    const X_ANSWER answer = AskXServer(s, CookieFor(number), reason);
    ::close(s);
    return answer;
}

// What the video start writes on stderr, held back: xcb writes a refusing server's reason there
// itself, and the game's own line tells it.
class HELD_STDERR {
public:
    HELD_STDERR() {
        std::fflush(stderr);
        m_held = ::memfd_create("held-stderr", MFD_CLOEXEC);
        m_saved = m_held < 0 ? -1 : ::dup(STDERR_FILENO);
        if (m_saved < 0 || ::dup2(m_held, STDERR_FILENO) < 0) Close();
    }
    ~HELD_STDERR() { Close(); }
    HELD_STDERR(const HELD_STDERR&) = delete;
    HELD_STDERR& operator=(const HELD_STDERR&) = delete;

    // stderr back as it was, and what was written meanwhile.
    std::string Release() {
        std::string text;
        if (m_saved < 0) return text;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        char buffer[512];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_held, buffer, sizeof(buffer), at);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
        Close();
        return text;
    }

private:
    void Close() {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
        if (m_held >= 0) ::close(m_held);
        m_saved = m_held = -1;
    }

    int m_held = -1;
    int m_saved = -1;
};

// `text` without each copy of `part` and the line breaks after it.
std::string Without(std::string text, const std::string& part) {
    if (part.empty()) return text;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        std::size_t end = at + part.size();
        while (end < text.size() && (text[end] == '\n' || text[end] == '\r')) ++end;
        text.erase(at, end - at);
    }
    return text;
}

void PassOn(const std::string& text) {
    if (text.empty()) return;
    std::fputs(text.c_str(), stderr);
    if (text.back() != '\n') std::fputc('\n', stderr);
}

// `written` is what the failed video start wrote on stderr.
void SayWhyNoDisplay(const std::string& written) {
    const char* display = std::getenv("DISPLAY");
    std::string reason;
    const X_ANSWER answer = AskLocalXServer(display, reason);
    PassOn(Without(written, reason));
    if (answer == X_ANSWER::REFUSED)
        std::fprintf(stderr, "The X server of the display %s refused the connection: %s.\n", display,
                     reason.empty() ? "it gave no reason" : reason.c_str());
    // A server that takes the connection and closes it, or takes it now, is there: it was ending
    // or resetting (as one does when its last client left), and a new start finds it again.
    else if (answer != X_ANSWER::NONE)
        std::fprintf(stderr,
                     "The X server of the display %s closed the connection as the game started; please try "
                     "again (%s).\n",
                     display, SDL_GetError());
    else
        std::fprintf(stderr,
                     "No display to open the game window on (%s); is DISPLAY or WAYLAND_DISPLAY set?\n",
                     SDL_GetError());
}

// The video start found no display: a box could not show either.
bool s_no_display = false;

}  // namespace

KC_SDL_WINDOW::KC_SDL_WINDOW() {
    // Only a real display: SDL would otherwise fall back to its invisible offscreen driver and run
    // unseen. SDL_VIDEODRIVER (a test's request for offscreen or dummy) still overrides this.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
    HELD_STDERR held;
    m_video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const std::string written = held.Release();
    s_no_display = !m_video;
    if (m_video) {
        CatchHangUp();
        PassOn(written);
    } else {
        SayWhyNoDisplay(written);
    }
}

namespace {

// The part of the window's display that windows may take: all of it without a window manager.
KC_RECT UsableArea(SDL_Window* window, i32 desktop_w, i32 desktop_h) {
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_Rect usable{};
    if (DisplayLost() || SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0 ||
        usable.w <= 0 || usable.h <= 0)
        return KC_RECT{0, 0, desktop_w, desktop_h};
    return KC_RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
}

// The window manager's frame around the window: none without one, or before it has said.
KC_RECT FrameSize(SDL_Window* window) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (DisplayLost() || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
        return KC_RECT{};
    return KC_RECT{left, top, right, bottom};
}

// SDL hides a window before it destroys it and waits for the server's UnmapNotify, which never
// comes for a window another client destroyed: the game would hang at its end. Such a window gets
// its answer queued beforehand.
void AnswerTheHidingOfAGoneWindow(Display* display, ::Window window) {
    XWindowAttributes attributes;
    if (!s_x11_window_gone) XGetWindowAttributes(display, window, &attributes);  // an error marks it gone
    if (!s_x11_window_gone) return;
    XEvent unmapped{};
    unmapped.type = UnmapNotify;
    unmapped.xunmap.display = display;
    unmapped.xunmap.event = window;
    unmapped.xunmap.window = window;
    XPutBackEvent(display, &unmapped);
}

}  // namespace

KC_SDL_WINDOW::~KC_SDL_WINDOW() {
    if (DisplayLost()) return;
    if (m_window != nullptr) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        const bool x11 = SDL_GetWindowWMInfo(m_window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
        if (x11) AnswerTheHidingOfAGoneWindow(info.info.x11.display, info.info.x11.window);
        s_sdl_window = nullptr;
        SDL_DestroyWindow(m_window);  // still watched: it may be gone already
        // The server's answer comes now, while an error about the gone window is still ours to take.
        if (x11) XSync(info.info.x11.display, False);
    }
    StopWatchingX11Window();
    if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void KC_SDL_WINDOW::GetDesktopSize(i32& width, i32& height) {
    width = 1024;
    height = 768;
    if (!m_video || DisplayLost()) return;
    SDL_DisplayMode mode{};
    const int display = m_window != nullptr ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
}

bool KC_SDL_WINDOW::Open(const std::string& caption, i32 width, i32 height) {
    if (!m_video || DisplayLost()) return false;
    if (m_window != nullptr) return true;
    // The window class name; the environment may still override it.
    SDL_SetHintWithPriority("SDL_VIDEO_X11_WMCLASS", "KORVANE", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority("SDL_VIDEO_WAYLAND_WMCLASS", "KORVANE", SDL_HINT_DEFAULT);
    // Full screen is a topmost borderless picture that stays when another window takes the focus.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0", SDL_HINT_DEFAULT);
    AskForContext();
    // Made where it lies whole on the desktop, with no frame known yet.
    i32 dw = 0, dh = 0;
    GetDesktopSize(dw, dh);
    const KC_RECT place = PlaceWindowOnDesktop(width, height, UsableArea(nullptr, dw, dh), KC_RECT{});
    m_window = SDL_CreateWindow(caption.c_str(), place.m_left, place.m_top, place.m_right - place.m_left,
                                place.m_bottom - place.m_top,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_window == nullptr) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        return false;
    }
    s_sdl_window = m_window;
    KeepLoadedLibraries();  // SDL's display libraries came with the window
    SetOwnIcon(m_window);
    WatchX11Window(m_window);
    // The window's configure events carry its real size, so a frame never has to ask the server.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    m_x11_size_known = false;
    SDL_StartTextInput();
    return true;
}

void KC_SDL_WINDOW::SetWindowed(i32 width, i32 height) {
    if (m_window == nullptr || DisplayLost()) return;
    m_x11_size_known = false;  // our own request: the server is asked once more
    SDL_SetWindowFullscreen(m_window, 0);
    SDL_SetWindowAlwaysOnTop(m_window, SDL_FALSE);
    // SDL leaves the frame alone while the window is full screen: the style comes back here.
    SDL_SetWindowBordered(m_window, m_has_caption ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(m_window, m_is_resizable ? SDL_TRUE : SDL_FALSE);
    m_windowed_width = width;
    m_windowed_height = height;
    PlaceWindowed(true);
    SDL_ShowWindow(m_window);
}

void KC_SDL_WINDOW::PlaceWindowed(bool always) {
    if (m_window == nullptr || DisplayLost() || m_windowed_width <= 0 || m_windowed_height <= 0) return;
    i32 dw = 0, dh = 0;
    GetDesktopSize(dw, dh);
    const KC_RECT place = PlaceWindowOnDesktop(m_windowed_width, m_windowed_height,
                                               UsableArea(m_window, dw, dh), FrameSize(m_window));
    const int w = place.m_right - place.m_left, h = place.m_bottom - place.m_top;
    int x = 0, y = 0, now_w = 0, now_h = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &now_w, &now_h);
    if (!always && x == place.m_left && y == place.m_top && now_w == w && now_h == h) return;
    m_x11_size_known = false;  // our own request: the server is asked once more
    SDL_SetWindowSize(m_window, w, h);
    SDL_SetWindowPosition(m_window, place.m_left, place.m_top);
}

bool KC_SDL_WINDOW::SetFullScreen(i32 width, i32 height, bool use_desktop_size) {
    if (m_window == nullptr || DisplayLost()) return false;
    m_x11_size_known = false;
    m_windowed_width = m_windowed_height = 0;
    if (!use_desktop_size) {
        // A real mode change to the logical size; where the display refuses it, the desktop mode.
        SDL_DisplayMode mode{};
        mode.w = width;
        mode.h = height;
        if (SDL_SetWindowDisplayMode(m_window, &mode) == 0 && SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) == 0)
            return true;
    }
    const bool asked = SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    if (asked && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0 && CoversDesktop()) return true;
    // No window manager took the request: a borderless window over the whole desktop is the same
    // picture, and without a window manager nothing can come in front of it.
    SDL_SetWindowFullscreen(m_window, 0);
    i32 dw = 0, dh = 0;
    GetDesktopSize(dw, dh);
    SDL_SetWindowBordered(m_window, SDL_FALSE);
    SDL_SetWindowPosition(m_window, 0, 0);
    SDL_SetWindowSize(m_window, dw, dh);
    if (CoversDesktop()) return true;
    std::fprintf(stderr, "SDL full screen: %s\n", asked ? "the window did not cover the desktop" : SDL_GetError());
    return false;
}

void KC_SDL_WINDOW::SetStyle(bool caption, bool resizable) {
    m_has_caption = caption;
    m_is_resizable = resizable;
    if (m_window == nullptr || DisplayLost()) return;
    m_x11_size_known = false;
    SDL_SetWindowBordered(m_window, caption ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(m_window, resizable ? SDL_TRUE : SDL_FALSE);
}

// On X11 the server's own size: without a window manager SDL records the full-screen size it
// asked for while the window keeps its old one. X11 has no points apart from pixels. The server is
// asked only after our own requests; otherwise its configure events keep the size. Its callers
// ask only while the display stands.
bool KC_SDL_WINDOW::GetX11Size(i32& width, i32& height) {
    if (m_x11_size_known) {
        width = m_x11_width;
        height = m_x11_height;
        return true;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (m_window == nullptr || SDL_GetWindowWMInfo(m_window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth) ==
        0)
        return false;
    width = m_x11_width = static_cast<i32>(w);
    height = m_x11_height = static_cast<i32>(h);
    m_x11_size_known = true;
    return true;
}

bool KC_SDL_WINDOW::TranslateX11Event(const SDL_Event& sdl, KC_WINDOW_EVENT& event) {
    if (sdl.syswm.msg == nullptr || sdl.syswm.msg->subsystem != SDL_SYSWM_X11 || s_x11_window == 0)
        return false;
    const XEvent& x = sdl.syswm.msg->msg.x11.event;
    // The window manager framed the window, or framed it anew: the whole of it goes on the desktop.
    if (x.type == PropertyNotify && x.xproperty.window == s_x11_window &&
        x.xproperty.atom == XInternAtom(x.xproperty.display, "_NET_FRAME_EXTENTS", True)) {
        PlaceWindowed(false);
        return false;
    }
    if (x.type != ConfigureNotify || x.xconfigure.window != s_x11_window) return false;
    const bool changed =
        !m_x11_size_known || x.xconfigure.width != m_x11_width || x.xconfigure.height != m_x11_height;
    m_x11_width = x.xconfigure.width;
    m_x11_height = x.xconfigure.height;
    m_x11_size_known = true;
    // SDL tells a new size only when it differs from what SDL asked for; the server's word decides.
    event.m_kind = KC_WINDOW_EVENT_KIND::RESIZED;
    return changed;
}

void KC_SDL_WINDOW::GetWindowSize(i32& width, i32& height) {
    width = height = 0;
    if (m_window == nullptr || DisplayLost() || GetX11Size(width, height)) return;
    SDL_GetWindowSize(m_window, &width, &height);
}

void KC_SDL_WINDOW::GetDrawableSize(i32& width, i32& height) {
    width = height = 0;
    if (m_window == nullptr || DisplayLost() || GetX11Size(width, height)) return;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
}

bool KC_SDL_WINDOW::CoversDesktop() {
    i32 dw = 0, dh = 0, w = 0, h = 0;
    GetDesktopSize(dw, dh);
    m_x11_size_known = false;  // asked just after our own request
    GetWindowSize(w, h);
    return w == dw && h == dh;
}

void KC_SDL_WINDOW::ClipCursor(const KC_RECT* rect) {
    if (m_window == nullptr || DisplayLost()) return;
    if (rect == nullptr) {
        SDL_SetWindowMouseRect(m_window, nullptr);
        return;
    }
    const SDL_Rect r{rect->m_left, rect->m_top, rect->m_right - rect->m_left, rect->m_bottom - rect->m_top};
    SDL_SetWindowMouseRect(m_window, &r);
}

void KC_SDL_WINDOW::SetTitle(const std::string& title) {
    if (m_window != nullptr && !DisplayLost()) SDL_SetWindowTitle(m_window, title.c_str());
}

// A key press types one character; more at once are an input method's commit, kept as committed.
void KC_SDL_WINDOW::QueueText(const char* utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    const std::size_t first = m_pending_text.size();
    while (*s != 0) {
        u32 c = 0;
        s += NextCodePoint(s, c);
        m_pending_text.push_back({static_cast<wchar_t>(c), false});
    }
    if (m_pending_text.size() - first > 1)
        for (std::size_t i = first; i < m_pending_text.size(); ++i) m_pending_text[i].second = true;
}

bool KC_SDL_WINDOW::Translate(const SDL_Event& sdl, KC_WINDOW_EVENT& event) {
    event = KC_WINDOW_EVENT{};
    switch (sdl.type) {
        case SDL_QUIT: event.m_kind = KC_WINDOW_EVENT_KIND::CLOSE; return true;
        case SDL_WINDOWEVENT: return TranslateWindowEvent(sdl.window, event);
        case SDL_KEYDOWN:
        case SDL_KEYUP: return TranslateKey(sdl.key, event);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return TranslateButton(sdl.button, event);
        case SDL_MOUSEMOTION:
            event.m_kind = KC_WINDOW_EVENT_KIND::MOUSE_MOVE;
            event.m_x = sdl.motion.x;
            event.m_y = sdl.motion.y;
            return true;
        case SDL_TEXTINPUT: QueueText(sdl.text.text); return false;
        case SDL_SYSWMEVENT: return TranslateX11Event(sdl, event);
        default: return false;
    }
}

bool DisplayLost() {
    return s_display_lost.load();
}

bool NoDisplay() {
    return s_no_display;
}

void EndRunForLostDisplay() {
    s_display_lost = true;  // a box from here on would open a new connection and wait, too
    EndRunWithoutDisplay();
}

int DisplayConnection() {
    return s_x11_display != nullptr && !DisplayLost() ? ConnectionNumber(s_x11_display) : -1;
}

void HideBlankWindow() {
    if (s_sdl_window != nullptr && !DisplayLost() && SDL_GL_GetCurrentContext() == nullptr)
        SDL_HideWindow(s_sdl_window);
}

bool KC_SDL_WINDOW::WindowGone() {
    if (m_window == nullptr) return false;
    if (s_x11_window_in_doubt) {
        s_x11_window_in_doubt = false;
        i32 w = 0, h = 0;
        m_x11_size_known = false;
        GetX11Size(w, h);  // names our window: an error marks it gone
    }
    return s_x11_window_gone;
}

bool KC_SDL_WINDOW::PollEvent(KC_WINDOW_EVENT& event) {
    if (DisplayLost()) return false;
    for (;;) {
        const bool gone = !m_gone_told && WindowGone();
        if (gone || s_hang_up != 0) {
            s_hang_up = 0;
            m_gone_told = m_gone_told || gone;
            event = KC_WINDOW_EVENT{};
            event.m_kind = KC_WINDOW_EVENT_KIND::CLOSE;
            return true;
        }
        if (!m_pending_text.empty()) {
            event = KC_WINDOW_EVENT{};
            event.m_kind = KC_WINDOW_EVENT_KIND::TEXT;
            event.m_char = m_pending_text.front().first;
            event.m_code = m_pending_text.front().second ? 1 : 0;
            m_pending_text.pop_front();
            return true;
        }
        if (!m_video) return false;
        SDL_Event sdl;
        if (SDL_PollEvent(&sdl) == 0) return false;
        if (Translate(sdl, event)) return true;
    }
}

}  // namespace KOV
