/*
 * Collects geometry into batches and hands them to the frame record, which sends them to the
 * device when the frame closes. DrawTriangles places vertices on the CPU and keeps adding to one
 * batch while the state key, texture and clip stay the same; Flush passes the batch on together
 * with m_now, the device state as it stands at that moment. Whatever changes m_now, m_state or the
 * camera therefore has to flush first, or waiting vertices would be drawn under the new state.
 * Init comes before drawing, and BeginFrame and EndFrame enclose a frame through m_frame_closed.
 */
#include <kov/draw_plan.h>
#include <kov/frame_record.h>
#include <kov/platform.h>
#include <kov/render.h>
#include <kov/window.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>

namespace KOV {

KC_RENDER* g_render = nullptr;

namespace {

// The key in force after Restore, which sets the matching device states by hand: ApplyState sends
// only differences from the last key, so the two must agree at the start.
constexpr u32 kStartFlags = KC_RS_SCREEN_CAMERA | KC_RS_BLEND;
constexpr f32 kPi = std::numbers::pi_v<f32>;

KC_FILTER AnisotropicOr(bool supported) { return supported ? KC_FILTER::ANISOTROPIC : KC_FILTER::LINEAR; }

// Each primitive kind of the key: what an indexed batch draws, and how many elements make one.
struct PRIMITIVE_SHAPE {
    KC_PRIMITIVE m_kind;
    u32 m_elements;  // 0: the kind draws nothing
};
// Indexed by the key's primitive number. Entries 0 and 3 both draw points, but ApplyState turns
// point sprites on for 3 alone.
constexpr PRIMITIVE_SHAPE kShapes[8] = {
    {KC_PRIMITIVE::POINT_LIST, 1},    {KC_PRIMITIVE::LINE_LIST, 2},     {KC_PRIMITIVE::TRIANGLE_LIST, 3},
    {KC_PRIMITIVE::POINT_LIST, 1},    {KC_PRIMITIVE::TRIANGLE_LIST, 0}, {KC_PRIMITIVE::TRIANGLE_LIST, 0},
    {KC_PRIMITIVE::TRIANGLE_LIST, 0}, {KC_PRIMITIVE::TRIANGLE_LIST, 0},
};

void ReportMissingDefaultTexture() {
    if (KC_PLATFORM* platform = GetPlatform()) platform->ShowMessage("error", "defaultTexture not exist!!!");
}

}  // namespace

// The buffers get their full size once and are refilled from the front; the counts, not size(),
// tell how much is in use.
KC_RENDER::KC_RENDER()
    : m_vertices(kVertexCapacity), m_indices(kIndexCapacity), m_points(kPointCapacity) {}

// Textures go back through the record, which may still hold draws that use them. The default
// texture is not in m_textures and is released separately.
KC_RENDER::~KC_RENDER() {
    if (!m_device) return;
    for (auto& entry : m_textures) m_record->ReleaseTexture(entry.first);
    m_textures.clear();
    if (m_default_owned) m_record->ReleaseTexture(m_default_owned->m_device_texture);
}

// Without a platform the device stays null, and the other Init answers with KC_RESULT_FAIL.
i32 KC_RENDER::Init(KC_WINDOW_BACKEND* window, f32 near_z, f32 far_z) {
    KC_PLATFORM* platform = GetPlatform();
    std::unique_ptr<KC_RENDER_DEVICE> device(platform != nullptr ? platform->CreateRenderDevice(window) : nullptr);
    m_window = window;
    return Init(std::move(device), near_z, far_z);
}

i32 KC_RENDER::Init(std::unique_ptr<KC_RENDER_DEVICE> device, f32 near_z, f32 far_z) {
    m_near = near_z;
    m_far = far_z;
    if (!device) return KC_RESULT_FAIL;
    m_device = std::move(device);
    m_record = std::make_unique<KC_FRAME_RECORD>(*m_device);
    m_present = KC_PRESENT_PARAMS{};

    // The logical size is set before ReadBackBufferSize, which falls back on it, and Restore comes
    // last because it makes the device from m_present.
    const bool at_start_mode = m_width == 1024 && m_height == 768 && m_full_screen == 0 && m_use_desktop_size == 0;
    if (!at_start_mode) {
        m_full_screen = 0;
        m_use_desktop_size = 0;
        m_width = 1024;
        m_height = 768;
        ReadBackBufferSize();
        Restore();
    }
    // Restore returns nothing, so a device that could not be created shows only in this flag.
    if (!m_device_made) return KC_RESULT_FAIL;

    // A missing picture shows as nothing rather than as a white box.
    KC_DEVICE_TEXTURE* blank = m_device->CreateBlankTexture(16, 16);
    if (blank == nullptr) return KC_RESULT_FAIL;
    m_default_owned = std::make_unique<KC_TEXTURE>(KC_TEXTURE{blank, 16, 16});
    m_default_texture = m_default_owned.get();

    Flush();
    m_camera = m_camera_b;
    SendProjection();
    // ApplyState never touches culling, so the setting made here carries on into later snapshots.
    SetDeviceState(KC_DEVICE_STATE::CULLING, false);
    return KC_RESULT_OK;
}

u64 KC_RENDER::PresentedFrames() const {
    return m_record ? m_record->PresentedFrames() : 0;
}

void KC_RENDER::Force(u32 forces) {
    if (m_record) m_record->Force(forces);
}

void KC_RENDER::ForcePresent() {
    Force(KC_FORCE_EXPOSED);
}

void KC_RENDER::ForceFill() {
    Force(KC_FORCE_PICTURE_LOST);
}

void KC_RENDER::DoubtSize() {
    if (m_record) m_record->DoubtSize();
}

// The device's state as the next draw needs it: kept with each draw, and brought to the device by
// the feed when the frame is filled.
void KC_RENDER::SetDeviceState(KC_DEVICE_STATE state, bool on) {
    const u32 part = StatePart(state);
    m_now.m_states = on ? (m_now.m_states | part) : (m_now.m_states & ~part);
}

bool KC_RENDER::DeviceState(KC_DEVICE_STATE state) const {
    return (m_now.m_states & StatePart(state)) != 0;
}

void KC_RENDER::SetDeviceFilter(KC_FILTER mag, KC_FILTER min) {
    m_now.m_mag = mag, m_now.m_min = min;
}

void KC_RENDER::SetDeviceAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w) {
    m_now.m_u = u, m_now.m_v = v, m_now.m_w = w;
}

