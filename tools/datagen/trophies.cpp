// The twenty-six trophies: their description file, their pictures and the picture of a trophy not
// yet won. One style for all: a metal piece on a dark wooden plinth, its form telling the group (a
// cup for score, pairs and stars, a medal on a ribbon for rank, shuffle and multiplier, a shield
// for a finished pack) and the motif on its face telling what it is for.
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.h"
#include "generators.h"

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kW = 96, kH = 120;  // the shelf's places are 200 pixels apart; the pivot is the bottom middle
constexpr float kPlinthTop = 104;

struct Metal {
    Rgba light, mid, dark;
};
const Metal kBronze{Hex(0xF2B27A), Hex(0xB8703A), Hex(0x6A3614)};
const Metal kSilver{Hex(0xFFFFFF), Hex(0xC4CCD6), Hex(0x6A7482)};
const Metal kGold{Hex(0xFFF2A8), Hex(0xE8B437), Hex(0x8A5A0E)};
const Metal kJade{Hex(0xC8F5D6), Hex(0x4FB37A), Hex(0x1E5A3A)};
const Metal kRuby{Hex(0xFFB0B8), Hex(0xD8344A), Hex(0x6E0E1C)};
const Metal kTiers[] = {kBronze, kSilver, kGold};

// A paint of polished metal: light at the upper left, dark at the lower right.
Paint MetalPaint(const Metal& m, float x0, float y0, float x1, float y1) {
    return [=](float x, float y) {
        const float t = std::clamp(((x - x0) / (x1 - x0) * 0.45f + (y - y0) / (y1 - y0) * 0.55f), 0.0f, 1.0f);
        return t < 0.35f ? Mix(m.light, m.mid, t / 0.35f) : Mix(m.mid, m.dark, (t - 0.35f) / 0.65f);
    };
}

void Plinth(Canvas& c) {
    c.RoundRect(16, kPlinthTop - 2, 80, 120, 3, Vertical(kPlinthTop, Hex(0x6A3A1A), 120, Hex(0x2A140A)));
    c.RoundRect(22, kPlinthTop - 8, 74, kPlinthTop, 2, Vertical(kPlinthTop - 8, Hex(0x8A5228), kPlinthTop, Hex(0x4A2610)));
    c.Line(24, 112, 72, 112, 1, Solid(Rgba{0.95f, 0.8f, 0.45f, 0.7f}));
}

// A cup: bowl, two handles, stem and foot; the face of the bowl is centred at (48, 42).
void Cup(Canvas& c, const Metal& m) {
    Plinth(c);
    const Paint metal = MetalPaint(m, 14, 6, 82, 100);
    c.Fill(RingSdf(18, 36, 11, 3.2f), metal, 0, 20, 30, 56);
    c.Fill(RingSdf(78, 36, 11, 3.2f), metal, 66, 20, 96, 56);
    c.Fill(PolygonSdf({42, 70, 54, 70, 57, 88, 39, 88}), metal);
    c.RoundRect(30, 86, 66, 97, 3, metal);
    c.Fill([](float x, float y) { return std::max(EllipseSdf(48, 14, 32, 70)(x, y), 12 - y); }, metal);
    c.Fill(EllipseSdf(48, 14, 30, 5), Solid(Shade(m.dark, 0.8f)));
    c.Fill(EllipseSdf(34, 36, 4, 16), Solid(Rgba{1, 1, 1, 0.35f}));
}

