// Damaged data for the toolkit: a glyph file, a particle description and a settings element built
// from the fuzzer's bytes (every attribute an arbitrary short text), then text laid out at every
// alignment and the particles stepped. Nothing may crash, overflow or lose count of particles.
#include <kov/font.h>
#include <kov/particles.h>
#include <kov/property_map.h>
#include <kov/timer.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// One flag from the input decides whether the attribute exists at all, so the readers meet missing
// attributes as well as odd values. The value is at most 12 bytes, and c_str() ends it at the
// first zero byte.
void Attribute(FuzzedDataProvider& in, pugi::xml_node node, const char* name) {
    if (in.ConsumeBool()) node.append_attribute(name) = in.ConsumeRandomLengthString(12).c_str();
}

void Child(FuzzedDataProvider& in, pugi::xml_node node, const char* name) {
    if (in.ConsumeBool()) node.append_child(name).text() = in.ConsumeRandomLengthString(12).c_str();
}

void GlyphFile(FuzzedDataProvider& in, pugi::xml_node font) {
    Attribute(in, font.append_child("common"), "lineHeight");
    pugi::xml_node chars = font.append_child("chars");
    const int count = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < count; ++i) {
        // Both element names get the same attributes, so a reader that takes elements by name also
        // meets a well-filled one it does not know.
        pugi::xml_node glyph = chars.append_child(in.ConsumeBool() ? "char" : "other");
        for (const char* name : {"id", "x", "y", "width", "height", "xoffset", "yoffset"})
            Attribute(in, glyph, name);
    }
}

void Description(FuzzedDataProvider& in, pugi::xml_node particles) {
    for (const char* name :
         {"texture", "multiply", "maxCount", "spreadAngle", "frequency", "gravity", "area"}) {
        Attribute(in, particles, name);
    }
    for (const char* name : {"lifetime", "velocity", "tangent", "radial", "startSize", "endSize",
                             "startColor", "averColor", "endColor"}) {
        Child(in, particles, name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    pugi::xml_document document;
    pugi::xml_node font = document.append_child("font");
    GlyphFile(in, font);
    pugi::xml_node particles = document.append_child("particles");
    Description(in, particles);
    const std::string narrow = in.ConsumeRandomLengthString(40);
    std::wstring wide;
    // The check on the remaining bytes keeps the text short once the input is used up. Without it
    // the provider would hand out zeros until 40 characters were reached.
    while (wide.size() < 40 && in.remaining_bytes() > 0)
        wide += static_cast<wchar_t>(in.ConsumeIntegral<uint16_t>());

    KOV::KC_TEXTURE page{nullptr, in.ConsumeIntegralInRange<KOV::u32>(0, 4096), 32};
    KOV::KC_FONT glyphs(font, &page);
    glyphs.m_spacing = in.ConsumeIntegralInRange(-64, 64);
    for (int alignment = 0; alignment < 9; ++alignment) {
        glyphs.m_alignment = static_cast<KOV::KC_ALIGNMENT>(alignment);
        glyphs.DrawText(10, 10, narrow.c_str());
        glyphs.DrawTextW(10, 10, wide.c_str());
        glyphs.PrintW(10, 10, wide.c_str(), alignment, L"A\nB", 2.5);
    }

    // Sixteen updates of 1/8 second step the particles through two seconds.
    KOV::SetFrameStep(1.0f / 8);
    KC_PARTICLE_SYSTEM_EX system(&page);
    system.Load(particles);
    system.m_active = 1;
    for (int i = 0; i < 16; ++i) system.Update();
    int live = 0;
    // Walking the list gives a count independent of m_count. The two must agree, and the list must
    // stay within 16 whatever maxCount the input asked for.
    for (const KOV::KC_PARTICLE* p = system.m_live; p != nullptr; p = p->next) ++live;
    if (live != system.m_count || live > 16) std::abort();

    KCPropertyMap settings;
    // The settings reuse the glyph elements, so they need no further input bytes.
    settings.Load(font.child("chars"));
    return 0;
}
