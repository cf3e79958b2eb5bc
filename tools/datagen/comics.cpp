// The two picture stories. The intro: a traveller crosses the lotus garden at dusk (panel 1), an old
// master at his tile table beckons (panel 2, whose dark top carries the greeting), and the tiles rise
// before the six gates of the campaign (panel 3); then the map of the journey (the second page). The
// final one: the dragon coils round the golden tower under a night sky, a dark band for the caption.
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "canvas.h"
#include "generators.h"

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;
const Rgba kInk = Hex(0x1A0A06);

// The six packs' colours, in campaign order.
const unsigned kPackColours[] = {0x2C9AA0, 0xE3A24A, 0x6EAA3A, 0xD8402A, 0xE89AB8, 0x3A6AD8};

Sdf Everywhere() {
    return [](float, float) { return -1.0f; };
}

// A comic panel's frame: a gold rule inside a dark edge.
void Frame(Canvas& c) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Stroke(RoundRectSdf(2, 2, w - 2, h - 2, 4), 2.5f, Solid(kInk));
    c.Stroke(RoundRectSdf(5, 5, w - 5, h - 5, 3), 1.5f, Solid(Hex(0xE9C46A)));
}

// A standing figure seen from the side: a robe, a head and a wide straw hat.
void Traveller(Canvas& c, float x, float foot, float s, Rgba robe) {
    c.Fill(PolygonSdf({x - 9 * s, foot, x + 9 * s, foot, x + 5 * s, foot - 34 * s, x - 5 * s, foot - 34 * s}),
           Solid(robe));
    c.Line(x + 4 * s, foot - 30 * s, x + 12 * s, foot - 14 * s, 2.2f * s, Solid(Shade(robe, 0.7f)));
    c.Line(x + 12 * s, foot - 14 * s, x + 12 * s, foot + 2 * s, 1.2f * s, Solid(Hex(0x6A4A2A)));  // a staff
    c.Circle(x, foot - 39 * s, 5 * s, Solid(Hex(0xE8B890)));
    c.Fill(PolygonSdf({x - 15 * s, foot - 40 * s, x + 15 * s, foot - 40 * s, x, foot - 50 * s}),
           Solid(Hex(0xD8B060)));
}

// A paper lantern with its glow.
void Lantern(Canvas& c, float x, float y, float r) {
    c.Circle(x, y, r * 3, Radial(x, y, r * 3, Rgba{1.0f, 0.7f, 0.3f, 0.35f}, Rgba{1.0f, 0.6f, 0.2f, 0}));
    c.Fill(EllipseSdf(x, y, r, r * 1.2f), Radial(x - r * 0.3f, y - r * 0.3f, r * 1.4f, Hex(0xFFD080), Hex(0xC8321C)));
    c.Line(x, y - r * 1.2f, x, y - r * 2, 1, Solid(kInk));
}

// A mahjong tile seen from the front, its back showing below.
void Tile(Canvas& c, float x, float y, float w, float h) {
    c.RoundRect(x - w / 2, y - h / 2 + 3, x + w / 2, y + h / 2 + 3, 3, Solid(Hex(0x2E6A3A)));
    c.RoundRect(x - w / 2, y - h / 2, x + w / 2, y + h / 2, 3, Vertical(y - h / 2, Hex(0xFFFBEE), y + h / 2, Hex(0xDCCDAA)));
    c.Circle(x, y - h * 0.1f, w * 0.22f, Solid(Hex(0xC8442C)));
    c.Line(x - w * 0.25f, y + h * 0.25f, x + w * 0.25f, y + h * 0.25f, 1.4f, Solid(Hex(0x2E6A3A)));
}

