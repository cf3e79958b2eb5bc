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
    /// The back buffer's age as the driver tells it (GLX_EXT_buffer_age): 1 holds the frame last
    /// shown, 0 undefined content; -1 where the driver does not tell.
    i32 BackBufferAge() const;

private:
    using COPY = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    using QUERY_DRAWABLE = void (*)(void* display, unsigned long drawable, int attribute,
                                    unsigned int* value);
    COPY m_copy = nullptr;
    QUERY_DRAWABLE m_query_drawable = nullptr;  ///< where the driver tells the buffer age
    void* m_display = nullptr;
    unsigned long m_drawable = 0;
};

}  // namespace KOV
