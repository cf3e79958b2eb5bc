// The real program on the desktop it finds (scripts/test runs these on X servers of two sizes, with
// and without a window manager): full screen and windowed show the whole logical screen, a real
// click at a control's centre hits it, the cursor is drawn where the mouse is and nowhere once the
// pointer has left, and every way to end the game saves the player and ends cleanly.
#include "at_rest.h"
#include "entry.h"
#include "game_run.h"
#include "platform/server_image.h"

#include "core/board.h"
#include "core/player_profile.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/input.h>
#include <kov/render.h>
#include <kov/sound.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a user does, one step per drawn frame; a step whose `done` is false is tried again next
// frame, until the limit: then the test fails, naming what the step waited for, and the game ends.
struct STEP {
    std::string what;
    std::function<bool()> done;
    // Tried after an update instead, outside any frame: a read of the kept picture there shows the
    // last presented frame and fills nothing of the next one (a read inside a frame fills it whole).
    bool between_frames = false;
};

struct SCRIPT {
    KOV::KC_CALLBACK* game_draw = nullptr;
    KOV::KC_CALLBACK* game_update = nullptr;
    KOV::u64 drawn = 0;             // frames drawn so far
    KOV::u64 presented_seen = 0;    // frames presented, as the last drawn frame found them
    KOV::u64 drawn_at_present = 0;  // the frame that found the last presented one
    std::vector<STEP> steps;
    std::size_t next = 0;
    std::chrono::steady_clock::time_point since;  // the current step's first try
    bool gave_up = false;                         // a step waited past the limit
};
SCRIPT s_script;

// Far beyond what a busy machine and its X server need: only a hang reaches it.
constexpr std::chrono::seconds kStepLimit{90};

KOV::KC_SDL_WINDOW& Native() {
    return static_cast<KOV::KC_SDL_WINDOW&>(*::g_window->GetBackend());
}
KOV::KC_GL_DEVICE& Gl() {
    return static_cast<KOV::KC_GL_DEVICE&>(*::g_render->GetDevice());
}

// The game's X window: the pointer and the clicks are the X server's own, placed by what the
// server says of the window, so the game's sizes and its letterbox are what is being checked.
struct X11_WINDOW {
    Display* display = nullptr;
    ::Window window = 0;
    int width = 0, height = 0;   // the server's size of the window
    int root_x = 0, root_y = 0;  // its top-left corner on the desktop
};
X11_WINDOW GameX11() {
    X11_WINDOW x;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(Native().GetSdlWindow(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        ADD_FAILURE() << "the game's window is not an X11 window";
        return x;
    }
    x.display = info.info.x11.display;
    x.window = info.info.x11.window;
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(x.display, x.window, &root, &wx, &wy, &w, &h, &border, &depth) != 0) {
        x.width = static_cast<int>(w);
        x.height = static_cast<int>(h);
        XTranslateCoordinates(x.display, x.window, root, 0, 0, &x.root_x, &x.root_y, &child);
    }
    return x;
}

// Where a logical point is on the real window (X11 has no points apart from pixels).
struct PLACE {
    double scale = 1, left = 0, top = 0;
};
PLACE Place() {
    const X11_WINDOW x = GameX11();
    PLACE p;
    p.scale = std::min(x.width / 1024.0, x.height / 768.0);
    p.left = (x.width - 1024 * p.scale) / 2;
    p.top = (x.height - 768 * p.scale) / 2;
    return p;
}

void Push(SDL_Event event) {
    SDL_PushEvent(&event);
}

// The real pointer to a point of the desktop.
void WarpOnDesktop(int x, int y) {
    const X11_WINDOW w = GameX11();
    XWarpPointer(w.display, None, DefaultRootWindow(w.display), 0, 0, 0, 0, x, y);
    XFlush(w.display);
}

void MoveTo(double lx, double ly) {
    const PLACE p = Place();
    const X11_WINDOW w = GameX11();
    WarpOnDesktop(w.root_x + static_cast<int>(std::lround(p.left + lx * p.scale)),
                  w.root_y + static_cast<int>(std::lround(p.top + ly * p.scale)));
}

void RunTool(const std::string& command) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// What a tool prints on stdout.
std::string ToolOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return out;
}

// A real click where the pointer is (press and release in one go, as a quick tap arrives).
void Tap() {
    RunTool("xdotool click 1");
}

void Key(SDL_Scancode key) {
    SDL_Event e{};
    e.key.keysym.scancode = key;
    e.type = SDL_KEYDOWN;
    Push(e);
    e.type = SDL_KEYUP;
    Push(e);
}

STEP Until(std::string what, std::function<bool()> done) {
    return STEP{std::move(what), std::move(done)};
}

STEP Do(std::function<void()> action) {
    return STEP{"", [action] {
                    action();
                    return true;
                }};
}

STEP BetweenFrames(std::string what, std::function<bool()> done) {
    return STEP{std::move(what), std::move(done), true};
}

// `done` held at this frame and at the one before: the frame just drawn shows it.
std::function<bool()> Steady(std::function<bool()> done) {
    auto before = std::make_shared<bool>(false);
    return [done, before] {
        const bool now = done();
        const bool steady = now && *before;
        *before = now;
        return steady;
    };
}

// The game's mouse at a logical point, to the pixel: the real pointer's move has reached it.
// Within a pixel of the desktop and the game's own rounding to whole points: in full screen a pixel
// is less than a point, so a control's fractional centre may lie more than a point from any pixel's.
bool MouseAt(double lx, double ly) {
    return std::abs(KOV::g_input->m_mouse_x - lx) <= 2 && std::abs(KOV::g_input->m_mouse_y - ly) <= 2;
}

