// The frame record over a recording device that keeps its picture: which frames reach the device,
// filled whole or in which boxes, and shown whole or in boxes.
#include <kov/frame_record.h>
#include <kov/render.h>
#include <kov/window.h>
#include <kov_testing/recording_device.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace KOV;

namespace {

constexpr u32 kFlags = 0x2002 | 0x8000;  // blend, triangles, screen camera: logical pixels

class FrameRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<KC_RECORDING_DEVICE>();
        m_device = device.get();
        m_device->m_keeps_picture = true;
        ASSERT_EQ(m_render.Init(std::move(device), 0.1f, 0.0f), 1);
        m_render.SetDisplayMode(1024, 768, false, false);
        g_render = &m_render;
    }
    void TearDown() override { g_render = nullptr; }

    void Quad(f32 x, f32 y, f32 w, f32 h, u32 color) {
        const KC_VERTEX v[4] = {{x, y, 0, 0, 0, 0, color, 0, 0},
                                {x + w, y, 0, 0, 0, 0, color, 1, 0},
                                {x + w, y + h, 0, 0, 0, 0, color, 1, 1},
                                {x, y + h, 0, 0, 0, 0, color, 0, 1}};
        const u16 indices[6] = {0, 1, 2, 0, 2, 3};
        const KC_RENDER_STATE key{kFlags, 0};
        m_render.DrawTriangles(v, nullptr, &key, 4, indices, 6);
    }

    // One frame of a row of quads, the one at `moved` shifted by `shift` pixels; what reached the
    // device is left in its record.
    void Frame(int moved = -1, f32 shift = 0) {
        m_device->ForgetCalls();
        ASSERT_EQ(m_render.BeginFrame(), 1);
        for (int i = 0; i < 20; ++i)
            Quad(20.0f + 48.0f * static_cast<f32>(i) + (i == moved ? shift : 0.0f), 300, 32, 32, 0xFF808080u);
        m_render.EndFrame();
    }

    std::size_t Presents() const { return m_device->Count(KC_DEVICE_CALL::PRESENT); }
    // The boxes the last frame was shown in; none means it was shown whole.
    std::vector<KC_PIXEL_BOX> Boxes() const {
        const auto presents = m_device->Calls(KC_DEVICE_CALL::PRESENT);
        return presents.empty() ? std::vector<KC_PIXEL_BOX>{} : presents.back()->m_boxes;
    }
    // The boxes the last frame was filled in, each once; none means filled whole or not at all.
    std::vector<KC_PIXEL_BOX> FillBoxes() const {
        std::vector<KC_PIXEL_BOX> boxes;
        for (const KC_RECORDED_CALL* c : m_device->Calls(KC_DEVICE_CALL::SET_FILL_BOX))
            if (c->m_on && std::find(boxes.begin(), boxes.end(), c->m_box) == boxes.end())
                boxes.push_back(c->m_box);
        return boxes;
    }

    KC_RENDER m_render;
    KC_RECORDING_DEVICE* m_device = nullptr;
};

// Whether `box` holds the logical rectangle with a pixel to spare, and hardly more (the projection's
// aspect of (w+1)/(h+1) shifts an edge by up to a third of a pixel).
::testing::AssertionResult Around(const KC_PIXEL_BOX& pixels, f32 left, f32 top, f32 right, f32 bottom) {
    struct {
        f32 m_left, m_top, m_right, m_bottom;
    } const box{static_cast<f32>(pixels.m_left), static_cast<f32>(pixels.m_top),
                static_cast<f32>(pixels.m_right), static_cast<f32>(pixels.m_bottom)};
    const bool holds = box.m_left <= left - 1 && box.m_top <= top - 1 && box.m_right >= right + 1 &&
                       box.m_bottom >= bottom + 1;
    const bool tight = box.m_left >= left - 3 && box.m_top >= top - 3 && box.m_right <= right + 3 &&
                       box.m_bottom <= bottom + 3;
    if (holds && tight) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "box " << box.m_left << "," << box.m_top << " .. " << box.m_right << "," << box.m_bottom;
}