// A medal on a two-strap ribbon; the disc is centred at (48, 60).
void Medal(Canvas& c, const Metal& m, Rgba ribbon) {
    Plinth(c);
    c.Fill(PolygonSdf({22, 2, 40, 2, 56, 46, 40, 50}), Vertical(0, Shade(ribbon, 1.15f), 50, Shade(ribbon, 0.7f)));
    c.Fill(PolygonSdf({74, 2, 56, 2, 40, 46, 56, 50}), Vertical(0, ribbon, 50, Shade(ribbon, 0.6f)));
    c.Line(31, 2, 48, 48, 2, Solid(Rgba{1, 1, 1, 0.35f}));
    c.RoundRect(40, 82, 56, 98, 2, Solid(Shade(m.dark, 0.9f)));
    c.Circle(48, 60, 30, Solid(m.dark));
    c.Circle(48, 60, 28, MetalPaint(m, 20, 32, 76, 88));
    c.Fill(RingSdf(48, 60, 22, 1.2f), Solid(Rgba{m.dark.r, m.dark.g, m.dark.b, 0.7f}));
}

// A shield with the pack's colour inside a metal rim; the face is centred at (48, 48).
void Shield(Canvas& c, const Metal& m, Rgba field) {
    Plinth(c);
    const std::vector<float> outer = {12, 8, 84, 8, 84, 48, 48, 96, 12, 48};
    const std::vector<float> inner = {18, 14, 78, 14, 78, 46, 48, 87, 18, 46};
    c.Fill(PolygonSdf(outer), MetalPaint(m, 12, 8, 84, 96));
    c.Fill(PolygonSdf(inner), Vertical(14, Shade(field, 1.25f), 87, Shade(field, 0.6f)));
}

void Star(Canvas& c, float cx, float cy, float r, Rgba fill, Rgba edge) {
    std::vector<float> pts;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + kPi * static_cast<float>(i) / 5, rr = i % 2 == 0 ? r : r * 0.45f;
        pts.push_back(cx + std::cos(a) * rr);
        pts.push_back(cy + std::sin(a) * rr);
    }
    c.Fill(PolygonSdf(pts), Solid(edge));
    for (size_t i = 0; i < pts.size(); i += 2) {
        pts[i] = cx + (pts[i] - cx) * 0.78f;
        pts[i + 1] = cy + (pts[i + 1] - cy) * 0.78f;
    }
    c.Fill(PolygonSdf(pts), Solid(fill));
}

// A small mahjong tile, the pairs' and packs' motif.
void Tile(Canvas& c, float cx, float cy, float s, float tilt) {
    const float w = 9 * s, h = 12 * s;
    const float dx = std::sin(tilt) * h;
    c.Fill(PolygonSdf({cx - w + dx, cy - h, cx + w + dx, cy - h, cx + w, cy + h, cx - w, cy + h}),
           Solid(Hex(0x3A5A2A)));
    c.Fill(PolygonSdf({cx - w + 1.5f + dx, cy - h + 1.5f, cx + w - 1.5f + dx, cy - h + 1.5f, cx + w - 1.5f,
                       cy + h - 3, cx - w + 1.5f, cy + h - 3}),
           Vertical(cy - h, Hex(0xFFFBEE), cy + h, Hex(0xE8DCC0)));
    c.Circle(cx + dx * 0.5f, cy - 1, 3.2f * s, Solid(Hex(0xC8442C)));
}

// Two arrows chasing each other round a circle: the shuffle's motif.
void ShuffleArrows(Canvas& c, float cx, float cy, float r, Rgba ink) {
    for (int k = 0; k < 2; ++k) {
        const float a0 = kPi * static_cast<float>(k);
        c.Fill(
            [=](float x, float y) {
                float a = std::atan2(y - cy, x - cx) - a0;
                while (a < 0) a += 2 * kPi;
                while (a >= 2 * kPi) a -= 2 * kPi;
                const float ring = RingSdf(cx, cy, r, 2.6f)(x, y);
                return std::max(ring, (a - 2.3f) * r);  // a bit more than a third of the circle
            },
            Solid(ink));
        const float a = a0 + 2.3f, ex = cx + std::cos(a) * r, ey = cy + std::sin(a) * r;
        const float tx = -std::sin(a), ty = std::cos(a);  // along the turn
        const float nx = std::cos(a), ny = std::sin(a);
        c.Fill(PolygonSdf({ex + tx * 8, ey + ty * 8, ex + nx * 6, ey + ny * 6, ex - nx * 6, ey - ny * 6}), Solid(ink));
    }
}

