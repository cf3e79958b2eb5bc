/*
 * Drives the renderer against a recording device and reads back the calls it received. Draws
 * gather in a batch until the key, the texture or the space runs out, and go to the device inside
 * a frame together with the states they need. Most tests share a fixture that owns one renderer,
 * forget the earlier calls, run a frame and then compare counts, order or contents. Forgetting
 * clears the record but not the states the device holds, so what an earlier draw set still decides
 * what a later one has to send.
 */
#include <kov/render.h>
#include <kov_testing/recording_device.h>
#include <kov_testing/testing_platform.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace KOV;

namespace {

using V = std::vector<std::string>;

// Tests make their other keys from this one by adding or clearing single bits, so a difference in
// the calls can be put down to that bit.
constexpr u32 kSpriteFlags = 0x2432;    // blend, anisotropic, textured, triangles, camera A
constexpr u32 kParticleFlags = 0x3416;  // blend, additive, point filter, textured, point sprites

// One quad of the toolkit's shape: four corners, two triangles.
struct QUAD {
    KC_VERTEX m_vertices[4];
    u16 m_indices[6] = {0, 1, 2, 0, 2, 3};
};

// The corners run from the top left through the top right and bottom right to the bottom left,
// which makes 0-2 the diagonal the two triangles share. Texture coordinates stay 0; a test that
// needs them fills them in afterwards.
QUAD MakeQuad(f32 x, f32 y, f32 w, f32 h, u32 color = 0xFFFFFFFF) {
    QUAD q{};
    const f32 xs[4] = {x, x + w, x + w, x};
    const f32 ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) q.m_vertices[i] = KC_VERTEX{xs[i], ys[i], 0, 0, 0, 0, color, 0, 0};
    return q;
}

class RenderTest : public ::testing::Test {
protected:
    // Ownership of the device passes to the renderer, so its address is taken before the move.
    // Calls made during Init are dropped so that counts in the tests start at 0.
    void SetUp() override {
        auto device = std::make_unique<KC_RECORDING_DEVICE>();
        m_device = device.get();
        ASSERT_EQ(m_render.Init(std::move(device), 0.1f, 0.0f), 1);
        m_device->ForgetCalls();
    }

    // The quad and the key are gone when this returns, while the batch may reach the device much
    // later, so the renderer has to take what it needs during the call. The indices count from 0
    // within the quad and are moved up to the quad's place in the batch by the renderer.
    void Draw(KC_TEXTURE* texture, u32 flags, f32 x = 0, u32 address = 0) {
        const QUAD q = MakeQuad(x, 0, 16, 16);
        const KC_RENDER_STATE key{flags, address};
        m_render.DrawTriangles(q.m_vertices, texture, &key, 4, q.m_indices, 6);
    }

    // The record belongs to the renderer and is not freed by the tests that only draw with it. A
    // failed load would give the default texture and not null, so a null check on the result would
    // not notice it.
    KC_TEXTURE* Load(u32 w, u32 h) {
        const std::vector<std::byte> bytes = MakeFakeImage(w, h);
        return m_render.LoadTextureFromMemory(bytes.data(), bytes.size());
    }

    // A batch still waiting is not counted, so this is read after EndFrame or a flush. Points are
    // recorded as a different call and have to be counted apart.
    std::size_t Draws() const { return m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED); }

    // One frame around `draw`: what it draws, and what waits from before it, reaches the device.
    template <class DRAW>
    void InFrame(DRAW&& draw) {
        // A failed ASSERT leaves this helper only, not the test that called it: the drawing is
        // skipped and the test goes on to its own checks.
        ASSERT_EQ(m_render.BeginFrame(), 1);
        draw();
        ASSERT_EQ(m_render.EndFrame(), 0);
    }

    KC_RENDER m_render;
    // Points into the device m_render owns, and is valid as long as m_render keeps it.
    KC_RECORDING_DEVICE* m_device = nullptr;
};

TEST_F(RenderTest, OneKeyAndTextureShareADrawWhateverTheTransform) {
    KC_TEXTURE* a = Load(8, 8);
    KC_TEXTURE* b = Load(8, 8);
    InFrame([&] {
        Draw(a, kSpriteFlags, 0);
        m_render.m_transform.Translate(100, 50, 0);  // a new placement never breaks the batch
        Draw(a, kSpriteFlags, 0);
        Draw(b, kSpriteFlags, 0);  // another texture draws the first two
    });
    // The first two quads share a draw of 8 vertices and 4 triangles; the third waits for
    // EndFrame. Vertex 4 is the second quad's first corner, 0 + 100, and vertex 6 its opposite
    // corner, 16 + 50 = 66 in y. The second quad's indices are the first one's plus 4.
    ASSERT_EQ(Draws(), 2u);
    const KC_RECORDED_CALL* first = m_device->Calls(KC_DEVICE_CALL::DRAW_INDEXED)[0];
    EXPECT_EQ(first->m_primitive, KC_PRIMITIVE::TRIANGLE_LIST);
    EXPECT_EQ(first->m_value, 4u);
    ASSERT_EQ(first->m_vertices.size(), 8u);
    EXPECT_FLOAT_EQ(first->m_vertices[4].x, 100.0f);  // moved on the processor as appended
    EXPECT_FLOAT_EQ(first->m_vertices[6].y, 66.0f);
    const std::vector<u16> indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(first->m_indices, indices);
    EXPECT_EQ(m_device->Calls(KC_DEVICE_CALL::DRAW_INDEXED)[1]->m_vertices.size(), 4u);
}

