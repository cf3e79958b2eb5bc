// The program's entry: the slots are filled before main runs, as the engine expects.
#include "entry.h"

namespace {

struct INSTALL_ENTRY_SLOTS {
    INSTALL_ENTRY_SLOTS() { KOV::InstallGameSlots(); }
} s_install_entry_slots;

}  // namespace

int main() {
    return KOV::RunProgram();
}
