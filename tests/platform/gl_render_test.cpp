// The renderer over the real OpenGL device in a real SDL window (under Xvfb), checked by reading
// the back buffer.
#include "platform/open_window.h"
#include "platform/resident_libraries.h"
#include "platform/server_image.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/frame_record.h>
#include <kov/render.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace KOV;

namespace {

constexpr u32 kClear = 0x444444;  // the renderer's clear colour without alpha
constexpr u32 kTriangles = 0x2000;

// A PNG of RGBA pixels (0xAARRGGBB), stored without compression: enough for the decoder to read.
std::vector<std::byte> EncodePng(u32 width, u32 height, const std::vector<u32>& argb) {
    std::array<u32, 256> table{};
    for (u32 n = 0; n < 256; ++n) {
        u32 c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    std::vector<u8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put32 = [](std::vector<u8>& v, u32 x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<u8>(x >> s));
    };
    auto chunk = [&](const char* type, const std::vector<u8>& data) {
        put32(out, static_cast<u32>(data.size()));
        std::vector<u8> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        u32 crc = 0xFFFFFFFFu;
        for (u8 b : body) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
        out.insert(out.end(), body.begin(), body.end());
        put32(out, crc ^ 0xFFFFFFFFu);
    };
    std::vector<u8> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);

    std::vector<u8> raw;
    for (u32 y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (u32 x = 0; x < width; ++x) {
            const u32 p = argb[y * width + x];
            raw.insert(raw.end(), {static_cast<u8>(p >> 16), static_cast<u8>(p >> 8), static_cast<u8>(p),
                                   static_cast<u8>(p >> 24)});
        }
    }
    std::vector<u8> z = {0x78, 0x01, 0x01};  // one final stored block
    const auto len = static_cast<u16>(raw.size());
    z.insert(z.end(), {static_cast<u8>(len), static_cast<u8>(len >> 8), static_cast<u8>(~len),
                       static_cast<u8>(~len >> 8)});
    z.insert(z.end(), raw.begin(), raw.end());
    u32 a = 1, b = 0;
    for (u8 byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::vector<std::byte> bytes(out.size());
    std::memcpy(bytes.data(), out.data(), out.size());
    return bytes;
}

class GlRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
        m_window = kov_test::OpenWindow("gl test", m_sdl);
        ASSERT_TRUE(m_window->m_open);
        auto device = std::make_unique<KC_GL_DEVICE>(m_sdl);
        device->SetSwapInterval(0);
        device->AllowPictureInBack(m_in_back);
        device->SpoilBackBufferProbe(m_spoil_probe);
        m_device = device.get();
        m_render = std::make_unique<KC_RENDER>();
        ASSERT_EQ(m_render->Init(std::move(device), 0.1f, 0.0f), 1);
        if (m_spoil_probe) {
            ASSERT_FALSE(m_device->PictureInBack())
                << "the back buffer is the picture though its probe failed";
            ASSERT_TRUE(m_device->KeepsPicture());
        } else if (m_in_back && !m_device->PictureInBack()) {
            GTEST_SKIP() << "the driver keeps no picture in its back buffer";
        }
        kov_test::KeepLoadedLibrariesResident();
        m_render->SetDisplayMode(1024, 768, false, true);
    }
    void TearDown() override {
        if (m_device != nullptr) {
            EXPECT_EQ(m_device->ErrorCount(), 0u);
        }
        m_render.reset();  // textures and context go before the window
    }

    void Quad(f32 x, f32 y, f32 w, f32 h, u32 color, u32 flags, KC_TEXTURE* texture = nullptr, f32 u1 = 1,
              f32 v1 = 1, u32 address = 0) {
        const KC_VERTEX v[4] = {{x, y, 0, 0, 0, 0, color, 0, 0},
                                {x + w, y, 0, 0, 0, 0, color, u1, 0},
                                {x + w, y + h, 0, 0, 0, 0, color, u1, v1},
                                {x, y + h, 0, 0, 0, 0, color, 0, v1}};
        const u16 indices[6] = {0, 1, 2, 0, 2, 3};
        const KC_RENDER_STATE key{flags | kTriangles, address};
        m_render->DrawTriangles(v, texture, &key, 4, indices, 6);
    }

    // Draws with `draw` inside one frame and reads the picture back before it is presented.
    template <typename DRAW>
    std::vector<u32> Frame(i32 x, i32 y, i32 w, i32 h, DRAW draw) {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        draw();
        m_render->Flush();
        std::vector<u32> pixels = m_device->ReadPixels(x, y, w, h);
        m_render->EndFrame();
        for (u32& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }

    bool m_in_back = true;       // where the device may keep the picture: its back buffer, else its own
    bool m_spoil_probe = false;  // the probe of the back buffer finds it does not keep its pixels
    std::unique_ptr<KC_WINDOW> m_window;
    KC_SDL_WINDOW* m_sdl = nullptr;
    KC_GL_DEVICE* m_device = nullptr;
    std::unique_ptr<KC_RENDER> m_render;
};

