// The SDL window backend: real SDL events pushed into its queue come out as the game's events.
#include "platform/open_window.h"

#include <kov/window.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would rename what gtest declares.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace KOV;

namespace {

SDL_Event Key(Uint32 type, SDL_Scancode scancode, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event Button(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    return e;
}

SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

// A small SDL window, tried again while the display refuses; null when it never opens.
std::unique_ptr<KC_SDL_WINDOW> OpenSdlWindow(const char* caption) {
    std::unique_ptr<KC_SDL_WINDOW> opened;
    const bool open = kov_test::Retrying([&] {
        opened.reset();
        opened = std::make_unique<KC_SDL_WINDOW>();
        return opened->Open(caption, 320, 240);
    });
    if (!open) opened.reset();
    return opened;
}

TEST(SdlWindowTest, SdlEventsBecomeTheGamesEvents) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    std::unique_ptr<KC_SDL_WINDOW> opened = OpenSdlWindow("events");
    ASSERT_NE(opened, nullptr);
    KC_SDL_WINDOW& window = *opened;
    KC_WINDOW_EVENT drained;
    while (window.PollEvent(drained)) {
    }

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 17;
    motion.motion.y = 23;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    std::vector<SDL_Event> pushed = {
        Key(SDL_KEYDOWN, SDL_SCANCODE_A),
        Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT),
        Key(SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LALT),  // a system key: never reaches the game
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT),
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1),  // no code for it
        motion,
        Text("\xC3\xA9z"),  // an input method's commit of two characters
        Text("q"),          // one key's character
        quit,
    };
    for (SDL_Event& e : pushed) ASSERT_EQ(SDL_PushEvent(&e), 1);

    struct Expected {
        KC_WINDOW_EVENT_KIND kind;
        u32 code;
        i32 x, y;
        wchar_t c;
    };
    const Expected expected[] = {
        {KC_WINDOW_EVENT_KIND::KEY_DOWN, 65, 0, 0, 0},    {KC_WINDOW_EVENT_KIND::KEY_UP, 16, 0, 0, 0},
        {KC_WINDOW_EVENT_KIND::BUTTON_DOWN, 2, 0, 0, 0},  {KC_WINDOW_EVENT_KIND::MOUSE_MOVE, 0, 17, 23, 0},
        {KC_WINDOW_EVENT_KIND::TEXT, 1, 0, 0, L'\u00e9'}, {KC_WINDOW_EVENT_KIND::TEXT, 1, 0, 0, L'z'},
        {KC_WINDOW_EVENT_KIND::TEXT, 0, 0, 0, L'q'},      {KC_WINDOW_EVENT_KIND::CLOSE, 0, 0, 0, 0},
    };
    std::vector<KC_WINDOW_EVENT> seen;
    KC_WINDOW_EVENT e;
    while (window.PollEvent(e)) {
        // The X server may add focus or motion events of its own; keep what was pushed.
        if (e.m_kind == KC_WINDOW_EVENT_KIND::FOCUS_GAINED || e.m_kind == KC_WINDOW_EVENT_KIND::FOCUS_LOST)
            continue;
        if (e.m_kind == KC_WINDOW_EVENT_KIND::MOUSE_MOVE && (e.m_x != 17 || e.m_y != 23)) continue;
        seen.push_back(e);
    }
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].m_kind, expected[i].kind);
        EXPECT_EQ(seen[i].m_code, expected[i].code);
        EXPECT_EQ(seen[i].m_x, expected[i].x);
        EXPECT_EQ(seen[i].m_y, expected[i].y);
        EXPECT_EQ(seen[i].m_char, expected[i].c);
    }
}

// A window another client destroys: the game hears a close, and the errors that come of requests
// about what went with the window (SDL's pointer barriers, the GL drawable) end nothing; Xlib's
// default handler would end the process at once.
TEST(SdlWindowTest, AfterAnotherClientDestroysTheWindowWhatWentWithItEndsNothing) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    std::unique_ptr<KC_SDL_WINDOW> opened = OpenSdlWindow("destroyed");
    ASSERT_NE(opened, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(opened->GetSdlWindow(), &info), SDL_TRUE);
    if (info.subsystem != SDL_SYSWM_X11) GTEST_SKIP() << "not an X11 window";
    Display* ours = info.info.x11.display;

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);

    bool closed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    KC_WINDOW_EVENT e;
    while (!closed && std::chrono::steady_clock::now() < until) {
        while (opened->PollEvent(e)) closed = closed || e.m_kind == KC_WINDOW_EVENT_KIND::CLOSE;
        SDL_Delay(5);
    }
    EXPECT_TRUE(closed) << "the destroyed window sent no close";

    // An error of another kind than the window's own, as an extension's request would give.
    XFreePixmap(ours, static_cast<Pixmap>(info.info.x11.window) + 1u);
    XSync(ours, False);
    opened.reset();  // destroys the gone window once more
}

// The drawable's size is read every frame: it comes from the window's configure events, so a
// reading sends the X server nothing, and it follows a resize that another client made.
TEST(SdlWindowTest, TheDrawableSizeFollowsConfigureEventsWithoutAskingTheServer) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    std::unique_ptr<KC_SDL_WINDOW> opened = OpenSdlWindow("configured");
    ASSERT_NE(opened, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(opened->GetSdlWindow(), &info), SDL_TRUE);
    if (info.subsystem != SDL_SYSWM_X11) GTEST_SKIP() << "not an X11 window";
    opened->SetStyle(true, true);  // a window manager lets others resize only a resizable window
    KC_WINDOW_EVENT e;
    while (opened->PollEvent(e)) {
    }
    i32 w = 0, h = 0;
    opened->GetDrawableSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XResizeWindow(other, info.info.x11.window, 400, 300);  // as a window manager or a tool would
    XSync(other, False);
    XCloseDisplay(other);
    bool resized = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!resized && std::chrono::steady_clock::now() < until) {
        while (opened->PollEvent(e)) resized = resized || e.m_kind == KC_WINDOW_EVENT_KIND::RESIZED;
        SDL_Delay(5);
    }
    EXPECT_TRUE(resized) << "no new size was told";

    Display* ours = info.info.x11.display;
    XFlush(ours);
    const unsigned long before = XNextRequest(ours);
    for (int frame = 0; frame < 100; ++frame) opened->GetDrawableSize(w, h);
    EXPECT_EQ(XNextRequest(ours), before) << "reading the size sent the server requests";
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
}

}  // namespace
