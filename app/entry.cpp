#include "entry.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/platform.h>
#include <kov_platform/sdl_platform.h>

#include "shell/game_manager.h"

namespace KOV {
namespace {

// Until the game's own main function arrives: open the window, draw cleared frames, quit on close.
i32 BareGameMain(uintptr_t /*arg*/) {
    g_engine = &KC_ENGINE::Get();
    g_on_quit = NewCallback([](uintptr_t) {
        g_engine->m_running = 0;
        return 0;
    });
    g_on_init = NewCallback([](uintptr_t) { return 1; });
    if (InitEngine("") < 0) {
        return 1;
    }
    RunMainLoop();
    return 0;
}

}  // namespace

void InstallEntrySlots() {
    g_on_main = NewCallback(&BareGameMain);
    g_on_quit = NewCallback([](uintptr_t) { return QuitProgram(); });
}

void InstallGameSlots() {
    g_on_main = NewCallback(&GameMain);
    g_on_quit = NewCallback([](uintptr_t) { return QuitProgram(); });
}

int RunProgram() {
    KC_SDL_PLATFORM platform;
    KC_PLATFORM* previous = GetPlatform();
    SetPlatform(&platform);
    const i32 result = EngineEntry();
    StopEngineThreads();
    SetPlatform(previous);
    return result;
}

}  // namespace KOV
