#pragma once
// When what the game shows has come to rest, read from the game's own state: the end-to-end tests
// judge a state only then, never after a sleep or a number of frames.

namespace e2e {

// Nothing of the shell or the board moves any more: no slide, drop, fade, count-up or star reveal
// runs (the particles and flickers that never end are not waited for).
bool Settled();
// What still moves, for a failed wait; null once it has all come to rest.
const char* Moving();
// The game's updates have taken every key and mouse button pushed so far: each seen down and up.
bool InputTaken();
// The X server has the game's window in the mode the game says (the desktop's size full screen,
// the game's own size windowed), and the game has taken that size for its picture and letterbox.
bool WindowInMode();

}  // namespace e2e
