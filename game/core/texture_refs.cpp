/*
 * Each Take adds one list entry, so a picture taken twice is also released twice at destruction.
 */
#include "core/texture_refs.h"

#include <kov/repository.h>

TEXTURE_REFS::~TEXTURE_REFS() {
    for (KOV::KC_TEXTURE* texture : m_textures) KOV::ReleaseTexture(texture);
}

KOV::KC_TEXTURE* TEXTURE_REFS::Take(const char* picture) {
    KOV::KC_TEXTURE* texture = KOV::GetTextureByName(picture);
    m_textures.push_back(texture);
    return texture;
}