// The real pointer moved to a logical point, and waited for until the game has it there.
void AddMove(std::vector<STEP>& steps, std::function<KOV::KC_POINT()> where) {
    steps.push_back(Do([where] { MoveTo(where().x, where().y); }));
    // The pointer's place on the desktop comes from the window's place when it went there; a window
    // that a busy server moved or sized since then has it elsewhere, and a window that moved under a
    // still pointer gets no motion at all (a warp to where the pointer already is sends none): now
    // and then it is sent a step aside and back.
    steps.push_back(Until("the game's mouse at the pointer", [where, checks = 0]() mutable {
        if (MouseAt(where().x, where().y)) return true;
        if (++checks % 30 == 0) {
            MoveTo(where().x + 4, where().y);
            MoveTo(where().x, where().y);
        }
        return false;
    }));
}
void AddMove(std::vector<STEP>& steps, double lx, double ly) {
    AddMove(steps, [lx, ly] { return KOV::KC_POINT(static_cast<float>(lx), static_cast<float>(ly)); });
}

// Points at a control and taps it once the game has the mouse there; then waits for what the
// click does (`what` says it), and for the shell to come to rest.
void AddClick(std::vector<STEP>& steps, std::function<KOV::KC_POINT()> where, const std::string& what,
              std::function<bool()> done) {
    AddMove(steps, std::move(where));
    steps.push_back(Do(Tap));
    steps.push_back(Until(what, [done] { return done() && e2e::Settled(); }));
}

STEP TitleAtRest() {
    return Until("the title screen at rest",
                 [] { return e2e::Settled() && GetGameManager().m_screen == SCREEN_TITLE; });
}

KOV::KC_POINT QuitButton() {
    return GetGameManager().m_quit_button->GetPosition();
}

bool ExitQuestionShown() {
    const BASE_MESSAGE_BOX* box = GetGameManager().m_player_box;  // the title asks in its own box
    return box != nullptr && box->IsShown();
}

// Where the X server has the pointer and the game's window, for a failed wait.
std::string PointerReport() {
    const X11_WINDOW w = GameX11();
    ::Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(w.display, DefaultRootWindow(w.display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return ", the pointer at (" + std::to_string(rx) + ", " + std::to_string(ry) + ") over window " +
           std::to_string(child) + ", the game's window " + std::to_string(w.window) + " at (" +
           std::to_string(w.root_x) + ", " + std::to_string(w.root_y) + ") " + std::to_string(w.width) + " x " +
           std::to_string(w.height);
}

// The next step, once the current one is done or has waited too long; the game asked to close
// once the script has ended either way.
void RunScript(bool between_frames) {
    const auto now = std::chrono::steady_clock::now();
    if (s_script.next < s_script.steps.size()) {
        if (s_script.since == std::chrono::steady_clock::time_point{}) s_script.since = now;
        const STEP& step = s_script.steps[s_script.next];
        if (step.between_frames == between_frames && step.done()) {
            ++s_script.next;
            s_script.since = now;
        } else if (now - s_script.since > kStepLimit) {
            const char* moving = e2e::Moving();
            ADD_FAILURE() << "waited in vain for " << step.what << " (screen " << GetGameManager().m_screen
                          << ", box shown " << ExitQuestionShown() << ", "
                          << (moving != nullptr ? moving : "at rest") << ", input taken " << e2e::InputTaken()
                          << ", the game's mouse at (" << KOV::g_input->m_mouse_x << ", "
                          << KOV::g_input->m_mouse_y << ")" << PointerReport() << ")";
            s_script.gave_up = true;
            s_script.next = s_script.steps.size();
        }
    }
    if (s_script.next == s_script.steps.size()) {
        SDL_Event close{};
        close.type = SDL_QUIT;
        Push(close);
        s_script.next = s_script.steps.size() + 1;  // asked once
    }
}

KOV::i32 DrawAndAct(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_script.game_draw, &result);
    ::g_render->Flush();
    ++s_script.drawn;
    if (::g_render->PresentedFrames() != s_script.presented_seen) {
        s_script.presented_seen = ::g_render->PresentedFrames();
        s_script.drawn_at_present = s_script.drawn;
    }
    RunScript(false);
    return result;
}

KOV::i32 UpdateAndAct(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_script.game_update, &result);
    RunScript(true);
    return result;
}

KOV::i32 WrapTheDraw(uintptr_t) {
    s_script.game_draw = KOV::g_on_draw;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndAct);
    s_script.game_update = KOV::g_on_update;
    KOV::g_on_update = KOV::NewCallback(&UpdateAndAct);
    return 0;
}

bool AnyLit(const std::vector<KOV::u32>& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [](KOV::u32 p) { return (p & 0x00FFFFFFu) != 0; });
}

double Changed(const std::vector<KOV::u32>& a, const std::vector<KOV::u32>& b) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        changed += (a[i] ^ b[i]) & 0x00FFFFFFu ? 1u : 0u;
    return a.empty() ? 0.0 : static_cast<double>(changed) / static_cast<double>(a.size());
}

// A block of drawable pixels at a logical point.
std::vector<KOV::u32> BlockAt(double lx, double ly, int side) {
    const PLACE p = Place();
    return Gl().ReadPixels(static_cast<int>(p.left + lx * p.scale), static_cast<int>(p.top + ly * p.scale),
                           side, side);
}

bool NeedsDisplay() {
    return std::getenv("DISPLAY") == nullptr;
}

