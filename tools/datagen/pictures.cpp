// The board's, HUD's and pause menu's pictures, the room backgrounds, the level
// pictures of the levels screen and the particle textures with their descriptions.
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "button_strip.h"
#include "canvas.h"
#include "generators.h"
#include "text_data.h"

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;
// A level's picture on the levels screen, and the card around it.
constexpr int kLevelPictureWidth = 124, kLevelPictureHeight = 110;

struct Theme {
    Rgba face_hi = Hex(0xB23A26), face_lo = Hex(0x7A1D12), rim = Hex(0xE9C46A), ink = Hex(0xFFF4DC);
};

// Colours of a button face in one state.
void StateColours(ButtonState s, const Theme& t, Rgba& hi, Rgba& lo, Rgba& rim) {
    hi = t.face_hi;
    lo = t.face_lo;
    rim = t.rim;
    switch (s) {
        case kHover:  // lit, but not so much that a light caption fades into it
            hi = Shade(hi, 1.12f);
            lo = Shade(lo, 1.18f);
            rim = Shade(rim, 1.12f);
            break;
        case kPressed:
            hi = Shade(hi, 0.75f);
            lo = Shade(lo, 0.7f);
            break;
        case kSelected:
            hi = Mix(hi, Hex(0xF2C14E), 0.3f);  // light captions stay readable on it
            rim = Hex(0xFFF3B0);
            break;
        case kDisabled: {
            auto grey = [](Rgba c) {
                const float v = (c.r + c.g + c.b) / 3;
                return Rgba{v, v, v, c.a};
            };
            hi = grey(hi);
            lo = grey(lo);
            rim = grey(rim);
            break;
        }
        default:
            break;
    }
}

// A wide lacquered button with a caption.
Canvas TextButton(int w, int h, const std::string& caption, const Theme& t = {}) {
    return Strip(w, h, [&](Canvas& c, ButtonState s) {
        Rgba hi, lo, rim;
        StateColours(s, t, hi, lo, rim);
        const float d = s == kPressed ? 1.0f : 0.0f;
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        c.RoundRect(1, 2, fw - 1, fh - 1, fh * 0.35f, Solid(Rgba{0, 0, 0, 0.35f}));
        c.RoundRect(1, 1 + d, fw - 2, fh - 3 + d, fh * 0.35f, Solid(rim));
        c.RoundRect(3, 3 + d, fw - 4, fh - 5 + d, fh * 0.3f, Vertical(3, hi, fh - 5, lo));
        c.TextCentred(Bold(), fh * 0.42f, caption, fw / 2, fh / 2 - 1 + d, t.ink);
    });
}

// A round button with an icon drawn by the caller.
Canvas RoundButton(int size, const std::function<void(Canvas&, float cx, float cy, float r, Rgba ink)>& icon,
                   const Theme& t = {}) {
    return Strip(size, size, [&](Canvas& c, ButtonState s) {
        Rgba hi, lo, rim;
        StateColours(s, t, hi, lo, rim);
        const float r = static_cast<float>(size) / 2 - 2, cx = static_cast<float>(size) / 2;
        const float cy = cx + (s == kPressed ? 1.0f : 0.0f);
        c.Circle(cx, cx + 1.5f, r, Solid(Rgba{0, 0, 0, 0.35f}));
        c.Circle(cx, cy, r, Solid(rim));
        c.Circle(cx, cy, r - 3, Radial(cx - r * 0.3f, cy - r * 0.4f, r * 1.4f, Shade(hi, 1.15f), lo));
        icon(c, cx, cy, r, t.ink);
    });
}

// A panel of dark lacquer with a gold rim; opaque unless asked, so no board or screen shows through it.
Canvas Panel(int w, int h, float radius, float alpha = 1.0f) {
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    c.RoundRect(0, 0, fw, fh, radius, Solid(Rgba{0.85f, 0.66f, 0.3f, alpha}));
    c.RoundRect(3, 3, fw - 3, fh - 3, radius - 2,
                Vertical(3, Rgba{0.33f, 0.11f, 0.07f, alpha}, fh, Rgba{0.18f, 0.05f, 0.04f, alpha}));
    c.Stroke(RoundRectSdf(7, 7, fw - 7, fh - 7, std::max(2.0f, radius - 5)), 0.6f,
             Solid(Rgba{0.9f, 0.72f, 0.35f, 0.6f}));
    if (std::min(w, h) >= 200) {
        // Large panels: a faint lattice in the lacquer and a gold knot in each corner.
        const Rgba faint{0.55f, 0.28f, 0.12f, 0.12f * alpha};
        for (float x = 28; x < fw - 20; x += 24) c.Line(x, 14, x, fh - 14, 0.5f, Solid(faint));
        for (float y = 28; y < fh - 20; y += 24) c.Line(14, y, fw - 14, y, 0.5f, Solid(faint));
        const float inset = std::max(16.0f, radius);
        for (float x : {inset, fw - inset})
            for (float y : {inset, fh - inset}) {
                c.Fill(RingSdf(x, y, 7, 1.4f), Solid(Rgba{0.91f, 0.77f, 0.42f, 0.8f * alpha}));
                c.Circle(x, y, 2.5f, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.9f * alpha}));
            }
    }
    return c;
}

// A ring of frames filling clockwise from the top: the animation bars' 5 x 7 grid of 33 frames.
Canvas ProgressRing(int frame, float thickness, Rgba fill, Rgba track) {
    Canvas strip(frame * 5, frame * 7);
    const float r = static_cast<float>(frame) / 2 - thickness / 2 - 2;
    for (int k = 0; k < 35; ++k) {
        const float share = std::min(1.0f, static_cast<float>(k) / 32.0f);
        Canvas f(frame, frame);
        const float c0 = static_cast<float>(frame) / 2;
        f.Fill(RingSdf(c0, c0, r, thickness / 2), Solid(track));
        if (share > 0) {
            f.Fill(
                [&](float x, float y) {
                    const float ring = RingSdf(c0, c0, r, thickness / 2)(x, y);
                    float a = std::atan2(x - c0, -(y - c0));  // 0 at the top, clockwise
                    if (a < 0) a += 2 * kPi;
                    const float cut = (a - share * 2 * kPi) * r;  // past the end of the filled arc
                    return share >= 1.0f ? ring : std::max(ring, cut);
                },
                Vertical(0, Shade(fill, 1.3f), static_cast<float>(frame), fill));
        }
        strip.Blit(f, (k % 5) * frame, (k / 5) * frame);
    }
    return strip;
}