TEST_F(FrameRecordTest, AnEqualFrameIsNotSentAndAMovedQuadIsFilledWhereItWasAndIs) {
    Frame();
    EXPECT_EQ(Presents(), 1u);
    Frame();
    EXPECT_EQ(Presents(), 0u);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED), 0u);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::CLEAR), 0u);

    Frame(5, 10.5f);
    ASSERT_EQ(Presents(), 1u);
    const std::vector<KC_PIXEL_BOX> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << "the old and the new place overlap: one box";
    // Quad 5 stood at x 260..292 and stands at 270.5..302.5, y 300..332.
    EXPECT_TRUE(Around(boxes[0], 260, 300, 302.5f, 332));
    EXPECT_EQ(FillBoxes(), boxes) << "filled where it is shown";
    EXPECT_EQ(m_render.PresentedFrames(), 2u);
    // Of the row's one batch the box gets only the quad that reaches it.
    const auto draws = m_device->Calls(KC_DEVICE_CALL::DRAW_INDEXED);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->m_indices.size(), 6u);
    EXPECT_EQ(draws[0]->m_value, 2u) << "primitives";
}

TEST_F(FrameRecordTest, AQuadThatComesOrGoesIsFilledAloneAndAFrameChangedWholeIsFilledWhole) {
    Frame();
    m_device->ForgetCalls();
    ASSERT_EQ(m_render.BeginFrame(), 1);
    for (int i = 0; i < 20; ++i) Quad(20.0f + 48.0f * static_cast<f32>(i), 300, 32, 32, 0xFF808080u);
    Quad(500, 500, 20, 20, 0xFFFF0000u);  // one more, over the rest
    m_render.EndFrame();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Around(Boxes()[0], 500, 500, 520, 520));

    m_device->ForgetCalls();
    ASSERT_EQ(m_render.BeginFrame(), 1);
    Quad(0, 0, 1024, 768, 0xFF000080u);
    m_render.EndFrame();
    EXPECT_EQ(Presents(), 1u);
    EXPECT_TRUE(Boxes().empty()) << "a change of most of the picture is filled whole";
}

// Each reason that changes the picture, or the screen's hold of it, without changing the calls.
TEST_F(FrameRecordTest, EveryReasonOutsideTheCallsForcesTheNextFrameOut) {
    struct REASON {
        const char* name;
        std::function<void(KC_RENDER&, KC_RECORDING_DEVICE&)> apply;
        bool whole;  // the picture is filled anew, not only presented again
        int frames = 1;  // frames forced out, filled (or shown) whole
    };
    const REASON reasons[] = {
        {"a device reset", [](KC_RENDER& r, KC_RECORDING_DEVICE&) { r.Restore(); }, true},
        {"a device lost for a while",
         [](KC_RENDER& r, KC_RECORDING_DEVICE& d) {
             d.m_status = KC_DEVICE_STATUS::LOST;
             EXPECT_EQ(r.BeginFrame(), -1);
             d.m_status = KC_DEVICE_STATUS::OK;
         },
         true},
        {"the drawable's new size, of the same shape (the same calls)",
         [](KC_RENDER& r, KC_RECORDING_DEVICE& d) {
             d.m_display_width = 2048;
             d.m_display_height = 1536;
             r.ResizeBackBuffer();
         },
         true},
        {"a kept picture the device lost",
         [](KC_RENDER&, KC_RECORDING_DEVICE& d) { d.m_picture_intact = false; }, true},
        {"a switch between full screen and window",
         [](KC_RENDER&, KC_RECORDING_DEVICE&) {
             KC_WINDOW window(nullptr);
             window.SetMode(1024, 768, true, false);
         },
         true},
        {"a texture freed, whose address another may take",
         [](KC_RENDER& r, KC_RECORDING_DEVICE&) {
             const std::vector<std::byte> bytes = MakeFakeImage(4, 4);
             EXPECT_EQ(r.ReleaseTexture(r.LoadTextureFromMemory(bytes.data(), bytes.size())), 1);
         },
         true},
        {"an expose or a window manager's repaint",
         [](KC_RENDER&, KC_RECORDING_DEVICE&) {
             KC_WINDOW window(nullptr);
             window.HandleEvent(KC_WINDOW_EVENT{KC_WINDOW_EVENT_KIND::EXPOSED});
         },
         false},
        // The window may take a frame or two to hold a picture of the new size: three frames.
        {"a size changed by another client: in doubt for a few frames",
         [](KC_RENDER&, KC_RECORDING_DEVICE&) {
             KC_WINDOW window(nullptr);
             window.HandleEvent(KC_WINDOW_EVENT{KC_WINDOW_EVENT_KIND::RESIZED});
         },
         true, 3},
    };
    for (const REASON& reason : reasons) {
        SCOPED_TRACE(reason.name);
        Frame();
        Frame();
        ASSERT_EQ(Presents(), 0u);
        reason.apply(m_render, *m_device);
        for (int i = 0; i < reason.frames; ++i) {
            Frame();
            EXPECT_EQ(Presents(), 1u) << "frame " << i << " was not forced out";
            EXPECT_TRUE(Boxes().empty()) << "frame " << i << " was not shown whole";
            EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED) > 0, reason.whole);
            m_device->m_picture_intact = true;
        }
        Frame();
        EXPECT_EQ(Presents(), 0u) << "the force outlived the frames it was for";
    }
}

