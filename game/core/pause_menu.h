#pragma once
/// The in-game menu of a running level: a toggle button that stays on screen and, while open, a
/// back picture with the main-menu, options, replay and tutorials buttons. The board polls it
/// once per update and opens or closes it; the HUD holds it and draws it.

#include <kov/callback.h>
#include <kov/matrix.h>
#include "core/texture_refs.h"

#include <kov/types.h>

#include <vector>

namespace KOV {
class KC_BUTTON;
class KC_SPRITE;
struct KC_TEXTURE;
}  // namespace KOV

/// What the board does after polling the menu: nothing, open it, or close it.
enum PAUSE_MENU_RESULT : KOV::i32 {
    PAUSE_MENU_NOTHING = 0,
    PAUSE_MENU_OPEN = 1,
    PAUSE_MENU_CLOSE = 2,
};

/// The pause menu. Owns its back, its five buttons and its texture references; the four slots are
/// filled by the shell (the argument carries the game manager, so it is pointer-sized).
class PAUSE_MENU {
public:
    /// Builds the root placement, the toggle, the four buttons and the back from the constants.
    PAUSE_MENU();
    ~PAUSE_MENU();
    PAUSE_MENU(const PAUSE_MENU&) = delete;
    PAUSE_MENU& operator=(const PAUSE_MENU&) = delete;

    /// The toggle or Escape asks to open (open or not); while open, a button runs its slot and asks
    /// to close, and a left click anywhere else asks to close.
    PAUSE_MENU_RESULT Update();
    /// Opens (toggle shows its selected frame) or closes (normal frame) the menu.
    void Show(bool open);
    /// Open: the back, the toggle, replay, options, main menu, tutorials. Closed: the toggle.
    void Draw();

    bool m_is_open = false;
    KOV::KC_PLACEMENT m_placement;  ///< the root: the toggle's placement, parent of the rest
    KOV::KC_SPRITE* m_back = nullptr;
    KOV::KC_BUTTON* m_toggle_button = nullptr;
    KOV::KC_BUTTON* m_main_menu_button = nullptr;
    KOV::KC_BUTTON* m_options_button = nullptr;
    KOV::KC_BUTTON* m_replay_button = nullptr;
    KOV::KC_BUTTON* m_tutorials_button = nullptr;
    KOV::KC_CALLBACK m_on_main_menu;
    KOV::KC_CALLBACK m_on_options;
    KOV::KC_CALLBACK m_on_replay;
    KOV::KC_CALLBACK m_on_tutorials;

private:
    KOV::KC_BUTTON* MakeButton(const char* picture, KOV::f32 x, KOV::f32 y);

    TEXTURE_REFS m_textures;  ///< repository references, given back with the owner
};
