#pragma once
/// A render device that draws nothing and keeps a copy of every call, with switches for the
/// faults a real device can report (lost, not reset, failed scene or clear, failed creation).

#include <kov/render_device.h>

#include <array>
#include <cstddef>
#include <vector>

namespace KOV {

class KC_RENDER;
class KC_WINDOW_BACKEND;

/// The calls of KC_RENDER_DEVICE, one name each.
enum class KC_DEVICE_CALL : u8 {
    CREATE,
    RESET,
    TEST_COOPERATIVE_LEVEL,
    BEGIN_SCENE,
    END_SCENE,
    CLEAR,
    PRESENT,
    SET_STATE,
    SET_FILTER,
    SET_MAX_ANISOTROPY,
    SET_ADDRESS,
    SET_TEXTURE,
    SET_TRANSFORM,
    SET_CLIP,
    DRAW_INDEXED,
    DRAW_POINTS,
    IMAGE_INFO,
    CREATE_TEXTURE,
    CREATE_BLANK_TEXTURE,
    RELEASE_TEXTURE,
    SET_FILL_BOX,
    SAVE_BOX,
    RESTORE_BOX,
    COUNT,
};

/// One recorded call; only the fields of its kind are filled.
struct KC_RECORDED_CALL {
    KC_DEVICE_CALL m_call = KC_DEVICE_CALL::CREATE;
    KC_DEVICE_STATE m_state = KC_DEVICE_STATE::ALPHA_BLEND;  ///< SET_STATE
    bool m_on = false;                                       ///< SET_STATE
    KC_FILTER m_mag = KC_FILTER::POINT;                      ///< SET_FILTER
    KC_FILTER m_min = KC_FILTER::POINT;                      ///< SET_FILTER
    KC_ADDRESS m_u = KC_ADDRESS::CLAMP;                      ///< SET_ADDRESS
    KC_ADDRESS m_v = KC_ADDRESS::CLAMP;
    KC_ADDRESS m_w = KC_ADDRESS::CLAMP;
    u32 m_value = 0;  ///< CLEAR colour, SET_MAX_ANISOTROPY level, DRAW_INDEXED primitives
    KC_TRANSFORM_KIND m_transform = KC_TRANSFORM_KIND::WORLD;  ///< SET_TRANSFORM
    KC_MATRIX m_matrix;                                        ///< SET_TRANSFORM
    KC_CLIP_RECT m_clip;                                       ///< SET_CLIP, when m_on
    KC_PIXEL_BOX m_box;                 ///< SET_FILL_BOX when m_on; SAVE_BOX, RESTORE_BOX (m_value the slot)
    std::vector<KC_PIXEL_BOX> m_boxes;  ///< PRESENT of boxes (m_on); a whole present has none
    const KC_DEVICE_TEXTURE* m_texture = nullptr;            ///< SET_TEXTURE, CREATE_*, RELEASE_TEXTURE
    KC_PRIMITIVE m_primitive = KC_PRIMITIVE::TRIANGLE_LIST;  ///< DRAW_INDEXED
    std::vector<KC_VERTEX> m_vertices;                       ///< DRAW_INDEXED
    std::vector<u16> m_indices;                              ///< DRAW_INDEXED
    std::vector<KC_POINT_VERTEX> m_points;                   ///< DRAW_POINTS
    KC_PRESENT_PARAMS m_params;                              ///< CREATE, RESET
};

/// The device of the renderer's tests and benchmarks.
class KC_RECORDING_DEVICE final : public KC_RENDER_DEVICE {
public:
    ~KC_RECORDING_DEVICE() override;

