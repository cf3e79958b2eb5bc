// Bitmap fonts: a page texture with every glyph and a glyph XML file of the BMFont element names.
// The game advances its pen by a glyph's width plus the font's letter spacing, so each glyph box
// is its advance minus that spacing wide and one line high (all glyphs share the line's top).
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "canvas.h"
#include "generators.h"

namespace datagen {

namespace {

struct FontStyle {
    const char* xml_name;
    const char* png_name;
    const char* font_file;
    float size;
    int spacing;    // the letter spacing the game sets on this font
    float outline;  // dark outline width in pixels, 0 for none
    bool shadow;    // a soft shadow below and right of each glyph
};

// The characters every font carries: printable ASCII, Latin-1 (typed names) and the texts.
std::set<char32_t> Coverage(const std::string& strings_source) {
    std::set<char32_t> chars;
    for (char32_t c = 32; c < 127; ++c) chars.insert(c);
    for (char32_t c = 160; c < 256; ++c) chars.insert(c);
    std::istringstream in(strings_source);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        for (char32_t c : DecodeUtf8(line.substr(tab + 1)))
            if (c >= 32) chars.insert(c);
    }
    return chars;
}

void MakeFont(Bundle& bundle, const FontStyle& style, const std::set<char32_t>& chars) {
    const Font font(FontPath(style.font_file));
    const int pad = static_cast<int>(std::ceil(style.outline)) + (style.shadow ? 1 : 0);
    const int ascent = static_cast<int>(std::ceil(font.Ascender(style.size)));
    const int line = ascent - static_cast<int>(std::floor(font.Descender(style.size))) + 2 * pad;
    struct Placed {
        char32_t code;
        Font::Glyph g;
        int box_w, x = 0, y = 0;
    };
    std::vector<Placed> glyphs;
    for (char32_t c : chars) {
        if (c != U' ' && c != 0xA0 && !font.Has(c))
            throw std::runtime_error(std::string(style.font_file) + " lacks character " + std::to_string(c));
        Font::Glyph g = font.Render(c == 0xA0 ? U' ' : c, style.size);
        const int advance = static_cast<int>(std::lround(g.advance));
        glyphs.push_back({c, std::move(g), std::max(1, advance - style.spacing)});
    }
    // Shelf packing into a page 512 wide, with one pixel between glyphs.
    const int page_w = 512;
    int x = 1, y = 1;
    for (auto& p : glyphs) {
        if (x + p.box_w + 1 > page_w) {
            x = 1;
            y += line + 1;
        }
        p.x = x;
        p.y = y;
        x += p.box_w + 1;
    }
    int page_h = 64;
    while (page_h < y + line + 1) page_h *= 2;
    Canvas page(page_w, page_h);
    const int origin = -style.spacing / 2;  // pen origin inside each box
    for (const auto& p : glyphs) {
        Canvas cell(p.box_w, line);
        const int ox = origin + p.g.left, oy = pad + ascent - p.g.top;
        auto coverage = [&](int gx, int gy) {
            if (gx < 0 || gy < 0 || gx >= p.g.width || gy >= p.g.height) return 0.0f;
            return static_cast<float>(p.g.coverage[static_cast<size_t>(gy * p.g.width + gx)]) / 255.0f;
        };
        const int reach = static_cast<int>(std::ceil(style.outline));
        for (int cy = 0; cy < line; ++cy) {
            for (int cx = 0; cx < p.box_w; ++cx) {
                const int gx = cx - ox, gy = cy - oy;
                float dark = 0;
                if (style.outline > 0) {
                    for (int dy = -reach; dy <= reach; ++dy)
                        for (int dx = -reach; dx <= reach; ++dx)
                            if (std::hypot(static_cast<float>(dx), static_cast<float>(dy)) <=
                                style.outline + 0.5f)
                                dark = std::max(dark, coverage(gx + dx, gy + dy));
                }
                if (style.shadow) dark = std::max(dark, 0.45f * coverage(gx - 1, gy - 1));
                cell.Blend(cx, cy, Hex(0x1A1008), dark);
                cell.Blend(cx, cy, Hex(0xFFFFFF), coverage(gx, gy));
            }
        }
        page.Blit(cell, p.x, p.y);
    }
    pugi::xml_document doc;
    auto root = doc.append_child("font");
    auto info = root.append_child("info");
    info.append_attribute("face") = style.font_file;
    info.append_attribute("size") = static_cast<int>(style.size);
    auto common = root.append_child("common");
    common.append_attribute("lineHeight") = line;
    common.append_attribute("base") = pad + ascent;
    common.append_attribute("scaleW") = page_w;
    common.append_attribute("scaleH") = page_h;
    common.append_attribute("pages") = 1;
    auto page_el = root.append_child("pages").append_child("page");
    page_el.append_attribute("id") = 0;
    page_el.append_attribute("file") = style.png_name;
    auto list = root.append_child("chars");
    list.append_attribute("count") = static_cast<unsigned>(glyphs.size());
    for (const auto& p : glyphs) {
        auto c = list.append_child("char");
        c.append_attribute("id") = static_cast<unsigned>(p.code);
        c.append_attribute("x") = p.x;
        c.append_attribute("y") = p.y;
        c.append_attribute("width") = p.box_w;
        c.append_attribute("height") = line;
        c.append_attribute("xoffset") = 0;
        c.append_attribute("yoffset") = 0;
        c.append_attribute("xadvance") = p.box_w + style.spacing;
        c.append_attribute("page") = 0;
    }
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    bundle.AddText(kFontsMount, true, style.xml_name, out.str());
    bundle.Add(kFontsMount, true, style.png_name, page.Png());
}

}  // namespace

void AddFonts(Bundle& bundle, const std::string& strings_source) {
    const auto chars = Coverage(strings_source);
    // Letter spacings: the default font's comes from its text key (-4), the title font's is -5,
    // the points popups' -10, the loading screen's 0.
    const FontStyle styles[] = {
        {"font_default.xml", "font_default.png", "DejaVuSans-Bold.ttf", 19, -4, 0, true},
        {"font_title.xml", "font_title.png", "DejaVuSerif-Bold.ttf", 30, -5, 2, false},
        {"font_loading.xml", "font_loading.png", "DejaVuSans-Bold.ttf", 36, 0, 2, false},
        {"default.fnt", "default.png", "DejaVuSans-Bold.ttf", 24, -10, 2, false},
    };
    for (const auto& s : styles) MakeFont(bundle, s, chars);
}

}  // namespace datagen