// Where the device keeps the picture: in the back buffer (where the driver is seen to keep it), in a
// framebuffer object (every other driver's way), or in a framebuffer object though the back buffer
// may hold it, because the probe finds that the driver does not keep its back buffer.
enum class KEPT { IN_BACK, IN_OBJECT, PROBE_FAILS };

// The tests of the kept picture, once for each place it is kept.
class GlKeptPictureTest : public GlRenderTest, public ::testing::WithParamInterface<KEPT> {
protected:
    void SetUp() override {
        m_in_back = GetParam() != KEPT::IN_OBJECT;
        m_spoil_probe = GetParam() == KEPT::PROBE_FAILS;
        GlRenderTest::SetUp();
    }
};

std::string KeptName(const ::testing::TestParamInfo<KEPT>& kept) {
    return kept.param == KEPT::IN_BACK     ? "InTheBackBuffer"
           : kept.param == KEPT::IN_OBJECT ? "InAFramebufferObject"
                                           : "WhereTheBackBufferIsNotKept";
}

TEST_F(GlRenderTest, AnOpaqueSpriteCoversExactlyItsLogicalRectangle) {
    const std::vector<u32> pixels =
        Frame(90, 40, 90, 60, [&] { Quad(100, 50, 64, 32, 0xFFFF0000u, KC_RS_OPAQUE | KC_RS_BLEND); });
    int wrong = 0;
    for (i32 y = 0; y < 60; ++y) {
        for (i32 x = 0; x < 90; ++x) {
            const bool inside = x + 90 >= 100 && x + 90 < 164 && y + 40 >= 50 && y + 40 < 82;
            const u32 expected = inside ? 0xFF0000u : kClear;
            if (pixels[static_cast<std::size_t>(y * 90 + x)] != expected && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x + 90 << "," << y + 40 << " is " << std::hex
                              << pixels[static_cast<std::size_t>(y * 90 + x)];
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GlRenderTest, TheWindowHasNoDepthOrStencilBufferToFillAndClear) {
    // Every picture is drawn back to front; no key of the game turns the depth test on.
    GLint depth = -1, stencil = -1;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(stencil, 0);
}

TEST_F(GlRenderTest, HalfAlphaBlendsToGreyAndTheAdditiveKeyBrightens) {
    const std::vector<u32> pixels = Frame(0, 0, 300, 1, [&] {
        Quad(0, 0, 100, 10, 0x80FFFFFFu, KC_RS_BLEND);
        Quad(200, 0, 100, 10, 0x80FFFFFFu, KC_RS_BLEND | KC_RS_ADDITIVE);
    });
    // 128/255 of white over 0x44: about 0xA2 in every channel; added instead: about 0xC4.
    for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(static_cast<int>((pixels[50] >> shift) & 0xFF), 0xA2, 2);
        EXPECT_NEAR(static_cast<int>((pixels[250] >> shift) & 0xFF), 0xC4, 2);
    }
    EXPECT_EQ(pixels[150], kClear);
}

TEST_F(GlRenderTest, WrapAddressingTilesAndClampStretchesTheEdge) {
    const std::vector<std::byte> png = EncodePng(2, 1, {0xFFFF0000u, 0xFF0000FFu});
    KC_TEXTURE* stripes = m_render->LoadTextureFromMemory(png.data(), png.size());
    ASSERT_NE(stripes, m_render->GetDefaultTexture());
    EXPECT_EQ(stripes->m_width, 2u);
    const u32 textured = KC_RS_BLEND | KC_RS_TEXTURED;  // point filter
    const std::vector<u32> pixels = Frame(0, 0, 64, 12, [&] {
        Quad(0, 0, 64, 4, 0xFFFFFFFFu, textured, stripes, 4, 1, TEXTURE_ADDRESS_WRAP);
        Quad(0, 8, 64, 4, 0xFFFFFFFFu, textured, stripes, 4, 1, TEXTURE_ADDRESS_CLAMP);
    });
    for (int stripe = 0; stripe < 8; ++stripe) {
        SCOPED_TRACE(stripe);
        EXPECT_EQ(pixels[static_cast<std::size_t>(2 * 64 + stripe * 8 + 4)],
                  stripe % 2 == 0 ? 0xFF0000u : 0x0000FFu);
    }
    EXPECT_EQ(pixels[10 * 64 + 4], 0xFF0000u);   // the first texel, as in a wrapped picture
    EXPECT_EQ(pixels[10 * 64 + 60], 0x0000FFu);  // past u = 1 the last texel repeats
}

TEST_F(GlRenderTest, ASpriteDrawnAtItsOwnSizeKeepsEveryPixelOfItsPicture) {
    // A picture of one-pixel strokes: a filter that reaches past the texel under a pixel smears them.
    std::vector<u32> argb(16 * 8);
    for (u32 i = 0; i < argb.size(); ++i)
        argb[i] = ((i % 16) + (i / 16)) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    const std::vector<std::byte> png = EncodePng(16, 8, argb);
    KC_TEXTURE* strokes = m_render->LoadTextureFromMemory(png.data(), png.size());
    ASSERT_NE(strokes, m_render->GetDefaultTexture());
    const u32 sprite = KC_RS_BLEND | KC_RS_TEXTURED | 0x30;  // the sprites' key: anisotropic filter
    // Near the middle: the projection's aspect of (w+1)/(h+1) shifts the edges by up to a third of a pixel.
    const std::vector<u32> pixels =
        Frame(504, 380, 16, 8, [&] { Quad(504, 380, 16, 8, 0xFFFFFFFFu, sprite, strokes); });
    for (std::size_t i = 0; i < argb.size(); ++i)
        ASSERT_NEAR(static_cast<int>(pixels[i] & 0xFF), static_cast<int>(argb[i] & 0xFF), 3) << "pixel " << i;
}

// Where a blended picture's texels are all clear the renderer lets the device leave the pixels
// alone; stretched, mirrored, or clamped past a showing edge, the frame is the one that filling the
// whole quad gives, pixel for pixel, with fewer pixels filled.
TEST_F(GlRenderTest, ABlendedQuadClippedToWhereItsPictureShowsGivesTheFrameThatFillingItGives) {
    struct Case {
        const char* name;
        u32 block_bottom;  // the showing block ends on this row of the 64 x 64 picture
        f32 x, y, w, h, u0, v0, u1, v1;
    };
    const Case cases[] = {
        {"stretched", 40, 100.3f, 50.7f, 294.4f, 294.4f, 0, 0, 1, 1},
        {"mirrored", 40, 500.6f, 300.2f, 211.2f, 211.2f, 1, 1, 0, 0},
        {"clamped past its showing last row", 64, 50.0f, 400.0f, 256.0f, 340.0f, 0, 0, 1, 1.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u32> argb(64 * 64, 0x00FFFFFFu);
        for (u32 y = 24; y < c.block_bottom; ++y)
            for (u32 x = 20; x < 44; ++x)
                argb[y * 64 + x] = (x + y) % 3 == 0 ? 0xFFFFFFFFu : x % 2 != 0 ? 0x80FF0000u : 0x4000FF00u;
        const std::vector<std::byte> png = EncodePng(64, 64, argb);
        KC_TEXTURE* picture = m_render->LoadTextureFromMemory(png.data(), png.size());
        ASSERT_NE(picture, m_render->GetDefaultTexture());
        KC_DEVICE_TEXTURE& device_texture = *picture->m_device_texture;
        const KC_TEXEL_BOX found = device_texture.m_seen;
        ASSERT_EQ(found.m_left, 20u);
        ASSERT_EQ(found.m_bottom, c.block_bottom);
        auto frame = [&](const KC_TEXEL_BOX& seen, i64& fragments) {
            device_texture.m_seen = seen;
            return Frame(0, 0, 1024, 768, [&] {
                Quad(0, 0, 1024, 768, 0xFF336699u, KC_RS_BLEND);
                m_render->Flush();
                m_device->FillPending();  // what follows is filled at the count's end, inside it
                m_device->BeginFragmentCount();
                const KC_VERTEX v[4] = {{c.x, c.y, 0, 0, 0, 0, 0xFFFFFFFFu, c.u0, c.v0},
                                        {c.x + c.w, c.y, 0, 0, 0, 0, 0xFFFFFFFFu, c.u1, c.v0},
                                        {c.x + c.w, c.y + c.h, 0, 0, 0, 0, 0xFFFFFFFFu, c.u1, c.v1},
                                        {c.x, c.y + c.h, 0, 0, 0, 0, 0xFFFFFFFFu, c.u0, c.v1}};
                const u16 indices[6] = {0, 1, 2, 0, 2, 3};
                const KC_RENDER_STATE key{KC_RS_BLEND | KC_RS_TEXTURED | 0x30 | kTriangles,
                                          0};  // the sprites' key
                m_render->DrawTriangles(v, picture, &key, 4, indices, 6);
                m_render->Flush();
                fragments = m_device->EndFragmentCount();
            });
        };
        i64 clipped = 0, whole = 0;
        const std::vector<u32> left_alone = frame(found, clipped);
        EXPECT_TRUE(left_alone == frame(KC_TEXEL_BOX{0, 0, ~0u, ~0u}, whole))
            << "the clip changed the picture";
        EXPECT_LT(clipped * 2, whole) << "the clip did not engage";
        const auto middle =
            static_cast<std::size_t>(c.y + c.h / 2) * 1024 + static_cast<std::size_t>(c.x + c.w / 2);
        EXPECT_NE(left_alone[middle], 0x336699u) << "the picture does not show, so it proves nothing";
        device_texture.m_seen = found;
    }
}

// A run of frames: some repeat the last, some move or recolour a few quads or a particle, some
// change whole. After each, the picture kept and the one on the X server are the one that filling
// the frame whole gives, pixel for pixel; a repeated frame is not presented and fills nothing, a
// partly changed one fills a little.
TEST_P(GlKeptPictureTest, FramesFilledOnlyWhereTheyChangedGiveThePicturesOfFramesFilledWhole) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(m_sdl->GetSdlWindow(), &info), SDL_TRUE);
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    i32 width = 0, height = 0;
    m_device->GetDrawableSize(width, height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    std::vector<u32> argb(8 * 8);
    for (u32 i = 0; i < argb.size(); ++i)
        argb[i] = (i * 37u) % 5 == 0 ? 0x80FF2020u : 0xFF000000u | (i * 0x030507u);
    const std::vector<std::byte> png = EncodePng(8, 8, argb);
    KC_TEXTURE* picture = m_render->LoadTextureFromMemory(png.data(), png.size());
    ASSERT_NE(picture, m_render->GetDefaultTexture());
    enum CHANGE { REPEAT, PART, WHOLE };
    struct FRAME {
        CHANGE change;
        f32 shift;  // every sprite
        int moved;  // this sprite alone, by `by` (linear filtering at fractional places)
        f32 by;
        u32 tint;     // of sprite 30
        f32 spark_x;  // the particle's place
    };
    const FRAME frames[] = {
        {WHOLE, 0.3f, -1, 0, 0xFFFFFFFFu, 300},   {REPEAT, 0.3f, -1, 0, 0xFFFFFFFFu, 300},
        {PART, 0.3f, 5, 0.5f, 0xFFFFFFFFu, 300},  {REPEAT, 0.3f, 5, 0.5f, 0xFFFFFFFFu, 300},
        {PART, 0.3f, 5, 0.5f, 0x80FF8080u, 300},  {PART, 0.3f, 17, -3.25f, 0x80FF8080u, 340.5f},
        {WHOLE, 7.6f, -1, 0, 0xFFFFFFFFu, 300},   {REPEAT, 7.6f, -1, 0, 0xFFFFFFFFu, 300},
        {PART, 7.6f, 63, 1.7f, 0xFFFFFFFFu, 300},
    };
    auto draw = [&](const FRAME& f, i64& fragments) {
        m_device->BeginFragmentCount();
        EXPECT_EQ(m_render->BeginFrame(), 1);
        Quad(0, 0, 1024, 768, 0xFF203040u, KC_RS_BLEND);
        for (int k = 0; k < 96; ++k) {
            const f32 x = 40.0f + 80.0f * static_cast<f32>(k % 12) + f.shift + (k == f.moved ? f.by : 0.0f);
            const f32 y = 40.0f + 90.0f * static_cast<f32>(k / 12);
            Quad(x, y, 50, 50, k == 30 ? f.tint : 0xFFFFFFFFu, KC_RS_BLEND | KC_RS_TEXTURED | 0x20, picture);
        }
        KC_PARTICLE spark;
        spark.x = f.spark_x;
        spark.y = 700;
        spark.size = 12;
        spark.color = 0xC0FFFF00u;
        const KC_RENDER_STATE points{0x3006 | KC_RS_TEXTURED, 0};
        m_render->DrawPoints(&spark, picture, &points);
        m_render->EndFrame();
        fragments = m_device->EndFragmentCount();
        return m_device->ReadPixels(0, 0, 1024, 768);
    };
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        const u64 before = m_render->PresentedFrames();
        i64 fragments = 0, whole = 0;
        const std::vector<u32> shown = draw(frames[i], fragments);
        const u64 presented = m_render->PresentedFrames() - before;
        std::vector<u32> on_screen =
            kov_test::OnTheServer(info.info.x11.display, info.info.x11.window, 1024, 768);
        for (u32& p : on_screen) p |= 0xFF000000u;
        EXPECT_TRUE(on_screen == shown) << "the screen shows another picture than the one kept";
        m_render->ForceFill();
        const std::vector<u32> filled_whole = draw(frames[i], whole);
        EXPECT_TRUE(shown == filled_whole) << "the picture differs from the frame filled whole";
        ASSERT_GT(whole, 1024 * 768);
        switch (frames[i].change) {
            case REPEAT:
                EXPECT_EQ(presented, 0u);
                EXPECT_EQ(fragments, 0);
                break;
            case PART:
                EXPECT_EQ(presented, 1u);
                EXPECT_LT(fragments * 20, whole) << "a few quads cost as much as the frame";
                break;
            case WHOLE:
                EXPECT_EQ(presented, 1u);
                break;
        }
    }
}

// What the X server shows of the game's window against the kept picture, but for `skip`.
struct WINDOW_LOOK {
    std::vector<u32> shown;
    std::size_t unlike = 0;  // pixels unlike the kept picture outside `skip`
};

class GlWindowTest : public GlKeptPictureTest {
protected:
    void SetUp() override {
        GlKeptPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SDL_VERSION(&m_info.version);
        ASSERT_EQ(SDL_GetWindowWMInfo(m_sdl->GetSdlWindow(), &m_info), SDL_TRUE);
        ASSERT_EQ(m_info.subsystem, SDL_SYSWM_X11);
    }

    WINDOW_LOOK Look(const KC_PIXEL_BOX& skip = {}) {
        WINDOW_LOOK look;
        look.shown = kov_test::OnTheServer(m_info.info.x11.display, m_info.info.x11.window, 1024, 768);
        std::vector<u32> kept = m_device->ReadPixels(0, 0, 1024, 768);
        for (u32& p : look.shown) p |= 0xFF000000u;
        for (u32& p : kept) p |= 0xFF000000u;
        if (kept.size() != look.shown.size()) {
            look.unlike = look.shown.size();
            return look;
        }
        for (i32 y = 0; y < 768; ++y)
            for (i32 x = 0; x < 1024; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x);
                const bool skipped =
                    x >= skip.m_left && x < skip.m_right && y >= skip.m_top && y < skip.m_bottom;
                if (!skipped && look.shown[i] != kept[i]) ++look.unlike;
            }
        return look;
    }

    // Paints `box` of the window on the server itself, as another client's drawing would.
    void PaintOnTheServer(const KC_PIXEL_BOX& box, u32 rgb) {
        Display* display = m_info.info.x11.display;
        GC gc = XCreateGC(display, m_info.info.x11.window, 0, nullptr);
        XSetForeground(display, gc, rgb);
        XFillRectangle(display, m_info.info.x11.window, gc, box.m_left, box.m_top,
                       static_cast<unsigned>(box.m_right - box.m_left),
                       static_cast<unsigned>(box.m_bottom - box.m_top));
        XFreeGC(display, gc);
        XSync(display, False);
    }

    static u32 At(const WINDOW_LOOK& look, i32 x, i32 y) {
        return look.shown[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)];
    }

    SDL_SysWMinfo m_info{};
};

