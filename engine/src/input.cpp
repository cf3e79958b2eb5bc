/*
 * Turns key, mouse and character events into state that can be polled: a byte per key code, the
 * mouse's present and previous place, the last key pressed and one character. Key and mouse
 * handlers change that state first and fire their callback slot last, so a callback already sees
 * the new values. Age closes an update: it clears the character and the last key and moves the key
 * bytes on, so it has to run after everyone has read them.
 */
#include <kov/callback.h>
#include <kov/input.h>

#include <algorithm>

namespace KOV {

KC_INPUT* g_input = nullptr;

namespace {

// Only ASCII letters follow the Caps byte; other scripts keep what the text input gave.
wchar_t AsciiCase(wchar_t c, bool capitals) {
    if (capitals && c >= L'a' && c <= L'z') {
        return static_cast<wchar_t>(c - L'a' + L'A');
    }
    if (!capitals && c >= L'A' && c <= L'Z') {
        return static_cast<wchar_t>(c - L'A' + L'a');
    }
    return c;
}

}  // namespace

KC_INPUT::KC_INPUT() {
    std::fill(std::begin(m_keys), std::end(m_keys), u8{0});
    std::fill(std::begin(m_chars), std::end(m_chars), L'\0');
}

// A press from 0 gives 1, and repeats count on from there. Past 120 the count drops back to 2, not
// 1, so a long hold does not look like a first press.
void KC_INPUT::CountUp(u32 code) {
    u8& key = m_keys[code & 0xFFu];
    if (key == KEY_STATE_RELEASED) {
        key = 0;  // released and pressed again before the next ageing
    } else if (key <= 120) {
        key = static_cast<u8>(key + 1);
    } else if (key <= KEY_STATE_HELD_MAX) {
        key = 2;
    }
}

void KC_INPUT::OnKeyDown(u32 code) {
    if (code == KEY_SHIFT) {
        OnShiftDown();
        return;
    }
    m_last_key = code;
    CountUp(code);
    FireKeySlot(g_on_key_down, code);
}

void KC_INPUT::OnKeyUp(u32 code) {
    if (code == KEY_SHIFT) {
        OnShiftUp();
        return;
    }
    m_keys[code & 0xFFu] = KEY_STATE_RELEASED;
    FireKeySlot(g_on_key_up, code);
}

void KC_INPUT::OnMouseButtonDown(u32 code) {
    m_last_key = code;
    CountUp(code);
    FireKeySlot(g_on_key_down, code);
}

void KC_INPUT::OnMouseButtonUp(u32 code) {
    m_keys[code & 0xFFu] = KEY_STATE_RELEASED;
    FireKeySlot(g_on_key_up, code);
}

// The Caps byte is set along with Shift because OnChar looks only at Caps when it picks the letter
// case.
void KC_INPUT::OnShiftDown() {
    m_last_key = KEY_SHIFT;
    m_keys[KEY_SHIFT] = KEY_STATE_PRESSED;
    m_keys[KEY_CAPITAL] = KEY_STATE_PRESSED;
    FireKeySlot(g_on_key_down, KEY_SHIFT);
}

void KC_INPUT::OnShiftUp() {
    m_keys[KEY_SHIFT] = KEY_STATE_RELEASED;
    m_keys[KEY_CAPITAL] = KEY_STATE_RELEASED;
    FireKeySlot(g_on_key_up, KEY_SHIFT);
}

void KC_INPUT::OnMouseMove(i32 x, i32 y) {
    m_prev_mouse_x = m_mouse_x;
    m_prev_mouse_y = m_mouse_y;
    m_mouse_x = x;
    m_mouse_y = y;
    FireSlot(g_on_mouse_move);
}

// Holds one character per update: a second one before Age replaces the first. Committed text keeps
// its case.
void KC_INPUT::OnChar(wchar_t c, bool committed) {
    if (c < L' ' || c == 0x7F) {
        return;  // control characters are keys, not text
    }
    // Letters follow the Caps byte that Shift sets; a byte of 255 (released this update) is up.
    const u8 caps = m_keys[KEY_CAPITAL];
    const bool capitals = (caps & 1u) != 0 && caps != KEY_STATE_RELEASED;
    m_chars[0] = committed ? c : AsciiCase(c, capitals);
    m_chars[1] = L'\0';
}

void KC_INPUT::Age() {
    m_last_key = 0;
    m_chars[0] = L'\0';
    for (u32 code = 0; code < 256; ++code) {
        u8& key = m_keys[code];
        if (key == KEY_STATE_RELEASED) {
            // Caps is left out of the ageing: OnChar reads its low bit, which would flip with each
            // count.
            key = 0;
        } else if (key != 0 && code != KEY_CAPITAL) {
            key = static_cast<u8>(key + 1);
            if (key > KEY_STATE_HELD_MAX) {
                key = 2;
            }
        }
    }
}

bool KC_INPUT::IsNavigationKey(u32 code) {
    switch (code) {
        case KEY_BACK:
        case KEY_RETURN:
        case KEY_SHIFT:
        case KEY_CONTROL:
        case KEY_ESCAPE:
        case KEY_END:
        case KEY_HOME:
        case KEY_LEFT:
        case KEY_UP:
        case KEY_RIGHT:
        case KEY_DOWN:
        case KEY_INSERT:
        case KEY_DELETE:
            return true;
        default:
            return false;
    }
}

}  // namespace KOV
