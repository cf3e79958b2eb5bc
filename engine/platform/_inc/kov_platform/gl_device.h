#pragma once
/// The OpenGL 2.1 (compatibility profile) render device over an SDL window.

#include <kov/render_device.h>
#include <kov_platform/sub_buffer.h>

#include <vector>

struct SDL_Window;

namespace KOV {

class KC_SDL_WINDOW;

/// Draws what the renderer sends with fixed-function OpenGL. Owns its GL context; borrows the window.
class KC_GL_DEVICE final : public KC_RENDER_DEVICE {
public:
    /// The device of an opened SDL window (the window must outlive it).
    explicit KC_GL_DEVICE(KC_SDL_WINDOW* window);
    ~KC_GL_DEVICE() override;
    KC_GL_DEVICE(const KC_GL_DEVICE&) = delete;
    KC_GL_DEVICE& operator=(const KC_GL_DEVICE&) = delete;

    bool Create(const KC_PRESENT_PARAMS& params) override;
    bool Reset(const KC_PRESENT_PARAMS& params) override;
    /// There is no device loss in OpenGL: always OK.
    KC_DEVICE_STATUS TestCooperativeLevel() override { return KC_DEVICE_STATUS::OK; }
    KC_DEVICE_CAPS GetCaps() override { return m_caps; }
    void GetDisplaySize(i32& width, i32& height) override;
    bool BeginScene() override;
    void EndScene() override;
    bool Clear(u32 argb, f32 depth) override;
    void Present() override;
    /// Where the driver has the sub-buffer copy and a picture is kept.
    bool PresentsBoxes() override;
    /// Copies the boxes' bounding box to the window at once.
    void PresentBoxes(std::span<const KC_PIXEL_BOX> boxes) override;
    void SetState(KC_DEVICE_STATE state, bool on) override;
    void SetFilter(KC_FILTER mag, KC_FILTER min) override;
    /// Kept for the renderer's call: anisotropic filtering samples as linear in OpenGL.
    void SetMaxAnisotropy(u32 level) override;
    void SetAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w) override;
    void SetTexture(KC_DEVICE_TEXTURE* texture) override;
    void SetTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix) override;
    void SetClip(const KC_CLIP_RECT* rect) override;
    void DrawIndexed(KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices, std::span<const u16> indices,
                     u32 primitives) override;
    void DrawPointList(std::span<const KC_POINT_VERTEX> points) override;
    bool GetImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info) override;
    KC_DEVICE_TEXTURE* CreateTextureFromImage(std::span<const std::byte> bytes, const KC_IMAGE_INFO& info) override;
    KC_DEVICE_TEXTURE* CreateBlankTexture(u32 width, u32 height) override;
    void ReleaseTexture(KC_DEVICE_TEXTURE* texture) override;
    /// True where the picture is kept between frames: in the back buffer where the driver is seen
    /// to keep it (a probe at each reset) and has the sub-buffer copy, else in a framebuffer
    /// object copied to the screen.
    bool KeepsPicture() const override { return m_keeps_picture; }
    /// Whether a driver that keeps its back buffer may keep the picture there (it does by default);
    /// false keeps it in a framebuffer object, as other drivers do. Read at each probe.
    void AllowPictureInBack(bool allowed) { m_back_allowed = allowed; }
    /// Whether the back buffer is the kept picture.
    bool PictureInBack() const { return m_keeps_in_back; }
    /// For tests: the probe of the back buffer reads back other pixels than it drew, as from a
    /// driver that does not keep them. Read at each probe.
    void SpoilBackBufferProbe(bool spoiled) { m_spoil_probe = spoiled; }
    /// For tests: no scene begins, as where the context cannot be made current.
    void RefuseScenes(bool refused) { m_refuse_scenes = refused; }
    bool PictureIntact() override;
    void SetFillBox(const KC_PIXEL_BOX* box) override;
    bool SaveBox(u32 slot, const KC_PIXEL_BOX& box) override;
    bool RestoreBox(u32 slot, const KC_PIXEL_BOX& box) override;

    /// Copies of the picture to the window so far, swaps included: one a shown frame.
    u64 WindowCopies() const { return m_window_copies; }
    /// 1 waits for the display's refresh on Present, 0 does not (tests). KOV_SWAP_INTERVAL sets the start value.
    void SetSwapInterval(int interval);
    /// Reads the current picture's pixels as 0xAARRGGBB, rows from the top of the picture, after
    /// filling what the open frame holds back; for tests.
    std::vector<u32> ReadPixels(i32 x, i32 y, i32 width, i32 height);
    /// Counts the fragments the draws between the two calls fill (an occlusion query); for
    /// benchmarks. The end waits for the driver and gives -1 where it cannot count.
    void BeginFragmentCount();
    i64 EndFragmentCount();
    /// The size of the drawable the viewport covers.
    void GetDrawableSize(i32& width, i32& height) const;
    /// GL errors seen so far (checked after each call in debug builds, once a frame otherwise).
    u32 ErrorCount() const { return m_errors; }

