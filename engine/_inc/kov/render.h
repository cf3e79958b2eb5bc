#pragma once
/// The renderer: one batch of textured triangles, point sprites, textures, cameras and frames,
/// sent through a KC_RENDER_DEVICE. `g_render` is the one object, made by InitEngine.

#include <kov/camera.h>
#include <kov/frame_plan.h>
#include <kov/matrix.h>
#include <kov/render_device.h>
#include <kov/types.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KOV {

class KC_FRAME_RECORD;
class KC_WINDOW_BACKEND;

/// Bits of the first word of a render-state key.
inline constexpr u32 KC_RS_OPAQUE = 0x1;
inline constexpr u32 KC_RS_BLEND = 0x2;
inline constexpr u32 KC_RS_ADDITIVE = 0x4;
inline constexpr u32 KC_RS_FILTER_MASK = 0xF0;  ///< 0/1 point, 2 linear, 3 anisotropic
inline constexpr u32 KC_RS_FILTER_SHIFT = 4;
inline constexpr u32 KC_RS_DEPTH = 0x200;
inline constexpr u32 KC_RS_TEXTURED = 0x400;
inline constexpr u32 KC_RS_LIGHTING = 0x800;
inline constexpr u32 KC_RS_PRIMITIVE_MASK = 0x7000;  ///< 0 points, 1 lines, 2 triangles, 3 point sprites
inline constexpr u32 KC_RS_PRIMITIVE_SHIFT = 12;
inline constexpr u32 KC_RS_SCREEN_CAMERA = 0x8000;  ///< camera B instead of camera A
inline constexpr u32 KC_RS_COMPARED = 0xFFFF;       ///< bits above are never compared

/// Texture addressing, the second word of a key.
enum TEXTURE_ADDRESS : u32 {
    TEXTURE_ADDRESS_CLAMP = 0,
    TEXTURE_ADDRESS_WRAP_U = 1,
    TEXTURE_ADDRESS_WRAP_V = 2,
    TEXTURE_ADDRESS_WRAP = 3,
};

/// The render-state key: what a draw needs of the device, in two words.
struct KC_RENDER_STATE {
    u32 m_flags = 0;
    u32 m_address_mode = 0;

    /// Equal keys agree in the compared flag bits and in the address mode.
    bool SameAs(const KC_RENDER_STATE& other) const {
        return ((m_flags ^ other.m_flags) & KC_RS_COMPARED) == 0 && m_address_mode == other.m_address_mode;
    }
    u32 Filter() const { return (m_flags & KC_RS_FILTER_MASK) >> KC_RS_FILTER_SHIFT; }
    u32 Primitive() const { return (m_flags & KC_RS_PRIMITIVE_MASK) >> KC_RS_PRIMITIVE_SHIFT; }
    /// Blending as the device should have it: blend set and opaque clear.
    bool Blends() const { return (m_flags & KC_RS_BLEND) != 0 && (m_flags & KC_RS_OPAQUE) == 0; }
};

/// A texture known to the renderer: made and released only by it, held by the repository's
/// texture resources, pointed to but not owned by sprites.
struct KC_TEXTURE {
    KC_DEVICE_TEXTURE* m_device_texture = nullptr;
    u32 m_width = 0;
    u32 m_height = 0;
};

/// One particle of a particle system; its first 20 bytes are a KC_POINT_VERTEX, copied as they are.
struct KC_PARTICLE {
    f32 x = 0.0f, y = 0.0f, z = 0.0f;
    f32 size = 0.0f;
    u32 color = 0;
    f32 life = 0.0f;
    f32 lifetime = 0.0f;
    f32 vx = 0.0f, vy = 0.0f, vz = 0.0f;
    KC_PARTICLE* next = nullptr;
    KC_PARTICLE* prev = nullptr;
};

/// The engine's only way to the screen. Owns its device, its texture records and both cameras.
class KC_RENDER {
public:
    static constexpr u32 kVertexCapacity = 8192;
    static constexpr u32 kIndexCapacity = (kVertexCapacity - 2) * 3;
    static constexpr u32 kPointCapacity = 4096;
    static constexpr u32 kPointChunk = 512;

    KC_RENDER();
    ~KC_RENDER();
    KC_RENDER(const KC_RENDER&) = delete;
    KC_RENDER& operator=(const KC_RENDER&) = delete;

