#include <kov/random.h>

KOV::KC_RANDOM* g_random = nullptr;