// Text with a dark edge, legible on any metal.
void Label(Canvas& c, float size, const std::string& text, float cx, float cy, Rgba ink, Rgba edge) {
    for (int k = 0; k < 8; ++k) {
        const float a = kPi * static_cast<float>(k) / 4;
        c.TextCentred(Bold(), size, text, cx + std::cos(a) * 1.4f, cy + std::sin(a) * 1.4f, edge);
    }
    c.TextCentred(Bold(), size, text, cx, cy, ink);
}

// The pictures in id order: score, rank, pack, tiles removed, shuffle, multiplier, three-star levels.
std::vector<std::function<void(Canvas&)>> Pictures() {
    std::vector<std::function<void(Canvas&)>> t;
    const char* score_marks[] = {"100K", "500K", "1M"};
    for (int k = 0; k < 3; ++k)
        t.push_back([k, mark = score_marks[k]](Canvas& c) {
            Cup(c, kTiers[k]);
            c.Circle(48, 42, 17, Solid(Shade(kTiers[k].dark, 0.9f)));
            c.Circle(48, 42, 15, Radial(44, 37, 18, Hex(0xFFF2A8), Hex(0xD49A24)));
            Label(c, k == 2 ? 15.0f : 11.0f, mark, 48, 42, Hex(0xFFFFFF), Hex(0x5A3208));
        });
    const Metal rank_metals[] = {kBronze, kSilver, kGold, kJade, kRuby};
    for (int k = 0; k < 5; ++k)
        t.push_back([k, metal = rank_metals[k]](Canvas& c) {
            Medal(c, metal, Hex(0x2A5AA8));
            for (int i = 0; i <= k; ++i) {  // one chevron per rank above the first
                const float y = 74 - static_cast<float>(i) * 7 - static_cast<float>(4 - k) * 3.5f;
                c.Line(36, y - 6, 48, y, 3.2f, Solid(Hex(0x3A2408)));
                c.Line(48, y, 60, y - 6, 3.2f, Solid(Hex(0x3A2408)));
            }
        });
    const Rgba pack_fields[] = {Hex(0x2C7E86), Hex(0xC8923E), Hex(0x5E9A3A),
                                Hex(0xB8301C), Hex(0xD88AA8), Hex(0x2A5AB8)};
    for (int k = 0; k < 6; ++k)
        t.push_back([k, field = pack_fields[k]](Canvas& c) {
            Shield(c, kGold, field);
            Tile(c, 48, 40, 1.35f, 0);
            Label(c, 16, std::to_string(k + 1), 48, 72, Hex(0xFFF2A8), Hex(0x3A2408));
        });
    for (int k = 0; k < 3; ++k)
        t.push_back([k](Canvas& c) {
            Cup(c, kTiers[k]);
            Tile(c, 40, 42, 1.0f, -0.12f);
            Tile(c, 56, 42, 1.0f, 0.12f);
        });
    for (int k = 0; k < 3; ++k)
        t.push_back([k](Canvas& c) {
            Medal(c, kTiers[k], Hex(0x7E3AA8));
            ShuffleArrows(c, 48, 60, 14, Hex(0x3A2408));
        });
    for (int k = 0; k < 3; ++k)
        t.push_back([k](Canvas& c) {
            const int m = 5 * (k + 1);
            Medal(c, kTiers[k], Hex(0x2A8A3A));
            Label(c, m < 10 ? 22.0f : 19.0f, "x" + std::to_string(m), 48, 60, Hex(0xFFFFFF), Hex(0x1E4A14));
        });
    for (int k = 0; k < 3; ++k)
        t.push_back([k](Canvas& c) {
            Cup(c, kTiers[k]);
            const int n = k + 1;  // 30, 60 and all 120 levels
            for (int i = 0; i < n; ++i) {
                const float x = 48 + (static_cast<float>(i) - static_cast<float>(n - 1) / 2) * 15;
                const float y = 42 + (n == 3 && i == 1 ? -5.0f : 0.0f);
                Star(c, x, y, n == 1 ? 15.0f : 9.5f, Hex(0xFFE36A), Hex(0x6A4208));
            }
        });
    return t;
}

