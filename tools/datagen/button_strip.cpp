/*
 * Draws each button state on its own clear canvas, so nothing drawn or faded reaches a
 * neighbouring frame.
 */
#include "button_strip.h"

namespace datagen {

Canvas Strip(int w, int h, const FrameDraw& draw) {
    Canvas strip(w * 5, h);
    for (int s = 0; s < 5; ++s) {
        Canvas f(w, h);
        draw(f, static_cast<ButtonState>(s));
        if (s == kDisabled) f.Fade(0.65f);
        strip.Blit(f, s * w, 0);
    }
    return strip;
}

}  // namespace datagen
