#pragma once
/// The input state the game polls in its update: key bytes, typed character, mouse position.

#include <kov/types.h>

namespace KOV {

/// Virtual-key codes the game uses (the Windows numbering).
enum KC_KEY : u32 {
    KEY_LBUTTON = 1,
    KEY_RBUTTON = 2,
    KEY_MBUTTON = 4,
    KEY_BACK = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_CAPITAL = 20,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_0 = 48,
    KEY_A = 65,
    KEY_F1 = 112,
};

/// Key byte values: 0 up, 1 pressed since the last update, 2..125 held, 255 released since it.
inline constexpr u8 KEY_STATE_UP = 0;
inline constexpr u8 KEY_STATE_PRESSED = 1;
inline constexpr u8 KEY_STATE_HELD_MAX = 125;
inline constexpr u8 KEY_STATE_RELEASED = 255;

/// One object (g_input); the window's pump writes it, Age runs once per update.
class KC_INPUT {
public:
    KC_INPUT();

    /// A key other than Shift went down: counts its byte up and fires g_on_key_down.
    void OnKeyDown(u32 code);
    /// A key other than Shift went up: byte 255, fires g_on_key_up.
    void OnKeyUp(u32 code);
    /// Mouse button 1, 2 or 4 went down: last key, byte counts up, fires g_on_key_down.
    void OnMouseButtonDown(u32 code);
    /// Mouse button went up: byte 255, fires g_on_key_up.
    void OnMouseButtonUp(u32 code);
    /// Shift went down: bytes 16 and 20 = 1, last key 16, fires g_on_key_down with 16.
    void OnShiftDown();
    /// Shift went up: bytes 16 and 20 = 255, fires g_on_key_up with 16.
    void OnShiftUp();
    /// The mouse moved to (x, y) in logical pixels: keeps the old position, fires g_on_mouse_move.
    void OnMouseMove(i32 x, i32 y);
    /// A character typed by the last key press (from the platform's text input); ASCII letters take
    /// their case from the Caps byte, except in an input method's commit of several characters,
    /// which is kept as committed.
    void OnChar(wchar_t c, bool committed = false);
    /// Once per update after the game's hook: clears last key and character, ages every byte.
    void Age();
    /// True for keys a text field must not insert: Backspace, Enter, Shift, Ctrl, Escape, End,
    /// Home, the arrows, Insert, Delete.
    static bool IsNavigationKey(u32 code);

    u8 m_keys[256];
    wchar_t m_chars[6];
    u32 m_last_key = 0;
    i32 m_mouse_x = 0;
    i32 m_mouse_y = 0;
    i32 m_prev_mouse_x = 0;
    i32 m_prev_mouse_y = 0;

private:
    void CountUp(u32 code);
};

/// The input state; made by InitEngine, never freed.
extern KC_INPUT* g_input;

}  // namespace KOV
