/*
 * Rasterises shapes, gradients and text into a grid of float RGBA pixels and encodes that grid as
 * PNG or JPEG. A shape is a distance function and a colour is a function of position; Fill samples
 * both at pixel centres and passes the coverage to Blend, which also receives glyphs and blitted
 * canvases. Stored colours are not premultiplied, so blending and downscaling weight them by alpha
 * themselves. Text is decoded from UTF-8 and rendered one glyph at a time, under a lock that each
 * font holds around its FreeType face.
 */
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace datagen {

namespace {

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

Rgba Hex(unsigned rgb, float a) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, a};
}

Rgba Mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Below 1 the channels scale towards black; above 1 they move towards white by f - 1, so 1.4 turns
// 0.5 into 0.7 and 2 gives white.
Rgba Shade(Rgba c, float f) {
    if (f < 1.0f) return {c.r * f, c.g * f, c.b * f, c.a};
    const float t = f - 1.0f;
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Paint Solid(Rgba c) {
    return [c](float, float) { return c; };
}

// The clamp holds the end colours beyond y0 and y1, which must differ because their difference is
// the divisor.
Paint Vertical(float y0, Rgba top, float y1, Rgba bottom) {
    return [=](float, float y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

Paint Radial(float cx, float cy, float r, Rgba inner, Rgba outer) {
    return [=](float x, float y) { return Mix(inner, outer, Clamp01(std::hypot(x - cx, y - cy) / r)); };
}

Sdf RoundRectSdf(float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The half extents of the inner box whose corners are the centres of the rounding arcs, so
    // radius should not exceed half the shorter side.
    const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    return [=](float x, float y) {
        const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        // The first term is the distance outside the inner box, the second the negative depth
        // within it. For a box 0..20 with radius 4, the point (10, 0) gives 4 + 0 - 4 = 0, on the
        // edge.
        return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Sdf CircleSdf(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Sdf RingSdf(float cx, float cy, float r, float half_width) {
    return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - half_width; };
}

Sdf EllipseSdf(float cx, float cy, float rx, float ry) {
    // A scaled circle: close enough to a distance for anti-aliasing at these sizes.
    const float m = std::min(rx, ry);
    // Exact along the shorter axis but too small along the longer: with radii 10 and 5, a point 2
    // pixels beyond the long end yields 0.2 * 5 = 1, so the edge is softer there.
    return [=](float x, float y) { return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * m; };
}

Sdf SegmentSdf(float x0, float y0, float x1, float y1, float half_width) {
    return [=](float x, float y) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float len2 = dx * dx + dy * dy;
        // The nearest point's position along the segment. Clamping it rounds the ends, and a
        // segment of zero length becomes a dot.
        const float t = len2 > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / len2) : 0.0f;
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - half_width;
    };
}

Sdf PolygonSdf(std::vector<float> xy) {
    return [xy = std::move(xy)](float x, float y) {
        const size_t n = xy.size() / 2;
        float d = 1e9f;
        bool inside = false;
        // j trails i by one and starts at the last vertex, so the closing edge is included without
        // repeating the first point.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            const float ex = xj - xi, ey = yj - yi;
            const float len2 = ex * ex + ey * ey;
            const float t = len2 > 0 ? Clamp01(((x - xi) * ex + (y - yi) * ey) / len2) : 0.0f;
            d = std::min(d, std::hypot(x - (xi + t * ex), y - (yi + t * ey)));
            // Even-odd test with a ray towards larger x. The one-sided comparison counts a shared
            // vertex once and skips horizontal edges, which keeps the divisor from being zero.
            if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
        }
        return inside ? -d : d;
    };
}

Canvas::Canvas(int w, int h, Rgba fill) : m_w(w), m_h(h), m_px(static_cast<size_t>(w * h), fill) {}

// Pixels off the canvas are ignored, so callers may draw across its edges without clipping.
void Canvas::Blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
    const float sa = Clamp01(c.a * coverage);
    if (sa <= 0) return;
    Rgba& d = At(x, y);
    const float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    // Dividing by the new alpha keeps the colour unpremultiplied. Over an empty pixel this gives
    // back c itself; white at 0.5 over opaque black gives 0.5 grey, still opaque.
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
}

void Canvas::Fill(const Sdf& shape, const Paint& paint, float x0, float y0, float x1, float y1) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0))),
              iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int ix1 = std::min(m_w, static_cast<int>(std::ceil(x1))),
              iy1 = std::min(m_h, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // The edge is a ramp one pixel wide: a distance of -0.5 or less covers fully, 0 covers
            // half and 0.5 or more not at all.
            const float cov = Clamp01(0.5f - shape(px, py));
            if (cov > 0) Blend(x, y, paint(px, py), cov);
        }
    }
}

void Canvas::Fill(const Sdf& shape, const Paint& paint) {
    Fill(shape, paint, 0, 0, static_cast<float>(m_w), static_cast<float>(m_h));
}

void Canvas::Stroke(const Sdf& shape, float half_width, const Paint& paint) {
    // The absolute distance turns the outline into a band reaching half_width to both sides. The
    // shape's bounds are unknown here, so the whole canvas is scanned.
    Fill([&](float x, float y) { return std::abs(shape(x, y)) - half_width; }, paint);
}

