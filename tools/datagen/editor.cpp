// The level editor's pictures: the panel's back with its captions, the buttons, the kind buttons
// and their highlight ring, the checkbox, the line box, the task icons and the tile marks. The
// captions stand at the panel's rows, where the game puts the controls.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "core/editor_layout.h"

#include "button_strip.h"
#include "canvas.h"
#include "generators.h"

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;
// The checkbox and the "Faces" button go to the second mount, the other pictures to the first.
// "data/buttons" is a different folder from kButtonsMount, which is "data/btns".
const std::string kEditorMount = "data/editor";
const std::string kEditorButtonsMount = "data/buttons";

using L = EDITOR_LAYOUT;
// The casts cut a fractional layout size down to whole pixels, because a canvas has integer sides.
constexpr int kPanelWidth = static_cast<int>(L::kPanelWidth);
constexpr int kPanelHeight = static_cast<int>(L::kPanelHeight);

// The editor's controls in the game's lacquer: jade faces with a gold rim on a dark-red panel.
const Rgba kFaceHi = Hex(0x4C8A3A), kFaceLo = Hex(0x22481A), kRim = Hex(0xE9C46A), kInk = Hex(0xFFF4DC);
// kGold has the same value as kRim but never goes through Colours: it is for parts that pick their
// own colour, such as the title and the checkbox rim.
const Rgba kGold = Hex(0xE9C46A), kCream = Hex(0xF6E7C1);

// Sets all three outputs to the base colours before it looks at the state, so callers may pass
// them uninitialised and a state without a branch gets the plain look.
void Colours(ButtonState s, Rgba& hi, Rgba& lo, Rgba& rim) {
    hi = kFaceHi;
    lo = kFaceLo;
    rim = kRim;
    if (s == kHover) {
        hi = Shade(hi, 1.25f);
        lo = Shade(lo, 1.2f);
    } else if (s == kPressed) {
        hi = Shade(hi, 0.75f);
        lo = Shade(lo, 0.7f);
    } else if (s == kSelected) {
        // The lower colour stays as it is, so a selected face turns golden at the top and keeps
        // its green at the bottom.
        hi = Mix(hi, Hex(0xF2C14E), 0.45f);
        rim = Hex(0xFFF3B0);
    } else if (s == kDisabled) {
        // The pointers reach the caller's own variables, so each is greyed in place to the mean of
        // its channels: 0.9, 0.6, 0.3 becomes 0.6 three times. Alpha is kept.
        for (Rgba* c : {&hi, &lo, &rim}) {
            const float v = (c->r + c->g + c->b) / 3;
            *c = Rgba{v, v, v, c->a};
        }
    }
}

// Radii and font size follow the height alone: at h = 34 the caption is about 14.3 pixels. The
// width does not shrink the text, so the caller must choose a caption that fits.
Canvas CaptionButton(int w, int h, const std::string& caption) {
    return Strip(w, h, [&](Canvas& c, ButtonState s) {
        Rgba hi, lo, rim;
        Colours(s, hi, lo, rim);
        // Moves rim, face and caption down a pixel when pressed. The shadow is drawn without it,
        // which makes the button seem to sink.
        const float d = s == kPressed ? 1.0f : 0.0f;
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        c.RoundRect(1, 2, fw - 1, fh - 1, fh * 0.35f, Solid(Rgba{0, 0, 0, 0.35f}));
        // Drawn over the shadow and under the face. The face is inset two pixels further on each
        // side, and that difference is the visible rim.
        c.RoundRect(1, 1 + d, fw - 2, fh - 3 + d, fh * 0.35f, Solid(rim));
        c.RoundRect(3, 3 + d, fw - 4, fh - 5 + d, fh * 0.3f, Vertical(3, hi, fh - 5, lo));
        // The rim spans 1 to fh - 3, so its middle is fh / 2 - 1: for a height of 34 it runs from
        // 1 to 31 and the text centres on 16.
        c.TextCentred(Bold(), fh * 0.42f, caption, fw / 2, fh / 2 - 1 + d, kInk);
    });
}

