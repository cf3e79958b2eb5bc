#include "generators.h"

namespace datagen {

// Filled step by step: the fonts, pictures and sounds come after the configuration and levels.
void AddPictures(Bundle&, const std::string&) {}
void AddSounds(Bundle&) {}

}  // namespace datagen
