#include "shell/game_manager.h"

LOADING_SCREEN* g_loading_screen = nullptr;
KOV::u8 g_is_game_loaded = 0;
KOV::i32 g_load_step = 0;

KOV::i32 GameMain(uintptr_t) { return -100500; }
KOV::i32 GameInit(uintptr_t) { return 1; }
KOV::i32 GameFrame(uintptr_t) { return 0; }
KOV::i32 GameDraw(uintptr_t) { return 0; }
KOV::i32 GameFocusGained(uintptr_t) { return 0; }
KOV::i32 GameFocusLost(uintptr_t) { return 0; }
KOV::i32 GameQuit(uintptr_t) { return 1; }
KOV::i32 GameExit(uintptr_t) { return 1; }
KOV::i32 GameInputEvent(uintptr_t) { return 0; }
void RegisterGameFolders() {}
bool SelectLanguage() { return true; }