void KC_RENDER::SetDeviceTexture(KC_DEVICE_TEXTURE* texture) {
    m_now.m_texture = texture;
}

void KC_RENDER::SetDeviceTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix) {
    m_now.Matrix(kind) = matrix;
}

// The same mode again does nothing, which spares a device reset. Otherwise the size and the
// present parameters are stored before Restore, since Restore hands them to the device and builds
// the projection from them.
void KC_RENDER::SetDisplayMode(i32 width, i32 height, bool full_screen, bool use_desktop_size) {
    if (!m_device) return;
    const u8 full = full_screen ? 1 : 0;
    const u8 desktop = use_desktop_size ? 1 : 0;
    if (width == m_width && height == m_height && full == m_full_screen && desktop == m_use_desktop_size) return;

    m_width = width;
    m_height = height;
    m_full_screen = full;
    m_use_desktop_size = desktop;
    ReadBackBufferSize();
    m_present.m_windowed = !full_screen;
    m_present.m_use_desktop_size = use_desktop_size;
    Restore();
}

// The back buffer is the picture the device really presents, whatever the window asked for.
void KC_RENDER::ReadBackBufferSize() {
    i32 w = 0, h = 0;
    m_device->GetDisplaySize(w, h);
    // Both sides are taken or neither: a reported 800 by 0 under a logical 1024 by 768 gives 1024
    // by 768, not a mix.
    m_back_width = w > 0 && h > 0 ? w : m_width;
    m_back_height = w > 0 && h > 0 ? h : m_height;
    m_present.m_back_width = m_back_width;
    m_present.m_back_height = m_back_height;
}

