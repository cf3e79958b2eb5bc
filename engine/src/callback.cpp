#include <kov/callback.h>

#include <memory>
#include <vector>

namespace KOV {

KC_CALLBACK* g_on_main = nullptr;
KC_CALLBACK* g_on_quit = nullptr;
KC_CALLBACK* g_on_init = nullptr;
KC_CALLBACK* g_on_update = nullptr;
KC_CALLBACK* g_on_draw = nullptr;
KC_CALLBACK* g_on_exit = nullptr;
KC_CALLBACK* g_on_focus_gained = nullptr;
KC_CALLBACK* g_on_focus_lost = nullptr;
KC_CALLBACK* g_on_key_down = nullptr;
KC_CALLBACK* g_on_key_up = nullptr;
KC_CALLBACK* g_on_mouse_move = nullptr;
KC_CALLBACK* g_on_reserved = nullptr;
KC_CALLBACK* g_on_frame = nullptr;
KC_CALLBACK* g_on_loop_start = nullptr;
KC_CALLBACK* g_on_message = nullptr;
KC_CALLBACK* g_on_texture_release = nullptr;

KC_CALLBACK* NewCallback(KC_SLOT_FUNCTION function, uintptr_t arg) {
    // A slot that is replaced may still be fired by a caller holding it, so none is ever freed;
    // every one stays listed here for the life of the process instead of being lost.
    static auto* const every_slot = new std::vector<std::unique_ptr<KC_CALLBACK>>;
    auto& slot = every_slot->emplace_back(std::make_unique<KC_CALLBACK>());
    slot->m_arg = arg;
    slot->m_function = function;
    return slot.get();
}

bool FireSlotWith(const KC_CALLBACK* slot, uintptr_t arg, i32* result) {
    if (slot == nullptr || slot->m_function == nullptr) {
        return false;
    }
    const i32 value = slot->m_function(arg);
    if (result != nullptr) {
        *result = value;
    }
    return true;
}

bool FireSlot(const KC_CALLBACK* slot, i32* result) {
    return slot != nullptr && FireSlotWith(slot, slot->m_arg, result);
}

bool FireKeySlot(const KC_CALLBACK* slot, u32 code) {
    return slot != nullptr && FireSlotWith(slot, code != 0 ? code : slot->m_arg);
}

}  // namespace KOV
