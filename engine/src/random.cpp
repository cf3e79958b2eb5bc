/*
 * Defines two separate shared KC_RANDOM pointers, both null at start.
 */
#include <kov/random.h>

namespace KOV {

KC_RANDOM* g_random = nullptr;
KC_RANDOM* g_particle_random = nullptr;

}  // namespace KOV
