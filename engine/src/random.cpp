#include <kov/random.h>

namespace KOV {

KC_RANDOM* g_random = nullptr;

}  // namespace KOV
