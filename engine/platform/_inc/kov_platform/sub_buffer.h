#pragma once
// Mesa's GLX copy of a part of the back buffer to the window. It leaves the back buffer as it was,
// so a present through it keeps the last picture there and a frame changed in a few boxes brings
// only those to the screen (a swap leaves the back buffer undefined, so it would be copied whole).

#include <kov/types.h>

struct SDL_Window;

namespace KOV {

/// The copy for one window's GL drawable; unusable where the window is not on X11 or the driver
/// lacks GLX_MESA_copy_sub_buffer.
class KC_SUB_BUFFER_COPY {
public:
    /// Finds the copy for the window whose GL context is current; false where there is none.
    bool Open(SDL_Window* window);
    /// Whether Open found it.
    bool Usable() const { return m_copy != nullptr; }
    /// Copies the box x, y (from the bottom left), width x height of the back buffer to the window.
    void Copy(i32 x, i32 y, i32 width, i32 height) const;

private:
    using COPY = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    COPY m_copy = nullptr;
    void* m_display = nullptr;
    unsigned long m_drawable = 0;
};

}  // namespace KOV
