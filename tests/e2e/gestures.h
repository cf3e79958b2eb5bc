#pragma once
// A player's input for the end-to-end tests, as SDL events in window pixels: the logical screen
// mapped to the window through the window's own mouse mapping, and clicks and key presses spread
// over updates so that controls see hover, press and release in turn.
#include <kov/window.h>

#include <SDL.h>

namespace e2e {

// Window pixels of a logical point: the window's own mapping of the mouse, inverted from two probes.
inline void ToWindow(float lx, float ly, int& wx, int& wy) {
    constexpr int kProbe = 1000;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ::g_window->MapMouse(0, 0, x0, y0);
    ::g_window->MapMouse(kProbe, kProbe, x1, y1);
    const auto invert = [](float l, int a, int b) {
        return b == a ? static_cast<int>(l)
                      : static_cast<int>((l - static_cast<float>(a)) * kProbe / static_cast<float>(b - a) + 0.5f);
    };
    wx = invert(lx, x0, x1);
    wy = invert(ly, y0, y1);
}

inline void Push(SDL_Event event) {
    SDL_PushEvent(&event);
}

// The pointer moved to a logical point, with `buttons` (SDL_BUTTON_LMASK ...) held.
inline SDL_Event MouseMotion(float lx, float ly, Uint32 buttons = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = buttons;
    ToWindow(lx, ly, event.motion.x, event.motion.y);
    return event;
}

// A mouse button pressed (SDL_MOUSEBUTTONDOWN) or released (SDL_MOUSEBUTTONUP) at a logical point.
inline SDL_Event MouseButton(Uint32 type, float lx, float ly, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    ToWindow(lx, ly, event.button.x, event.button.y);
    return event;
}

// A key pressed (SDL_KEYDOWN) or released (SDL_KEYUP).
inline SDL_Event KeyEvent(Uint32 type, SDL_Scancode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = key;
    return event;
}

// One typed character.
inline SDL_Event TextEvent(char c) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.text[0] = c;
    return event;
}

inline SDL_Event QuitEvent() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

// A click or a key press spread over updates for tests that drive the game from its own slots:
// move, wait, press, wait, release, one step per Advance.
class GESTURE {
public:
    void Click(float lx, float ly) {
        m_x = lx;
        m_y = ly;
        m_key = SDL_SCANCODE_UNKNOWN;
        m_step = 1;
    }
    void Press(SDL_Scancode key) {
        m_key = key;
        m_step = 3;
    }
    bool Busy() const { return m_step != 0; }
    // Pushes this step's event, if it has one.
    void Advance() {
        const bool key = m_key != SDL_SCANCODE_UNKNOWN;
        if (m_step == 1 && !key) Push(MouseMotion(m_x, m_y));
        if (m_step == 3 || m_step == 5) {
            const bool down = m_step == 3;
            Push(key ? KeyEvent(down ? SDL_KEYDOWN : SDL_KEYUP, m_key)
                     : MouseButton(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, m_x, m_y));
        }
        m_step = m_step >= 6 ? 0 : m_step + 1;
    }

private:
    float m_x = 0, m_y = 0;
    SDL_Scancode m_key = SDL_SCANCODE_UNKNOWN;
    int m_step = 0;
};

}  // namespace e2e