void AddHud(Bundle& b, Canvas& montage) {
    const std::string m = kSurfaceMount;
    // Selection marker over a chip and the hint frame around one.
    Canvas marker(72, 76);
    marker.Stroke(RoundRectSdf(3, 3, 69, 73, 8), 2.2f, Solid(Hex(0xFFD54A)));
    marker.Stroke(RoundRectSdf(3, 3, 69, 73, 8), 4.5f, Solid(Rgba{1.0f, 0.85f, 0.3f, 0.35f}));
    b.Add(m, true, "Board.png", marker.Png());
    Canvas frame(96, 108);
    for (int i = 0; i < 6; ++i)
        frame.Stroke(RoundRectSdf(8, 8, 88, 100, 10), 1.0f + static_cast<float>(i),
                     Solid(Rgba{0.55f, 0.95f, 1.0f, 0.16f}));
    frame.Stroke(RoundRectSdf(8, 8, 88, 100, 10), 1.4f, Solid(Hex(0xB8F4FF)));
    b.Add(m, true, "board.png", frame.Png());

    // The top bar: backs of the score, the moves and the multiplier.
    Canvas left = Panel(280, 56, 18);
    Canvas right = Panel(280, 56, 18);
    b.Add(m, true, "Left_back.png", left.Png());
    b.Add(m, true, "Right_back.png", right.Png());
    auto counter = [](int w, int h) {
        Canvas c(w, h);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        c.RoundRect(0, 0, fw, fh, fh / 2, Solid(Hex(0xC9A04A)));
        c.RoundRect(2, 2, fw - 2, fh - 2, fh / 2 - 2, Vertical(2, Hex(0x1E0C08), fh, Hex(0x3A1A10)));
        return c;
    };
    Canvas money = counter(150, 40);
    money.Circle(22, 20, 13, Radial(18, 18, 16, Hex(0xFFE07A), Hex(0xC08A1E)));
    money.TextCentred(Serif(), 14, "$", 22, 20, Hex(0x6A4210));
    b.Add(m, true, "Money.png", money.Png());
    Canvas steps = counter(90, 40);
    steps.Line(14, 12, 22, 28, 3, Solid(Hex(0xE9C46A)));
    steps.Line(22, 12, 14, 28, 3, Solid(Hex(0xE9C46A)));
    b.Add(m, true, "Step_back.png", steps.Png());
    Canvas coin(40, 40);  // the size of the other task icons it stands among
    coin.Circle(20, 20, 18, Solid(Hex(0x9A6A12)));
    coin.Circle(20, 20, 15.5f, Radial(15, 14, 20, Hex(0xFFE58A), Hex(0xD49A24)));
    coin.Stroke(RoundRectSdf(15, 15, 25, 25, 1.5f), 1.3f, Solid(Hex(0x9A6A12)));
    b.Add(m, true, "Money_icon.png", coin.Png());

    b.Add(m, true, "mult_back.png", ProgressRing(72, 8, Hex(0x5BD16A), Rgba{0, 0, 0, 0.45f}).Png());
    b.Add(m, true, "Bonus_progres.png", ProgressRing(104, 9, Hex(0x4FB3F6), Rgba{0, 0, 0, 0.4f}).Png());
    Canvas full(104, 104);
    full.Fill(RingSdf(52, 52, 43, 7), Solid(Rgba{0.6f, 0.9f, 1.0f, 0.9f}));
    full.Fill(RingSdf(52, 52, 43, 12), Solid(Rgba{0.6f, 0.9f, 1.0f, 0.3f}));
    b.Add(m, true, "full_bonus_pbar.png", full.Png());

    // Multiplier digits x1 .. x20, plain and lit.
    for (int lit = 0; lit < 2; ++lit) {
        Canvas digits(48 * 20, 40);
        for (int k = 1; k <= 20; ++k) {
            Canvas d(48, 40);
            const std::string t = "x" + std::to_string(k);
            const Rgba ink = lit ? Hex(0xFFF2A0) : Hex(0xFFFFFF);
            if (lit) d.TextCentred(Bold(), 24, t, 24, 21, Rgba{1.0f, 0.8f, 0.2f, 0.5f});
            d.TextCentred(Bold(), 20, t, 24, 20, ink);
            digits.Blit(d, (k - 1) * 48, 0);
        }
        b.Add(m, true, lit ? "Multiplier_numbers_select.png" : "Multiplier_numbers.png", digits.Png());
    }

    // Bottom corners: the slot backs, the two slot sockets, their buttons and icons.
    Canvas slots(300, 300);
    slots.Fill(CircleSdf(0, 300, 262),
               Vertical(0, Rgba{0.33f, 0.11f, 0.07f, 0.95f}, 300, Rgba{0.15f, 0.04f, 0.03f, 0.95f}));
    slots.Fill(RingSdf(0, 300, 260, 2.5f), Solid(Hex(0xD9B25A)));
    b.Add(m, true, "Slots_back.png", slots.Png());
    auto socket = [](int size, Rgba tint) {
        Canvas c(size, size);
        const float mid = static_cast<float>(size) / 2;
        c.Circle(mid, mid, mid - 2, Solid(Hex(0x2A100A)));
        c.Fill(RingSdf(mid, mid, mid - 4, 2.5f), Solid(tint));
        return c;
    };
    // The skill slot stays small: the tutorial's skip mark stands just up and right of it, and
    // its arrow's tip, 25 right of and 43 below the point it shows, must still land on the button.
    constexpr int kSkillSocket = 64, kSkillButton = 56, kSkillIcon = 40;
    const Canvas skill_socket = socket(kSkillSocket, Hex(0xA98BE0));
    b.Add(m, true, "Skill_Slot1.png", skill_socket.Png());
    b.Add(m, true, "Bonus_Slot1.png", socket(112, Hex(0x6EC6F5)).Png());
    Theme skill{Hex(0x7E5BC9), Hex(0x3C2470), Hex(0xD9C8FF), Hex(0xFFFFFF)};
    Theme bonus{Hex(0x2E8FD8), Hex(0x144A7A), Hex(0xBFE8FF), Hex(0xFFFFFF)};
    auto none = [](Canvas&, float, float, float, Rgba) {};
    const Canvas skill_button = RoundButton(kSkillButton, none, skill);
    b.Add(m, true, "Skill_01_small.png", skill_button.Png());
    b.Add(m, true, "Bonus_01_small.png", RoundButton(80, none, bonus).Png());
    Canvas eye(kSkillIcon, kSkillIcon);  // the skill: shade the blocked tiles
    {
        const float e = static_cast<float>(kSkillIcon) / 2;
        eye.Fill(EllipseSdf(e, e, 16, 9), Solid(Hex(0xFFFFFF)));
        eye.Circle(e, e, 6.5f, Solid(Hex(0x3C2470)));
        eye.Circle(e - 2.5f, e - 2.5f, 2, Solid(Hex(0xFFFFFF)));
    }
    b.Add(m, true, "Skill3_s.png", eye.Png());
    Canvas shuffle(48, 48);  // the bonus: shuffle, two crossing arrows
    for (int k = 0; k < 2; ++k) {
        const float y0 = k == 0 ? 14.0f : 34.0f, y1 = k == 0 ? 34.0f : 14.0f;
        shuffle.Line(8, y0, 34, y1, 4, Solid(Hex(0xFFFFFF)));
        shuffle.Fill(PolygonSdf({34, y1 - 7, 44, y1, 34, y1 + 7}), Solid(Hex(0xFFFFFF)));
    }
    b.Add(m, true, "Bonus1_2s.png", shuffle.Png());

    // Full-screen layers: the dark layer behind panels and the black mask of screen changes.
    b.Add(m, true, "Dark_back.png", Canvas(32, 32, Rgba{0.02f, 0.01f, 0.03f, 0.6f}).Png());
    b.Add(m, true, "black_mask.png", Canvas(32, 32, Rgba{0, 0, 0, 1}).Png());

    // The pause menu: its round toggle, the back it hangs and the four buttons on it.
    const std::string btns = kButtonsMount;
    b.Add(btns, true, "GUI_menu_button.png",
          RoundButton(56, [](Canvas& c, float cx, float cy, float, Rgba ink) {
              for (int k = -1; k <= 1; ++k)
                  c.Line(cx - 11, cy + 7.0f * static_cast<float>(k), cx + 11,
                         cy + 7.0f * static_cast<float>(k), 3.5f, Solid(ink));
          }).Png());
    b.Add(m, true, "Menu_back.png", Panel(220, 280, 18).Png());
    b.Add(btns, true, "MainMenu.png", TextButton(180, 44, "Main menu").Png());
    b.Add(btns, true, "Options.png", TextButton(180, 44, "Options").Png());
    b.Add(btns, true, "Replay.png", TextButton(180, 44, "Restart").Png());
    b.Add(btns, true, "Tutorials.png", TextButton(180, 44, "Help").Png());

    // A montage of the HUD as it stands during play.
    montage.Blit(left, 10, 2);
    montage.Blit(money, 29, 12);
    montage.Blit(steps, 193, 12);
    montage.Blit(right, 734, 2);
    montage.Blit(ProgressRing(72, 8, Hex(0x5BD16A), Rgba{0, 0, 0, 0.45f}).Crop(72 * 1, 72 * 3, 72, 72), 922,
                 0);
    montage.Blit(slots, 0, 618);
    montage.Blit(skill_socket, 62 - kSkillSocket / 2, 716 - kSkillSocket / 2);
    montage.Blit(skill_button.Crop(0, 0, kSkillButton, kSkillButton), 62 - kSkillButton / 2,
                 716 - kSkillButton / 2);
    montage.Blit(eye, 62 - kSkillIcon / 2, 716 - kSkillIcon / 2);
}

