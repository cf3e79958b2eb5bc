// Arbitrary bytes as a glyph file, a particle description and a settings element: reading them,
// laying text out and stepping the particles must never crash or overflow.
#include <kov/font.h>
#include <kov/particles.h>
#include <kov/property_map.h>
#include <kov/timer.h>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pugi::xml_document document;
    document.load_buffer(data, size);
    const pugi::xml_node root = document.first_child();

    KOV::KC_TEXTURE page{nullptr, 64, 32};
    KOV::KC_FONT font(root, &page);
    for (int alignment = 0; alignment < 9; ++alignment) {
        font.m_alignment = static_cast<KOV::KC_ALIGNMENT>(alignment);
        font.DrawText(10, 10, "Score 120\nAB");
        font.PrintW(10, 10, L"%s %i", L"Moves\nA", alignment);
    }

    KOV::SetFrameStep(1.0f / 8);
    KC_PARTICLE_SYSTEM_EX particles(&page);
    particles.Load(root);
    particles.m_active = 1;
    for (int i = 0; i < 16; ++i) particles.Update();
    if (particles.m_count < 0 || particles.m_count > 16) std::abort();

    KCPropertyMap settings;
    settings.Load(root);
    return 0;
}
