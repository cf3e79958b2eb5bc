#pragma once
/// The path from a sprite to the device's fill, below the renderer's batching. Two halves, here and
/// in frame_record.cpp:
/// - what a draw sends at all (`PlanDraw`): a blend at alpha 0 everywhere is left out, an opaque
///   picture at full alpha is drawn without blending, and a quad whose picture is partly clear is
///   clipped to where it shows;
/// - when and where the device fills (`KC_FRAME_RECORD`): a frame's device work is kept, and at its
///   present compared with the last presented frame's. An equal frame is neither filled nor
///   presented; a frame that differs is filled only inside the screen boxes of the quads that differ
///   (old and new place), into the device's kept picture, which is then presented whole.
/// The device itself only turns the boxes into its scissor and copies its kept picture to the screen.

#include <kov/matrix.h>
#include <kov/render_device.h>
#include <kov/types.h>

#include <optional>
#include <vector>

namespace KOV {

struct KC_RENDER_STATE;
struct KC_TEXTURE;

/// What a draw of the renderer becomes before it reaches the batch.
struct KC_DRAW_PLAN {
    bool m_skip = false;  ///< changes no pixel: nothing is sent
    u32 m_flags = 0;      ///< the key's flags as applied (opaque added where it blends to itself)
    std::optional<KC_CLIP_RECT> m_clip;  ///< where a partly clear quad can change pixels
};

/// Decides what `count` vertices (already moved to the batch's space) of `texture` under `key` send.
KC_DRAW_PLAN PlanDraw(const KC_VERTEX* vertices, u32 count, const KC_TEXTURE* texture,
                      const KC_RENDER_STATE& key);

/// The pixels that the rectangle x0..x1, y0..y1 at depth z covers through `all` (world x view x
/// projection) in a picture of vw x vh, widened to whole pixels and one more; false when a corner
/// lies behind the eye.
bool ProjectToPixels(const KC_MATRIX& all, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, i32 vw, i32 vh,
                     KC_PIXEL_BOX& out);

/// The frame's device work, kept between the renderer and its device. Outside a frame, or over a
/// device that keeps no picture, every call goes straight through.
class KC_FRAME_RECORD final : public KC_RENDER_DEVICE, public KC_PENDING_FILL {
public:
    /// Past this share of the picture a fill of boxes costs as much as the whole.
    static constexpr f32 kWholeShare = 0.6f;
    /// Boxes kept apart at most; more are merged.
    static constexpr std::size_t kMaxBoxes = 8;

    /// Records for `device`, which must outlive it.
    explicit KC_FRAME_RECORD(KC_RENDER_DEVICE& device);
    ~KC_FRAME_RECORD() override;
    KC_FRAME_RECORD(const KC_FRAME_RECORD&) = delete;
    KC_FRAME_RECORD& operator=(const KC_FRAME_RECORD&) = delete;

    /// The next frame is filled whole and presented: its picture changed without its calls changing.
    void ForceFill() { m_force_fill = true; }
    /// The next frame is presented even when it equals the last: the screen lost what it showed.
    void ForcePresent() { m_force_present = true; }
    /// Frames presented since the record was made.
    u64 PresentedFrames() const { return m_presented; }
    /// Pixels filled by the last presented frame (the clear's and the draws' boxes; 0 for a copy).
    i64 LastFillArea() const { return m_last_fill_area; }
    /// The boxes the last presented frame was filled in (empty: filled whole, or only copied).
    const std::vector<KC_PIXEL_BOX>& LastBoxes() const { return m_boxes; }
    /// Fills what the open frame has recorded so far, whole, and sends the rest as it comes.
    void FillNow() override;