    /// Takes the device from the platform for `window`; 1, or -1 with no device or no default texture.
    i32 Init(KC_WINDOW_BACKEND* window, f32 near_z, f32 far_z);
    /// The same with a device given by the caller; the renderer owns it from now on (null gives -1).
    i32 Init(std::unique_ptr<KC_RENDER_DEVICE> device, f32 near_z, f32 far_z);
    /// Sets the picture's logical size and full-screen mode; resets the device when anything changed.
    /// The back buffer is the size the device really presents (the window's drawable).
    void SetDisplayMode(i32 width, i32 height, bool full_screen, bool use_desktop_size);
    /// Reads the presented size again; when it changed, letterboxes the logical screen into it anew
    /// (whole and centred) without a reset. Does nothing inside a frame.
    void ResizeBackBuffer();
    /// 1 draw; -1 frame open, device lost or clear failed; -110 device reset now; 0 scene not begun.
    i32 BeginFrame();
    /// Flushes, ends the scene and presents; 0, or -1 when no frame is open.
    i32 EndFrame();
    /// Appends vertices moved by m_transform and indices to the batch; flushes first on a new key,
    /// texture, or a full batch. A call larger than a whole batch is refused, and so is one that
    /// blends with alpha 0 on every vertex (it would change no pixel).
    void DrawTriangles(const KC_VERTEX* vertices, KC_TEXTURE* texture, const KC_RENDER_STATE* key, i32 count,
                       const u16* indices, i32 index_count);
    /// Draws a particle list at once as points (not batched), moved by `transform` (identity when
    /// null), after what waits in the batch. Draws outside a frame go into the next one.
    void DrawPoints(const KC_PARTICLE* first, KC_TEXTURE* texture, const KC_RENDER_STATE* key,
                    const KC_MATRIX* transform = nullptr);
    /// Draws the waiting batch now: into the open frame, or else the next.
    void Flush();
    /// Sets for the draws to come what differs between `key` and the current key; false when equal.
    bool ApplyState(const KC_RENDER_STATE* key);
    /// A texture from a picture file, or the default texture when it cannot be read. Renderer owns it.
    KC_TEXTURE* LoadTexture(const std::string& path);
    /// A texture from picture bytes, or the default texture when they cannot be decoded.
    KC_TEXTURE* LoadTextureFromMemory(const void* bytes, std::size_t size);
    /// 1 released; -1 for null, the default texture, or a texture the renderer does not know.
    i32 ReleaseTexture(KC_TEXTURE* texture);
    /// Re-creates everything a device reset destroys, and the cameras and projection.
    void Restore();
    /// The 16 x 16 transparent texture that stands in for missing pictures; never released.
    KC_TEXTURE* GetDefaultTexture() const { return m_default_texture; }
    /// The device, for tests and tools; owned by the renderer.
    KC_RENDER_DEVICE* GetDevice() const { return m_device.get(); }
    /// Textures currently made by the renderer, the default one included.
    std::size_t TextureCount() const { return m_textures.size(); }
    /// What lies between the renderer and its device: the frames kept and compared (null before Init).
    KC_FRAME_RECORD* GetFrameRecord() const { return m_record.get(); }
    /// Frames presented so far; a frame equal to the last presented one is drawn but not presented.
    u64 PresentedFrames() const;
    /// Adds forces (KC_FRAME_FORCE bits) to the frames to come, each until a frame has shown it.
    void Force(u32 forces);
    /// The next frame is shown whole even if it equals the last (the window lost the picture).
    void ForcePresent();
    /// The next frame is filled whole and shown (the picture changed under the same calls).
    void ForceFill();
    /// The drawable's size changed: the next few frames are filled and shown whole.
    void DoubtSize();

    KC_RENDER_STATE m_state;
    KC_TEXTURE* m_texture = nullptr;
    KC_TEXTURE* m_default_texture = nullptr;
    i32 m_frame_closed = 1;
    KC_WINDOW_BACKEND* m_window = nullptr;
    KC_COLOR m_clear_color{0xFF444444u};
    f32 m_near = 0.1f;
    f32 m_far = 0.0f;
    KC_MATRIX m_transform;
    KC_MATRIX m_projection;
    KC_MATRIX m_letterbox;
    KC_CAMERA* m_camera = nullptr;
    KC_CAMERA* m_camera_a = nullptr;
    KC_CAMERA* m_camera_b = nullptr;
    u32 m_point_cursor = 0;
    u32 m_vertex_count = 0;
    u32 m_index_count = 0;
    KC_DEVICE_CAPS m_caps;
    KC_PRESENT_PARAMS m_present;
    u8 m_full_screen = 0;
    u8 m_use_desktop_size = 0;
    i32 m_width = 0;
    i32 m_height = 0;
    i32 m_back_width = 0;
    i32 m_back_height = 0;

private:
    KC_TEXTURE* MakeTexture(std::span<const std::byte> bytes);
    KC_TEXTURE* FailedLoad();
    void ApplyBlend(const KC_RENDER_STATE& key);
    void ApplyFilter(u32 old_filter, u32 new_filter);
    void ApplyAddress(u32 mode);
    void BindTexture(KC_TEXTURE* texture, const KC_RENDER_STATE& key);
    void SendProjection();
    void SetUpProjectionAndCameras();
    void SetUpLetterboxAndProjection();
    void ReadBackBufferSize();
    void DrawPointChunk(u32 count);
    const KC_MATRIX& CameraMatrix() const;
    void SetBatchClip(const std::optional<KC_CLIP_RECT>& clip);
    void SetDeviceState(KC_DEVICE_STATE state, bool on);
    bool DeviceState(KC_DEVICE_STATE state) const;
    void SetDeviceFilter(KC_FILTER mag, KC_FILTER min);
    void SetDeviceAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w);
    void SetDeviceTexture(KC_DEVICE_TEXTURE* texture);
    void SetDeviceTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix);
    std::optional<KC_CLIP_RECT> BatchClip() const;

    std::unique_ptr<KC_RENDER_DEVICE> m_device;
    std::unique_ptr<KC_FRAME_RECORD> m_record;  // the frames kept, planned and sent
    KC_DEVICE_SNAPSHOT m_now;                   // the device's state the next draw is made under
    std::unique_ptr<KC_TEXTURE> m_default_owned;
    bool m_device_made = false;
    bool m_has_buffers = false;
    bool m_missing_default_reported = false;
    std::map<KC_DEVICE_TEXTURE*, std::unique_ptr<KC_TEXTURE>> m_textures;
    std::unique_ptr<KC_CAMERA> m_camera_a_owned;
    std::unique_ptr<KC_CAMERA> m_camera_b_owned;
    std::vector<KC_VERTEX> m_vertices;
    std::vector<u16> m_indices;
    std::vector<KC_POINT_VERTEX> m_points;
};

/// The one renderer, made by InitEngine and deleted at the end of the run; null before and after.
extern KC_RENDER* g_render;

}  // namespace KOV

// Also reachable unqualified, as code outside the namespace has used it from the start.
using KOV::g_render;