// The six rooms behind the board, one per pack, and the loading screen's back.
struct Room {
    const char* name;
    Rgba wall_top, wall_bottom, accent;
    int motif;  // 0 lotus, 1 crane, 2 bamboo, 3 phoenix, 4 sakura, 5 dragon
};

void DrawMotif(Canvas& c, const Room& r, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0, 1);
    const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
    switch (r.motif) {
        case 0:  // lotus pads and flowers on still water, with a few ripples
            for (int i = 0; i < 12; ++i) {
                const float x = u(rng) * W, y = H * (0.3f + 0.65f * u(rng)), s = 40 + 80 * u(rng);
                for (int k = 1; k <= 3; ++k) {
                    const float rr = s * static_cast<float>(k) / 3;
                    c.Fill([=](float px,
                               float py) { return std::abs(EllipseSdf(x, y, rr, rr * 0.3f)(px, py)) - 0.8f; },
                           Solid(Rgba{0.7f, 0.9f, 0.95f, 0.12f}), x - rr - 2, y - rr, x + rr + 2, y + rr);
                }
            }
            for (int i = 0; i < 14; ++i) {
                const float x = u(rng) * W, y = H * (0.72f + 0.25f * u(rng)), s = 30 + 40 * u(rng);
                c.Fill(EllipseSdf(x, y, s, s * 0.35f), Solid(Rgba{0.2f, 0.45f, 0.25f, 0.8f}));
                if (i % 3 == 0)
                    for (int k = 0; k < 5; ++k) {
                        const float a = -kPi / 2 + (static_cast<float>(k) - 2) * 0.4f;
                        c.Fill(EllipseSdf(x + std::cos(a) * s * 0.3f, y - s * 0.25f + std::sin(a) * s * 0.3f,
                                          s * 0.14f, s * 0.3f),
                               Solid(Rgba{0.95f, 0.6f, 0.72f, 0.9f}));
                    }
            }
            break;
        case 1:  // cranes flying over a low sun
            c.Circle(W * 0.78f, H * 0.3f, 90, Solid(Rgba{0.95f, 0.55f, 0.3f, 0.5f}));
            for (int i = 0; i < 7; ++i) {
                const float x = W * (0.1f + 0.8f * u(rng)), y = H * (0.1f + 0.25f * u(rng)),
                            s = 14 + 16 * u(rng);
                c.Line(x - s, y - s * 0.3f, x, y, 3, Solid(Rgba{0.15f, 0.12f, 0.15f, 0.7f}));
                c.Line(x, y, x + s, y - s * 0.35f, 3, Solid(Rgba{0.15f, 0.12f, 0.15f, 0.7f}));
            }
            for (float x = 0; x < W; x += 6)
                c.Line(x, H * 0.85f + std::sin(x * 0.01f) * 10, x + 6, H, 6,
                       Solid(Rgba{0.35f, 0.28f, 0.16f, 0.6f}));
            break;
        case 2:  // a grove of bamboo stalks
            for (int i = 0; i < 22; ++i) {
                const float x = u(rng) * W, w = 10 + 14 * u(rng);
                const Rgba col{0.25f + 0.2f * u(rng), 0.5f + 0.2f * u(rng), 0.2f, 0.55f};
                c.RoundRect(x, -10, x + w, H + 10, w / 2, Solid(col));
                for (float y = 40 + 60 * u(rng); y < H; y += 90 + 30 * u(rng))
                    c.Line(x - 2, y, x + w + 2, y, 3, Solid(Shade(col, 0.6f)));
            }
            break;
        case 3:  // phoenix feathers: sweeping red and gold plumes, each with an eye at its tip
            for (int i = 0; i < 14; ++i) {
                const float x0 = W * u(rng), a = -kPi / 2 + (u(rng) - 0.5f) * 1.4f,
                            len = H * (0.45f + 0.35f * u(rng));
                const float bend = (u(rng) - 0.5f) * 160;
                const Rgba col =
                    i % 2 == 0 ? Rgba{0.95f, 0.35f, 0.15f, 0.45f} : Rgba{1.0f, 0.75f, 0.3f, 0.4f};
                float lx = x0, ly = H;
                for (int k = 1; k <= 40; ++k) {
                    const float t = static_cast<float>(k) / 40;
                    const float x = x0 + std::cos(a) * len * t + bend * t * t, y = H + std::sin(a) * len * t;
                    c.Line(lx, ly, x, y, 14 * (1 - t) + 2, Solid(col));
                    lx = x;
                    ly = y;
                }
                c.Fill(EllipseSdf(lx, ly, 16, 22), Solid(Rgba{1.0f, 0.8f, 0.3f, 0.5f}));
                c.Circle(lx, ly, 8, Solid(Rgba{0.55f, 0.1f, 0.1f, 0.6f}));
            }
            break;
        case 4: {  // two cherry branches with blossoms, reaching in from the upper corners
            for (int side = 0; side < 2; ++side) {
                float x = side == 0 ? -20.0f : W + 20, y = side == 0 ? H * 0.05f : H * 0.3f;
                const float dir = side == 0 ? 1.0f : -1.0f;
                for (int k = 0; k < 22; ++k) {
                    const float nx = x + dir * 26, ny = y + 8 + (u(rng) - 0.5f) * 16;
                    c.Line(x, y, nx, ny, 12 - static_cast<float>(k) * 0.45f,
                           Solid(Rgba{0.3f, 0.18f, 0.14f, 0.9f}));
                    if (k > 3 && k % 2 == 0)
                        for (int f = 0; f < 4; ++f) {
                            const float bx = nx + (u(rng) - 0.5f) * 60, by = ny + (u(rng) - 0.5f) * 50;
                            for (int q = 0; q < 5; ++q) {
                                const float pa = 2 * kPi * static_cast<float>(q) / 5;
                                c.Circle(bx + std::cos(pa) * 5, by + std::sin(pa) * 5, 4.5f,
                                         Solid(Rgba{1.0f, 0.75f, 0.85f, 0.9f}));
                            }
                            c.Circle(bx, by, 2, Solid(Rgba{0.85f, 0.35f, 0.5f, 1}));
                        }
                    x = nx;
                    y = ny;
                }
            }
            break;
        }
        default: {  // the azure dragon: a long scaled body winding through clouds, its head on the right
            for (int i = 0; i < 9; ++i) {
                const float cx = W * u(rng), cy = H * u(rng);
                for (int k = 0; k < 5; ++k)
                    c.Circle(cx + (static_cast<float>(k) - 2) * 34, cy - static_cast<float>(k % 2) * 16,
                             30 + 8 * static_cast<float>(k % 3), Solid(Rgba{0.8f, 0.88f, 1.0f, 0.07f}));
            }
            float hx = 0, hy = 0;
            for (int k = 0; k < 160; ++k) {
                const float t = static_cast<float>(k) / 160;
                const float x = W * (t * 1.1f - 0.12f), y = H * 0.55f + std::sin(t * 8) * H * 0.22f;
                const float rad = 30 * (0.5f + 0.5f * t);
                c.Circle(x, y, rad, Solid(Rgba{0.16f, 0.38f, 0.72f, 0.5f}));
                c.Fill(RingSdf(x, y, rad * 0.7f, 1.2f), Solid(Rgba{0.55f, 0.75f, 1.0f, 0.25f}), x - rad,
                       y - rad, x + rad, y + rad);
                hx = x;
                hy = y;
            }
            c.Fill(EllipseSdf(hx + 20, hy, 48, 34), Solid(Rgba{0.2f, 0.45f, 0.8f, 0.7f}));
            c.Line(hx + 10, hy - 28, hx - 30, hy - 70, 5, Solid(Rgba{0.9f, 0.8f, 0.5f, 0.7f}));
            c.Line(hx + 30, hy - 28, hx + 10, hy - 76, 5, Solid(Rgba{0.9f, 0.8f, 0.5f, 0.7f}));
            c.Circle(hx + 36, hy - 8, 7, Solid(Rgba{1.0f, 0.85f, 0.3f, 0.9f}));
            c.Line(hx + 60, hy + 10, hx + 120, hy + 40, 3, Solid(Rgba{0.8f, 0.9f, 1.0f, 0.5f}));
            c.Line(hx + 60, hy + 16, hx + 110, hy + 70, 3, Solid(Rgba{0.8f, 0.9f, 1.0f, 0.5f}));
            break;
        }
    }
}