// ----- The whole screen, clicks and the cursor in each mode -----------------------------------

struct MODE_LOOK {
    bool full_screen = false;     // what the game says
    bool covers_desktop = false;  // what the X server says
    int window_w = 0, window_h = 0;
    bool checkbox_checked = false;
    bool corners_lit[4] = {};
    bool bars_lit = true;             // the letterbox bars, where there are any, are drawn
    double cursor_change = 0;         // the cursor's block with the mouse there and away
    bool left_window = false;         // the pointer was taken out of the window (windowed only)
    double cursor_at_edge = 0;        // the block at the edge with the pointer there, against without
    double cursor_after_leaving = 0;  // the same block once the pointer has left the window
};
std::vector<MODE_LOOK> s_looks;

void Look(MODE_LOOK& look) {
    MAHJONG_GAME_MANAGER& game = GetGameManager();
    look.full_screen = ::g_window->m_full_screen != 0;
    const X11_WINDOW x = GameX11();
    look.window_w = x.width;
    look.window_h = x.height;
    KOV::i32 dw = 0, dh = 0;
    Native().GetDesktopSize(dw, dh);
    look.covers_desktop = look.window_w == dw && look.window_h == dh;
    look.checkbox_checked = game.m_full_screen_checkbox->m_state == KOV::BUTTON_SELECTED;
    const double corners[4][2] = {{1, 1}, {1019, 1}, {1, 763}, {1019, 763}};
    for (int i = 0; i < 4; ++i) look.corners_lit[i] = AnyLit(BlockAt(corners[i][0], corners[i][1], 4));
    const PLACE p = Place();
    if (p.left >= 4) look.bars_lit = AnyLit(Gl().ReadPixels(static_cast<int>(p.left / 2), 300, 2, 2));
    if (p.top >= 4) look.bars_lit = AnyLit(Gl().ReadPixels(300, static_cast<int>(p.top / 2), 2, 2));
}

void AddModeChecks(std::vector<STEP>& steps) {
    auto look = std::make_shared<MODE_LOOK>();
    auto cursor_there = std::make_shared<std::vector<KOV::u32>>();
    steps.push_back(Until("the window in the game's mode, the title at rest", Steady([] {
                              return e2e::WindowInMode() && e2e::Settled() &&
                                     GetGameManager().m_screen == SCREEN_TITLE;
                          })));
    steps.push_back(Do([look] { Look(*look); }));
    AddClick(steps, QuitButton, "the exit question after a click at the quit button's centre",
             ExitQuestionShown);
    steps.push_back(Do([] { Key(SDL_SCANCODE_ESCAPE); }));
    steps.push_back(
        Until("the exit question gone after Escape", [] { return !ExitQuestionShown() && e2e::Settled(); }));
    AddMove(steps, 150, 300);
    steps.push_back(Do([cursor_there] { *cursor_there = BlockAt(150, 300, 12); }));
    AddMove(steps, 150, 600);
    steps.push_back(Do([look, cursor_there] {
        look->cursor_change = Changed(*cursor_there, BlockAt(150, 300, 12));
        *cursor_there = BlockAt(3, 300, 12);  // the edge with no cursor on it
    }));
    AddMove(steps, 3, 300);
    // Out past the window's left edge, where a window leaves room for it.
    steps.push_back(Do([look, cursor_there] {
        look->cursor_at_edge = Changed(*cursor_there, BlockAt(3, 300, 12));
        const X11_WINDOW x = GameX11();
        look->left_window = x.root_x >= 40;
        if (look->left_window) WarpOnDesktop(x.root_x - 30, x.root_y + x.height / 2);
    }));
    steps.push_back(Until("the game to see the pointer leave the window",
                          [look] { return !look->left_window || !::g_window->m_pointer_inside; }));
    steps.push_back(Do([look, cursor_there] {
        look->cursor_after_leaving = Changed(*cursor_there, BlockAt(3, 300, 12));
        s_looks.push_back(*look);
    }));
    AddMove(steps, 512, 384);
}

// The options overlay opened, its full-screen checkbox clicked, closed with its OK button.
void AddSwitchMode(std::vector<STEP>& steps) {
    steps.push_back(Do([] { GetGameManager().OpenOptions(); }));
    steps.push_back(
        Until("the options at rest", [] { return GetGameManager().m_is_options_open && e2e::Settled(); }));
    auto checked = std::make_shared<bool>(false);
    steps.push_back(Do(
        [checked] { *checked = GetGameManager().m_full_screen_checkbox->m_state == KOV::BUTTON_SELECTED; }));
    AddClick(
        steps,
        [] {
            const KOV::KC_PLACEMENT& at = *GetGameManager().m_full_screen_checkbox->m_placement;
            return KOV::KC_POINT{at.m_x, at.m_y};
        },
        "the full-screen checkbox to change after a click at its centre",
        [checked] {
            return (GetGameManager().m_full_screen_checkbox->m_state == KOV::BUTTON_SELECTED) != *checked;
        });
    AddClick(
        steps, [] { return GetGameManager().m_options_ok->GetPosition(); }, "the options closed by their OK",
        [] { return !GetGameManager().m_is_options_open; });
}