// Blended at alpha 0 on every corner a quad changes no pixel; it is left out, and the batch it
// would have broken goes on. Anything that can show is sent.
TEST_F(RenderTest, AQuadBlendedAtAlphaZeroEverywhereIsNotSent) {
    // Each case puts the quad under test between two plain sprites of one key and texture. If it
    // is left out, those two must still end up in a single draw, even where its own key differs
    // from theirs.
    struct Case {
        const char* name;
        u32 flags;
        u32 colors[4];
        bool sent;
    };
    const Case cases[] = {
        {"a sprite at alpha 0", kSpriteFlags, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, false},
        {"black at alpha 0", kSpriteFlags, {0, 0, 0, 0}, false},
        {"additive at alpha 0",
         kSpriteFlags | KC_RS_ADDITIVE,
         {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
         false},
        {"untextured at alpha 0",
         KC_RS_BLEND | 0x2000,
         {0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000},
         false},
        {"one corner at alpha 1", kSpriteFlags, {0x00FFFFFF, 0x01FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, true},
        {"opaque key: alpha does not count", kSpriteFlags | KC_RS_OPAQUE, {0, 0, 0, 0}, true},
        {"no blending: alpha does not count", kSpriteFlags & ~KC_RS_BLEND, {0, 0, 0, 0}, true},
    };
    KC_TEXTURE* t = Load(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device->ForgetCalls();
        InFrame([&] {
            Draw(t, kSpriteFlags, 0);
            QUAD q = MakeQuad(0, 0, 16, 16);
            // The alphas are set corner by corner because a single visible corner is enough: the
            // colour is interpolated, so alpha 1 at one corner can still change pixels.
            for (int i = 0; i < 4; ++i) q.m_vertices[i].color = c.colors[i];
            const KC_RENDER_STATE key{c.flags, 0};
            m_render.DrawTriangles(q.m_vertices, c.flags & KC_RS_TEXTURED ? t : nullptr, &key, 4, q.m_indices,
                                   6);
            Draw(t, kSpriteFlags, 0);
        });
        // Vertices are summed over all draws, since a quad that is sent may split the batch. Three
        // quads make 12 vertices, two make 8.
        std::size_t vertices = 0;
        for (const KC_RECORDED_CALL* call : m_device->Calls(KC_DEVICE_CALL::DRAW_INDEXED))
            vertices += call->m_vertices.size();
        EXPECT_EQ(vertices, c.sent ? 12u : 8u);
        if (!c.sent) {
            EXPECT_EQ(Draws(), 1u) << "the quad left out still broke the batch";
        }
    }
}

TEST_F(RenderTest, AFullBatchDrawsAndStartsAgain) {
    KC_TEXTURE* t = Load(8, 8);
    InFrame([&] {
        // 2048 quads fill the batch exactly, with 8192 vertices and 4096 triangles. The one after
        // them does not fit, so the full batch is drawn and the new quad begins again at vertex 0,
        // which its indices show.
        for (int i = 0; i < 2049; ++i) Draw(t, kSpriteFlags, static_cast<f32>(i));
    });
    const auto draws = m_device->Calls(KC_DEVICE_CALL::DRAW_INDEXED);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->m_vertices.size(), 8192u);
    EXPECT_EQ(draws[0]->m_value, 4096u);
    EXPECT_EQ(draws[1]->m_vertices.size(), 4u);
    EXPECT_EQ(draws[1]->m_indices, (std::vector<u16>{0, 1, 2, 0, 2, 3}));
}

TEST_F(RenderTest, IndexCapacityBreaksTheBatchTooAndOversizedCallsAreRefused) {
    // Few vertices and many indices: the index space runs out before the vertex space.
    const QUAD q = MakeQuad(0, 0, 4, 4);
    // Five copies of the quad's six indices over the same four vertices. A thousand such calls
    // make 30000 indices but only 4000 vertices, less than half of what a full batch took in the
    // test above.
    std::vector<u16> many(30);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = q.m_indices[i % 6];
    const KC_RENDER_STATE key{kSpriteFlags, 0};
    InFrame([&] {
        for (int i = 0; i < 1000; ++i)
            m_render.DrawTriangles(q.m_vertices, nullptr, &key, 4, many.data(), 30);
    });
    const auto draws = m_device->Calls(KC_DEVICE_CALL::DRAW_INDEXED);
    ASSERT_EQ(draws.size(), 2u);
    std::size_t total = 0;
    for (const KC_RECORDED_CALL* d : draws) {
        EXPECT_LE(d->m_indices.size(), static_cast<std::size_t>(KC_RENDER::kIndexCapacity));
        // An index is relative to its own draw. If the second batch went on counting from the
        // first, its indices would point past its vertices.
        for (u16 index : d->m_indices) ASSERT_LT(index, d->m_vertices.size());
        total += d->m_indices.size();
    }
    // The split falls between calls, and no triangle may be lost or drawn twice there.
    EXPECT_EQ(total, 30000u);

    // One vertex more than even an empty batch can hold. The record is not cleared before this
    // frame, so the count of 2 below is still that of the two earlier draws.
    std::vector<KC_VERTEX> huge(KC_RENDER::kVertexCapacity + 1);
    InFrame([&] {
        m_render.DrawTriangles(huge.data(), nullptr, &key, static_cast<i32>(huge.size()), many.data(), 6);
    });
    EXPECT_EQ(Draws(), 2u);
}

// The device calls that change state, as short words, for comparing sequences: those after the
// first `after` draws and before draw `before` (counted from 1), textures left out.
std::vector<std::string> StateCalls(const KC_RECORDING_DEVICE& device, std::size_t after = 0,
                                    std::size_t before = ~std::size_t{0}) {
    // Indexed by the number of the device state, so the words must stand in the order of that
    // enumeration; a state added there needs its word at the same place. The filter words below
    // follow the same rule.
    static const char* const kStates[] = {"blend",     "additive", "depth",   "lighting",
                                          "normalize", "specular", "sprites", "cull"};
    static const char* const kFilters[] = {"point", "linear", "aniso"};
    std::vector<std::string> out;
    std::size_t draws = 0;
    for (const KC_RECORDED_CALL* c : device.CallsExcept({})) {
        // The draw is counted before the window is tested. With after 1 and before 2 this keeps
        // what lies between the first and the second draw; with the defaults it keeps everything.
        if (c->m_call == KC_DEVICE_CALL::DRAW_INDEXED || c->m_call == KC_DEVICE_CALL::DRAW_POINTS) ++draws;
        if (draws < after || draws >= before) continue;
        switch (c->m_call) {
            case KC_DEVICE_CALL::SET_STATE:
                out.push_back(std::string(kStates[static_cast<int>(c->m_state)]) +
                              (c->m_on ? " on" : " off"));
                break;
            case KC_DEVICE_CALL::SET_FILTER:
                out.push_back(std::string("filter ") + kFilters[static_cast<int>(c->m_mag)] + "/" +
                              kFilters[static_cast<int>(c->m_min)]);
                break;
            case KC_DEVICE_CALL::SET_ADDRESS:
                // One letter each for u, v and w, where C stands for any mode other than wrap.
                // "WCW" wraps u and w and holds v.
                out.push_back(std::string("address ") + (c->m_u == KC_ADDRESS::WRAP ? "W" : "C") +
                              (c->m_v == KC_ADDRESS::WRAP ? "W" : "C") +
                              (c->m_w == KC_ADDRESS::WRAP ? "W" : "C"));
                break;
            case KC_DEVICE_CALL::SET_TRANSFORM:
                out.push_back(c->m_transform == KC_TRANSFORM_KIND::PROJECTION ? "projection"
                              : c->m_transform == KC_TRANSFORM_KIND::VIEW     ? "view"
                                                                              : "world");
                break;
            case KC_DEVICE_CALL::SET_CLIP:
                out.push_back(c->m_on ? "clip on" : "clip off");
                break;
            default:
                break;
        }
    }
    return out;
}

// What a key changes reaches the device with the next draw, and only what changed: a state set to
// what the device holds already is not sent again.
TEST_F(RenderTest, ApplyStateSendsOnlyWhatChangedWithTheNextDraw) {
    // applied is what ApplyState returns: whether the key counts as new, not whether anything has
    // to be sent. Filter 1 after filter 0 is a new key, yet the device already filters as asked,
    // so the result is true and the list is empty.
    struct Case {
        const char* name;
        u32 before, after;
        u32 address_after;
        bool applied;
        V sent;
    };
    const Case cases[] = {
        {"same key", 0x2432, 0x2432, 0, false, {}},
        {"bits above the key differ", 0x2432, 0x12432, 0, false, {}},
        {"opaque turns blending off", 0x2432, 0x2433, 0, true, {"blend off"}},
        {"additive", 0x2432, 0x2436, 0, true, {"additive on"}},
        {"filter 1 after 0", 0x2402, 0x2412, 0, true, {}},
        {"filter 0 after 2", 0x2422, 0x2402, 0, true, {"filter point/point"}},
        {"filter 2 after 0", 0x2402, 0x2422, 0, true, {"filter linear/linear"}},
        {"filter 2 after 3, linear too without anisotropy", 0x2432, 0x2422, 0, true, {}},
        {"filter above 3 sends nothing", 0x2422, 0x2442, 0, true, {}},
        {"address alone", 0x2432, 0x2432, 3, true, {"address WWW"}},
        {"wrap u", 0x2432, 0x2432, 1, true, {"address WCW"}},
        {"wrap v, w follows", 0x2432, 0x2432, 2, true, {"address CWW"}},
        {"unknown address sends none", 0x2432, 0x2432, 7, true, {}},
        {"depth and lighting (normalizing stays off)",
         0x2432,
         0x2E32,
         0,
         true,
         {"depth on", "lighting on", "specular on"}},
        {"point sprites", 0x2432, 0x3432, 0, true, {"sprites on"}},
        {"screen camera: its matrix, the projection unchanged", 0x2432, 0xA432, 0, true, {"world"}},
    };
    // With equal matrices a change of camera would need no call, and the last case could not show
    // its world matrix.
    m_render.m_camera_a->SetPerspective(800, 600);  // tell the two cameras apart
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KC_RENDER_STATE after{c.after, c.address_after};
        m_device->ForgetCalls();
        InFrame([&] {
            Draw(nullptr, c.before);
            // Ends the first draw here even when both keys agree. Otherwise the two quads would
            // share one draw and there would be no gap between draws to look at.
            m_render.Flush();
            EXPECT_EQ(m_render.ApplyState(&after), c.applied);
            const QUAD q = MakeQuad(20, 0, 16, 16);
            m_render.DrawTriangles(q.m_vertices, nullptr, &after, 4, q.m_indices, 6);
        });
        // ApplyState may send nothing by itself, so the calls are looked for up to the second
        // draw, which EndFrame makes.
        EXPECT_EQ(StateCalls(*m_device, 1, 2), c.sent);
    }
}

