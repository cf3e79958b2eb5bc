/*
 * Passes texture and stream work on to the global renderer and sound system. While the one needed
 * is null, the functions that return an object give null and the others do nothing.
 */
#include "repository_convert.h"

#include <kov/render.h>
#include <kov/sound.h>

namespace KOV {

KC_TEXTURE* DefaultTexture() { return g_render ? g_render->GetDefaultTexture() : nullptr; }

KC_TEXTURE* MakeTexture(const u8* bytes, u32 length) {
    return g_render ? g_render->LoadTextureFromMemory(bytes, length) : nullptr;
}

void GiveBackTexture(KC_TEXTURE* texture) {
    if (g_render) g_render->ReleaseTexture(texture);
}

KC_SOUND_STREAM* MakeStream(const u8* bytes, u32 length) {
    return g_sound ? g_sound->CreateStream(bytes, length) : nullptr;
}

void RemoveStream(KC_SOUND_STREAM* stream) {
    if (g_sound) g_sound->RemoveStream(stream);
}

}  // namespace KOV
