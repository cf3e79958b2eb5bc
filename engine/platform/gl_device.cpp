#include <kov/frame_plan.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/image_decode.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include "libraries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace KOV {

struct KC_GL_DEVICE::GL_TEXTURE_RECORD final : KC_DEVICE_TEXTURE {
    GLuint m_id = 0;
    SAMPLER m_applied;  // what this texture's own parameters hold now
};

namespace {

// Point sampling, clamped, for the bound texture: the default minification filter wants mipmaps,
// which these textures never have.
void SetPlainSampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Points the fixed-function arrays at `vertices` (colours already as RGBA bytes) until the next draw.
void PointArraysAt(const KC_VERTEX* vertices) {
    const GLsizei stride = sizeof(KC_VERTEX);
    glVertexPointer(3, GL_FLOAT, stride, &vertices[0].x);
    glNormalPointer(GL_FLOAT, stride, &vertices[0].nx);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vertices[0].color);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].u);
}

// The clip z of Direct3D runs 0..w and OpenGL's -w..w: z' = 2z - w, applied after the projection.
KC_MATRIX DepthFixUp() {
    KC_MATRIX f;
    f.At(2, 2) = 2.0f;
    f.At(3, 2) = -1.0f;
    return f;
}

// 0xAARRGGBB as a number is bytes B, G, R, A; OpenGL wants R, G, B, A.
u32 ToRgbaBytes(u32 argb) { return (argb & 0xFF00FF00u) | ((argb & 0xFFu) << 16) | ((argb >> 16) & 0xFFu); }

// Anisotropic sampling is plain linear here: no texture has mip levels, so for the screen-aligned
// quads of a 2D picture anisotropy adds nothing on hardware, while Mesa's software sampler blurs a
// picture drawn at its own size with it (one-pixel strokes fade).
GLint GlFilter(KC_FILTER filter) { return filter == KC_FILTER::POINT ? GL_NEAREST : GL_LINEAR; }
GLint GlWrap(KC_ADDRESS address) { return address == KC_ADDRESS::WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE; }

GLenum GlMode(KC_PRIMITIVE kind) {
    switch (kind) {
        case KC_PRIMITIVE::POINT_LIST: return GL_POINTS;
        case KC_PRIMITIVE::LINE_LIST: return GL_LINES;
        case KC_PRIMITIVE::TRIANGLE_LIST: return GL_TRIANGLES;
    }
    return GL_TRIANGLES;
}

GLsizei ElementsPer(KC_PRIMITIVE kind) {
    return kind == KC_PRIMITIVE::TRIANGLE_LIST ? 3 : kind == KC_PRIMITIVE::LINE_LIST ? 2 : 1;
}

struct STATE_SWITCH {
    KC_DEVICE_STATE m_state;
    GLenum m_capability;  // 0: not a plain glEnable capability
};
constexpr STATE_SWITCH kCapabilities[] = {
    {KC_DEVICE_STATE::ALPHA_BLEND, GL_BLEND},       {KC_DEVICE_STATE::DEPTH_TEST, GL_DEPTH_TEST},
    {KC_DEVICE_STATE::LIGHTING, GL_LIGHTING},       {KC_DEVICE_STATE::NORMALIZE_NORMALS, GL_NORMALIZE},
    {KC_DEVICE_STATE::CULLING, GL_CULL_FACE},
};

bool ContextIsAtLeast21() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    return major > 2 || (major == 2 && minor >= 1);
}

// Framebuffer objects are OpenGL 3.0 (and an extension before it); reached through SDL so that
// nothing links to them directly.
struct TARGET_CALLS {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = nullptr;
    bool Usable() const {
        return gen_framebuffers != nullptr && delete_framebuffers != nullptr && bind_framebuffer != nullptr &&
               framebuffer_renderbuffer != nullptr && check_framebuffer != nullptr &&
               gen_renderbuffers != nullptr && delete_renderbuffers != nullptr &&
               bind_renderbuffer != nullptr && renderbuffer_storage != nullptr && blit_framebuffer != nullptr;
    }
};

template <typename CALL>
void Load(CALL& call, const char* name) {
    call = reinterpret_cast<CALL>(SDL_GL_GetProcAddress(name));
}

const TARGET_CALLS& TargetCalls() {
    static const TARGET_CALLS calls = [] {
        TARGET_CALLS c;
        if (!SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) return c;
        Load(c.gen_framebuffers, "glGenFramebuffers");
        Load(c.delete_framebuffers, "glDeleteFramebuffers");
        Load(c.bind_framebuffer, "glBindFramebuffer");
        Load(c.framebuffer_renderbuffer, "glFramebufferRenderbuffer");
        Load(c.check_framebuffer, "glCheckFramebufferStatus");
        Load(c.gen_renderbuffers, "glGenRenderbuffers");
        Load(c.delete_renderbuffers, "glDeleteRenderbuffers");
        Load(c.bind_renderbuffer, "glBindRenderbuffer");
        Load(c.renderbuffer_storage, "glRenderbufferStorage");
        Load(c.blit_framebuffer, "glBlitFramebuffer");
        return c;
    }();
    return calls;
}