// The device calls that set a state a draw depends on.
std::size_t StatesSent(const KC_RECORDING_DEVICE& device) {
    // The largest anisotropy is set by a call of its own that is not in this list, so it does not
    // enter the totals the tests compare.
    std::size_t sent = 0;
    for (const KC_DEVICE_CALL call :
         {KC_DEVICE_CALL::SET_STATE, KC_DEVICE_CALL::SET_FILTER, KC_DEVICE_CALL::SET_ADDRESS,
          KC_DEVICE_CALL::SET_TEXTURE, KC_DEVICE_CALL::SET_TRANSFORM, KC_DEVICE_CALL::SET_CLIP})
        sent += device.Count(call);
    return sent;
}

// What the renderer sets between frames (its start-up states, a key, the states after a reset)
// waits for the next frame's first draw: no state goes to the device on its own, nor in a frame
// that draws nothing.
TEST(RenderBetweenFramesTest, AStateSetBetweenFramesReachesTheDeviceOnlyWithTheNextFramesDraw) {
    KC_RENDER render;
    auto owned = std::make_unique<KC_RECORDING_DEVICE>();
    // Moving the unique_ptr hands over ownership but leaves the device at its address, so this
    // reference holds as long as the renderer keeps the device.
    KC_RECORDING_DEVICE& device = *owned;
    ASSERT_EQ(render.Init(std::move(owned), 0.1f, 0.0f), 1);
    render.SetDisplayMode(1024, 768, false, false);
    EXPECT_EQ(StatesSent(device), 0u) << "at start-up";
    const KC_RENDER_STATE additive{kSpriteFlags | KC_RS_ADDITIVE, TEXTURE_ADDRESS_WRAP};
    EXPECT_TRUE(render.ApplyState(&additive));
    EXPECT_EQ(StatesSent(device), 0u) << "a key applied between frames";
    render.SetDisplayMode(800, 600, false, false);
    // Nothing is forgotten in this test, so the count runs from the creation of the device: the
    // two mode changes together have reset it once.
    ASSERT_EQ(device.Count(KC_DEVICE_CALL::RESET), 1u);
    EXPECT_EQ(StatesSent(device), 0u) << "after a reset";
    ASSERT_EQ(render.BeginFrame(), 1);
    render.EndFrame();
    // An empty frame must not use up what is owed. The states set before it still have to arrive
    // with the draw of the frame after it.
    EXPECT_EQ(StatesSent(device), 0u) << "a frame without a draw";

    ASSERT_EQ(render.BeginFrame(), 1);
    const QUAD q = MakeQuad(0, 0, 16, 16);
    render.DrawTriangles(q.m_vertices, nullptr, &additive, 4, q.m_indices, 6);
    render.EndFrame();
    // The record is read up to the first draw, and states sent later do not count. A flag once set
    // stays set, which is enough here because nothing before that draw asks for the opposite.
    bool additive_on = false, wrapped = false, projected = false, drawn = false;
    for (const KC_RECORDED_CALL* c : device.CallsExcept({})) {
        if (c->m_call == KC_DEVICE_CALL::DRAW_INDEXED) drawn = true;
        if (drawn) continue;
        additive_on |=
            c->m_call == KC_DEVICE_CALL::SET_STATE && c->m_state == KC_DEVICE_STATE::ADDITIVE && c->m_on;
        wrapped |= c->m_call == KC_DEVICE_CALL::SET_ADDRESS && c->m_u == KC_ADDRESS::WRAP;
        projected |= c->m_call == KC_DEVICE_CALL::SET_TRANSFORM &&
                     c->m_transform == KC_TRANSFORM_KIND::PROJECTION &&
                     std::memcmp(c->m_matrix.m_m, render.m_projection.m_m, sizeof(c->m_matrix.m_m)) == 0;
    }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(additive_on && wrapped) << "the key set between frames did not reach the draw";
    EXPECT_TRUE(projected) << "the projection of the new mode did not reach the draw";
}

// A reset tells which parts of its state it set itself: those are sent again before the next draw,
// though the renderer asks for the same, and no other.
TEST_F(RenderTest, AfterAResetTheStatesItSetAreSentAgainAndNoOthers) {
    struct Case {
        const char* name;
        u32 reset_changes;
        std::size_t sent;  // state calls before the draw after the reset
    };
    // Fifteen is one call for each of the eight on/off states, three transforms, and one each for
    // filter, address, texture and clip. Zero shows that the renderer trusts the device's answer
    // and does not send everything after a reset as a precaution.
    const Case cases[] = {
        {"a reset that sets everything", KC_PART_ALL, 15},
        {"a reset that sets the filter alone", KC_PART_FILTER, 1},
        {"a reset that keeps every state", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the device to the states of this key first. The same key is drawn again after the
        // reset, so whatever is sent then is owed to the reset alone.
        InFrame([&] { Draw(nullptr, kSpriteFlags); });
        m_device->m_reset_changes = c.reset_changes;
        m_render.Restore();
        // Comes after Restore, so calls made by the reset itself are not taken for states sent
        // before the draw.
        m_device->ForgetCalls();
        InFrame([&] { Draw(nullptr, kSpriteFlags); });
        EXPECT_EQ(StatesSent(*m_device), c.sent);
        if (c.reset_changes == KC_PART_FILTER) {
            EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::SET_FILTER), 1u);
        }
    }
}