TEST(DesktopTest, FullScreenAndWindowedShowTheWholeScreenTakeClicksAndDrawTheCursorAtTheMouse) {
    if (NeedsDisplay()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    std::vector<STEP>& steps = s_script.steps;
    AddModeChecks(steps);  // a new player starts in full screen, the window waited for there
    AddSwitchMode(steps);
    AddModeChecks(steps);  // windowed
    AddSwitchMode(steps);
    AddModeChecks(steps);  // full screen again
    const kov_test::TEMP_FOLDER folder("desktop-modes");
    EXPECT_EQ(e2e::RunGame(folder / "appdata", &WrapTheDraw), -100500);

    ASSERT_EQ(s_looks.size(), 3u) << "the script stopped at step " << s_script.next;
    ASSERT_FALSE(s_script.gave_up);
    const bool full[3] = {true, false, true};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(full[i] ? "full screen" : "windowed");
        const MODE_LOOK& look = s_looks[i];
        EXPECT_EQ(look.full_screen, full[i]);
        EXPECT_EQ(look.checkbox_checked, full[i]) << "the checkbox shows the mode the game is in";
        if (full[i]) {
            EXPECT_TRUE(look.covers_desktop) << look.window_w << " x " << look.window_h;
        } else {
            EXPECT_EQ(look.window_w, 1024);
            EXPECT_EQ(look.window_h, 768);
        }
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(look.corners_lit[c]) << "corner " << c << " of the screen is black";
        EXPECT_TRUE(look.bars_lit) << "the letterbox bars are not drawn";
        EXPECT_GT(look.cursor_change, 0.2) << "no cursor where the mouse is";
        EXPECT_GT(look.cursor_at_edge, 0.2) << "no cursor at the window's edge";
        EXPECT_EQ(look.left_window, !full[i]) << "only a window leaves room to move the pointer out";
        if (look.left_window) {
            EXPECT_LT(look.cursor_after_leaving, 0.02) << "the cursor stays painted outside";
        }
    }
}

// ----- Outside events: another window over the game's, a minimise, a size from another client ------

// What is on the screen when the outside event comes.
enum class SCENE {
    STILL,           // a pack's levels screen where nothing moves (pack 6: all its levels locked)
    GLOWING_LEVELS,  // a new player's first pack, whose next level glows on and off
    PULSING_HINT,    // pack 1 level 1 at play, its hint's frames pulsing, its clock running
};

enum class OUTSIDE_EVENT {
    COVER,             // another client's window over the middle of the game's, then gone
    MINIMISE_RESTORE,  // minimised and restored through the window manager
    RESIZE,            // another client sizes the window to 800 x 600 and back
};

struct OUTSIDE_CASE {
    const char* name;
    SCENE scene;
    OUTSIDE_EVENT event;
    bool pointer_under = false;  // the pointer on the game's window where the cover comes
};

// One look at the screen after an event, once the game has answered it.
struct LOOK {
    std::string after;
    int window_w = 0, window_h = 0;                // the server's size of the window
    int drawable_w = 0, drawable_h = 0;            // the kept picture's size
    std::size_t unlike = 0, pixels = 0;            // the window's pixels unlike the kept picture
    int left = 0, top = 0, right = 0, bottom = 0;  // the box holding them
    double kept_unlike_before = -1;  // share of the kept picture unlike the one before the event
    KOV::u64 presented = 0;          // frames presented since the event
};

struct OUTSIDE_RUN {
    std::vector<KOV::u32> before;  // the scene whole, at rest, before the first event
    Display* other = nullptr;      // the covering client's own connection
    ::Window cover = 0;
    bool covered_shown = false;
    bool resize_refused = false;  // a window manager kept the window's size
    KOV::u64 mark_presented = 0, mark_drawn = 0;
    int still_frames = 0;
    KOV::u64 presented = 0;
    std::vector<LOOK> looks;
};
OUTSIDE_RUN s_outside;

// Frames presented after an event before the window is looked at, when frames keep coming.
constexpr KOV::u64 kFramesAfterEvent = 8;
// Frames drawn without a present that make a still screen.
constexpr KOV::u64 kStillFrames = 30;

// The other clients: the test's own connection to the X server, as a tool or a window manager has.
Display* OtherClient() {
    Display* other = XOpenDisplay(nullptr);
    EXPECT_NE(other, nullptr);
    return other;
}

bool HasWindowManager() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    bool found = false;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (check != 0 && XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                         &format, &count, &after, &data) == Success)
        found = count == 1;
    if (data != nullptr) XFree(data);
    XCloseDisplay(d);
    return found;
}

bool Viewable() {
    const X11_WINDOW w = GameX11();
    XWindowAttributes attributes{};
    return XGetWindowAttributes(w.display, w.window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::vector<KOV::u32> KeptPicture() {
    KOV::i32 w = 0, h = 0;
    Gl().GetDrawableSize(w, h);
    std::vector<KOV::u32> picture = Gl().ReadPixels(0, 0, w, h);
    for (KOV::u32& p : picture) p &= 0xFFFFFFu;
    return picture;
}

double UnlikeShare(const std::vector<KOV::u32>& a, const std::vector<KOV::u32>& b) {
    if (a.size() != b.size() || a.empty()) return 1.0;
    std::size_t unlike = 0;
    for (std::size_t i = 0; i < a.size(); ++i) unlike += (a[i] ^ b[i]) & 0xFFFFFFu ? 1u : 0u;
    return static_cast<double>(unlike) / static_cast<double>(a.size());
}

// What the X server shows of the window against the game's kept picture, outside any frame.
LOOK LookAtTheWindow(const std::string& after) {
    LOOK look;
    look.after = after;
    look.presented = ::g_render->PresentedFrames() - s_outside.mark_presented;
    const X11_WINDOW w = GameX11();
    look.window_w = w.width;
    look.window_h = w.height;
    Gl().GetDrawableSize(look.drawable_w, look.drawable_h);
    const std::vector<KOV::u32> kept = KeptPicture();
    const std::vector<KOV::u32> shown = kov_test::OnTheServer(w.display, w.window, w.width, w.height);
    if (kept.size() == s_outside.before.size()) look.kept_unlike_before = UnlikeShare(kept, s_outside.before);
    look.pixels = shown.size();
    if (look.window_w != look.drawable_w || look.window_h != look.drawable_h || shown.size() != kept.size()) {
        look.unlike = shown.size();
        return look;
    }
    look.left = w.width, look.top = w.height;
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w.width) + static_cast<std::size_t>(x);
            if (((shown[i] ^ kept[i]) & 0xFFFFFFu) == 0) continue;
            ++look.unlike;
            look.left = std::min(look.left, x), look.top = std::min(look.top, y);
            look.right = std::max(look.right, x + 1), look.bottom = std::max(look.bottom, y + 1);
        }
    return look;
}