Canvas DrawRoom(const Room& r, int seed) {
    Canvas c(1024, 768);
    c.Fill([](float, float) { return -1.0f; }, Vertical(0, r.wall_top, 768, r.wall_bottom));
    std::mt19937 rng(static_cast<unsigned>(seed));
    DrawMotif(c, r, rng);
    // A soft vignette keeps the middle calm for the board.
    c.Fill([](float, float) { return -1.0f; },
           [](float x, float y) {
               const float d = std::hypot((x - 512) / 620, (y - 384) / 480);
               return Rgba{0, 0, 0, std::clamp((d - 0.55f) * 0.9f, 0.0f, 0.6f)};
           });
    return c;
}

// Room 0..5 are the packs' rooms, 6 the loading screen's back.
void AddRoomPicture(Bundle& b, int index) {
    const Room rooms[] = {
        {"Lotus_room.jpg", Hex(0x2C5E66), Hex(0x17343A), Hex(0xF29BB5), 0},
        {"Crane_room2.jpg", Hex(0xE3B27A), Hex(0x7A4E2C), Hex(0x222222), 1},
        {"Bamboo_room3.jpg", Hex(0x5E8A4A), Hex(0x20361A), Hex(0x9BD16A), 2},
        {"Phoenix_room.jpg", Hex(0x7A1E16), Hex(0x2E0A08), Hex(0xF2A03A), 3},
        {"CherryTree_room.jpg", Hex(0xE7C6CF), Hex(0x8A5A6A), Hex(0xFFFFFF), 4},
        {"Dragon_room6.jpg", Hex(0x1E3C6E), Hex(0x0A1630), Hex(0x6FB8FF), 5},
    };
    if (index < 6)
        b.Add(kSurfaceMount, true, rooms[index].name, DrawRoom(rooms[index], 11 + index).Jpg(88));
    else
        b.Add(kSurfaceMount, true, "loading_back.jpg", DrawRoom(rooms[5], 99).Jpg(88));
}

// The levels screen's picture of a level: its layout seen from above, on the pack's colour.
void AddLevelPictures(Bundle& b, const std::string& data_dir, Canvas& montage) {
    const Rgba colours[] = {Hex(0x2C5E66), Hex(0xA8763E), Hex(0x4E7A3A),
                            Hex(0x8A2A1C), Hex(0xB87A8E), Hex(0x2A4E8A)};
    for (int pack = 1; pack <= 6; ++pack) {
        for (int level = 1; level <= 20; ++level) {
            const std::string src =
                data_dir + "/levels/pk" + std::to_string(pack) + "lv" + std::to_string(level) + ".txt";
            const Bytes text = ReadFile(src);
            Canvas c(kLevelPictureWidth, kLevelPictureHeight);
            const float fw = kLevelPictureWidth, fh = kLevelPictureHeight;
            const Rgba bg = colours[pack - 1];
            c.RoundRect(0, 0, fw, fh, 12, Vertical(0, Shade(bg, 1.2f), fh, Shade(bg, 0.7f)));
            c.Stroke(RoundRectSdf(1.5f, 1.5f, fw - 1.5f, fh - 1.5f, 11), 1.2f, Solid(Hex(0xE9C46A)));
            // Tiles of the grid in half-tile steps of 5 x 6 units, layers shifted; the layout is
            // scaled to fill the picture (never above 1.6) and stands in its middle.
            const auto tiles = ReadGridTiles(std::string(text.begin(), text.end()));
            auto at_x = [](const auto& t) {
                return static_cast<float>(t.x) * 5.0f + static_cast<float>(t.layer);
            };
            auto at_y = [](const auto& t) {
                return static_cast<float>(t.y) * 6.0f - static_cast<float>(t.layer);
            };
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (const auto& t : tiles) {
                x0 = std::min(x0, at_x(t) - 5.0f);
                x1 = std::max(x1, at_x(t) + 5.0f);
                y0 = std::min(y0, at_y(t) - 6.0f);
                y1 = std::max(y1, at_y(t) + 6.0f);
            }
            const float k =
                tiles.empty() ? 1.0f : std::min({1.6f, (fw - 16) / (x1 - x0), (fh - 16) / (y1 - y0)});
            const float ox = fw / 2 - k * (x0 + x1) / 2, oy = fh / 2 - k * (y0 + y1) / 2;
            for (const auto& t : tiles) {
                const float px = ox + k * at_x(t), py = oy + k * at_y(t);
                const Rgba col = t.kind == 's' ? Hex(0xF2C757)
                                 : t.kind == 'b'
                                     ? Hex(0xB8EBA8)
                                     : Shade(Hex(0xF3EAD2), 0.85f + 0.06f * static_cast<float>(t.layer));
                c.RoundRect(px - 4.7f * k, py - 5.7f * k, px + 4.7f * k, py + 5.7f * k, 1.5f * k,
                            Solid(Rgba{0, 0, 0, 0.35f}));
                c.RoundRect(px - 4.3f * k, py - 5.3f * k, px + 4.3f * k, py + 5.3f * k, 1.5f * k, Solid(col));
            }
            montage.Blit(c, (level - 1) % 10 * (kLevelPictureWidth + 2),
                         ((pack - 1) * 2 + (level - 1) / 10) * (kLevelPictureHeight + 2));
            b.AddQualified("data/bgnd/" + std::to_string(pack), std::to_string(level) + ".png", c.Png());
        }
    }
}

// Particle textures and descriptions of the title screen's and final comic's effects.
void AddParticles(Bundle& b) {
    const std::string m = kParticlesMount;
    Canvas glow(32, 32);
    glow.Fill(CircleSdf(16, 16, 15), Radial(16, 16, 15, Rgba{1, 1, 1, 1}, Rgba{1, 1, 1, 0}));
    b.Add(m, true, "particle_glow.png", glow.Png());
    Canvas petal(32, 32);
    petal.Fill(EllipseSdf(16, 16, 13, 7), Radial(12, 14, 16, Rgba{1, 1, 1, 1}, Rgba{1.0f, 0.8f, 0.9f, 0.9f}));
    b.Add(m, true, "particle_petal.png", petal.Png());
    Canvas star(32, 32);
    std::vector<float> pts;
    for (int k = 0; k < 8; ++k) {
        const float a = -kPi / 2 + kPi * static_cast<float>(k) / 4, r = k % 2 == 0 ? 15.0f : 4.0f;
        pts.push_back(16 + std::cos(a) * r);
        pts.push_back(16 + std::sin(a) * r);
    }
    star.Fill(PolygonSdf(pts), Solid(Rgba{1, 1, 1, 1}));
    b.Add(m, true, "particle_star.png", star.Png());

    struct Desc {
        const char* file;
        const char* texture;
        const char* multiply;
        int max_count;
        float spread, frequency;
        const char* gravity;
        const char* area;
        float lifetime;
        const char* velocity;
        float tangent, radial, start_size, end_size;
        const char *start, *middle, *end;
    };
    const Desc descs[] = {
        {"petals.xml", "particle_petal.png", "false", 60, 1.2f, 6, "10 18", "900 40", 7.0f, "20 40", 4, 0, 14,
         10, "0xFFFFD0E0", "0xDDFFB8CC", "0x00FF9FB5"},
        {"sparkles.xml", "particle_star.png", "true", 40, 6.28f, 8, "0 -6", "420 200", 2.2f, "0 -20", 0, -4,
         6, 16, "0xFFFFF2B0", "0xAAFFD060", "0x00FF9020"},
        {"fireworks.xml", "particle_glow.png", "true", 300, 6.28f, 90, "0 60", "30", 1.6f, "0 -180", 0, -40,
         10, 2, "0xFFFFFFFF", "0xDDFFB040", "0x00FF4020"},
    };
    for (const auto& d : descs) {
        pugi::xml_document doc;
        auto p = doc.append_child("particles");
        p.append_attribute("texture") = d.texture;
        p.append_attribute("multiply") = d.multiply;
        p.append_attribute("maxCount") = d.max_count;
        p.append_attribute("spreadAngle") = d.spread;
        p.append_attribute("frequency") = d.frequency;
        p.append_attribute("gravity") = d.gravity;
        p.append_attribute("area") = d.area;
        auto child = [&](const char* name, const std::string& v) {
            p.append_child(name).text().set(v.c_str());
        };
        auto num = [](float v) {
            std::ostringstream o;
            o << v;
            return o.str();
        };
        child("lifetime", num(d.lifetime));
        child("velocity", d.velocity);
        child("tangent", num(d.tangent));
        child("radial", num(d.radial));
        child("startSize", num(d.start_size));
        child("endSize", num(d.end_size));
        child("startColor", d.start);
        child("averColor", d.middle);
        child("endColor", d.end);
        std::ostringstream out;
        doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
        b.AddText(m, true, d.file, out.str());
    }
    const char* groups =
        "<?xml version=\"1.0\"?>\n"
        "<!-- Ambient effects: petals and sparkles on the title, packs and trophies screens,\n"
        "     fireworks over the final comic. -->\n"
        "<TITLE_PARTICLES>\n"
        "\t<emitter file=\"petals.xml\" x=\"512\" y=\"-20\"/>\n"
        "\t<emitter file=\"sparkles.xml\" x=\"512\" y=\"300\"/>\n"
        "</TITLE_PARTICLES>\n"
        "<END_COMICS_PARTICLES>\n"
        "\t<emitter file=\"fireworks.xml\" x=\"300\" y=\"250\"/>\n"
        "\t<emitter file=\"fireworks.xml\" x=\"724\" y=\"200\"/>\n"
        "</END_COMICS_PARTICLES>\n";
    b.AddText(m, true, "particles.xml", groups);
}

