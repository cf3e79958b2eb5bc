#include "entry.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/platform.h>
#include <kov_platform/sdl_platform.h>

#include "shell/game_manager.h"

#include <csignal>

namespace KOV {

void InstallEntrySlots() {
    g_on_main = NewCallback(&GameMain);
    g_on_quit = NewCallback([](uintptr_t) { return QuitProgram(); });
}

int RunProgram(void (*at_engine_end)()) {
    // A write on a display connection the server has closed then fails, and the display-lost end
    // (the exit save, its line, its status) runs instead of a silent death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    KC_SDL_PLATFORM platform;
    KC_PLATFORM* previous = GetPlatform();
    SetPlatform(&platform);
    const i32 result = EngineEntry();
    EndEngineRun();
    if (at_engine_end != nullptr) at_engine_end();
    SetPlatform(previous);
    return result;
}

int ExitStatus(int result) {
    if (result == KC_EXIT_CODE || result == 0) return 0;
    // The system keeps the low eight bits; a failure must not come out as 0 there.
    return (result & 0xFF) != 0 ? (result & 0xFF) : 1;
}

}  // namespace KOV