// The event has reached the X server: frames are counted from here.
STEP MarkTheEvent() {
    return Do([] {
        s_outside.mark_presented = ::g_render->PresentedFrames();
        s_outside.mark_drawn = s_script.drawn;
    });
}

// Once the game has answered the event (a few frames presented after it, or none presented for a
// while on a screen at rest), the window is looked at.
void AddLook(std::vector<STEP>& steps, const std::string& after) {
    steps.push_back(BetweenFrames("frames after " + after, [after] {
        const KOV::u64 presented = ::g_render->PresentedFrames() - s_outside.mark_presented;
        const KOV::u64 quiet = s_script.drawn - std::max(s_outside.mark_drawn, s_script.drawn_at_present);
        if (s_outside.resize_refused) return true;
        if (presented < kFramesAfterEvent && quiet < kStillFrames) return false;
        s_outside.looks.push_back(LookAtTheWindow(after));
        return true;
    }));
}

MAHJONG_GAME_MANAGER& Game() {
    return GetGameManager();
}

void AddScene(std::vector<STEP>& steps, const OUTSIDE_CASE& c) {
    const bool windowed = c.event != OUTSIDE_EVENT::COVER;
    steps.push_back(Until("the title", [] { return Game().m_screen == SCREEN_TITLE; }));
    steps.push_back(Do([c, windowed] {
        MAHJONG_GAME_MANAGER& m = Game();
        m.CreatePlayer(L"outside");
        m.m_profile->m_tutorial_show = 0;
        if (windowed) {
            m.m_profile->m_full_screen = 0;
            m.ApplyPlayerOptions();
        }
        m.m_pack = c.scene == SCENE::STILL ? 6 : 1;
        m.m_requested_screen = SCREEN_LEVELS;
        m.ApplyScreenChange();
    }));
    steps.push_back(Until("the levels screen at rest, the window in the game's mode", Steady([windowed] {
                              return e2e::Settled() && e2e::WindowInMode() &&
                                     Game().m_screen == SCREEN_LEVELS &&
                                     (::g_window->m_full_screen == 0) == windowed;
                          })));
    if (c.scene == SCENE::PULSING_HINT) {
        steps.push_back(Do([] { Game().StartLevelOf(1, 1); }));
        steps.push_back(Until("the goal panel at rest", [] {
            return Game().m_screen == SCREEN_GOAL_PANEL && Game().m_is_panel_shown && e2e::Settled();
        }));
        steps.push_back(Do([] { Game().StartPlayFromGoalPanel(); }));
        steps.push_back(
            Until("play at rest", [] { return Game().m_screen == SCREEN_PLAY && e2e::Settled(); }));
        steps.push_back(Do([] { Game().m_board->FindHintPair(); }));
        steps.push_back(Until("the hint's frames pulsing", [] {
            return Game().m_board->m_hint_a != nullptr && Game().m_tile_frame_fade.m_active != 0;
        }));
    }
    if (c.pointer_under) {
        AddMove(steps, 512, 384);  // the middle, where the cover comes
    } else {
        // On the game's window off the cover; windowed, off the window.
        steps.push_back(Do([windowed] {
            const X11_WINDOW w = GameX11();
            if (windowed)
                WarpOnDesktop(2, 2);
            else
                WarpOnDesktop(w.root_x + 2, w.root_y + 2);
        }));
    }
    if (c.scene == SCENE::STILL) {
        steps.push_back(Until("the levels screen presenting nothing", [] {
            const KOV::u64 presented = ::g_render->PresentedFrames();
            s_outside.still_frames = presented == s_outside.presented ? s_outside.still_frames + 1 : 0;
            s_outside.presented = presented;
            return s_outside.still_frames >= static_cast<int>(kStillFrames);
        }));
    } else {
        steps.push_back(Until("the scene at rest", Steady([] { return e2e::Settled(); })));
    }
    // Read inside a frame: the frame filled whole, the truth of what the scene looks like.
    steps.push_back(Do([] { s_outside.before = KeptPicture(); }));
}

