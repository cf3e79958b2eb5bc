#pragma once
/// The narrow seam under the renderer: what it sends to the graphics device. The OpenGL device
/// draws it; the recording device keeps a copy of every call so tests can read what was drawn.

#include <kov/matrix.h>
#include <kov/types.h>

#include <cstddef>
#include <span>
#include <utility>

namespace KOV {

/// The 36-byte vertex of the triangle batch: position, normal (never written), 0xAARRGGBB, uv.
struct KC_VERTEX {
    f32 x, y, z;
    f32 nx, ny, nz;
    u32 color;
    f32 u, v;
};
static_assert(sizeof(KC_VERTEX) == 36, "the batch layout is 36 bytes a vertex");

/// The 20-byte vertex of the point batch: position, size in pixels, 0xAARRGGBB.
struct KC_POINT_VERTEX {
    f32 x, y, z;
    f32 size;
    u32 color;
};
static_assert(sizeof(KC_POINT_VERTEX) == 20, "the point layout is 20 bytes a vertex");

/// A block of texels: columns m_left up to m_right and rows m_top up to m_bottom, the ends excluded.
struct KC_TEXEL_BOX {
    u32 m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool IsEmpty() const { return m_right <= m_left || m_bottom <= m_top; }
};

/// A texture as the device knows it; each device derives its own record. Made and freed only by
/// the device that created it.
struct KC_DEVICE_TEXTURE {
    u32 m_width = 0;
    u32 m_height = 0;
    bool m_opaque = false;  ///< every texel at alpha 255, as the device found when it was made
    /// The texels above alpha 0 lie inside it, as the device found; unknown, it is the whole texture.
    KC_TEXEL_BOX m_seen{0, 0, ~0u, ~0u};
    virtual ~KC_DEVICE_TEXTURE() = default;
};

/// A rectangle of the batch's vertex space at depth m_z, edges included.
struct KC_CLIP_RECT {
    f32 m_left = 0, m_top = 0, m_right = 0, m_bottom = 0, m_z = 0;
    bool operator==(const KC_CLIP_RECT&) const = default;
};

/// A box of the picture in pixels from its top left corner, right and bottom excluded.
struct KC_PIXEL_BOX {
    i32 m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool IsEmpty() const { return m_right <= m_left || m_bottom <= m_top; }
    i64 Area() const { return IsEmpty() ? 0 : static_cast<i64>(m_right - m_left) * (m_bottom - m_top); }
    /// The smallest box holding both.
    KC_PIXEL_BOX United(const KC_PIXEL_BOX& o) const {
        if (IsEmpty()) return o;
        if (o.IsEmpty()) return *this;
        return {m_left < o.m_left ? m_left : o.m_left, m_top < o.m_top ? m_top : o.m_top,
                m_right > o.m_right ? m_right : o.m_right, m_bottom > o.m_bottom ? m_bottom : o.m_bottom};
    }
    bool operator==(const KC_PIXEL_BOX&) const = default;
};

/// Whoever holds back a frame's work until its present: told to fill it at once, before the
/// picture is read back.
class KC_PENDING_FILL {
public:
    virtual void FillNow() = 0;

protected:
    ~KC_PENDING_FILL() = default;
};

/// What a picture's header says, read before the picture is decoded.
struct KC_IMAGE_INFO {
    u32 m_width = 0;
    u32 m_height = 0;
    u32 m_mip_levels = 1;
};

/// Size and kind of the picture the device presents.
struct KC_PRESENT_PARAMS {
    i32 m_back_width = 1024;
    i32 m_back_height = 768;
    bool m_windowed = true;
    bool m_use_desktop_size = false;
};

/// What the device answers before a frame.
enum class KC_DEVICE_STATUS : u8 { OK, LOST, NOT_RESET };

/// On-off device states the renderer switches.
enum class KC_DEVICE_STATE : u8 {
    ALPHA_BLEND,      ///< blending with source alpha
    ADDITIVE,         ///< destination blend one instead of one minus source alpha
    DEPTH_TEST,       ///< depth test
    LIGHTING,         ///< fixed-function lighting
    NORMALIZE_NORMALS,
    SPECULAR,
    POINT_SPRITE,     ///< points are drawn as textured squares of their size
    CULLING,          ///< back-face culling
};

/// The parts of the device's state a draw depends on, as bits: one per on-off state (StatePart),
/// then these.
enum KC_DEVICE_PART : u32 {
    KC_PART_FILTER = 1u << 8,
    KC_PART_ADDRESS = 1u << 9,
    KC_PART_TEXTURE = 1u << 10,
    KC_PART_WORLD = 1u << 11,  ///< then VIEW and PROJECTION, in the order of KC_TRANSFORM_KIND
    KC_PART_VIEW = 1u << 12,
    KC_PART_PROJECTION = 1u << 13,
    KC_PART_CLIP = 1u << 14,
    KC_PART_ALL = (1u << 15) - 1,
};
static_assert(static_cast<u32>(KC_DEVICE_STATE::CULLING) < 8, "the on-off states lie below the other parts");

/// The part of an on-off state.
constexpr u32 StatePart(KC_DEVICE_STATE state) {
    return 1u << static_cast<u32>(state);
}

/// Texture filter of one direction (magnification or minification).
enum class KC_FILTER : u8 { POINT, LINEAR, ANISOTROPIC };

/// Texture addressing of one axis.
enum class KC_ADDRESS : u8 { CLAMP, WRAP };

/// The matrices of the fixed-function pipeline.
enum class KC_TRANSFORM_KIND : u8 { WORLD, VIEW, PROJECTION };

/// The part of a matrix.
constexpr u32 TransformPart(KC_TRANSFORM_KIND kind) {
    return KC_PART_WORLD << static_cast<u32>(kind);
}

/// What an indexed draw makes of its indices.
enum class KC_PRIMITIVE : u8 { POINT_LIST, LINE_LIST, TRIANGLE_LIST };

/// What the device can do that the renderer asks about.
struct KC_DEVICE_CAPS {
    u32 m_max_anisotropy = 1;
    bool m_anisotropic_mag = false;
    bool m_anisotropic_min = false;
};

/// What the renderer sends to the graphics device. Owned by the renderer; made by the platform.
class KC_RENDER_DEVICE {
public:
    virtual ~KC_RENDER_DEVICE() = default;