// Follows a changed window size without resetting the device. It acts only between frames, because
// the open frame was given its size in BeginFrame.
void KC_RENDER::ResizeBackBuffer() {
    if (!m_device || !m_device_made || m_frame_closed == 0) return;
    const i32 old_w = m_back_width;
    const i32 old_h = m_back_height;
    ReadBackBufferSize();
    if (m_back_width == old_w && m_back_height == old_h) return;
    // The waiting batch belongs to the old projection, and m_now is read at the flush, so it goes
    // out before SendProjection replaces the matrix.
    Flush();
    SetUpLetterboxAndProjection();
    SendProjection();
}

// Makes the device the first time and resets it later, then puts the key, the device states and
// the projection back to their start. m_has_buffers stays false if that fails, and drawing calls
// and Flush then do nothing until a later Restore succeeds.
void KC_RENDER::Restore() {
    if (!m_device) return;
    m_has_buffers = false;
    // A device made or reset has lost its picture; the states it set itself it tells the feed.
    m_record->Force(KC_FORCE_DEVICE_NEW);
    if (m_device_made) {
        if (!m_device->Reset(m_present)) return;
    } else {
        if (!m_device->Create(m_present)) return;
        m_device_made = true;
        m_caps = m_device->GetCaps();
        m_device->SetMaxAnisotropy(m_caps.m_max_anisotropy);
    }

    m_has_buffers = true;
    // Vertices still waiting are dropped here, not drawn.
    m_vertex_count = 0;
    m_index_count = 0;
    m_point_cursor = 0;

    m_state = KC_RENDER_STATE{kStartFlags, 0};
    SetDeviceState(KC_DEVICE_STATE::DEPTH_TEST, false);
    SetDeviceState(KC_DEVICE_STATE::LIGHTING, false);
    SetDeviceState(KC_DEVICE_STATE::ALPHA_BLEND, true);
    SetDeviceState(KC_DEVICE_STATE::ADDITIVE, false);

    // The two half turns multiply to a diagonal of 1, -1, -1: x stays, while y and z change sign.
    SetDeviceTransform(KC_TRANSFORM_KIND::VIEW, MatrixRotationYawPitchRoll(kPi, 0.0f, kPi));
    SetUpProjectionAndCameras();
}

// The logical screen, whole and centred, in a back buffer of any shape.
void KC_RENDER::SetUpLetterboxAndProjection() {
    m_letterbox.Identity();
    if (m_width > 0 && m_height > 0 && (m_back_width != m_width || m_back_height != m_height)) {
        const f32 rx = static_cast<f32>(m_back_width) / static_cast<f32>(m_width);
        const f32 ry = static_cast<f32>(m_back_height) / static_cast<f32>(m_height);
        if (rx > ry) m_letterbox.At(0, 0) = ry / rx;
        if (ry > rx) m_letterbox.At(1, 1) = rx / ry;
    }
    const f32 width = static_cast<f32>(m_width);
    const f32 height = static_cast<f32>(m_height);
    const f32 aspect = (width + 1.0f) / (height + 1.0f);
    // A far plane of 0 asks for one fitted to the height: 768 gives 769 / tan(pi / 8), about
    // 1856.5, twice the distance at which 769 units fill the view. Once computed it is no longer
    // 0, so later mode changes keep it.
    if (m_far == 0.0f) m_far = (height + 1.0f) / std::tan(kPi / 8.0f);
    m_projection = MatrixProduct(m_letterbox, MatrixPerspectiveFovLH(kPi / 4.0f, aspect, 0.1f, m_far));
}

void KC_RENDER::SetUpProjectionAndCameras() {
    SetUpLetterboxAndProjection();
    const f32 width = static_cast<f32>(m_width);
    const f32 height = static_cast<f32>(m_height);
    // The cameras are made once and afterwards only given the new size, so pointers to them stay
    // valid across mode changes.
    if (!m_camera_a_owned) {
        m_camera_a_owned = std::make_unique<KC_CAMERA>();
        m_camera_b_owned = std::make_unique<KC_CAMERA>();
        m_camera_a = m_camera_a_owned.get();
        m_camera_b = m_camera_b_owned.get();
        m_camera_a->Init(width, height);
        m_camera_b->Init(width, height);
    } else {
        m_camera_a->SetPerspective(width, height);
        m_camera_b->SetPerspective(width, height);
    }
    // The device was put into the screen-camera key above.
    m_camera = m_camera_b;
    SendProjection();
}

