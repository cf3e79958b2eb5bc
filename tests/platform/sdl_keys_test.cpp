/*
 * Checks how SDL scancodes become the game's virtual key codes and which presses count as system
 * keys. Both tests run a table of cases through one function, with no window or event loop. Each
 * failure names its key through SDL_GetScancodeName, because the loops share one line for all
 * cases.
 */
#include <kov_platform/sdl_keys.h>

#include <SDL_keyboard.h>
#include <SDL_keycode.h>

#include <gtest/gtest.h>

// Several physical keys may share a code: both Shifts give 16, Return and keypad Enter both give
// 13. A key with no code gives 0.
TEST(SdlKeysTest, PhysicalKeysGetTheGamesVirtualKeyCodes) {
    const struct {
        SDL_Scancode scancode;
        KOV::u32 code;
    } cases[] = {
        {SDL_SCANCODE_A, 65},        {SDL_SCANCODE_Z, 90},      {SDL_SCANCODE_0, 48},
        {SDL_SCANCODE_1, 49},        {SDL_SCANCODE_9, 57},      {SDL_SCANCODE_F1, 112},
        {SDL_SCANCODE_F12, 123},     {SDL_SCANCODE_LEFT, 37},   {SDL_SCANCODE_UP, 38},
        {SDL_SCANCODE_RIGHT, 39},    {SDL_SCANCODE_DOWN, 40},   {SDL_SCANCODE_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, 13}, {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_BACKSPACE, 8},
        {SDL_SCANCODE_TAB, 9},       {SDL_SCANCODE_SPACE, 32},  {SDL_SCANCODE_DELETE, 46},
        {SDL_SCANCODE_INSERT, 45},   {SDL_SCANCODE_HOME, 36},   {SDL_SCANCODE_END, 35},
        {SDL_SCANCODE_LSHIFT, 16},   {SDL_SCANCODE_RSHIFT, 16}, {SDL_SCANCODE_RCTRL, 17},
        {SDL_SCANCODE_CAPSLOCK, 20}, {SDL_SCANCODE_MINUS, 189}, {SDL_SCANCODE_PERIOD, 190},
        {SDL_SCANCODE_KP_0, 96},     {SDL_SCANCODE_KP_9, 105},  {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_MUTE, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KOV::VirtualKeyFromScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
    }
    // SDL_NUM_SCANCODES is 512, so this asks for 517: a value past SDL's range must also give 0.
    EXPECT_EQ(KOV::VirtualKeyFromScancode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5)), 0u);
}

// Either Alt key and F10 count with no modifier held; other keys count only while an Alt bit is
// set, so Shift or Ctrl alone changes nothing.
TEST(SdlKeysTest, AltF10AndAnythingWithAltHeldAreSystemKeys) {
    const struct {
        SDL_Scancode scancode;
        KOV::u16 modifiers;
        bool system;
    } cases[] = {
        {SDL_SCANCODE_LALT, 0, true},       {SDL_SCANCODE_RALT, 0, true},
        {SDL_SCANCODE_F10, 0, true},        {SDL_SCANCODE_A, KMOD_LALT, true},
        {SDL_SCANCODE_F4, KMOD_RALT, true}, {SDL_SCANCODE_A, KMOD_LSHIFT, false},
        {SDL_SCANCODE_F9, 0, false},        {SDL_SCANCODE_RETURN, KMOD_CTRL, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KOV::IsSystemKey(c.scancode, c.modifiers), c.system) << SDL_GetScancodeName(c.scancode);
    }
}