// The window exposed while quads change elsewhere: the changed boxes are filled, and the whole
// picture is shown, since the window lost the rest of it.
TEST_F(FrameRecordTest, AnExposedWindowIsShownWholeThoughTheFrameChangedInABox) {
    Frame();
    KC_WINDOW window(nullptr);
    window.HandleEvent(KC_WINDOW_EVENT{KC_WINDOW_EVENT_KIND::EXPOSED});
    Frame(5, 10.5f);
    ASSERT_EQ(Presents(), 1u);
    EXPECT_TRUE(Boxes().empty()) << "shown in boxes: the window keeps another window's picture";
    EXPECT_EQ(FillBoxes().size(), 1u) << "filled whole: the change was one box";
    Frame(5, 21.0f);
    EXPECT_EQ(Boxes().size(), 1u) << "the expose outlived the frame that showed it";
}

// A force stands until a frame has shown it: a frame whose scene the device could not begin, at the
// frame's start (no frame then) or at its fill, shows nothing.
TEST_F(FrameRecordTest, AForceOutlivesAFrameThatCouldNotBeShown) {
    for (const bool at_the_start : {true, false}) {
        SCOPED_TRACE(at_the_start ? "no scene at the start" : "no scene at the fill");
        Frame();
        KC_WINDOW window(nullptr);
        window.HandleEvent(KC_WINDOW_EVENT{KC_WINDOW_EVENT_KIND::EXPOSED});
        m_device->ForgetCalls();
        m_device->m_fail_begin_scene = at_the_start;
        if (at_the_start) {
            EXPECT_EQ(m_render.BeginFrame(), 0);
        } else {
            ASSERT_EQ(m_render.BeginFrame(), 1);
            Quad(260, 300, 32, 32, 0xFF808080u);
            m_device->m_fail_begin_scene = true;
            m_render.EndFrame();
        }
        EXPECT_EQ(Presents(), 0u);
        m_device->m_fail_begin_scene = false;
        Frame(5, 10.5f);
        ASSERT_EQ(Presents(), 1u);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED) > 0, true)
            << "the failed frame's fill was lost";
    }
}

