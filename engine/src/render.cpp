#include <kov/render.h>

KOV::KC_RENDER* g_render = nullptr;

namespace KOV {

KC_RENDER::KC_RENDER() = default;
KC_RENDER::~KC_RENDER() = default;

i32 KC_RENDER::Init(KC_WINDOW_BACKEND* window, f32 near_z, f32 far_z) {
    m_window = window;
    return Init(std::unique_ptr<KC_RENDER_DEVICE>{}, near_z, far_z);
}
i32 KC_RENDER::Init(std::unique_ptr<KC_RENDER_DEVICE> device, f32 near_z, f32 far_z) {
    m_near = near_z;
    m_far = far_z;
    m_device = std::move(device);
    return m_device ? KC_RESULT_OK : KC_RESULT_FAIL;
}
void KC_RENDER::SetDisplayMode(i32, i32, bool, bool) {}
i32 KC_RENDER::BeginFrame() { return KC_RESULT_FAIL; }
i32 KC_RENDER::EndFrame() { return KC_RESULT_FAIL; }
void KC_RENDER::DrawTriangles(const KC_VERTEX*, KC_TEXTURE*, const KC_RENDER_STATE*, i32, const u16*, i32) {}
void KC_RENDER::DrawPoints(const KC_PARTICLE*, KC_TEXTURE*, const KC_RENDER_STATE*, const KC_MATRIX*) {}
void KC_RENDER::Flush() {}
bool KC_RENDER::ApplyState(const KC_RENDER_STATE*) { return false; }
KC_TEXTURE* KC_RENDER::LoadTexture(const std::string&) { return m_default_texture; }
KC_TEXTURE* KC_RENDER::LoadTextureFromMemory(const void*, std::size_t) { return m_default_texture; }
i32 KC_RENDER::ReleaseTexture(KC_TEXTURE*) { return KC_RESULT_FAIL; }
void KC_RENDER::Restore() {}

}  // namespace KOV
