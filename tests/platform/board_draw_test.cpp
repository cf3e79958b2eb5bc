// A level of the game's own data set, dealt and drawn by the board with the real OpenGL device in a
// real SDL window (under Xvfb): the frame read back shows tiles where the chips are and only there.

#include "core/archive_password.h"
#include "core/board.h"
#include "core/consts.h"
#include "core/player_profile.h"
#include "platform/open_window.h"
#include "platform/resident_libraries.h"

#include <kov/engine.h>
#include <kov/file_system.h>
#include <kov/input.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov/timer.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_window.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace KOV;

namespace {

constexpr u32 kClear = 0x444444;  // the renderer's clear colour without alpha

class BoardOnGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
        const std::string resources = std::string(KOV_TEST_BINARY_DIR) + "/app/Resources/";
        if (!std::filesystem::exists(resources + "data/tiles")) GTEST_SKIP() << "the data set is not built";
        m_files.m_start_path = m_files.m_resources_path = m_files.m_current_path = resources;

        g_engine = &KC_ENGINE::Get();  // its first use clears the engine's singletons
        KC_SDL_WINDOW* sdl = nullptr;
        m_window = kov_test::OpenWindow("board test", sdl);
        ASSERT_TRUE(m_window->m_open);
        auto device = std::make_unique<KC_GL_DEVICE>(sdl);
        device->SetSwapInterval(0);
        m_device = device.get();
        m_render = std::make_unique<KC_RENDER>();
        ASSERT_EQ(m_render->Init(std::move(device), 0.1f, 0.0f), 1);
        kov_test::KeepLoadedLibrariesResident();
        m_render->SetDisplayMode(1024, 768, false, true);

        m_saved_render = ::g_render;
        ::g_render = m_render.get();
        g_input = &m_input;
        g_random = &m_random;
        g_particle_random = &m_random;
        g_repository = &m_repository;
        for (const char* mount : {"XML/config", "XML/levels", "data/tiles", "data/surface"}) {
            ASSERT_EQ(m_repository.Load(mount, GetArchivePassword().c_str()), 1) << mount;
        }
        SetFrameStep(1.0f / 60);
        g_show_level_time = 0;
    }

    void TearDown() override {
        m_board.reset();
        if (m_dark_layer != nullptr) m_dark_layer->Destroy();
        if (m_device != nullptr) {
            EXPECT_EQ(m_device->ErrorCount(), 0u);
        }
        ::g_render = m_saved_render;
        g_repository = nullptr;
        g_input = nullptr;
        g_random = nullptr;
        g_particle_random = nullptr;
        SetFrameStep(0);
        m_render.reset();  // textures and context go before the window
    }

    // One frame of the board, read back whole.
    std::vector<u32> DrawFrame() {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        m_board->Draw(nullptr, nullptr);
        m_render->Flush();
        std::vector<u32> pixels = m_device->ReadPixels(0, 0, 1024, 768);
        m_render->EndFrame();
        for (u32& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }

    // Whether (x, y) lies on the drawn picture of any chip (body and face, one layer shift apart).
    bool OnAnyChip(f32 x, f32 y) const {
        const f32 half_w = static_cast<f32>(g_tile_width + 2 * g_layer_offset_x) / 2 + 2;
        const f32 half_h = static_cast<f32>(g_tile_height + 2 * g_layer_offset_y) / 2 + 2;
        for (const CHIP* chip : m_board->m_chips)
            for (i32 shift : {chip->m_layer, chip->m_layer + 1}) {
                const f32 cx = chip->m_x + static_cast<f32>(shift * g_layer_offset_x);
                const f32 cy = chip->m_y - static_cast<f32>(shift * g_layer_offset_y);
                if (std::abs(x - cx) <= half_w && std::abs(y - cy) <= half_h) return true;
            }
        return false;
    }

    KC_FILE_SYSTEM m_files;
    KC_REPOSITORY m_repository{&m_files};
    KC_INPUT m_input;
    KC_RANDOM m_random;
    std::unique_ptr<KC_WINDOW> m_window;
    KC_GL_DEVICE* m_device = nullptr;
    std::unique_ptr<KC_RENDER> m_render;
    PLAYER_PROFILE m_profile;
    std::unique_ptr<MAHJONG_BOARD> m_board;
    KC_SPRITE* m_dark_layer = nullptr;
    KC_RENDER* m_saved_render = nullptr;
};

// What the renderer would have sent for `sprite` were nothing skipped: its quad, placed as the sprite
// places it, filled straight on the device in the state the board's last batch left.
void FillStraight(KC_RENDER_DEVICE& device, const KC_SPRITE& sprite) {
    const KC_PLACEMENT& p = *sprite.m_placement;
    KC_MATRIX m;
    m.Identity();
    m.Translate(p.m_x, p.m_y, p.m_z);
    m.Rotate(p.m_rotation_x, p.m_rotation_y, p.m_rotation_z);
    m.Scale(p.m_scale_x, p.m_scale_y, p.m_scale_z);
    m.Translate(-p.m_pivot_x, -p.m_pivot_y, 0.0f);
    KC_VERTEX quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i] = sprite.m_vertices[static_cast<std::size_t>(i)];
        m.TransformPoint(quad[i].x, quad[i].y, quad[i].z);
    }
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    device.SetTexture(sprite.m_texture->m_device_texture);
    device.DrawIndexed(KC_PRIMITIVE::TRIANGLE_LIST, quad, indices, 2);
}