// A batch or a list of points drawn between frames is drawn in the next frame, after its clear and
// before its own draws, and only there.
TEST_F(RenderTest, AStrayDrawBetweenFramesIsDrawnFirstInTheNextFrame) {
    struct Case {
        const char* name;
        bool points;
    };
    KC_PARTICLE spark;
    spark.x = 70;
    spark.size = 4;
    spark.color = 0xFFFFFFFFu;
    const KC_RENDER_STATE sparks{kParticleFlags, 0};
    for (const Case& c : {Case{"a batch", false}, Case{"points", true}}) {
        SCOPED_TRACE(c.name);
        // Puts the device in the states of the plain sprite before anything strays.
        InFrame([&] { Draw(nullptr, kSpriteFlags, 0); });
        m_device->ForgetCalls();
        if (c.points)
            m_render.DrawPoints(&spark, nullptr, &sparks);
        else
            Draw(nullptr, kSpriteFlags | KC_RS_ADDITIVE, 50);
        // Outside a frame a flush has no scene to draw into, so what it closes must be kept for
        // the next BeginFrame instead of being sent or dropped.
        m_render.Flush();
        EXPECT_EQ(m_device->CallsExcept({}).size(), 0u) << "sent on its own";
        InFrame([&] { Draw(nullptr, kSpriteFlags, 100); });
        std::vector<std::string> order;
        for (const KC_RECORDED_CALL* call : m_device->CallsExcept({})) {
            if (call->m_call == KC_DEVICE_CALL::CLEAR) order.push_back("clear");
            if (call->m_call == KC_DEVICE_CALL::DRAW_POINTS) order.push_back("points");
            // The transform is still the identity, so the x a quad was made with tells it apart:
            // 100 is the frame's own and 50 the stray. The stray's additive key also keeps the two
            // from merging into one draw.
            if (call->m_call == KC_DEVICE_CALL::DRAW_INDEXED)
                order.push_back(call->m_vertices[0].x == 100.0f ? "frame's own" : "stray");
            if (call->m_call == KC_DEVICE_CALL::PRESENT) order.push_back("present");
        }
        EXPECT_EQ(order, (V{"clear", c.points ? "points" : "stray", "frame's own", "present"}));
        m_device->ForgetCalls();
        // A second frame with one quad must show one draw; two would mean the kept draw was played
        // again.
        InFrame([&] { Draw(nullptr, kSpriteFlags, 100); });
        EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_POINTS) + Draws(), 1u) << "drawn in a second frame";
    }
}

TEST_F(RenderTest, AnOpaqueKeyThenABlendKeyTurnsBlendingBackOn) {
    KC_TEXTURE* t = Load(8, 8);
    InFrame([&] {
        Draw(t, kSpriteFlags | KC_RS_OPAQUE);
        Draw(t, kSpriteFlags);
    });
    const V sent = StateCalls(*m_device);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "blend off"), sent.end());
    // Both entries have to exist before their order says anything: a missing "blend on" would be
    // found at the end and count as later than "blend off".
    ASSERT_NE(std::find(sent.begin(), sent.end(), "blend on"), sent.end());
    EXPECT_LT(std::find(sent.begin(), sent.end(), "blend off"),
              std::find(sent.begin(), sent.end(), "blend on"));
}

// A picture with no transparent texel, drawn at full alpha, needs no blending: the renderer turns it
// off for that draw and on again for the next blended one. Anything that could let the old pixels
// through keeps blending on.
TEST_F(RenderTest, AnOpaquePictureAtFullAlphaIsDrawnWithBlendingOff) {
    struct Case {
        const char* name;
        bool opaque_picture;
        u32 flags;
        u32 color;
        bool unblended;
    };
    // With blending on and alpha 255, an opaque texel replaces the old pixel completely, so the
    // result without blending is the same. A tint changes the colour but not the alpha, so it
    // still qualifies; alpha 254 lets a little of the old pixel through, and an additive draw
    // always needs it.
    const Case cases[] = {
        {"an opaque picture", true, kSpriteFlags, 0xFFFFFFFF, true},
        {"an opaque picture tinted", true, kSpriteFlags, 0xFF808080, true},
        {"at alpha 254", true, kSpriteFlags, 0xFEFFFFFF, false},
        {"a picture with transparent texels", false, kSpriteFlags, 0xFFFFFFFF, false},
        {"additive", true, kSpriteFlags | KC_RS_ADDITIVE, 0xFFFFFFFF, false},
        {"without its texture", true, kSpriteFlags & ~KC_RS_TEXTURED, 0xFFFFFFFF, false},
    };
    KC_TEXTURE* other = Load(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KC_TEXTURE* t = Load(8, 8);
        // The fake image has no real texels to examine, so the finding is written straight into
        // the device texture.
        t->m_device_texture->m_opaque = c.opaque_picture;
        m_device->ForgetCalls();
        InFrame([&] {
            Draw(other, kSpriteFlags);
            QUAD q = MakeQuad(0, 0, 16, 16, c.color);
            const KC_RENDER_STATE key{c.flags, 0};
            m_render.DrawTriangles(q.m_vertices, t, &key, 4, q.m_indices, 6);
            Draw(other, kSpriteFlags);
        });
        // Starts after the first sprite, whose own blending state is not in question. A "blend
        // off" found from here on belongs to the picture under test.
        const V sent = StateCalls(*m_device, 1);
        const auto off = std::find(sent.begin(), sent.end(), "blend off");
        EXPECT_EQ(off != sent.end(), c.unblended);
        if (c.unblended) {
            EXPECT_NE(std::find(off, sent.end(), "blend on"), sent.end()) << "the next sprite blends";
        }
        // The textures alternate, so each quad is a draw of its own in every case, whether or not
        // blending changes.
        EXPECT_EQ(Draws(), 3u);
    }
}

