// The tour's lock step between the game's loop and the script thread, and its input as SDL events.
#include "tour.h"

#include "game_run.h"
#include "gestures.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/render.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tour {

namespace {

DRIVER s_driver;

// Whose turn it is; the loop waits while the script has it, and the other way round.
struct TURN {
    std::mutex mutex;
    std::condition_variable changed;
    bool script = false;
    bool script_done = false;
    bool game_over = false;
};
TURN s_turn;

KOV::i32 LoopStart(uintptr_t) {
    return s_driver.OnLoopStart();
}
KOV::i32 Update(uintptr_t) {
    return s_driver.OnUpdate();
}
KOV::i32 Draw(uintptr_t) {
    return s_driver.OnDraw();
}

// Waits for the script's turn; ABORT once the game has ended.
void WaitForScriptTurn() {
    std::unique_lock<std::mutex> lock(s_turn.mutex);
    s_turn.changed.wait(lock, [] { return s_turn.script || s_turn.game_over; });
    if (!s_turn.script) throw ABORT{"the program ended", true};
}

// An X server of the logical screen's size for this test program alone, started once and kept to
// its end (the connection of a finished run may stay open): full screen or not, the window then is
// the logical screen, pixel for pixel, and no other test's window can take its mode away.
class PRIVATE_DISPLAY {
public:
    PRIVATE_DISPLAY() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test program
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) ::dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen =
                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            // -noreset: a server that resets as its last client leaves refuses whoever connects next.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-noreset",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    PRIVATE_DISPLAY(const PRIVATE_DISPLAY&) = delete;
    PRIVATE_DISPLAY& operator=(const PRIVATE_DISPLAY&) = delete;

private:
    pid_t m_pid = -1;
};

}  // namespace

DRIVER& Driver() {
    return s_driver;
}

int DRIVER::Run(const std::function<void()>& script,
                const std::function<void(const std::filesystem::path&)>& prepare, PROGRAM program) {
    m_updates = m_handed = 0;
    m_visited = 0;
    s_turn.script = s_turn.script_done = s_turn.game_over = false;
    m_folder.reset();
    m_folder = std::make_unique<kov_test::TEMP_FOLDER>("tour-" + m_part);
    e2e::GAME_RUN run;
    run.app_data = m_app_data = *m_folder / "appdata";
    // The editor saves into the levels folder: the run reads a Resources folder of its own.
    if (program == PROGRAM::EDITOR) e2e::MakeResources(m_folder->Path());
    run.start = m_start = program == PROGRAM::EDITOR ? m_folder->Path() : e2e::BuildApp();
    run.editor = program == PROGRAM::EDITOR;
    run.on_loop_start = &LoopStart;
    std::filesystem::create_directories(run.app_data);
    if (prepare) prepare(run.app_data);
    KOV::g_screen_record = &m_record;
    static PRIVATE_DISPLAY display;
    std::thread script_thread([this, &script] { ScriptMain(script); });
    const int result = e2e::RunGame(run);
    {
        std::lock_guard<std::mutex> lock(s_turn.mutex);
        s_turn.game_over = true;
        s_turn.script = false;
    }
    s_turn.changed.notify_all();
    script_thread.join();
    KOV::g_screen_record = nullptr;
    return result;
}

void DRIVER::ScriptMain(const std::function<void()>& script) {
    try {
        WaitForScriptTurn();
        script();
    } catch (const ABORT& abort) {
        ADD_FAILURE() << "the tour stopped: " << abort.why;
        if (!abort.ended) KeepStoppedPicture();
    }
    e2e::Push(e2e::QuitEvent());
    std::lock_guard<std::mutex> lock(s_turn.mutex);
    s_turn.script_done = true;
    s_turn.script = false;
    s_turn.changed.notify_all();
}

// Where the tour stopped, for whoever reads the failure.
void DRIVER::KeepStoppedPicture() {
    try {
        WritePicture(Capture(false), m_part, 99, "stopped");
    } catch (const ABORT&) {
    }
}

KOV::i32 DRIVER::OnLoopStart() {
    m_game_update = KOV::g_on_update;
    m_game_draw = KOV::g_on_draw;
    KOV::g_on_update = KOV::NewCallback(&Update);
    KOV::g_on_draw = KOV::NewCallback(&Draw);
    return 0;
}

KOV::i32 DRIVER::OnUpdate() {
    m_record.BeginUpdate();
    KOV::i32 result = 0;
    KOV::FireSlot(m_game_update, &result);
    ++m_updates;
    return result;
}

KOV::i32 DRIVER::OnDraw() {
    m_record.BeginFrame();
    KOV::i32 result = 0;
    KOV::FireSlot(m_game_draw, &result);
    ::g_render->Flush();
    if (m_capture) ReadPicture();
    if (m_updates > m_handed) {
        m_handed = m_updates;
        HandTurn();
    }
    return result;
}

void DRIVER::HandTurn() {
    std::unique_lock<std::mutex> lock(s_turn.mutex);
    if (s_turn.script_done) return;
    s_turn.script = true;
    s_turn.changed.notify_all();
    s_turn.changed.wait(lock, [] { return !s_turn.script; });
}