void Canvas::RoundRect(float x0, float y0, float x1, float y1, float r, const Paint& p) {
    // The extra pixel on each side leaves room for the soft edge, which reaches half a pixel
    // beyond the shape.
    Fill(RoundRectSdf(x0, y0, x1, y1, r), p, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
}

void Canvas::Circle(float cx, float cy, float r, const Paint& p) {
    Fill(CircleSdf(cx, cy, r), p, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1);
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, const Paint& p) {
    const float h = width / 2 + 1;
    Fill(SegmentSdf(x0, y0, x1, y1, width / 2), p, std::min(x0, x1) - h, std::min(y0, y1) - h,
         std::max(x0, x1) + h, std::max(y0, y1) + h);
}

float Canvas::Text(const Font& font, float size, const std::string& utf8, float x, float y, Rgba c) {
    float pen = x;
    for (char32_t ch : DecodeUtf8(utf8)) {
        const Font::Glyph g = font.Render(ch, size);
        // The pen stays fractional and is rounded only for placing, so rounding errors do not add
        // up along the line. A glyph's top counts upwards from the baseline while y grows
        // downwards, hence the subtraction.
        const int ox = static_cast<int>(std::lround(pen)) + g.left,
                  oy = static_cast<int>(std::lround(y)) - g.top;
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                Blend(ox + gx, oy + gy, c,
                      static_cast<float>(g.coverage[static_cast<size_t>(gy * g.width + gx)]) / 255.0f);
        pen += g.advance;
    }
    return pen - x;
}

void Canvas::TextCentred(const Font& font, float size, const std::string& utf8, float cx, float cy, Rgba c) {
    // Measure the ink box first, then draw so that its centre lands on (cx, cy).
    float pen = 0;
    // Starts inverted, so text without any ink leaves minx above maxx and is not drawn. Blank
    // glyphs move the pen but do not widen the box.
    int minx = 1 << 20, maxx = -(1 << 20), miny = 1 << 20, maxy = -(1 << 20);
    for (char32_t ch : DecodeUtf8(utf8)) {
        const Font::Glyph g = font.Render(ch, size);
        if (g.width > 0) {
            minx = std::min(minx, static_cast<int>(pen) + g.left);
            maxx = std::max(maxx, static_cast<int>(pen) + g.left + g.width);
            miny = std::min(miny, -g.top);
            maxy = std::max(maxy, -g.top + g.height);
        }
        pen += g.advance;
    }
    if (minx > maxx) return;
    // The box was measured from a pen at 0, so its middle is the offset to remove: ink from 2 to
    // 12 centred on 100 starts the pen at 93.
    Text(font, size, utf8, cx - static_cast<float>(minx + maxx) / 2, cy - static_cast<float>(miny + maxy) / 2,
         c);
}

// Blends rather than copies: clear source pixels leave the target as it was, and alpha scales the
// source's own alpha.
void Canvas::Blit(const Canvas& src, int dx, int dy, float alpha) {
    for (int y = 0; y < src.m_h; ++y)
        for (int x = 0; x < src.m_w; ++x) Blend(dx + x, dy + y, src.At(x, y), alpha);
}

Canvas Canvas::Downscaled(int f) const {
    // Integer division drops leftover columns and rows: a width of 101 at factor 2 gives 50.
    Canvas out(m_w / f, m_h / f);
    for (int y = 0; y < out.m_h; ++y) {
        for (int x = 0; x < out.m_w; ++x) {
            Rgba s{};
            for (int j = 0; j < f; ++j) {
                for (int i = 0; i < f; ++i) {
                    const Rgba& p = At(x * f + i, y * f + j);
                    // Weighting by alpha keeps clear pixels from darkening edges: one opaque red
                    // and three empty pixels average to pure red at alpha 0.25.
                    s.r += p.r * p.a;
                    s.g += p.g * p.a;
                    s.b += p.b * p.a;
                    s.a += p.a;
                }
            }
            const float n = static_cast<float>(f * f);
            out.At(x, y) = s.a > 0 ? Rgba{s.r / s.a, s.g / s.a, s.b / s.a, s.a / n} : Rgba{};
        }
    }
    return out;
}

// The box may overhang the canvas on any side; the parts outside stay transparent.
Canvas Canvas::Crop(int x0, int y0, int w, int h) const {
    Canvas out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x0 + x >= 0 && y0 + y >= 0 && x0 + x < m_w && y0 + y < m_h) out.At(x, y) = At(x0 + x, y0 + y);
    return out;
}

void Canvas::Fade(float alpha) {
    for (auto& p : m_px) p.a *= alpha;
}