// A blended texel at alpha 0 leaves its pixel as it was, so a large quad whose picture shows only in
// a part may tell the device that nothing outside that part changes (the golden edge of the
// letterbox: a 1024 x 8 picture stretched down the whole screen, clamped rows below it clear).
TEST_F(RenderTest, ALargeBlendedQuadIsClippedToWhereItsPictureShows) {
    struct Case {
        const char* name;
        KC_TEXEL_BOX seen;
        f32 width, height;
        u32 flags, address;
        bool turned;
        int draws;  // with the small quad after it
        bool clipped;
        KC_CLIP_RECT clip;
    };
    // Columns 0 to 1024 and rows 1 up to but not including 7 of the 8 rows. Row 7 is clear, and
    // clamping repeats that row below the picture, so nothing shows further down.
    const KC_TEXEL_BOX stripe{0, 1, 1024, 7};
    // The number of draws tells how the small quad fared: 1 when it joined the large one, 2 when a
    // clip or a different key kept them apart. It is 0 when nothing shows, since the small quad
    // uses the same empty picture. The last row showing rules out a clip because clamping would
    // repeat it down the screen.
    const Case cases[] = {
        {"the golden edge", stripe, 1024, 768, kSpriteFlags, 0, false, 2, true, {0, 0, 1024, 8, 0}},
        {"a glyph's worth", stripe, 64, 48, kSpriteFlags, 0, false, 1, false, {}},
        {"showing on its last row", {0, 1, 1024, 8}, 1024, 768, kSpriteFlags, 0, false, 1, false, {}},
        {"nothing shows", {0, 0, 0, 0}, 1024, 768, kSpriteFlags, 0, false, 0, false, {}},
        {"wrapped", stripe, 1024, 768, kSpriteFlags, TEXTURE_ADDRESS_WRAP_V, false, 2, false, {}},
        {"drawn opaque", stripe, 1024, 768, kSpriteFlags | KC_RS_OPAQUE, 0, false, 2, false, {}},
        {"turned", stripe, 1024, 768, kSpriteFlags, 0, true, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KC_TEXTURE* t = Load(1024, 8);
        t->m_device_texture->m_seen = c.seen;
        m_device->ForgetCalls();
        ASSERT_EQ(m_render.BeginFrame(), 1);
        QUAD q = MakeQuad(0, 0, c.width, c.height);
        // v runs to height / 8, which for 768 is 96, so one texel row covers one pixel row. Rows 1
        // to 7 land on pixels 1 to 7, and the expected clip of 0 to 8 leaves one pixel around
        // them.
        const f32 us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, c.height / 8, c.height / 8};
        for (int i = 0; i < 4; ++i) q.m_vertices[i].u = us[i], q.m_vertices[i].v = vs[i];
        // Lifts one corner off the rectangle. The box of visible texels then no longer maps to an
        // upright box on the screen.
        if (c.turned) q.m_vertices[1].y += 1;
        const KC_RENDER_STATE key{c.flags, c.address};
        m_render.DrawTriangles(q.m_vertices, t, &key, 4, q.m_indices, 6);
        Draw(t, kSpriteFlags);  // a small quad after it is not held to the clip
        m_render.EndFrame();
        const auto clips = m_device->Calls(KC_DEVICE_CALL::SET_CLIP);
        EXPECT_EQ(Draws(), static_cast<std::size_t>(c.draws));
        // A clip is a pair of calls, one to set it before the large quad and one to lift it before
        // the next. Left on, it would cut off whatever is drawn after it.
        ASSERT_EQ(clips.size(), c.clipped ? 2u : 0u);
        if (!c.clipped) continue;
        EXPECT_TRUE(clips[0]->m_on);
        // Top and bottom are worked out from the texture coordinates and may carry rounding. The
        // picture shows over its full width, so left and right are compared exactly with the
        // quad's own edges.
        EXPECT_NEAR(clips[0]->m_clip.m_top, c.clip.m_top, 1e-3);
        EXPECT_NEAR(clips[0]->m_clip.m_bottom, c.clip.m_bottom, 1e-3);
        EXPECT_EQ(clips[0]->m_clip.m_left, c.clip.m_left);
        EXPECT_EQ(clips[0]->m_clip.m_right, c.clip.m_right);
        EXPECT_FALSE(clips[1]->m_on) << "the next quad is drawn whole";
    }
}

TEST_F(RenderTest, AnisotropicFilterFallsBackToLinearPerDirection) {
    KC_RENDER render;
    auto device = std::make_unique<KC_RECORDING_DEVICE>();
    KC_RECORDING_DEVICE* d = device.get();
    // Set before Init so that the renderer meets these limits from the start, which is why the
    // fixture's own renderer is not used. Anisotropy goes up to 8 and is offered for enlarging but
    // not for shrinking, so the same key must give two different filters.
    d->m_caps = KC_DEVICE_CAPS{8, true, false};
    ASSERT_EQ(render.Init(std::move(device), 0.1f, 0.0f), 1);
    const KC_RENDER_STATE key{kSpriteFlags, 0};
    const QUAD q = MakeQuad(0, 0, 16, 16);
    ASSERT_EQ(render.BeginFrame(), 1);
    render.DrawTriangles(q.m_vertices, nullptr, &key, 4, q.m_indices, 6);
    render.EndFrame();
    const auto filters = d->Calls(KC_DEVICE_CALL::SET_FILTER);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0]->m_mag, KC_FILTER::ANISOTROPIC);
    EXPECT_EQ(filters[0]->m_min, KC_FILTER::LINEAR);
    ASSERT_EQ(d->Calls(KC_DEVICE_CALL::SET_MAX_ANISOTROPY).size(), 1u);
    EXPECT_EQ(d->Calls(KC_DEVICE_CALL::SET_MAX_ANISOTROPY)[0]->m_value, 8u);
}

TEST_F(RenderTest, TheCameraBitChoosesTheModelTransformOfTheBatch) {
    // The draws are told apart below by comparing matrices, which needs the two cameras to differ.
    m_render.m_camera_a->SetPerspective(800, 600);  // tell the two cameras apart
    InFrame([&] {
        Draw(nullptr, kSpriteFlags | KC_RS_SCREEN_CAMERA);
        Draw(nullptr, kSpriteFlags);
        Draw(nullptr, kSpriteFlags | KC_RS_SCREEN_CAMERA);
    });
    // Walks the calls in order and remembers the last world matrix, since that is the one in force
    // at a draw. A matrix that is not camera A's is counted as camera B's.
    std::vector<const KC_CAMERA*> per_draw;
    const KC_MATRIX* world = nullptr;
    std::size_t projections = 0;
    for (const KC_RECORDED_CALL* c : m_device->CallsExcept({})) {
        if (c->m_call == KC_DEVICE_CALL::SET_TRANSFORM && c->m_transform == KC_TRANSFORM_KIND::WORLD)
            world = &c->m_matrix;
        if (c->m_call == KC_DEVICE_CALL::SET_TRANSFORM && c->m_transform == KC_TRANSFORM_KIND::PROJECTION)
            ++projections;
        if (c->m_call != KC_DEVICE_CALL::DRAW_INDEXED) continue;
        // A draw before any world matrix was set would run under whatever the device started with.
        ASSERT_NE(world, nullptr);
        const bool is_a = std::memcmp(world->m_m, m_render.m_camera_a->m_matrix.m_m, sizeof(world->m_m)) == 0;
        per_draw.push_back(is_a ? m_render.m_camera_a : m_render.m_camera_b);
    }
    const std::vector<const KC_CAMERA*> expected = {m_render.m_camera_b, m_render.m_camera_a,
                                                    m_render.m_camera_b};
    EXPECT_EQ(per_draw, expected);
    EXPECT_EQ(projections, 1u) << "both cameras share one projection";
}