private:
    struct SAMPLER {
        KC_FILTER m_mag = KC_FILTER::POINT;
        KC_FILTER m_min = KC_FILTER::POINT;
        KC_ADDRESS m_u = KC_ADDRESS::CLAMP;
        KC_ADDRESS m_v = KC_ADDRESS::CLAMP;
        bool operator==(const SAMPLER&) const = default;
    };
    struct GL_TEXTURE_RECORD;
    struct BOX_COPY {
        u32 m_id = 0;  ///< its texture
        i32 m_width = 0, m_height = 0;
    };

    void Check(const char* where);
    void CheckDebug(const char* where);
    void ApplySampler();
    void LoadModelView();
    void ApplyClip();
    void ScissorOff();
    void SetUpFixedFunction();
    void MakeTarget();
    void DropTarget();
    void ChoosePictureKeeping();
    bool BackBufferKeeps(u32 rgb);
    bool BackHolds(u32 rgb) const;
    void ShowBack(u32 rgb);
    struct GL_RECT {
        i32 x = 0, y = 0, width = 0, height = 0;
    };
    GL_RECT InGlRows(const KC_PIXEL_BOX& box) const;
    void CopyToBack(const GL_RECT& rect);
    void PresentWhole();
    void BringBoxesToBack(std::span<const KC_PIXEL_BOX> boxes, const KC_PIXEL_BOX& around);
    void ApplyScissor(bool has, KC_PIXEL_BOX box);
    void DropBoxCopies();
    KC_DEVICE_TEXTURE* Upload(u32 width, u32 height, const u8* rgba);

    KC_SDL_WINDOW* m_sdl_window;
    void* m_context = nullptr;
    KC_DEVICE_CAPS m_caps;
    SAMPLER m_sampler;
    GL_TEXTURE_RECORD* m_bound = nullptr;
    bool m_additive = false;
    bool m_point_sprites = false;
    bool m_model_view_dirty = true;
    bool m_has_clip = false;
    bool m_scissor_on = false;
    KC_CLIP_RECT m_clip;
    KC_MATRIX m_world;
    KC_MATRIX m_view;
    KC_MATRIX m_projection;
    u32 m_errors = 0;
    int m_swap_interval = 1;
    i32 m_viewport_width = 0;  ///< the drawable's size as the viewport was last set to it
    i32 m_viewport_height = 0;
    std::vector<KC_VERTEX> m_scratch;
    std::vector<f32> m_sprite_positions;
    std::vector<f32> m_sprite_uvs;
    std::vector<u32> m_sprite_colors;
    std::vector<u16> m_sprite_indices;
    bool m_keeps_picture = false;
    u32 m_target = 0;         ///< the framebuffer object every frame is drawn into
    u32 m_target_colour = 0;  ///< its colour renderbuffer
    i32 m_target_width = 0, m_target_height = 0;
    KC_SUB_BUFFER_COPY m_sub_buffer;  ///< brings boxes of the back buffer to the window, where it can
    bool m_has_fill_box = false;
    KC_PIXEL_BOX m_fill_box;
    u64 m_window_copies = 0;
    KC_PIXEL_BOX m_back_clean;  ///< where the back buffer is known to hold the kept picture
    bool m_back_allowed = true;
    bool m_keeps_in_back = false;  ///< the back buffer is the kept picture (no framebuffer object)
    bool m_back_shown = false;     ///< it holds a frame shown at the kept size
    bool m_spoil_probe = false;
    bool m_refuse_scenes = false;
    u32 m_probes = 0;
    u32 m_fragment_query = 0;
    bool m_counting = false;
    std::vector<BOX_COPY> m_copies;  ///< by slot
    std::vector<u32> m_copy_rows;    ///< a box read back on its way to its copy
};

}  // namespace KOV
