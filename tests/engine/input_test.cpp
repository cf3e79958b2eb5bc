/*
 * Drives a KC_INPUT by hand, calling its event handlers and Age() directly, and checks the state
 * byte of a key, the last key, typed characters and mouse positions. A key's byte goes from 0 to 1
 * on a press, counts up from 2 while Age() runs, becomes 255 on release and falls back to 0 at the
 * next Age(), so the order of events and Age() calls is what the tests vary. Callbacks in the
 * global slots append to one shared list, which some tests compare with an expected sequence.
 */
#include <kov/callback.h>
#include <kov/input.h>

#include <gtest/gtest.h>

#include <vector>

using KOV::KC_INPUT;
using KOV::u32;
using KOV::u8;

namespace {

// Records what the key and mouse slots were fired with.
struct InputTest : ::testing::Test {
    // Static because the callbacks capture nothing and have no fixture object to write to; it
    // therefore outlives a test and SetUp() has to empty it.
    static inline std::vector<std::pair<char, uintptr_t>> fired;

    void SetUp() override {
        fired.clear();
        KOV::g_on_key_down = KOV::NewCallback([](uintptr_t a) { return Note('d', a); });
        KOV::g_on_key_up = KOV::NewCallback([](uintptr_t a) { return Note('u', a); });
        KOV::g_on_mouse_move = KOV::NewCallback([](uintptr_t a) { return Note('m', a); });
        KOV::g_input = &input;
    }
    // The input is a member of the fixture, so the global pointer to it must go before the fixture
    // is destroyed.
    void TearDown() override {
        KOV::g_on_key_down = KOV::g_on_key_up = KOV::g_on_mouse_move = nullptr;
        KOV::g_input = nullptr;
    }
    static KOV::i32 Note(char what, uintptr_t arg) {
        fired.emplace_back(what, arg);
        return 0;
    }

    KC_INPUT input;
};

}  // namespace

TEST_F(InputTest, AClickIsPressedThenHeldThenReleasedForExactlyOneUpdate) {
    input.OnMouseButtonDown(KOV::KEY_LBUTTON);
    EXPECT_EQ(input.m_keys[1], 1);
    EXPECT_EQ(input.m_last_key, 1u);
    input.Age();
    EXPECT_EQ(input.m_keys[1], 2);
    // The last key lasts for one update, while the key's own byte goes on counting.
    EXPECT_EQ(input.m_last_key, 0u);
    input.Age();
    EXPECT_EQ(input.m_keys[1], 3);
    input.OnMouseButtonUp(KOV::KEY_LBUTTON);
    EXPECT_EQ(input.m_keys[1], 255);
    input.Age();
    EXPECT_EQ(input.m_keys[1], 0);
    const std::vector<std::pair<char, uintptr_t>> expected = {{'d', 1}, {'u', 1}};
    EXPECT_EQ(fired, expected);
}

TEST_F(InputTest, DownAndUpInOnePumpIsSeenAsAReleaseOnly) {
    input.OnKeyDown(KOV::KEY_A);
    input.OnKeyUp(KOV::KEY_A);
    // Without an Age() in between, 255 replaces the 1 of the press, so no update reads this key as
    // pressed.
    EXPECT_EQ(input.m_keys[KOV::KEY_A], 255);
    input.Age();
    EXPECT_EQ(input.m_keys[KOV::KEY_A], 0);
}

TEST_F(InputTest, AHeldKeyCyclesTwoToOneTwentyFiveAndNeverReachesOneTwentySix) {
    input.OnKeyDown(KOV::KEY_SPACE);
    u8 highest = 0;
    // The range 2 to 125 has 124 values, so 400 updates go round it more than three times and
    // cross the wrap.
    for (int update = 0; update < 400; ++update) {
        input.Age();
        const u8 key = input.m_keys[KOV::KEY_SPACE];
        ASSERT_GE(key, 2);
        ASSERT_LE(key, 125);
        highest = std::max(highest, key);
    }
    EXPECT_EQ(highest, 125);
}

