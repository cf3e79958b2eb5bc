#pragma once
/// Between the renderer and its device: the frame kept as plain data (frame_plan.h), the frame the
/// window shows, and what forces the next one; at the frame's end the plan is carried out through
/// the feed, the one way states and draws reach the device. A box filled in the same place frame
/// after frame is kept as the draws those frames share leave it, and later filled from that copy.

#include <kov/frame_plan.h>
#include <kov/render_device.h>
#include <kov/types.h>

#include <vector>

namespace KOV {

/// The device's state as it was last told, and the calls that tell it: each setter sends its one
/// call at once; Bring sends only what differs from a snapshot (everything when the state is unknown).
class KC_DEVICE_FEED {
public:
    explicit KC_DEVICE_FEED(KC_RENDER_DEVICE& device) : m_device(device) {}

    /// The device was made or reset: it starts from states of its own.
    void Forget() { m_known = false; }
    void SetState(KC_DEVICE_STATE state, bool on);
    void SetFilter(KC_FILTER mag, KC_FILTER min);
    void SetAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w);
    void SetTexture(KC_DEVICE_TEXTURE* texture);
    void SetTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix);
    void SetClip(const KC_CLIP_RECT* rect);
    /// Brings the device to `state`.
    void Bring(const KC_DEVICE_SNAPSHOT& state);
    /// Brings the device to the state of `draw` and draws it.
    void Draw(const KC_FRAME& frame, const KC_FRAME_DRAW& draw);
    /// Sends some quads of `draw` (their indices) or some of its points under its state.
    void DrawSome(const KC_FRAME& frame, const KC_FRAME_DRAW& draw, std::span<const u16> indices,
                  std::span<const KC_POINT_VERTEX> points);
    /// The device unbinds a texture it frees.
    void Freed(const KC_DEVICE_TEXTURE* texture);

private:
    KC_RENDER_DEVICE& m_device;
    KC_DEVICE_SNAPSHOT m_sent;
    bool m_known = false;
};

/// The frames of one device: the open one, the one the window shows, and the forces that stand.
class KC_FRAME_RECORD final : public KC_PENDING_FILL {
public:
    /// Records for `device`, which must outlive it.
    explicit KC_FRAME_RECORD(KC_RENDER_DEVICE& device);
    ~KC_FRAME_RECORD();
    KC_FRAME_RECORD(const KC_FRAME_RECORD&) = delete;
    KC_FRAME_RECORD& operator=(const KC_FRAME_RECORD&) = delete;

    /// The way to the device outside a frame's plan.
    KC_DEVICE_FEED& Feed() { return m_feed; }
    /// Raises forces (KC_FRAME_FORCE bits) for the next plan, which decides how long each lasts.
    void Force(u32 forces) { m_raised |= forces; }
    /// The drawable's size changed: the next few frames are filled and shown whole.
    void DoubtSize() { Force(KC_FORCE_SIZE_IN_DOUBT); }
    /// Whether a frame is open.
    bool IsOpen() const { return m_open; }
    /// Opens a frame cleared to `argb` in a picture of width x height. A device that keeps no picture
    /// begins its scene and clears now, and takes each draw as it comes. 1 open; 0 the scene did not
    /// begin, -1 the clear failed (no frame is open then).
    i32 Open(u32 argb, i32 width, i32 height);
    /// Adds a batch to the open frame.
    void AddDraw(const KC_DEVICE_SNAPSHOT& state, KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices,
                 std::span<const u16> indices, u32 primitives);
    /// Adds a list of points to the open frame.
    void AddPoints(const KC_DEVICE_SNAPSHOT& state, std::span<const KC_POINT_VERTEX> points);
    /// Frees a texture: at once outside a frame, after the frame's end inside one (its draws still
    /// need it). Either way the next frame is filled whole.
    void ReleaseTexture(KC_DEVICE_TEXTURE* texture);
    /// Plans the open frame and carries the plan out: fills, ends the scene, shows.
    void Close();
    /// Fills what the open frame holds so far, whole, and the rest as it comes (a read of the
    /// picture sees the frame drawn so far).
    void FillNow() override;

    /// Frames shown since the record was made.
    u64 PresentedFrames() const { return m_presented; }
    /// Pixels filled by the last shown frame (0 when it was only shown).
    i64 LastFillArea() const { return m_last_fill_area; }
    /// The plan of the last frame closed.
    const KC_FRAME_PLAN& LastPlan() const { return m_plan; }
    /// Boxes of the last frame filled from a kept copy rather than from its clear.
    std::size_t LastRestoredBoxes() const { return m_last_restored; }

private:
    KC_PLAN_INPUT PlanInput() const;
    void FillWhole();
    void FillBoxes();
    void StartBoxes();
    void SaveBoxes();
    void DrawPartsIn(const KC_FRAME_DRAW& draw, const KC_PIXEL_BOX& box);
    void Carried();
    void Shown();
    void FreeHeld();

    KC_RENDER_DEVICE& m_device;
    KC_DEVICE_FEED m_feed;
    KC_FRAME m_frame;  // the open frame
    KC_FRAME m_shown;  // the frame the window shows
    bool m_has_shown = false;
    bool m_open = false;
    bool m_streaming = false;  // the open frame goes to the device as it comes
    KC_PLAN_STATE m_state;     // what the last plan carried out handed on
    u32 m_raised = 0;          // forces raised since
    u64 m_presented = 0;
    i64 m_last_fill_area = 0;
    KC_FRAME_PLAN m_plan;
    std::vector<KC_PIXEL_BOX> m_draw_boxes;  // where each draw of the open frame lies
    std::vector<KC_PIXEL_BOX> m_part_boxes;  // where each quad or point of one draw lies
    std::vector<u16> m_some_indices;         // the quads of that draw a box gets
    std::vector<KC_POINT_VERTEX> m_some_points;
    std::vector<KC_DEVICE_TEXTURE*> m_held;  // freed inside the open frame
    std::size_t m_last_restored = 0;
};

}  // namespace KOV
