/*
 * Plays the music tracks in endless cycles. The constructor collects the streams in m_tracks,
 * PlayNextTrack takes them from the end of m_queue, and RefillPlaylist rebuilds that queue once it
 * runs dry. Update has to be called regularly, since it alone notices that a track has ended. With
 * no tracks m_current stays null and Update does nothing.
 */
#include "core/music_player.h"

#include "core/sound_bank.h"

#include <kov/repository.h>
#include <kov/sound.h>

#include <algorithm>

using namespace KOV;

MUSIC_PLAYER* g_music_player = nullptr;

u32 MUSIC_RANDOM::Next() {
    m_state = m_state * 1103515245u + 12345u;
    return (m_state >> 16) & 0x7FFF;
}

// For `top` 4 the range is 5 and one draw spans 32768 values; 32768 % 5 is 3, so draws from 32765
// up are repeated.
u64 MUSIC_RANDOM::Below(u64 top) {
    const u64 range = top + 1;
    u64 span = 1;
    while (span < range && span <= (~u64{0} >> 15)) span <<= 15;
    const u64 limit = span - span % range;  // values at or above it would favour the low numbers
    for (;;) {
        u64 value = 0;
        for (u64 covered = 1; covered < span; covered <<= 15) value = (value << 15) | Next();
        if (value < limit) return value % range;
    }
}

MUSIC_PLAYER::MUSIC_PLAYER() {
    const pugi::xml_document* doc = GetXmlByName("music.xml");
    const pugi::xml_node root = doc != nullptr ? doc->child("MUSIC") : pugi::xml_node();
    // Only the first track is found by name; after it, sibling elements of other names count as
    // tracks too.
    for (pugi::xml_node track = root.child("first_track"); track; track = track.next_sibling()) {
        if (track.type() != pugi::node_element) continue;
        KC_SOUND_STREAM* stream = TakeSound(track.attribute("file").value());
        if (stream == nullptr) continue;
        stream->SetChunkSize(kMusicChunkBytes);
        m_tracks.push_back(stream);
    }
    SetVolume(0);
    PlayNextTrack();
}

void MUSIC_PLAYER::RefillPlaylist() {
    if (m_tracks.empty()) return;
    m_queue.assign(m_tracks.begin() + 1, m_tracks.end());
    // Each place swaps with one at or before it, itself included. With tracks A, B, C, a Below(1)
    // of 0 turns B, C into C, B; A goes last and so plays first.
    for (size_t i = 1; i < m_queue.size(); ++i) {
        std::swap(m_queue[i], m_queue[static_cast<size_t>(m_random.Below(i))]);
    }
    m_queue.push_back(m_tracks.front());
}

void MUSIC_PLAYER::PlayNextTrack() {
    if (m_queue.empty()) RefillPlaylist();
    if (m_queue.empty()) return;
    KC_SOUND_LOCK lock;
    // A skip while a track sounds (the developer key) would otherwise leave two tracks playing.
    if (m_current != nullptr) m_current->Stop();
    m_current = m_queue.back();
    m_queue.pop_back();
    m_current->Stop();
    m_current->Play();
    m_current->SetGain(m_volume);
}

void MUSIC_PLAYER::SetVolume(f32 volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    KC_SOUND_LOCK lock;
    for (KC_SOUND_STREAM* track : m_tracks) track->SetGain(m_volume);
}

void MUSIC_PLAYER::Update() {
    if (m_current != nullptr && !m_current->IsPlaying()) PlayNextTrack();
}
