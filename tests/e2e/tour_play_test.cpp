// The screen tour through play: the first level with its tutorial, the HUD's buttons, the pause
// menu and each of its buttons, the no-moves box, leaving and restarting a level, the
// level-complete panel and a won trophy's box, each state checked and kept as a picture in
// build/tour/.
#include "tour_steps.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/hud.h"
#include "core/pause_menu.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/progress.h>
#include <kov/sprite.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace tour;

MAHJONG_BOARD& Board() {
    if (Game().m_board == nullptr) throw ABORT{"no board: " + Describe()};
    return *Game().m_board;
}

GAME_HUD& Hud() {
    if (Board().m_hud == nullptr) throw ABORT{"the board has no HUD"};
    return *Board().m_hud;
}

// ---- the tutorial ----

// No tile in flight (and so no pair's points popping up over the board).
bool BoardStill() {
    const MAHJONG_BOARD* board = Game().m_board;
    if (board == nullptr) return true;
    for (const CHIP* chip : board->m_chips)
        if (chip->m_is_removing != 0) return false;
    return true;
}

// The step's tip has risen and stands still.
bool TipStill(int step) {
    const MAHJONG_GAME_MANAGER& g = Game();
    return g.m_is_tutorial_on != 0 && g.m_tutorial_step == step && g.m_tutorial_slide.m_active == 0 &&
           g.m_tutorial_panel.y <= static_cast<float>(kScreenHeight);
}

// Open in tour-findings.md: the tutorial's close mark lies on the skill button.
const std::vector<std::string> kCloseMarkOnSkill = {"at (66, 644)-(96, 674)|cover each other"};

// The box of the last quad `sprite` drew in the last frame; ABORT when it drew none.
KOV::KC_PLACED_BOX DrawnBox(const KOV::KC_SPRITE* sprite, const char* what) {
    const KOV::KC_SCREEN_RECORD& r = Driver().Record();
    for (std::size_t i = r.m_quad_count; i-- > 0;)
        if (r.m_quads[i].sprite == sprite) return r.m_quads[i].box;
    throw ABORT{std::string(what) + " is not drawn"};
}

KOV::KC_PLACED_BOX FaceOf(const CHIP& chip) {
    const KOV::KC_POINT at = TileAt(chip);
    const float w = static_cast<float>(g_tile_width) / 2, h = static_cast<float>(g_tile_height) / 2;
    return KOV::KC_PLACED_BOX{at.x - w, at.y - h, at.x + w, at.y + h};
}

