#pragma once
/// Callback slots: the only way the engine calls the game.

#include <kov/types.h>

#include <cstdint>
#include <string>

namespace KOV {

/// The function of a slot; the argument is pointer-sized because some slots pass a pointer.
using KC_SLOT_FUNCTION = i32 (*)(uintptr_t arg);

/// One slot: a function and the argument it is called with. Made with new and never freed.
struct KC_CALLBACK {
    uintptr_t m_arg = 0;
    std::string m_name;  ///< always empty
    KC_SLOT_FUNCTION m_function = nullptr;
};

/// Makes a new slot object (the caller keeps it for the rest of the run).
KC_CALLBACK* NewCallback(KC_SLOT_FUNCTION function, uintptr_t arg = 0);

/// Fires `slot` with its own argument when both the slot and its function exist; true when fired.
bool FireSlot(const KC_CALLBACK* slot, i32* result = nullptr);

/// Fires a key slot with `code`, or with the slot's own argument when `code` is 0.
bool FireKeySlot(const KC_CALLBACK* slot, u32 code);

/// Fires `slot` with `arg` in place of its own argument (the texture-release slot).
bool FireSlotWith(const KC_CALLBACK* slot, uintptr_t arg, i32* result = nullptr);

/// The slots; each is null until someone fills it, and a replaced one is not freed.
extern KC_CALLBACK* g_on_main;             ///< the program's main function; its result is the exit code
extern KC_CALLBACK* g_on_quit;             ///< the window was asked to close
extern KC_CALLBACK* g_on_init;             ///< last step of InitEngine; its result is InitEngine's
extern KC_CALLBACK* g_on_update;           ///< every update step that runs
extern KC_CALLBACK* g_on_draw;             ///< every drawn frame, inside the frame
extern KC_CALLBACK* g_on_exit;             ///< once, after the main loop ended
extern KC_CALLBACK* g_on_focus_gained;     ///< the window became active
extern KC_CALLBACK* g_on_focus_lost;       ///< the window lost the focus
extern KC_CALLBACK* g_on_key_down;         ///< a key or mouse button went down (gets the key code)
extern KC_CALLBACK* g_on_key_up;           ///< a key or mouse button went up (gets the key code)
extern KC_CALLBACK* g_on_mouse_move;       ///< the mouse moved; the new position is stored first
extern KC_CALLBACK* g_on_reserved;         ///< filled by the game, never fired
extern KC_CALLBACK* g_on_frame;            ///< RunOneFrame, for a host that drives the loop itself
extern KC_CALLBACK* g_on_loop_start;       ///< once, when the main loop starts
extern KC_CALLBACK* g_on_message;          ///< the file system and repository report start-up events
extern KC_CALLBACK* g_on_texture_release;  ///< a line box or progress bar gives its texture back

}  // namespace KOV
