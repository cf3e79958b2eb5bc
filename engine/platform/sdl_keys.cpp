/*
 * Maps physical keys to virtual-key codes through a table built at compile time, with one byte for
 * each SDL scancode. BuildTable fills the contiguous runs by loops and the rest from kKeys;
 * entries that neither sets stay 0, meaning no code. The window's TranslateKey asks IsSystemKey
 * first, then looks the key up and drops it when the code is 0.
 */
#include <kov_platform/sdl_keys.h>

#include <SDL_keycode.h>

#include <array>

namespace KOV {
namespace {

struct KEY_PAIR {
    SDL_Scancode scancode;
    u8 code;
};

// Everything but the letter, digit and function-key runs, which are contiguous in both numberings.
constexpr KEY_PAIR kKeys[] = {
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_NONUSHASH, 220},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LSHIFT, 16},
    {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LALT, 18},
    {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},
};

constexpr std::array<u8, SDL_NUM_SCANCODES> BuildTable() {
    std::array<u8, SDL_NUM_SCANCODES> table{};
    for (size_t i = 0; i < 26; ++i) {
        // With i = 2, the scancode of C gets 'A' + 2 = 67.
        table[SDL_SCANCODE_A + i] = static_cast<u8>('A' + i);
    }
    for (size_t i = 0; i < 9; ++i) {
        table[SDL_SCANCODE_1 + i] = static_cast<u8>('1' + i);  // SDL counts 1..9 then 0
        // Keypad 1 to 9 get 97 to 105; keypad 0 lies outside this run in SDL's order and takes its
        // 96 from kKeys.
        table[SDL_SCANCODE_KP_1 + i] = static_cast<u8>(97 + i);
    }
    table[SDL_SCANCODE_0] = '0';
    for (size_t i = 0; i < 12; ++i) {
        table[SDL_SCANCODE_F1 + i] = static_cast<u8>(112 + i);
    }
    // Comes last, so a pair here would override a run. Keys may share a code, as both Ctrl keys do
    // with 17, so the table cannot be read backwards.
    for (const KEY_PAIR& pair : kKeys) {
        table[pair.scancode] = pair.code;
    }
    return table;
}

// Being constexpr, a scancode in kKeys beyond the table's end would stop the build.
constexpr std::array<u8, SDL_NUM_SCANCODES> kTable = BuildTable();

}  // namespace

u32 VirtualKeyFromScancode(SDL_Scancode scancode) {
    // A negative value becomes a huge index, fails the bound below and gives 0.
    const auto index = static_cast<size_t>(scancode);
    return index < kTable.size() ? kTable[index] : 0u;
}

bool IsSystemKey(SDL_Scancode scancode, u16 modifiers) {
    // The Alt keys are tested by scancode too, since the release of Alt can come with its modifier
    // already cleared. F4 alone passes as an ordinary key; with either Alt held it is a system
    // key.
    return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT || scancode == SDL_SCANCODE_F10 ||
           (modifiers & KMOD_ALT) != 0;
}

}  // namespace KOV