void KC_RENDER::SendProjection() {
    if (m_device) SetDeviceTransform(KC_TRANSFORM_KIND::PROJECTION, m_projection);
}

// Opens a frame, or returns something other than KC_RESULT_OK when there is nothing to draw on. A
// device that needs a reset is restored here, and this call still opens no frame; the caller tries
// again.
i32 KC_RENDER::BeginFrame() {
    if (m_frame_closed != 1 || !m_device) return KC_RESULT_FAIL;
    ResizeBackBuffer();  // a window manager may resize the window before it says so
    switch (m_device->TestCooperativeLevel()) {
        case KC_DEVICE_STATUS::LOST:
            m_record->Force(KC_FORCE_DEVICE_NEW);
            return KC_RESULT_FAIL;
        case KC_DEVICE_STATUS::NOT_RESET: Restore(); return KC_RESULT_ALREADY;
        case KC_DEVICE_STATUS::OK: break;
    }
    const i32 opened = m_record->Open(m_clear_color.Argb(), m_back_width, m_back_height);
    // When the record refuses, m_frame_closed stays 1, so EndFrame does nothing and BeginFrame can
    // be called again.
    if (opened != KC_RESULT_OK) return opened;
    m_frame_closed = 0;
    return KC_RESULT_OK;
}

i32 KC_RENDER::EndFrame() {
    if (m_frame_closed != 0) return KC_RESULT_FAIL;
    // The last batch must be recorded before Close, and before its clip is taken away. The clip is
    // cleared so that it does not reach into the next frame.
    Flush();
    SetBatchClip(std::nullopt);
    m_record->Close();
    m_frame_closed = 1;
    return 0;
}

// A key without the textured bit unbinds the texture even if one is passed, and m_texture then
// records null.
void KC_RENDER::BindTexture(KC_TEXTURE* texture, const KC_RENDER_STATE& key) {
    if ((key.m_flags & KC_RS_TEXTURED) != 0 && texture != nullptr) {
        SetDeviceTexture(texture->m_device_texture);
        m_texture = texture;
    } else {
        SetDeviceTexture(nullptr);
        m_texture = nullptr;
    }
}

