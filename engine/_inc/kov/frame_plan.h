#pragma once
/// A frame as plain data (the batches the renderer flushed, with the device state each needs) and
/// the one decision about it: compared with the frame the window shows, and with what forces it,
/// what is filled (nothing, some boxes, the whole picture) and what is shown.

#include <kov/matrix.h>
#include <kov/render_device.h>
#include <kov/types.h>

#include <vector>

namespace KOV {

/// Every device state a draw depends on.
struct KC_DEVICE_SNAPSHOT {
    u32 m_states = 0;  ///< one bit per KC_DEVICE_STATE (StatePart)
    KC_FILTER m_mag = KC_FILTER::POINT, m_min = KC_FILTER::POINT;
    KC_ADDRESS m_u = KC_ADDRESS::WRAP, m_v = KC_ADDRESS::WRAP, m_w = KC_ADDRESS::WRAP;
    KC_DEVICE_TEXTURE* m_texture = nullptr;
    bool m_has_clip = false;
    KC_CLIP_RECT m_clip;
    KC_MATRIX m_world, m_view, m_projection;
    bool operator==(const KC_DEVICE_SNAPSHOT& other) const;
    /// The matrix of `kind`.
    KC_MATRIX& Matrix(KC_TRANSFORM_KIND kind) {
        return kind == KC_TRANSFORM_KIND::WORLD  ? m_world
               : kind == KC_TRANSFORM_KIND::VIEW ? m_view
                                                 : m_projection;
    }
    const KC_MATRIX& Matrix(KC_TRANSFORM_KIND kind) const {
        return kind == KC_TRANSFORM_KIND::WORLD  ? m_world
               : kind == KC_TRANSFORM_KIND::VIEW ? m_view
                                                 : m_projection;
    }
};

/// One batch of a frame: the snapshot it is drawn under and where its geometry lies in the frame.
struct KC_FRAME_DRAW {
    u32 m_snapshot = 0;
    bool m_points = false;
    KC_PRIMITIVE m_kind = KC_PRIMITIVE::TRIANGLE_LIST;
    u32 m_primitives = 0;
    u32 m_first = 0, m_count = 0;              ///< vertices, or points
    u32 m_first_index = 0, m_index_count = 0;  ///< indices
    bool m_quads = false;                      ///< four vertices and six indices of their own each
};

/// One comparable piece of a frame: a quad, a point, or a whole draw that is neither.
struct KC_FRAME_ITEM {
    u32 m_draw = 0;
    u32 m_part = 0;  ///< quad or point within the draw; 0 for a whole draw
};

/// A frame: its clear colour, the picture's size and its draws in order. Buffers are kept between
/// frames, so a steady frame allocates nothing.
struct KC_FRAME {
    u32 m_clear = 0;
    i32 m_width = 0, m_height = 0;  ///< the picture's size in pixels
    std::vector<KC_DEVICE_SNAPSHOT> m_snapshots;
    std::vector<KC_MATRIX> m_all;  ///< per snapshot: world x view x projection, worked out once
    std::vector<KC_FRAME_DRAW> m_draws;
    std::vector<KC_FRAME_ITEM> m_items;
    std::vector<KC_VERTEX> m_vertices;
    std::vector<u16> m_indices;
    std::vector<KC_POINT_VERTEX> m_points;