    bool Create(const KC_PRESENT_PARAMS& params) override;
    bool Reset(const KC_PRESENT_PARAMS& params) override;
    KC_DEVICE_STATUS TestCooperativeLevel() override;
    KC_DEVICE_CAPS GetCaps() override { return m_caps; }
    void GetDisplaySize(i32& width, i32& height) override;
    bool BeginScene() override;
    void EndScene() override;
    bool Clear(u32 argb, f32 depth) override;
    void Present() override;
    void SetState(KC_DEVICE_STATE state, bool on) override;
    void SetFilter(KC_FILTER mag, KC_FILTER min) override;
    void SetMaxAnisotropy(u32 level) override;
    void SetAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w) override;
    void SetTexture(KC_DEVICE_TEXTURE* texture) override;
    void SetTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix) override;
    void SetClip(const KC_CLIP_RECT* rect) override;
    void DrawIndexed(KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices, std::span<const u16> indices,
                     u32 primitives) override;
    void DrawPointList(std::span<const KC_POINT_VERTEX> points) override;
    /// Reads pictures made by MakeFakeImage.
    bool GetImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info) override;
    KC_DEVICE_TEXTURE* CreateTextureFromImage(std::span<const std::byte> bytes, const KC_IMAGE_INFO& info) override;
    KC_DEVICE_TEXTURE* CreateBlankTexture(u32 width, u32 height) override;
    void ReleaseTexture(KC_DEVICE_TEXTURE* texture) override;
    bool KeepsPicture() const override { return m_keeps_picture; }
    bool PictureIntact() override { return m_picture_intact; }
    void SetFillBox(const KC_PIXEL_BOX* box) override;
    bool PresentsBoxes() override { return m_presents_boxes; }
    /// Recorded as a PRESENT with its boxes.
    void PresentBoxes(std::span<const KC_PIXEL_BOX> boxes) override;
    /// Keep a copy of the box's size when m_copies_boxes, and tell m_copy_changes as set on their own.
    bool SaveBox(u32 slot, const KC_PIXEL_BOX& box) override;
    bool RestoreBox(u32 slot, const KC_PIXEL_BOX& box) override;

    /// How many calls of `call` were made (counted even when copies are off).
    std::size_t Count(KC_DEVICE_CALL call) const { return m_counts[static_cast<std::size_t>(call)]; }
    /// The recorded calls of one kind, in order.
    std::vector<const KC_RECORDED_CALL*> Calls(KC_DEVICE_CALL call) const;
    /// The recorded calls of every kind but the ones named, in order.
    std::vector<const KC_RECORDED_CALL*> CallsExcept(std::initializer_list<KC_DEVICE_CALL> skipped) const;
    /// Forgets the calls and counts so far (not the faults or the textures).
    void ForgetCalls();
    /// Textures made and not yet released.
    std::size_t LiveTextures() const { return m_live_textures; }

    // Faults a test can ask for.
    KC_DEVICE_STATUS m_status = KC_DEVICE_STATUS::OK;  ///< NOT_RESET turns back to OK after a good Reset
    bool m_fail_create = false;
    bool m_fail_reset = false;
    bool m_fail_begin_scene = false;
    bool m_fail_clear = false;
    bool m_fail_blank_texture = false;

    KC_DEVICE_CAPS m_caps;
    i32 m_display_width = 1024;
    i32 m_display_height = 768;
    /// When set, the presented size is this window's drawable instead of m_display_*.
    KC_WINDOW_BACKEND* m_window = nullptr;
    /// False keeps only the counts, for benchmarks: no copy, no allocation per call.
    bool m_keep_copies = true;
    /// As a device with a picture of its own that lasts between frames (frames are then held back).
    bool m_keeps_picture = false;
    bool m_picture_intact = true;
    bool m_presents_boxes = true;
    /// As a device that keeps copies of boxes of its picture.
    bool m_copies_boxes = false;
    /// The parts of its state (KC_DEVICE_PART bits) a copy of a box sets on its own, and a reset.
    u32 m_copy_changes = 0;
    u32 m_reset_changes = KC_PART_ALL;

private:
    KC_RECORDED_CALL* Record(KC_DEVICE_CALL call);
    KC_DEVICE_TEXTURE* NewTexture(u32 width, u32 height);

    std::vector<KC_RECORDED_CALL> m_calls;
    std::array<std::size_t, static_cast<std::size_t>(KC_DEVICE_CALL::COUNT)> m_counts{};
    std::size_t m_live_textures = 0;
    std::vector<KC_PIXEL_BOX> m_copies;  // by slot
};

/// Has `render` send its device what it holds: inside a frame the draws so far (as a read of the
/// picture has them filled), between frames a frame around what waits for the next one.
void SendHeldDraws(KC_RENDER& render);

/// Picture bytes the recording device understands: a header with the size and whether the
/// picture decodes, so tests can ask for a bad header or a bad body.
std::vector<std::byte> MakeFakeImage(u32 width, u32 height, bool decodes = true);

}  // namespace KOV
