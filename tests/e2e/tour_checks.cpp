// What every state of the tour must show: controls on the screen and on their panel, apart from
// each other; real pictures; texts that exist, fit and can be read.
#include "tour.h"

#include <kov/file_system.h>
#include <kov/matrix.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov_platform/image_decode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <map>
#include <span>
#include <string_view>

namespace tour {

namespace {

constexpr float kSlack = 1.0f;     // rounding of placements and glyph offsets
constexpr float kTouch = 2.0f;     // controls may touch, not cover each other
constexpr double kReadable = 4.5;  // contrast ratio of text on what lies under it
constexpr float kLevel = 3.0f;     // a label beside its control: centres this far apart at most
constexpr float kCentred = 3.0f;   // a caption on its plate: centres this far apart at most, each way

std::string Box(const KOV::KC_PLACED_BOX& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)-(%.0f, %.0f)", static_cast<double>(r.left),
                  static_cast<double>(r.top), static_cast<double>(r.right), static_cast<double>(r.bottom));
    return text;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (const wchar_t* p = text; *p != 0; ++p) out += *p < 128 ? static_cast<char>(*p) : '?';
    return out;
}

bool Inside(const KOV::KC_PLACED_BOX& r, const KOV::KC_PLACED_BOX& outer) {
    return r.left >= outer.left - kSlack && r.top >= outer.top - kSlack && r.right <= outer.right + kSlack &&
           r.bottom <= outer.bottom + kSlack;
}

bool Covers(const KOV::KC_PLACED_BOX& a, const KOV::KC_PLACED_BOX& b) {
    const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > kTouch && h > kTouch;
}

const KOV::KC_PLACED_BOX kScreen{0.0f, 0.0f, static_cast<float>(kScreenWidth),
                                 static_cast<float>(kScreenHeight)};

// A control as the frame shows it: its last drawn quad, and where in the frame it was drawn.
struct SHOWN {
    std::string what;
    KOV::KC_PLACED_BOX box;
    KOV::KC_PLACED_BOX hit;
    std::size_t order = 0;
};

// The last quad of `sprite` in the frame, or the record's count when it was not drawn.
std::size_t LastQuadOf(const KOV::KC_SCREEN_RECORD& record, const KOV::KC_SPRITE* sprite) {
    for (std::size_t i = record.m_quad_count; i-- > 0;)
        if (record.m_quads[i].sprite == sprite) return i;
    return record.m_quad_count;
}

std::vector<SHOWN> ShownControls(const STATE& state, const KOV::KC_SCREEN_RECORD& record) {
    std::vector<SHOWN> shown;
    std::map<const void*, bool> seen;
    for (std::size_t i = 0; i < record.m_control_count; ++i) {
        const KOV::KC_PLACED_CONTROL& c = record.m_controls[i];
        if (seen[c.control]) continue;
        seen[c.control] = true;
        const std::size_t q = LastQuadOf(record, c.sprite);
        if (q == record.m_quad_count) continue;  // polled but not drawn: not shown in this state
        char what[64];
        std::snprintf(what, sizeof what, "button %zu", shown.size() + 1);
        shown.push_back(SHOWN{what, record.m_quads[q].box, c.hit, q});
    }
    for (const KOV::KC_SPRITE* sprite : state.more_controls) {
        const std::size_t q = LastQuadOf(record, sprite);
        if (q == record.m_quad_count) continue;
        shown.push_back(SHOWN{"control " + std::to_string(shown.size() + 1), record.m_quads[q].box,
                              record.m_quads[q].box, q});
    }
    return shown;
}

