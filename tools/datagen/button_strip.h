// The five-frame strips the game's buttons are cut from, shared by every picture generator.
#pragma once
#include <functional>

#include "canvas.h"

namespace datagen {

// The five frames of a button strip, left to right.
enum ButtonState { kNormal, kHover, kPressed, kSelected, kDisabled };

using FrameDraw = std::function<void(Canvas&, ButtonState)>;

// A strip of five equal frames side by side, each drawn by `draw`; the disabled one faded.
Canvas Strip(int w, int h, const FrameDraw& draw);

}  // namespace datagen
