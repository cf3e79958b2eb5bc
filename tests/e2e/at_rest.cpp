// The game's own state says when what it shows has come to rest.
#include "at_rest.h"

#include "core/board.h"
#include "shell/game_manager.h"
#include "shell/message_box.h"

#include <kov/bots.h>
#include <kov/input.h>
#include <kov/window.h>

namespace e2e {

namespace {

// The board's own fades (the shading, the pause menu's dim, the selection marker, the layers) run
// only while its screen updates it.
const char* BoardMoving(const MAHJONG_GAME_MANAGER& g) {
    const MAHJONG_BOARD* board = g.m_board;
    if (board == nullptr) return nullptr;
    if (board->m_drop_in.m_running != 0 || board->m_drop_out.m_running != 0) return "the tiles' drop";
    const bool updated = (g.m_screen == SCREEN_PLAY || g.m_screen == SCREEN_GOAL_PANEL) &&
                         !g.m_is_options_open && !g.m_is_help_open;
    if (!updated) return nullptr;
    if (board->m_fade.m_active != 0 || board->m_marker_fade.m_active != 0) return "a fade of the board";
    return board->m_is_layer_fade_running != 0 ? "the board's layer fade" : nullptr;
}

// The level-complete panel reveals its stars one after another.
bool StarsShown(const MAHJONG_GAME_MANAGER& g) {
    if (g.m_screen != SCREEN_LEVEL_COMPLETE) return true;
    const int earned = g.m_task2_met ? 3 : g.m_task1_met ? 2 : 1;
    const KOV::KC_BOT_BLOB* blob = g.m_star_blob;
    if (g.m_stars_shown < earned) return false;
    return blob == nullptr || blob->m_loop != 0 || blob->m_duration <= 0 || blob->m_time > blob->m_duration;
}

// A hidden box draws nothing, and no longer steps its dark layer's fade: a stalled step may leave
// that fade unfinished.
const char* BoxMoving(const MAHJONG_GAME_MANAGER& g) {
    const BASE_MESSAGE_BOX* boxes[] = {g.m_message_box, g.m_player_box, g.m_trophy_box};
    for (const BASE_MESSAGE_BOX* box : boxes)
        if (box != nullptr && box->IsShown() &&
            (box->m_slide.m_active != 0 || box->m_dark_fade.m_active != 0))
            return "a message box's slide or fade";
    return nullptr;
}

}  // namespace

const char* Moving() {
    const MAHJONG_GAME_MANAGER& g = GetGameManager();
    if (g_is_game_loaded == 0) return "the loading";
    // Play leaves the left panel's slide standing until the way back to the levels runs it; only an
    // overlay moves it there.
    const bool slide_runs = g.m_screen != SCREEN_PLAY || g.m_is_options_open || g.m_is_help_open;
    if (slide_runs && g.m_slide.m_active != 0) return "the panel slide";
    if (g.m_fade.m_active != 0) return "the screen fade";
    if (g.m_content_slide.m_active != 0) return "the content slide";
    if (g.m_tutorial_slide.m_active != 0) return "the tutorial's slide";
    if (g.m_page_slide.m_active != 0) return "the page slide";
    if (g.m_wait_tween.m_active != 0) return "the goal panel's wait";
    if (g.m_is_counting_up) return "the money's count-up";
    // A new rank's title flashes on the menu screens, where its time runs.
    const bool menu =
        g.m_screen == SCREEN_PACKS || g.m_screen == SCREEN_LEVELS || g.m_screen == SCREEN_TROPHIES;
    if (menu && g.m_is_rank_flash) return "the new rank's flash";
    if (const char* board = BoardMoving(g)) return board;
    if (!StarsShown(g)) return "the stars' reveal";
    return BoxMoving(g);
}

bool Settled() {
    return Moving() == nullptr;
}

bool InputTaken() {
    if (KOV::g_input == nullptr) return true;
    for (int code = 0; code < 256; ++code)
        if (code != KOV::KEY_CAPITAL && KOV::g_input->m_keys[code] != 0) return false;
    return true;
}

bool WindowInMode() {
    const KOV::KC_WINDOW* window = ::g_window;
    KOV::KC_WINDOW_BACKEND* backend = window != nullptr ? window->GetBackend() : nullptr;
    if (backend == nullptr) return false;
    KOV::i32 desktop_w = 0, desktop_h = 0, w = 0, h = 0;
    backend->GetDesktopSize(desktop_w, desktop_h);
    backend->GetDrawableSize(w, h);  // the X server's own answer
    const bool sized = window->m_full_screen != 0 ? w == desktop_w && h == desktop_h
                                                  : w == window->m_width && h == window->m_height;
    return sized && window->m_drawable_width == w && window->m_drawable_height == h;
}

}  // namespace e2e