// A texture freed inside the frame that drew it is freed after that frame's fill; another texture
// made at its address and drawn the same way is filled and shown.
TEST_F(FrameRecordTest, ATextureFreedInsideTheFrameThatDrewItForcesTheNextFill) {
    const std::vector<std::byte> bytes = MakeFakeImage(4, 4);
    const KC_RENDER_STATE key{kFlags | KC_RS_TEXTURED, 0};
    const KC_VERTEX v[4] = {{100, 100, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0},
                            {140, 100, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 0},
                            {140, 140, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 1},
                            {100, 140, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 1}};
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    KC_TEXTURE* texture = m_render.LoadTextureFromMemory(bytes.data(), bytes.size());
    auto frame = [&](bool free_inside, f32 shift = 0) {
        KC_VERTEX moved[4] = {v[0], v[1], v[2], v[3]};
        for (KC_VERTEX& corner : moved) corner.x += shift;
        m_device->ForgetCalls();
        ASSERT_EQ(m_render.BeginFrame(), 1);
        m_render.DrawTriangles(moved, texture, &key, 4, indices, 6);
        m_render.Flush();
        if (free_inside) {
            EXPECT_EQ(m_render.ReleaseTexture(texture), 1);
        }
        m_render.EndFrame();
    };
    frame(false);
    frame(true, 8);  // moved, so that it is filled
    const auto calls = m_device->CallsExcept({});
    const auto draw = std::find_if(calls.begin(), calls.end(), [](const KC_RECORDED_CALL* c) {
        return c->m_call == KC_DEVICE_CALL::DRAW_INDEXED;
    });
    const auto freed = std::find_if(calls.begin(), calls.end(), [](const KC_RECORDED_CALL* c) {
        return c->m_call == KC_DEVICE_CALL::RELEASE_TEXTURE;
    });
    ASSERT_NE(freed, calls.end());
    EXPECT_LT(draw, freed) << "freed before the frame that drew it was filled";
    texture = m_render.LoadTextureFromMemory(bytes.data(), bytes.size());
    frame(false, 8);
    EXPECT_EQ(Presents(), 1u) << "an equal-looking frame over a new texture was not shown";
    EXPECT_GT(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED), 0u);
    EXPECT_TRUE(Boxes().empty());
}

// A read of the picture inside a frame sees what the frame has drawn so far: the picture is filled
// whole up to there, and each read after it adds only the draws since; the frame's end sends the
// rest and shows it whole. Each draw reaches the device once, after the one clear.
TEST_F(FrameRecordTest, AReadInsideAFrameFillsTheFrameSoFarAndTheEndTheRest) {
    Frame();
    m_device->ForgetCalls();
    ASSERT_EQ(m_render.BeginFrame(), 1);
    Quad(10, 10, 10, 10, 0xFFFF0000u);
    m_render.Flush();
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED), 0u);
    m_device->FillPending();
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::CLEAR), 1u);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED), 1u);
    Quad(40, 10, 10, 10, 0xFF00FF00u);
    m_render.Flush();
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED), 1u) << "a draw after the read went on its own";
    m_device->FillPending();
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED), 2u)
        << "the second read missed the draw since the first";
    Quad(70, 10, 10, 10, 0xFF0000FFu);
    m_render.EndFrame();
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::CLEAR), 1u);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::SET_FILL_BOX), 1u) << "the fill was not whole";
    const auto draws = m_device->Calls(KC_DEVICE_CALL::DRAW_INDEXED);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->m_vertices[0].color, 0xFFFF0000u);
    EXPECT_EQ(draws[1]->m_vertices[0].color, 0xFF00FF00u);
    EXPECT_EQ(draws[2]->m_vertices[0].color, 0xFF0000FFu);
    EXPECT_EQ(Presents(), 1u);
    EXPECT_TRUE(Boxes().empty());
    Frame();
    EXPECT_EQ(Presents(), 1u) << "the frame after the read was not shown";
}

// A quad drawn between frames belongs to the next frame: it is filled and shown with it, in its
// place before the frame's own draws, and is gone again from the frame after.
TEST_F(FrameRecordTest, AQuadDrawnBetweenFramesIsFilledAndShownWithTheNextFrameOnly) {
    Frame();
    Frame();
    ASSERT_EQ(Presents(), 0u);
    m_device->ForgetCalls();
    Quad(500, 500, 20, 20, 0xFFFF0000u);
    m_render.Flush();
    EXPECT_EQ(m_device->CallsExcept({}).size(), 0u) << "sent before its frame";
    Frame();
    ASSERT_EQ(Presents(), 1u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Around(Boxes()[0], 500, 500, 520, 520));
    const auto draws = m_device->Calls(KC_DEVICE_CALL::DRAW_INDEXED);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0]->m_vertices[0].color, 0xFFFF0000u) << "not first in its frame";
    Frame();
    ASSERT_EQ(Presents(), 1u) << "the quad outlived its frame unseen";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Around(Boxes()[0], 500, 500, 520, 520));
}

