// A small RGBA canvas with anti-aliased shapes, text through FreeType and PNG/JPEG output:
// every picture of the game is drawn with it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bundle.h"

namespace datagen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};
// A colour from 0xRRGGBB and an alpha 0..1.
Rgba Hex(unsigned rgb, float a = 1.0f);
Rgba Mix(Rgba x, Rgba y, float t);
Rgba Shade(Rgba c, float f);  // f < 1 darker, > 1 lighter; alpha kept

// Colour of a shape at a point: plain colours and gradients.
using Paint = std::function<Rgba(float x, float y)>;
Paint Solid(Rgba c);
Paint Vertical(float y0, Rgba top, float y1, Rgba bottom);
Paint Radial(float cx, float cy, float r, Rgba inner, Rgba outer);

// A signed distance: negative inside the shape, in pixels.
using Sdf = std::function<float(float x, float y)>;
Sdf RoundRectSdf(float x0, float y0, float x1, float y1, float radius);
Sdf CircleSdf(float cx, float cy, float r);
Sdf RingSdf(float cx, float cy, float r, float half_width);
Sdf SegmentSdf(float x0, float y0, float x1, float y1, float half_width);
Sdf PolygonSdf(std::vector<float> xy);  // x0, y0, x1, y1, ...
Sdf EllipseSdf(float cx, float cy, float rx, float ry);

class Font;

class Canvas {
public:
    Canvas(int w, int h, Rgba fill = {});
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    Rgba& At(int x, int y) { return m_px[static_cast<size_t>(y * m_w + x)]; }
    const Rgba& At(int x, int y) const { return m_px[static_cast<size_t>(y * m_w + x)]; }

    // Source-over blend of c at coverage 0..1.
    void Blend(int x, int y, Rgba c, float coverage);
    // Fills a shape inside the box [x0, x1) x [y0, y1) (clipped to the canvas).
    void Fill(const Sdf& shape, const Paint& paint, float x0, float y0, float x1, float y1);
    void Fill(const Sdf& shape, const Paint& paint);  // the whole canvas
    void Stroke(const Sdf& shape, float half_width, const Paint& paint);
    void RoundRect(float x0, float y0, float x1, float y1, float r, const Paint& p);
    void Circle(float cx, float cy, float r, const Paint& p);
    void Line(float x0, float y0, float x1, float y1, float width, const Paint& p);
    // Text with its baseline starting at (x, y); returns the advance in pixels.
    float Text(const Font& font, float size, const std::string& utf8, float x, float y, Rgba c);
    // Text centred on (cx, cy) by its ink box.
    void TextCentred(const Font& font, float size, const std::string& utf8, float cx, float cy, Rgba c);
    void Blit(const Canvas& src, int dx, int dy, float alpha = 1.0f);
    // Scales the whole canvas by a box filter (for supersampled drawing).
    Canvas Downscaled(int factor) const;
    Canvas Crop(int x, int y, int w, int h) const;
    // Multiplies every pixel's alpha.
    void Fade(float alpha);

    Bytes Png() const;
    Bytes Jpg(int quality) const;

private:
    int m_w, m_h;
    std::vector<Rgba> m_px;
};

// A font face of a Debian font file, loaded once.
class Font {
public:
    explicit Font(const std::string& path, int face_index = 0);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    struct Glyph {
        int width = 0, height = 0, left = 0, top = 0;  // bitmap size and offset from the pen
        float advance = 0;
        std::vector<unsigned char> coverage;
    };
    // Renders one character at a pixel size; a missing character gives an empty glyph.
    Glyph Render(char32_t c, float size) const;
    bool Has(char32_t c) const;
    float Ascender(float size) const;
    float Descender(float size) const;  // negative

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::u32string DecodeUtf8(const std::string& s);
std::string FontPath(const std::string& file);  // the installed path of a Debian font file, or throws
const Font& Bold();                             // DejaVu Sans Bold, loaded once
const Font& Serif();                            // DejaVu Serif Bold, loaded once

}  // namespace datagen