// Two quads apart change in one frame, together under the share past which the whole is shown:
// both reach the window in the one copy of that frame, and nothing else does (a mark painted on
// the window outside them stays).
TEST_P(GlWindowTest, AFrameChangedInTwoBoxesReachesTheWindowInOneCopy) {
    auto frame = [&](u32 tint) {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        Quad(0, 0, 1024, 768, 0xFF203040u, KC_RS_BLEND);
        Quad(60, 60, 40, 40, tint, KC_RS_BLEND);
        Quad(560, 400, 40, 40, tint, KC_RS_BLEND);
        m_render->EndFrame();
    };
    frame(0xFFFFFFFFu);
    const KC_PIXEL_BOX mark{900, 650, 940, 690};
    PaintOnTheServer(mark, 0x00FF00u);
    const u64 copies = m_device->WindowCopies();
    const u64 shown = m_render->PresentedFrames();
    frame(0xFFFF0000u);
    ASSERT_EQ(m_render->PresentedFrames(), shown + 1);
    const KC_FRAME_PLAN& plan = m_render->GetFrameRecord()->LastPlan();
    ASSERT_EQ(plan.m_boxes.size(), 2u) << "not a frame of two boxes";
    ASSERT_EQ(plan.m_show, KC_SHOW::BOXES) << "two small boxes were shown whole";
    EXPECT_EQ(m_device->WindowCopies(), copies + 1) << "the boxes of one frame reached the window apart";
    const WINDOW_LOOK look = Look(mark);
    EXPECT_EQ(look.unlike, 0u) << "the window shows another picture than the one kept";
    EXPECT_EQ(At(look, 80, 80), 0xFFFF0000u);
    EXPECT_EQ(At(look, 580, 420), 0xFFFF0000u);
    EXPECT_EQ(At(look, 920, 670), 0xFF00FF00u) << "more than the boxes reached the window";
}

