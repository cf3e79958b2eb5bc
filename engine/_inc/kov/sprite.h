#pragma once
/// The one drawable of the engine: a textured quad appended to the renderer's batch.

#include <kov/matrix.h>
#include <kov/render.h>
#include <kov/types.h>

#include <array>

namespace KOV {

/// The nine anchors of a box, row by row; sprites, fonts and the line box share them.
enum KC_ALIGNMENT : i32 {
    ALIGN_TOP_LEFT = 0,
    ALIGN_TOP = 1,
    ALIGN_TOP_RIGHT = 2,
    ALIGN_LEFT = 3,
    ALIGN_CENTER = 4,
    ALIGN_RIGHT = 5,
    ALIGN_BOTTOM_LEFT = 6,
    ALIGN_BOTTOM = 7,
    ALIGN_BOTTOM_RIGHT = 8,
};

/// A textured quad with a colour per vertex, a render-state key and a placement. Borrows its
/// texture (never released by the sprite); owns its placement only when it made it.
class KC_SPRITE {
public:
    /// A sprite over the whole texture. With a null placement it makes its own, pivoted at the
    /// texture's exact centre; otherwise it borrows `placement`. A null texture draws nothing.
    explicit KC_SPRITE(KC_TEXTURE* texture, KC_PLACEMENT* placement = nullptr);
    /// A sprite over a picture loaded by the renderer straight from `path` (not the repository).
    explicit KC_SPRITE(const char* path);
    KC_SPRITE(const KC_SPRITE&) = delete;
    KC_SPRITE& operator=(const KC_SPRITE&) = delete;
    ~KC_SPRITE();

    /// Takes a texture: size from it, quad rebuilt with full UV and white; placement untouched.
    void SetTexture(KC_TEXTURE* texture);
    /// Shows cell `index` of a grid of `columns` x `rows` equal frames, counted row by row.
    void SetFrame(i32 columns, i32 rows, i32 index);
    /// One texel per pixel from the texture's top-left corner, for the quad's current size.
    void SetUnscaledUV();
    /// Pivot = the anchor point of the sprite's size (halves by integer division) + (dx, dy).
    void SetAnchor(KC_ALIGNMENT anchor, f32 dx, f32 dy);
    /// Sets the placement's position.
    void SetPosition(f32 x, f32 y, f32 z = 0.0f);
    /// The placement's position.
    KC_POINT GetPosition() const;
    /// Puts one colour (0xAARRGGBB) on all four vertices.
    void SetColor(u32 argb);
    /// Sets the quad to w x h pixels from (0, 0); UVs and colours stay.
    void SetQuadSize(f32 w, f32 h);
    /// Sets the UV rectangle of the quad.
    void SetUV(f32 left, f32 top, f32 right, f32 bottom);
    /// Draws at the placement combined with its parent chain.
    void Draw();
    /// Draws at the sprite's own placement, ignoring any parent.
    void DrawLocal();
    /// Draws once at (x, y) turned by angle and scaled (scaleY 0: scale on both axes), then puts
    /// the placement back; afterwards its z is 0 and its z scale 1.
    void DrawAt(f32 x, f32 y, f32 angle, f32 scale, f32 scale_y = 0.0f);
    /// Deletes the sprite (and its own placement); the texture is left alone.
    void Destroy() { delete this; }

    std::array<KC_VERTEX, 4> m_vertices{};
    i32 m_vertex_count = 4;
    const u16* m_indices;
    i32 m_index_count = 6;
    KC_TEXTURE* m_texture = nullptr;
    KC_RENDER_STATE m_render_state{0x2432, 0};
    KC_PLACEMENT* m_placement = nullptr;
    i32 m_width = 0;
    i32 m_height = 0;
    u8 m_owns_placement = 0;

private:
    void MakeOwnPlacement();
    void DrawWith(const KC_PLACEMENT& placement);
};

}  // namespace KOV