// Adds a piece to the current batch, placed by m_transform; the camera is applied later as the
// world matrix. Missing input, a count of 0 or less, or a device without buffers draws nothing.
// Indices may be left out.
void KC_RENDER::DrawTriangles(const KC_VERTEX* vertices, KC_TEXTURE* texture, const KC_RENDER_STATE* key, i32 count,
                              const u16* indices, i32 index_count) {
    if (key == nullptr || vertices == nullptr || count <= 0 || !m_has_buffers) return;
    const u32 n = static_cast<u32>(count);
    const u32 k = (indices != nullptr && index_count > 0) ? static_cast<u32>(index_count) : 0;
    // More than a whole batch cannot be drawn in one piece; no caller sends that much.
    if (n > kVertexCapacity || k > kIndexCapacity) return;
    // A quad is placed first: where it stands decides what it sends (see draw_plan.h).
    std::array<KC_VERTEX, 4> quad{};
    if (n == 4) {
        for (u32 i = 0; i < 4; ++i) {
            quad[i] = vertices[i];
            m_transform.TransformPoint(quad[i].x, quad[i].y, quad[i].z);
        }
    }
    const KC_DRAW_PLAN plan = PlanDraw(n == 4 ? quad.data() : vertices, n, texture, *key);
    if (plan.m_skip) return;
    // Batching compares the plan's flags and clip, not the caller's key, so pieces whose keys
    // differ can still share a batch when their plans agree.
    const KC_RENDER_STATE applied{plan.m_flags, key->m_address_mode};
    const std::optional<KC_CLIP_RECT>& clip = plan.m_clip;

    if (!applied.SameAs(m_state) || texture != m_texture || clip != BatchClip() ||
        m_vertex_count + n > kVertexCapacity || m_index_count + k > kIndexCapacity) {
        // Flush comes first because it records the old clip, texture and state. It also empties
        // the buffers, and since n and k were checked against the whole capacity, the piece then
        // fits.
        Flush();
        SetBatchClip(clip);
        BindTexture(texture, applied);
        ApplyState(&applied);
    }

    KC_VERTEX* out = m_vertices.data() + m_vertex_count;
    if (n == 4) {
        std::copy(quad.begin(), quad.end(), out);
    } else {
        for (u32 i = 0; i < n; ++i) {
            out[i] = vertices[i];
            m_transform.TransformPoint(out[i].x, out[i].y, out[i].z);
        }
    }
    u16* out_indices = m_indices.data() + m_index_count;
    // Indices count from the piece's own first vertex and are moved to its place in the batch:
    // with 8 vertices waiting, 0, 1, 2 become 8, 9, 10. This needs m_vertex_count from before the
    // piece is added, and sums that fit 16 bits.
    for (u32 i = 0; i < k; ++i) out_indices[i] = static_cast<u16>(indices[i] + m_vertex_count);
    m_index_count += k;
    m_vertex_count += n;
}

const KC_MATRIX& KC_RENDER::CameraMatrix() const {
    static const KC_MATRIX identity;
    return m_camera != nullptr ? m_camera->m_matrix : identity;
}

std::optional<KC_CLIP_RECT> KC_RENDER::BatchClip() const {
    return m_now.m_has_clip ? std::optional<KC_CLIP_RECT>(m_now.m_clip) : std::nullopt;
}

void KC_RENDER::SetBatchClip(const std::optional<KC_CLIP_RECT>& clip) {
    // Without a clip the old rectangle stays in m_clip, so it means something only while
    // m_has_clip is set.
    m_now.m_has_clip = clip.has_value();
    if (clip) m_now.m_clip = *clip;
}

// Records the waiting batch with the state in m_now and starts an empty one. With nothing waiting
// it does nothing, so callers need not check first.
void KC_RENDER::Flush() {
    if (!m_has_buffers || m_vertex_count == 0) return;
    const PRIMITIVE_SHAPE& shape = kShapes[m_state.Primitive()];
    const u32 elements = m_index_count > 0 ? m_index_count : m_vertex_count;
    // Kinds with 0 elements give 0 primitives instead of a division by zero. A remainder is
    // dropped: 7 indices of a triangle list make 2 triangles.
    const u32 primitives = shape.m_elements == 0 ? 0 : elements / shape.m_elements;
    // The camera is read now, not when the vertices were added.
    SetDeviceTransform(KC_TRANSFORM_KIND::WORLD, CameraMatrix());
    m_record->AddDraw(m_now, shape.m_kind, std::span<const KC_VERTEX>(m_vertices.data(), m_vertex_count),
                      std::span<const u16>(m_indices.data(), m_index_count), primitives);
    m_vertex_count = 0;
    m_index_count = 0;
}

void KC_RENDER::ApplyBlend(const KC_RENDER_STATE& key) {
    // Opaque wins over blend; compare the blending draws are made under, not the key's bits.
    const bool blend = key.Blends();
    if (blend != DeviceState(KC_DEVICE_STATE::ALPHA_BLEND))
        SetDeviceState(KC_DEVICE_STATE::ALPHA_BLEND, blend);
    // Compared with m_state, which still holds the previous key while this runs.
    if (((key.m_flags ^ m_state.m_flags) & KC_RS_ADDITIVE) != 0)
        SetDeviceState(KC_DEVICE_STATE::ADDITIVE, (key.m_flags & KC_RS_ADDITIVE) != 0);
}