void CheckControls(const STATE& state, const KOV::KC_SCREEN_RECORD& record, std::size_t panel,
                   std::vector<std::string>& faults) {
    std::vector<SHOWN> shown = ShownControls(state, record);
    // Wholly off the screen is another page's, waiting to slide in; only a cut one is in the way.
    std::erase_if(shown, [](const SHOWN& c) { return !Covers(c.box, kScreen); });
    for (const SHOWN& c : shown) {
        if (!Inside(c.box, kScreen) || !Inside(c.hit, kScreen))
            faults.push_back(c.what + " at " + Box(c.box) + " (hit " + Box(c.hit) + ") leaves the screen");
        else if (panel < record.m_quad_count && c.order > panel && !Inside(c.box, record.m_quads[panel].box))
            faults.push_back(c.what + " at " + Box(c.box) + " leaves its panel " +
                             Box(record.m_quads[panel].box));
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (Covers(shown[i].box, shown[j].box))
                faults.push_back(shown[i].what + " at " + Box(shown[i].box) + " and " + shown[j].what +
                                 " at " + Box(shown[j].box) + " cover each other");
}

void CheckPictures(const KOV::KC_SCREEN_RECORD& record, std::vector<std::string>& faults) {
    const KOV::KC_TEXTURE* fallback = ::g_render != nullptr ? ::g_render->GetDefaultTexture() : nullptr;
    for (std::size_t i = 0; i < record.m_quad_count; ++i)
        if (record.m_quads[i].texture == fallback)
            faults.push_back("a missing picture (the default texture) drawn at " +
                             Box(record.m_quads[i].box));
}

double Channel(KOV::u32 value) {
    const double c = static_cast<double>(value & 0xFFu) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(KOV::u32 rgb) {
    return 0.2126 * Channel(rgb >> 16) + 0.7152 * Channel(rgb >> 8) + 0.0722 * Channel(rgb);
}

// The mean colour of the picture inside `box` (cut to the screen), 0xRRGGBB.
KOV::u32 MeanUnder(const PICTURE& under, const KOV::KC_PLACED_BOX& box) {
    const int x0 = std::max(0, static_cast<int>(box.left)), y0 = std::max(0, static_cast<int>(box.top));
    const int x1 = std::min(kScreenWidth, static_cast<int>(std::ceil(box.right)));
    const int y1 = std::min(kScreenHeight, static_cast<int>(std::ceil(box.bottom)));
    double sum[3] = {0, 0, 0};
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const KOV::u32 p = under.At(x, y);
            sum[0] += (p >> 16) & 0xFFu;
            sum[1] += (p >> 8) & 0xFFu;
            sum[2] += p & 0xFFu;
            ++count;
        }
    if (count == 0) return 0;
    auto mean = [&](int i) { return static_cast<KOV::u32>(sum[i] / static_cast<double>(count) + 0.5); };
    return mean(0) << 16 | mean(1) << 8 | mean(2);
}

// The text's colour as it lands on the picture: its alpha blends it into what lies under it.
KOV::u32 Blend(KOV::u32 argb, KOV::u32 rgb) {
    const double a = static_cast<double>(argb >> 24) / 255.0;
    KOV::u32 out = 0;
    for (int shift : {16, 8, 0}) {
        const double t = (argb >> shift) & 0xFFu, b = (rgb >> shift) & 0xFFu;
        out |= static_cast<KOV::u32>(t * a + b * (1.0 - a) + 0.5) << shift;
    }
    return out;
}

void CheckTexts(const KOV::KC_SCREEN_RECORD& record, std::size_t panel, const PICTURE& under,
                std::vector<std::string>& faults) {
    const bool on_panel = panel < record.m_quad_count;
    for (std::size_t i = 0; i < record.m_text_count; ++i) {
        const KOV::KC_PLACED_TEXT& t = record.m_texts[i];
        if (t.glyphs == 0) continue;
        const std::string what = "text \"" + Narrow(t.text) + "\" at " + Box(t.box);
        if (std::wcsstr(t.text, L"etwas") != nullptr) faults.push_back(what + " is the missing-key text");
        if (!Covers(t.box, kScreen)) continue;  // on a page waiting off the screen
        if (!Inside(t.box, kScreen)) {
            faults.push_back(what + " leaves the screen");
            continue;
        }
        if (on_panel && t.quads_before > panel && !Inside(t.box, record.m_quads[panel].box))
            faults.push_back(what + " leaves its panel " + Box(record.m_quads[panel].box));
        // A text of the screen beneath, wholly under the panel, is not seen at all.
        if (on_panel && t.quads_before <= panel && Inside(t.box, record.m_quads[panel].box)) continue;
        if (under.Empty()) continue;
        const KOV::u32 back = MeanUnder(under, t.box);
        const KOV::u32 colour = Blend(t.color, back);
        const double ratio = ContrastRatio(colour, back);
        if (ratio < kReadable) {
            char detail[96];
            std::snprintf(detail, sizeof detail, " is hard to read: #%06X on #%06X, contrast %.2f", colour,
                          back, ratio);
            faults.push_back(what + detail);
        }
    }
}

// The painted part of a picture (alpha of at least one half), as shares of its width and height;
// the whole picture when it cannot be read.
KOV::KC_PLACED_BOX PaintedShare(const KOV::KC_TEXTURE* texture) {
    static std::map<const KOV::KC_TEXTURE*, KOV::KC_PLACED_BOX> known;
    const auto found = known.find(texture);
    if (found != known.end()) return found->second;
    KOV::KC_PLACED_BOX share{0.0f, 0.0f, 1.0f, 1.0f};
    const KOV::KC_RESOURCE* entry =
        KOV::g_repository != nullptr ? KOV::g_repository->FindByHandle(texture) : nullptr;
    if (entry != nullptr) {
        KOV::KC_RESOURCE copy(&KOV::g_repository->Files(), entry->m_file_name, entry->m_repository,
                              entry->m_password);
        std::vector<KOV::u8> rgba;
        KOV::u32 w = 0, h = 0;
        if (KOV::g_repository->Files().ReadFile(copy) == KOV::KC_RESULT_OK && copy.Bytes() != nullptr &&
            KOV::DecodeImage(std::as_bytes(std::span(copy.Bytes(), copy.Length())), rgba, w, h)) {
            KOV::u32 x0 = w, y0 = h, x1 = 0, y1 = 0;
            for (KOV::u32 y = 0; y < h; ++y)
                for (KOV::u32 x = 0; x < w; ++x)
                    if (rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] >= 128) {
                        x0 = std::min(x0, x);
                        y0 = std::min(y0, y);
                        x1 = std::max(x1, x + 1);
                        y1 = std::max(y1, y + 1);
                    }
            if (x0 < x1) {
                const float fw = static_cast<float>(w), fh = static_cast<float>(h);
                share = {static_cast<float>(x0) / fw, static_cast<float>(y0) / fh,
                         static_cast<float>(x1) / fw, static_cast<float>(y1) / fh};
            }
        }
    }
    known[texture] = share;
    return share;
}