// A box filled in the same place two frames running is kept as the draws both frames share leave
// it, and filled from that copy later. What the copy sets on the device on its own (it tells) is
// sent again before the next draw, and nothing else.
TEST_F(FrameRecordTest, AfterACopyOfABoxTheFeedSendsAgainWhatTheCopyChanged) {
    using C = KC_DEVICE_CALL;
    struct Case {
        const char* name;
        u32 changes;
        std::vector<C> copied;  // sent for the copy, before the draw after it
    };
    const Case cases[] = {
        {"a copy that changes nothing", 0, {}},
        {"a copy that sets blending and unbinds",
         StatePart(KC_DEVICE_STATE::ALPHA_BLEND) | KC_PART_TEXTURE,
         {C::SET_STATE, C::SET_TEXTURE}},
        {"a copy that sets the matrices and the clip",
         KC_PART_WORLD | KC_PART_VIEW | KC_PART_PROJECTION | KC_PART_CLIP,
         {C::SET_TRANSFORM, C::SET_TRANSFORM, C::SET_TRANSFORM, C::SET_CLIP}},
    };
    m_device->m_copies_boxes = true;
    const KC_RENDER_STATE under{kFlags, 0};
    const KC_RENDER_STATE over{kFlags | KC_RS_ADDITIVE, 0};
    // A backdrop of its own batch, then a pulsing quad over it under another key.
    auto pulse = [&](u32 color) {
        m_device->ForgetCalls();
        ASSERT_EQ(m_render.BeginFrame(), 1);
        const KC_VERTEX back[4] = {{0, 0, 0, 0, 0, 0, 0xFF202020u, 0, 0},
                                   {1024, 0, 0, 0, 0, 0, 0xFF202020u, 1, 0},
                                   {1024, 768, 0, 0, 0, 0, 0xFF202020u, 1, 1},
                                   {0, 768, 0, 0, 0, 0, 0xFF202020u, 0, 1}};
        const KC_VERTEX glow[4] = {{300, 300, 0, 0, 0, 0, color, 0, 0},
                                   {340, 300, 0, 0, 0, 0, color, 1, 0},
                                   {340, 340, 0, 0, 0, 0, color, 1, 1},
                                   {300, 340, 0, 0, 0, 0, color, 0, 1}};
        const u16 indices[6] = {0, 1, 2, 0, 2, 3};
        m_render.DrawTriangles(back, nullptr, &under, 4, indices, 6);
        m_render.DrawTriangles(glow, nullptr, &over, 4, indices, 6);
        m_render.EndFrame();
    };
    // The calls between a copy of the box and the draw after it, the states the glow's own
    // additive blending left out.
    auto after_copy = [&](KC_DEVICE_CALL copy) {
        std::vector<KC_DEVICE_CALL> calls;
        bool copied = false;
        for (const KC_RECORDED_CALL* c : m_device->CallsExcept({KC_DEVICE_CALL::SET_FILL_BOX})) {
            if (c->m_call == KC_DEVICE_CALL::DRAW_INDEXED && copied) break;
            const bool additive = c->m_call == C::SET_STATE && c->m_state == KC_DEVICE_STATE::ADDITIVE;
            if (copied && !additive) calls.push_back(c->m_call);
            copied = copied || c->m_call == copy;
        }
        EXPECT_TRUE(copied) << "no copy was made";
        return calls;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device->m_copy_changes = c.changes;
        m_render.Restore();  // nothing kept from the case before
        pulse(0xFF808080u);
        pulse(0xFFA0A0A0u);
        pulse(0xFF808080u);  // filled where the last frame was: kept after the backdrop
        EXPECT_EQ(after_copy(C::SAVE_BOX), c.copied);
        pulse(0xFFA0A0A0u);  // filled from the copy
        EXPECT_EQ(m_render.GetFrameRecord()->LastRestoredBoxes(), 1u);
        EXPECT_EQ(after_copy(C::RESTORE_BOX), c.copied);
    }
}

}  // namespace