// Whether every texel is opaque, and the box of those that show at all.
void FindSeenTexels(KC_DEVICE_TEXTURE& texture, const u8* rgba) {
    const u32 w = texture.m_width, h = texture.m_height;
    KC_TEXEL_BOX seen{w, h, 0, 0};
    bool opaque = w > 0 && h > 0;
    for (u32 y = 0; y < h; ++y) {
        const u8* row = rgba + static_cast<std::size_t>(y) * w * 4;
        for (u32 x = 0; x < w; ++x) {
            const u8 alpha = row[x * 4 + 3];
            opaque = opaque && alpha == 255;
            if (alpha == 0) continue;
            seen.m_left = std::min(seen.m_left, x), seen.m_right = std::max(seen.m_right, x + 1);
            seen.m_top = std::min(seen.m_top, y), seen.m_bottom = std::max(seen.m_bottom, y + 1);
        }
    }
    texture.m_opaque = opaque;
    texture.m_seen = seen;
}

}  // namespace

KC_GL_DEVICE::KC_GL_DEVICE(KC_SDL_WINDOW* window) : m_sdl_window(window), m_scratch(8192) {
    if (const char* interval = std::getenv("KOV_SWAP_INTERVAL")) m_swap_interval = std::atoi(interval);
}

KC_GL_DEVICE::~KC_GL_DEVICE() {
    if (DisplayLost()) return;
    if (m_context == nullptr) return;
    DropTarget();
    DropBoxCopies();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

void KC_GL_DEVICE::Check(const char* where) {
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        ++m_errors;
        std::fprintf(stderr, "GL error 0x%04X after %s\n", error, where);
    }
}

void KC_GL_DEVICE::CheckDebug([[maybe_unused]] const char* where) {
#ifndef NDEBUG
    Check(where);
#endif
}

bool KC_GL_DEVICE::Create(const KC_PRESENT_PARAMS& params) {
    if (DisplayLost()) return false;
    SDL_Window* window = m_sdl_window != nullptr ? m_sdl_window->GetSdlWindow() : nullptr;
    if (window == nullptr) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        std::fprintf(stderr, "OpenGL context: %s\n", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0 || !ContextIsAtLeast21()) {
        std::fprintf(stderr, "OpenGL 2.1 is not available\n");
        SDL_GL_DeleteContext(context);
        return false;
    }
    m_context = context;
    KeepLoadedLibraries();  // the driver came with the context
    m_sub_buffer.Open(window);
    SetSwapInterval(m_swap_interval);
    if (SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic")) {
        GLfloat max = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max);
        m_caps = KC_DEVICE_CAPS{static_cast<u32>(max), true, true};
    }
    SetUpFixedFunction();
    return Reset(params);
}

// The back buffer's content after a swap is not kept by every driver: each frame is drawn into a
// picture of our own, which keeps it, and the whole of that is copied to the back buffer before
// every swap. A frame may then fill only what changed and still present all of it. Where the
// driver is seen to keep its back buffer through swaps and sub-buffer copies alike, the back
// buffer is the kept picture, which spares a second picture and a copy of each frame into it.
// Without either, every frame is drawn whole. Asked at each reset (creation ends in one): the
// drawable may be new. A first swap has the driver take the drawable's size, which may have just
// changed, so that the next frame reaches the window whole. Its colour and the probe's change from
// one reset to the next, so that a buffer of an earlier one handed back is not taken for this
// one's. Both are nearly black and shown only until the first frame after the reset, which is
// shown whole.
void KC_GL_DEVICE::ChoosePictureKeeping() {
    DropTarget();
    m_keeps_in_back = false;
    if (m_viewport_width > 0 && m_viewport_height > 0) {
        m_probes = (m_probes + 1) % 120u;
        const u32 rgb = 0x010200u | (8u + 2u * m_probes);
        ScissorOff();
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        ShowBack(rgb + 1u);
        m_keeps_in_back = m_back_allowed && m_sub_buffer.Usable() && BackBufferKeeps(rgb);
        Check("probing the back buffer");
    }
    m_keeps_picture = m_keeps_in_back || TargetCalls().Usable();
}

