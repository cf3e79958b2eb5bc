/*
 * Turns in-memory PNG or JPEG bytes into tightly packed 8-bit RGBA through stb_image. DecodeImage
 * runs ReadImageInfo first, so an image over the side limit is refused from its header, before any
 * pixels are decoded. On failure rgba is left empty, and width and height keep their old values.
 */
#include <kov_platform/image_decode.h>

#include <climits>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

namespace KOV {

namespace {

// stb_image takes lengths as int, so this bound keeps the later casts from changing the value.
bool SizeFits(std::span<const std::byte> bytes) { return !bytes.empty() && bytes.size() <= INT_MAX; }

const stbi_uc* Data(std::span<const std::byte> bytes) { return reinterpret_cast<const stbi_uc*>(bytes.data()); }

}  // namespace

bool ReadImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info) {
    if (!SizeFits(bytes)) return false;
    int w = 0, h = 0, channels = 0;
    if (stbi_info_from_memory(Data(bytes), static_cast<int>(bytes.size()), &w, &h, &channels) == 0) return false;
    if (w <= 0 || h <= 0 || static_cast<u32>(w) > kMaxImageSide || static_cast<u32>(h) > kMaxImageSide) return false;
    info.m_width = static_cast<u32>(w);
    info.m_height = static_cast<u32>(h);
    info.m_mip_levels = 1;
    return true;
}

bool DecodeImage(std::span<const std::byte> bytes, std::vector<u8>& rgba, u32& width, u32& height) {
    rgba.clear();
    KC_IMAGE_INFO info;
    if (!ReadImageInfo(bytes, info)) return false;
    int w = 0, h = 0, channels = 0;
    // The final 4 forces RGBA output, while channels receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(Data(bytes), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) return false;
    width = static_cast<u32>(w);
    height = static_cast<u32>(h);
    // A 640x480 image gives 1,228,800 bytes.
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    rgba.assign(pixels, pixels + size);
    stbi_image_free(pixels);
    return true;
}

}  // namespace KOV