    /// Room for one batch of the renderer.
    void Reserve();
    /// Empties the frame, keeping its buffers.
    void Forget();
    /// Adds a batch drawn under `state`.
    void AddDraw(const KC_DEVICE_SNAPSHOT& state, KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices,
                 std::span<const u16> indices, u32 primitives);
    /// Adds a list of points drawn under `state`.
    void AddPoints(const KC_DEVICE_SNAPSHOT& state, std::span<const KC_POINT_VERTEX> points);
    /// The pixels draw `index` can reach (the whole picture when a corner lies behind the eye).
    KC_PIXEL_BOX DrawBox(std::size_t index) const;
    /// The pixels each quad or point of draw `index` can reach, in order; false (and none) for a
    /// draw of neither, or one with a corner behind the eye.
    bool PartBoxes(std::size_t index, std::vector<KC_PIXEL_BOX>& boxes) const;

private:
    u32 Snapshot(const KC_DEVICE_SNAPSHOT& state);
};

/// Why a frame cannot be judged by its calls alone, as bits; how long each lasts is the plan's.
enum KC_FRAME_FORCE : u32 {
    KC_FORCE_DEVICE_NEW = 0x1,     ///< the device was made, reset or lost: its picture is gone
    KC_FORCE_SIZE_IN_DOUBT = 0x2,  ///< the drawable's size changed lately; the window may not hold it yet
    KC_FORCE_MODE_SWITCH = 0x4,    ///< between full screen and window the window is mapped anew
    KC_FORCE_TEXTURE_FREED = 0x8,  ///< a texture's address may come back with other pixels
    KC_FORCE_PICTURE_LOST = 0x10,  ///< the device keeps no picture, or lost the one it kept
    KC_FORCE_EXPOSED = 0x20,       ///< the window lost what it showed (uncovered, mapped, repainted)
    KC_FORCE_FILLED = 0x40,        ///< the frame was filled whole before its end (its picture was read)
};
/// The forces after which nothing kept can stand for the frame: it is filled whole.
inline constexpr u32 KC_FORCES_FILL_WHOLE = KC_FORCE_DEVICE_NEW | KC_FORCE_SIZE_IN_DOUBT |
                                            KC_FORCE_MODE_SWITCH | KC_FORCE_TEXTURE_FREED |
                                            KC_FORCE_PICTURE_LOST;

/// What a frame fills of the kept picture, and what it shows of it in the window.
enum class KC_FILL : u8 { NOTHING, BOXES, WHOLE };
enum class KC_SHOW : u8 { NOTHING, BOXES, WHOLE };

/// A copy of a box of the kept picture as the first m_draws draws of every frame since it was taken
/// leave it; an empty box is a free slot.
struct KC_KEPT_BOX {
    KC_PIXEL_BOX m_box;
    u32 m_draws = 0;
    bool operator==(const KC_KEPT_BOX&) const = default;
};

/// What one plan hands the next.
struct KC_PLAN_STATE {
    u32 m_forces = KC_FORCE_DEVICE_NEW;  ///< standing forces; nothing is kept before the first frame
    i32 m_size_doubt = 0;                ///< frames still filled and shown whole for a new size
    std::vector<KC_KEPT_BOX> m_kept;     ///< the kept copies, by slot
    std::vector<KC_PIXEL_BOX> m_filled;  ///< the boxes the last frame filled
};

/// What a frame is planned from besides the two frames and the state handed on.
struct KC_PLAN_INPUT {
    u32 m_raised = 0;               ///< forces raised since the last plan was carried out
    bool m_picture_kept = true;     ///< the device keeps a picture of its own and holds it still
    bool m_filled = false;          ///< the frame was filled whole before its end
    bool m_presents_boxes = true;   ///< the device can bring boxes of its picture to the window alone
    bool m_frees_textures = false;  ///< textures freed inside the frame are freed after it
};

/// How one box of a frame filled in boxes is filled.
struct KC_BOX_FILL {
    i32 m_restore = -1;  ///< the slot of the kept copy it starts from; -1: from the clear
    u32 m_from = 0;      ///< its first draw (the copy holds those before)
    i32 m_save = -1;     ///< the slot it is kept in after the common draws; -1: not kept
};

/// The decision for one frame.
struct KC_FRAME_PLAN {
    /// Past this share of the picture a fill of boxes costs as much as the whole, and boxes whose
    /// bounding box covers more are shown whole.
    static constexpr f32 kWholeShare = 0.6f;
    /// Boxes kept apart at most; more are merged.
    static constexpr std::size_t kMaxBoxes = 32;
    /// Frames shown whole after the drawable's size changed: the window may take a frame or two to
    /// hold a picture of the new size.
    static constexpr i32 kSizeDoubtFrames = 3;
    /// Copies kept at most; together they cover no more than 1/kKeptShareDivisor of the picture.
    static constexpr std::size_t kMaxKept = 8;
    static constexpr i64 kKeptShareDivisor = 4;

    u32 m_forces = 0;  ///< the forces that stood for the frame
    KC_FILL m_fill = KC_FILL::WHOLE;
    KC_SHOW m_show = KC_SHOW::WHOLE;
    std::vector<KC_PIXEL_BOX> m_boxes;        ///< where the frame differs, when filled or shown in boxes
    std::vector<KC_PIXEL_BOX> m_other_boxes;  ///< room for a second reading of where it differs
    std::vector<KC_BOX_FILL> m_box_fills;     ///< per box, when filled in boxes
    u32 m_common = 0;      ///< draws the frame begins with alike the shown one, when filled in boxes
    KC_PLAN_STATE m_next;  ///< handed to the next plan once this frame is shown (or needs no showing)
};

/// Decides `plan` for `frame`, given the frame the window shows (null: none), the state the last
/// plan handed on and what happened since. A pure function of its arguments; `plan`'s buffers are
/// reused, and `state` must not be `plan.m_next`.
void PlanFrame(const KC_FRAME* shown, const KC_FRAME& frame, const KC_PLAN_STATE& state,
               const KC_PLAN_INPUT& input, KC_FRAME_PLAN& plan);

/// Whether two matrices hold the same floats (the device is given exactly these).
bool SameMatrix(const KC_MATRIX& a, const KC_MATRIX& b);

/// The pixels that the rectangle x0..x1, y0..y1 at depth z covers through `all` (world x view x
/// projection) in a picture of vw x vh, widened to whole pixels and one more; false when a corner
/// lies behind the eye.
bool ProjectToPixels(const KC_MATRIX& all, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, i32 vw, i32 vh,
                     KC_PIXEL_BOX& out);

/// How many draws `a` and `b` begin with alike (the same states and geometry, in the same order).
u32 CommonDraws(const KC_FRAME& a, const KC_FRAME& b);

/// Whether two boxes overlap or touch.
bool BoxesTouch(const KC_PIXEL_BOX& a, const KC_PIXEL_BOX& b);

}  // namespace KOV