    bool Create(const KC_PRESENT_PARAMS& params) override;
    bool Reset(const KC_PRESENT_PARAMS& params) override;
    KC_DEVICE_STATUS TestCooperativeLevel() override;
    KC_DEVICE_CAPS GetCaps() override { return m_device.GetCaps(); }
    void GetDisplaySize(i32& width, i32& height) override { m_device.GetDisplaySize(width, height); }
    bool BeginScene() override;
    void EndScene() override;
    bool Clear(u32 argb, f32 depth) override;
    void Present() override;
    void SetState(KC_DEVICE_STATE state, bool on) override;
    void SetFilter(KC_FILTER mag, KC_FILTER min) override;
    void SetMaxAnisotropy(u32 level) override { m_device.SetMaxAnisotropy(level); }
    void SetAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w) override;
    void SetTexture(KC_DEVICE_TEXTURE* texture) override;
    void SetTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix) override;
    void SetClip(const KC_CLIP_RECT* rect) override;
    void DrawIndexed(KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices, std::span<const u16> indices,
                     u32 primitives) override;
    void DrawPointList(std::span<const KC_POINT_VERTEX> points) override;
    bool GetImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info) override;
    KC_DEVICE_TEXTURE* CreateTextureFromImage(std::span<const std::byte> bytes,
                                              const KC_IMAGE_INFO& info) override;
    KC_DEVICE_TEXTURE* CreateBlankTexture(u32 width, u32 height) override;
    void ReleaseTexture(KC_DEVICE_TEXTURE* texture) override;

    /// Every device state a fill depends on.
    struct SNAPSHOT {
        u32 m_states = 0;  ///< one bit per KC_DEVICE_STATE
        KC_FILTER m_mag = KC_FILTER::POINT, m_min = KC_FILTER::POINT;
        KC_ADDRESS m_u = KC_ADDRESS::WRAP, m_v = KC_ADDRESS::WRAP, m_w = KC_ADDRESS::WRAP;
        KC_DEVICE_TEXTURE* m_texture = nullptr;
        bool m_has_clip = false;
        KC_CLIP_RECT m_clip;
        KC_MATRIX m_world, m_view, m_projection;
        bool operator==(const SNAPSHOT& other) const;
    };

private:
    struct DRAW {
        u32 m_snapshot = 0;
        bool m_points = false;
        KC_PRIMITIVE m_kind = KC_PRIMITIVE::TRIANGLE_LIST;
        u32 m_primitives = 0;
        u32 m_first = 0, m_count = 0;              // vertices, or points
        u32 m_first_index = 0, m_index_count = 0;  // indices
        bool m_quads = false;                      // four vertices and six indices of their own each
    };
    // One comparable piece of a frame: a quad, a point, or a whole draw that is neither.
    struct ITEM {
        u32 m_draw = 0;
        u32 m_part = 0;  // quad or point within the draw; 0 for a whole draw
    };
    struct FRAME {
        std::vector<SNAPSHOT> m_snapshots;
        std::vector<DRAW> m_draws;
        std::vector<ITEM> m_items;
        std::vector<KC_VERTEX> m_vertices;
        std::vector<u16> m_indices;
        std::vector<KC_POINT_VERTEX> m_points;
        u32 m_clear = 0;
        i32 m_width = 0, m_height = 0;  // the picture's size in pixels
        void Forget();
    };

    bool Recording() const { return m_in_frame; }
    u32 CurrentSnapshot();
    void StateChanged() { m_snapshot_open = false; }
    bool ItemsEqual(const FRAME& a, const ITEM& ia, const FRAME& b, const ITEM& ib) const;
    bool ItemBox(const FRAME& f, const ITEM& item, KC_PIXEL_BOX& box) const;
    bool Damage(std::vector<KC_PIXEL_BOX>& boxes);
    void AddBox(const FRAME& f, const ITEM& item, std::vector<KC_PIXEL_BOX>& boxes, bool& whole) const;
    void Fill(const KC_PIXEL_BOX* box);
    void PlaceDraws();
    void Send(const SNAPSHOT& s);
    void SendDraw(const FRAME& f, const DRAW& d);
    void Finish();

    KC_RENDER_DEVICE& m_device;
    FRAME m_frame;  // the open frame
    FRAME m_last;   // the last presented frame
    bool m_has_last = false;
    SNAPSHOT m_now;   // the state as the renderer has set it
    SNAPSHOT m_sent;  // the state the device is in
    bool m_sent_known = false;
    bool m_snapshot_open = false;  // m_now is the last snapshot of the open frame
    bool m_in_frame = false;
    bool m_live = false;       // the open frame goes to the device as it comes
    bool m_force_fill = true;  // nothing is kept before the first frame
    bool m_force_present = false;
    u64 m_presented = 0;
    i64 m_last_fill_area = 0;
    std::vector<KC_PIXEL_BOX> m_boxes;
    std::vector<KC_PIXEL_BOX> m_draw_boxes;  // where each draw of the open frame lies, for a fill in boxes
};

}  // namespace KOV
