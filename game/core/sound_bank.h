#pragma once
/// The game's sound effects, played by file name at one effects volume.

#include <kov/types.h>

#include <map>
#include <string>

namespace KOV {
class KC_SOUND_STREAM;
}

/// The table of effects. The streams belong to the repository's resources; the bank holds one
/// reference on each and never gives it back, so effects are never purged.
class SOUND_BANK {
public:
    /// An empty table; with `sound_on` (the constants' SOUND flag) the sixteen effects are loaded.
    explicit SOUND_BANK(bool sound_on);

    /// Enters a file with its stream (loaded on first use), or with null when it is no sound.
    void AddEffect(const std::string& file_name);
    /// Restarts an effect of g_sound_bank from its beginning at the effects volume; a name that is not
    /// in the table is entered with null and nothing plays.
    static void Play(const std::string& file_name);
    /// Sets g_sound_bank's volume, clamped to 0..1, on every effect that holds a source now.
    static void SetVolume(KOV::f32 volume);

    /// The effects in the order the bank loads them.
    static const char* const kEffectFiles[16];

    KOV::f32 m_volume = 0;                                   ///< effects volume 0..1
    std::map<std::string, KOV::KC_SOUND_STREAM*> m_effects;  ///< file name to stream, null for none
};

/// The sound of a repository file with one more reference on its resource, loading it on first use;
/// null when the file is missing or no sound. The reference is never given back.
KOV::KC_SOUND_STREAM* TakeSound(const std::string& file_name);

/// The game's one sound bank, made by the init hook; null before.
extern SOUND_BANK* g_sound_bank;