    /// Makes the device for the window; false when it cannot.
    virtual bool Create(const KC_PRESENT_PARAMS& params) = 0;
    /// Rebuilds the presentation after a loss or a mode change; false when it fails.
    virtual bool Reset(const KC_PRESENT_PARAMS& params) = 0;
    /// Whether a frame can be drawn now.
    virtual KC_DEVICE_STATUS TestCooperativeLevel() = 0;
    /// What the device supports.
    virtual KC_DEVICE_CAPS GetCaps() = 0;
    /// The size in pixels of the picture the device presents (the window's drawable as it is now).
    virtual void GetDisplaySize(i32& width, i32& height) = 0;

    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    /// Clears colour (0xAARRGGBB) and depth; false when it fails.
    virtual bool Clear(u32 argb, f32 depth) = 0;
    virtual void Present() = 0;

    virtual void SetState(KC_DEVICE_STATE state, bool on) = 0;
    virtual void SetFilter(KC_FILTER mag, KC_FILTER min) = 0;
    virtual void SetMaxAnisotropy(u32 level) = 0;
    virtual void SetAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w) = 0;
    /// Binds a texture to stage 0; null unbinds.
    virtual void SetTexture(KC_DEVICE_TEXTURE* texture) = 0;
    /// Row-vector matrices, as the renderer keeps them.
    virtual void SetTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix) = 0;

    /// Later draws change no pixel outside `rect` (with a pixel to spare); null: the whole picture.
    virtual void SetClip(const KC_CLIP_RECT* rect) = 0;
    /// Draws `primitives` primitives of `kind` from the indexed vertices.
    virtual void DrawIndexed(KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices, std::span<const u16> indices,
                             u32 primitives) = 0;
    /// Draws a list of points (as sprites when POINT_SPRITE is on).
    virtual void DrawPointList(std::span<const KC_POINT_VERTEX> points) = 0;

    /// True when the device draws into a picture of its own that lasts from frame to frame: frames
    /// may then be filled only where they changed, or not at all.
    virtual bool KeepsPicture() const { return false; }
    /// False when the kept picture is gone or no longer the drawable's size (it is made anew).
    virtual bool PictureIntact() { return false; }
    /// Later fills, the clear's included, change no pixel outside `box`; null: the whole picture.
    virtual void SetFillBox(const KC_PIXEL_BOX* /*box*/) {}
    /// Whether PresentBoxes can bring boxes of the kept picture to the window alone.
    virtual bool PresentsBoxes() { return false; }
    /// Brings the `boxes` of the kept picture to the window in one present, the rest of the window
    /// left as the last present made it (asked only where PresentsBoxes).
    virtual void PresentBoxes(std::span<const KC_PIXEL_BOX> /*boxes*/) { Present(); }
    /// Keeps a copy of `box` of the kept picture as the draws so far left it, in `slot`; false when
    /// the device keeps none. A part of the state it changes is told (ChangedOnItsOwn).
    virtual bool SaveBox(u32 /*slot*/, const KC_PIXEL_BOX& /*box*/) { return false; }
    /// Puts the copy in `slot` back into `box` (the box it was taken from), whatever later fills set;
    /// false when the slot holds no copy of that size. A part of the state it changes is told.
    virtual bool RestoreBox(u32 /*slot*/, const KC_PIXEL_BOX& /*box*/) { return false; }

    /// Reads the header of a picture (PNG, JPG); false when it is not one.
    virtual bool GetImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info) = 0;
    /// Decodes a picture into a new texture of the given size; null when decoding fails.
    virtual KC_DEVICE_TEXTURE* CreateTextureFromImage(std::span<const std::byte> bytes,
                                                      const KC_IMAGE_INFO& info) = 0;
    /// A new transparent black texture; null when it cannot be made.
    virtual KC_DEVICE_TEXTURE* CreateBlankTexture(u32 width, u32 height) = 0;
    /// Frees a texture this device made.
    virtual void ReleaseTexture(KC_DEVICE_TEXTURE* texture) = 0;

    /// Names who holds back frames for this device (null: nobody).
    void SetPendingFill(KC_PENDING_FILL* pending) { m_pending = pending; }
    /// Has what is held back filled now: a read of the picture sees the frame drawn so far.
    void FillPending() {
        if (m_pending != nullptr) m_pending->FillNow();
    }

    /// The parts of its state (KC_DEVICE_PART bits) the device set on its own since it was last
    /// asked, as its making, a reset or a copy of a box may; whoever sends it states sends those
    /// again. A new device's whole state is its own.
    u32 TakeOwnChanges() { return std::exchange(m_own_changes, 0u); }

protected:
    /// Tells that the device set `parts` of its state on its own.
    void ChangedOnItsOwn(u32 parts) { m_own_changes |= parts; }

private:
    KC_PENDING_FILL* m_pending = nullptr;
    u32 m_own_changes = KC_PART_ALL;
};

}  // namespace KOV
