// The three tile sets: a sheet of 9 x 6 cells (42 faces, three tile bodies, the shading of a
// blocked tile) and a button picture each, drawn in code in three different styles.
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "canvas.h"
#include "generators.h"

namespace datagen {

namespace {

// Cell geometry: the body of a 60 x 76 tile with its layer offset of 6 and 8 pixels.
constexpr int kCellW = 72, kCellH = 92;
// The rectangle starts one layer offset inside the cell. Compose shifts a face by 6 to the right
// and 8 up against its body, so the face lands at x 12 and y 8, exactly on the body's top.
constexpr float kFaceX = 6, kFaceY = 8, kFaceW = 60, kFaceH = 76;  // the top face inside a face cell
constexpr float kPi = 3.14159265f;

// Colours and shapes that tell one tile set from another; the drawing functions below share the
// rest. The entries in AddTileSets are filled by position, so the order of the fields matters.
struct Style {
    // Not owned: the font must live as long as the style is used.
    const Font* glyphs;  // the CJK font of the characters, dragons and winds
    bool arabic;         // characters shown with Arabic numerals instead of Chinese ones
    // The lower part of the slab takes back and the upper part side. The top face runs from top_hi
    // at its upper edge to top_lo at its lower one.
    Rgba back, side, top_hi, top_lo, edge;
    Rgba ink, red, green, blue;
    Rgba bonus_hi, bonus_lo, special_hi, special_lo;
    // Radius in pixels. DrawBody draws an inner line with this less 2, so keep it above 2.
    float corner;
    int dot_kind;  // 0 ringed coins, 1 flat discs, 2 sunbursts
};

// Indexed by number less one, so the first entry is one.
const char* const kNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kWinds[] = {"東", "南", "西", "北"};
const char* const kWindLetters[] = {"E", "S", "W", "N"};

// Face coordinates: u, v in 0..1 over the top face's usable area.
struct FacePen {
    // Borrowed, so the pen must not outlive the canvas it draws on.
    Canvas& c;
    // A margin of 6 pixels is kept on both sides, which leaves 48 by 64 pixels for the motif. So u
    // 0 is x 12, u 0.5 is x 36 and u 1 is x 60.
    float X(float u) const { return kFaceX + 6 + u * (kFaceW - 12); }
    float Y(float v) const { return kFaceY + 6 + v * (kFaceH - 12); }
    // Sizes scale with the width alone, so a circle stays round although the face is taller than
    // wide. S(0.5) is 24 pixels.
    float S(float s) const { return s * (kFaceW - 12); }
};

// The position is in face coordinates and the radius is a share of the usable width. The parts are
// painted from back to front, so their order decides what stays visible.
void DrawDot(const FacePen& p, const Style& st, float u, float v, float r, Rgba colour) {
    const float cx = p.X(u), cy = p.Y(v), rr = p.S(r);
    if (st.dot_kind == 1) {
        p.c.Circle(cx, cy, rr, Solid(colour));
        p.c.Fill(RingSdf(cx, cy, rr * 0.58f, rr * 0.12f), Solid(Hex(0xFFFFFF)), cx - rr, cy - rr, cx + rr,
                 cy + rr);
        return;
    }
    if (st.dot_kind == 2) {
        // Eight small circles sit at 0.7 of the radius and are 0.3 of it in size, so together they
        // reach exactly the full radius. The centre disc comes after them and hides their inner
        // ends.
        for (int k = 0; k < 8; ++k) {
            const float a = 2 * kPi * static_cast<float>(k) / 8;
            p.c.Circle(cx + std::cos(a) * rr * 0.7f, cy + std::sin(a) * rr * 0.7f, rr * 0.3f,
                       Solid(Shade(colour, 0.8f)));
        }
        p.c.Circle(cx, cy, rr * 0.62f, Radial(cx, cy, rr * 0.62f, Shade(colour, 1.5f), colour));
        return;
    }
    p.c.Circle(cx, cy, rr, Solid(Shade(colour, 0.55f)));
    // The light centre is moved up and to the left, which makes the coin look domed inside its
    // dark rim.
    p.c.Circle(cx, cy, rr * 0.82f, Radial(cx - rr * 0.3f, cy - rr * 0.3f, rr, Shade(colour, 1.35f), colour));
    p.c.Fill(RingSdf(cx, cy, rr * 0.5f, rr * 0.07f), Solid(Shade(st.top_hi, 1.0f)), cx - rr, cy - rr, cx + rr,
             cy + rr);
    p.c.Circle(cx, cy, rr * 0.22f, Solid(Shade(colour, 0.6f)));
}

// Traditional dot and stick arrangements: positions in 0..1 of the face.
std::vector<std::array<float, 2>> Layout(int n) {
    // The order of the points matters as well as their places, because DrawDots and DrawBamboo
    // choose colours by index. Rows are listed from top to bottom, and within a row from left to
    // right.
    switch (n) {
        case 1:
            return {{0.5f, 0.5f}};
        case 2:
            return {{0.5f, 0.22f}, {0.5f, 0.78f}};
        case 3:
            return {{0.2f, 0.18f}, {0.5f, 0.5f}, {0.8f, 0.82f}};
        case 4:
            return {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
        case 5:
            return {{0.22f, 0.2f}, {0.78f, 0.2f}, {0.5f, 0.5f}, {0.22f, 0.8f}, {0.78f, 0.8f}};
        case 6:
            return {{0.27f, 0.17f}, {0.73f, 0.17f}, {0.27f, 0.5f},
                    {0.73f, 0.5f},  {0.27f, 0.83f}, {0.73f, 0.83f}};
        // The first three form the slanting top row, which DrawDots paints in a colour of its own.
        case 7:
            return {{0.18f, 0.1f},  {0.5f, 0.2f},   {0.82f, 0.3f}, {0.27f, 0.58f},
                    {0.73f, 0.58f}, {0.27f, 0.87f}, {0.73f, 0.87f}};
        case 8:
            return {{0.27f, 0.1f},  {0.73f, 0.1f},  {0.27f, 0.37f}, {0.73f, 0.37f},
                    {0.27f, 0.63f}, {0.73f, 0.63f}, {0.27f, 0.9f},  {0.73f, 0.9f}};
        // Meant for nine, but any number not listed above gets this arrangement too.
        default:
            return {{0.17f, 0.17f}, {0.5f, 0.17f},  {0.83f, 0.17f}, {0.17f, 0.5f}, {0.5f, 0.5f},
                    {0.83f, 0.5f},  {0.17f, 0.83f}, {0.5f, 0.83f},  {0.83f, 0.83f}};
    }
}

void DrawDots(const FacePen& p, const Style& st, int n) {
    // The radius shrinks as the dots crowd. With nine, the columns are about 16 pixels apart and a
    // dot is 0.28 of 48, or about 13 pixels, wide, so a gap remains.
    const float r = n == 1 ? 0.36f : n <= 4 ? 0.2f : n <= 6 ? 0.16f : 0.14f;
    const auto pos = Layout(n);
    for (size_t i = 0; i < pos.size(); ++i) {
        Rgba col = st.blue;
        // Colours follow the order of Layout. With nine, the index modulo 3 is the column, giving
        // blue, red and green columns. With four or eight, even indexes are the left column. Two
        // dots keep the blue set above.
        if (n == 1)
            col = st.red;
        else if (n == 3 || n == 5 || n == 9)
            col = (i % 3 == 1) ? st.red : (i % 3 == 0 ? st.blue : st.green);
        else if (n == 7)
            col = i < 3 ? st.green : st.red;
        else if (n == 6)
            col = i < 2 ? st.green : st.red;
        else if (n == 4 || n == 8)
            col = (i % 2 == 0) ? st.blue : st.green;
        DrawDot(p, st, pos[i][0], pos[i][1], r, col);
    }
}

// The stick is centred on u and v. Its length is a share of the usable height but its width a
// share of the width, so a length of 0.3 is about 19 pixels and the width about 6.
void DrawStick(const FacePen& p, const Style& st, float u, float v, float len, Rgba colour) {
    const float cx = p.X(u), y0 = p.Y(v - len / 2), y1 = p.Y(v + len / 2), w = p.S(0.13f);
    p.c.RoundRect(cx - w / 2, y0, cx + w / 2, y1, w * 0.45f,
                  Vertical(y0, Shade(colour, 1.3f), y1, Shade(colour, 0.8f)));
    // The middle joint reaches 0.6 of the width to each side and so sticks out a little, like a
    // knot in the cane.
    p.c.Line(cx - w * 0.6f, (y0 + y1) / 2, cx + w * 0.6f, (y0 + y1) / 2, w * 0.3f,
             Solid(Shade(colour, 0.5f)));
    // The end marks lie 1.5 pixels inside the ends so that they stay on the stick.
    p.c.Line(cx - w * 0.5f, y0 + 1.5f, cx + w * 0.5f, y0 + 1.5f, w * 0.25f, Solid(Shade(colour, 0.6f)));
    p.c.Line(cx - w * 0.5f, y1 - 1.5f, cx + w * 0.5f, y1 - 1.5f, w * 0.25f, Solid(Shade(colour, 0.6f)));
    (void)st;
}

void DrawBamboo(const FacePen& p, const Style& st, int n) {
    if (n == 1) {
        // One bamboo: a tall stem with leaves, the suit's emblem.
        DrawStick(p, st, 0.5f, 0.52f, 0.9f, st.green);
        // The leaves sit at a quarter, half and three quarters of the height, going right, left
        // and right again.
        for (int k = 0; k < 3; ++k) {
            const float y = p.Y(0.25f + 0.25f * static_cast<float>(k)), x = p.X(0.5f);
            const float d = (k % 2 == 0) ? 1.0f : -1.0f;
            p.c.Fill(EllipseSdf(x + d * p.S(0.22f), y - 3, p.S(0.2f), p.S(0.07f)),
                     Solid(Shade(st.green, 1.15f)));
        }
        p.c.Circle(p.X(0.5f), p.Y(0.06f), p.S(0.07f), Solid(st.red));
        return;
    }
    const auto pos = Layout(n);
    // Sticks that share a column must not run into each other. With eight, the rows are at least
    // 0.26 apart and a stick is 0.24 long. Three may have longer ones because each has a column to
    // itself.
    const float len = n <= 3 ? 0.42f : n <= 6 ? 0.3f : 0.24f;
    for (size_t i = 0; i < pos.size(); ++i) {
        // With nine, the middle column is red. With five, it is the two sticks on the right,
        // indexes 1 and 4. With seven, it is the first one. The others alternate between two
        // greens so that neighbours stand apart.
        const Rgba col = (n == 5 || n == 9) && i % 3 == 1 ? st.red
                         : (n == 7 && i == 0)             ? st.red
                                                          : (i % 2 == 0 ? st.green : Shade(st.green, 0.8f));
        DrawStick(p, st, pos[i][0], pos[i][1], len, col);
    }
}

// Here n must be 1 to 9, as it indexes the numerals. The numeral goes in the upper half and the
// suit's sign below it.
void DrawCharacter(const FacePen& p, const Style& st, int n) {
    if (st.arabic) {
        p.c.TextCentred(*st.glyphs, 38, std::to_string(n), p.X(0.5f), p.Y(0.3f), st.ink);
    } else {
        p.c.TextCentred(*st.glyphs, 30, kNumerals[n - 1], p.X(0.5f), p.Y(0.27f), st.ink);
    }
    p.c.TextCentred(*st.glyphs, 31, "萬", p.X(0.5f), p.Y(0.74f), st.red);
}

void DrawDragon(const FacePen& p, const Style& st, int which) {
    // 0 is the red dragon, 1 the green one, and any other value the white one.
    if (which == 0) {
        p.c.TextCentred(*st.glyphs, 44, "中", p.X(0.5f), p.Y(0.5f), st.red);
    } else if (which == 1) {
        p.c.TextCentred(*st.glyphs, 42, "發", p.X(0.5f), p.Y(0.5f), st.green);
    } else {
        // The white dragon: an empty double frame.
        const float x0 = p.X(0.04f), y0 = p.Y(0.03f), x1 = p.X(0.96f), y1 = p.Y(0.97f);
        // The inner frame keeps 6 pixels from the outer one and is thinner, with tighter corners.
        p.c.Stroke(RoundRectSdf(x0, y0, x1, y1, 4), 2.0f, Solid(st.blue));
        p.c.Stroke(RoundRectSdf(x0 + 6, y0 + 6, x1 - 6, y1 - 6, 2), 1.2f, Solid(st.blue));
    }
}

void DrawWind(const FacePen& p, const Style& st, const Font& latin, int which) {
    // The same index picks the sign and its letter, so both tables must keep the order east,
    // south, west, north. The small letter stands at the upper left for players who cannot read
    // the sign.
    p.c.TextCentred(*st.glyphs, 40, kWinds[which], p.X(0.5f), p.Y(0.55f), st.ink);
    p.c.TextCentred(latin, 13, kWindLetters[which], p.X(0.06f), p.Y(0.04f), st.blue);
}

// The group mark of flowers (a pink roundel) and seasons (a blue roundel) with the number.
void DrawGroupMark(const FacePen& p, const Font& latin, Rgba roundel, Rgba number, int n) {
    // The disc is 35 per cent opaque, so the tile body shows through it. DrawFlower and DrawSeason
    // call this first, which puts their motifs on top of the roundel.
    p.c.Circle(p.X(0.5f), p.Y(0.5f), p.S(0.46f), Solid(Rgba{roundel.r, roundel.g, roundel.b, 0.35f}));
    p.c.Fill(RingSdf(p.X(0.5f), p.Y(0.5f), p.S(0.46f), 1.0f), Solid(roundel));
    p.c.Circle(p.X(0.9f), p.Y(0.04f), p.S(0.12f), Solid(number));
    p.c.TextCentred(latin, 11, std::to_string(n), p.X(0.9f), p.Y(0.04f), Hex(0xFFFFFF));
}

// Draws a ring of equal petals round a centre. The turn is the direction of the first one in
// radians, and with y running down, minus a quarter turn points it upwards.
void DrawPetals(Canvas& c, float cx, float cy, int count, float len, float width, float turn, Rgba col) {
    for (int k = 0; k < count; ++k) {
        const float a = turn + 2 * kPi * static_cast<float>(k) / static_cast<float>(count);
        // A petal is an ellipse of length len centred 0.55 of len out. With a len of 20 it spans
        // from 1 to 21 pixels, which still fits the box of len plus 2 given to Fill.
        const float px = cx + std::cos(a) * len * 0.55f, py = cy + std::sin(a) * len * 0.55f;
        const float ca = std::cos(a), sa = std::sin(a);
        c.Fill(
            [=](float x, float y) {
                // The offset from the petal's centre is turned into the petal's own axes: u runs
                // along it and v across.
                const float dx = x - px, dy = y - py;
                const float u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
                // The value is negative inside, zero on the outline and positive outside. Scaling
                // by half the width turns it into pixels across the petal; towards the tips it is
                // an approximation.
                return (std::hypot(u / (len * 0.5f), v / (width * 0.5f)) - 1.0f) * width * 0.5f;
            },
            Radial(cx, cy, len, Shade(col, 1.3f), col), cx - len - 2, cy - len - 2, cx + len + 2,
            cy + len + 2);
    }
}

void DrawFlower(const FacePen& p, const Style& st, const Font& latin, int which) {
    DrawGroupMark(p, latin, Hex(0xD9568A), Hex(0xC0305E), which + 1);
    const float cx = p.X(0.5f), cy = p.Y(0.44f);
    // The stem goes in before the petals, so the blossom covers its upper end.
    p.c.Line(cx, cy, p.X(0.5f), p.Y(0.92f), 2.5f, Solid(st.green));
    p.c.Fill(EllipseSdf(p.X(0.38f), p.Y(0.78f), p.S(0.14f), p.S(0.05f)), Solid(st.green));
    switch (which) {
        case 0:  // plum: five round petals
            DrawPetals(p.c, cx, cy, 5, p.S(0.36f), p.S(0.3f), -kPi / 2, Hex(0xF06A8E));
            p.c.Circle(cx, cy, p.S(0.08f), Solid(Hex(0xFFD34A)));
            break;
        case 1:  // orchid: narrow purple petals
            DrawPetals(p.c, cx, cy, 6, p.S(0.48f), p.S(0.14f), 0, Hex(0x9B59C9));
            p.c.Circle(cx, cy, p.S(0.07f), Solid(Hex(0xFFF2A0)));
            break;
        case 2:  // chrysanthemum: many yellow petals in two rings
            // The long outer ring is drawn first and the shorter one over it, turned by 0.3
            // radians so that the petals do not line up.
            DrawPetals(p.c, cx, cy, 14, p.S(0.5f), p.S(0.1f), 0, Hex(0xF2A81D));
            DrawPetals(p.c, cx, cy, 10, p.S(0.3f), p.S(0.1f), 0.3f, Hex(0xF7C948));
            p.c.Circle(cx, cy, p.S(0.07f), Solid(Hex(0xB4620E)));
            break;
        default:  // lotus: wide pink petals opening upwards
            // Five petals are drawn by one call each, so the turn alone gives the direction. They
            // fan out to 0.84 radians, about 48 degrees, on both sides of straight up, and each
            // starts a little way out along its own direction.
            for (int k = -2; k <= 2; ++k) {
                const float a = -kPi / 2 + static_cast<float>(k) * 0.42f;
                DrawPetals(p.c, cx + std::cos(a) * p.S(0.12f), cy + std::sin(a) * p.S(0.12f), 1, p.S(0.42f),
                           p.S(0.2f), a, Hex(0xF29BB5));
            }
            p.c.Fill(EllipseSdf(cx, cy + p.S(0.08f), p.S(0.22f), p.S(0.08f)), Solid(Hex(0xE3C14B)));
            break;
    }
}

// As with the flowers, the group mark comes first and the motif is painted over it in the usable
// area's middle.
void DrawSeason(const FacePen& p, const Style& st, const Font& latin, int which) {
    DrawGroupMark(p, latin, Hex(0x3D86C6), Hex(0x2460A0), which + 1);
    const float cx = p.X(0.5f), cy = p.Y(0.5f);
    switch (which) {
        case 0:  // spring: a sprout with two leaves
            p.c.Line(cx, cy + p.S(0.35f), cx, cy - p.S(0.05f), 3, Solid(st.green));
            p.c.Fill(EllipseSdf(cx - p.S(0.17f), cy - p.S(0.1f), p.S(0.18f), p.S(0.08f)),
                     Solid(Shade(st.green, 1.2f)));
            p.c.Fill(EllipseSdf(cx + p.S(0.17f), cy - p.S(0.2f), p.S(0.18f), p.S(0.08f)), Solid(st.green));
            p.c.Fill(EllipseSdf(cx, cy + p.S(0.38f), p.S(0.26f), p.S(0.06f)), Solid(Hex(0x8A5A2B)));
            break;
        case 1: {  // summer: a sun with rays
            // The rays start at 0.24, outside the disc's radius of 0.2, so the sun and its rays
            // stay apart.
            for (int k = 0; k < 10; ++k) {
                const float a = 2 * kPi * static_cast<float>(k) / 10;
                p.c.Line(cx + std::cos(a) * p.S(0.24f), cy + std::sin(a) * p.S(0.24f),
                         cx + std::cos(a) * p.S(0.38f), cy + std::sin(a) * p.S(0.38f), 2.5f,
                         Solid(Hex(0xF28C1E)));
            }
            p.c.Circle(cx, cy, p.S(0.2f), Radial(cx - 3, cy - 3, p.S(0.24f), Hex(0xFFE066), Hex(0xF06A1E)));
            break;
        }
        case 2: {  // autumn: a maple leaf
            std::vector<float> pts;
            const int n = 10;
            // Ten corners alternate between a far and a near radius, which gives a leaf of five
            // points with the first one straight up. The list holds x and y in turn, as PolygonSdf
            // takes them.
            for (int k = 0; k < n; ++k) {
                const float a = -kPi / 2 + 2 * kPi * static_cast<float>(k) / n;
                const float r = p.S(k % 2 == 0 ? 0.4f : 0.17f);
                pts.push_back(cx + std::cos(a) * r);
                pts.push_back(cy + std::sin(a) * r);
            }
            p.c.Fill(PolygonSdf(pts), Radial(cx, cy, p.S(0.4f), Hex(0xF2A03A), Hex(0xC7461B)));
            p.c.Line(cx, cy, cx, cy + p.S(0.42f), 2, Solid(Hex(0x7A3A12)));
            break;
        }
        default: {  // winter: a snowflake
            const Rgba ice = Hex(0x3F9BE0);
            // Six arms stand 60 degrees apart. Each carries two twigs about two thirds of the way
            // out, bent 0.6 radians to either side of the arm.
            for (int k = 0; k < 6; ++k) {
                const float a = kPi / 2 + kPi * static_cast<float>(k) / 3;
                const float ex = cx + std::cos(a) * p.S(0.38f), ey = cy + std::sin(a) * p.S(0.38f);
                p.c.Line(cx, cy, ex, ey, 2.2f, Solid(ice));
                const float mx = cx + std::cos(a) * p.S(0.24f), my = cy + std::sin(a) * p.S(0.24f);
                for (float s : {-0.6f, 0.6f})
                    p.c.Line(mx, my, mx + std::cos(a + s) * p.S(0.12f), my + std::sin(a + s) * p.S(0.12f),
                             1.8f, Solid(ice));
            }
            p.c.Circle(cx, cy, p.S(0.06f), Solid(ice));
            break;
        }
    }
}

// Splits the face number into ranges: 0 to 8 characters, 9 to 17 dots, 18 to 26 bamboo, 27 to 29
// dragons, 30 to 33 winds, 34 to 37 flowers and 38 to 41 seasons. Face 13 is thus the five of
// dots. Suits get a number from 1, the other groups an index from 0.
void DrawFace(Canvas& cell, const Style& st, const Font& latin, int face) {
    // The tile body is not painted here, so one face picture can be laid over a plain, bonus or
    // special body.
    FacePen p{cell};
    if (face < 9)
        DrawCharacter(p, st, face + 1);
    else if (face < 18)
        DrawDots(p, st, face - 8);
    else if (face < 27)
        DrawBamboo(p, st, face - 17);
    else if (face < 30)
        DrawDragon(p, st, face - 27);
    else if (face < 34)
        DrawWind(p, st, latin, face - 30);
    else if (face < 38)
        DrawFlower(p, st, latin, face - 34);
    else
        DrawSeason(p, st, latin, face - 38);
}

// A tile body: the slab pushed from its footprint up and to the right, and its top face.
void DrawBody(Canvas& cell, const Style& st, Rgba top_hi, Rgba top_lo, Rgba side) {
    // Ten slices, each moved slightly up and right over the one before, leave thin strips visible
    // that add up to the tile's thickness. The first four use the back colour and the other six
    // the side colour.
    const int steps = 10;
    for (int i = 0; i < steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        const Rgba col = t < 0.35f ? Shade(st.back, 0.85f + 0.4f * t) : Shade(side, 0.8f + 0.3f * t);
        // At t 0 the slice lies on the footprint from (6, 8) to (66, 84); at t 0.5 it has moved to
        // (9, 4). The top face drawn after the loop is where t would reach 1, at (12, 0).
        cell.RoundRect(6 + 6 * t, 8 - 8 * t, 66 + 6 * t, 84 - 8 * t, st.corner, Solid(col));
    }
    cell.RoundRect(12, 0, 72, 76, st.corner, Vertical(0, top_hi, 76, top_lo));
    // Half-pixel coordinates put the thin outline on the centres of the border pixels. The second,
    // fainter one adds a light bevel 2 pixels further in.
    cell.Stroke(RoundRectSdf(12.5f, 0.5f, 71.5f, 75.5f, st.corner), 0.6f, Solid(st.edge));
    cell.Stroke(RoundRectSdf(14.5f, 2.5f, 69.5f, 73.5f, st.corner - 2), 0.4f, Solid(Rgba{1, 1, 1, 0.35f}));
}

Canvas DrawSheet(const Style& st, const Font& latin) {
    Canvas sheet(kCellW * 9, kCellH * 6);
    // Cells count along the rows: faces from 0, then the bodies at 42 to 44 and the shading at 45.
    // The last eight of the 54 places stay unused. Compose and WriteMontage rely on these numbers.
    for (int cell = 0; cell < 46; ++cell) {
        Canvas c(kCellW, kCellH);
        if (cell < 42) {
            DrawFace(c, st, latin, cell);
        } else if (cell == 42) {
            DrawBody(c, st, st.top_hi, st.top_lo, st.side);
        } else if (cell == 43) {
            DrawBody(c, st, st.bonus_hi, st.bonus_lo, st.side);
            // The bonus mark: a small green leaf in the corner left free by the faces.
            c.Circle(66, 6, 3.5f, Solid(Hex(0x2E9E4F)));
        } else if (cell == 44) {
            // The side is mixed 70 per cent towards gold, so a special tile can be told by its
            // edge as well as by its top.
            DrawBody(c, st, st.special_hi, st.special_lo, Mix(st.side, Hex(0xE0A82E), 0.7f));
            c.Stroke(RoundRectSdf(13.5f, 1.5f, 70.5f, 74.5f, st.corner - 1), 1.2f, Solid(Hex(0xB8860B)));
        } else {
            // Shading of a blocked tile: the whole silhouette, dark and half transparent.
            Canvas body(kCellW, kCellH);
            // This body is drawn for its alpha alone. The shading takes that outline at 0.55
            // strength, so it matches the tile's shape including its soft edges.
            DrawBody(body, st, st.top_hi, st.top_lo, st.side);
            for (int y = 0; y < kCellH; ++y)
                for (int x = 0; x < kCellW; ++x)
                    c.At(x, y) = Rgba{0.05f, 0.04f, 0.08f, body.At(x, y).a * 0.55f};
        }
        // Each cell is drawn on a canvas of its own and then placed. Cell 13, for instance, goes
        // to column 4 of row 1, at (288, 92).
        sheet.Blit(c, (cell % 9) * kCellW, (cell / 9) * kCellH);
    }
    return sheet;
}

// A tile as the board shows it: body, then face one layer offset above.
Canvas Compose(const Canvas& sheet, int body_cell, int face) {
    // The canvas is one layer offset larger than a cell, because the face cell is laid 6 pixels
    // right of the body cell and 8 above it.
    Canvas out(kCellW + 6, kCellH + 8);
    out.Blit(sheet.Crop((body_cell % 9) * kCellW, (body_cell / 9) * kCellH, kCellW, kCellH), 0, 8);
    // The face must follow the body, or the body would cover it.
    out.Blit(sheet.Crop((face % 9) * kCellW, (face / 9) * kCellH, kCellW, kCellH), 6, 0);
    return out;
}

void WriteMontage(const Canvas& sheet, const std::string& dir, const std::string& name) {
    // Five rows of finished faces, then the bodies, the shading and a bonus and a special tile.
    const int cols = 9, w = kCellW + 14, h = kCellH + 16;
    // Forty-two faces at nine to a row fill five rows, the last one partly. The sixth holds the
    // samples, and 20 pixels make the border.
    Canvas m(cols * w + 20, 6 * h + 20, Hex(0x3C5A46));
    for (int f = 0; f < 42; ++f) m.Blit(Compose(sheet, 42, f), 10 + (f % cols) * w, 10 + (f / cols) * h);
    // These cells are a bare 92 pixels high, so they are moved down by 8 to stand level with the
    // composed tiles beside them.
    for (int b = 42; b < 46; ++b)
        m.Blit(sheet.Crop((b % 9) * kCellW, (b / 9) * kCellH, kCellW, kCellH), 10 + (b - 42) * w,
               10 + 5 * h + 8);
    // The samples use columns 5 and 6, leaving column 4 as a gap: a five of dots on the bonus body
    // and a red dragon on the special one.
    m.Blit(Compose(sheet, 43, 13), 10 + 5 * w, 10 + 5 * h);
    m.Blit(Compose(sheet, 44, 27), 10 + 6 * w, 10 + 5 * h);
    // The directory has to exist before the picture is written into it.
    std::filesystem::create_directories(dir);
    WriteFileIfChanged(dir + "/" + name, m.Png());
}

}  // namespace

void AddTileSets(Bundle& bundle, const std::string& montage_dir) {
    // The styles hold pointers to these fonts, so they are declared first and live until the
    // function ends.
    const Font kai(FontPath("ukai.ttc"));
    const Font hei(FontPath("wqy-microhei.ttc"));
    const Font latin(FontPath("DejaVuSans-Bold.ttf"));
    const Style styles[3] = {
        // 1: classic ivory on green, brush characters.
        {&kai, false, Hex(0x2F7A4A), Hex(0xE9DDBE), Hex(0xFFFBEF), Hex(0xEDE3C8), Hex(0x9C8B62),
         Hex(0x1B2A4A), Hex(0xC22A2A), Hex(0x1E7A3C), Hex(0x1F4E9C), Hex(0xF3FBE8), Hex(0xD2EBC0),
         Hex(0xFFF1B8), Hex(0xF2C757), 7, 0},
        // 2: clean white with bold modern characters and bright colours (the default set).
        {&hei, false, Hex(0x2C6FB7), Hex(0xD7DDE6), Hex(0xFFFFFF), Hex(0xEEF1F5), Hex(0x8C96A6),
         Hex(0x20242C), Hex(0xE0393E), Hex(0x1BA35A), Hex(0x2D7BE0), Hex(0xEFFFF1), Hex(0xCDEFD3),
         Hex(0xFFF5C8), Hex(0xF5CF5A), 9, 1},
        // 3: warm wood with Arabic numerals, for players new to the characters.
        {&hei, true, Hex(0x6B3B1F), Hex(0xC99A64), Hex(0xF7E3C0), Hex(0xE6C692), Hex(0x7A5230), Hex(0x3A2312),
         Hex(0xB8321E), Hex(0x3F7D2A), Hex(0x25578F), Hex(0xEAF5D0), Hex(0xC9E0A2), Hex(0xFFE9A8),
         Hex(0xE8B548), 5, 2},
    };
    // Sets are numbered from 1 in the file names. A single sheet feeds the game picture, the
    // button and the montage, so the three cannot drift apart.
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        const Canvas sheet = DrawSheet(styles[i], latin);
        bundle.Add(kTilesMount, true, "tileset" + n + ".png", sheet.Png());
        // The button shows the red dragon, face 27, on the plain body, cell 42.
        bundle.Add(kTilesMount, true, "tileset" + n + "_btn.png", Compose(sheet, 42, 27).Png());
        WriteMontage(sheet, montage_dir, "tileset" + n + ".png");
    }
}

}  // namespace datagen
