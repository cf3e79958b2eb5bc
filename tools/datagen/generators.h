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
// The board's, HUD's and pause menu's pictures and the particles; a HUD montage.
void AddHudPictures(Bundle& bundle, const std::string& montage_dir);
// The level editor's panel, buttons, toggles, line boxes and tile marks; a montage of the panel.
void AddEditorPictures(Bundle& bundle, const std::string& montage_dir);
// One room behind the board (index 0..5, one per pack) or the loading screen's back (6).
void AddRoom(Bundle& bundle, int index);
inline constexpr int kRoomPictures = 7;
// The levels screen's picture of every campaign level, drawn from its grid; a montage of all.
void AddLevelPictures(Bundle& bundle, const std::string& data_dir, const std::string& montage_dir);
// The sixteen sound effects, synthesized and encoded to Ogg Vorbis.
void AddSoundEffects(Bundle& bundle);
// One music track (index 0..2) played from its score in data/music.
void AddMusicTrack(Bundle& bundle, const std::string& data_dir, int index);
inline constexpr int kMusicTracks = 3;
// The intro comic's three panels and second page, and the final comic's picture; a montage of the pages.
void AddComics(Bundle& bundle, const std::string& montage_dir);
// trophies.xml, the trophies' pictures and "concealed.png"; a montage of them with the titles and
// texts of the strings source.
void AddTrophies(Bundle& bundle, const std::string& strings_source, const std::string& montage_dir);
// Plain stand-in pictures of the shell's screens (panels, buttons, title, packs, comics,
// trophies); a picture of the same name made by any other part takes its place.
void AddScreenStandIns(Bundle& bundle);
// A sheet of every picture of the shell's mounts (buttons, surfaces, logos, trophies).
void WriteShellMontage(const Bundle& bundle, const std::string& montage_dir);
// A montage of the play screen put together from the finished files.
void WritePlayMontage(const Bundle& bundle, const std::string& data_dir, const std::string& montage_dir);

}  // namespace datagen
