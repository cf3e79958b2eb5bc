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

/// The one way states and draws reach the device: each draw is sent after the states of its
/// snapshot that differ from what the device holds. What the device sets on its own it tells
/// (KC_RENDER_DEVICE::TakeOwnChanges), and those parts are sent again.
class KC_DEVICE_FEED {
public:
    explicit KC_DEVICE_FEED(KC_RENDER_DEVICE& device) : m_device(device) {}

    /// Brings the device to the state of `draw` and draws it.
    void Draw(const KC_FRAME& frame, const KC_FRAME_DRAW& draw);
    /// Sends some quads of `draw` (their indices) or some of its points under its state.
    void DrawSome(const KC_FRAME& frame, const KC_FRAME_DRAW& draw, std::span<const u16> indices,
                  std::span<const KC_POINT_VERTEX> points);
    /// A texture is freed: the next draw binds its own again.
    void Freed(const KC_DEVICE_TEXTURE* texture);

private:
    void Bring(const KC_DEVICE_SNAPSHOT& state);

    KC_RENDER_DEVICE& m_device;
    KC_DEVICE_SNAPSHOT m_sent;  // what the device holds, in the parts not stale
    u32 m_stale = KC_PART_ALL;  // KC_DEVICE_PART bits the device may hold otherwise
};

/// The frames of one device: the open one, the one the window shows, and the forces that stand.
class KC_FRAME_RECORD final : public KC_PENDING_FILL {
public:
    /// Records for `device`, which must outlive it.
    explicit KC_FRAME_RECORD(KC_RENDER_DEVICE& device);
    ~KC_FRAME_RECORD();
    KC_FRAME_RECORD(const KC_FRAME_RECORD&) = delete;
    KC_FRAME_RECORD& operator=(const KC_FRAME_RECORD&) = delete;

    /// Raises forces (KC_FRAME_FORCE bits) for the next plan, which decides how long each lasts.
    void Force(u32 forces) { m_raised |= forces; }
    /// The drawable's size changed: the next few frames are filled and shown whole.
    void DoubtSize() { Force(KC_FORCE_SIZE_IN_DOUBT); }
    /// Opens a frame cleared to `argb` in a picture of width x height; draws added before it stand
    /// first in it. A device that keeps no picture fills every frame whole: it clears now. 1 open;
    /// 0 the scene did not begin, -1 the clear failed (no frame is open then).
    i32 Open(u32 argb, i32 width, i32 height);
    /// Adds a batch to the frame: the open one, or else the next.
    void AddDraw(const KC_DEVICE_SNAPSHOT& state, KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices,
                 std::span<const u16> indices, u32 primitives);
    /// Adds a list of points to the frame: the open one, or else the next.
    void AddPoints(const KC_DEVICE_SNAPSHOT& state, std::span<const KC_POINT_VERTEX> points);
    /// Frees a texture: at once when no draw of the frame waits, else after the frame's end (its
    /// draws still need it). Either way the next frame is filled whole.
    void ReleaseTexture(KC_DEVICE_TEXTURE* texture);
    /// Plans the open frame and carries the plan out: fills, ends the scene, shows.
    void Close();
    /// Fills the open frame whole as far as it goes, so that a read of the picture sees it; later
    /// draws follow at the next read or at the frame's end.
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
    bool BeginWhole();
    void FillRest();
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
    bool m_begun_whole = false;    // the open frame's picture began from the clear, whole
    std::size_t m_sent_draws = 0;  // of the open frame's draws, those in its picture already
    KC_PLAN_STATE m_state;         // what the last plan carried out handed on
    u32 m_raised = 0;              // forces raised since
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