// Whether the back buffer's pixels at its corners and centre are the colour rgb.
bool KC_GL_DEVICE::BackHolds(u32 rgb) const {
    const i32 w = m_viewport_width, h = m_viewport_height;
    const i32 places[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}};
    bool holds = true;
    for (const auto& place : places) {
        u32 pixel = 0;
        glReadPixels(place[0], place[1], 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
        if (m_spoil_probe) pixel = ~pixel;
        holds = holds && (pixel & 0xFFFFFFu) == rgb;
    }
    return holds;
}

void KC_GL_DEVICE::ShowBack(u32 rgb) {
    const KC_COLOR c(0xFF000000u | rgb);
    glClearColor(c.m_r / 255.0f, c.m_g / 255.0f, c.m_b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(m_sdl_window->GetSdlWindow());
}

// The back buffer, just swapped, is filled with another colour, swapped and copied in part to the
// window: it keeps what was drawn into it when it holds that colour after each, and, where the
// driver tells its age, when that is one swap. A driver handing back the buffer of the swap before
// shows the colour of that one.
bool KC_GL_DEVICE::BackBufferKeeps(u32 rgb) {
    ShowBack(rgb);
    const i32 age = m_sub_buffer.BackBufferAge();
    if ((age >= 0 && age != 1) || !BackHolds(rgb)) return false;
    m_sub_buffer.Copy(0, 0, 1, 1);
    return BackHolds(rgb);
}

void KC_GL_DEVICE::DropTarget() {
    const TARGET_CALLS& gl = TargetCalls();
    if (m_target != 0) {
        gl.bind_framebuffer(GL_FRAMEBUFFER, 0);
        gl.delete_framebuffers(1, &m_target);
        gl.delete_renderbuffers(1, &m_target_colour);
    }
    m_target = m_target_colour = 0;
    m_target_width = m_target_height = 0;
    m_back_clean = {};
    m_back_shown = false;
}

// A picture of the drawable's size, without alpha as the window's own (read-backs see alpha 255).
void KC_GL_DEVICE::MakeTarget() {
    if (m_keeps_in_back) {
        // The drawable's new size gives the back buffer anew, and what it held is gone.
        if (m_target_width != m_viewport_width || m_target_height != m_viewport_height) DropTarget();
        m_target_width = m_viewport_width;
        m_target_height = m_viewport_height;
        return;
    }
    if (!m_keeps_picture ||
        (m_target != 0 && m_target_width == m_viewport_width && m_target_height == m_viewport_height))
        return;
    DropTarget();
    if (m_viewport_width <= 0 || m_viewport_height <= 0) return;
    const TARGET_CALLS& gl = TargetCalls();
    gl.gen_renderbuffers(1, &m_target_colour);
    gl.bind_renderbuffer(GL_RENDERBUFFER, m_target_colour);
    gl.renderbuffer_storage(GL_RENDERBUFFER, GL_RGB8, m_viewport_width, m_viewport_height);
    gl.gen_framebuffers(1, &m_target);
    gl.bind_framebuffer(GL_FRAMEBUFFER, m_target);
    gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_target_colour);
    if (gl.check_framebuffer(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "OpenGL: no off-screen picture; every frame is drawn whole\n");
        DropTarget();
        m_keeps_picture = false;
        return;
    }
    m_target_width = m_viewport_width;
    m_target_height = m_viewport_height;
    Check("making the off-screen picture");
}

bool KC_GL_DEVICE::PictureIntact() {
    if (DisplayLost()) return false;
    i32 w = 0, h = 0;
    GetDrawableSize(w, h);
    const bool kept = m_keeps_in_back ? m_back_shown : m_target != 0;
    return kept && m_target_width == w && m_target_height == h;
}

void KC_GL_DEVICE::SetFillBox(const KC_PIXEL_BOX* box) {
    if (DisplayLost()) return;
    m_has_fill_box = box != nullptr;
    if (box != nullptr) m_fill_box = *box;
}

void KC_GL_DEVICE::DropBoxCopies() {
    for (const BOX_COPY& copy : m_copies)
        if (copy.m_id != 0) glDeleteTextures(1, &copy.m_id);
    m_copies.clear();
}

// The copy is read back and sent to a texture of the box's size, the way pictures are loaded: a
// copy inside the driver would make it build a shader of its own for it. Reading waits for the
// draws so far; putting the copy back is one more quad of the frame. Both leave every state the
// feed sent as it was, so they tell of none.
bool KC_GL_DEVICE::SaveBox(u32 slot, const KC_PIXEL_BOX& box) {
    if (DisplayLost() || m_context == nullptr || !m_keeps_picture) return false;
    const GL_RECT r = InGlRows(box);
    if (r.width <= 0 || r.height <= 0) return false;
    if (slot >= m_copies.size()) m_copies.resize(slot + 1);
    BOX_COPY& copy = m_copies[slot];
    m_copy_rows.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    glReadPixels(r.x, r.y, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE, m_copy_rows.data());
    if (copy.m_id == 0) glGenTextures(1, &copy.m_id);
    glBindTexture(GL_TEXTURE_2D, copy.m_id);
    if (copy.m_width != r.width || copy.m_height != r.height) {
        SetPlainSampling();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, r.width, r.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     m_copy_rows.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE,
                        m_copy_rows.data());
    }
    glBindTexture(GL_TEXTURE_2D, m_bound != nullptr ? m_bound->m_id : 0);
    const u32 errors = m_errors;
    Check("saving a box");
    copy.m_width = m_errors == errors ? r.width : 0;
    copy.m_height = r.height;
    return m_errors == errors;
}