// A small ivory tile, the kind buttons' icon: `body` tints it, `mark` draws on its face.
void TileIcon(Canvas& c, float cx, float cy, float size, Rgba body,
              const std::function<void(float, float)>& mark) {
    // Tile proportions. A 48 pixel kind button has a radius of 22 and passes a size of 27.5, which
    // gives a tile about 17 by 22.
    const float w = size * 0.62f, h = size * 0.8f;
    c.RoundRect(cx - w / 2 + 2, cy - h / 2 + 2, cx + w / 2 + 2, cy + h / 2 + 2, 3,
                Solid(Rgba{0, 0, 0, 0.35f}));
    // The darker plate shows as an edge around the face, which is inset by 1.5 pixels.
    c.RoundRect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, 3, Solid(Shade(body, 0.8f)));
    c.RoundRect(cx - w / 2 + 1.5f, cy - h / 2 + 1.5f, cx + w / 2 - 1.5f, cy + h / 2 - 1.5f, 2.5f,
                Vertical(cy - h / 2, Shade(body, 1.08f), cy + h / 2, body));
    // Comes last so the mark lies on the face. It gets the tile's centre, which already includes
    // any pressed shift.
    mark(cx, cy);
}

// Returns ten corners as a flat x, y list, with the first corner not repeated at the end. It
// starts at -90 degrees, which points up because y grows downwards, and steps by 36 degrees. With
// radii 8 and 3.6 the first corner is (cx, cy - 8), the second about (cx + 2.1, cy - 2.9).
std::vector<float> Star(float cx, float cy, float outer, float inner) {
    std::vector<float> xy;
    for (int k = 0; k < 10; ++k) {
        const float a = -kPi / 2 + static_cast<float>(k) * kPi / 5;
        const float r = k % 2 == 0 ? outer : inner;
        xy.push_back(cx + std::cos(a) * r);
        xy.push_back(cy + std::sin(a) * r);
    }
    return xy;
}

// A round kind button with a tile on it.
Canvas KindButton(int size, Rgba body, const std::function<void(Canvas&, float, float)>& mark) {
    return Strip(size, size, [&](Canvas& c, ButtonState s) {
        Rgba hi, lo, rim;
        Colours(s, hi, lo, rim);
        // The two pixel margin leaves room for the offsets below: at size 48 the shadow reaches 24
        // + 1.5 + 22 = 47.5.
        const float r = static_cast<float>(size) / 2 - 2, cx = static_cast<float>(size) / 2;
        const float cy = cx + (s == kPressed ? 1.0f : 0.0f);
        // The picture is square, so cx serves as the resting centre on both axes. Using cy here
        // would move the shadow with the pressed button.
        c.Circle(cx, cx + 1.5f, r, Solid(Rgba{0, 0, 0, 0.35f}));
        c.Circle(cx, cy, r, Solid(rim));
        c.Circle(cx, cy, r - 3, Radial(cx - r * 0.3f, cy - r * 0.4f, r * 1.4f, Shade(hi, 1.15f), lo));
        // The lambda hands the current canvas to a mark that TileIcon calls with a position only.
        // The body colour skips Colours, so the tile looks alike in every state.
        TileIcon(c, cx, cy, r * 1.25f, body, [&](float x, float y) { mark(c, x, y); });
    });
}

// The ring around the chosen kind button; a little larger than the button, drawn at its place.
Canvas HighlightRing(int size) {
    Canvas c(size, size);
    const float m = static_cast<float>(size) / 2;
    // The wide faint ring goes under the narrow bright one as a glow. Both have radius m - 4,
    // which is 26 at size 60 and so lies outside the 22 of a 48 pixel kind button.
    c.Fill(RingSdf(m, m, m - 4, 3.0f), Solid(Rgba{1.0f, 0.9f, 0.45f, 0.35f}));
    c.Fill(RingSdf(m, m, m - 4, 1.6f), Solid(Hex(0xFFE37A)));
    return c;
}