// Filters 0 and 1 both mean point sampling, so a change between them sends nothing. Filter 3 asks
// for anisotropic and falls back to linear separately for magnifying and minifying.
void KC_RENDER::ApplyFilter(u32 old_filter, u32 new_filter) {
    if (new_filter <= 1) {
        if (old_filter >= 2) SetDeviceFilter(KC_FILTER::POINT, KC_FILTER::POINT);
    } else if (new_filter == 2) {
        SetDeviceFilter(KC_FILTER::LINEAR, KC_FILTER::LINEAR);
    } else if (new_filter == 3) {
        SetDeviceFilter(AnisotropicOr(m_caps.m_anisotropic_mag), AnisotropicOr(m_caps.m_anisotropic_min));
    }
}

void KC_RENDER::ApplyAddress(u32 mode) {
    if (mode > TEXTURE_ADDRESS_WRAP) return;
    const KC_ADDRESS u = (mode & TEXTURE_ADDRESS_WRAP_U) != 0 ? KC_ADDRESS::WRAP : KC_ADDRESS::CLAMP;
    const KC_ADDRESS v = (mode & TEXTURE_ADDRESS_WRAP_V) != 0 ? KC_ADDRESS::WRAP : KC_ADDRESS::CLAMP;
    // The third axis has no bit of its own: it wraps as soon as the mode is anything but plain
    // clamp.
    const KC_ADDRESS w = mode != TEXTURE_ADDRESS_CLAMP ? KC_ADDRESS::WRAP : KC_ADDRESS::CLAMP;
    SetDeviceAddress(u, v, w);
}

// Brings m_now from the last key to this one, touching mainly what differs, and returns false if
// there was nothing to do. m_state is replaced at the very end because the steps before it compare
// against the old key.
bool KC_RENDER::ApplyState(const KC_RENDER_STATE* key) {
    if (key == nullptr || !m_device || key->SameAs(m_state)) return false;
    const u32 changed = key->m_flags ^ m_state.m_flags;
    ApplyBlend(*key);
    if ((changed & KC_RS_DEPTH) != 0)
        SetDeviceState(KC_DEVICE_STATE::DEPTH_TEST, (key->m_flags & KC_RS_DEPTH) != 0);
    if ((changed & KC_RS_LIGHTING) != 0) {
        SetDeviceState(KC_DEVICE_STATE::LIGHTING, (key->m_flags & KC_RS_LIGHTING) != 0);
        // These two get the same values whether lighting goes on or off.
        SetDeviceState(KC_DEVICE_STATE::NORMALIZE_NORMALS, false);
        SetDeviceState(KC_DEVICE_STATE::SPECULAR, true);
    }
    if ((changed & KC_RS_FILTER_MASK) != 0) ApplyFilter(m_state.Filter(), key->Filter());
    if ((changed & KC_RS_PRIMITIVE_MASK) != 0)
        SetDeviceState(KC_DEVICE_STATE::POINT_SPRITE, key->Primitive() == 3);
    if ((changed & KC_RS_SCREEN_CAMERA) != 0) {
        // Waiting vertices belong to the old camera, so they go before m_camera changes.
        // DrawTriangles and DrawPoints have flushed already, and for them this does nothing.
        Flush();
        m_camera = (key->m_flags & KC_RS_SCREEN_CAMERA) != 0 ? m_camera_b : m_camera_a;
        SendProjection();
    }
    ApplyAddress(key->m_address_mode);
    m_state = *key;
    return true;
}

// The cursor moves on by a whole chunk even when fewer points were sent, so each chunk starts on a
// chunk boundary. As long as the capacity is a multiple of kPointChunk, a full chunk fits before
// the wrap to 0.
void KC_RENDER::DrawPointChunk(u32 count) {
    m_record->AddPoints(m_now, std::span<const KC_POINT_VERTEX>(m_points.data() + m_point_cursor, count));
    m_point_cursor += kPointChunk;
    if (m_point_cursor >= kPointCapacity) m_point_cursor = 0;
}