// A piece goes away in a frame of fewer pieces, then comes back: the window is repainted where it
// was and where it comes, in boxes, and shows the kept picture whole each time.
TEST_P(GlWindowTest, APieceThatGoesAwayOrComesIsRepaintedWhereItWasInAFrameOfAnotherPieceCount) {
    auto frame = [&](bool with_piece) {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        Quad(0, 0, 1024, 768, 0xFF203040u, KC_RS_BLEND);
        Quad(300, 200, 60, 60, 0xFF00C0C0u, KC_RS_BLEND);
        if (with_piece) Quad(100, 100, 50, 50, 0xFFFFFFFFu, 0);  // a piece of its own state
        Quad(600, 300, 50, 50, 0xFFFFFF00u, KC_RS_BLEND);
        m_render->EndFrame();
    };
    frame(true);
    for (const bool with_piece : {false, true}) {
        SCOPED_TRACE(with_piece ? "the piece comes" : "the piece goes");
        const u64 shown = m_render->PresentedFrames();
        frame(with_piece);
        ASSERT_EQ(m_render->PresentedFrames(), shown + 1);
        ASSERT_EQ(m_render->GetFrameRecord()->LastPlan().m_show, KC_SHOW::BOXES) << "not shown in boxes";
        const WINDOW_LOOK look = Look();
        EXPECT_EQ(look.unlike, 0u) << "the window shows another picture than the one kept";
        EXPECT_EQ(At(look, 125, 125), with_piece ? 0xFFFFFFFFu : 0xFF203040u);
        EXPECT_EQ(At(look, 330, 230), 0xFF00C0C0u);
        EXPECT_EQ(At(look, 625, 325), 0xFFFFFF00u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, GlWindowTest,
                         ::testing::Values(KEPT::IN_BACK, KEPT::IN_OBJECT, KEPT::PROBE_FAILS), KeptName);

// A batch of quads and a list of point sprites spread over the picture, two of each changed far
// apart: the boxes, each given only the quads and points that reach it, hold what a whole fill of
// the same frame draws.
TEST_P(GlKeptPictureTest, ABatchChangedInTwoBoxesIsFilledAsAWholeFillWouldFillIt) {
    std::vector<KC_PARTICLE> points(48);
    const KC_RENDER_STATE sprites{0x3002, 0};  // blend, point sprites, no texture
    auto frame = [&](u32 tint) {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        Quad(0, 0, 1024, 768, 0xFF203040u, KC_RS_BLEND);
        for (int i = 0; i < 60; ++i) {
            const f32 x = 10.0f + 16.5f * static_cast<f32>(i), y = 40.0f + 11.0f * static_cast<f32>(i % 50);
            Quad(x, y, 24, 20, i == 3 || i == 57 ? tint : 0x80FFFFFFu, KC_RS_BLEND);
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            const f32 at = static_cast<f32>(i);
            points[i] = KC_PARTICLE{};
            points[i].x = 30.0f + 20.5f * at;
            points[i].y = 700.0f - 12.0f * at;
            points[i].size = 9;
            points[i].color = i == 2 || i == 45 ? tint : 0xC000FF00u;
            points[i].next = i + 1 < points.size() ? &points[i + 1] : nullptr;
        }
        m_render->DrawPoints(points.data(), nullptr, &sprites);
        m_render->EndFrame();
    };
    frame(0xFFFFFFFFu);
    frame(0xFFFF0000u);
    ASSERT_EQ(m_render->GetFrameRecord()->LastPlan().m_fill, KC_FILL::BOXES);
    ASSERT_GE(m_render->GetFrameRecord()->LastPlan().m_boxes.size(), 2u);
    const std::vector<u32> boxed = m_device->ReadPixels(0, 0, 1024, 768);
    m_render->ForceFill();
    frame(0xFFFF0000u);
    ASSERT_EQ(m_render->GetFrameRecord()->LastPlan().m_fill, KC_FILL::WHOLE);
    const std::vector<u32> whole = m_device->ReadPixels(0, 0, 1024, 768);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (boxed[i] != whole[i]) ++differ;
    EXPECT_EQ(differ, 0u) << "pixels the boxes filled otherwise than a whole fill";
    EXPECT_EQ(whole[83 * 1024 + 71] & 0xFFFFFFu, 0xFF0000u) << "quad 3 is not red";
}

// Two glows pulse in place over layers of half-clear pictures: from the third frame on, each box is
// filled from its copy of the layers that stayed, and holds what a whole fill of the frame draws.
// When a layer under a glow moves, the copies go, and come back once the layers stay again.
TEST_P(GlKeptPictureTest, BoxesPulsingInPlaceAreFilledFromTheirKeptLayersAsAWholeFillWouldFillThem) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(m_sdl->GetSdlWindow(), &info), SDL_TRUE);
    std::vector<u32> argb(16 * 16);
    for (u32 i = 0; i < argb.size(); ++i)
        argb[i] = (i % 3 == 0 ? 0x60000000u : 0xE0000000u) | (i * 0x0B0D07u & 0xFFFFFF);
    const std::vector<std::byte> png = EncodePng(16, 16, argb);
    KC_TEXTURE* picture = m_render->LoadTextureFromMemory(png.data(), png.size());
    ASSERT_NE(picture, m_render->GetDefaultTexture());
    const KC_FRAME_RECORD& record = *m_render->GetFrameRecord();
    auto frame = [&](u32 alpha, f32 layer_shift) {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        Quad(0, 0, 1024, 768, 0x80203040u, KC_RS_BLEND);  // over the clear: drawn twice, it shows
        for (int k = 0; k < 12; ++k) {  // the layers: three stacks of four, offset a little each
            const f32 d = 3.5f * static_cast<f32>(k % 4) + (k == 5 ? layer_shift : 0.0f);
            const f32 x = 100.0f + 350.0f * static_cast<f32>(k / 4) + d, y = 200.0f + d;
            Quad(x, y, 90, 100, 0xFFFFFFFFu, KC_RS_BLEND | KC_RS_TEXTURED | 0x20, picture);
        }
        for (const f32 x : {95.0f, 445.0f})  // the glows
            Quad(x, 195, 110, 120, (alpha << 24) | 0xFFEE88u, KC_RS_BLEND);
        m_render->EndFrame();
    };
    auto same_as_whole = [&](u32 alpha, f32 layer_shift) {
        const std::vector<u32> kept = m_device->ReadPixels(0, 0, 1024, 768);
        std::vector<u32> on_screen =
            kov_test::OnTheServer(info.info.x11.display, info.info.x11.window, 1024, 768);
        std::size_t off_screen = 0;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if ((on_screen[i] & 0xFFFFFFu) != (kept[i] & 0xFFFFFFu)) ++off_screen;
        EXPECT_EQ(off_screen, 0u) << "the window shows another picture than the one kept";
        m_render->ForceFill();
        frame(alpha, layer_shift);
        EXPECT_EQ(record.LastPlan().m_fill, KC_FILL::WHOLE);
        const std::vector<u32> whole = m_device->ReadPixels(0, 0, 1024, 768);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < whole.size(); ++i)
            if (kept[i] != whole[i]) ++differ;
        EXPECT_EQ(differ, 0u) << "pixels the boxes filled otherwise than a whole fill";
    };
    const u32 pulse[] = {0x20, 0x50, 0x80, 0xB0, 0x70, 0x30};
    auto pulses = [&](std::size_t count, f32 shift) {
        m_render->ForceFill();
        for (std::size_t i = 0; i < count; ++i) {
            frame(pulse[i], shift);
            if (i == 0) continue;  // filled whole
            ASSERT_EQ(record.LastPlan().m_fill, KC_FILL::BOXES) << i;
            ASSERT_EQ(record.LastPlan().m_boxes.size(), 2u) << i;
            // Filled where it was the frame before, a box is kept; from then on filled from its copy.
            EXPECT_EQ(record.LastRestoredBoxes(), i >= 3 ? 2u : 0u) << i;
        }
    };
    for (const f32 shift : {0.0f, 6.25f}) {
        SCOPED_TRACE(shift);
        pulses(std::size(pulse), shift);
        same_as_whole(pulse[std::size(pulse) - 1], shift);
    }
    // A layer under the second glow moves in a frame of boxes: the copies no longer hold.
    pulses(4, 0.0f);
    frame(pulse[4], 6.25f);
    ASSERT_EQ(record.LastPlan().m_fill, KC_FILL::BOXES);
    EXPECT_EQ(record.LastRestoredBoxes(), 0u);
    same_as_whole(pulse[4], 6.25f);
}

