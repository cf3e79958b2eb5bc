// A trophy won on the real program in-process: the box that announces it shows the trophy's
// picture, lit on the screen where its quad lies, and the trophy's localized title.
#include "entry.h"
#include "game_run.h"
#include "gestures.h"

#include "shell/game_manager.h"
#include "shell/message_box.h"
#include "shell/trophies.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/localization.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/screen_record.h>
#include <kov/sprite.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>

#include <pugixml.hpp>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr KOV::i32 kTrophy = 15;  // "Remove 1,000 tiles"
constexpr int kFrameLimit = 3000;
constexpr int kSettleFrames = 20;
constexpr const char* kName = "ann";

struct RUN {
    KOV::KC_CALLBACK* game_draw = nullptr;
    KOV::KC_SCREEN_RECORD record;
    int frames = 0;
    int wait = 0;
    e2e::GESTURE enter;  // Enter pressed over frames
    std::size_t typed = 0;
    bool awarded = false;
    bool closed = false;
    // What the box showed once it had settled.
    bool picture_drawn = false;
    bool picture_is_real = false;
    bool title_printed = false;
    double picture_lit = 0.0;
    std::wstring title;
};
RUN s_run;

void Close() {
    e2e::Push(e2e::QuitEvent());
    s_run.closed = true;
}

// The lit share of the screen inside a logical box, read back from the frame just drawn.
double LitInside(const KOV::KC_PLACED_BOX& box) {
    auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice());
    if (gl == nullptr) return 0.0;
    int left = 0, top = 0, right = 0, bottom = 0;
    e2e::ToWindow(box.left, box.top, left, top);
    e2e::ToWindow(box.right, box.bottom, right, bottom);
    KOV::i32 width = 0, height = 0;
    gl->GetDrawableSize(width, height);
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, static_cast<int>(width)), bottom = std::min(bottom, static_cast<int>(height));
    if (right <= left || bottom <= top) return 0.0;
    return e2e::LitShare(gl->ReadPixels(left, top, right - left, bottom - top));
}

// Looks in the frame just drawn for the card's picture quad and its printed title.
void Inspect(const TROPHY_CARD& card) {
    const KOV::KC_SCREEN_RECORD& r = s_run.record;
    const KOV::KC_TEXTURE* picture = card.m_picture != nullptr ? card.m_picture->m_texture : nullptr;
    for (std::size_t i = 0; i < r.m_quad_count; ++i) {
        if (picture == nullptr || r.m_quads[i].texture != picture) continue;
        s_run.picture_drawn = true;
        s_run.picture_lit = LitInside(r.m_quads[i].box);
    }
    KOV::KC_TEXTURE* named = KOV::GetTextureByName("trophy" + std::to_string(kTrophy) + ".png");
    s_run.picture_is_real = named == picture && KOV::ReleaseTexture(named);  // false for the default
    for (std::size_t i = 0; i < r.m_text_count; ++i)
        if (!s_run.title.empty() && s_run.title == r.m_texts[i].text && r.m_texts[i].glyphs > 0)
            s_run.title_printed = true;
}

// Names the new player as a person does, then awards the trophy the way the play screen does.
void Act(MAHJONG_GAME_MANAGER& game) {
    if (game.m_screen == SCREEN_TITLE && game.m_player_box != nullptr &&
        game.m_player_box->m_is_question != 0) {
        if (s_run.typed < std::strlen(kName)) {
            e2e::Push(e2e::TextEvent(kName[s_run.typed++]));
            return;
        }
        s_run.enter.Press(SDL_SCANCODE_RETURN);
        return;
    }
    if (!s_run.awarded) {
        if (game.m_screen != SCREEN_TITLE || game.m_trophy_box == nullptr) return;
        game.AwardTrophy(kTrophy);
        s_run.awarded = true;
        return;
    }
    const BASE_MESSAGE_BOX* box = game.m_trophy_box;
    if (box == nullptr || !box->IsShown() || game.m_trophy_card == nullptr) {
        Close();  // the box never came: the test says so
        return;
    }
    if (box->m_slide.m_active != 0 || box->m_dark_fade.m_active != 0) return;  // looked at once it stands
    Inspect(*game.m_trophy_card);
    Close();
}

KOV::i32 DrawAndAct(uintptr_t) {
    KOV::i32 result = 0;
    s_run.record.BeginFrame();
    KOV::FireSlot(s_run.game_draw, &result);
    ::g_render->Flush();
    if (g_is_game_loaded == 0 || s_run.closed) return result;
    if (++s_run.frames > kFrameLimit) {
        Close();
        return result;
    }
    if (s_run.enter.Busy()) {
        s_run.enter.Advance();
        return result;
    }
    if (++s_run.wait < kSettleFrames) return result;
    s_run.wait = 0;
    Act(GetGameManager());
    return result;
}

KOV::i32 WrapTheDraw(uintptr_t) {
    s_run.game_draw = KOV::g_on_draw;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndAct);
    if (::g_strings != nullptr)
        s_run.title = pugi::as_wide(::g_strings->Get("achievements_txt_trophy15_name"));
    return 0;
}

}  // namespace

// A won trophy's box, as drawn in the real window: its picture's quad on the trophy's own
// texture with lit pixels where it lies, and the trophy's title printed beside it.
TEST(TrophyBoxTest, AWonTrophysBoxShowsItsPictureAndItsTitle) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    const kov_test::TEMP_FOLDER folder("trophy-box");
    KOV::g_screen_record = &s_run.record;
    const int result = e2e::RunGame(folder / "appdata", &WrapTheDraw);
    KOV::g_screen_record = nullptr;

    EXPECT_EQ(result, -100500);
    EXPECT_LT(s_run.frames, kFrameLimit)
        << "stopped on screen " << static_cast<int>(GetGameManager().m_screen);
    ASSERT_TRUE(s_run.awarded) << "the trophy was never awarded";
    EXPECT_FALSE(s_run.title.empty()) << "the trophy's title is missing from the texts";
    EXPECT_TRUE(s_run.picture_drawn) << "the box draws no quad with the card's picture";
    EXPECT_TRUE(s_run.picture_is_real) << "the picture is not the trophy's own texture";
    EXPECT_GT(s_run.picture_lit, 0.1) << "the picture's place on the screen is black";
    EXPECT_TRUE(s_run.title_printed) << "the box does not print the trophy's title";
}