bool Holds(const KOV::KC_PLACED_BOX& box, float x, float y) {
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// What a tip's arrows name: the goal panel, the pair it lets the player take, a HUD button.
std::vector<KOV::KC_PLACED_BOX> Named(int step) {
    MAHJONG_GAME_MANAGER& g = Game();
    switch (step) {
        case 1:
            return {DrawnBox(g.m_finish_panel, "the goal panel")};
        case 3:
            return {DrawnBox(Hud().m_skill_slot.m_button->m_sprite, "the skill button")};
        case 7:
            return {DrawnBox(Hud().m_bonus_slot.m_button->m_sprite, "the shuffle button")};
        case 10:
            return {DrawnBox(Hud().m_mult_back->m_sprite, "the multiplier")};
        default: {
            // Only the named pair is left free while its tip shows.
            std::vector<KOV::KC_PLACED_BOX> faces;
            for (const CHIP* chip : Board().m_chips)
                if (chip->IsFreeAndPresent()) faces.push_back(FaceOf(*chip));
            if (faces.size() != 2) ADD_FAILURE() << "tip " << step << " leaves " << faces.size() << " tiles free";
            return faces;
        }
    }
}

std::string NamedText(const std::vector<KOV::KC_PLACED_BOX>& named) {
    std::string text = "; it names";
    for (const KOV::KC_PLACED_BOX& box : named)
        text += " (" + std::to_string(static_cast<int>(box.left)) + ", " + std::to_string(static_cast<int>(box.top)) +
                ")-(" + std::to_string(static_cast<int>(box.right)) + ", " +
                std::to_string(static_cast<int>(box.bottom)) + ")";
    return text;
}

// Each arrow's tip (the picture's top-left corner, its pivot) on one of the things the tip names,
// and every one of them pointed at.
void CheckArrows(int step) {
    const KOV::KC_SCREEN_RECORD& r = Driver().Record();
    const std::vector<KOV::KC_PLACED_BOX> named = Named(step);
    std::vector<bool> pointed(named.size(), false);
    int arrows = 0;
    for (std::size_t i = 0; i < r.m_quad_count; ++i) {
        if (r.m_quads[i].sprite != Game().m_tutorial_arrow) continue;
        ++arrows;
        const float x = r.m_quads[i].first_x, y = r.m_quads[i].first_y;
        bool on = false;
        for (std::size_t n = 0; n < named.size(); ++n)
            if (Holds(named[n], x, y)) on = pointed[n] = true;
        EXPECT_TRUE(on) << "tip " << step << ": an arrow points at (" << x << ", " << y
                        << "), on nothing the tip names" << NamedText(named);
    }
    EXPECT_EQ(static_cast<std::size_t>(arrows), named.size()) << "tip " << step << " draws the wrong number of arrows";
    for (std::size_t n = 0; n < named.size(); ++n)
        EXPECT_TRUE(pointed[n]) << "tip " << step << ": no arrow points at what it names (" << named[n].left << ", "
                                << named[n].top << ")";
}

void VisitTip(int step) {
    CheckArrows(step);
    // The band and its close mark lie below the goal panel, not on it.
    Driver().Visit(Plain("tutorial_" + std::to_string(step), kCloseMarkOnSkill));
}

// Both clicks of the pair the tip names: the first selects its tile, the second takes the pair.
void TakeNamedPair(int step) {
    const auto [a, b] = FreePair(Board());
    if (a == nullptr) throw ABORT{"tip " + std::to_string(step) + " names no pair"};
    ClickTile(*a);
    EXPECT_EQ(Board().m_selected, a) << "tip " << step << ": the first click on the named pair selects nothing";
    ClickTile(*b);
    Driver().Step(2);
    EXPECT_TRUE(a->m_is_removing != 0 && b->m_is_removing != 0)
        << "tip " << step << ": the second click does not take the named pair";
}

// Between tips a player waits for the next one: the golden and bonus tiles, which later tips name,
// stay while any other free pair is there.
bool TakePlainPair() {
    std::vector<CHIP*> free;
    for (CHIP* chip : Board().m_chips)
        if (chip->IsFreeAndPresent() && chip->m_is_special == 0 && chip->m_is_bonus == 0) free.push_back(chip);
    for (std::size_t i = 0; i < free.size(); ++i)
        for (std::size_t j = i + 1; j < free.size(); ++j)
            if (free[i]->Matches(*free[j])) {
                ClickTile(*free[i]);
                Driver().Step(4);
                ClickTile(*free[j]);
                Driver().Step(4);
                return true;
            }
    return ClickFreePair();
}

void ClickHudSlot(const HUD_SLOT& slot, const char* what) {
    ClickAt(slot.m_button, what);
}

// A trophy won on the way shows its box over whatever screen is current; OK closes it.
void CloseTrophyBoxes(const std::string& name) {
    MAHJONG_GAME_MANAGER& g = Game();
    for (int n = 0; n < 5 && Shown(g.m_trophy_box); ++n) {
        Reach([] { return Shown(Game().m_trophy_box); }, "the trophy box");
        Driver().Visit(OnBox(name, g.m_trophy_box));
        ClickAt(g.m_trophy_box->m_ok_button, "the trophy box's OK");
        Reach([] { return !Shown(Game().m_trophy_box); }, "the trophy box closed");
    }
}

// Level 1 with its ten tips, each tip visited once it stands, its arrows checked, and what it asks
// for done with the mouse; between tips free pairs are taken until the next one comes.
void PlayTheTutorial() {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    Reach([] { return TipStill(1); }, "the tutorial's first tip");
    VisitTip(1);
    ClickAt(g.m_panel_ok, "the goal panel's Play");
    Reach([] { return OnScreen(SCREEN_PLAY); }, "play after the goal panel's Play");
    std::set<int> seen = {1};
    for (int turn = 0; turn < 600 && g.m_is_tutorial_on != 0; ++turn) {
        const int step = g.m_tutorial_step;
        if (Shown(g.m_trophy_box)) {
            CloseTrophyBoxes("tutorial_trophy");
            continue;
        }
        // While a tip rises its pair is left alone; once it has gone, free pairs bring the next.
        const bool tip_away = g.m_tutorial_slide.m_active == 0 && g.m_tutorial_panel.y > static_cast<float>(kScreenHeight);
        if (!TipStill(step) || !Settled() || !BoardStill()) {
            if (!tip_away || !TakePlainPair()) d.Step(5);
            continue;
        }
        if (seen.insert(step).second) VisitTip(step);
        if (step == 3) {
            ClickHudSlot(Hud().m_skill_slot, "the skill button");
            Reach([] { return Game().m_tutorial_step != 3 || !TipStill(3); }, "the skill tip to leave");
        } else if (step == 7) {
            ClickHudSlot(Hud().m_bonus_slot, "the shuffle button");
            Reach([] { return !TipStill(7); }, "the shuffle tip to leave");
        } else if (step == 10) {
            ClickFreePair();
        } else {
            TakeNamedPair(step);
        }
        d.Step(5);
    }
    for (int step = 1; step <= 10; ++step) EXPECT_TRUE(seen.count(step) != 0) << "tip " << step << " never showed";
    EXPECT_EQ(g.m_is_tutorial_on, 0) << "the tutorial is still on after its tips";
}

// ---- the level-complete panel and the trophy box ----

void LevelComplete(const std::string& name, SDL_Scancode key) {
    DRIVER& d = Driver();
    MAHJONG_GAME_MANAGER& g = Game();
    Reach([] { return OnScreen(SCREEN_LEVEL_COMPLETE) && Game().m_slide.m_active == 0; }, "the level-complete panel",
          3000);
    CloseTrophyBoxes(name + "_trophy");
    d.Step(240);  // the stars are revealed one after another
    d.Visit(OnPanel(name, g.m_complete_panel));
    if (key == SDL_SCANCODE_UNKNOWN) {
        ClickAt(g.m_panel_ok, "the level-complete panel's OK");
    } else {
        d.Key(key);
    }
    Reach([] { return OnScreen(SCREEN_LEVELS); }, "the levels after the level-complete panel", 3000);
}

void Tutorial() {
    NameTheFirstPlayer(false);
    IntroComic(false);
    OpenLevel(1);
    PlayTheTutorial();
    WinLevel();
    LevelComplete("level_complete", SDL_SCANCODE_UNKNOWN);
    Driver().Visit(Plain("levels_after_level_1", kLeftPanelCaptions));
    EXPECT_EQ(Game().m_is_tutorial_on, 0) << "the tutorial came back after its last tip";
}

}  // namespace

TEST(TourTest, FirstLevelWithTheTutorialTipByTipToTheLevelCompletePanel) {
    KOV_SKIP_WITHOUT_DISPLAY();
    RunTour("c", Tutorial);
}