TEST_F(GlRenderTest, APointSpriteOfSizeEightCoversAboutEightByEightPixels) {
    KC_PARTICLE p;
    p.x = 200;
    p.y = 100;
    p.size = 8;
    p.color = 0xFFFFFFFFu;
    const KC_RENDER_STATE key{0x3002, 0};  // blend, point sprites, no texture
    const std::vector<u32> pixels = Frame(180, 80, 40, 40, [&] { m_render->DrawPoints(&p, nullptr, &key); });
    int lit = 0, min_x = 99, max_x = -1, min_y = 99, max_y = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (pixels[static_cast<std::size_t>(y * 40 + x)] == kClear) continue;
            ++lit;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    }
    EXPECT_GE(lit, 49);
    EXPECT_LE(lit, 81);
    EXPECT_NEAR((min_x + max_x) / 2.0 + 180, 200, 1.5);
    EXPECT_NEAR((min_y + max_y) / 2.0 + 80, 100, 1.5);
}

TEST_F(GlRenderTest, PicturesThatDoNotDecodeGiveTheInvisibleDefaultTexture) {
    std::vector<std::byte> broken = EncodePng(4, 4, std::vector<u32>(16, 0xFF00FF00u));
    broken.resize(broken.size() - 30);  // cut inside the picture data
    KC_TEXTURE* t = m_render->LoadTextureFromMemory(broken.data(), broken.size());
    ASSERT_EQ(t, m_render->GetDefaultTexture());
    const std::vector<u32> pixels =
        Frame(0, 0, 32, 32, [&] { Quad(0, 0, 32, 32, 0xFFFFFFFFu, KC_RS_BLEND | KC_RS_TEXTURED, t); });
    for (u32 p : pixels) ASSERT_EQ(p, kClear);
}