// One opaque quad, texel for pixel, under states of its own (the renderer's come back after it),
// sent as every draw is, so the driver meets no new kind of vertex or pixel work for it.
bool KC_GL_DEVICE::RestoreBox(u32 slot, const KC_PIXEL_BOX& box) {
    if (DisplayLost() || m_context == nullptr || slot >= m_copies.size()) return false;
    const BOX_COPY& copy = m_copies[slot];
    const GL_RECT r = InGlRows(box);
    if (copy.m_id == 0 || copy.m_width != r.width || copy.m_height != r.height) return false;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_SCISSOR_BIT | GL_TRANSFORM_BIT);
    for (const GLenum capability :
         {GLenum{GL_BLEND}, GLenum{GL_DEPTH_TEST}, GLenum{GL_LIGHTING}, GLenum{GL_CULL_FACE},
          GLenum{GL_SCISSOR_TEST}, GLenum{GL_ALPHA_TEST}, GLenum{GL_FOG}})
        glDisable(capability);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, copy.m_id);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, m_viewport_width, 0, m_viewport_height, -1, 1);  // GL's own rows
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const f32 x0 = static_cast<f32>(r.x), y0 = static_cast<f32>(r.y);
    const f32 x1 = static_cast<f32>(r.x + r.width), y1 = static_cast<f32>(r.y + r.height);
    const u32 white = 0xFFFFFFFFu;  // the texture's own colour under the modulation
    const KC_VERTEX quad[4] = {{x0, y0, 0, 0, 0, 0, white, 0, 0},
                               {x1, y0, 0, 0, 0, 0, white, 1, 0},
                               {x1, y1, 0, 0, 0, 0, white, 1, 1},
                               {x0, y1, 0, 0, 0, 0, white, 0, 1}};
    static constexpr u16 kQuad[6] = {0, 1, 2, 0, 2, 3};
    PointArraysAt(quad);  // into this frame of the stack only until the draw: every draw sets its own
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kQuad);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    CheckDebug("restoring a box");
    return true;
}

void KC_GL_DEVICE::SetUpFixedFunction() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    Check("setting up the fixed-function state");
}

bool KC_GL_DEVICE::Reset(const KC_PRESENT_PARAMS& /*params*/) {
    if (DisplayLost()) return false;
    if (m_context == nullptr) return false;
    // A reset device starts from point filtering, wrapping, plain points and no clip, and tells so;
    // the other states stay as they were.
    m_sampler = SAMPLER{KC_FILTER::POINT, KC_FILTER::POINT, KC_ADDRESS::WRAP, KC_ADDRESS::WRAP};
    m_point_sprites = false;
    m_has_clip = false;
    ChangedOnItsOwn(KC_PART_FILTER | KC_PART_ADDRESS | StatePart(KC_DEVICE_STATE::POINT_SPRITE) |
                    KC_PART_CLIP);
    ScissorOff();
    // The viewport is the whole drawable: what falls outside the logical screen lands in the bars.
    GetDrawableSize(m_viewport_width, m_viewport_height);
    glViewport(0, 0, m_viewport_width, m_viewport_height);
    CheckDebug("glViewport");
    ChoosePictureKeeping();  // what the picture held was drawn for the old presentation
    MakeTarget();
    return true;
}

// The window's own reading (the X server's size where there is one), the size its mouse mapping
// uses too: SDL's record can differ from the real window, and picture and pointer must agree.
void KC_GL_DEVICE::GetDrawableSize(i32& width, i32& height) const {
    width = height = 0;
    if (m_sdl_window != nullptr) m_sdl_window->GetDrawableSize(width, height);
}

void KC_GL_DEVICE::GetDisplaySize(i32& width, i32& height) { GetDrawableSize(width, height); }

void KC_GL_DEVICE::SetSwapInterval(int interval) {
    if (DisplayLost()) return;
    m_swap_interval = interval;
    if (m_context != nullptr) SDL_GL_SetSwapInterval(interval);
}

