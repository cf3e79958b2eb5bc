#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_platform.h>
#include <kov_platform/sdl_window.h>

#include <kov_platform/openal_device.h>

#include <SDL.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace KOV {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// SDL shows its box in a child process (X11's own, or zenity on Wayland) that the signals to end
// the game never reach, and waits for it: the run would wait for a click. While a box shows, such
// a signal takes the box down, and is then handled as it would have been without a box.
struct BOX_CHILD {
    std::atomic<pid_t> pid{0};              // the box's process once it runs
    std::atomic<int> signal{0};             // the signal that came while it showed
    std::atomic<bool> display_lost{false};  // the game's X connection went while it showed
};
BOX_CHILD* s_box = nullptr;  // shared with the box's process
volatile std::sig_atomic_t s_box_opening = 0;
pid_t s_box_owner = 0;
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnEndSignalDuringBox(int signal) {
    s_box->signal.store(signal);
    const pid_t pid = s_box->pid.load();
    if (pid > 0) ::kill(pid, SIGKILL);
}

// In every child of a fork of ours; only the box's does something. Whichever comes second, the
// box's pid or the signal, sees the other.
void InBoxChild() {
    if (s_box_opening == 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a box never outlives the game
    s_box->pid.store(::getpid());
    if (s_box->signal.load() != 0 || s_box->display_lost.load() || ::getppid() != s_box_owner) ::_exit(1);
}

// The box's wait reads nothing from the game's X connection: a server that closes it (the
// window's client killed) is heard only here, and the box goes so that the loss is acted on.
class CONNECTION_WATCH {
public:
    CONNECTION_WATCH() {
        const int connection = DisplayConnection();
        if (connection < 0 || ::pipe2(m_stop, O_CLOEXEC) != 0) return;
        m_thread = std::thread([this, connection] { Watch(connection); });
    }
    ~CONNECTION_WATCH() {
        if (!m_thread.joinable()) return;
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_stop[1], &stop, 1);
        m_thread.join();
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    CONNECTION_WATCH(const CONNECTION_WATCH&) = delete;
    CONNECTION_WATCH& operator=(const CONNECTION_WATCH&) = delete;

private:
    void Watch(int connection) {
        // Only the server's hang-up wakes it: events waiting on the connection stay Xlib's.
        pollfd watched[] = {{connection, POLLRDHUP, 0}, {m_stop[0], POLLIN, 0}};
        while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
        }
        if (watched[1].revents != 0 || watched[0].revents == 0) return;
        s_box->display_lost.store(true);
        const pid_t pid = s_box->pid.load();
        if (pid > 0) ::kill(pid, SIGKILL);
    }

    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

BOX_CHILD* SharedBoxChild() {
    static BOX_CHILD* shared = [] {
        void* page =
            ::mmap(nullptr, sizeof(BOX_CHILD), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED || ::pthread_atfork(nullptr, nullptr, &InBoxChild) != 0)
            return static_cast<BOX_CHILD*>(nullptr);
        return new (page) BOX_CHILD;
    }();
    return shared;
}

// True when the box was shown, or taken down by a signal (which has then had its usual effect).
bool ShowBoxTillAnswered(const std::string& caption, const std::string& text) {
    s_box = SharedBoxChild();
    if (s_box == nullptr)
        return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr) ==
               0;
    s_box->pid.store(0);
    s_box->signal.store(0);
    s_box->display_lost.store(false);
    struct sigaction during {};
    during.sa_handler = &OnEndSignalDuringBox;
    sigemptyset(&during.sa_mask);
    during.sa_flags = SA_RESTART;
    struct sigaction previous[std::size(kEndSignals)];
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        sigaction(kEndSignals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(kEndSignals[i], &during, nullptr);  // nohup keeps its say
    }
    s_box_owner = ::getpid();
    s_box_opening = 1;
    // A signal that came before is SDL's quit by now: no box waits in front of it.
    bool shown = false;
    {
        const CONNECTION_WATCH watch;
        shown = !SDL_QuitRequested() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(),
                                                                 text.c_str(), nullptr) == 0;
    }
    s_box_opening = 0;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &previous[i], nullptr);
    if (s_box->display_lost.load()) EndRunForLostDisplay();
    const int signal = s_box->signal.load();
    if (signal != 0) std::raise(signal);  // SDL's quit, our hang-up, or the default end
    return shown || signal != 0;
}

void ShowDefaultMessage(const std::string& caption, const std::string& text) {
    if (!MessagesGoToStderr()) HideBlankWindow();
    if (MessagesGoToStderr() || !ShowBoxTillAnswered(caption, text)) PrintMessageToStderr(caption, text);
}

}  // namespace

void PrintMessageToStderr(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

bool MessagesGoToStderr() {
    if (DisplayLost() || NoDisplay()) return true;
    const char* mode = std::getenv("KOV_MESSAGE_BOX");
    if (mode != nullptr && std::strcmp(mode, "stderr") == 0) {
        return true;
    }
    return !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
}

KC_SDL_PLATFORM::KC_SDL_PLATFORM() : m_message_box(&ShowDefaultMessage) {}

KC_SDL_PLATFORM::~KC_SDL_PLATFORM() {
    if (!DisplayLost()) SDL_Quit();
}

u32 KC_SDL_PLATFORM::Milliseconds() {
    return SDL_GetTicks();
}

void KC_SDL_PLATFORM::SleepMs(u32 ms) {
    SDL_Delay(ms);
}

void KC_SDL_PLATFORM::GiveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void KC_SDL_PLATFORM::ShowMessage(const std::string& caption, const std::string& text) {
    if (m_message_box) {
        m_message_box(caption, text);
    }
}

bool KC_SDL_PLATFORM::ShowsBoxes() const { return !MessagesGoToStderr(); }

void KC_SDL_PLATFORM::ShowSystemCursor(bool show) {
    if (DisplayLost()) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

KC_WINDOW_BACKEND* KC_SDL_PLATFORM::CreateWindowBackend() {
    return new KC_SDL_WINDOW;
}

KC_RENDER_DEVICE* KC_SDL_PLATFORM::CreateRenderDevice(KC_WINDOW_BACKEND* window) {
    auto* sdl_window = dynamic_cast<KC_SDL_WINDOW*>(window);
    return sdl_window != nullptr ? new KC_GL_DEVICE(sdl_window) : nullptr;
}

KC_AUDIO_DEVICE* KC_SDL_PLATFORM::CreateAudioDevice() {
    return CreateOpenALDevice();
}

}  // namespace KOV
