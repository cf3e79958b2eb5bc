#pragma once
/// The in-game menu of a running level, as far as the board uses it: the board polls it once per
/// update and opens or closes it. The menu's pictures and buttons belong to the HUD's owner.

#include <kov/callback.h>
#include <kov/types.h>

/// What the board does after polling the menu: nothing, open it, or close it.
enum PAUSE_MENU_RESULT : KOV::i32 {
    PAUSE_MENU_NOTHING = 0,
    PAUSE_MENU_OPEN = 1,
    PAUSE_MENU_CLOSE = 2,
};

/// The pause menu held by the HUD. Its four slots are filled by the shell and fired by the menu's
/// buttons; the slots are borrowed.
class PAUSE_MENU {
public:
    /// Escape (or the toggle button) asks to open; while open, a click anywhere asks to close.
    PAUSE_MENU_RESULT Update();
    /// Opens or closes the menu.
    void Show(bool open) { m_is_open = open; }

    bool m_is_open = false;
    KOV::KC_CALLBACK m_on_main_menu;
    KOV::KC_CALLBACK m_on_options;
    KOV::KC_CALLBACK m_on_replay;
    KOV::KC_CALLBACK m_on_tutorials;
};
