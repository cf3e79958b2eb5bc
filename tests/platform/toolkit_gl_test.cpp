// Buttons and bitmap text through the real OpenGL device in a real SDL window (under Xvfb):
// the frame a button shows and where a glyph lands are read back from the picture.
#include "platform/open_window.h"
#include "platform/resident_libraries.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/render.h>
#include <kov/sprite.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_window.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace KOV;

namespace {

constexpr u32 kClear = 0x444444;

class ToolkitGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
        KC_SDL_WINDOW* sdl = nullptr;
        m_window = kov_test::OpenWindow("toolkit test", sdl);
        ASSERT_TRUE(m_window->m_open);
        auto device = std::make_unique<KC_GL_DEVICE>(sdl);
        device->SetSwapInterval(0);
        m_device = device.get();
        m_render = std::make_unique<KC_RENDER>();
        ASSERT_EQ(m_render->Init(std::move(device), 0.1f, 0.0f), 1);
        kov_test::KeepLoadedLibrariesResident();
        m_render->SetDisplayMode(1024, 768, false, false);
        g_render = m_render.get();
        g_input = &m_input;
    }
    void TearDown() override {
        g_render = nullptr;
        g_input = nullptr;
        if (m_device != nullptr) {
            EXPECT_EQ(m_device->ErrorCount(), 0u);
        }
        m_render.reset();
    }

    // A picture of w x h pixels (0xAARRGGBB, rows from the top) made into a texture through PNG.
    KC_TEXTURE* Picture(int w, int h, const std::vector<u32>& argb) {
        std::vector<unsigned char> rgba;
        for (u32 p : argb)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                     static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
        std::vector<unsigned char> png;
        stbi_write_png_to_func(
            [](void* out, void* data, int size) {
                auto* bytes = static_cast<std::vector<unsigned char>*>(out);
                bytes->insert(bytes->end(), static_cast<unsigned char*>(data),
                              static_cast<unsigned char*>(data) + size);
            },
            &png, w, h, 4, rgba.data(), w * 4);
        return m_render->LoadTextureFromMemory(png.data(), png.size());
    }

    // Draws inside one frame and reads one pixel of the picture back, without alpha.
    template <typename DRAW>
    u32 PixelAfter(i32 x, i32 y, DRAW draw) {
        EXPECT_EQ(m_render->BeginFrame(), 1);
        draw();
        m_render->Flush();
        const u32 pixel = m_device->ReadPixels(x, y, 1, 1)[0] & 0xFFFFFF;
        m_render->EndFrame();
        return pixel;
    }

    std::unique_ptr<KC_WINDOW> m_window;
    KC_GL_DEVICE* m_device = nullptr;
    std::unique_ptr<KC_RENDER> m_render;
    KC_INPUT m_input;
};

TEST_F(ToolkitGlTest, ButtonShowsTheFrameOfItsStateOnScreen) {
    const u32 colours[5] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};
    std::vector<u32> strip;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 50; ++x) strip.push_back(colours[x / 10]);
    }
    KC_BUTTON button(Picture(50, 10, strip), nullptr, HIT_RECT, 0, 0);
    button.SetPosition(200, 100);
    auto draw = [&] { button.m_sprite->DrawLocal(); };
    EXPECT_EQ(PixelAfter(200, 100, draw), 0xFF0000u);

    m_input.m_mouse_x = 200;
    m_input.m_mouse_y = 100;
    EXPECT_EQ(button.Update(), 1);
    button.Update();  // the hover frame shows from the update after the mouse came
    EXPECT_EQ(PixelAfter(200, 100, draw), 0x00FF00u);
    m_input.m_keys[1] = 1;
    button.Update();
    m_input.m_keys[1] = 2;
    button.Update();
    EXPECT_EQ(PixelAfter(200, 100, draw), 0x0000FFu);
    button.SetDisabled();
    EXPECT_EQ(PixelAfter(200, 100, draw), 0x00FFFFu);
    EXPECT_EQ(PixelAfter(190, 100, draw), kClear);  // the quad is one frame, 10 pixels wide
}

TEST_F(ToolkitGlTest, GlyphsLandWhereTheLayoutPutsThem) {
    // A 16 x 8 page: the letter is a white block on the left, the blank (the lowest code, so the
    // pivot is (4, 4)) is transparent on the right.
    std::vector<u32> page;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) page.push_back(x < 8 ? 0xFFFFFFFFu : 0x00000000u);
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<font><common lineHeight="8"/><chars count="2">
        <char id="32" x="8" y="0" width="8" height="8"/><char id="65" x="0" y="0" width="8" height="8"/>
        </chars></font>)"));
    KC_FONT font(doc.child("font"), Picture(16, 8, page));

    auto left = [&] { font.DrawTextW(100, 100, L"A A"); };
    EXPECT_EQ(PixelAfter(100, 100, left), 0xFFFFFFu);
    EXPECT_EQ(PixelAfter(108, 100, left), kClear);
    EXPECT_EQ(PixelAfter(116, 100, left), 0xFFFFFFu);
    EXPECT_EQ(PixelAfter(100, 92, left), kClear);

    font.m_alignment = ALIGN_TOP;  // 24 wide: 12 to the left; half a line down
    auto centred = [&] { font.DrawTextW(100, 100, L"A A"); };
    EXPECT_EQ(PixelAfter(88, 104, centred), 0xFFFFFFu);
    EXPECT_EQ(PixelAfter(104, 104, centred), 0xFFFFFFu);
    EXPECT_EQ(PixelAfter(96, 104, centred), kClear);
}

}  // namespace