bool KC_GL_DEVICE::BeginScene() {
    if (DisplayLost()) return false;
    if (m_context == nullptr || m_refuse_scenes) return false;
    if (SDL_GL_MakeCurrent(m_sdl_window->GetSdlWindow(), static_cast<SDL_GLContext>(m_context)) != 0)
        return false;
    // The drawable follows the window, which may have changed size since the last reset.
    GetDrawableSize(m_viewport_width, m_viewport_height);
    glViewport(0, 0, m_viewport_width, m_viewport_height);
    MakeTarget();
    CheckDebug("BeginScene");
    return true;
}

void KC_GL_DEVICE::EndScene() {
    if (DisplayLost()) return;
    Check("the frame");
}

// The window has no depth or stencil buffer (nothing draws with one): only the colour is cleared.
bool KC_GL_DEVICE::Clear(u32 argb, f32 /*depth*/) {
    if (DisplayLost()) return false;
    if (m_context == nullptr) return false;
    Check("the calls between frames");  // so that the clear's own result is its own
    ApplyScissor(false, {});            // the clip's scissor would hold the clear in its box
    const KC_COLOR c(argb);
    glClearColor(c.m_r / 255.0f, c.m_g / 255.0f, c.m_b / 255.0f, c.m_a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return glGetError() == GL_NO_ERROR;
}

void KC_GL_DEVICE::Present() {
    if (DisplayLost() || m_context == nullptr) return;
    ++m_window_copies;
    if (m_target == 0) {
        // A swap also has the driver take the drawable's new size, where a sub-buffer copy
        // would not; where the back buffer is the kept picture, the probe saw the swap leave it
        // as it was.
        SDL_GL_SwapWindow(m_sdl_window->GetSdlWindow());
        m_back_shown = m_keeps_in_back;
        return;
    }
    PresentWhole();
}

// A box of the kept picture in GL's rows, counted from the bottom, held inside the picture.
KC_GL_DEVICE::GL_RECT KC_GL_DEVICE::InGlRows(const KC_PIXEL_BOX& box) const {
    GL_RECT r;
    r.x = std::max(box.m_left, 0);
    const i32 top = std::max(box.m_top, 0);
    r.width = std::min(box.m_right, m_target_width) - r.x;
    r.height = std::min(box.m_bottom, m_target_height) - top;
    r.y = m_target_height - top - r.height;
    return r;
}

void KC_GL_DEVICE::CopyToBack(const GL_RECT& r) {
    if (r.width <= 0 || r.height <= 0) return;
    TargetCalls().blit_framebuffer(r.x, r.y, r.x + r.width, r.y + r.height, r.x, r.y, r.x + r.width,
                                   r.y + r.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// The whole kept picture goes to the back buffer before the swap: the back buffer's content after
// a swap is not kept by every driver.
void KC_GL_DEVICE::PresentWhole() {
    const TARGET_CALLS& gl = TargetCalls();
    ScissorOff();  // the scissor holds the copy too
    gl.bind_framebuffer(GL_READ_FRAMEBUFFER, m_target);
    gl.bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    CopyToBack(InGlRows({0, 0, m_target_width, m_target_height}));
    SDL_GL_SwapWindow(m_sdl_window->GetSdlWindow());
    m_back_clean = {};  // the next back buffer may hold anything
    gl.bind_framebuffer(GL_FRAMEBUFFER, m_target);
    CheckDebug("presenting the off-screen picture");
}

// Boxes reach the window from the back buffer by the sub-buffer copy; the back buffer holds the
// kept picture itself, or is given the boxes from the framebuffer object.
bool KC_GL_DEVICE::PresentsBoxes() {
    return !DisplayLost() && m_context != nullptr && (m_target != 0 || m_keeps_in_back) &&
           m_sub_buffer.Usable();
}

// One copy of the boxes' bounding box: the window then gets every box of the frame in the same
// request, and the driver is waited for once. The kept picture is whole, so what lies between the
// boxes goes along unchanged.
void KC_GL_DEVICE::PresentBoxes(std::span<const KC_PIXEL_BOX> boxes) {
    if (!PresentsBoxes()) return Present();
    KC_PIXEL_BOX around;
    for (const KC_PIXEL_BOX& box : boxes) around = around.United(box);
    ScissorOff();
    // Kept in the back buffer, what lies between the boxes there is the kept picture already.
    if (!m_keeps_in_back) BringBoxesToBack(boxes, around);
    const GL_RECT r = InGlRows(around);
    m_sub_buffer.Copy(r.x, r.y, r.width, r.height);
    ++m_window_copies;
    CheckDebug("presenting boxes");
}

// The copy to the window takes the back buffer's whole bounding box: what lies between the boxes
// must equal the kept picture there. Since the last swap the back buffer has been given whole
// bounding boxes, and every change since lies in the boxes: inside the largest of those only the
// boxes need go to it.
void KC_GL_DEVICE::BringBoxesToBack(std::span<const KC_PIXEL_BOX> boxes, const KC_PIXEL_BOX& around) {
    const TARGET_CALLS& gl = TargetCalls();
    gl.bind_framebuffer(GL_READ_FRAMEBUFFER, m_target);
    gl.bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const bool clean = m_back_clean.United(around) == m_back_clean;
    if (clean) {
        for (const KC_PIXEL_BOX& box : boxes) CopyToBack(InGlRows(box));
    } else {
        CopyToBack(InGlRows(around));
        if (around.Area() > m_back_clean.Area()) m_back_clean = around;
    }
    gl.bind_framebuffer(GL_FRAMEBUFFER, m_target);
}

void KC_GL_DEVICE::SetState(KC_DEVICE_STATE state, bool on) {
    if (DisplayLost()) return;
    for (const STATE_SWITCH& s : kCapabilities) {
        if (s.m_state != state) continue;
        on ? glEnable(s.m_capability) : glDisable(s.m_capability);
        CheckDebug("glEnable");
        return;
    }
    if (state == KC_DEVICE_STATE::ADDITIVE) {
        m_additive = on;
        glBlendFunc(GL_SRC_ALPHA, on ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        CheckDebug("glBlendFunc");
    } else if (state == KC_DEVICE_STATE::POINT_SPRITE) {
        m_point_sprites = on;
    }
    // Specular highlights have no use without lights; nothing to send.
}

void KC_GL_DEVICE::SetFilter(KC_FILTER mag, KC_FILTER min) {
    if (DisplayLost()) return;
    m_sampler.m_mag = mag;
    m_sampler.m_min = min;
}

void KC_GL_DEVICE::SetMaxAnisotropy(u32 /*level*/) {}

void KC_GL_DEVICE::SetAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS /*w*/) {
    if (DisplayLost()) return;
    m_sampler.m_u = u;
    m_sampler.m_v = v;
}

void KC_GL_DEVICE::SetTexture(KC_DEVICE_TEXTURE* texture) {
    m_bound = static_cast<GL_TEXTURE_RECORD*>(texture);
    if (DisplayLost()) return;
    if (m_bound == nullptr) {
        glDisable(GL_TEXTURE_2D);
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_bound->m_id);
    }
    CheckDebug("glBindTexture");
}

// Filtering and addressing belong to the texture in OpenGL: bring the bound one up to date.
void KC_GL_DEVICE::ApplySampler() {
    if (m_bound == nullptr || m_bound->m_applied == m_sampler) return;
    const SAMPLER& s = m_sampler;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GlFilter(s.m_mag));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GlFilter(s.m_min));  // never a mipmap filter
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlWrap(s.m_u));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlWrap(s.m_v));
    CheckDebug("glTexParameter");
    m_bound->m_applied = s;
}