TEST_P(GlKeptPictureTest, FullScreenOnAWideDesktopLetterboxesAndDrawsOutsideIntoTheBars) {
    i32 desktop_w = 0, desktop_h = 0;
    m_sdl->GetDesktopSize(desktop_w, desktop_h);
    if (desktop_w != 1920 || desktop_h != 1080) GTEST_SKIP() << "needs a 1920 x 1080 screen";
    // Straight to the native window: holding the pointer inside the picture would fight other
    // tests' windows for the one pointer of the shared X server (the window's own tests cover it).
    m_sdl->SetFullScreen(1024, 768, true);
    m_render->SetDisplayMode(1024, 768, true, true);
    i32 w = 0, h = 0;
    for (int i = 0; i < 400 && (w != 1920 || h != 1080); ++i) {
        if (i % 100 == 99) {  // without a window manager another window's arrival can undo it: ask again
            m_sdl->SetWindowed(1024, 768);
            m_sdl->SetFullScreen(1024, 768, true);
        }
        m_window->PumpMessages();
        SDL_Delay(10);
        m_device->GetDrawableSize(w, h);
    }
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
    const std::vector<u32> pixels = Frame(0, 0, 1920, 1080, [&] {
        Quad(-100, 300, 40, 40, 0xFFFF0000u, KC_RS_BLEND);  // left of the logical screen
        Quad(500, 370, 24, 24, 0xFF00FF00u, KC_RS_BLEND);   // around its centre
    });
    // Logical x maps to 240 + 1.40625 x, y to 1.40625 y.
    EXPECT_EQ(pixels[450 * 1920 + 127], 0xFF0000u);
    EXPECT_EQ(pixels[537 * 1920 + 960], 0x00FF00u);
    EXPECT_EQ(pixels[450 * 1920 + 60], kClear);
    // The back buffer of the new size was probed as well, through the change of size.
    EXPECT_EQ(m_device->PictureInBack(), GetParam() == KEPT::IN_BACK);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(m_sdl->GetSdlWindow(), &info), SDL_TRUE);
    std::vector<u32> on_screen =
        kov_test::OnTheServer(info.info.x11.display, info.info.x11.window, 1920, 1080);
    EXPECT_TRUE(on_screen == pixels) << "the window shows another picture than the one kept";
    m_sdl->SetWindowed(1024, 768);
    m_render->SetDisplayMode(1024, 768, false, true);
}