TEST_F(InputTest, AutoRepeatCountsUpWrapsToTwoAndAReleasedKeyPressedAgainGivesZero) {
    // Repeats wrap earlier than ageing does: 121 already goes to 2. A key still at 255 gives 0, as
    // adding one to a u8 does, so it reads as up.
    const struct {
        u8 before;
        u8 after;
    } cases[] = {{0, 1}, {1, 2}, {120, 121}, {121, 2}, {125, 2}, {255, 0}};
    for (const auto& c : cases) {
        input.m_keys[KOV::KEY_DOWN] = c.before;
        input.OnKeyDown(KOV::KEY_DOWN);
        EXPECT_EQ(input.m_keys[KOV::KEY_DOWN], c.after) << "from " << int{c.before};
    }
}

TEST_F(InputTest, ShiftSetsCapsByteThatAgeingNeverCountsAndReleasesBoth) {
    input.OnKeyDown(KOV::KEY_SHIFT);
    EXPECT_EQ(input.m_keys[16], 1);
    EXPECT_EQ(input.m_keys[20], 1);
    EXPECT_EQ(input.m_last_key, 16u);
    input.Age();
    input.Age();
    EXPECT_EQ(input.m_keys[16], 3);
    // Ageing took byte 16 from 1 to 3 but left byte 20 at 1; it does clear a 255 there, as the end
    // of the test shows.
    EXPECT_EQ(input.m_keys[20], 1);
    input.OnKeyUp(KOV::KEY_SHIFT);
    EXPECT_EQ(input.m_keys[16], 255);
    EXPECT_EQ(input.m_keys[20], 255);
    input.Age();
    EXPECT_EQ(input.m_keys[16], 0);
    EXPECT_EQ(input.m_keys[20], 0);
    // Byte 20 changes silently: one press and one release are reported, both for 16.
    const std::vector<std::pair<char, uintptr_t>> expected = {{'d', 16}, {'u', 16}};
    EXPECT_EQ(fired, expected);
}

TEST_F(InputTest, TypedLettersFollowTheCapsByteAndAReleasedShiftCountsAsUp) {
    const struct {
        const char* name;
        u8 caps;
        wchar_t typed;
        wchar_t kept;
    } cases[] = {
        {"no shift", 0, L'A', L'a'},
        {"shift held", 1, L'a', L'A'},
        {"shift released this update", 255, L'A', L'a'},
        {"digit under shift", 1, L'1', L'1'},
        {"non-ASCII kept", 0, L'Ж', L'Ж'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Letters come out in the case the byte asks for, whatever case was typed. 255 is nonzero
        // yet counts as up, so a plain test for nonzero would fail the third case.
        input.m_keys[KOV::KEY_CAPITAL] = c.caps;
        input.OnChar(c.typed);
        EXPECT_EQ(input.m_chars[0], c.kept);
    }
    input.OnChar(L'\b');  // a control character is a key, not text
    EXPECT_EQ(input.m_chars[0], L'Ж');
    input.Age();
    EXPECT_EQ(input.m_chars[0], L'\0');
}

TEST_F(InputTest, NavigationKeysAreExactlyTheEditingAndCursorKeys) {
    const u32 navigation[] = {8, 13, 16, 17, 27, 35, 36, 37, 38, 39, 40, 45, 46};
    // Going through all 256 codes catches a code wrongly accepted as well as one left out.
    for (u32 code = 0; code < 256; ++code) {
        const bool expected =
            std::find(std::begin(navigation), std::end(navigation), code) != std::end(navigation);
        EXPECT_EQ(KC_INPUT::IsNavigationKey(code), expected) << "code " << code;
    }
}

TEST_F(InputTest, MouseMoveKeepsThePreviousPositionAndFiresAfterStoring) {
    // Reads the stored position instead of the argument: the second call records 30 only if
    // OnMouseMove() stored it before firing, otherwise it would still see 10.
    KOV::g_on_mouse_move = KOV::NewCallback(
        [](uintptr_t) { return Note('m', static_cast<uintptr_t>(KOV::g_input->m_mouse_x)); });
    input.OnMouseMove(10, 20);
    input.OnMouseMove(30, 40);
    EXPECT_EQ(input.m_prev_mouse_x, 10);
    EXPECT_EQ(input.m_prev_mouse_y, 20);
    EXPECT_EQ(input.m_mouse_y, 40);
    const std::vector<std::pair<char, uintptr_t>> expected = {{'m', 10}, {'m', 30}};
    EXPECT_EQ(fired, expected);
}