void KC_GL_DEVICE::SetTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix) {
    if (DisplayLost()) return;
    switch (kind) {
        case KC_TRANSFORM_KIND::WORLD: m_world = matrix; break;
        case KC_TRANSFORM_KIND::VIEW: m_view = matrix; break;
        case KC_TRANSFORM_KIND::PROJECTION:
            m_projection = MatrixProduct(matrix, DepthFixUp());
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(m_projection.m_m);
            CheckDebug("glLoadMatrixf");
            break;
    }
    m_model_view_dirty = true;
}

// A row-vector world x view has the memory layout of OpenGL's column-vector modelview.
void KC_GL_DEVICE::LoadModelView() {
    if (!m_model_view_dirty) return;
    const KC_MATRIX model_view = MatrixProduct(m_world, m_view);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(model_view.m_m);
    CheckDebug("glLoadMatrixf");
    m_model_view_dirty = false;
}

void KC_GL_DEVICE::SetClip(const KC_CLIP_RECT* rect) {
    if (DisplayLost()) return;
    m_has_clip = rect != nullptr;
    if (rect != nullptr) m_clip = *rect;
}

void KC_GL_DEVICE::ScissorOff() {
    if (!m_scissor_on) return;
    glDisable(GL_SCISSOR_TEST);
    m_scissor_on = false;
}

// The scissor is the clip's box (through the whole transform, see ProjectToPixels) within the
// frame's fill box; neither: no scissor.
void KC_GL_DEVICE::ApplyClip() {
    const i32 vw = m_viewport_width;
    const i32 vh = m_viewport_height;
    KC_PIXEL_BOX box;
    const KC_MATRIX all = MatrixProduct(MatrixProduct(m_world, m_view), m_projection);
    const bool clipped = m_has_clip && vw > 0 && vh > 0 &&
                         ProjectToPixels(all, m_clip.m_left, m_clip.m_top, m_clip.m_right, m_clip.m_bottom,
                                         m_clip.m_z, vw, vh, box);
    ApplyScissor(clipped, box);
}

