/*
 * Runs the window against a scripted backend and checks three things: how the 1024 by 768 logical
 * screen is fitted into the real drawable, where a window is placed on the desktop, and how native
 * events reach the game. A test queues events on the backend, and PumpMessages carries them into
 * the input state behind g_input and to the global callback slots. Events that would overwrite
 * something the game has not yet seen wait for a later pump. The input tests therefore repeat the
 * same round: read the state, age it, pump again.
 */
#include <kov/callback.h>
#include <kov/input.h>
#include <kov/window.h>
#include <kov_testing/scripted_window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KOV;

namespace {

// An opened window together with its backend. The window owns the backend, and m_backend only
// looks into it, so it is valid no longer than m_window.
struct WindowUnderTest {
    explicit WindowUnderTest(i32 desktop_w = 1024, i32 desktop_h = 768) {
        auto backend = std::make_unique<KC_SCRIPTED_WINDOW>(desktop_w, desktop_h);
        // The pointer has to be taken before the move, which leaves backend empty.
        m_backend = backend.get();
        m_window = std::make_unique<KC_WINDOW>(std::move(backend));
        m_window->Create("Korvane");
    }
    KC_SCRIPTED_WINDOW* m_backend = nullptr;
    std::unique_ptr<KC_WINDOW> m_window;
};

TEST(WindowTest, OpensWindowedAtTheLogicalSizeAndRecordsTheDesktop) {
    WindowUnderTest w(1920, 1080);
    EXPECT_TRUE(w.m_window->m_open);
    EXPECT_EQ(w.m_window->m_desktop_width, 1920);
    EXPECT_EQ(w.m_window->m_desktop_height, 1080);
    EXPECT_EQ(w.m_backend->m_caption, "Korvane");
    // The backend records every mode it is given, and the last one is the mode in force. The list
    // must not be empty, since back() would then be undefined.
    ASSERT_FALSE(w.m_backend->m_modes.empty());
    EXPECT_FALSE(w.m_backend->m_modes.back().m_full_screen);
    EXPECT_EQ(w.m_backend->m_modes.back().m_width, 1024);
    EXPECT_EQ(w.m_backend->m_modes.back().m_height, 768);

    auto failing = std::make_unique<KC_SCRIPTED_WINDOW>();
    failing->m_fail_open = true;
    KC_WINDOW broken(std::move(failing));
    // A return of 1 from Create means the window could not be opened.
    EXPECT_EQ(broken.Create("x"), 1);
    EXPECT_FALSE(broken.m_open);
}

// The logical screen always fits whole and centred in the real drawable, and the mouse maps back
// through the same letterbox, whatever shape and pixel density the window ends up with.
TEST(WindowTest, LetterboxAndMouseMappingFollowTheRealDrawable) {
    struct Case {
        const char* name;
        i32 desktop_w, desktop_h;
        bool full;
        i32 resized_w, resized_h;  // 0: as the mode left it
        i32 pixels_per_point;
        f32 scale, offset_x, offset_y;
        i32 mouse_x, mouse_y, logical_x, logical_y;  // mouse in window points
    };
    // The scale is the smaller of the two ratios, and what is left over is split evenly. For 1920
    // by 1080 that is min(1.875, 1.40625), so the picture is 1440 wide with margins of 240, and
    // mouse x 960 maps to (960 - 240) / 1.40625 = 512. At 239 the result is about -0.7, which
    // becomes 0. With two pixels per point the mouse is doubled first: 960 points are 1920 pixels,
    // and (1920 - 480) / 2.8125 is again 512.
    const Case cases[] = {
        {"16:9 full screen", 1920, 1080, true, 0, 0, 1, 1.40625f, 240, 0, 960, 540, 512, 384},
        {"16:9 left edge", 1920, 1080, true, 0, 0, 1, 1.40625f, 240, 0, 240, 0, 0, 0},
        {"left of the picture truncates toward zero", 1920, 1080, true, 0, 0, 1, 1.40625f, 240, 0, 239, 1, 0, 0},
        {"5:4 full screen", 1280, 1024, true, 0, 0, 1, 1.25f, 0, 32, 1279, 991, 1023, 767},
        {"16:10 full screen", 1680, 1050, true, 0, 0, 1, 1.3671875f, 140, 0, 840, 525, 512, 384},
        {"4:3 full screen", 1600, 1200, true, 0, 0, 1, 1.5625f, 0, 0, 800, 600, 512, 384},
        {"portrait full screen", 768, 1366, true, 0, 0, 1, 0.75f, 0, 395, 384, 683, 512, 384},
        {"full screen at the logical size", 1024, 768, true, 0, 0, 1, 1, 0, 0, 100, 200, 100, 200},
        {"a window of the logical size", 1920, 1080, false, 0, 0, 1, 1, 0, 0, 100, 200, 100, 200},
        {"a window resized wider", 1920, 1080, false, 1600, 768, 1, 1, 288, 0, 288, 0, 0, 0},
        {"a window resized to an odd size", 1920, 1080, false, 517, 301, 1, 301.0f / 768.0f,
         (517 - 1024 * (301.0f / 768.0f)) * 0.5f, 0, 258, 150, 510, 382},
        {"high DPI window", 1920, 1080, false, 0, 0, 2, 2, 0, 0, 512, 384, 512, 384},
        {"high DPI full screen", 1920, 1080, true, 0, 0, 2, 2.8125f, 480, 0, 960, 540, 512, 384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowUnderTest w(c.desktop_w, c.desktop_h);
        // The density has to be in place before SetMode, which works out the letterbox; Create has
        // already run by now.
        w.m_backend->m_pixels_per_point = c.pixels_per_point;
        w.m_window->SetMode(1024, 768, c.full, true);
        if (c.resized_w != 0) {
            w.m_backend->Resize(c.resized_w, c.resized_h);
            // Gives the window the chance to take up the new size before the letterbox is read.
            w.m_window->PumpMessages();
        }
        EXPECT_EQ(w.m_window->m_full_screen, c.full ? 1 : 0);
        EXPECT_FLOAT_EQ(w.m_window->m_scale, c.scale);
        EXPECT_FLOAT_EQ(w.m_window->m_offset_x, c.offset_x);
        EXPECT_FLOAT_EQ(w.m_window->m_offset_y, c.offset_y);
        i32 x = 0, y = 0;
        w.m_window->MapMouse(c.mouse_x, c.mouse_y, x, y);
        EXPECT_EQ(x, c.logical_x);
        EXPECT_EQ(y, c.logical_y);
        // Whole and centred: the picture's far corner is inside the drawable by the same margin.
        EXPECT_FLOAT_EQ(2 * w.m_window->m_offset_x + 1024 * w.m_window->m_scale,
                        static_cast<f32>(w.m_window->m_drawable_width));
        EXPECT_FLOAT_EQ(2 * w.m_window->m_offset_y + 768 * w.m_window->m_scale,
                        static_cast<f32>(w.m_window->m_drawable_height));
    }
}

// A window lies whole on the desktop, frame and all: centred where it fits, and on a desktop too
// small for it as large as fits with the game's shape, at the desktop's edge.
TEST(WindowTest, AWindowLiesWholeOnTheDesktopAndShrinksWithItsShapeWhereItCannotFit) {
    struct Case {
        const char* name;
        KC_RECT desktop;
        KC_RECT frame;  // left, top, right, bottom widths
        KC_RECT client;
    };
    // The frame counts towards the centring. With the frame of 1, 24, 1 and 4 the whole is 1026 by
    // 796, so it starts at (447, 142) and the client area at (448, 166). On the 640 by 480 desktop
    // the same frame leaves 452 of height, the 4:3 shape then gives a width of 602, and the client
    // starts at (640 - 604) / 2 + 1 = 19. If the frame leaves no room at all, the client area is
    // still one pixel each way.
    const Case cases[] = {
        {"fits, centred", {0, 0, 1920, 1080}, {}, {448, 156, 1472, 924}},
        {"fits with its frame, the whole centred", {0, 0, 1920, 1080}, {1, 24, 1, 4}, {448, 166, 1472, 934}},
        {"exactly the desktop", {0, 0, 1024, 768}, {}, {0, 0, 1024, 768}},
        {"smaller desktop of the same shape", {0, 0, 640, 480}, {}, {0, 0, 640, 480}},
        {"smaller with a frame: its height decides", {0, 0, 640, 480}, {1, 24, 1, 4}, {19, 24, 621, 476}},
        {"wide and low: its height decides", {0, 0, 1280, 600}, {}, {240, 0, 1040, 600}},
        {"narrow and high: its width decides", {0, 0, 800, 1280}, {}, {0, 340, 800, 940}},
        {"too wide only", {0, 0, 1000, 1080}, {}, {0, 165, 1000, 915}},
        {"a work area off the origin", {0, 30, 640, 480}, {}, {20, 30, 620, 480}},
        {"the frame alone larger than the desktop", {0, 0, 8, 8}, {10, 10, 10, 10}, {10, 10, 11, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KC_RECT r = PlaceWindowOnDesktop(1024, 768, c.desktop, c.frame);
        EXPECT_EQ(r.m_left, c.client.m_left);
        EXPECT_EQ(r.m_top, c.client.m_top);
        EXPECT_EQ(r.m_right, c.client.m_right);
        EXPECT_EQ(r.m_bottom, c.client.m_bottom);
        // Where the frame alone is wider than the desktop nothing can lie inside it, so the
        // containment checks are skipped.
        const bool room = c.desktop.m_right - c.desktop.m_left > c.frame.m_left + c.frame.m_right;
        if (!room) continue;
        // The client rectangle widened by the frame is the whole window, and that is what must
        // stay on the desktop.
        EXPECT_GE(r.m_left - c.frame.m_left, c.desktop.m_left);
        EXPECT_GE(r.m_top - c.frame.m_top, c.desktop.m_top);
        EXPECT_LE(r.m_right + c.frame.m_right, c.desktop.m_right);
        EXPECT_LE(r.m_bottom + c.frame.m_bottom, c.desktop.m_bottom);
    }
}

TEST(WindowTest, FullScreenHoldsTheCursorToThePictureAndAWindowLetsItGo) {
    WindowUnderTest w(1920, 1080);
    w.m_window->SetMode(1024, 768, true, true);
    // Must hold before the clip is read, since looking into an empty optional is undefined.
    ASSERT_TRUE(w.m_backend->m_clip.has_value());
    EXPECT_EQ(w.m_backend->m_clip->m_left, 240);
    EXPECT_EQ(w.m_backend->m_clip->m_top, 0);
    // The picture's right edge, 240 + 1024 * 1.40625, and not the desktop's 1920: the side margins
    // are closed to the cursor.
    EXPECT_EQ(w.m_backend->m_clip->m_right, 1680);
    EXPECT_EQ(w.m_backend->m_clip->m_bottom, 1080);
    EXPECT_TRUE(w.m_backend->m_modes.back().m_full_screen);

    w.m_window->SetMode(1024, 768, false, true);
    EXPECT_FALSE(w.m_backend->m_clip.has_value());
    EXPECT_FALSE(w.m_backend->m_modes.back().m_full_screen);
    w.m_backend->Resize(1280, 1024);  // a resized window letterboxes but never holds the cursor
    w.m_window->PumpMessages();
    // 1280 / 1024 gives a scale of 1.25, so the picture is 960 high and (1024 - 960) / 2 = 32
    // remains above it.
    EXPECT_FLOAT_EQ(w.m_window->m_offset_y, 32);
    EXPECT_FALSE(w.m_backend->m_clip.has_value());
}

TEST(WindowTest, RefusedFullScreenStaysWindowedAndSaysSo) {
    WindowUnderTest w(1920, 1080);
    // Set after the window has opened, so only the switch to full screen is refused.
    w.m_backend->m_refuse_full_screen = true;
    testing::internal::CaptureStderr();
    w.m_window->SetMode(1024, 768, true, true);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.m_window->m_full_screen, 0);
    EXPECT_NE(errors.find("Full screen is not available"), std::string::npos) << errors;
    // The last mode given to the backend is a windowed one, and the flag, size, scale and clip all
    // agree with it.
    EXPECT_FALSE(w.m_backend->m_modes.back().m_full_screen);
    EXPECT_EQ(w.m_backend->m_window_width, 1024);
    EXPECT_FLOAT_EQ(w.m_window->m_scale, 1);
    EXPECT_FALSE(w.m_backend->m_clip.has_value());
}

TEST(WindowTest, TheWindowedStyleGivesCaptionAndResizability) {
    const struct {
        u8 caption, resizable;
    } cases[] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    for (const auto& c : cases) {
        // The flags are widened to int because a stream would print a u8 as a character.
        SCOPED_TRACE(testing::Message() << int{c.caption} << int{c.resizable});
        auto backend = std::make_unique<KC_SCRIPTED_WINDOW>(1920, 1080);
        KC_SCRIPTED_WINDOW* native = backend.get();
        KC_WINDOW window(std::move(backend));
        // The style has to be set before Create, which passes it to the backend. WindowUnderTest
        // calls Create in its constructor, so this test builds its window by hand.
        window.m_has_caption = c.caption;
        window.m_is_resizable = c.resizable;
        window.Create("Korvane");
        EXPECT_EQ(native->m_has_caption, c.caption != 0);
        EXPECT_EQ(native->m_is_resizable, c.resizable != 0);
        // Turning the backend's flag over makes a later write visible: if full screen applied the
        // style, the flag would be back at the case's value.
        native->m_has_caption = !native->m_has_caption;
        window.SetMode(1024, 768, true, true);  // full screen leaves the style alone
        EXPECT_NE(native->m_has_caption, c.caption != 0);
        window.SetMode(1024, 768, false, true);  // and a window takes it again
        EXPECT_EQ(native->m_has_caption, c.caption != 0);
    }
    WindowUnderTest defaults;  // the game's window: a caption, no sizing border
    EXPECT_TRUE(defaults.m_backend->m_has_caption);
    EXPECT_FALSE(defaults.m_backend->m_is_resizable);
}

// Slots that note what fired them, and a real input state, for the pump's tests.
class PumpTest : public ::testing::Test {
protected:
    // The slots call static functions that have no fixture object to write to, so the record is
    // shared by all tests and emptied in SetUp.
    static std::vector<std::pair<char, uintptr_t>>& Fired() {
        static std::vector<std::pair<char, uintptr_t>> fired;
        return fired;
    }
    // Each tag makes a separate plain function with the same signature, so an entry tells which
    // slot fired.
    template <char Tag>
    static i32 Note(uintptr_t arg) {
        Fired().emplace_back(Tag, arg);
        return 0;
    }

    void SetUp() override {
        Fired().clear();
        m_saved_input = g_input;
        g_input = &m_input;
        // TearDown puts these back by index, so the order here and there has to match.
        m_saved = {g_on_key_down, g_on_key_up, g_on_mouse_move, g_on_focus_gained, g_on_focus_lost, g_on_quit};
        // The 7 given to the move slot comes back as its argument, while the key slots are fired
        // with the key's code.
        m_slots = {KC_CALLBACK{0, "", Note<'d'>}, KC_CALLBACK{0, "", Note<'u'>}, KC_CALLBACK{7, "", Note<'m'>},
                   KC_CALLBACK{0, "", Note<'g'>}, KC_CALLBACK{0, "", Note<'l'>}, KC_CALLBACK{0, "", Note<'q'>}};
        // The globals point into the vector, so m_slots must not grow or be reassigned until
        // TearDown has run.
        g_on_key_down = &m_slots[0];
        g_on_key_up = &m_slots[1];
        g_on_mouse_move = &m_slots[2];
        g_on_focus_gained = &m_slots[3];
        g_on_focus_lost = &m_slots[4];
        g_on_quit = &m_slots[5];
    }
    void TearDown() override {
        // The globals must let go of the fixture's members before those are destroyed.
        g_input = m_saved_input;
        g_on_key_down = m_saved[0];
        g_on_key_up = m_saved[1];
        g_on_mouse_move = m_saved[2];
        g_on_focus_gained = m_saved[3];
        g_on_focus_lost = m_saved[4];
        g_on_quit = m_saved[5];
    }

    KC_INPUT m_input;
    KC_INPUT* m_saved_input = nullptr;
    std::vector<KC_CALLBACK*> m_saved;
    std::vector<KC_CALLBACK> m_slots;
};

TEST_F(PumpTest, ButtonsKeysTextAndMovesReachTheInputStateAndTheSlots) {
    WindowUnderTest w(1920, 1080);
    w.m_window->SetMode(1024, 768, true, true);
    // The calls only queue the events, in this order; nothing reaches the input state before the
    // pump.
    w.m_backend->MouseMove(960, 540).ButtonDown(KEY_LBUTTON).KeyDown(KEY_SHIFT).KeyDown(KEY_A).Text(L'A');
    w.m_window->PumpMessages();
    EXPECT_EQ(m_input.m_keys[KEY_LBUTTON], 1);
    EXPECT_EQ(m_input.m_keys[KEY_SHIFT], 1);
    // Only Shift was sent, yet the byte of KEY_CAPITAL goes with it. The slot fires just once for
    // the pair, with 16.
    EXPECT_EQ(m_input.m_keys[KEY_CAPITAL], 1);
    EXPECT_EQ(m_input.m_keys[KEY_A], 1);
    EXPECT_EQ(m_input.m_chars[0], L'A');
    EXPECT_EQ(m_input.m_mouse_x, 512);  // through the letterbox
    EXPECT_EQ(m_input.m_mouse_y, 384);
    // The slots fire in the order of the events, and the typed character fires none.
    const std::vector<std::pair<char, uintptr_t>> down = {{'m', 7}, {'d', 1}, {'d', 16}, {'d', 65}};
    EXPECT_EQ(Fired(), down);

    Fired().clear();
    // Ageing ends one update, so the second pump brings the input of the next.
    m_input.Age();
    w.m_backend->MouseMove(1680, 0).ButtonUp(KEY_LBUTTON).KeyUp(KEY_SHIFT).KeyUp(KEY_A);
    w.m_window->PumpMessages();
    // 255 marks the one update in which a key goes up; ageing then takes it to 0.
    EXPECT_EQ(m_input.m_keys[KEY_LBUTTON], 255);
    EXPECT_EQ(m_input.m_keys[KEY_SHIFT], 255);
    EXPECT_EQ(m_input.m_keys[KEY_CAPITAL], 255);
    EXPECT_EQ(m_input.m_keys[KEY_A], 255);
    EXPECT_EQ(m_input.m_prev_mouse_x, 512);
    // The picture's right edge, (1680 - 240) / 1.40625, maps to 1024, one past the last logical
    // column.
    EXPECT_EQ(m_input.m_mouse_x, 1024);
    const std::vector<std::pair<char, uintptr_t>> up = {{'m', 7}, {'u', 1}, {'u', 16}, {'u', 65}};
    EXPECT_EQ(Fired(), up);
    // Nothing had to wait, because no key changed twice within one pump.
    EXPECT_TRUE(w.m_backend->m_events.empty());
}

// What the game sees in each of `updates` updates after everything was queued for one pump: the
// main loop's order of game, ageing, pump.
struct SEEN {
    std::vector<u8> bytes;  // the byte of `code` in each update
    std::wstring typed;     // the characters, one per update at most
    std::vector<i32> mouse_x;
    bool two_in_one = false;  // an update that saw a second character (never)
};

// Input must be the object g_input points to, since the pump writes there and this function only
// reads and ages it. The first pump comes before the loop, so entry 0 is what the game sees first.
SEEN Updates(KC_WINDOW& window, KC_INPUT& input, u32 code, int updates) {
    SEEN seen;
    window.PumpMessages();
    for (int i = 0; i < updates; ++i) {
        seen.bytes.push_back(input.m_keys[code]);
        seen.mouse_x.push_back(input.m_mouse_x);
        // An empty place holds the null character, so an update without typing adds nothing.
        if (input.m_chars[0] != L'\0') seen.typed += input.m_chars[0];
        input.Age();
        window.PumpMessages();
    }
    return seen;
}

TEST_F(PumpTest, APressReleasedInTheSamePumpIsPressedForOneUpdateAndReleasedOnTheNext) {
    // The length of bytes also sets how many updates are run. In the double click each change
    // waits for the update after the last one, which gives 1, 255, 1, 255 and then 0. Repeated
    // downs of a held key do not wait: both land in the first pump and make 2, and ageing counts
    // on from there to 3 and 4.
    const struct {
        const char* name;
        void (*script)(KC_SCRIPTED_WINDOW&);
        u32 code;
        std::vector<u8> bytes;
    } cases[] = {
        {"a 0 ms click", [](KC_SCRIPTED_WINDOW& b) { b.ButtonDown(KEY_LBUTTON).ButtonUp(KEY_LBUTTON); }, KEY_LBUTTON,
         {1, 255, 0, 0}},
        {"a double click in one pump",
         [](KC_SCRIPTED_WINDOW& b) {
             b.ButtonDown(KEY_LBUTTON).ButtonUp(KEY_LBUTTON).ButtonDown(KEY_LBUTTON).ButtonUp(KEY_LBUTTON);
         },
         KEY_LBUTTON, {1, 255, 1, 255, 0}},
        {"a tapped key", [](KC_SCRIPTED_WINDOW& b) { b.KeyDown(KEY_RETURN).KeyUp(KEY_RETURN); }, KEY_RETURN,
         {1, 255, 0}},
        {"a tapped Shift", [](KC_SCRIPTED_WINDOW& b) { b.KeyDown(KEY_SHIFT).KeyUp(KEY_SHIFT); }, KEY_SHIFT,
         {1, 255, 0}},
        {"a held key still counts up", [](KC_SCRIPTED_WINDOW& b) { b.KeyDown(KEY_SPACE).KeyDown(KEY_SPACE); },
         KEY_SPACE, {2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own input state and window, so no key byte or waiting event carries
        // over from the one before.
        KC_INPUT fresh;
        g_input = &fresh;
        WindowUnderTest w;
        c.script(*w.m_backend);
        EXPECT_EQ(Updates(*w.m_window, fresh, c.code, static_cast<int>(c.bytes.size())).bytes, c.bytes);
        // Needed before the end of the loop body, where fresh is destroyed and g_input would be
        // left dangling.
        g_input = &m_input;
    }
}

TEST_F(PumpTest, AClickLandsWhereThePointerWasWhenItWentDown) {
    // The default desktop has the logical size, so the scale is 1 and mouse positions come through
    // unchanged.
    WindowUnderTest w;
    w.m_backend->MouseMove(300, 200).ButtonDown(KEY_LBUTTON).ButtonUp(KEY_LBUTTON).MouseMove(900, 100);
    const SEEN seen = Updates(*w.m_window, m_input, KEY_LBUTTON, 3);
    EXPECT_EQ(seen.bytes, (std::vector<u8>{1, 255, 0}));
    EXPECT_EQ(seen.mouse_x, (std::vector<i32>{300, 300, 900})) << "the move after the release waits behind it";
}

TEST_F(PumpTest, TypedCharactersComeOnePerUpdateInOrderNoneDropped) {
    const struct {
        const char* name;
        void (*script)(KC_SCRIPTED_WINDOW&);
        std::wstring typed;
    } cases[] = {
        {"ten keys in one pump",
         [](KC_SCRIPTED_WINDOW& b) {
             // The key codes and the letters run in step from KEY_A and 'a', and each key is
             // released before the next goes down.
             for (u32 key = KEY_A; key < KEY_A + 10; ++key)
                 b.KeyDown(key).Text(static_cast<wchar_t>(L'a' + (key - KEY_A))).KeyUp(key);
         },
         L"abcdefghij"},
        {"an input method's commit", [](KC_SCRIPTED_WINDOW& b) { b.Commit(L"Zo\u00eb"); }, L"Zo\u00eb"},
        {"a commit between two keys",
         [](KC_SCRIPTED_WINDOW& b) { b.KeyDown(KEY_A).Text(L'a').KeyUp(KEY_A).Commit(L"\u4e2d\u6587").Text(L'b'); },
         L"a\u4e2d\u6587b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KC_INPUT fresh;
        g_input = &fresh;
        WindowUnderTest w;
        c.script(*w.m_backend);
        // 40 updates are more than the longest text needs, so a character that came twice would
        // show up as well as one that was lost.
        const SEEN seen = Updates(*w.m_window, fresh, KEY_A, 40);
        EXPECT_EQ(seen.typed, c.typed);
        g_input = &m_input;
    }
}

TEST_F(PumpTest, EveryKeyOfAFastBurstIsPressedAndReleasedOnce) {
    WindowUnderTest w;
    for (u32 key = KEY_A; key < KEY_A + 10; ++key) w.m_backend->KeyDown(key).KeyUp(key);
    // One counter per key: a lost change would leave a 0, a repeated one a 2.
    std::vector<int> pressed(10, 0), released(10, 0);
    w.m_window->PumpMessages();
    // The state is read before it is aged, as in the main loop; a press or release shows its own
    // byte for a single update and would be missed otherwise.
    for (int update = 0; update < 30; ++update) {
        for (u32 key = 0; key < 10; ++key) {
            pressed[key] += m_input.m_keys[KEY_A + key] == KEY_STATE_PRESSED ? 1 : 0;
            released[key] += m_input.m_keys[KEY_A + key] == KEY_STATE_RELEASED ? 1 : 0;
        }
        m_input.Age();
        w.m_window->PumpMessages();
    }
    EXPECT_EQ(pressed, std::vector<int>(10, 1));
    EXPECT_EQ(released, std::vector<int>(10, 1));
    // Ten presses and ten releases.
    EXPECT_EQ(Fired().size(), 20u) << "every press and release fired its slot once";
}

TEST_F(PumpTest, ThePointerIsOutsideFromItsLeavingUntilItComesBackOrMovesInside) {
    WindowUnderTest w;
    // All the calls share one window, so each starts from where the last left the pointer and
    // their order matters. The four rounds give events that have to wait behind a click time to
    // arrive.
    const auto inside_after = [&](void (*script)(KC_SCRIPTED_WINDOW&)) {
        script(*w.m_backend);
        for (int update = 0; update < 4; ++update) {
            m_input.Age();
            w.m_window->PumpMessages();
        }
        return w.m_window->m_pointer_inside;
    };
    EXPECT_TRUE(w.m_window->m_pointer_inside);
    // The position (0, 300) is still inside the window; it is the leaving event that counts.
    EXPECT_FALSE(inside_after([](KC_SCRIPTED_WINDOW& b) { b.MouseMove(0, 300).Pointer(false); }));
    EXPECT_FALSE(inside_after([](KC_SCRIPTED_WINDOW& b) { b.MouseMove(-40, 300); }))
        << "a move outside, button held";
    // Coming back is enough by itself, without a move.
    EXPECT_TRUE(inside_after([](KC_SCRIPTED_WINDOW& b) { b.Pointer(true); }));
    // A click at the edge, a move after it that has to wait, then the leaving: it stays last.
    EXPECT_FALSE(inside_after([](KC_SCRIPTED_WINDOW& b) {
        b.ButtonDown(KEY_LBUTTON).ButtonUp(KEY_LBUTTON).MouseMove(2, 300).Pointer(false);
    }));
    // The reverse holds as well: after a leaving, a move to a place inside is enough.
    EXPECT_TRUE(inside_after([](KC_SCRIPTED_WINDOW& b) { b.MouseMove(5, 300); }));
}

TEST_F(PumpTest, CloseAndFocusAreNotHeldBehindWaitingInput) {
    WindowUnderTest w;
    w.m_backend->ButtonDown(KEY_LBUTTON).ButtonUp(KEY_LBUTTON).Focus(false).Close();
    w.m_window->PumpMessages();
    // There is no 'u' here: the release waits for the next update because its press came in the
    // same pump, while the focus loss and the close, queued after it, pass it by.
    const std::vector<std::pair<char, uintptr_t>> fired = {{'d', 1}, {'l', 0}, {'q', 0}};
    EXPECT_EQ(Fired(), fired);
}

TEST_F(PumpTest, FocusAndCloseFireTheirSlotsAndTheWindowStays) {
    WindowUnderTest w;
    // Counted after the window has opened, so an equal count at the end shows that focus and close
    // set no new mode.
    const std::size_t modes = w.m_backend->m_modes.size();
    w.m_backend->Focus(false).Focus(true).Close();
    w.m_window->PumpMessages();
    const std::vector<std::pair<char, uintptr_t>> fired = {{'l', 0}, {'g', 0}, {'q', 0}};
    EXPECT_EQ(Fired(), fired);
    // Closing only fires the quit slot; the window itself stays open.
    EXPECT_TRUE(w.m_window->m_open);
    EXPECT_EQ(w.m_backend->m_modes.size(), modes);

    g_input = nullptr;  // before the input state exists, input events are dropped, not dereferenced
    w.m_backend->KeyDown(KEY_A).Close();
    w.m_window->PumpMessages();
    // The close still fires although the key before it had no input state to go to.
    EXPECT_EQ(Fired().back().first, 'q');
}

TEST(WindowTitleTest, WideTitlesReachTheWindowAsUtf8) {
    WindowUnderTest w;
    w.m_window->SetTitle(L"Mahjong \u00e9\u4e2d\U0001F004");
    // One wide character becomes two, three or four bytes: the accented letter is C3 A9, the
    // Chinese character E4 B8 AD and the tile F0 9F 80 84.
    EXPECT_EQ(w.m_backend->m_title, "Mahjong \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x80\x84");
}

}  // namespace