Canvas LotusGarden() {
    Canvas c(520, 380);
    c.Fill(Everywhere(), Vertical(0, Hex(0x4A2A6A), 200, Hex(0xF2A05A)));
    c.Circle(380, 170, 40, Radial(380, 170, 40, Hex(0xFFF0C0), Hex(0xFFB060)));
    c.Fill(PolygonSdf({0, 220, 90, 150, 180, 200, 280, 130, 400, 210, 520, 160, 520, 240, 0, 240}), Solid(Hex(0x3A2040)));
    c.Fill(PolygonSdf({0, 380, 0, 225, 520, 225, 520, 380}), Vertical(225, Hex(0x2C7A80), 380, Hex(0x123A40)));
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 1);
    for (int k = 0; k < 18; ++k) {  // lotus pads with a few flowers
        const float x = u(rng) * 520, y = 250 + u(rng) * 120, r = 10 + u(rng) * 14;
        c.Fill(EllipseSdf(x, y, r, r * 0.35f), Solid(Hex(0x3E8A3A)));
        if (k % 3 == 0) {
            for (int p = 0; p < 5; ++p) {
                const float a = kPi * (0.15f + 0.7f * static_cast<float>(p) / 4);
                c.Fill(EllipseSdf(x - std::cos(a) * 5, y - 4 - std::sin(a) * 5, 3, 6), Solid(Hex(0xF7A8C0)));
            }
        }
    }
    // The red bridge arching over the water, the traveller on its top.
    c.Fill([](float x, float y) { return std::max(RingSdf(200, 330, 120, 9)(x, y), y - 300); }, Solid(Hex(0xB8281C)));
    for (int k = 0; k < 7; ++k) {
        const float a = kPi * (1.12f + 0.76f * static_cast<float>(k) / 6);
        c.Line(200 + std::cos(a) * 128, 330 + std::sin(a) * 128, 200 + std::cos(a) * 150, 330 + std::sin(a) * 150, 2.5f,
               Solid(Hex(0x8A1A10)));
    }
    c.Fill([](float x, float y) { return std::max(RingSdf(200, 330, 150, 2)(x, y), y - 300); }, Solid(Hex(0xD8402A)));
    Traveller(c, 200, 202, 1.2f, Hex(0x2A4A8A));
    // The tea house on the far bank: curved roof, warm windows, lanterns.
    c.RoundRect(400, 140, 500, 225, 2, Solid(Hex(0x4A2414)));
    c.RoundRect(414, 160, 440, 200, 2, Solid(Hex(0xFFC870)));
    c.RoundRect(458, 160, 484, 200, 2, Solid(Hex(0xFFC870)));
    c.Fill(PolygonSdf({380, 142, 450, 100, 520, 142, 510, 148, 450, 114, 390, 148}), Solid(Hex(0x2A1410)));
    Lantern(c, 396, 170, 7);
    Lantern(c, 506, 170, 7);
    Frame(c);
    return c;
}

Canvas MasterAtTable() {
    Canvas c(498, 380);
    c.Fill(Everywhere(), Vertical(0, Hex(0x1E0C08), 380, Hex(0x5A2A16)));
    c.Circle(250, 200, 220, Radial(250, 200, 220, Rgba{1.0f, 0.75f, 0.4f, 0.35f}, Rgba{1.0f, 0.6f, 0.3f, 0}));
    // A hanging scroll behind him, below the caption's band.
    c.RoundRect(330, 70, 400, 230, 3, Vertical(70, Hex(0xF2E6C8), 230, Hex(0xD8C8A0)));
    c.Line(326, 70, 404, 70, 4, Solid(Hex(0x4A2A10)));
    for (int k = 0; k < 4; ++k)
        c.Line(352 + static_cast<float>(k % 2) * 22, 95 + static_cast<float>(k) * 30, 360 + static_cast<float>(k % 2) * 18,
               115 + static_cast<float>(k) * 30, 4, Solid(Hex(0x3A1A10)));
    Lantern(c, 80, 110, 16);
    // The master: robe, head, white beard and brows, one hand raised to beckon.
    c.Fill(PolygonSdf({150, 300, 290, 300, 260, 150, 180, 150}), Vertical(150, Hex(0x7A2A8A), 300, Hex(0x3A1050)));
    c.Fill(PolygonSdf({200, 150, 240, 150, 232, 260, 208, 260}), Solid(Hex(0xE9C46A)));
    c.Circle(220, 125, 27, Solid(Hex(0xE8B890)));
    c.Fill(PolygonSdf({198, 130, 242, 130, 228, 200, 220, 214, 212, 200}), Solid(Hex(0xF4F0E8)));
    c.Line(204, 119, 214, 116, 3, Solid(Hex(0xF4F0E8)));  // kind brows, raised in the middle
    c.Line(226, 116, 236, 119, 3, Solid(Hex(0xF4F0E8)));
    c.Circle(209, 124, 2, Solid(kInk));
    c.Circle(231, 124, 2, Solid(kInk));
    c.Fill(PolygonSdf({196, 102, 244, 102, 236, 92, 204, 92}), Solid(Hex(0x2A1410)));
    c.Line(270, 190, 312, 150, 12, Solid(Hex(0x6A2478)));
    c.Circle(318, 142, 9, Solid(Hex(0xE8B890)));
    // The table and its tiles.
    c.RoundRect(40, 280, 460, 310, 4, Vertical(280, Hex(0x8A4A22), 310, Hex(0x4A2410)));
    c.RoundRect(60, 310, 80, 380, 2, Solid(Hex(0x3A1A0A)));
    c.RoundRect(420, 310, 440, 380, 2, Solid(Hex(0x3A1A0A)));
    for (int k = 0; k < 8; ++k) Tile(c, 90 + static_cast<float>(k) * 46, 262, 30, 38);
    // The caption's band: the dark beam of the ceiling.
    c.Fill(PolygonSdf({0, 0, 498, 0, 498, 62, 0, 62}), Vertical(0, Hex(0x120604), 62, Hex(0x2A120A)));
    c.Line(0, 62, 498, 62, 2, Solid(Hex(0xE9C46A)));
    // The caption's plaque on the beam: the game centres the caption 216 pixels from this panel's
    // left edge (x 742 on the screen, the panel standing at the right end).
    c.RoundRect(16, 9, 416, 53, 10, Vertical(9, Hex(0x2E140A), 53, Hex(0x1A0A05)));
    c.Stroke(RoundRectSdf(16, 9, 416, 53, 10), 0.8f, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.8f}));
    Frame(c);
    return c;
}

