// A picture of the play screen put together from the generated files the way the game places
// them (room, board origin, layer offsets, draw order, HUD points of consts.xml), for a person to
// look at: the pieces must fit together on the 1024 x 768 screen.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "canvas.h"
#include "generators.h"
#include "text_data.h"

namespace datagen {

namespace {

// Mounts are searched in their stored order and the first one holding the name wins, so a name
// present in two mounts yields the earlier file. The result refers into the bundle and is valid
// only while that file stays there. A missing name throws, which stops the montage instead of
// leaving a gap in it.
const Bytes& Find(const Bundle& b, const std::string& name) {
    for (const auto& m : b.Mounts()) {
        const auto it = m.files.find(name);
        if (it != m.files.end()) return it->second;
    }
    throw std::runtime_error("montage: no file " + name);
}

// Four channels are requested whatever the file holds, so a JPEG arrives with full alpha and the
// pixel stride below is always 4. `n` only receives the file's own channel count and is not used.
Canvas Decode(const Bytes& bytes) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (px == nullptr) throw std::runtime_error("montage: a picture does not decode");
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are packed without padding: pixel (2, 1) of a picture 10 wide starts at byte (1
            // * 10 + 2) * 4 = 48.
            const unsigned char* p = px + (y * w + x) * 4;
            c.At(x, y) = {static_cast<float>(p[0]) / 255.0f, static_cast<float>(p[1]) / 255.0f,
                          static_cast<float>(p[2]) / 255.0f, static_cast<float>(p[3]) / 255.0f};
        }
    stbi_image_free(px);
    return c;
}

struct Point {
    float x = 0, y = 0;
};

// Owns the parsed document. The parser works on its own copy of the buffer, so the bytes passed in
// need not outlive the constructor.
class Consts {
public:
    explicit Consts(const Bytes& xml) {
        if (!m_doc.load_buffer(xml.data(), xml.size()))
            throw std::runtime_error("montage: consts.xml does not parse");
    }
    // Reads a value such as "12 30" as x = 12, y = 30. A missing element or attribute gives an
    // empty string, so the point stays at 0, 0 and no error is raised: a misspelt key shows up as
    // a piece in the top left corner.
    Point Get(const char* key) const {
        std::istringstream in(m_doc.child("mahjong_consts").child(key).attribute("value").value());
        Point p;
        in >> p.x >> p.y;
        return p;
    }

private:
    pugi::xml_document m_doc;
};

// Draws a picture (or one frame of a strip) centred on a point.
void Put(Canvas& screen, const Canvas& pic, Point at, int frames = 1, int frame = 0) {
    // Frames lie side by side and have equal widths. In a strip 960 wide with 20 frames each is 48
    // wide, and frame 4 starts at x = 192.
    const int fw = pic.Width() / frames;
    screen.Blit(pic.Crop(frame * fw, 0, fw, pic.Height()), static_cast<int>(at.x) - fw / 2,
                static_cast<int>(at.y) - pic.Height() / 2);
}

}  // namespace