// Stand-in pictures of the shell's screens: plain but complete, so every screen has something to
// show; a screen's own generator part replaces any of them by making a file of the same name.
Canvas Icon(int size, const std::function<void(Canvas&, float c, float r)>& draw) {
    Canvas c(size, size);
    draw(c, static_cast<float>(size) / 2, static_cast<float>(size) / 2 - 2);
    return c;
}

void AddScreenPictures(Bundle& b) {
    const std::string btn = kButtonsMount, surf = kSurfaceMount;
    const std::string logos = "data/logos", trophies = "data/trophies";
    auto none = [](Canvas&, float, float, float, Rgba) {};
    auto cross = [](Canvas& c, float cx, float cy, float r, Rgba ink) {
        c.Line(cx - r * 0.35f, cy - r * 0.35f, cx + r * 0.35f, cy + r * 0.35f, r * 0.2f, Solid(ink));
        c.Line(cx + r * 0.35f, cy - r * 0.35f, cx - r * 0.35f, cy + r * 0.35f, r * 0.2f, Solid(ink));
    };
    auto tick = [](Canvas& c, float cx, float cy, float r, Rgba ink) {
        c.Line(cx - r * 0.4f, cy, cx - r * 0.1f, cy + r * 0.3f, r * 0.2f, Solid(ink));
        c.Line(cx - r * 0.1f, cy + r * 0.3f, cx + r * 0.45f, cy - r * 0.35f, r * 0.2f, Solid(ink));
    };
    auto arrow = [](float dir) {
        return [dir](Canvas& c, float cx, float cy, float r, Rgba ink) {
            c.Fill(PolygonSdf({cx + dir * r * 0.45f, cy, cx - dir * r * 0.3f, cy - r * 0.45f,
                               cx - dir * r * 0.3f, cy + r * 0.45f}),
                   Solid(ink));
        };
    };
    auto plus = [](Canvas& c, float cx, float cy, float r, Rgba ink) {
        c.Line(cx - r * 0.45f, cy, cx + r * 0.45f, cy, r * 0.2f, Solid(ink));
        c.Line(cx, cy - r * 0.45f, cx, cy + r * 0.45f, r * 0.2f, Solid(ink));
    };
    const Theme green{Hex(0x4C9A3A), Hex(0x24501A), Hex(0xE9C46A), Hex(0xFFFFFF)};
    // Buttons: strips of five frames.
    b.Add(btn, true, "Ok_middle.png", RoundButton(64, tick, green).Png());
    b.Add(btn, true, "Delete_middle.png", RoundButton(64, cross).Png());
    // Its height spaces the players rows.
    b.Add(btn, true, "DeleteButton_smoll.png", RoundButton(48, cross).Png());
    b.Add(btn, true, "PlusButton_smoll.png", RoundButton(48, plus, green).Png());
    b.Add(btn, true, "QuitButtin.png", RoundButton(56, cross).Png());
    b.Add(btn, true, "nextbtn.png", RoundButton(56, arrow(1), green).Png());
    b.Add(btn, true, "LeftPoint_smoll.png", RoundButton(40, arrow(-1)).Png());
    b.Add(btn, true, "RightPoint_smoll.png", RoundButton(40, arrow(1)).Png());
    // The left panel's way back: an arrow turning back on itself.
    auto turn_back = [](Canvas& c, float cx, float cy, float r, Rgba ink) {
        const float w = r * 0.14f, ax = cx - r * 0.12f;
        c.Fill(
            [=](float x, float y) {
                const float ring = RingSdf(cx + r * 0.05f, cy + r * 0.08f, r * 0.3f, w)(x, y);
                return std::max(ring, (cx + r * 0.05f) - x);  // the right half of the ring
            },
            Solid(ink));
        c.Line(ax, cy - r * 0.22f, cx + r * 0.05f, cy - r * 0.22f, w * 2, Solid(ink));
        c.Line(cx + r * 0.05f, cy + r * 0.38f, cx - r * 0.3f, cy + r * 0.38f, w * 2, Solid(ink));
        c.Fill(PolygonSdf({cx - r * 0.5f, cy - r * 0.22f, ax, cy - r * 0.5f, ax, cy + r * 0.06f}), Solid(ink));
    };
    b.Add(btn, true, "Back_button.png", RoundButton(64, turn_back).Png());
    b.Add(btn, true, "PlayButton.png", TextButton(220, 60, "").Png());
    b.Add(btn, true, "PlyersButton.png", TextButton(200, 48, "").Png());
    b.Add(btn, true, "Credits_button.png", TextButton(160, 44, "").Png());
    for (const char* n : {"MainMenu_CareerButton.png", "MainMenu_HelpButton.png",
                          "MainMenu_OptionsButton.png", "MainMenu_TrophiesButton.png"})
        b.Add(btn, true, n, TextButton(190, 52, "").Png());
    b.Add(btn, true, "Options_button.png", Strip(40, 40, [&](Canvas& c, ButtonState st) {
                                               Rgba hi, lo, rim;
                                               StateColours(st, Theme{}, hi, lo, rim);
                                               c.RoundRect(2, 2, 38, 38, 7, Solid(rim));
                                               c.RoundRect(5, 5, 35, 35, 5,
                                                           Vertical(5, Hex(0xFFF8E8), 35, Hex(0xE8D8B8)));
                                               if (st == kSelected) tick(c, 20, 20, 18, Hex(0x2A6A1E));
                                           }).Png());
    b.Add(btn, true, "Pack_button.png", Strip(230, 160, [&](Canvas& c, ButtonState st) {
                                            Rgba hi, lo, rim;
                                            StateColours(st, Theme{}, hi, lo, rim);
                                            c.RoundRect(2, 2, 228, 158, 16, Solid(rim));
                                            c.RoundRect(6, 6, 224, 154, 13,
                                                        Vertical(6, Shade(hi, 0.7f), 154, Shade(lo, 0.8f)));
                                        }).Png());
    // A level card frames its picture; at most 144 wide, so that page 1's last column, slid half a
    // screen to the left for page 2, leaves the screen whole.
    constexpr int kCardWidth = kLevelPictureWidth + 20, kCardHeight = kLevelPictureHeight + 20;
    b.Add(btn, true, "Levels_button.png",
          Strip(kCardWidth, kCardHeight, [&](Canvas& c, ButtonState st) {
              Rgba hi, lo, rim;
              StateColours(st, Theme{}, hi, lo, rim);
              const float w = kCardWidth, h = kCardHeight;
              c.RoundRect(2, 2, w - 2, h - 2, 14, Solid(rim));
              c.RoundRect(6, 6, w - 6, h - 6, 11, Vertical(6, Shade(hi, 0.7f), h - 6, Shade(lo, 0.8f)));
          }).Png());
    // Panels and backs.
    // Room below the buttons that stand 155 under its middle.
    b.Add(surf, true, "Message_back.png", Panel(520, 404, 24).Png());
    b.Add(surf, true, "OptionsPanel_back.png", Panel(540, 500, 26).Png());  // room below the OK button
    b.Add(surf, true, "Credits_back.png", Panel(760, 700, 26).Png());  // the help pages need the width
    b.Add(surf, true, "FinishPanel_back.png", Panel(540, 420, 26).Png());
    b.Add(surf, true, "ChangePlayerScreenTitle_back.png", Panel(460, 480, 24).Png());
    b.Add(surf, true, "TitleScreenButtun_back.png", Panel(320, 260, 24).Png());
    b.Add(surf, true, "MainMenu_back.png", Panel(240, 768, 10).Png());
    b.Add(surf, true, "MainMenu_ButtonBack.png", Panel(220, 330, 14, 0.5f).Png());
    // Over the button column: a gold rule with knots at its ends, below the last button.
    Canvas up(240, 60);
    up.RoundRect(8, 52, 232, 56, 2, Vertical(52, Hex(0xFFF0B0), 56, Hex(0xA8761E)));
    for (float x : {12.0f, 228.0f}) {
        up.Circle(x, 54, 7, Solid(Hex(0x6A4210)));
        up.Circle(x, 54, 5.5f, Radial(x - 2, 52, 7, Hex(0xFFF0B0), Hex(0xD49A24)));
    }
    b.Add(surf, true, "MainMenu_UpLayer.png", up.Png());
    // The chosen row: a warm glow between two gold rules. The row's name is printed from 10 above
    // the row's middle, so the glow sits 5 above the picture's middle, and it begins 10 before the
    // name; the picture's right end stays clear of the row's delete button.
    Canvas select(392, 56);
    select.RoundRect(0, 0, 384, 46, 12,
                     Vertical(0, Rgba{1.0f, 0.8f, 0.35f, 0.18f}, 46, Rgba{1.0f, 0.7f, 0.3f, 0.4f}));
    select.Line(14, 2, 370, 2, 1, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.9f}));
    select.Line(14, 44, 370, 44, 1, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.9f}));
    b.Add(surf, true, "ChangePlayerScreenTitle_select.png", select.Png());
    // A dark well, for the pale typed name. The name box prints its line 13 pixels above the
    // picture's middle (where its click area stands), so the well fills the picture's upper part.
    Canvas box(300, 66);
    box.RoundRect(0, 0, 300, 40, 8, Solid(Hex(0xC9A04A)));
    box.RoundRect(2, 2, 298, 38, 7, Vertical(2, Hex(0x140604), 38, Hex(0x2E120A)));
    b.Add(surf, true, "textbox.png", box.Png());
    Canvas slider(440, 20);  // left half the empty track, right half the full one
    slider.RoundRect(0, 4, 220, 16, 6, Solid(Hex(0x3A1A10)));
    slider.RoundRect(220, 4, 440, 16, 6, Vertical(4, Hex(0xFFE07A), 16, Hex(0xD49A24)));
    b.Add(surf, true, "sound_slider.png", slider.Png());
    b.Add(surf, true, "Runner_button.png",
          Icon(28, [](Canvas& c, float m, float r) {
              c.Circle(m, m, r, Solid(Hex(0x6A4210)));
              c.Circle(m, m, r - 2, Radial(m - 3, m - 3, r, Hex(0xFFF0B0), Hex(0xD49A24)));
          }).Png());
    Canvas plate(400, 40);  // the rank plate: two frames side by side
    for (int k = 0; k < 2; ++k)
        plate.RoundRect(static_cast<float>(k * 200) + 2, 2, static_cast<float>(k * 200) + 198, 38, 14,
                        Solid(k == 0 ? Hex(0x5A2A0A) : Hex(0x8A5A1A)));
    b.Add(surf, true, "Exp_back.png", plate.Png());
    Canvas bar(200, 16), fill(200, 16), money_back(200, 40);
    bar.RoundRect(0, 0, 200, 16, 8, Solid(Hex(0xC9A04A)));
    bar.RoundRect(1.5f, 1.5f, 198.5f, 14.5f, 6.5f, Vertical(1.5f, Hex(0x12060A), 14.5f, Hex(0x3A1A10)));
    fill.RoundRect(0, 0, 200, 16, 8, Vertical(0, Hex(0x8FE07A), 16, Hex(0x3A9A2A)));
    money_back.RoundRect(0, 0, 200, 40, 20, Solid(Hex(0xC9A04A)));
    money_back.RoundRect(2, 2, 198, 38, 18, Vertical(2, Hex(0x140604), 38, Hex(0x3A160C)));
    b.Add(surf, true, "Experience_back.png", bar.Png());
    b.Add(surf, true, "Experience_color.png", fill.Png());
    b.Add(surf, true, "Money_back.png", money_back.Png());
    Canvas stars(64, 32);  // left an earned star, right a missing one
    for (int k = 0; k < 2; ++k) {
        std::vector<float> pts;
        for (int i = 0; i < 10; ++i) {
            const float a = -kPi / 2 + kPi * static_cast<float>(i) / 5, r = i % 2 == 0 ? 15.0f : 6.5f;
            pts.push_back(static_cast<float>(16 + 32 * k) + std::cos(a) * r);
            pts.push_back(17 + std::sin(a) * r);
        }
        if (k == 0) {
            stars.Fill(PolygonSdf(pts), Solid(Hex(0x8A5A0E)));
            std::vector<float> inner = pts;
            for (size_t i = 0; i < inner.size(); i += 2) {
                inner[i] = 16 + (inner[i] - 16) * 0.8f;
                inner[i + 1] = 17 + (inner[i + 1] - 17) * 0.8f;
            }
            stars.Fill(PolygonSdf(inner), Vertical(4, Hex(0xFFF0A0), 30, Hex(0xF2B230)));
        } else {  // not earned: a dark star with a pale gold edge, seen on dark and light backs alike
            stars.Fill(PolygonSdf(pts), Solid(Rgba{0.12f, 0.07f, 0.05f, 0.75f}));
            stars.Stroke(PolygonSdf(pts), 0.7f, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.85f}));
        }
    }
    b.Add(surf, true, "star_active_passive.png", stars.Png());
    auto glow = [](int w, int h, Rgba c) {
        Canvas g(w, h);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        g.Fill([](float, float) { return -1.0f; },
               [=](float x, float y) {
                   const float d = std::hypot((x - fw / 2) / (fw / 2), (y - fh / 2) / (fh / 2));
                   return Rgba{c.r, c.g, c.b, c.a * std::clamp(1 - d, 0.0f, 1.0f)};
               });
        return g;
    };
    b.Add(surf, true, "Glow.png", glow(128, 128, Rgba{1, 0.9f, 0.5f, 1}).Png());
    b.Add(surf, true, "Pack_button_glow.png", glow(260, 190, Rgba{1, 0.85f, 0.4f, 0.9f}).Png());
    b.Add(surf, true, "pcbtn_flash.png", glow(260, 190, Rgba{1, 1, 1, 0.9f}).Png());
    b.Add(surf, true, "Levels_button_glow.png", glow(180, 160, Rgba{1, 0.85f, 0.4f, 0.9f}).Png());
    b.Add(surf, true, "Lock_flash.png", glow(96, 96, Rgba{1, 0.95f, 0.7f, 1}).Png());
    // The opening flash of a level button: a white burst the size of the button that grows and fades.
    Canvas flash = glow(200, 160, Rgba{1, 1, 0.92f, 0.95f});
    for (int k = 0; k < 12; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / 12, len = k % 2 == 0 ? 78.0f : 56.0f;
        flash.Line(100, 80, 100 + std::cos(a) * len, 80 + std::sin(a) * len * 0.8f, 3,
                   Solid(Rgba{1, 1, 1, 0.35f}));
    }
    flash.Fill(RoundRectSdf(18, 18, 182, 142, 16), Radial(100, 80, 110, Rgba{1, 1, 1, 0.55f}, Rgba{1, 1, 1, 0.05f}));
    b.Add(surf, true, "flash.png", flash.Png());
    // The help's picture of the multiplier: the HUD's green ring, lit, around an "x2".
    Canvas mult = glow(96, 96, Rgba{0.4f, 1.0f, 0.4f, 0.55f});
    mult.Circle(48, 48, 34, Solid(Rgba{0.08f, 0.05f, 0.04f, 0.9f}));
    mult.Fill(RingSdf(48, 48, 31, 4), Solid(Hex(0x5BD16A)));
    mult.TextCentred(Bold(), 26, "x2", 48, 47, Hex(0xFFF2A0));
    b.Add(surf, true, "Multiplier_green.png", mult.Png());
    Canvas lock(48, 56);
    lock.Fill(RingSdf(24, 20, 12, 3.5f), Solid(Hex(0xB8B8C0)), 0, 0, 48, 24);
    lock.RoundRect(6, 20, 42, 54, 6, Vertical(20, Hex(0xF2C757), 54, Hex(0xA8761E)));
    lock.Circle(24, 35, 4, Solid(Hex(0x4A2A0A)));
    lock.Line(24, 35, 24, 45, 3, Solid(Hex(0x4A2A0A)));
    b.Add(surf, true, "Lock.png", lock.Png());
    auto icon_disc = [](Rgba c, const std::function<void(Canvas&)>& mark) {
        Canvas i(40, 40);
        i.Circle(20, 20, 18, Solid(c));
        mark(i);
        return i;
    };
    b.Add(surf, true, "Time_icon.png", icon_disc(Hex(0x2D7BE0), [](Canvas& i) {
                                           i.Fill(RingSdf(20, 20, 12, 1.5f), Solid(Hex(0xFFFFFF)));
                                           i.Line(20, 20, 20, 11, 2.5f, Solid(Hex(0xFFFFFF)));
                                           i.Line(20, 20, 26, 23, 2.5f, Solid(Hex(0xFFFFFF)));
                                       }).Png());
    b.Add(surf, true, "Step_icon.png", icon_disc(Hex(0x7E5BC9), [](Canvas& i) {
                                           i.RoundRect(11, 10, 21, 24, 2, Solid(Hex(0xFFFFFF)));
                                           i.RoundRect(19, 16, 29, 30, 2, Solid(Hex(0xE9E0FF)));
                                       }).Png());
    b.Add(surf, true, "Special_icon.png", icon_disc(Hex(0xD49A24), [](Canvas& i) {
                                              i.RoundRect(13, 10, 27, 30, 3,
                                                          Vertical(10, Hex(0xFFF1B8), 30, Hex(0xF2C757)));
                                          }).Png());
    // The letterbox edge: the picture's width is the upright edge's thickness and its height the
    // lying edge's; each is stretched along its border with the last row (upright) or the last column
    // (lying) clamped, so both of those carry the bevel across the edge.
    const Rgba bevel[] = {Hex(0x8A5E14), Hex(0xD9A93A), Hex(0xFFE8A0), Hex(0xFFE8A0), Hex(0xD9A93A), Hex(0x8A5E14)};
    const int thick = static_cast<int>(std::size(bevel));
    Canvas stripe(thick, thick);
    for (int y = 0; y < thick; ++y)
        for (int x = 0; x < thick; ++x) stripe.At(x, y) = bevel[x < thick - 1 ? x : y];
    b.Add(surf, true, "golden_stripe.png", stripe.Png());
    Canvas pattern(64, 64, Rgba{0.3f, 0.1f, 0.06f, 1});
    pattern.Stroke(RoundRectSdf(8, 8, 56, 56, 4), 1.2f, Solid(Rgba{0.55f, 0.3f, 0.12f, 1}));
    pattern.Circle(32, 32, 5, Solid(Rgba{0.55f, 0.3f, 0.12f, 1}));
    b.Add(surf, true, "pazz.png", pattern.Png());
    Canvas cursor(32, 32);
    cursor.Fill(PolygonSdf({2, 2, 2, 26, 9, 20, 14, 30, 18, 28, 13, 18, 22, 18}), Solid(Hex(0x2A100A)));
    cursor.Fill(PolygonSdf({4, 6, 4, 21, 9, 17, 14, 26, 15, 25, 11, 16, 17, 16}), Solid(Hex(0xFFE9A8)));
    b.Add(surf, true, "Cursor.png", cursor.Png());
    // Its tip is the top-left pivot, where the tutorial's point is; it points up and left from
    // there, and the tutorial turns it about the tip.
    Canvas pointer(48, 48);
    pointer.Fill(PolygonSdf({1, 1, 7.4f, 22.9f, 11.6f, 18.7f, 38.5f, 45.5f, 45.5f, 38.5f, 18.7f, 11.6f, 22.9f, 7.4f}),
                 Solid(Hex(0x5A2A0A)));
    pointer.Fill(PolygonSdf({3.1f, 3.1f, 9.1f, 21.2f, 13.0f, 17.3f, 38.5f, 42.7f, 42.7f, 38.5f, 17.3f, 13.0f, 21.2f,
                             9.1f}),
                 Vertical(2, Hex(0xFFF0A0), 46, Hex(0xE8A020)));
    b.Add(surf, true, "arrow_tutorial.png", pointer.Png());
    // Whole screens: the title, the packs and trophies back (the comics are drawn with the comics).
    const Room title{"title_screen.jpg", Hex(0x7A1E16), Hex(0x2E0A08), Hex(0xF2A03A), 4};
    b.Add(surf, true, "title_screen.jpg", DrawRoom(title, 3).Jpg(88));
    const Room back{"screen_back.jpg", Hex(0x2C5E66), Hex(0x17343A), Hex(0xF29BB5), 2};
    b.Add(surf, true, "screen_back.jpg", DrawRoom(back, 5).Jpg(88));
    // The packs' pictures: each pack's room in small, inside its button.
    const Rgba pack_colours[][2] = {{Hex(0x2C5E66), Hex(0x17343A)}, {Hex(0xE3B27A), Hex(0x7A4E2C)},
                                    {Hex(0x5E8A4A), Hex(0x20361A)}, {Hex(0x7A1E16), Hex(0x2E0A08)},
                                    {Hex(0xE7C6CF), Hex(0x8A5A6A)}, {Hex(0x1E3C6E), Hex(0x0A1630)}};
    for (int k = 0; k < 6; ++k) {
        const Canvas room = DrawRoom({"", pack_colours[k][0], pack_colours[k][1], Hex(0xFFFFFF), k}, 40 + k);
        // Each pixel the mean of the room's pixels it covers (so thin motifs stay seen), a little
        // lighter than the room, whose vignette is meant for a whole screen.
        Canvas pic(212, 142);
        for (int y = 0; y < 142; ++y)
            for (int x = 0; x < 212; ++x) {
                float r = 0, g = 0, bl = 0, n = 0;
                for (int sy = y * 768 / 142; sy < (y + 1) * 768 / 142; ++sy)
                    for (int sx = x * 1024 / 212; sx < (x + 1) * 1024 / 212; ++sx) {
                        const Rgba& c = room.At(sx, sy);
                        r += c.r;
                        g += c.g;
                        bl += c.b;
                        n += 1;
                    }
                auto lift = [n](float v) { return std::min(1.0f, v / n * 1.3f); };
                pic.At(x, y) = Rgba{lift(r), lift(g), lift(bl), 1.0f};
            }
        Canvas rounded(212, 142);
        rounded.Fill(RoundRectSdf(0, 0, 212, 142, 12), [&](float x, float y) {
            return pic.At(std::min(211, static_cast<int>(x)), std::min(141, static_cast<int>(y)));
        });
        // A dark band along the bottom carries the pack's name, whatever the room's colours.
        rounded.Fill([](float x, float y) { return std::max(RoundRectSdf(0, 0, 212, 142, 12)(x, y), 108 - y); },
                     Vertical(108, Rgba{0.08f, 0.03f, 0.02f, 0.55f}, 124, Rgba{0.08f, 0.03f, 0.02f, 0.85f}));
        rounded.Line(0, 108, 212, 108, 1, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.8f}));
        b.Add(surf, true, std::to_string(k + 1) + "_back.png", rounded.Png());
    }
    // The title's logo and its top line.
    Canvas logo(460, 150);
    logo.TextCentred(Serif(), 64, "Mahjong", 232, 78, Hex(0x3A0E08));
    logo.TextCentred(Serif(), 64, "Mahjong", 229, 74, Hex(0xFFD878));
    logo.TextCentred(Bold(), 20, "KORVANE", 230, 18, Hex(0xFFF4DC));
    b.Add(logos, true, "logo.png", logo.Png());
    // The greeting's plaque, standing on the top edge of the buttons' plate. The game prints the
    // greeting 5 pixels above the picture's middle and the font centres a line a quarter of its
    // height higher still, so the plaque sits in the upper part of a picture clear below.
    Canvas top(300, 60);
    top.RoundRect(0, 3, 300, 36, 15, Vertical(3, Hex(0x1A0A05), 36, Hex(0x331209)));
    top.Stroke(RoundRectSdf(1, 4, 299, 35, 14), 0.8f, Solid(Rgba{0.91f, 0.77f, 0.42f, 0.9f}));
    b.Add(logos, true, "title_top.png", top.Png());
    // The trophies' shelf and header (the trophies themselves are drawn with the trophies).
    // The shelf is stretched to 2250 pixels about its own middle: 1600 pixels of its own width put it
    // under both pages' places.
    Canvas shelf(1600, 48);
    shelf.RoundRect(0, 36, 1600, 48, 4, Vertical(36, Rgba{0, 0, 0, 0.45f}, 48, Rgba{0, 0, 0, 0}));
    shelf.RoundRect(0, 10, 1600, 20, 3, Vertical(10, Hex(0xC08A4A), 20, Hex(0x8A5A2A)));
    shelf.RoundRect(0, 19, 1600, 40, 3, Vertical(19, Hex(0x6A3A1A), 40, Hex(0x3A1E0C)));
    for (int k = 0; k < 5; ++k)  // the grain along the plank
        shelf.Line(0, 23 + static_cast<float>(k) * 3.6f, 1600, 23.5f + static_cast<float>(k) * 3.6f, 0.5f,
                   Solid(Rgba{0.1f, 0.04f, 0.02f, 0.25f}));
    shelf.Line(0, 20, 1600, 20, 1, Solid(Hex(0xE9C46A)));
    b.Add(trophies, true, "shelf.png", shelf.Png());
    b.Add(trophies, true, "header.png", Panel(600, 64, 20).Png());
    (void)none;
}

