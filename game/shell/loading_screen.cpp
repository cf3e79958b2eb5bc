#include "shell/loading_screen.h"

// Skeleton bodies; the loading screen's owner replaces them.
LOADING_SCREEN::~LOADING_SCREEN() = default;
void LOADING_SCREEN::Load(KOV::KC_LOCALIZATION_TABLE*) {}
void LOADING_SCREEN::Draw() {}