// The painted part of a drawn quad of a plate.
KOV::KC_PLACED_BOX PaintedBox(const KOV::KC_PLACED_QUAD& quad) {
    const KOV::KC_PLACED_BOX share = PaintedShare(quad.texture);
    return {quad.box.left + share.left * quad.box.Width(), quad.box.top + share.top * quad.box.Height(),
            quad.box.left + share.right * quad.box.Width(), quad.box.top + share.bottom * quad.box.Height()};
}

KOV::KC_POINT Centre(const KOV::KC_PLACED_BOX& r) {
    return KOV::KC_POINT((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The last quad of `sprite` drawn before the first `before` quads of the frame, or the count.
std::size_t LastQuadBefore(const KOV::KC_SCREEN_RECORD& record, const KOV::KC_SPRITE* sprite,
                           std::size_t before) {
    for (std::size_t i = std::min(before, record.m_quad_count); i-- > 0;)
        if (record.m_quads[i].sprite == sprite) return i;
    return record.m_quad_count;
}

void CheckLabels(const STATE& state, const KOV::KC_SCREEN_RECORD& record, std::vector<std::string>& faults) {
    for (const LABEL& label : state.labels) {
        if (label.text.empty() || LastQuadOf(record, label.plate) == record.m_quad_count) continue;
        // The text printed over the plate: of the texts that read the label, the one nearest to the
        // plate's last drawing before it (a plate drawn once per pack labels each pack's text).
        const KOV::KC_PLACED_TEXT* text = nullptr;
        KOV::KC_PLACED_BOX plate = PaintedBox(record.m_quads[LastQuadOf(record, label.plate)]);
        float best = 0;
        for (std::size_t i = 0; i < record.m_text_count; ++i) {
            const KOV::KC_PLACED_TEXT& t = record.m_texts[i];
            if (t.glyphs == 0) continue;
            if (std::wstring_view(t.text) !=
                std::wstring_view(label.text).substr(0, KOV::KC_PLACED_TEXT::kLength - 1))
                continue;
            const std::size_t q = LastQuadBefore(record, label.plate, t.quads_before);
            if (q == record.m_quad_count) continue;
            const KOV::KC_PLACED_BOX under = PaintedBox(record.m_quads[q]);
            const KOV::KC_POINT a = Centre(t.box), b = Centre(under);
            const float d = std::hypot(a.x - b.x, a.y - b.y);
            if (text == nullptr || d < best) {
                text = &t;
                plate = under;
                best = d;
            }
        }
        const std::string what = "text \"" + Narrow(label.text.c_str()) + "\"";
        if (text == nullptr) {
            faults.push_back(what + " is not printed over its plate " + Box(plate));
            continue;
        }
        const KOV::KC_POINT t = Centre(text->box), p = Centre(plate);
        if (label.kind != LABEL::BESIDE && !Inside(text->box, plate))
            faults.push_back(what + " at " + Box(text->box) + " leaves the plate it labels " + Box(plate));
        if (label.kind == LABEL::BESIDE && std::abs(t.y - p.y) > kLevel)
            faults.push_back(what + " at " + Box(text->box) + " is not level with what it labels " +
                             Box(plate));
        if (label.kind == LABEL::CENTRED &&
            (std::abs(t.x - p.x) > kCentred || std::abs(t.y - p.y) > kCentred)) {
            char off[64];
            std::snprintf(off, sizeof off, " (%+.1f, %+.1f off)", static_cast<double>(t.x - p.x),
                          static_cast<double>(t.y - p.y));
            faults.push_back(what + " at " + Box(text->box) + " is not centred on its plate " + Box(plate) +
                             off);
        }
    }
}

}  // namespace

double ContrastRatio(KOV::u32 a, KOV::u32 b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> CheckState(const STATE& state, const KOV::KC_SCREEN_RECORD& record,
                                    const PICTURE& under) {
    std::vector<std::string> faults;
    if (record.m_dropped != 0) faults.push_back("the screen record overflowed");
    const std::size_t panel = state.panel != nullptr ? LastQuadOf(record, state.panel) : record.m_quad_count;
    if (state.panel != nullptr && panel == record.m_quad_count) faults.push_back("its panel is not drawn");
    CheckControls(state, record, panel, faults);
    CheckPictures(record, faults);
    CheckTexts(record, panel, under, faults);
    CheckLabels(state, record, faults);
    return faults;
}

}  // namespace tour