TEST_F(RenderTest, FrameResults) {
    EXPECT_EQ(m_render.EndFrame(), -1);
    EXPECT_EQ(m_render.BeginFrame(), 1);
    // The second BeginFrame is refused without disturbing the open frame: EndFrame still succeeds,
    // and the counts below show one clear and one present for the pair.
    EXPECT_EQ(m_render.BeginFrame(), -1);
    EXPECT_EQ(m_render.EndFrame(), 0);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::PRESENT), 1u);
    ASSERT_EQ(m_device->Calls(KC_DEVICE_CALL::CLEAR).size(), 1u);
    EXPECT_EQ(m_device->Calls(KC_DEVICE_CALL::CLEAR)[0]->m_value, 0xFF444444u);

    // A lost device cannot be reset yet, so the frame is refused with the same -1 as a misplaced
    // call.
    m_device->m_status = KC_DEVICE_STATUS::LOST;
    EXPECT_EQ(m_render.BeginFrame(), -1);
    m_device->m_status = KC_DEVICE_STATUS::NOT_RESET;
    const std::size_t resets = m_device->Count(KC_DEVICE_CALL::RESET);
    // Once the device can be reset, BeginFrame does it but gives up this frame, and -110 tells the
    // caller so. The frame after it starts normally.
    EXPECT_EQ(m_render.BeginFrame(), -110);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::RESET), resets + 1);
    EXPECT_EQ(m_render.BeginFrame(), 1);
    EXPECT_EQ(m_render.EndFrame(), 0);

    m_device->m_fail_begin_scene = true;
    // A scene that does not open gives 0, which differs from both the refusal and the reset.
    EXPECT_EQ(m_render.BeginFrame(), 0);
    m_device->m_fail_begin_scene = false;
}

TEST_F(RenderTest, AFailedClearEndsTheSceneSoTheNextFrameDraws) {
    m_device->m_fail_clear = true;
    EXPECT_EQ(m_render.BeginFrame(), -1);
    // The caller gets -1 and will not call EndFrame, so BeginFrame has to close the scene it
    // opened. An open one would leave the renderer inside a frame and make it refuse the next.
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::BEGIN_SCENE), m_device->Count(KC_DEVICE_CALL::END_SCENE));
    m_device->m_fail_clear = false;
    EXPECT_EQ(m_render.BeginFrame(), 1);
    EXPECT_EQ(m_render.EndFrame(), 0);
}

TEST_F(RenderTest, AFailedResetLeavesNoBuffersUntilTheNextGoodOne) {
    m_device->m_fail_reset = true;
    m_device->m_status = KC_DEVICE_STATUS::NOT_RESET;
    // The result is -110 whether the reset worked or not, so a caller can only learn the outcome
    // by trying the next frame.
    EXPECT_EQ(m_render.BeginFrame(), -110);
    // There are no buffers to fill after the failed reset, so the draw and the flush must do
    // nothing instead of writing to them.
    Draw(nullptr, kSpriteFlags);
    m_render.Flush();
    EXPECT_EQ(Draws(), 0u);

    m_device->m_fail_reset = false;
    // The device still asks for a reset, so this call makes it and again costs a frame; drawing
    // works from the next one on.
    EXPECT_EQ(m_render.BeginFrame(), -110);
    EXPECT_EQ(m_render.BeginFrame(), 1);
    Draw(nullptr, kSpriteFlags);
    EXPECT_EQ(m_render.EndFrame(), 0);
    EXPECT_EQ(Draws(), 1u);
}

TEST(RenderInitTest, FailsWithoutADeviceAndDrawsNothing) {
    KC_TESTING_PLATFORM platform;
    KC_SCOPED_PLATFORM scoped(&platform);
    KC_RENDER no_device;
    // The cast picks the overload that takes a window backend rather than a finished device.
    EXPECT_EQ(no_device.Init(static_cast<KC_WINDOW_BACKEND*>(nullptr), 0.1f, 0.0f), -1);
    EXPECT_EQ(no_device.BeginFrame(), -1);
    const QUAD q = MakeQuad(0, 0, 1, 1);
    const KC_RENDER_STATE key{kSpriteFlags, 0};
    // A renderer whose Init failed must still accept these calls quietly, so callers do not have
    // to check before each draw.
    no_device.DrawTriangles(q.m_vertices, nullptr, &key, 4, q.m_indices, 6);
    no_device.Flush();

    KC_RENDER not_made;
    auto device = std::make_unique<KC_RECORDING_DEVICE>();
    KC_RECORDING_DEVICE* d = device.get();
    // The second way to fail: the device object exists but cannot create its device. The pointer
    // is read again at the end, so the test relies on the renderer keeping the object after the
    // failure.
    d->m_fail_create = true;
    EXPECT_EQ(not_made.Init(std::move(device), 0.1f, 0.0f), -1);
    not_made.DrawTriangles(q.m_vertices, nullptr, &key, 4, q.m_indices, 6);
    not_made.Flush();
    EXPECT_EQ(d->Count(KC_DEVICE_CALL::DRAW_INDEXED), 0u);
}

TEST_F(RenderTest, TexturesFromBytesAndFiles) {
    KC_TEXTURE* def = m_render.GetDefaultTexture();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->m_width, 16u);
    EXPECT_EQ(def->m_height, 16u);

    KC_TEXTURE* good = Load(64, 32);
    ASSERT_NE(good, def);
    EXPECT_EQ(good->m_width, 64u);
    EXPECT_EQ(good->m_height, 32u);

    const std::vector<std::byte> not_a_picture(40, std::byte{7});
    // The last argument spoils the body, so the size can be read but the picture cannot be made.
    // Together with bytes that are no picture and a null pointer, this covers three separate
    // points of failure.
    const std::vector<std::byte> bad_body = MakeFakeImage(4, 4, false);
    const std::size_t records = m_render.TextureCount();
    EXPECT_EQ(m_render.LoadTextureFromMemory(not_a_picture.data(), not_a_picture.size()), def);
    EXPECT_EQ(m_render.LoadTextureFromMemory(bad_body.data(), bad_body.size()), def);
    EXPECT_EQ(m_render.LoadTextureFromMemory(nullptr, 10), def);
    // Failed loads share the default texture and add no record, so repeated failures do not make
    // the list grow.
    EXPECT_EQ(m_render.TextureCount(), records);

    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "render_textures";
    std::filesystem::create_directories(dir);
    const std::vector<std::byte> bytes = MakeFakeImage(5, 7);
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before LoadTexture opens the file.
    std::ofstream(dir / "a.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    KC_TEXTURE* from_file = m_render.LoadTexture((dir / "a.png").string());
    EXPECT_EQ(from_file->m_width, 5u);
    EXPECT_EQ(from_file->m_height, 7u);
    EXPECT_EQ(m_render.LoadTexture((dir / "missing.png").string()), def);
    std::filesystem::remove_all(dir);
}