Canvas Checkbox(int size) {
    return Strip(size, size, [&](Canvas& c, ButtonState s) {
        const float f = static_cast<float>(size);
        // Colours is not used here: hover and pressed share the light rim, and a selected box
        // keeps the plain gold.
        Rgba rim = s == kHover || s == kPressed ? Hex(0xFFE9A0) : kGold;
        if (s == kDisabled) rim = Hex(0x9A9A9A);
        c.RoundRect(1, 1, f - 1, f - 1, 5, Solid(rim));
        c.RoundRect(3.5f, 3.5f, f - 3.5f, f - 3.5f, 3.5f,
                    Vertical(3, s == kPressed ? Hex(0xE0CFA6) : Hex(0xFFF8E8), f - 3, Hex(0xE8D8B8)));
        // Only the tick follows, so anything meant for every state must be drawn above this
        // return.
        if (s != kSelected) return;
        const float r = f / 2;
        // The two strokes share their lower corner. At size 24 the tick runs from (6.6, 12) to
        // (10.8, 16.2) and up to (18, 7.2).
        c.Line(r - r * 0.45f, r, r - r * 0.1f, r + r * 0.35f, r * 0.24f, Solid(Hex(0x2A6A1E)));
        c.Line(r - r * 0.1f, r + r * 0.35f, r + r * 0.5f, r - r * 0.4f, r * 0.24f, Solid(Hex(0x2A6A1E)));
    });
}

// The line boxes' back: a dark inset that the light text of the font reads well on.
Canvas TextBox(int w, int h) {
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    c.RoundRect(0, 0, fw, fh, 6, Solid(Shade(kGold, 0.85f)));
    c.RoundRect(2, 2, fw - 2, fh - 2, 5, Vertical(2, Hex(0x0E0604), fh - 2, Hex(0x2A1410)));
    // A faint glint inside the bottom edge, started six pixels in to keep clear of the rounded
    // corners.
    c.Line(6, fh - 3.5f, fw - 6, fh - 3.5f, 1, Solid(Rgba{0.9f, 0.72f, 0.35f, 0.35f}));
    return c;
}

Canvas ClockIcon(int size) {
    Canvas c(size, size);
    const float m = static_cast<float>(size) / 2;
    c.Circle(m, m, m - 1, Solid(kGold));
    c.Circle(m, m, m - 3, Solid(kCream));
    // One hand points straight up, the other right and slightly down; both start at the centre.
    c.Line(m, m, m, m * 0.45f, 2, Solid(Hex(0x3A2410)));
    c.Line(m, m, m * 1.45f, m * 1.15f, 2, Solid(Hex(0x3A2410)));
    return c;
}

Canvas CoinIcon(int size) {
    Canvas c(size, size);
    const float m = static_cast<float>(size) / 2;
    c.Circle(m, m, m - 1, Solid(Hex(0xB8862A)));
    c.Circle(m, m, m - 3, Radial(m * 0.7f, m * 0.6f, m * 1.4f, Hex(0xFFE9A0), Hex(0xD9A23A)));
    // The coin's square hole is painted, not transparent: a dark square with a lighter one of half
    // its side on top.
    c.RoundRect(m - m * 0.28f, m - m * 0.28f, m + m * 0.28f, m + m * 0.28f, 1, Solid(Hex(0x8A5A12)));
    c.RoundRect(m - m * 0.14f, m - m * 0.14f, m + m * 0.14f, m + m * 0.14f, 1, Solid(Hex(0xF2C14E)));
    return c;
}

// Two footprints: the moves task.
Canvas StepsIcon(int size) {
    Canvas c(size, size);
    const float f = static_cast<float>(size);
    for (int k = 0; k < 2; ++k) {
        // The left foot stands lower than the right, so they read as a stride.
        const float x = f * (k == 0 ? 0.32f : 0.68f), y = f * (k == 0 ? 0.58f : 0.4f);
        c.Fill(EllipseSdf(x, y, f * 0.13f, f * 0.22f), Solid(kCream));
        // The heel's top, at y + 0.21 f, just overlaps the sole's bottom at y + 0.22 f. The lower
        // heel ends at 0.97 f, still inside the picture.
        c.Circle(x, y + f * 0.3f, f * 0.09f, Solid(kCream));
    }
    return c;
}

// A tile outline in a colour: the editor's marks of free and blocked tiles and its cursor.
Canvas TileMark(Rgba fill, Rgba line) {
    Canvas c(60, 76);
    c.RoundRect(1, 1, 59, 75, 7, Solid(fill));
    // Stroked after the fill, and a pixel further in, so the line stays clear of the canvas edge.
    c.Stroke(RoundRectSdf(2, 2, 58, 74, 7), 1.5f, Solid(line));
    return c;
}

