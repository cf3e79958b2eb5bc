#pragma once
/// The game's music: the tracks of music.xml, every cycle the first one and then the others shuffled.

#include <kov/types.h>

#include <vector>

namespace KOV {
class KC_SOUND_STREAM;
}

/// The 15-bit generator of the shuffle, our own so the order is the same on every C library.
class MUSIC_RANDOM {
public:
    /// The next number in 0..32767.
    KOV::u32 Next();
    /// A whole number in 0..`top`, uniform: 15-bit draws combined to cover the range, draws in the
    /// incomplete top bucket repeated.
    KOV::u64 Below(KOV::u64 top);

private:
    KOV::u32 m_state = 1;
};

/// The single playlist player with its own volume. The streams belong to the repository's
/// resources; the player holds one reference on each and on music.xml for the run.
class MUSIC_PLAYER {
public:
    /// Reads music.xml, takes its tracks (chunk size 10024), sets the volume 0 and starts the first.
    MUSIC_PLAYER();

    /// Starts the next track of the queue, refilling the queue first when it is empty.
    void PlayNextTrack();
    /// The queue: the tracks after the first, shuffled, followed by the first (taken from the end).
    void RefillPlaylist();
    /// Sets the volume, clamped to 0..1, on every track that holds a source.
    void SetVolume(KOV::f32 volume);
    /// The update hook's rule: the next track once the current one has stopped playing.
    void Update();

    std::vector<KOV::KC_SOUND_STREAM*> m_tracks;  ///< one per track of music.xml, in file order
    std::vector<KOV::KC_SOUND_STREAM*> m_queue;   ///< still to play in this cycle; next at the end
    KOV::f32 m_volume = 0;                        ///< music volume 0..1
    KOV::KC_SOUND_STREAM* m_current = nullptr;    ///< the track started last
    MUSIC_RANDOM m_random;                        ///< the shuffle's generator, never seeded
};

/// The bytes each music refill decodes.
inline constexpr KOV::i32 kMusicChunkBytes = 10024;

/// The game's music player, made by the init hook when music is on; null otherwise.
extern MUSIC_PLAYER* g_music_player;
