// The program's entry: the slots are filled before main runs, as the engine expects.
#include "editor_entry.h"
#include "entry.h"

#include <string_view>

namespace {

struct INSTALL_ENTRY_SLOTS {
    INSTALL_ENTRY_SLOTS() { KOV::InstallEntrySlots(); }
} s_install_entry_slots;

}  // namespace

int main(int argc, char** argv) {
    // --editor [LEVEL]: a board in editor mode in place of the game, for level makers.
    if (argc > 1 && std::string_view(argv[1]) == "--editor")
        KOV::InstallEditorSlots(argc > 2 ? argv[2] : nullptr);
    // The game ends with its own code inside; to a launcher or a shell a normal end is 0.
    return KOV::ExitStatus(KOV::RunProgram());
}