TEST_F(RenderTest, ReleaseTextureFreesOnlyItsOwnRecords) {
    KC_TEXTURE* good = Load(8, 8);
    // Ownership goes by the address of the record, not by the device texture in it. Releasing
    // through a copy would leave the real record holding a freed texture.
    KC_TEXTURE stranger{good->m_device_texture, 8, 8};  // same device texture, not our record
    const std::size_t live = m_device->LiveTextures();
    EXPECT_EQ(m_render.ReleaseTexture(nullptr), -1);
    EXPECT_EQ(m_render.ReleaseTexture(m_render.GetDefaultTexture()), -1);
    EXPECT_EQ(m_render.ReleaseTexture(&stranger), -1);
    EXPECT_EQ(m_device->LiveTextures(), live);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::RELEASE_TEXTURE), 0u);

    // Waiting in the batch, or outside a frame, a draw of it is drawn before the texture goes.
    for (const bool in_frame : {true, false}) {
        SCOPED_TRACE(in_frame ? "inside a frame" : "between frames");
        KC_TEXTURE* texture = Load(8, 8);
        const std::size_t before = m_device->LiveTextures();
        m_device->ForgetCalls();
        if (in_frame) {
            ASSERT_EQ(m_render.BeginFrame(), 1);
        }
        Draw(texture, kSpriteFlags);
        EXPECT_EQ(m_render.ReleaseTexture(texture), 1);
        // The renderer forgets the texture at once, while the device texture lives on for the draw
        // that still needs it. Were it kept here, a new texture at the same address could be
        // mistaken for the one already bound.
        EXPECT_EQ(m_render.m_texture, nullptr);
        EXPECT_EQ(m_device->LiveTextures(), before) << "freed while a draw of it waits";
        // A draw made between frames waits for a frame to open, and the release has to wait along
        // with it.
        if (!in_frame) {
            ASSERT_EQ(m_render.BeginFrame(), 1);
        }
        m_render.EndFrame();
        const auto calls = m_device->CallsExcept({});
        // Looks for the first draw and the first release. Both must be present before their order
        // is compared, because a missing one would be found at the end.
        const auto draw = std::find_if(calls.begin(), calls.end(), [](const KC_RECORDED_CALL* c) {
            return c->m_call == KC_DEVICE_CALL::DRAW_INDEXED;
        });
        const auto freed = std::find_if(calls.begin(), calls.end(), [](const KC_RECORDED_CALL* c) {
            return c->m_call == KC_DEVICE_CALL::RELEASE_TEXTURE;
        });
        ASSERT_NE(draw, calls.end());
        ASSERT_NE(freed, calls.end());
        EXPECT_LT(draw, freed);
        EXPECT_EQ(m_device->LiveTextures(), before - 1);
    }
}

TEST(RenderDefaultTextureTest, WithoutADefaultTextureAFailedLoadIsNullAndReportedOnce) {
    KC_TESTING_PLATFORM platform;
    KC_SCOPED_PLATFORM scoped(&platform);
    KC_RENDER render;
    auto device = std::make_unique<KC_RECORDING_DEVICE>();
    // Makes the default texture fail while the device itself comes up. Init reports -1, yet
    // loading can still be called and has only null left to return.
    device->m_fail_blank_texture = true;
    EXPECT_EQ(render.Init(std::move(device), 0.1f, 0.0f), -1);
    const std::vector<std::byte> bad(4, std::byte{0});
    EXPECT_EQ(render.LoadTextureFromMemory(bad.data(), bad.size()), nullptr);
    EXPECT_EQ(render.LoadTextureFromMemory(bad.data(), bad.size()), nullptr);
    EXPECT_EQ(render.TextureCount(), 0u);
    // One message in total for Init and two failed loads. A program that loads many pictures would
    // otherwise put up a message for each.
    ASSERT_EQ(platform.m_messages.size(), 1u);
    EXPECT_EQ(platform.m_messages[0].caption, "error");
    EXPECT_EQ(platform.m_messages[0].text, "defaultTexture not exist!!!");
}

// The back buffer is whatever the device really presents; the logical screen is letterboxed into
// it in any mode and on any shape.
TEST_F(RenderTest, DisplayModeLetterboxesIntoThePresentedSize) {
    struct Case {
        const char* name;
        i32 display_w, display_h;
        bool full, desktop;
        f32 x_scale, y_scale;
    };
    // The logical screen is 4:3, and the axis with room to spare is scaled by the ratio of the two
    // aspects. For 16:9 that is (4/3) / (16/9) = 0.75 in x; for 5:4 it is (5/4) / (4/3) = 0.9375
    // in y. The 1600 x 768 window gives 1.3333 / 2.0833 = 0.64.
    const Case cases[] = {
        {"16:9 desktop", 1920, 1080, true, true, 0.75f, 1.0f},
        {"5:4 desktop", 1280, 1024, true, true, 1.0f, 0.9375f},
        {"4:3 desktop", 1600, 1200, true, true, 1.0f, 1.0f},
        {"portrait", 768, 1366, true, true, 1.0f, 0.75f / (1366.0f / 768.0f)},
        {"full screen without the desktop flag", 1920, 1080, true, false, 0.75f, 1.0f},
        {"a window of the logical size", 1024, 768, false, true, 1.0f, 1.0f},
        {"a window a window manager made wider", 1600, 768, false, true, 0.64f, 1.0f},
        {"high DPI window", 2048, 1536, false, true, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves to another mode first, because asking for the current one again does not reset the
        // device, and two neighbouring cases may ask for the same.
        m_render.SetDisplayMode(640, 480, false, false);  // away from the mode under test
        m_device->m_display_width = c.display_w;
        m_device->m_display_height = c.display_h;
        m_device->ForgetCalls();
        m_render.SetDisplayMode(1024, 768, c.full, c.desktop);
        const auto resets = m_device->Calls(KC_DEVICE_CALL::RESET);
        ASSERT_EQ(resets.size(), 1u);
        // The buffer takes the size the device reports, not the 1024 x 768 asked for; a request
        // and a window can differ in any of these cases.
        EXPECT_EQ(resets[0]->m_params.m_back_width, c.display_w);
        EXPECT_EQ(resets[0]->m_params.m_back_height, c.display_h);
        EXPECT_EQ(resets[0]->m_params.m_windowed, !c.full);
        EXPECT_FLOAT_EQ(m_render.m_letterbox.At(0, 0), c.x_scale);
        EXPECT_FLOAT_EQ(m_render.m_letterbox.At(1, 1), c.y_scale);
    }
    m_device->ForgetCalls();
    // Repeats the request of the last case with the display unchanged, so there is nothing to
    // reset.
    m_render.SetDisplayMode(1024, 768, false, true);
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::RESET), 0u);
}

// A window manager that resizes the window later: the next frame letterboxes into the new size
// without a reset, and its draws are made under the new projection.
TEST_F(RenderTest, ALaterResizeLetterboxesTheNextFrameWithoutAReset) {
    m_device->m_display_width = 1024;
    m_device->m_display_height = 768;
    m_render.SetDisplayMode(1024, 768, true, true);
    ASSERT_FLOAT_EQ(m_render.m_letterbox.At(0, 0), 1.0f);
    // The size changes behind the renderer's back, with no call to tell it. BeginFrame has to ask
    // the device and notice.
    m_device->m_display_width = 1920;
    m_device->m_display_height = 1080;
    m_device->ForgetCalls();
    InFrame([&] { Draw(nullptr, kSpriteFlags); });
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::RESET), 0u);
    EXPECT_EQ(m_render.m_back_width, 1920);
    EXPECT_FLOAT_EQ(m_render.m_letterbox.At(0, 0), 0.75f);
    // Stops at the first draw, since a projection sent after it would be a frame late. Comparing
    // the x scale is enough here because the new shape changes that entry by the factor 0.75.
    bool projection_sent = false;
    for (const KC_RECORDED_CALL* call : m_device->CallsExcept({})) {
        if (call->m_call == KC_DEVICE_CALL::DRAW_INDEXED) break;
        projection_sent |= call->m_call == KC_DEVICE_CALL::SET_TRANSFORM &&
                           call->m_transform == KC_TRANSFORM_KIND::PROJECTION &&
                           call->m_matrix.At(0, 0) == m_render.m_projection.At(0, 0);
    }
    EXPECT_TRUE(projection_sent);
    m_device->ForgetCalls();
    m_render.ResizeBackBuffer();  // the same size again sends nothing
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::SET_TRANSFORM), 0u);
}

