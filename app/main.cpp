// The program's entry: installs the real platform and runs the main slot.
#include <kov/callback.h>
#include <kov/engine.h>
#include <kov_platform/sdl_platform.h>

namespace {

// Until the game's own main function arrives: open the window, draw cleared frames, quit on close.
KOV::i32 BareGameMain(uintptr_t /*arg*/) {
    KOV::g_engine = &KOV::KC_ENGINE::Get();
    KOV::g_on_quit = KOV::NewCallback([](uintptr_t) {
        KOV::g_engine->m_running = 0;
        return 0;
    });
    KOV::g_on_init = KOV::NewCallback([](uintptr_t) { return 1; });
    if (KOV::InitEngine("") < 0) {
        return 1;
    }
    KOV::RunMainLoop();
    return 0;
}

// Runs before main, like the slots the engine expects to find filled at the entry.
struct INSTALL_ENTRY_SLOTS {
    INSTALL_ENTRY_SLOTS() {
        KOV::g_on_main = KOV::NewCallback(&BareGameMain);
        KOV::g_on_quit = KOV::NewCallback([](uintptr_t) { return KOV::QuitProgram(); });
    }
} s_install_entry_slots;

}  // namespace

int main() {
    KOV::KC_SDL_PLATFORM platform;
    KOV::SetPlatform(&platform);
    const KOV::i32 result = KOV::EngineEntry();
    KOV::StopEngineThreads();
    return result;
}
