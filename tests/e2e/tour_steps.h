#pragma once
// The screen tour's shared steps: reaching a state of the shell, clicking what a player sees,
// the states' makers, and playing a level's pairs.
#include "at_rest.h"
#include "tour.h"

#include "shell/game_manager.h"

#include <kov/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class BASE_MESSAGE_BOX;
class CHIP;
class MAHJONG_BOARD;

namespace KOV {
class KC_BUTTON;
class KC_SPRITE;
}  // namespace KOV

namespace tour {

// The tour starts an X server of its own, but only where a display says Xvfb is at hand.
#define KOV_SKIP_WITHOUT_DISPLAY() \
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)"

MAHJONG_GAME_MANAGER& Game();

using e2e::Settled;
// Waits until `done` holds and the shell has come to rest.
void Reach(const std::function<bool()>& done, const std::string& what, int limit = 1500);
// A click at the button's place on the screen; ABORT without one.
void ClickAt(const KOV::KC_BUTTON* button, const char* what);
bool Shown(const BASE_MESSAGE_BOX* box);
bool OnScreen(GAME_SCREEN screen);
// The centre of the text the last frame printed that starts with `text`.
KOV::KC_POINT TextAt(const wchar_t* text);
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b);

// ---- the states' makers ----
STATE Plain(const std::string& name);
STATE OnPanel(const std::string& name, const KOV::KC_SPRITE* panel);
STATE OnBox(const std::string& name, const BASE_MESSAGE_BOX* box);
STATE OnNameBox(const std::string& name);

// Where the game stands, for a failed wait.
std::string Describe();
// Runs one part of the tour: its old pictures removed first, the contact sheet written after.
// `prepare` may fill the emptied application-data folder (a players file) before the start.
void RunTour(const char* part, void (*script)(),
             const std::function<void(const std::filesystem::path&)>& prepare = nullptr,
             PROGRAM program = PROGRAM::GAME);

// ---- the first start ----
// Backspace over the name typed so far.
void EraseName();
// The first player named "ann" from the title screen; with `visit` the name entry's states are
// visited, an empty and a refused name on the way.
void NameTheFirstPlayer(bool visit);
// The title's Play into the intro comic and through its pages to the packs.
void IntroComic(bool visit);
// The level of the first pack picked (from the packs or the levels screen) up to its goal panel.
void OpenLevel(int level);

// ---- play ----
// Where a player sees a tile: its face, lifted by its layer.
KOV::KC_POINT TileAt(const CHIP& chip);
// A click on the tile where the player sees it.
void ClickTile(const CHIP& chip);
// The two tiles of a free matching pair, both null when the board has none.
std::pair<CHIP*, CHIP*> FreePair(const MAHJONG_BOARD& board);
// Clicks both tiles of a free matching pair, as a player takes one; false when there is none.
bool ClickFreePair();
// OK on a no-moves box (a shuffle, or the level again from its goal panel and its Play); ABORT on
// any other box.
void AnswerNoMoves();
// Takes free pairs until the level ends (the level-complete screen), answering no-moves boxes on
// the way; ABORT when no pair comes or after `limit` pairs.
void WinLevel(int limit = 200);
// Enter on the trophy box or the message box once it stands, and its slide out waited for.
void CloseBoxWithEnter();
// Takes free pairs until the level ends, closing with Enter the boxes a long level opens on the
// way (a trophy won, the no-moves question); the pairs clicked. ABORT after `limit` turns.
int WinLevelThroughBoxes(int limit = 3000);

}  // namespace tour
