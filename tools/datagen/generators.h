// The generators of the game's pictures, fonts and sounds, each drawing into the bundle.
#pragma once
#include <string>

#include "bundle.h"

namespace datagen {

inline constexpr const char* kConfigMount = "XML/config";
inline constexpr const char* kLevelsMount = "XML/levels";
inline constexpr const char* kTilesMount = "data/tiles";
inline constexpr const char* kFontsMount = "data/fonts";
inline constexpr const char* kButtonsMount = "data/btns";
inline constexpr const char* kSurfaceMount = "data/surface";
inline constexpr const char* kParticlesMount = "data/particles";
inline constexpr const char* kAudioMount = "data/audio";

// Bitmap fonts (glyph XML and page) covering ASCII, Latin-1 and every character of the strings.
void AddFonts(Bundle& bundle, const std::string& strings_source);
// The tile-set sheets and their option buttons; a montage of each set goes to montage_dir.
void AddTileSets(Bundle& bundle, const std::string& montage_dir);
// The board, HUD, pause-menu, editor, room and particle pictures.
void AddPictures(Bundle& bundle, const std::string& data_dir, const std::string& montage_dir);
// The sound effects and the music tracks, synthesized and encoded to Ogg Vorbis.
void AddSounds(Bundle& bundle, const std::string& data_dir);

}  // namespace datagen