void DRIVER::Step(int updates) {
    for (int i = 0; i < updates; ++i) {
        {
            std::lock_guard<std::mutex> lock(s_turn.mutex);
            s_turn.script = false;
        }
        s_turn.changed.notify_all();
        WaitForScriptTurn();
    }
}

void DRIVER::WaitFor(const std::function<bool()>& done, const std::string& what, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return;
        Step();
    }
    if (!done()) throw ABORT{"waited in vain for " + what + (m_describe ? " (" + m_describe() + ")" : "")};
}

void DRIVER::MoveTo(float x, float y) {
    e2e::Push(e2e::MouseMotion(x, y));
    Step(2);
}

void DRIVER::Click(float x, float y) {
    MoveTo(x, y);
    e2e::Push(e2e::MouseButton(SDL_MOUSEBUTTONDOWN, x, y));
    Step(2);
    e2e::Push(e2e::MouseButton(SDL_MOUSEBUTTONUP, x, y));
    Step(2);
}

bool DRIVER::ExpectEnd(const std::function<void()>& action, int limit) {
    try {
        action();
        Step(limit);
    } catch (const ABORT& abort) {
        if (abort.ended) return true;
        throw;
    }
    return false;
}

void DRIVER::Drag(float x0, float y0, float x1, float y1) {
    MoveTo(x0, y0);
    e2e::Push(e2e::MouseButton(SDL_MOUSEBUTTONDOWN, x0, y0));
    Step(2);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps;
        e2e::Push(e2e::MouseMotion(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, SDL_BUTTON_LMASK));
        Step(2);
    }
    e2e::Push(e2e::MouseButton(SDL_MOUSEBUTTONUP, x1, y1));
    Step(2);
}

void DRIVER::Key(SDL_Scancode key) {
    e2e::Push(e2e::KeyEvent(SDL_KEYDOWN, key));
    Step(2);
    e2e::Push(e2e::KeyEvent(SDL_KEYUP, key));
    Step(2);
}

void DRIVER::Type(const std::string& text) {
    for (char c : text) {
        e2e::Push(e2e::TextEvent(c));
        Step(2);
    }
}

namespace {

// The glyphs are hidden from outside the game: for one frame the font pages the last frame printed
// from show the renderer's transparent default texture, and the game draws as it always does.
std::vector<std::pair<KOV::KC_TEXTURE*, KOV::KC_DEVICE_TEXTURE*>> BlankPages(
    const KOV::KC_SCREEN_RECORD& record) {
    std::vector<std::pair<KOV::KC_TEXTURE*, KOV::KC_DEVICE_TEXTURE*>> pages;
    const KOV::KC_TEXTURE* blank = ::g_render->GetDefaultTexture();
    for (std::size_t i = 0; i < record.m_text_count; ++i) {
        KOV::KC_TEXTURE* page = record.m_texts[i].page;
        if (page == nullptr || page == blank) continue;
        if (std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.first == page; }) !=
            pages.end())
            continue;
        pages.emplace_back(page, page->m_device_texture);
        page->m_device_texture = blank->m_device_texture;
    }
    ::g_render->m_texture = nullptr;  // the next draw binds again, whatever was bound
    return pages;
}

}  // namespace

PICTURE DRIVER::Capture(bool hide_texts) {
    auto pages = hide_texts ? BlankPages(m_record) : decltype(BlankPages(m_record)){};
    m_capture = true;
    Step();
    for (const auto& [page, texture] : pages) page->m_device_texture = texture;
    if (!pages.empty()) ::g_render->m_texture = nullptr;
    PICTURE picture;
    std::swap(picture, m_picture);
    return picture;
}

// The drawable read whole and sampled at the centre of each logical pixel, through the same
// mapping the mouse takes: a letterboxed full-screen picture comes out as the logical screen.
void DRIVER::ReadPicture() {
    m_capture = false;
    auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice());
    if (gl == nullptr) return;
    KOV::i32 width = 0, height = 0;
    gl->GetDrawableSize(width, height);
    if (width <= 0 || height <= 0) return;
    const std::vector<KOV::u32> drawable = gl->ReadPixels(0, 0, width, height);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    e2e::ToWindow(0.0f, 0.0f, x0, y0);
    e2e::ToWindow(1000.0f, 1000.0f, x1, y1);
    const double sx = (x1 - x0) / 1000.0, sy = (y1 - y0) / 1000.0;
    m_picture.pixels.assign(static_cast<std::size_t>(kScreenWidth * kScreenHeight), 0);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const int wx = static_cast<int>(x0 + (x + 0.5) * sx);
            const int wy = static_cast<int>(y0 + (y + 0.5) * sy);
            if (wx < 0 || wy < 0 || wx >= width || wy >= height) continue;
            m_picture.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
                drawable[static_cast<std::size_t>(wy) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(wx)];
        }
}

void DRIVER::Visit(const STATE& state) {
    const PICTURE picture = Capture(false);
    const PICTURE under = Capture(true);
    ++m_visited;
    WritePicture(picture, m_part, m_visited, state.name);
    for (const std::string& fault : CheckState(state, m_record, under))
        ADD_FAILURE() << state.name << ": " << fault;
}

}  // namespace tour