// Draws a linked list of particles, placed by the given transform or left where they are if it is
// null; m_transform plays no part here.
void KC_RENDER::DrawPoints(const KC_PARTICLE* first, KC_TEXTURE* texture, const KC_RENDER_STATE* key,
                           const KC_MATRIX* transform) {
    if (first == nullptr || key == nullptr || !m_has_buffers) return;
    // Points are drawn at once; what waits in the batch goes first so it stays underneath.
    Flush();
    SetBatchClip(std::nullopt);
    ApplyState(key);
    BindTexture(texture, *key);
    SetDeviceTransform(KC_TRANSFORM_KIND::WORLD, CameraMatrix());
    static const KC_MATRIX identity;
    const KC_MATRIX& matrix = transform != nullptr ? *transform : identity;

    if (m_point_cursor >= kPointCapacity) m_point_cursor = 0;
    u32 filled = 0;
    for (const KC_PARTICLE* p = first; p != nullptr; p = p->next) {
        KC_POINT_VERTEX& out = m_points[m_point_cursor + filled];
        out = KC_POINT_VERTEX{p->x, p->y, p->z, p->size, p->color};
        matrix.TransformPoint(out.x, out.y, out.z);
        // A full chunk is sent at once and the cursor moves on, so a list of two chunks and five
        // points makes three draws. An exact multiple leaves nothing for the call after the loop.
        if (++filled == kPointChunk) {
            DrawPointChunk(filled);
            filled = 0;
        }
    }
    if (filled > 0) DrawPointChunk(filled);
}

// Every failed load ends here and yields the shared default texture, or null if there is none.
// ReleaseTexture refuses the default, so a caller may hand back whatever it was given.
KC_TEXTURE* KC_RENDER::FailedLoad() {
    if (m_default_texture != nullptr) return m_default_texture;
    // Once, not once per picture: a missing default texture would otherwise flood the player with boxes.
    if (!m_missing_default_reported) {
        m_missing_default_reported = true;
        ReportMissingDefaultTexture();
    }
    return nullptr;
}

KC_TEXTURE* KC_RENDER::MakeTexture(std::span<const std::byte> bytes) {
    if (!m_device || bytes.empty()) return FailedLoad();
    KC_IMAGE_INFO info;
    if (!m_device->GetImageInfo(bytes, info)) return FailedLoad();
    KC_DEVICE_TEXTURE* made = m_device->CreateTextureFromImage(bytes, info);
    if (made == nullptr) return FailedLoad();
    auto record = std::make_unique<KC_TEXTURE>(KC_TEXTURE{made, info.m_width, info.m_height});
    KC_TEXTURE* result = record.get();
    // The map owns the record under its device texture; the pointer returned stays valid until
    // ReleaseTexture or the destructor.
    m_textures[made] = std::move(record);
    return result;
}

KC_TEXTURE* KC_RENDER::LoadTexture(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return FailedLoad();
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An empty file arrives as an empty span, which MakeTexture treats as a failed load.
    return MakeTexture(std::as_bytes(std::span<const char>(bytes)));
}

KC_TEXTURE* KC_RENDER::LoadTextureFromMemory(const void* bytes, std::size_t size) {
    if (bytes == nullptr) return FailedLoad();
    return MakeTexture(std::span<const std::byte>(static_cast<const std::byte*>(bytes), size));
}

i32 KC_RENDER::ReleaseTexture(KC_TEXTURE* texture) {
    if (texture == nullptr || texture == m_default_texture) return KC_RESULT_FAIL;
    // Only a record of our own: anything else is not ours to free.
    auto found = m_textures.find(texture->m_device_texture);
    if (found == m_textures.end() || found->second.get() != texture) return KC_RESULT_FAIL;
    if (m_texture == texture) {
        // The waiting batch may use this texture, so it is recorded first; the record then keeps
        // the texture until the frame's draws are done. Clearing the binding keeps the freed
        // address out of later snapshots.
        Flush();
        SetDeviceTexture(nullptr);
        m_texture = nullptr;
    }
    m_record->ReleaseTexture(found->first);
    m_textures.erase(found);
    return KC_RESULT_OK;
}

}  // namespace KOV