// A tile standing upright, for the splashes: ivory face on a green back, a red dot and a bamboo stroke.
void SplashTile(Canvas& c, float cx, float cy, float s, float angle) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    auto at = [&](float x, float y) { return std::vector<float>{cx + x * ca - y * sa, cy + x * sa + y * ca}; };
    auto quad = [&](float x0, float y0, float x1, float y1) {
        std::vector<float> pts;
        for (const auto& p : {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)}) pts.insert(pts.end(), p.begin(), p.end());
        return pts;
    };
    c.Fill(PolygonSdf(quad(-30 * s + 6, -40 * s + 6, 30 * s + 6, 40 * s + 6)), Solid(Rgba{0, 0, 0, 0.4f}));
    c.Fill(PolygonSdf(quad(-30 * s, -40 * s, 30 * s, 40 * s)), Solid(Hex(0x2E6A3A)));
    c.Fill(PolygonSdf(quad(-27 * s, -37 * s, 27 * s, 33 * s)), Vertical(cy - 40 * s, Hex(0xFFFBEE), cy + 40 * s, Hex(0xE2D4B4)));
    const auto dot = at(0, -12 * s);
    c.Circle(dot[0], dot[1], 11 * s, Solid(Hex(0xC8442C)));
    c.Fill(RingSdf(dot[0], dot[1], 15 * s, 1.6f * s), Solid(Hex(0x2E6A3A)));
    const auto a = at(-12 * s, 20 * s), b = at(12 * s, 20 * s);
    c.Line(a[0], a[1], b[0], b[1], 3 * s, Solid(Hex(0x2E6A3A)));
}