Canvas SixGates() {
    Canvas c(1022, 378);
    c.Fill(Everywhere(), Vertical(0, Hex(0x10182E), 378, Hex(0x3A2A4A)));
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0, 1);
    for (int k = 0; k < 70; ++k) c.Circle(u(rng) * 1022, u(rng) * 180, 0.8f + u(rng), Solid(Rgba{1, 1, 0.9f, 0.8f}));
    c.Fill(PolygonSdf({0, 378, 0, 290, 1022, 290, 1022, 378}), Vertical(290, Hex(0x2A1A1A), 378, Hex(0x120808)));
    // Six round gates along the horizon, each glowing in its pack's colour.
    for (int k = 0; k < 6; ++k) {
        const float x = k < 3 ? 110 + static_cast<float>(k) * 120 : 672 + static_cast<float>(k - 3) * 120;
        const Rgba col = Hex(kPackColours[k]);
        c.Circle(x, 230, 62, Radial(x, 230, 62, Rgba{col.r, col.g, col.b, 0.5f}, Rgba{col.r, col.g, col.b, 0}));
        c.Fill([=](float px, float py) { return std::max(CircleSdf(x, 230, 42)(px, py), py - 292); },
               Radial(x, 215, 48, Shade(col, 1.4f), Shade(col, 0.6f)));
        c.Fill([=](float px, float py) { return std::max(RingSdf(x, 230, 46, 6)(px, py), py - 292); },
               Solid(Hex(0x5A3A2A)));
        c.Fill(PolygonSdf({x - 60, 180, x + 60, 180, x + 50, 170, x - 50, 170}), Solid(Hex(0x2A1410)));
    }
    // The tiles rise in the middle, layer on layer.
    for (int layer = 0; layer < 4; ++layer) {
        const int n = 7 - layer * 2;
        for (int i = 0; i < n; ++i)
            Tile(c, 511 + (static_cast<float>(i) - static_cast<float>(n - 1) / 2) * 36 + static_cast<float>(layer) * 3,
                 318 - static_cast<float>(layer) * 40, 32, 42);
    }
    c.Circle(511, 160, 90, Radial(511, 160, 90, Rgba{1.0f, 0.9f, 0.5f, 0.35f}, Rgba{1.0f, 0.8f, 0.4f, 0}));
    // The traveller looks on from the left.
    Traveller(c, 150, 360, 2.0f, Hex(0x2A4A8A));
    Frame(c);
    return c;
}