void KC_GL_DEVICE::ApplyScissor(bool has, KC_PIXEL_BOX box) {
    if (m_has_fill_box) {
        box =
            has ? KC_PIXEL_BOX{std::max(box.m_left, m_fill_box.m_left), std::max(box.m_top, m_fill_box.m_top),
                               std::min(box.m_right, m_fill_box.m_right),
                               std::min(box.m_bottom, m_fill_box.m_bottom)}
                : m_fill_box;
        has = true;
    }
    if (!has) return ScissorOff();
    const i32 vh = m_viewport_height;
    // OpenGL counts rows from the bottom.
    glScissor(box.m_left, vh - box.m_bottom, std::max(box.m_right - box.m_left, 0),
              std::max(box.m_bottom - box.m_top, 0));
    if (!m_scissor_on) glEnable(GL_SCISSOR_TEST);
    m_scissor_on = true;
    CheckDebug("glScissor");
}

void KC_GL_DEVICE::DrawIndexed(KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices, std::span<const u16> indices,
                               u32 primitives) {
    if (DisplayLost()) return;
    if (m_context == nullptr || primitives == 0 || vertices.empty()) return;
    if (m_scratch.size() < vertices.size()) m_scratch.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        m_scratch[i] = vertices[i];
        m_scratch[i].color = ToRgbaBytes(vertices[i].color);
    }
    ApplySampler();
    LoadModelView();
    ApplyClip();
    PointArraysAt(m_scratch.data());
    const GLsizei count = static_cast<GLsizei>(primitives) * ElementsPer(kind);
    if (indices.empty())
        glDrawArrays(GlMode(kind), 0, std::min(count, static_cast<GLsizei>(vertices.size())));
    else
        glDrawElements(GlMode(kind), std::min(count, static_cast<GLsizei>(indices.size())), GL_UNSIGNED_SHORT,
                       indices.data());
    CheckDebug("glDrawElements");
}

// Fixed-function OpenGL has no per-vertex point size: each sprite becomes a quad of its size in
// pixels, built in clip space so that it faces the screen.
void KC_GL_DEVICE::DrawPointList(std::span<const KC_POINT_VERTEX> points) {
    if (DisplayLost()) return;
    if (m_context == nullptr || points.empty()) return;
    // The size read for the viewport: each reading asks the X server.
    const i32 vw = m_viewport_width;
    const i32 vh = m_viewport_height;
    if (vw <= 0 || vh <= 0) return;
    const KC_MATRIX all = MatrixProduct(MatrixProduct(m_world, m_view), m_projection);
    const std::size_t n = points.size();
    m_sprite_positions.resize(n * 16);
    m_sprite_uvs.resize(n * 8);
    m_sprite_colors.resize(n * 4);
    m_sprite_indices.resize(n * 6);
    static constexpr f32 kCornerX[4] = {-1, 1, 1, -1};
    static constexpr f32 kCornerY[4] = {1, 1, -1, -1};  // top of the picture first
    static constexpr f32 kU[4] = {0, 1, 1, 0};
    static constexpr f32 kV[4] = {0, 0, 1, 1};
    const bool sprites = m_point_sprites;
    for (std::size_t i = 0; i < n; ++i) {
        const KC_POINT_VERTEX& p = points[i];
        f32 clip[4];
        for (int c = 0; c < 4; ++c) clip[c] = p.x * all.At(0, c) + p.y * all.At(1, c) + p.z * all.At(2, c) + all.At(3, c);
        const f32 size = sprites ? std::max(p.size, 1.0f) : 1.0f;
        const f32 half_x = size / static_cast<f32>(vw) * clip[3];
        const f32 half_y = size / static_cast<f32>(vh) * clip[3];
        for (int k = 0; k < 4; ++k) {
            f32* out = &m_sprite_positions[(i * 4 + static_cast<std::size_t>(k)) * 4];
            out[0] = clip[0] + kCornerX[k] * half_x;
            out[1] = clip[1] + kCornerY[k] * half_y;
            out[2] = clip[2];
            out[3] = clip[3];
            m_sprite_uvs[(i * 4 + static_cast<std::size_t>(k)) * 2] = kU[k];
            m_sprite_uvs[(i * 4 + static_cast<std::size_t>(k)) * 2 + 1] = kV[k];
            m_sprite_colors[i * 4 + static_cast<std::size_t>(k)] = ToRgbaBytes(p.color);
        }
        static constexpr u16 kQuad[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) m_sprite_indices[i * 6 + static_cast<std::size_t>(k)] = static_cast<u16>(i * 4 + kQuad[k]);
    }
    ApplySampler();
    ApplyScissor(false, {});  // points are never clipped, but the frame's fill box holds them
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, m_sprite_positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_sprite_colors.data());
    glTexCoordPointer(2, GL_FLOAT, 0, m_sprite_uvs.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, m_sprite_indices.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    CheckDebug("drawing point sprites");
}

