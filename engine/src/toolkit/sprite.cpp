/*
 * Draws a textured quad at a placement that the sprite either owns or borrows. The setters edit
 * four vertices directly, and the Draw functions differ only in which placement they hand to
 * DrawWith. That function builds the renderer's transform, reports the quad to the screen record
 * if there is one, and submits the triangles.
 */
#include <kov/screen_record.h>
#include <kov/sprite.h>

namespace KOV {

namespace {
// Two triangles share the diagonal from corner 0 to corner 2. SetQuadSize and SetUV must keep the
// corner order: top left, top right, bottom right, bottom left.
constexpr u16 kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

KC_TEXTURE* LoadFromPath(const char* path) {
    if (g_render == nullptr || path == nullptr) return nullptr;
    return g_render->LoadTexture(path);
}

// Tells the screen record where the quad lands; what is drawn does not depend on it.
void Record(const KC_SPRITE& sprite, const KC_MATRIX& m) {
    f32 x[4], y[4];
    for (std::size_t i = 0; i < 4; ++i) {
        f32 z = sprite.m_vertices[i].z;
        x[i] = sprite.m_vertices[i].x;
        y[i] = sprite.m_vertices[i].y;
        m.TransformPoint(x[i], y[i], z);
    }
    g_screen_record->AddQuad(sprite, x, y);
}
}  // namespace

KC_SPRITE::KC_SPRITE(KC_TEXTURE* texture, KC_PLACEMENT* placement) : m_indices(kQuadIndices) {
    // Has to come before MakeOwnPlacement, which takes the pivot from the width and height set
    // here.
    SetTexture(texture);
    if (placement != nullptr) {
        m_placement = placement;
    } else {
        MakeOwnPlacement();
    }
}

KC_SPRITE::KC_SPRITE(const char* path) : KC_SPRITE(LoadFromPath(path), nullptr) {}

KC_SPRITE::~KC_SPRITE() {
    // A borrowed placement belongs to the caller and must outlive the sprite.
    if (m_owns_placement != 0) delete m_placement;
}

void KC_SPRITE::MakeOwnPlacement() {
    m_placement = new KC_PLACEMENT();
    m_owns_placement = 1;
    // The constructors pivot at the exact centre; SetAnchor halves by integer division.
    m_placement->m_pivot_x = static_cast<f32>(m_width) * 0.5f;
    m_placement->m_pivot_y = static_cast<f32>(m_height) * 0.5f;
}

// Resets the whole quad to the texture's size, the full picture and white, so an earlier
// SetQuadSize, SetFrame or SetColor is lost. The pivot stays as it was.
void KC_SPRITE::SetTexture(KC_TEXTURE* texture) {
    m_texture = texture;
    m_width = texture != nullptr ? static_cast<i32>(texture->m_width) : 0;
    m_height = texture != nullptr ? static_cast<i32>(texture->m_height) : 0;
    for (KC_VERTEX& v : m_vertices) v = KC_VERTEX{0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0};
    SetQuadSize(static_cast<f32>(m_width), static_cast<f32>(m_height));
    SetUV(0.0f, 0.0f, 1.0f, 1.0f);
}

void KC_SPRITE::SetQuadSize(f32 w, f32 h) {
    m_vertices[0].x = 0.0f;
    m_vertices[0].y = 0.0f;
    m_vertices[1].x = w;
    m_vertices[1].y = 0.0f;
    m_vertices[2].x = w;
    m_vertices[2].y = h;
    m_vertices[3].x = 0.0f;
    m_vertices[3].y = h;
}

void KC_SPRITE::SetUV(f32 left, f32 top, f32 right, f32 bottom) {
    m_vertices[0].u = left;
    m_vertices[0].v = top;
    m_vertices[1].u = right;
    m_vertices[1].v = top;
    m_vertices[2].u = right;
    m_vertices[2].v = bottom;
    m_vertices[3].u = left;
    m_vertices[3].v = bottom;
}

// Frames count along the rows from the top left: index 5 in 4 columns and 2 rows is column 1, row
// 1, so left is 0.25 and top is 0.5. A grid without columns or rows leaves the picture unchanged.
void KC_SPRITE::SetFrame(i32 columns, i32 rows, i32 index) {
    if (columns <= 0 || rows <= 0) return;
    const f32 cw = 1.0f / static_cast<f32>(columns);
    const f32 ch = 1.0f / static_cast<f32>(rows);
    const f32 left = static_cast<f32>(index % columns) * cw;
    const f32 top = static_cast<f32>(index / columns) * ch;
    SetUV(left, top, left + cw, top + ch);
}

// Shows the texture at its own pixel size whatever the quad's size: a quad 50 wide on a texture
// 100 wide ends at u = 0.5, and one 200 wide at u = 2.
void KC_SPRITE::SetUnscaledUV() {
    if (m_texture == nullptr || m_texture->m_width == 0 || m_texture->m_height == 0) return;
    const i32 w = static_cast<i32>(m_vertices[1].x - m_vertices[0].x);
    const i32 h = static_cast<i32>(m_vertices[3].y - m_vertices[0].y);
    SetUV(0.0f, 0.0f, static_cast<f32>(w) / static_cast<f32>(m_texture->m_width),
          static_cast<f32>(h) / static_cast<f32>(m_texture->m_height));
}

void KC_SPRITE::SetAnchor(KC_ALIGNMENT anchor, f32 dx, f32 dy) {
    // Anchors are numbered in rows of three, so 5 is the right column of the middle row. The size
    // is that of the texture, not of a quad resized by SetQuadSize.
    const i32 column = static_cast<i32>(anchor) % 3;
    const i32 row = static_cast<i32>(anchor) / 3;
    const i32 x = column == 0 ? 0 : column == 1 ? m_width / 2 : m_width;
    const i32 y = row == 0 ? 0 : row == 1 ? m_height / 2 : m_height;
    m_placement->m_pivot_x = static_cast<f32>(x) + dx;
    m_placement->m_pivot_y = static_cast<f32>(y) + dy;
}

void KC_SPRITE::SetPosition(f32 x, f32 y, f32 z) {
    m_placement->SetPosition(x, y, z);
}

KC_POINT KC_SPRITE::GetPosition() const {
    return KC_POINT(m_placement->m_x, m_placement->m_y);
}

void KC_SPRITE::SetColor(u32 argb) {
    for (KC_VERTEX& v : m_vertices) v.color = argb;
}

void KC_SPRITE::DrawWith(const KC_PLACEMENT& p) {
    // A sprite without a texture (a failed load handed over as null) draws nothing.
    if (g_render == nullptr || m_texture == nullptr) return;
    KC_MATRIX& m = g_render->m_transform;
    // The order of these calls matters, since turning and scaling are meant to happen about the
    // pivot. The matrix belongs to the renderer, so it stays set after the draw.
    m.Identity();
    m.Translate(p.m_x, p.m_y, p.m_z);
    m.Rotate(p.m_rotation_x, p.m_rotation_y, p.m_rotation_z);
    m.Scale(p.m_scale_x, p.m_scale_y, p.m_scale_z);
    m.Translate(-p.m_pivot_x, -p.m_pivot_y, 0.0f);
    if (g_screen_record != nullptr) Record(*this, m);
    g_render->DrawTriangles(m_vertices.data(), m_texture, &m_render_state, m_vertex_count, m_indices,
                            m_index_count);
}

void KC_SPRITE::Draw() {
    if (m_placement->m_parent == nullptr) {
        DrawWith(*m_placement);
        return;
    }
    // The parents' effect goes into a temporary, so the sprite's own placement stays relative to
    // its parent.
    KC_PLACEMENT combined;
    m_placement->GetCombined(combined);
    DrawWith(combined);
}

void KC_SPRITE::DrawLocal() {
    DrawWith(*m_placement);
}

// Writes the arguments into the sprite's placement and uses DrawLocal, so a parent has no effect
// on the result. A scale_y of 0 means the same as scale: 2 and 0 draw at double size both ways.
void KC_SPRITE::DrawAt(f32 x, f32 y, f32 angle, f32 scale, f32 scale_y) {
    KC_PLACEMENT& p = *m_placement;
    const KC_PLACEMENT saved = p;
    p.m_x = x;
    p.m_y = y;
    p.m_z = 0.0f;
    p.m_rotation_x = 0.0f;
    p.m_rotation_y = 0.0f;
    p.m_rotation_z = angle;
    p.m_scale_x = scale;
    p.m_scale_y = scale_y != 0.0f ? scale_y : scale;
    p.m_scale_z = 1.0f;
    DrawLocal();
    p.m_x = saved.m_x;
    p.m_y = saved.m_y;
    p.m_rotation_x = saved.m_rotation_x;
    p.m_rotation_y = saved.m_rotation_y;
    p.m_rotation_z = saved.m_rotation_z;
    p.m_scale_x = saved.m_scale_x;
    p.m_scale_y = saved.m_scale_y != 0.0f ? saved.m_scale_y : saved.m_scale_x;
}

}  // namespace KOV
