#include <kov/callback.h>
#include <kov/input.h>
#include <kov/window.h>
#include <kov_testing/scripted_window.h>

#include <gtest/gtest.h>

#include <vector>

using namespace KOV;

namespace {

struct WindowUnderTest {
    explicit WindowUnderTest(i32 desktop_w = 1024, i32 desktop_h = 768) {
        auto backend = std::make_unique<KC_SCRIPTED_WINDOW>(desktop_w, desktop_h);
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
    ASSERT_FALSE(w.m_backend->m_modes.empty());
    EXPECT_FALSE(w.m_backend->m_modes.back().m_full_screen);
    EXPECT_EQ(w.m_backend->m_modes.back().m_width, 1024);
    EXPECT_EQ(w.m_backend->m_modes.back().m_height, 768);

    auto failing = std::make_unique<KC_SCRIPTED_WINDOW>();
    failing->m_fail_open = true;
    KC_WINDOW broken(std::move(failing));
    EXPECT_EQ(broken.Create("x"), 1);
    EXPECT_FALSE(broken.m_open);
}

TEST(WindowTest, LetterboxAndMouseMappingFollowTheDesktopShape) {
    struct Case {
        const char* name;
        i32 desktop_w, desktop_h;
        bool full, desktop;
        f32 scale, offset_x, offset_y;
        i32 mouse_x, mouse_y, logical_x, logical_y;
        bool clipped;
        KC_RECT clip;
    };
    const Case cases[] = {
        {"16:9", 1920, 1080, true, true, 1.40625f, 240, 0, 960, 540, 512, 384, true, {240, 0, 1680, 1080}},
        {"16:9 left edge", 1920, 1080, true, true, 1.40625f, 240, 0, 240, 0, 0, 0, true, {240, 0, 1680, 1080}},
        {"left of the picture truncates toward zero", 1920, 1080, true, true, 1.40625f, 240, 0, 239, 1, 0, 0,
         true, {240, 0, 1680, 1080}},
        {"5:4", 1280, 1024, true, true, 1.25f, 0, 32, 1279, 991, 1023, 767, true, {0, 32, 1280, 992}},
        {"4:3 at the logical size", 1024, 768, true, true, 1, 0, 0, 100, 200, 100, 200, false, {}},
        {"full screen without the desktop size", 1920, 1080, true, false, 1.40625f, 240, 0, 960, 540, 960, 540,
         true, {240, 0, 1680, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowUnderTest w(c.desktop_w, c.desktop_h);
        w.m_window->SetMode(1024, 768, c.full, c.desktop);
        EXPECT_FLOAT_EQ(w.m_window->m_scale, c.scale);
        EXPECT_FLOAT_EQ(w.m_window->m_offset_x, c.offset_x);
        EXPECT_FLOAT_EQ(w.m_window->m_offset_y, c.offset_y);
        i32 x = 0, y = 0;
        w.m_window->MapMouse(c.mouse_x, c.mouse_y, x, y);
        EXPECT_EQ(x, c.logical_x);
        EXPECT_EQ(y, c.logical_y);
        ASSERT_EQ(w.m_backend->m_clip.has_value(), c.clipped);
        if (c.clipped) {
            EXPECT_EQ(w.m_backend->m_clip->m_left, c.clip.m_left);
            EXPECT_EQ(w.m_backend->m_clip->m_top, c.clip.m_top);
            EXPECT_EQ(w.m_backend->m_clip->m_right, c.clip.m_right);
            EXPECT_EQ(w.m_backend->m_clip->m_bottom, c.clip.m_bottom);
        }
        EXPECT_TRUE(w.m_backend->m_modes.back().m_full_screen);
        EXPECT_EQ(w.m_backend->m_modes.back().m_use_desktop_size, c.desktop);

        // Back to a window: the mouse is the client position whatever the letterbox fields hold.
        w.m_window->SetMode(1024, 768, false, c.desktop);
        w.m_window->MapMouse(c.mouse_x, c.mouse_y, x, y);
        EXPECT_EQ(x, c.mouse_x);
        EXPECT_EQ(y, c.mouse_y);
        EXPECT_FALSE(w.m_backend->m_clip.has_value());
        EXPECT_FALSE(w.m_backend->m_modes.back().m_full_screen);
    }
}

// Slots that note what fired them, and a real input state, for the pump's tests.
class PumpTest : public ::testing::Test {
protected:
    static std::vector<std::pair<char, uintptr_t>>& Fired() {
        static std::vector<std::pair<char, uintptr_t>> fired;
        return fired;
    }
    template <char Tag>
    static i32 Note(uintptr_t arg) {
        Fired().emplace_back(Tag, arg);
        return 0;
    }

    void SetUp() override {
        Fired().clear();
        m_saved_input = g_input;
        g_input = &m_input;
        m_saved = {g_on_key_down, g_on_key_up, g_on_mouse_move, g_on_focus_gained, g_on_focus_lost, g_on_quit};
        m_slots = {KC_CALLBACK{0, "", Note<'d'>}, KC_CALLBACK{0, "", Note<'u'>}, KC_CALLBACK{7, "", Note<'m'>},
                   KC_CALLBACK{0, "", Note<'g'>}, KC_CALLBACK{0, "", Note<'l'>}, KC_CALLBACK{0, "", Note<'q'>}};
        g_on_key_down = &m_slots[0];
        g_on_key_up = &m_slots[1];
        g_on_mouse_move = &m_slots[2];
        g_on_focus_gained = &m_slots[3];
        g_on_focus_lost = &m_slots[4];
        g_on_quit = &m_slots[5];
    }
    void TearDown() override {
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
    w.m_backend->ButtonDown(KEY_LBUTTON).MouseMove(960, 540).KeyDown(KEY_SHIFT).KeyDown(KEY_A).Text(L'A');
    w.m_window->PumpMessages();
    EXPECT_EQ(m_input.m_keys[KEY_LBUTTON], 1);
    EXPECT_EQ(m_input.m_keys[KEY_SHIFT], 1);
    EXPECT_EQ(m_input.m_keys[KEY_CAPITAL], 1);
    EXPECT_EQ(m_input.m_keys[KEY_A], 1);
    EXPECT_EQ(m_input.m_chars[0], L'A');
    EXPECT_EQ(m_input.m_mouse_x, 512);  // through the letterbox
    EXPECT_EQ(m_input.m_mouse_y, 384);
    const std::vector<std::pair<char, uintptr_t>> down = {{'d', 1}, {'m', 7}, {'d', 16}, {'d', 65}};
    EXPECT_EQ(Fired(), down);

    Fired().clear();
    m_input.Age();
    w.m_backend->ButtonUp(KEY_LBUTTON).KeyUp(KEY_SHIFT).KeyUp(KEY_A).MouseMove(1680, 0);
    w.m_window->PumpMessages();
    EXPECT_EQ(m_input.m_keys[KEY_LBUTTON], 255);
    EXPECT_EQ(m_input.m_keys[KEY_SHIFT], 255);
    EXPECT_EQ(m_input.m_keys[KEY_CAPITAL], 255);
    EXPECT_EQ(m_input.m_keys[KEY_A], 255);
    EXPECT_EQ(m_input.m_prev_mouse_x, 512);
    EXPECT_EQ(m_input.m_mouse_x, 1024);
    const std::vector<std::pair<char, uintptr_t>> up = {{'u', 1}, {'u', 16}, {'u', 65}, {'m', 7}};
    EXPECT_EQ(Fired(), up);
    EXPECT_TRUE(w.m_backend->m_events.empty());
}

TEST_F(PumpTest, FocusAndCloseFireTheirSlotsAndTheWindowStays) {
    WindowUnderTest w;
    const std::size_t modes = w.m_backend->m_modes.size();
    w.m_backend->Focus(false).Focus(true).Close();
    w.m_window->PumpMessages();
    const std::vector<std::pair<char, uintptr_t>> fired = {{'l', 0}, {'g', 0}, {'q', 0}};
    EXPECT_EQ(Fired(), fired);
    EXPECT_TRUE(w.m_window->m_open);
    EXPECT_EQ(w.m_backend->m_modes.size(), modes);

    g_input = nullptr;  // before the input state exists, input events are dropped, not dereferenced
    w.m_backend->KeyDown(KEY_A).Close();
    w.m_window->PumpMessages();
    EXPECT_EQ(Fired().back().first, 'q');
}

TEST(WindowTitleTest, WideTitlesReachTheWindowAsUtf8) {
    WindowUnderTest w;
    w.m_window->SetTitle(L"Mahjong \u00e9\u4e2d\U0001F004");
    EXPECT_EQ(w.m_backend->m_title, "Mahjong \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x80\x84");
}

}  // namespace