TEST_F(BoardOnGl, ADealtLevelShowsTilesWhereTheChipsAreAndNothingElse) {
    m_board = std::make_unique<MAHJONG_BOARD>("2", &m_profile, 0u, 0u, nullptr);
    ASSERT_TRUE(m_board->LoadLevel("pk1lv1.xml"));
    m_board->StartLevel(1, 1);
    while (m_board->m_drop_in.m_running) m_board->UpdateDropIn();
    ASSERT_GT(m_board->m_chips.size(), 10u);

    const std::vector<u32> pixels = DrawFrame();
    auto at = [&](f32 x, f32 y) {
        return pixels[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)];
    };

    // The face of every chip on top of its stack is on screen.
    int faces = 0, drawn = 0;
    for (const CHIP* chip : m_board->m_chips) {
        const f32 fx = chip->m_x + static_cast<f32>((chip->m_layer + 1) * g_layer_offset_x);
        const f32 fy = chip->m_y - static_cast<f32>((chip->m_layer + 1) * g_layer_offset_y);
        ++faces;
        if (at(fx, fy) != kClear) ++drawn;
    }
    EXPECT_EQ(drawn, faces);

    // Everywhere no chip can reach, the screen keeps the clear colour.
    int empty = 0, wrong = 0;
    for (f32 y = 4; y < 768; y += 16)
        for (f32 x = 4; x < 1024; x += 16) {
            if (OnAnyChip(x, y)) continue;
            ++empty;
            if (at(x, y) != kClear && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y << " is drawn";
        }
    EXPECT_GT(empty, 500);
    EXPECT_EQ(wrong, 0);
}

}  // namespace

// The board at rest keeps its dim overlay at alpha 0: the renderer leaves it out, so the frame
// fills not one fragment of it, and the picture is the very one that filling it would give.
TEST_F(BoardOnGl, TheTransparentDimOverlayIsLeftOutAndTheFrameIsTheOneFillingItGives) {
    m_dark_layer = new KC_SPRITE(GetTextureByName("Dark_back.png"), nullptr);
    ASSERT_NE(m_dark_layer->m_texture, m_render->GetDefaultTexture());
    m_board = std::make_unique<MAHJONG_BOARD>("2", &m_profile, 0u, 0u, m_dark_layer);
    ASSERT_TRUE(m_board->LoadLevel("pk1lv1.xml"));
    m_board->StartLevel(1, 1);
    while (m_board->m_drop_in.m_running) m_board->UpdateDropIn();
    KC_SPRITE& overlay = *m_board->m_dim_overlay;
    const u32 rest = overlay.m_vertices[0].color;
    ASSERT_EQ(rest >> 24, 0u) << "the overlay is not at rest";

    // The fragments one frame fills: the board with its overlay at `alpha`, or the overlay alone.
    auto fragments = [&](u32 alpha, bool board) {
        overlay.SetColor((rest & 0x00FFFFFFu) | (alpha << 24));
        EXPECT_EQ(m_render->BeginFrame(), 1);
        m_device->FillPending();  // the frame so far is filled; what follows, at the count's end
        m_device->BeginFragmentCount();
        if (board)
            m_board->Draw(nullptr, nullptr);
        else
            overlay.Draw();
        m_render->Flush();
        const i64 count = m_device->EndFragmentCount();
        m_render->EndFrame();
        overlay.SetColor(rest);
        return count;
    };
    const i64 at_rest = fragments(0, true);
    const i64 overlay_alone = fragments(1, false);  // the faintest overlay that is still drawn
    const i64 faintly_dimmed = fragments(1, true);
    ASSERT_GE(at_rest, 0) << "the driver cannot count fragments";
    EXPECT_GT(overlay_alone, 1024 * 768 / 2) << "the overlay does not cover the board";
    EXPECT_EQ(faintly_dimmed - at_rest, overlay_alone) << "the transparent overlay was filled";

    auto frame = [&](u32 straight_alpha, bool straight) {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        m_board->Draw(nullptr, nullptr);
        m_render->Flush();
        if (straight) {
            m_device->FillPending();  // the frame so far lies in the picture before the straight fill
            overlay.SetColor((rest & 0x00FFFFFFu) | (straight_alpha << 24));
            FillStraight(*m_device, overlay);
            overlay.SetColor(rest);
        }
        std::vector<u32> pixels = m_device->ReadPixels(0, 0, 1024, 768);
        m_render->EndFrame();
        return pixels;
    };
    const std::vector<u32> skipped = frame(0, false);
    EXPECT_TRUE(skipped == frame(0, true)) << "filling the transparent overlay changed the picture";
    EXPECT_FALSE(skipped == frame(0xFF, true)) << "the straight fill draws nothing, so it proves nothing";
}