// The map of the journey: six medallions along a winding path, from the lotus to the dragon's peak.
Canvas JourneyMap() {
    Canvas c(1024, 768);
    c.Fill(Everywhere(), Radial(512, 384, 700, Hex(0xF2E2BC), Hex(0xB89A64)));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 1);
    for (int k = 0; k < 40; ++k)  // stains of old paper
        c.Circle(u(rng) * 1024, u(rng) * 768, 20 + u(rng) * 60, Solid(Rgba{0.55f, 0.4f, 0.2f, 0.05f}));
    for (int k = 0; k < 9; ++k) {  // hills in ink
        const float x = u(rng) * 1024, y = 200 + u(rng) * 500, w = 60 + u(rng) * 80;
        c.Fill(PolygonSdf({x - w, y, x, y - w * 0.7f, x + w, y}), Solid(Rgba{0.35f, 0.25f, 0.15f, 0.15f}));
    }
    const float pts[][2] = {{130, 640}, {330, 560}, {250, 400}, {520, 330}, {760, 420}, {880, 170}};
    for (int k = 0; k + 1 < 6; ++k) {
        const float x0 = pts[k][0], y0 = pts[k][1], x1 = pts[k + 1][0], y1 = pts[k + 1][1];
        for (int d = 0; d < 14; ++d) {  // a dotted path
            const float t = (static_cast<float>(d) + 0.5f) / 14;
            const float bend = std::sin(t * kPi) * 40 * (k % 2 == 0 ? 1.0f : -1.0f);
            c.Circle(x0 + (x1 - x0) * t + bend, y0 + (y1 - y0) * t, 4, Solid(Hex(0x8A2A1A)));
        }
    }
    const Font& bold = [] () -> const Font& {
        static const Font f(FontPath("DejaVuSerif-Bold.ttf"));
        return f;
    }();
    for (int k = 0; k < 6; ++k) {
        const float x = pts[k][0], y = pts[k][1];
        const Rgba col = Hex(kPackColours[k]);
        c.Circle(x, y + 4, 50, Solid(Rgba{0, 0, 0, 0.25f}));
        c.Circle(x, y, 50, Vertical(y - 50, Hex(0xFFF0B0), y + 50, Hex(0xA8761E)));
        c.Circle(x, y, 42, Radial(x - 12, y - 12, 60, Shade(col, 1.3f), Shade(col, 0.6f)));
        c.TextCentred(bold, 40, std::to_string(k + 1), x + 1, y + 2, kInk);
        c.TextCentred(bold, 40, std::to_string(k + 1), x, y, Hex(0xFFF4DC));
    }
    // The dragon's peak at the end of the road.
    c.Fill(PolygonSdf({800, 130, 880, 40, 960, 130}), Solid(Rgba{0.3f, 0.2f, 0.15f, 0.4f}));
    // A compass rose in the corner.
    c.Fill(PolygonSdf({110, 90, 122, 150, 110, 210, 98, 150}), Solid(Hex(0x5A3A1A)));
    c.Fill(PolygonSdf({50, 150, 110, 138, 170, 150, 110, 162}), Solid(Hex(0x5A3A1A)));
    c.Fill(RingSdf(110, 150, 40, 1.5f), Solid(Hex(0x5A3A1A)));
    c.Stroke(RoundRectSdf(14, 14, 1010, 754, 8), 3, Solid(Hex(0x6A4A2A)));
    c.Stroke(RoundRectSdf(24, 24, 1000, 744, 6), 1.2f, Solid(Hex(0x8A6A3A)));
    return c;
}

