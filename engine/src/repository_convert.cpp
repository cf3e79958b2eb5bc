#include "repository_convert.h"

namespace KOV {

// Until the renderer and the sound system are in, nothing converts and every texture is missing.
KC_TEXTURE* DefaultTexture() { return nullptr; }
KC_TEXTURE* MakeTexture(const u8*, u32) { return nullptr; }
void GiveBackTexture(KC_TEXTURE*) {}
KC_SOUND_STREAM* MakeStream(const u8*, u32) { return nullptr; }
void RemoveStream(KC_SOUND_STREAM*) {}

}  // namespace KOV
