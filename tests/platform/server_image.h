#pragma once
// What the X server shows of a window: the picture that reached the screen, not the one the GL
// device keeps.

#include <kov/types.h>

// The test framework before Xlib, whose None macro would break the framework's own names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <vector>

namespace kov_test {

/// The window's pixels on the server as 0xRRGGBB, rows from the top; empty when it cannot be read.
inline std::vector<KOV::u32> OnTheServer(Display* display, ::Window window, int width, int height) {
    std::vector<KOV::u32> pixels;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<KOV::u32>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

}  // namespace kov_test