// An opaque picture at full alpha is drawn with blending off: the room and the board over it come
// out as they do blended, pixel for pixel.
TEST_F(BoardOnGl, AnOpaqueRoomDrawnWithoutBlendingGivesTheFrameThatBlendingGives) {
    KC_SPRITE* room = new KC_SPRITE(GetTextureByName("Lotus_room.jpg"), nullptr);
    room->SetPosition(512, 384, 0);
    KC_DEVICE_TEXTURE& picture = *room->m_texture->m_device_texture;
    ASSERT_TRUE(picture.m_opaque) << "the room's picture was not found opaque";
    m_board = std::make_unique<MAHJONG_BOARD>("2", &m_profile, 0u, 0u, nullptr);
    ASSERT_TRUE(m_board->LoadLevel("pk1lv1.xml"));
    m_board->StartLevel(1, 1);
    while (m_board->m_drop_in.m_running) m_board->UpdateDropIn();

    auto frame = [&](bool opaque) {
        picture.m_opaque = opaque;  // as the device had found it, or not
        EXPECT_EQ(m_render->BeginFrame(), 1);
        room->Draw();
        m_board->Draw(nullptr, nullptr);
        m_render->Flush();
        std::vector<u32> pixels = m_device->ReadPixels(0, 0, 1024, 768);
        m_render->EndFrame();
        return pixels;
    };
    const std::vector<u32> unblended = frame(true);
    EXPECT_TRUE(unblended == frame(false)) << "the room drawn without blending differs";
    picture.m_opaque = true;
    room->Destroy();
}

// The golden edge of the letterbox, drawn as each letterbox draws it over the room and a dealt
// board: a line along the two borders it is centred on, whole along them and nowhere else.
TEST_F(BoardOnGl, TheLetterboxsGoldenEdgeIsALineAlongBothBordersOfTheScreen) {
    KC_SPRITE* room = new KC_SPRITE(GetTextureByName("Lotus_room.jpg"), nullptr);
    room->SetPosition(512, 384, 0);
    KC_SPRITE* edge = new KC_SPRITE(GetTextureByName("golden_stripe.png"), nullptr);
    ASSERT_NE(edge->m_texture, m_render->GetDefaultTexture());
    m_board = std::make_unique<MAHJONG_BOARD>("2", &m_profile, 0u, 0u, nullptr);
    ASSERT_TRUE(m_board->LoadLevel("pk1lv1.xml"));
    m_board->StartLevel(1, 1);
    while (m_board->m_drop_in.m_running) m_board->UpdateDropIn();

    const i32 w = 1024, h = 768;
    const f32 thick_x = static_cast<f32>(edge->m_texture->m_width);
    const f32 thick_y = static_cast<f32>(edge->m_texture->m_height);
    struct Case {
        const char* name;
        bool upright;  // the side letterbox's edges stand at x 0 and W, the other's lie at y 0 and H
    };
    for (const Case& c : {Case{"side letterbox", true}, Case{"top and bottom letterbox", false}}) {
        SCOPED_TRACE(c.name);
        auto frame = [&](bool with_edge) {
            EXPECT_EQ(m_render->BeginFrame(), 1);
            room->Draw();
            m_board->Draw(nullptr, nullptr);
            if (with_edge) {
                edge->SetQuadSize(c.upright ? thick_x : static_cast<f32>(w), c.upright ? static_cast<f32>(h) : thick_y);
                edge->m_placement->m_pivot_x = c.upright ? thick_x * 0.5f : 0;
                edge->m_placement->m_pivot_y = c.upright ? 0 : thick_y * 0.5f;
                edge->SetUnscaledUV();
                edge->DrawAt(0, 0, 0, 1);
                edge->DrawAt(c.upright ? static_cast<f32>(w) : 0, c.upright ? 0 : static_cast<f32>(h), 0, 1);
            }
            m_render->Flush();
            std::vector<u32> pixels = m_device->ReadPixels(0, 0, w, h);
            m_render->EndFrame();
            return pixels;
        };
        const std::vector<u32> bare = frame(false);
        const std::vector<u32> edged = frame(true);
        // Half of each line lies on the screen; ReadPixels gives rows from the bottom up, and both
        // lines are symmetric about the screen's middle, so the order does not matter here.
        const i32 half = static_cast<i32>(c.upright ? thick_x : thick_y) / 2;
        i64 inside = 0, changed_inside = 0, changed_outside = 0;
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) {
                const i32 across = c.upright ? x : y;
                const i32 length = c.upright ? w : h;
                const bool on_line = across < half || across >= length - half;
                const size_t at = size_t(y) * size_t(w) + size_t(x);
                const bool changed = bare[at] != edged[at];
                inside += on_line;
                changed_inside += on_line && changed;
                changed_outside += !on_line && changed;
            }
        EXPECT_GT(half, 0);
        EXPECT_EQ(changed_outside, 0) << "the edge showed away from the borders";
        EXPECT_GT(changed_inside * 10, inside * 9) << "the line is not whole along its borders";
    }
    edge->Destroy();
    room->Destroy();
}