void AddCover(std::vector<STEP>& steps, const OUTSIDE_CASE& c) {
    steps.push_back(Do([] {
        const X11_WINDOW w = GameX11();
        // Another client's window over the middle of the game's, placed and stacked by itself.
        s_outside.other = OtherClient();
        ASSERT_NE(s_outside.other, nullptr);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(s_outside.other, DefaultScreen(s_outside.other));
        s_outside.cover = XCreateWindow(
            s_outside.other, DefaultRootWindow(s_outside.other), w.root_x + w.width / 4,
            w.root_y + w.height / 4, static_cast<unsigned>(w.width / 2), static_cast<unsigned>(w.height / 2),
            0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(s_outside.other, s_outside.cover);
        XSync(s_outside.other, False);
    }));
    steps.push_back(Until("the cover on the screen", [] {
        const X11_WINDOW w = GameX11();
        XImage* middle = XGetImage(w.display, DefaultRootWindow(w.display), w.root_x + w.width / 2,
                                   w.root_y + w.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (middle == nullptr) return false;
        s_outside.covered_shown = (XGetPixel(middle, 0, 0) & 0xFFFFFFu) == 0xFFFFFFu;
        XDestroyImage(middle);
        return s_outside.covered_shown;
    }));
    // The pointer is on the cover now: the game has seen it leave, and sees it come back below.
    if (c.pointer_under)
        steps.push_back(Until("the game to see the pointer leave for the cover",
                              [] { return !::g_window->m_pointer_inside; }));
    steps.push_back(Do([] {
        XDestroyWindow(s_outside.other, s_outside.cover);
        XCloseDisplay(s_outside.other);  // waits for the server
        s_outside.other = nullptr;
    }));
    steps.push_back(MarkTheEvent());
    AddLook(steps, "the cover went");
}

void AddMinimiseRestore(std::vector<STEP>& steps) {
    steps.push_back(Do([] {
        Display* other = OtherClient();
        ASSERT_NE(other, nullptr);
        XIconifyWindow(other, GameX11().window, DefaultScreen(other));
        XCloseDisplay(other);
    }));
    steps.push_back(Until("the window minimised", [] { return !Viewable(); }));
    // Restored as a task bar does: the window asked to be the active one.
    steps.push_back(Do([] {
        Display* other = OtherClient();
        ASSERT_NE(other, nullptr);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = GameX11().window;
        e.xclient.message_type = XInternAtom(other, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;  // from a pager or task bar
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(other, DefaultRootWindow(other), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &e);
        XCloseDisplay(other);
    }));
    steps.push_back(Until("the window restored", [] { return Viewable(); }));
    steps.push_back(MarkTheEvent());
    AddLook(steps, "the restore");
}

// A window manager keeps a window that is not resizable at its size, whoever asks.
bool SizeHeldByWindowManager() {
    const X11_WINDOW w = GameX11();
    XSizeHints hints{};
    long supplied = 0;
    if (!HasWindowManager() || XGetWMNormalHints(w.display, w.window, &hints, &supplied) == 0) return false;
    return (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0 &&
           hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

void AddResize(std::vector<STEP>& steps, int width, int height) {
    steps.push_back(Do([width, height] {
        s_outside.resize_refused = s_outside.resize_refused || SizeHeldByWindowManager();
        if (s_outside.resize_refused) return;
        Display* other = OtherClient();
        ASSERT_NE(other, nullptr);
        XResizeWindow(other, GameX11().window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XCloseDisplay(other);  // waits for the server
    }));
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    steps.push_back(Until("the game's window at " + size, [width, height] {
        if (s_outside.resize_refused) return true;
        const X11_WINDOW w = GameX11();
        return w.width == width && w.height == height && ::g_window->m_drawable_width == width &&
               ::g_window->m_drawable_height == height;
    }));
    steps.push_back(MarkTheEvent());
    AddLook(steps, "the size " + size);
}

class DesktopOutsideTest : public ::testing::TestWithParam<OUTSIDE_CASE> {};

TEST_P(DesktopOutsideTest, AfterTheEventTheWindowShowsTheGamesPictureWhole) {
    if (NeedsDisplay()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    const OUTSIDE_CASE& c = GetParam();
    if (c.event == OUTSIDE_EVENT::MINIMISE_RESTORE && !HasWindowManager())
        GTEST_SKIP() << "minimising needs a window manager";
    std::vector<STEP>& steps = s_script.steps;
    AddScene(steps, c);
    switch (c.event) {
        case OUTSIDE_EVENT::COVER:
            AddCover(steps, c);
            break;
        case OUTSIDE_EVENT::MINIMISE_RESTORE:
            AddMinimiseRestore(steps);
            break;
        case OUTSIDE_EVENT::RESIZE:
            AddResize(steps, 800, 600);
            AddResize(steps, 1024, 768);
            break;
    }
    const kov_test::TEMP_FOLDER folder("desktop-outside");
    EXPECT_EQ(e2e::RunGame(folder / "appdata", &WrapTheDraw), -100500);
    ASSERT_FALSE(s_script.gave_up);
    if (s_outside.resize_refused)
        GTEST_SKIP() << "the window manager holds the window, not resizable, at its size";
    if (c.event == OUTSIDE_EVENT::COVER) {
        ASSERT_TRUE(s_outside.covered_shown) << "the cover never showed, so this proves nothing";
    }
    ASSERT_FALSE(s_outside.looks.empty());
    for (const LOOK& look : s_outside.looks) {
        SCOPED_TRACE("after " + look.after + ", " + std::to_string(look.presented) +
                     " frames presented, the kept picture " + std::to_string(look.kept_unlike_before * 100) +
                     " % unlike the scene's before");
        EXPECT_EQ(look.window_w, look.drawable_w) << "the kept picture is not the window's size";
        EXPECT_EQ(look.window_h, look.drawable_h) << "the kept picture is not the window's size";
        EXPECT_EQ(look.unlike, 0u) << look.unlike << " of the window's " << look.pixels
                                   << " pixels are not the game's picture, inside (" << look.left << ", "
                                   << look.top << ") - (" << look.right << ", " << look.bottom << ")";
        // The kept picture itself is the scene's: whole on a still screen, but for what moves elsewhere.
        if (look.kept_unlike_before < 0) continue;
        if (c.scene == SCENE::STILL)
            EXPECT_EQ(look.kept_unlike_before, 0.0) << "the still screen's picture changed";
        else
            EXPECT_LT(look.kept_unlike_before, 0.05) << "the kept picture is not the scene's";
    }
}

constexpr OUTSIDE_CASE kOutsideCases[] = {
    {"CoverOnAStillScreenPointerOffIt", SCENE::STILL, OUTSIDE_EVENT::COVER, false},
    {"CoverOnAStillScreenPointerUnderIt", SCENE::STILL, OUTSIDE_EVENT::COVER, true},
    {"CoverOnGlowingLevelsPointerOffIt", SCENE::GLOWING_LEVELS, OUTSIDE_EVENT::COVER, false},
    {"CoverOnGlowingLevelsPointerUnderIt", SCENE::GLOWING_LEVELS, OUTSIDE_EVENT::COVER, true},
    {"CoverOnAPulsingHintPointerOffIt", SCENE::PULSING_HINT, OUTSIDE_EVENT::COVER, false},
    {"CoverOnAPulsingHintPointerUnderIt", SCENE::PULSING_HINT, OUTSIDE_EVENT::COVER, true},
    {"MinimiseAndRestoreOnGlowingLevels", SCENE::GLOWING_LEVELS, OUTSIDE_EVENT::MINIMISE_RESTORE},
    {"SizeFromAnotherClientAtRest", SCENE::STILL, OUTSIDE_EVENT::RESIZE},
    {"SizeFromAnotherClientMidPulse", SCENE::PULSING_HINT, OUTSIDE_EVENT::RESIZE},
};

void PrintTo(const OUTSIDE_CASE& c, std::ostream* out) {
    *out << c.name;
}

std::string OutsideName(const ::testing::TestParamInfo<OUTSIDE_CASE>& c) {
    return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(, DesktopOutsideTest, ::testing::ValuesIn(kOutsideCases), OutsideName);

// ----- Every way to end the game ----------------------------------------------------------------

enum class END_ROAD { QUIT_BUTTON, WINDOW_CLOSE, WINDOW_DESTROYED, TERMINATE, INTERRUPT, HANG_UP };

class DesktopEndTest : public ::testing::TestWithParam<END_ROAD> {};

void EndBy(END_ROAD road, std::vector<STEP>& steps) {
    switch (road) {
        case END_ROAD::QUIT_BUTTON:
            AddClick(steps, QuitButton, "the exit question after a click on the quit button",
                     ExitQuestionShown);
            steps.push_back(Do([] { Key(SDL_SCANCODE_RETURN); }));
            break;
        case END_ROAD::WINDOW_CLOSE:
            // What the window manager's close button sends the window.
            steps.push_back(Do([] {
                SDL_Event close{};
                close.type = SDL_WINDOWEVENT;
                close.window.event = SDL_WINDOWEVENT_CLOSE;
                close.window.windowID = SDL_GetWindowID(Native().GetSdlWindow());
                Push(close);
                close = SDL_Event{};
                close.type = SDL_QUIT;
                Push(close);
            }));
            break;
        case END_ROAD::WINDOW_DESTROYED:
            // Another client destroys the window, as window tools do.
            steps.push_back(Do([] { RunTool("xdotool windowclose " + std::to_string(GameX11().window)); }));
            break;
        case END_ROAD::TERMINATE:
            steps.push_back(Do([] { std::raise(SIGTERM); }));
            break;
        case END_ROAD::INTERRUPT:
            steps.push_back(Do([] { std::raise(SIGINT); }));
            break;
        case END_ROAD::HANG_UP:
            steps.push_back(Do([] { std::raise(SIGHUP); }));
            break;  // the terminal closed
    }
    // The end comes from the road, not from the script.
    steps.push_back(Until("the game to end by the road itself", [] { return false; }));
}

// The threads left once the engine's run has ended, before SDL is quit: an end through exit()
// (the default quit hook) has no SDL quit after it, and what runs on there runs into the exit's
// own work (the leak checker's check).
std::vector<std::string> s_threads_at_engine_end;

void LookAtThreadsAtEngineEnd() {
    s_threads_at_engine_end = e2e::OtherThreads();
}

TEST_P(DesktopEndTest, SavesThePlayerJoinsTheSoundThreadClosesTheDeviceAndEndsNormally) {
    if (NeedsDisplay()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    std::vector<STEP>& steps = s_script.steps;
    steps.push_back(TitleAtRest());
    // A change that only the end of the run can have saved, of a named player (the only kind saved).
    steps.push_back(Do([] {
        GetGameManager().m_profile->m_name = L"Tess";
        GetGameManager().m_profile->m_sound_volume = 0.37f;
    }));
    EndBy(GetParam(), steps);
    const kov_test::TEMP_FOLDER folder("desktop-end");
    const fs::path app_data = folder / "appdata";
    std::string errors;
    e2e::GAME_RUN run;
    run.app_data = app_data;
    run.errors = &errors;
    run.on_loop_start = &WrapTheDraw;
    run.at_engine_end = &LookAtThreadsAtEngineEnd;
    s_threads_at_engine_end = {"(the engine's end was not reached)"};
    const int result = e2e::RunGame(run);

    EXPECT_EQ(result, -100500) << errors;
    EXPECT_EQ(KOV::ExitStatus(result), 0);
    EXPECT_FALSE(s_script.gave_up) << "the game did not end";
    const std::string players = e2e::ReadText(e2e::PlayersFile(app_data));
    EXPECT_NE(players.find("sound_volume=\"0.37\""), std::string::npos)
        << "the player was not saved at the end";
    EXPECT_EQ(KOV::g_engine->m_sound_thread, nullptr) << "the sound thread was not joined";
    ASSERT_NE(KOV::g_sound, nullptr);
    EXPECT_EQ(KOV::g_sound->GetDevice(), nullptr) << "the audio device is still open";
    EXPECT_EQ(errors.find("not closed"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("X Error"), std::string::npos) << errors;
    // Threads left running while the process ends crash the leak checker's end-of-run check.
    EXPECT_EQ(KOV::g_render, nullptr) << "the GL context is still there";
    EXPECT_EQ(KOV::g_window, nullptr) << "the window is still there";
    EXPECT_EQ(e2e::Joined(s_threads_at_engine_end), "") << "threads still running at the engine's end";
}

// The box that ends a start over damaged data is an end too: the window and the GL context were
// made before the data was read, and nothing of them may be left running.
TEST(DesktopEndTest, TheDamagedDataBoxEndsTheStartWithNoThreadLeftRunning) {
    if (NeedsDisplay()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    const kov_test::TEMP_FOLDER folder("desktop-damaged");
    e2e::MakeResources(folder.Path());
    std::ofstream(folder / "Resources" / "consts.xml") << "not the game's constants\n";
    ::setenv("KOV_MESSAGE_BOX", "stderr", 1);  // a real box would wait for a click
    e2e::GAME_RUN run;
    run.app_data = folder / "appdata";
    run.start = folder.Path();
    std::string errors;
    run.errors = &errors;
    run.at_engine_end = &LookAtThreadsAtEngineEnd;
    s_threads_at_engine_end = {"(the engine's end was not reached)"};
    const int result = e2e::RunGame(run);

    EXPECT_EQ(result, -1) << errors;
    EXPECT_NE(errors.find("consts.xml is damaged"), std::string::npos) << errors;
    EXPECT_EQ(KOV::g_render, nullptr) << "the GL context is still there";
    EXPECT_EQ(KOV::g_window, nullptr) << "the window is still there";
    EXPECT_EQ(e2e::Joined(s_threads_at_engine_end), "") << "threads still running at the engine's end";
}

std::string RoadName(const ::testing::TestParamInfo<END_ROAD>& road) {
    constexpr const char* kNames[] = {"QuitButton", "WindowClose", "WindowDestroyed",
                                      "Terminate",  "Interrupt",   "HangUp"};
    return kNames[static_cast<int>(road.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, DesktopEndTest,
                         ::testing::Values(END_ROAD::QUIT_BUTTON, END_ROAD::WINDOW_CLOSE,
                                           END_ROAD::WINDOW_DESTROYED, END_ROAD::TERMINATE,
                                           END_ROAD::INTERRUPT, END_ROAD::HANG_UP),
                         RoadName);

// ----- The program itself, as a shell or a launcher sees it ----------------------------------

// The ends that come from outside the program: each is a normal end, with status 0.
struct OUTSIDE_END {
    const char* name;
    std::function<void(pid_t)> act;
};

TEST(DesktopProgramTest, EndsFromOutsideEndTheProgramWithZeroAndNoDisplayEndsItNonZeroWithItsReason) {
    if (NeedsDisplay()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    const kov_test::TEMP_FOLDER folder("desktop-program");
    const std::string data = "XDG_DATA_HOME=" + (folder / "data").string();
    const OUTSIDE_END ends[] = {
        {"SIGTERM", [](pid_t pid) { ::kill(pid, SIGTERM); }},
        {"SIGHUP, the terminal closed", [](pid_t pid) { ::kill(pid, SIGHUP); }},
        {"the window destroyed by another client",
         [](pid_t pid) {
             const std::string found =
                 ToolOutput("xdotool search --sync --onlyvisible --pid " + std::to_string(pid));
             ASSERT_FALSE(found.empty()) << "the program's window was not found";
             RunTool("xdotool windowclose " + found.substr(0, found.find('\n')));
         }},
    };
    for (const OUTSIDE_END& end : ends) {
        SCOPED_TRACE(end.name);
        const e2e::CHILD running = e2e::StartProgram(e2e::BuildApp(), folder / "run-stderr.txt", {data});
        const fs::path players = e2e::PlayersFile(folder / "data");
        ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(players); })) << e2e::ReadText(running.errors);
        end.act(running.pid);
        const e2e::CHILD_END run_end = e2e::WaitForEnd(running);
        EXPECT_TRUE(run_end.Exited()) << run_end.errors;
        EXPECT_EQ(run_end.Code(), 0) << run_end.errors;
        EXPECT_EQ(run_end.errors.find("X Error"), std::string::npos) << run_end.errors;
        fs::remove_all(folder / "data");
    }

    const e2e::CHILD headless = e2e::StartProgram(e2e::BuildApp(), folder / "headless-stderr.txt", {data},
                                                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    const e2e::CHILD_END end = e2e::WaitForEnd(headless);
    EXPECT_TRUE(end.ended) << "without a display the program runs on unseen";
    EXPECT_TRUE(end.Exited()) << end.errors;
    EXPECT_NE(end.Code(), 0);
    EXPECT_NE(end.errors.find("No display"), std::string::npos) << end.errors;
}

}  // namespace