// Everything is blitted straight onto the room picture, so the order of the calls is the stacking
// order. A piece moved earlier may end up hidden under another.
void WritePlayMontage(const Bundle& bundle, const std::string& data_dir, const std::string& montage_dir) {
    Canvas screen = Decode(Find(bundle, "Lotus_room.jpg"));
    const Consts c(Find(bundle, "consts.xml"));
    const Canvas sheet = Decode(Find(bundle, "tileset2.png"));
    // The tile sheet is a grid of 9 columns by 6 rows; a cell index n stands at column n % 9, row
    // n / 9.
    const int cw = sheet.Width() / 9, ch = sheet.Height() / 6;
    // The board: origin from the tile size and layout as the board computes it.
    const int W = 60, H = 76, LX = 6, LY = 8, cols = 14, rows = 8;
    // The divisions must stay integer ones, as they snap the origin to whole tiles: 1024 / 60 =
    // 17, half of it is 8, less 7 leaves 1 tile, so ox = 30 + 6 + 60 = 96.
    const float ox = static_cast<float>(W / 2 + 6 + ((1024 / W) / 2 - cols / 2) * W);
    // Likewise 768 / 76 = 10, half is 5, less 4 leaves 1, so oy = 38 - 13 + 76 = 101.
    const float oy = static_cast<float>(H / 2 - 13 + ((768 / H) / 2 - rows / 2) * H);
    struct Tile {
        float x, y;
        int layer;
        char kind;
    };
    std::vector<Tile> tiles;
    const Bytes src = ReadFile(data_dir + "/levels/pk3lv20.txt");
    // Grid coordinates count half tiles, so a tile at x = 3 has its centre at 96 + 3 * 30 = 186.
    for (const auto& g : ReadGridTiles(std::string(src.begin(), src.end())))
        tiles.push_back({ox + static_cast<float>(g.x * (W / 2)), oy + static_cast<float>(g.y * (H / 2)),
                         g.layer, g.kind});
    // Draw order: layers upwards; within a layer the tiles farthest from the lower left first.
    const float px = -1.5f * 1024, py = 2.0f * 768;
    // The reference point lies off the screen, beyond its lower left corner, since y grows
    // downwards. Nearer tiles are drawn later and cover their neighbours above and to the right.
    // Tiles at equal distance keep the order they were read in.
    std::stable_sort(tiles.begin(), tiles.end(), [&](const Tile& a, const Tile& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        return std::hypot(a.x - px, a.y - py) > std::hypot(b.x - px, b.y - py);
    });
    int face = 0;
    for (const auto& t : tiles) {
        const int body = t.kind == 'b' ? 43 : t.kind == 's' ? 44 : 42;
        // Each layer moves a tile 6 right and 8 up, so layer 2 is shifted by 12 and -16.
        const float bx = t.x + static_cast<float>(t.layer * LX), by = t.y - static_cast<float>(t.layer * LY);
        screen.Blit(sheet.Crop((body % 9) * cw, (body / 9) * ch, cw, ch), static_cast<int>(bx) - cw / 2,
                    static_cast<int>(by) - ch / 2);
        // Two tiles in a row of the draw order share a face, and after 84 tiles the faces start
        // again. The modulus keeps faces in cells 0 to 41, clear of the body cells 42 to 44.
        const int f = (face++ / 2) % 42;
        // The face sits one further layer step up and right of its body, and must be drawn after
        // it.
        screen.Blit(sheet.Crop((f % 9) * cw, (f / 9) * ch, cw, ch), static_cast<int>(bx) + LX - cw / 2,
                    static_cast<int>(by) - LY - ch / 2);
    }
    // The HUD at its points.
    Put(screen, Decode(Find(bundle, "Left_back.png")), c.Get("pos_left_back"));
    Put(screen, Decode(Find(bundle, "Right_back.png")), c.Get("pos_right_back"));
    const Point money = c.Get("pos_money"), steps = c.Get("pos_step_back");
    Put(screen, Decode(Find(bundle, "Money.png")), money);
    Put(screen, Decode(Find(bundle, "Step_back.png")), steps);
    const Canvas ring = Decode(Find(bundle, "mult_back.png"));
    const Point mult = c.Get("pos_mult_back");
    // Column 1, row 3 of the 5 x 7 grid is frame 16, where the ring is half full (16 / 32).
    // Dividing by 7 before multiplying keeps the crop on a frame boundary.
    screen.Blit(ring.Crop(ring.Width() / 5, ring.Height() / 7 * 3, ring.Width() / 5, ring.Height() / 7),
                static_cast<int>(mult.x) - ring.Width() / 10, static_cast<int>(mult.y) - ring.Height() / 14);
    const Point tm = c.Get("pos_text_mult");
    // The text point is an offset from the ring's centre, not a screen position. Frame 4 counts
    // from zero and shows "x5".
    Put(screen, Decode(Find(bundle, "Multiplier_numbers.png")), {mult.x + tm.x, mult.y + tm.y}, 20, 4);
    const Canvas slots = Decode(Find(bundle, "Slots_back.png"));
    // The picture's bottom edge lies 150 below the screen's: one 300 high starts at y = 618 and
    // shows its upper half.
    screen.Blit(slots, 0, 768 + 150 - slots.Height());
    Canvas mirrored(slots.Width(), slots.Height());
    for (int y = 0; y < slots.Height(); ++y)
        for (int x = 0; x < slots.Width(); ++x) mirrored.At(x, y) = slots.At(slots.Width() - 1 - x, y);
    screen.Blit(mirrored, 1024 - slots.Width(), 768 + 150 - slots.Height());
    Put(screen, Decode(Find(bundle, "Skill_Slot1.png")), c.Get("pos_skill_slot"));
    Put(screen, Decode(Find(bundle, "Bonus_Slot1.png")), c.Get("pos_bonus_slot"));
    // Button and icon share one point, so the icon has to follow the button to stay visible.
    Put(screen, Decode(Find(bundle, "Skill_01_small.png")), c.Get("pos_btn_skill"), 5);
    Put(screen, Decode(Find(bundle, "Skill3_s.png")), c.Get("pos_btn_skill"));
    Put(screen, Decode(Find(bundle, "Bonus_01_small.png")), c.Get("pos_btn_bonus"), 5);
    Put(screen, Decode(Find(bundle, "Bonus1_2s.png")), c.Get("pos_btn_bonus"));
    const Canvas bar = Decode(Find(bundle, "Bonus_progres.png"));
    const Point cb = c.Get("pos_circular_bar");
    // Column 2, row 2 is frame 12, a ring filled to 12 / 32.
    screen.Blit(bar.Crop(bar.Width() / 5 * 2, bar.Height() / 7 * 2, bar.Width() / 5, bar.Height() / 7),
                static_cast<int>(cb.x) - bar.Width() / 10, static_cast<int>(cb.y) - bar.Height() / 14);
    const Point menu = c.Get("pos_button_memu");
    Put(screen, Decode(Find(bundle, "GUI_menu_button.png")), {menu.x - 5, menu.y}, 5);
    const Font font(FontPath("DejaVuSans-Bold.ttf"));
    const Point tmi = c.Get("pos_text_money_ingame"), ts = c.Get("pos_text_steps");
    screen.TextCentred(font, 18, "1250", money.x + tmi.x, money.y + tmi.y, Hex(0xFFF4DC));
    screen.TextCentred(font, 18, "12", steps.x + ts.x, steps.y + ts.y, Hex(0xFFF4DC));
    std::filesystem::create_directories(montage_dir);
    WriteFileIfChanged(montage_dir + "/play.png", screen.Png());
}

