#pragma once
// The renderer over the recording device as g_render, a fresh input state as g_input, and helpers
// to read back what was drawn. Time steps are set per test and cleared afterwards.

#include <kov/input.h>
#include <kov/render.h>
#include <kov/timer.h>
#include <kov_testing/recording_device.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kov_test {

using namespace KOV;  // the engine's globals, wherever they are declared

struct DRAWN_QUAD {
    KOV::KC_VERTEX v[4];
    KOV::f32 Left() const { return v[0].x; }
    KOV::f32 Top() const { return v[0].y; }
    KOV::f32 Right() const { return v[2].x; }
    KOV::f32 Bottom() const { return v[2].y; }
};

class ToolkitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<KOV::KC_RECORDING_DEVICE>();
        m_device = device.get();
        ASSERT_EQ(m_render.Init(std::move(device), 0.1f, 0.0f), 1);
        m_device->ForgetCalls();
        g_render = &m_render;
        g_input = &m_input;
    }
    void TearDown() override {
        g_render = nullptr;
        g_input = nullptr;
        KOV::SetFrameStep(0.0f);
    }

    KOV::KC_TEXTURE* Texture(KOV::u32 w, KOV::u32 h) {
        const std::vector<std::byte> bytes = KOV::MakeFakeImage(w, h);
        return m_render.LoadTextureFromMemory(bytes.data(), bytes.size());
    }

    // Every quad drawn since the last call, in order, with its vertices as they reach the device.
    std::vector<DRAWN_QUAD> Quads() {
        SendHeldDraws(m_render);
        std::vector<DRAWN_QUAD> quads;
        for (const KOV::KC_RECORDED_CALL* call : m_device->Calls(KOV::KC_DEVICE_CALL::DRAW_INDEXED)) {
            for (std::size_t i = 0; i + 4 <= call->m_vertices.size(); i += 4) {
                DRAWN_QUAD q;
                for (std::size_t k = 0; k < 4; ++k) q.v[k] = call->m_vertices[i + k];
                quads.push_back(q);
            }
        }
        m_device->ForgetCalls();
        return quads;
    }

    void Mouse(KOV::i32 x, KOV::i32 y) {
        m_input.m_mouse_x = x;
        m_input.m_mouse_y = y;
    }

    KOV::KC_RENDER m_render;
    KOV::KC_RECORDING_DEVICE* m_device = nullptr;
    KOV::KC_INPUT m_input;
};

}  // namespace kov_test