std::string Numbered(const char* prefix, int id, const char* suffix) {
    std::string n = std::to_string(id);
    if (n.size() < 2) n = "0" + n;
    return prefix + n + suffix;
}

// The text of a key in the strings source (key, tab, text per line).
std::string Lookup(const std::string& strings, const std::string& key) {
    std::istringstream in(strings);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + "\t") == 0) return line.substr(key.size() + 1);
    return key;
}

// A trophy not yet won: a shadow of a cup with a question mark.
Canvas Concealed() {
    Canvas c(kW, kH);
    Plinth(c);
    const Paint shadow = Solid(Rgba{0.08f, 0.04f, 0.03f, 0.75f});
    c.Fill(RingSdf(18, 36, 11, 3.2f), shadow, 0, 20, 30, 56);
    c.Fill(RingSdf(78, 36, 11, 3.2f), shadow, 66, 20, 96, 56);
    c.Fill(PolygonSdf({42, 70, 54, 70, 57, 88, 39, 88}), shadow);
    c.RoundRect(30, 86, 66, 97, 3, shadow);
    c.Fill([](float x, float y) { return std::max(EllipseSdf(48, 14, 32, 70)(x, y), 12 - y); }, shadow);
    c.Stroke([](float x, float y) { return std::max(EllipseSdf(48, 14, 32, 70)(x, y), 12 - y); }, 0.8f,
             Solid(Rgba{0.91f, 0.77f, 0.42f, 0.6f}));
    c.TextCentred(Bold(), 34, "?", 48, 42, Hex(0xE9C46A));
    return c;
}

}  // namespace

void AddTrophies(Bundle& b, const std::string& strings, const std::string& montage_dir) {
    const auto all = Pictures();
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- The trophies: picture, title and text keys, the "
           "achievements service's id. -->\n";
    // A sheet of all of them with their titles and texts, for a person to look at.
    const int n = static_cast<int>(all.size()), cols = 9, cw = 210, ch = 190;
    Canvas sheet(cols * cw, (n + cols) / cols * ch, Hex(0x2A100A));
    for (int id = 1; id <= n; ++id) {
        Canvas pic(kW, kH);
        all[static_cast<size_t>(id - 1)](pic);
        const std::string name = Numbered("trophy", id, ".png");
        const std::string title = Numbered("achievements_txt_trophy", id, "_name");
        const std::string text = Numbered("achievements_txt_trophy", id, "_description");
        b.Add("data/trophies", true, name, pic.Png());
        xml << "<trophy id=\"" << id << "\" pic=\"" << name << "\" title=\"" << title << "\" text=\"" << text
            << "\" gc_id=\"\"/>\n";
        const int x = (id - 1) % cols * cw, y = (id - 1) / cols * ch;
        const float mid = static_cast<float>(x + cw / 2);
        sheet.Blit(pic, x + (cw - kW) / 2, y + 8);
        sheet.TextCentred(Bold(), 13, Lookup(strings, title), mid, static_cast<float>(y + kH + 24), Hex(0xFFD878));
        sheet.TextCentred(Bold(), 10, Lookup(strings, text), mid, static_cast<float>(y + kH + 44), Hex(0xFFF4DC));
    }
    const Canvas concealed = Concealed();
    b.Add("data/trophies", true, "concealed.png", concealed.Png());
    sheet.Blit(concealed, n % cols * cw + (cw - kW) / 2, n / cols * ch + 8);
    b.AddText(kConfigMount, true, "trophies.xml", xml.str());
    std::filesystem::create_directories(montage_dir);
    WriteFileIfChanged(montage_dir + "/trophies.png", sheet.Png());
}

}  // namespace datagen
