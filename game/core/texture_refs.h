#pragma once
/// Repository textures taken by name for one owner (the HUD, the pause menu, the editor's panel),
/// every reference given back when the list is destroyed.

#include <vector>

namespace KOV {
struct KC_TEXTURE;
}

class TEXTURE_REFS {
public:
    TEXTURE_REFS() = default;
    ~TEXTURE_REFS();
    TEXTURE_REFS(const TEXTURE_REFS&) = delete;
    TEXTURE_REFS& operator=(const TEXTURE_REFS&) = delete;

    /// The texture of `picture` with one more reference (the default texture when it is missing).
    KOV::KC_TEXTURE* Take(const char* picture);

private:
    std::vector<KOV::KC_TEXTURE*> m_textures;
};
