#pragma once
/// Picture decoding for the OpenGL device: PNG and JPG bytes into RGBA8 rows, top row first.

#include <kov/render_device.h>
#include <kov/types.h>

#include <cstddef>
#include <span>
#include <vector>

namespace KOV {

/// The largest side a picture may have; larger ones are refused before decoding.
inline constexpr u32 kMaxImageSide = 8192;

/// Reads a picture's size from its header; false when the bytes are not a PNG or JPG of a sane size.
bool ReadImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info);

/// Decodes a picture into `rgba` (width x height x 4 bytes); false, with `rgba` empty, when it fails.
bool DecodeImage(std::span<const std::byte> bytes, std::vector<u8>& rgba, u32& width, u32& height);

}  // namespace KOV
