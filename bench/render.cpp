// A board's worth of sprites through the renderer's batch: 150 tiles, each a body, a face and a
// highlight. CPU side over the recording device, and one whole frame over OpenGL when a display
// is there (under Xvfb). Reports sprites per second (items) and the heap allocations of a steady frame.
#include <kov/render.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_window.h>
#include <kov_testing/recording_device.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "allocation_counter.h"
#include "platform/open_window.h"

namespace {

using namespace KOV;

constexpr int kTiles = 150;
constexpr int kSpritesPerTile = 3;

struct BOARD {
    KC_TEXTURE* m_textures[kSpritesPerTile] = {};
    KC_VERTEX m_quad[4];
    u16 m_indices[6] = {0, 1, 2, 0, 2, 3};
    KC_RENDER_STATE m_key{0x2432, 0};

    void Load(KC_RENDER& render, const std::vector<std::byte>& picture) {
        for (KC_TEXTURE*& t : m_textures) t = render.LoadTextureFromMemory(picture.data(), picture.size());
        const f32 xs[4] = {0, 48, 48, 0}, ys[4] = {0, 0, 64, 64}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            m_quad[i] = KC_VERTEX{xs[i], ys[i], 0, 0, 0, 0, 0xFFFFFFFFu, us[i], vs[i]};
    }

    void Sprite(KC_RENDER& render, int tile, int layer) {
        KC_MATRIX& m = render.m_transform;
        m.Identity();
        m.Translate(static_cast<f32>(100 + (tile % 15) * 48), static_cast<f32>(80 + (tile / 15) * 64), 0);
        render.DrawTriangles(m_quad, m_textures[layer], &m_key, 4, m_indices, 6);
    }

    // Layer by layer, as the board draws: every body, then every face, then every highlight.
    void Draw(KC_RENDER& render) {
        for (int layer = 0; layer < kSpritesPerTile; ++layer)
            for (int tile = 0; tile < kTiles; ++tile) Sprite(render, tile, layer);
    }
    // Tile by tile: the texture changes with every sprite, so every sprite is its own draw.
    void DrawInterleaved(KC_RENDER& render) {
        for (int tile = 0; tile < kTiles; ++tile)
            for (int layer = 0; layer < kSpritesPerTile; ++layer) Sprite(render, tile, layer);
    }
};

// Runs `frame` once to warm up, then under the clock; counts sprites and steady-frame allocations.
template <typename FRAME>
void MeasureFrames(benchmark::State& state, FRAME& frame) {
    frame();
    const long before = kov_bench::g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    const long allocations = kov_bench::g_allocations.load() - before;
    state.SetItemsProcessed(state.iterations() * kTiles * kSpritesPerTile);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(frames > 0 ? frames : 1);
}

template <void (BOARD::*DRAW)(KC_RENDER&)>
void BM_BoardBatch(benchmark::State& state) {
    auto device = std::make_unique<KC_RECORDING_DEVICE>();
    device->m_keep_copies = false;
    KC_RENDER render;
    render.Init(std::move(device), 0.1f, 0.0f);
    BOARD board;
    board.Load(render, MakeFakeImage(48, 64));
    auto frame = [&] {
        render.BeginFrame();
        (board.*DRAW)(render);
        render.EndFrame();
    };
    MeasureFrames(state, frame);
}
BENCHMARK(BM_BoardBatch<&BOARD::Draw>)->Name("BoardBatch/layered");
BENCHMARK(BM_BoardBatch<&BOARD::DrawInterleaved>)->Name("BoardBatch/interleaved");

// One window, renderer and board for every run of the benchmark: its repetitions then all
// measure or all skip, never a mix, which the statistics cannot take.
struct GL_FRAME {
    std::unique_ptr<KC_WINDOW> window;
    std::unique_ptr<KC_RENDER> render;  // goes before the window
    BOARD board;
    const char* missing = nullptr;  // why there is no frame to draw
};

GL_FRAME& GlFrame() {
    static GL_FRAME gl;
    static bool made = false;
    if (made) return gl;
    made = true;
    if (std::getenv("DISPLAY") == nullptr) {
        gl.missing = "needs a display (Xvfb)";
        return gl;
    }
    KC_SDL_WINDOW* sdl = nullptr;
    gl.window = kov_test::OpenWindow("bench", sdl);
    auto device = std::make_unique<KC_GL_DEVICE>(sdl);
    device->SetSwapInterval(0);
    gl.render = std::make_unique<KC_RENDER>();
    if (!gl.window->m_open || gl.render->Init(std::move(device), 0.1f, 0.0f) != 1) {
        gl.missing = "no OpenGL window";
        return gl;
    }
    // A real 48 x 64 picture is not needed for speed: the default texture stands in for all three.
    gl.board.Load(*gl.render, {});
    return gl;
}

void BM_BoardFrameOpenGL(benchmark::State& state) {
    GL_FRAME& gl = GlFrame();
    if (gl.missing != nullptr) {
        state.SkipWithError(gl.missing);
        return;
    }
    auto frame = [&] {
        gl.render->BeginFrame();
        gl.board.Draw(*gl.render);
        gl.render->EndFrame();
    };
    MeasureFrames(state, frame);
}
BENCHMARK(BM_BoardFrameOpenGL)->Unit(benchmark::kMillisecond);

}  // namespace
