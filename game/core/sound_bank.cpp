/*
 * Keeps the effects of one global bank in a map from file name to stream, filled by the
 * constructor and read by Play and SetVolume. A null stream marks a name without a sound, and both
 * skip it. The volume lives in the bank and is 0 until one is set, so Play applies it at each
 * start.
 */
#include "core/sound_bank.h"

#include <kov/repository.h>
#include <kov/sound.h>

#include <algorithm>

using namespace KOV;

SOUND_BANK* g_sound_bank = nullptr;

const char* const SOUND_BANK::kEffectFiles[16] = {
    "button_click.ogg",
    "button_play_click.ogg",
    "button_level_click.ogg",
    "button_pack_click.ogg",
    "error.ogg",
    "trophie.ogg",
    "inc_multiplier.ogg",
    "bonus_ready.ogg",
    "use_bonus_shuffle.ogg",
    "tile_collapse.ogg",
    "tile_select.ogg",
    "level_normal.ogg",
    "level_good.ogg",
    "level_excellent.ogg",
    "pack_lock_broken.ogg",
    "money.ogg",
};

SOUND_BANK::SOUND_BANK(bool sound_on) {
    if (!sound_on) return;
    for (const char* file : kEffectFiles) AddEffect(file);
}

KC_SOUND_STREAM* TakeSound(const std::string& file_name) {
    KC_RESOURCE* resource = g_repository != nullptr ? g_repository->GetResource(file_name) : nullptr;
    KC_SOUND_STREAM* stream = resource != nullptr ? resource->GetSound() : nullptr;
    // Counted only when a stream came back, so a missing file or one that is no sound leaves no
    // reference behind.
    if (stream != nullptr) ++resource->m_use_count;
    return stream;
}

void SOUND_BANK::AddEffect(const std::string& file_name) {
    m_effects[file_name] = TakeSound(file_name);
}

void SOUND_BANK::Play(const std::string& file_name) {
    if (g_sound_bank == nullptr) return;
    KC_SOUND_STREAM* stream = g_sound_bank->m_effects[file_name];
    if (stream == nullptr) return;
    // One hold over the three steps: the sound thread never sees the effect half restarted.
    KC_SOUND_LOCK lock;
    stream->Stop();
    stream->Play();
    stream->SetGain(g_sound_bank->m_volume);
}

void SOUND_BANK::SetVolume(f32 volume) {
    if (g_sound_bank == nullptr) return;
    // Stored even when no effect has a stream, so a later Play picks it up; 1.4 becomes 1.0.
    g_sound_bank->m_volume = std::clamp(volume, 0.0f, 1.0f);
    KC_SOUND_LOCK lock;
    for (const auto& [name, stream] : g_sound_bank->m_effects) {
        if (stream != nullptr) stream->SetGain(g_sound_bank->m_volume);
    }
}