// The panel's back with its section captions at the rows of the controls.
Canvas PanelBack() {
    Canvas c(kPanelWidth, kPanelHeight);
    const float fw = static_cast<float>(kPanelWidth), fh = static_cast<float>(kPanelHeight);
    c.RoundRect(0, 0, fw, fh, 16, Solid(Rgba{0.85f, 0.66f, 0.3f, 0.96f}));
    c.RoundRect(3, 3, fw - 3, fh - 3, 14, Vertical(3, Hex(0x541C12, 0.96f), fh, Hex(0x2E0C08, 0.96f)));
    c.Stroke(RoundRectSdf(7, 7, fw - 7, fh - 7, 10), 0.6f, Solid(Rgba{0.9f, 0.72f, 0.35f, 0.6f}));
    c.TextCentred(Serif(), 17, "Level editor", fw / 2, L::kTitleRow, kGold);
    const auto caption = [&](float y, const std::string& text) {
        c.Text(Bold(), 12, text, 14, y, kCream);
        // The rule starts after the text by an estimate of eight pixels a character, not a
        // measured width: "Suits" gives 16 + 40 = 56. The size counts bytes, so a non-ASCII
        // caption would push the rule too far right.
        c.Line(16 + static_cast<float>(text.size()) * 8.0f, y - 4, fw - 14, y - 4, 0.8f,
               Solid(Rgba{0.9f, 0.72f, 0.35f, 0.45f}));
    };
    caption(L::kKindsCaption, "Tiles to place");
    const char* kinds[] = {"Bonus", "Normal", "Special"};
    // Names and kKindX are paired by index, so a change of order must be made in both.
    for (int k = 0; k < 3; ++k) c.TextCentred(Bold(), 11, kinds[k], L::kKindX[k], L::kKindLabelRow, kCream);
    caption(L::kSuitsCaption, "Suits");
    const char* suits[] = {"Char", "Dots", "Bam", "Drag", "Wind", "Flow", "Seas"};
    for (int i = 0; i < 7; ++i)
        c.TextCentred(Bold(), 9, suits[i], L::kSuitX0 + L::kSuitStep * static_cast<float>(i),
                      L::kSuitLabelRow, kCream);
    // Needs a name for each field. Too many fail to compile, but too few leave null pointers, from
    // which caption would have to build a string.
    const char* fields[L::FIELD_COUNT] = {"Level name", "Task 1", "Task 2", "Special tiles", "Background"};
    for (int f = 0; f < L::FIELD_COUNT; ++f) caption(L::kFields[f].caption, fields[f]);
    return c;
}

}  // namespace