// Where a logical pixel lands on the picture, through the matrices the device was given.
void ToPixel(const KC_MATRIX& world, const KC_MATRIX& view, const KC_MATRIX& projection, f32 x, f32 y, f32 w,
             f32 h, f32& px, f32& py) {
    // World, view and projection apply from left to right to a row vector. Sprites lie at z 0, so
    // the third row drops out of the sums. After the divide by w, -1 to 1 becomes 0 to the width,
    // and y is flipped because it grows upwards there but downwards on the picture; a result of 0
    // lands in the middle, at 512 of 1024.
    const KC_MATRIX all = MatrixProduct(MatrixProduct(world, view), projection);
    const f32 cx = x * all.At(0, 0) + y * all.At(1, 0) + all.At(3, 0);
    const f32 cy = x * all.At(0, 1) + y * all.At(1, 1) + all.At(3, 1);
    const f32 cw = x * all.At(0, 3) + y * all.At(1, 3) + all.At(3, 3);
    px = (cx / cw + 1.0f) * 0.5f * w;
    py = (1.0f - cy / cw) * 0.5f * h;
}

TEST_F(RenderTest, ALogicalPixelLandsOnThatPixelOfThePicture) {
    m_device->ForgetCalls();
    // Goes through full screen and back, so the matrices checked are those of the second change,
    // not leftovers of the first.
    m_render.SetDisplayMode(1024, 768, true, true);
    m_render.SetDisplayMode(1024, 768, false, false);
    InFrame([&] { Draw(nullptr, kSpriteFlags); });
    KC_MATRIX view, projection;
    // Later calls overwrite earlier ones, leaving the matrices in force at the draw. The world
    // matrix is taken from camera A below, which the sprite key selects.
    for (const KC_RECORDED_CALL* c : m_device->Calls(KC_DEVICE_CALL::SET_TRANSFORM)) {
        if (c->m_transform == KC_TRANSFORM_KIND::VIEW) view = c->m_matrix;
        if (c->m_transform == KC_TRANSFORM_KIND::PROJECTION) projection = c->m_matrix;
    }
    struct Case {
        f32 x, y;
    };
    for (const Case c : {Case{0, 0}, Case{512, 384}, Case{1024, 768}, Case{100, 700}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        f32 px, py;
        ToPixel(m_render.m_camera_a->m_matrix, view, projection, c.x, c.y, 1024, 768, px, py);
        // The aspect of (w+1)/(h+1) moves the far edge by a third of a pixel at most.
        EXPECT_NEAR(px, c.x, 0.4f);
        EXPECT_NEAR(py, c.y, 0.01f);
    }
}

TEST_F(RenderTest, PointsGoThroughTheRingInChunks) {
    struct Case {
        u32 count;
        std::vector<std::size_t> chunks;
    };
    // At most 512 points go in one draw: 1300 is 512 + 512 + 276, and 4097 is eight full chunks
    // and one point. An exact 512 must not leave an empty chunk behind.
    const Case cases[] = {
        {1, {1}},
        {512, {512}},
        {513, {512, 1}},
        {1300, {512, 512, 276}},
        {4097, {512, 512, 512, 512, 512, 512, 512, 512, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<KC_PARTICLE> particles(c.count);
        for (u32 i = 0; i < c.count; ++i) {
            particles[i].x = static_cast<f32>(i);
            particles[i].size = 8;
            particles[i].color = 0x80FF0000u;
            // The vector has its full size already, so these addresses stay valid. The last
            // particle ends the list with null, which is how DrawPoints finds the end without a
            // count.
            particles[i].next = i + 1 < c.count ? &particles[i + 1] : nullptr;
        }
        m_device->ForgetCalls();
        const KC_RENDER_STATE key{kParticleFlags, 0};
        InFrame([&] { m_render.DrawPoints(particles.data(), nullptr, &key); });
        std::vector<std::size_t> chunks;
        std::size_t seen = 0;
        for (const KC_RECORDED_CALL* d : m_device->Calls(KC_DEVICE_CALL::DRAW_POINTS)) {
            chunks.push_back(d->m_points.size());
            for (const KC_POINT_VERTEX& p : d->m_points) {
                // seen runs on across the chunks and x holds the particle's number, so a point
                // skipped, repeated or out of order where two chunks meet shows up here.
                ASSERT_FLOAT_EQ(p.x, static_cast<f32>(seen++));
                ASSERT_EQ(p.color, 0x80FF0000u);
                ASSERT_FLOAT_EQ(p.size, 8.0f);
            }
        }
        EXPECT_EQ(chunks, c.chunks);
        // The cursor carries over from case to case, so the expected chunks hold wherever in the
        // ring a case happens to begin.
        EXPECT_LE(m_render.m_point_cursor, KC_RENDER::kPointCapacity);
    }
}

TEST_F(RenderTest, PointsDrawAfterTheWaitingBatchWithTheirOwnTransformAndTexture) {
    KC_TEXTURE* sprite = Load(8, 8);
    KC_TEXTURE* spark = Load(4, 4);
    KC_PARTICLE p;
    p.x = 10;
    p.y = 20;
    const KC_RENDER_STATE key{kParticleFlags, 0};
    InFrame([&] {
        // Without a matrix of their own the points stay at (10, 20); taking the sprite's would
        // give (310, 320). With one, they follow it alone: 10 + 5 = 15.
        m_render.m_transform.Translate(300, 300, 0);  // the last sprite's placement must not move the points
        Draw(sprite, kSpriteFlags);
        m_render.DrawPoints(&p, spark, &key);
        KC_MATRIX moved;
        moved.Translate(5, 0, 0);
        m_render.DrawPoints(&p, spark, &key, &moved);
    });

    std::vector<KC_DEVICE_CALL> order;
    for (const KC_RECORDED_CALL* c : m_device->CallsExcept({})) {
        if (c->m_call == KC_DEVICE_CALL::DRAW_INDEXED || c->m_call == KC_DEVICE_CALL::DRAW_POINTS)
            order.push_back(c->m_call);
    }
    // The sprite was still waiting when the points arrived and has to go first, or it would cover
    // them. The two lists of points stay two draws, since their matrices differ.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], KC_DEVICE_CALL::DRAW_INDEXED);
    const auto points = m_device->Calls(KC_DEVICE_CALL::DRAW_POINTS);
    EXPECT_FLOAT_EQ(points[0]->m_points[0].x, 10.0f);
    EXPECT_FLOAT_EQ(points[0]->m_points[0].y, 20.0f);
    EXPECT_FLOAT_EQ(points[1]->m_points[0].x, 15.0f);
    EXPECT_EQ(m_render.m_texture, spark);

    // The next sprite with the sprite texture must rebind it.
    m_device->ForgetCalls();
    InFrame([&] { Draw(sprite, kSpriteFlags); });
    const auto binds = m_device->Calls(KC_DEVICE_CALL::SET_TEXTURE);
    // The points left their own texture bound. If drawing them did not update m_texture, the
    // renderer would take the sprite's for still bound and draw the sprite with the wrong picture.
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0]->m_texture, sprite->m_device_texture);
}

}  // namespace