bool KC_GL_DEVICE::GetImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info) {
    return ReadImageInfo(bytes, info);
}

KC_DEVICE_TEXTURE* KC_GL_DEVICE::Upload(u32 width, u32 height, const u8* rgba) {
    if (m_context == nullptr) return nullptr;
    auto* texture = new GL_TEXTURE_RECORD;
    texture->m_width = width;
    texture->m_height = height;
    FindSeenTexels(*texture, rgba);
    glGenTextures(1, &texture->m_id);
    glBindTexture(GL_TEXTURE_2D, texture->m_id);
    SetPlainSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    const bool failed = glGetError() != GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, m_bound != nullptr ? m_bound->m_id : 0);
    if (failed) {
        glDeleteTextures(1, &texture->m_id);
        delete texture;
        return nullptr;
    }
    return texture;
}

KC_DEVICE_TEXTURE* KC_GL_DEVICE::CreateTextureFromImage(std::span<const std::byte> bytes, const KC_IMAGE_INFO& info) {
    if (DisplayLost()) return nullptr;
    std::vector<u8> rgba;
    u32 w = 0, h = 0;
    if (!DecodeImage(bytes, rgba, w, h) || w != info.m_width || h != info.m_height) return nullptr;
    return Upload(w, h, rgba.data());
}

KC_DEVICE_TEXTURE* KC_GL_DEVICE::CreateBlankTexture(u32 width, u32 height) {
    if (DisplayLost()) return nullptr;
    const std::vector<u8> transparent(static_cast<std::size_t>(width) * height * 4, 0);
    return Upload(width, height, transparent.data());
}

void KC_GL_DEVICE::ReleaseTexture(KC_DEVICE_TEXTURE* texture) {
    auto* gl = static_cast<GL_TEXTURE_RECORD*>(texture);
    if (gl == nullptr) return;
    if (m_bound == gl) SetTexture(nullptr);
    if (m_context != nullptr && !DisplayLost()) glDeleteTextures(1, &gl->m_id);
    delete gl;
}

std::vector<u32> KC_GL_DEVICE::ReadPixels(i32 x, i32 y, i32 width, i32 height) {
    std::vector<u32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (m_context == nullptr || pixels.empty() || DisplayLost()) return pixels;
    FillPending();  // the current picture: the open frame as drawn so far
    i32 dw = 0, dh = 0;
    GetDrawableSize(dw, dh);
    std::vector<u32> rows(pixels.size());
    glReadBuffer(m_target != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // Bytes B, G, R, A read as one little-endian number are 0xAARRGGBB.
    glReadPixels(x, dh - y - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    Check("glReadPixels");
    const auto w = static_cast<std::size_t>(width);
    for (i32 r = 0; r < height; ++r)
        std::memcpy(&pixels[static_cast<std::size_t>(r) * w], &rows[static_cast<std::size_t>(height - 1 - r) * w],
                    w * sizeof(u32));
    return pixels;
}

}  // namespace KOV

namespace KOV {

namespace {

// Occlusion queries are OpenGL 1.5; reached through SDL so that nothing links to them directly.
struct QUERY_CALLS {
    PFNGLGENQUERIESPROC gen = nullptr;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC result = nullptr;
    bool Usable() const { return gen != nullptr && begin != nullptr && end != nullptr && result != nullptr; }
};

const QUERY_CALLS& QueryCalls() {
    static const QUERY_CALLS calls{
        reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries")),
        reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery")),
        reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery")),
        reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"))};
    return calls;
}

}  // namespace

void KC_GL_DEVICE::BeginFragmentCount() {
    if (DisplayLost()) return;
    const QUERY_CALLS& gl = QueryCalls();
    if (m_context == nullptr || m_counting || !gl.Usable()) return;
    if (m_fragment_query == 0) gl.gen(1, &m_fragment_query);
    gl.begin(GL_SAMPLES_PASSED, m_fragment_query);
    m_counting = glGetError() == GL_NO_ERROR;
}

i64 KC_GL_DEVICE::EndFragmentCount() {
    if (DisplayLost()) return -1;
    if (!m_counting) return -1;
    FillPending();  // the draws held back since the count began are counted too
    m_counting = false;
    const QUERY_CALLS& gl = QueryCalls();
    gl.end(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    gl.result(m_fragment_query, GL_QUERY_RESULT, &samples);
    return glGetError() == GL_NO_ERROR ? static_cast<i64>(samples) : -1;
}

}  // namespace KOV
