#pragma once
// How the repository turns bytes into the renderer's textures and the sound system's streams.

#include <kov/types.h>

namespace KOV {

struct KC_TEXTURE;
class KC_SOUND_STREAM;

// The renderer's default texture, or null without a renderer.
KC_TEXTURE* DefaultTexture();
// A texture decoded from the bytes (the default texture when they do not decode), or null without a renderer.
KC_TEXTURE* MakeTexture(const u8* bytes, u32 length);
// Gives a texture back to the renderer (which keeps its default texture).
void GiveBackTexture(KC_TEXTURE* texture);
// A stream decoding from the bytes, which must outlive it; null when they are no sound or there is no sound system.
KC_SOUND_STREAM* MakeStream(const u8* bytes, u32 length);
// Takes a stream out of the sound system and destroys it; its bytes may be freed afterwards.
void RemoveStream(KC_SOUND_STREAM* stream);

}  // namespace KOV