// The splashes shown while the game loads: the maker's emblem, then the game's title art. They are
// read from plain files, not from an archive.
void AddSplashes(Bundle& b) {
    const std::string m = "data/splash";
    Canvas studio(1024, 768);
    studio.Fill([](float, float) { return -1.0f; }, Radial(512, 330, 700, Hex(0x4A1A10), Hex(0x120504)));
    studio.Fill(RingSdf(512, 300, 120, 7), Vertical(180, Hex(0xFFF0B0), 420, Hex(0xA8761E)));
    studio.Fill(RingSdf(512, 300, 104, 1.5f), Solid(Rgba{0.95f, 0.8f, 0.45f, 0.7f}));
    SplashTile(studio, 512, 300, 1.35f, 0);
    studio.TextCentred(Serif(), 66, "KORVANE", 514, 504, Hex(0x1A0806));
    studio.TextCentred(Serif(), 66, "KORVANE", 512, 500, Hex(0xFFD878));
    studio.TextCentred(Bold(), 22, "G  A  M  E  S", 512, 556, Hex(0xFFF4DC));
    b.Add(m, false, "studio.jpg", studio.Jpg(90));
    const Room room{"", Hex(0x1E3C6E), Hex(0x0A1630), Hex(0x6FB8FF), 5};
    Canvas title = DrawRoom(room, 17);
    const float angles[] = {-0.5f, -0.25f, 0, 0.25f, 0.5f};
    for (int k = 0; k < 5; ++k)
        SplashTile(title, 512 + (static_cast<float>(k) - 2) * 70, 560 + std::abs(static_cast<float>(k) - 2) * 16, 1.1f,
                   angles[k]);
    title.TextCentred(Serif(), 132, "Mahjong", 518, 336, Hex(0x2A0804));
    title.TextCentred(Serif(), 132, "Mahjong", 512, 330, Hex(0xFFD878));
    title.TextCentred(Bold(), 26, "KORVANE", 512, 214, Hex(0xFFF4DC));
    b.Add(m, false, "title.jpg", title.Jpg(90));
}

}  // namespace

void AddHudPictures(Bundle& bundle, const std::string& montage_dir) {
    Canvas hud(1024, 768, Hex(0x2C5E66));
    AddHud(bundle, hud);
    AddParticles(bundle);
    std::filesystem::create_directories(montage_dir);
    WriteFileIfChanged(montage_dir + "/hud.png", hud.Png());
}

void AddRoom(Bundle& bundle, int index) {
    AddRoomPicture(bundle, index);
}

void AddScreenStandIns(Bundle& bundle) {
    AddScreenPictures(bundle);
    AddSplashes(bundle);
}

void AddLevelPictures(Bundle& bundle, const std::string& data_dir, const std::string& montage_dir) {
    Canvas levels(152 * 10, 112 * 12, Hex(0x202020));
    AddLevelPictures(bundle, data_dir, levels);
    std::filesystem::create_directories(montage_dir);
    WriteFileIfChanged(montage_dir + "/levels.png", levels.Png());
}

}  // namespace datagen