// What the X server shows of the test's window, as the kept picture's 0xAARRGGBB.
std::vector<u32> OnScreen(KC_SDL_WINDOW* sdl, i32 width, i32 height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl->GetSdlWindow(), &info) != SDL_TRUE) return {};
    std::vector<u32> pixels =
        kov_test::OnTheServer(info.info.x11.display, info.info.x11.window, width, height);
    for (u32& p : pixels) p |= 0xFF000000u;
    return pixels;
}

// Each reset probes the back buffer anew: a probe that fails puts the picture in a framebuffer
// object, one that passes in the back buffer again. The probe's colours never stay on the window:
// the frame after a reset reaches it whole, though it draws what the frame before the reset drew.
TEST_F(GlRenderTest, EachResetProbesTheBackBufferAgainAndTheFrameAfterItReachesTheWindowWhole) {
    auto frame = [&] {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        Quad(0, 0, 1024, 768, 0xFF203040u, KC_RS_BLEND);
        Quad(300, 200, 80, 60, 0xFFFF8000u, KC_RS_BLEND);
        m_render->EndFrame();
    };
    frame();
    bool desktop = true;  // a new mode, for a reset, that draws as the last one did
    for (const bool spoiled : {true, false, true}) {
        SCOPED_TRACE(spoiled ? "the probe fails" : "the probe passes");
        m_device->SpoilBackBufferProbe(spoiled);
        desktop = !desktop;
        m_render->SetDisplayMode(1024, 768, false, desktop);
        EXPECT_EQ(m_device->PictureInBack(), !spoiled);
        EXPECT_TRUE(m_device->KeepsPicture());
        frame();
        const std::vector<u32> on_screen = OnScreen(m_sdl, 1024, 768);
        ASSERT_EQ(on_screen.size(), 1024u * 768u);
        EXPECT_TRUE(on_screen == m_device->ReadPixels(0, 0, 1024, 768))
            << "the window shows another picture than the one kept";
        EXPECT_EQ(on_screen[230 * 1024 + 340], 0xFFFF8000u);
        EXPECT_EQ(on_screen[767 * 1024 + 1023], 0xFF203040u);
    }
}