// The end: night over the mountains, the golden tower of tiles, the dragon round it.
Canvas Finale() {
    Canvas c(1024, 768);
    c.Fill(Everywhere(), Vertical(0, Hex(0x060A20), 600, Hex(0x2A1A4A)));
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(0, 1);
    for (int k = 0; k < 160; ++k) c.Circle(u(rng) * 1024, u(rng) * 500, 0.7f + u(rng) * 1.2f, Solid(Rgba{1, 1, 0.9f, 0.85f}));
    c.Circle(820, 120, 50, Radial(810, 110, 60, Hex(0xFFFBEA), Hex(0xE8D8A8)));
    c.Fill(PolygonSdf({0, 600, 0, 470, 180, 380, 330, 470, 512, 340, 700, 460, 860, 360, 1024, 450, 1024, 600}),
           Solid(Hex(0x140A1E)));
    // The golden tower: tiles stacked into a pagoda.
    for (int layer = 0; layer < 6; ++layer) {
        const int n = 6 - layer;
        for (int i = 0; i < n; ++i) {
            const float x = 512 + (static_cast<float>(i) - static_cast<float>(n - 1) / 2) * 40;
            const float y = 520 - static_cast<float>(layer) * 44;
            c.RoundRect(x - 18, y - 22, x + 18, y + 24, 3, Solid(Hex(0x8A5A0E)));
            c.RoundRect(x - 18, y - 24, x + 18, y + 20, 3, Vertical(y - 24, Hex(0xFFF2A8), y + 20, Hex(0xE8B437)));
            c.Circle(x, y - 4, 6, Solid(Hex(0xC8442C)));
        }
    }
    c.Circle(512, 260, 120, Radial(512, 260, 120, Rgba{1.0f, 0.9f, 0.5f, 0.4f}, Rgba{1.0f, 0.8f, 0.3f, 0}));
    // The dragon winding round the tower.
    float hx = 0, hy = 0;
    for (int k = 0; k < 140; ++k) {
        const float t = static_cast<float>(k) / 140;
        const float a = t * 3.2f * kPi;
        const float x = 512 + std::cos(a) * (150 - t * 40), y = 560 - t * 360 + std::sin(a) * 30;
        const float r = 16 - t * 5;
        if (std::sin(a) < 0 && k % 2 == 0) continue;  // behind the tower: drawn thinner
        c.Circle(x, y, r, Solid(Hex(0x2A6AC8)));
        c.Fill(RingSdf(x, y, r * 0.6f, 1), Solid(Rgba{0.7f, 0.85f, 1.0f, 0.4f}), x - r, y - r, x + r, y + r);
        hx = x;
        hy = y;
    }
    c.Fill(EllipseSdf(hx + 16, hy - 6, 30, 20), Solid(Hex(0x2A6AC8)));
    c.Circle(hx + 26, hy - 12, 4, Solid(Hex(0xFFD34A)));
    c.Line(hx + 4, hy - 22, hx - 18, hy - 52, 3, Solid(Hex(0xE9C46A)));
    c.Line(hx + 18, hy - 24, hx + 8, hy - 56, 3, Solid(Hex(0xE9C46A)));
    // The ground with lanterns, and the caption's dark band.
    c.Fill(PolygonSdf({0, 768, 0, 590, 1024, 590, 1024, 768}), Vertical(590, Hex(0x1A0E14), 768, Hex(0x0A0508)));
    for (int k = 0; k < 9; ++k) {
        const float x = 60 + static_cast<float>(k) * 113;
        c.Line(x, 590, x, 560, 2, Solid(Hex(0x3A2A2A)));
        c.Circle(x, 552, 30, Radial(x, 552, 30, Rgba{1.0f, 0.6f, 0.2f, 0.4f}, Rgba{1.0f, 0.5f, 0.2f, 0}));
        c.Fill(EllipseSdf(x, 552, 9, 11), Solid(Hex(0xE8502A)));
    }
    c.Line(0, 612, 1024, 612, 1.5f, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.5f}));
    c.Line(0, 688, 1024, 688, 1.5f, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.5f}));
    return c;
}

}  // namespace

void AddComics(Bundle& b, const std::string& montage_dir) {
    const Canvas p1 = LotusGarden(), p2 = MasterAtTable(), p3 = SixGates(), map = JourneyMap(), end = Finale();
    b.Add(kSurfaceMount, true, "Comic1.png", p1.Png());
    b.Add(kSurfaceMount, true, "Comic2.png", p2.Png());
    b.Add(kSurfaceMount, true, "Comic3.png", p3.Png());
    b.Add(kSurfaceMount, true, "Comic1-2.jpg", map.Jpg(90));
    b.Add(kSurfaceMount, true, "Comic_finish.jpg", end.Jpg(90));
    // The pages as the comics lay them out: panel 1 by its top-left corner at (1, 1), panel 2 by its
    // top-right at (1024, 1), panel 3 by its bottom-right at (1025, 767).
    Canvas sheet(1024 * 3, 768, Hex(0x000000));
    sheet.Blit(p1, 1, 1);
    sheet.Blit(p2, 1024 - p2.Width(), 1);
    sheet.Blit(p3, 1025 - p3.Width(), 767 - p3.Height());
    sheet.Blit(map, 1024, 0);
    sheet.Blit(end, 2048, 0);
    std::filesystem::create_directories(montage_dir);
    WriteFileIfChanged(montage_dir + "/comics.png", sheet.Png());
}

}  // namespace datagen