// Runs on a thread of its own with its own bundle, so it needs no locking around b. Canvases that
// also go on the montage are kept in variables; the others are encoded at once and dropped. The
// montage is written straight to disk and is not part of the bundle.
void AddEditorPictures(Bundle& b, const std::string& montage_dir) {
    const std::string& m = kEditorMount;
    const Canvas free_chip = TileMark(Rgba{0.45f, 0.9f, 0.5f, 0.3f}, Hex(0x2E9A3E));
    const Canvas empty_chip = TileMark(Rgba{0.95f, 0.45f, 0.35f, 0.3f}, Hex(0xB8321E));
    // The false asks for a plain folder, as for the levels, where the fonts pass true.
    b.Add(m, false, "free-chip.png", free_chip.Png());
    b.Add(m, false, "empty-chip.png", empty_chip.Png());
    const Canvas back = PanelBack();
    b.Add(m, false, "editMenuBack.png", back.Png());
    const Canvas save = CaptionButton(100, 34, "Save");
    b.Add(m, false, "save_btn.png", save.Png());
    b.Add(m, false, "BTN_load.png", CaptionButton(100, 34, "Load").Png());
    b.Add(m, false, "BTN_clear.png", CaptionButton(100, 34, "Clear").Png());
    b.Add(m, false, "lvl_up.png", CaptionButton(100, 34, "Layer +").Png());
    b.Add(m, false, "lvl_dwn.png", CaptionButton(100, 34, "Layer -").Png());
    const Rgba ivory = Hex(0xFFF6E0);
    const Canvas bonus = KindButton(48, ivory, [](Canvas& c, float x, float y) {
        c.Fill(PolygonSdf(Star(x, y, 8, 3.6f)), Solid(Hex(0x2E8AD8)));
    });
    // The inner dot repeats the tile's colour, which turns the red disc into a ring.
    const Canvas normal = KindButton(48, ivory, [ivory](Canvas& c, float x, float y) {
        c.Circle(x, y, 5, Solid(Hex(0xC8442C)));
        c.Circle(x, y, 2.2f, Solid(ivory));
    });
    // Has the same star as the bonus button, so only the colours tell the two apart.
    const Canvas special = KindButton(48, Hex(0xF2C14E), [](Canvas& c, float x, float y) {
        c.Fill(PolygonSdf(Star(x, y, 8, 3.6f)), Solid(Hex(0x9A3A12)));
    });
    b.Add(m, false, "bonus_btn.png", bonus.Png());
    b.Add(m, false, "normal_btn.png", normal.Png());
    b.Add(m, false, "spec_btn.png", special.Png());
    const Canvas ring = HighlightRing(60);
    b.Add(m, false, "circle.png", ring.Png());
    const Canvas box = TextBox(212, 32);
    b.Add(m, false, "editor_textbox.png", box.Png());
    b.Add(m, false, "time.png", ClockIcon(22).Png());
    b.Add(m, false, "money.png", CoinIcon(22).Png());
    b.Add(m, false, "walk.png", StepsIcon(22).Png());
    // The face palette's back.
    Canvas bubble(340, 206);
    bubble.RoundRect(0, 0, 340, 206, 12, Solid(Rgba{0.85f, 0.66f, 0.3f, 0.96f}));
    bubble.RoundRect(3, 3, 337, 203, 10, Solid(Hex(0x3A120C, 0.96f)));
    // An ivory tile under each of the palette's 43 faces.
    for (int i = 0; i < 43; ++i) {
        // Nine columns, filled row by row: face 42, the last, lands in column 6 of row 4, so the
        // fifth row holds seven tiles.
        const float x = L::kPaletteInsetX + L::kPaletteCell * static_cast<float>(i % 9);
        const float y = L::kPaletteInsetY + L::kPaletteCell * static_cast<float>(i / 9);
        // The darker plate shows one pixel at the top and sides and two at the bottom, which gives
        // the tile its thickness.
        bubble.RoundRect(x + 3, y + 1, x + 33, y + 35, 4, Solid(Hex(0xC9B48A)));
        bubble.RoundRect(x + 4, y + 2, x + 32, y + 33, 3.5f,
                         Vertical(y + 2, Hex(0xFFF8E8), y + 33, Hex(0xEFE0BE)));
    }
    b.Add(m, false, "tooltip-bubble.png", bubble.Png());
    const Canvas check = Checkbox(24);
    b.Add(kEditorButtonsMount, false, "checkbox.png", check.Png());
    const Canvas faces = CaptionButton(100, 34, "Faces");
    b.Add(kEditorButtonsMount, false, "BTN_4.png", faces.Png());

    // Every picture of the editor in one sheet: the back, then the strips and the rest beside it.
    Canvas sheet(kPanelWidth + 560, kPanelHeight + 20, Hex(0x202020));
    sheet.Blit(back, 10, 10);
    int y = 10;
    for (const Canvas* part :
         {&save, &faces, &bonus, &normal, &special, &check, &ring, &box, &free_chip, &empty_chip}) {
        // The column starts 20 pixels right of the panel, which itself begins at 10. Each part
        // moves y on by its own height and a gap of 10.
        sheet.Blit(*part, kPanelWidth + 30, y);
        y += part->Height() + 10;
    }
    // Must come before the write, so that the folder exists. An existing folder is no error, which
    // lets the generators share one montage_dir.
    std::filesystem::create_directories(montage_dir);
    WriteFileIfChanged(montage_dir + "/editor.png", sheet.Png());
}

}  // namespace datagen