// A scene the device cannot begin gives no frame: BeginFrame answers 0, and the loop neither counts
// the frame nor hands it to the draw hook, and nothing reaches the window. The frame is not left
// open: once the scene begins again, the next pass draws.
TEST_F(GlRenderTest, ASceneThatCannotBeginIsNeitherCountedNorDrawnNorShown) {
    g_engine = &KC_ENGINE::Get();
    KC_ENGINE& engine = *g_engine;
    const i32 draw_rate = engine.m_draw_rate;
    engine.m_draw_rate = 0;
    g_render = m_render.get();
    static int s_draws = 0;
    s_draws = 0;
    // Each frame drawn differs from the last, so that each is shown.
    g_on_draw = NewCallback([](uintptr_t) {
        const u32 color = 0xFF000000u | static_cast<u32>(++s_draws) * 0x402010u;
        const KC_VERTEX v[4] = {{100, 100, 0, 0, 0, 0, color, 0, 0},
                                {200, 100, 0, 0, 0, 0, color, 1, 0},
                                {200, 200, 0, 0, 0, 0, color, 1, 1},
                                {100, 200, 0, 0, 0, 0, color, 0, 1}};
        const u16 indices[6] = {0, 1, 2, 0, 2, 3};
        const KC_RENDER_STATE key{KC_RS_BLEND | kTriangles, 0};
        g_render->DrawTriangles(v, nullptr, &key, 4, indices, 6);
        return 1;
    });
    int draws = 0;
    for (const bool refused : {false, true, true, false}) {
        SCOPED_TRACE(refused ? "refused" : "begun");
        m_device->RefuseScenes(refused);
        if (refused) {
            EXPECT_EQ(m_render->BeginFrame(), 0);
        }
        const i32 frames = engine.m_frame_count;
        const u64 copies = m_device->WindowCopies();
        const u64 presented = m_render->PresentedFrames();
        DrawStep();
        const int drawn = refused ? 0 : 1;
        draws += drawn;
        EXPECT_EQ(s_draws, draws) << "the draw hook";
        EXPECT_EQ(engine.m_frame_count, frames + drawn) << "the frame count";
        EXPECT_EQ(m_device->WindowCopies(), copies + static_cast<u64>(drawn)) << "copies to the window";
        EXPECT_EQ(m_render->PresentedFrames(), presented + static_cast<u64>(drawn));
    }
    g_on_draw = nullptr;
    g_render = nullptr;
    engine.m_draw_rate = draw_rate;
}

INSTANTIATE_TEST_SUITE_P(Kept, GlKeptPictureTest,
                         ::testing::Values(KEPT::IN_BACK, KEPT::IN_OBJECT, KEPT::PROBE_FAILS), KeptName);

}  // namespace
