// The ambient particle groups of particles.xml: the title group (title, packs and trophies
// screens) and the final comic's group. Both are loaded, stepped and drawn the same way.
#include "shell/game_manager.h"

#include "core/data_number.h"
#include "core/xml_ref.h"

#include <kov/particles.h>
#include <kov/render.h>
#include <kov/repository.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {

using PARTICLE_GROUP = std::vector<KC_PARTICLE_SYSTEM_EX*>;

void FreeGroup(PARTICLE_GROUP& group) {
    for (KC_PARTICLE_SYSTEM_EX* system : group) delete system;
    group.clear();
}

// One emitter of a group, or null when its description is not in the repository.
KC_PARTICLE_SYSTEM_EX* LoadEmitter(const pugi::xml_node& entry) {
    pugi::xml_document* description = KOV::GetXmlByName(entry.attribute("file").as_string());
    if (description == nullptr) return nullptr;
    auto* system = new KC_PARTICLE_SYSTEM_EX();
    system->Load(description->child("particles"));
    ReleaseXmlReference(description);
    system->MoveAreaTo(ReadDataAttribute("particles.xml", entry, "x", DATA_PIXELS),
                       ReadDataAttribute("particles.xml", entry, "y", DATA_PIXELS));
    // The first particle shows at once, as far as the description's limits allow.
    system->m_active = 1;
    system->m_timer = system->m_period;
    system->Emit();
    return system;
}

// A group is loaded afresh on every call, never appended to.
void LoadGroup(const char* name, PARTICLE_GROUP& group) {
    FreeGroup(group);
    pugi::xml_document* groups = KOV::GetXmlByName("particles.xml");
    if (groups == nullptr) return;
    for (const pugi::xml_node& entry : groups->child(name).children()) {
        if (entry.type() != pugi::node_element) continue;
        if (KC_PARTICLE_SYSTEM_EX* system = LoadEmitter(entry)) group.push_back(system);
    }
    ReleaseXmlReference(groups);
}

void UpdateGroup(const PARTICLE_GROUP& group) {
    for (KC_PARTICLE_SYSTEM_EX* system : group) system->Update();
}

void DrawGroup(const PARTICLE_GROUP& group) {
    for (KC_PARTICLE_SYSTEM_EX* system : group) {
        if (KOV::g_render != nullptr) KOV::g_render->Flush();  // what was queued lies under the particles
        system->Draw();
    }
}

}  // namespace

void MAHJONG_GAME_MANAGER::LoadTitleParticles() {
    LoadGroup("TITLE_PARTICLES", m_title_particles);
}
void MAHJONG_GAME_MANAGER::UpdateTitleParticles() {
    UpdateGroup(m_title_particles);
}
void MAHJONG_GAME_MANAGER::DrawTitleParticles() {
    DrawGroup(m_title_particles);
}
void MAHJONG_GAME_MANAGER::LoadEndComicParticles() {
    LoadGroup("END_COMICS_PARTICLES", m_end_comics_particles);
}
void MAHJONG_GAME_MANAGER::UpdateEndComicParticles() {
    UpdateGroup(m_end_comics_particles);
}
void MAHJONG_GAME_MANAGER::DrawEndComicParticles() {
    DrawGroup(m_end_comics_particles);
}