// A sheet of every picture of the shell's mounts, each scaled into a cell with its name under it.
void WriteShellMontage(const Bundle& bundle, const std::string& montage_dir) {
    // The pointers refer to files inside the bundle, which saves copying them; the bundle must not
    // change while they are in use.
    std::vector<std::pair<std::string, const Bytes*>> pictures;
    for (const auto& m : bundle.Mounts()) {
        if (m.name != kButtonsMount && m.name != kSurfaceMount && m.name != "data/logos" && m.name != "data/trophies")
            continue;
        for (const auto& [name, bytes] : m.files) {
            // The length test keeps the subtraction from wrapping round on short names. The match
            // is case-sensitive.
            const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
            if (ext == ".png" || ext == ".jpg") pictures.emplace_back(name, &bytes);
        }
    }
    std::sort(pictures.begin(), pictures.end());
    const int cols = 12, cw = 170, ch = 150, pic_h = 124;
    // Rounds up so that a part-filled last row gets its space: 25 pictures need 36 / 12 = 3 rows.
    const int rows = (static_cast<int>(pictures.size()) + cols - 1) / cols;
    Canvas sheet(cols * cw, rows * ch, Hex(0x3A4A4E));
    const Font font(FontPath("DejaVuSans-Bold.ttf"));
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Canvas pic = Decode(*pictures[i].second);
        const int x0 = static_cast<int>(i % cols) * cw, y0 = static_cast<int>(i / cols) * ch;
        // The 1.0 keeps small pictures at their own size. One of 240 x 768 is limited by its
        // height: 120 / 768 = 0.15625, giving 37 x 120.
        const float scale = std::min({1.0f, static_cast<float>(cw - 8) / static_cast<float>(pic.Width()),
                                      static_cast<float>(pic_h - 4) / static_cast<float>(pic.Height())});
        // At least one pixel is kept, as a very long, thin picture could otherwise shrink to
        // nothing.
        const int w = std::max(1, static_cast<int>(static_cast<float>(pic.Width()) * scale));
        const int h = std::max(1, static_cast<int>(static_cast<float>(pic.Height()) * scale));
        Canvas small(w, h);
        // Each target pixel takes a single source pixel; the clamps guard the last row and column
        // against rounding in the division.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                small.At(x, y) = pic.At(std::min(pic.Width() - 1, static_cast<int>(static_cast<float>(x) / scale)),
                                        std::min(pic.Height() - 1, static_cast<int>(static_cast<float>(y) / scale)));
        // Pictures are centred in the cell's upper 124 rows, which leaves the 26 below for the
        // name.
        sheet.Blit(small, x0 + (cw - w) / 2, y0 + (pic_h - h) / 2);
        sheet.TextCentred(font, 10, pictures[i].first, static_cast<float>(x0 + cw / 2),
                          static_cast<float>(y0 + pic_h + 12), Hex(0xFFF4DC));
    }
    std::filesystem::create_directories(montage_dir);
    WriteFileIfChanged(montage_dir + "/shell.png", sheet.Png());
}

}  // namespace datagen