namespace {

std::vector<unsigned char> Bytes8(const std::vector<Rgba>& px, bool with_alpha) {
    std::vector<unsigned char> out;
    out.reserve(px.size() * (with_alpha ? 4 : 3));
    auto q = [](float v) { return static_cast<unsigned char>(std::lround(Clamp01(v) * 255.0f)); };
    for (const auto& p : px) {
        out.push_back(q(p.r));
        out.push_back(q(p.g));
        out.push_back(q(p.b));
        // Without alpha the stored colour is written as it is, not blended with a background, so
        // half-transparent red becomes full red in a JPEG.
        if (with_alpha) out.push_back(q(p.a));
    }
    return out;
}

// The encoder may deliver one image in several chunks, so each call appends to the output.
void Append(void* ctx, void* data, int size) {
    auto* out = static_cast<Bytes*>(ctx);
    const auto* b = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), b, b + size);
}

}  // namespace

Bytes Canvas::Png() const {
    const auto raw = Bytes8(m_px, true);
    Bytes out;
    if (stbi_write_png_to_func(Append, &out, m_w, m_h, 4, raw.data(), m_w * 4) == 0)
        throw std::runtime_error("PNG encoding failed");
    return out;
}

Bytes Canvas::Jpg(int quality) const {
    const auto raw = Bytes8(m_px, false);
    Bytes out;
    if (stbi_write_jpg_to_func(Append, &out, m_w, m_h, 3, raw.data(), quality) == 0)
        throw std::runtime_error("JPEG encoding failed");
    return out;
}

struct Font::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    mutable std::mutex lock;  // a face is not safe to use from two threads at once
};

Font::Font(const std::string& path, int face_index) : m_impl(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&m_impl->lib) != 0) throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(m_impl->lib, path.c_str(), face_index, &m_impl->face) != 0)
        throw std::runtime_error("cannot open the font " + path);
}

Font::~Font() {
    // The face goes first, because closing the library also discards its faces and would leave
    // this handle dangling.
    if (m_impl->face != nullptr) FT_Done_Face(m_impl->face);
    if (m_impl->lib != nullptr) FT_Done_FreeType(m_impl->lib);
}

bool Font::Has(char32_t c) const {
    std::lock_guard<std::mutex> g(m_impl->lock);
    return FT_Get_Char_Index(m_impl->face, c) != 0;
}

Font::Glyph Font::Render(char32_t c, float size) const {
    // Held until the bitmap is copied, since the pixel size and the glyph slot belong to the face
    // and the next call overwrites them.
    std::lock_guard<std::mutex> g(m_impl->lock);
    Glyph out;
    FT_Set_Pixel_Sizes(m_impl->face, 0, static_cast<FT_UInt>(std::lround(size)));
    const FT_UInt index = FT_Get_Char_Index(m_impl->face, c);
    // Index 0 is the font's missing-character box. Returning early leaves it undrawn and the
    // advance at 0, so the pen does not move.
    if (index == 0 && c != U' ') return out;
    if (FT_Load_Glyph(m_impl->face, index, FT_LOAD_DEFAULT) != 0) return out;
    if (FT_Render_Glyph(m_impl->face->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_GlyphSlot slot = m_impl->face->glyph;
    out.width = static_cast<int>(slot->bitmap.width);
    out.height = static_cast<int>(slot->bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // FreeType gives the advance in 1/64 pixel, so 640 means 10 pixels.
    out.advance = static_cast<float>(slot->advance.x) / 64.0f;
    out.coverage.resize(static_cast<size_t>(out.width * out.height));
    // Rows in the slot lie pitch bytes apart, which may exceed the width; the copy packs them
    // tightly, as Text indexes them.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[static_cast<size_t>(y * out.width + x)] =
                slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return out;
}

float Font::Ascender(float size) const {
    std::lock_guard<std::mutex> g(m_impl->lock);
    // Converts font units to pixels: 1536 units of an em of 2048 at size 40 give 30.
    return static_cast<float>(m_impl->face->ascender) * size / static_cast<float>(m_impl->face->units_per_EM);
}

float Font::Descender(float size) const {
    std::lock_guard<std::mutex> g(m_impl->lock);
    return static_cast<float>(m_impl->face->descender) * size /
           static_cast<float>(m_impl->face->units_per_EM);
}

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The number of bytes that follow the lead byte, read from its high bits.
        int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t v = n == 0 ? c : n == 1 ? (c & 0x1Fu) : n == 2 ? (c & 0x0Fu) : (c & 0x07u);
        if (n > 0 && i + static_cast<size_t>(n) >= s.size()) throw std::runtime_error("broken UTF-8 text");
        // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        for (int k = 1; k <= n; ++k)
            v = (v << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3Fu);
        out.push_back(v);
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

std::string FontPath(const std::string& file) {
    // Tried in this order; the first directory that holds the file wins.
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/wqy/",
                            "/usr/share/fonts/truetype/arphic/"}) {
        const std::string p = std::string(dir) + file;
        if (std::filesystem::exists(p)) return p;
    }
    throw std::runtime_error("font " + file + " is not installed (see scripts/packages.txt)");
}

const Font& Bold() {
    // Opened on the first call, once even with several threads; if that throws, the next call
    // tries again.
    static const Font f(FontPath("DejaVuSans-Bold.ttf"));
    return f;
}

const Font& Serif() {
    static const Font f(FontPath("DejaVuSerif-Bold.ttf"));
    return f;
}

}  // namespace datagen
