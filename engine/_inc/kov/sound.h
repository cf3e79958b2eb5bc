#pragma once
/// The sound system: Ogg Vorbis streams decoded from memory into two queued buffers per source,
/// refilled by the sound thread under the one re-entrant sound lock.

#include <kov/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace KOV {

class KC_AUDIO_DEVICE;
struct KC_OGG_DECODER;  // the decoder state, private to the engine

/// Bytes decoded per refill, and the size of every stream's sample buffer.
inline constexpr i32 KC_SOUND_CHUNK_BYTES = 48000;
/// At most this many sources are live at once.
inline constexpr i32 KC_MAX_SOUND_SOURCES = 16;

/// The one lock of the sound system: guards the stream list and every call on a stream's source.
extern std::recursive_mutex g_sound_lock;

/// Holds g_sound_lock for a scope; tries first and waits only when the try fails.
class KC_SOUND_LOCK {
public:
    /// Takes the lock (try, then wait).
    KC_SOUND_LOCK();
    /// Gives it back.
    ~KC_SOUND_LOCK();
    KC_SOUND_LOCK(const KC_SOUND_LOCK&) = delete;
    KC_SOUND_LOCK& operator=(const KC_SOUND_LOCK&) = delete;
};

class KC_SOUND_SYSTEM;

/// One sound: Ogg Vorbis bytes that it borrows (they must outlive it) decoded chunk by chunk into
/// two buffers on one source. Owned by the sound system's list; made and removed through it.
class KC_SOUND_STREAM {
public:
    /// A closed stream of `system`, whose device and source count it uses.
    explicit KC_SOUND_STREAM(KC_SOUND_SYSTEM* system);
    /// Stops it if it holds a source and frees the decoder; the encoded bytes stay the caller's.
    ~KC_SOUND_STREAM();
    KC_SOUND_STREAM(const KC_SOUND_STREAM&) = delete;
    KC_SOUND_STREAM& operator=(const KC_SOUND_STREAM&) = delete;

    /// Opens the decoder on the bytes: 1, or KC_RESULT_NO_STREAM when they are not Ogg Vorbis.
    i32 Open(const void* bytes, size_t size);
    /// Starts from the current sample: true when it was already playing (nothing changes), false
    /// otherwise, also when there is no device or no free source (then it does not count as playing).
    bool Play();
    /// Stops, rewinds to the first sample and gives back the source and buffers.
    void Stop();
    /// One refill step of the sound thread; `step` is the frame time added to the play time.
    void Update(f32 step);

    /// Bytes decoded per refill; clamped to 1..KC_SOUND_CHUNK_BYTES and to whole sample frames.
    void SetChunkSize(i32 bytes);
    /// Bytes decoded per refill now.
    i32 GetChunkSize() const { return m_chunk_size; }
    /// Sets the gain, under the sound lock: on the source now when the stream holds one, and on every
    /// source it gets from now on before that starts.
    void SetGain(f32 gain);

    /// The source name, 0 when the stream holds none; read under the sound lock while the thread runs.
    u32 GetSource() const { return m_source; }
    /// Read without the lock by the music player; the sound thread clears it at the end of the data.
    bool IsPlaying() const { return m_playing.load(std::memory_order_relaxed); }
    /// Seconds of frame time this stream has been updated while playing; under the lock, as GetSource.
    f32 GetPlayTime() const { return m_play_time; }
    /// Channels of the data (0 before Open).
    i32 GetChannels() const { return m_channels; }
    /// Sample rate of the data in Hz (0 before Open).
    i32 GetRate() const { return m_rate; }

private:
    KC_AUDIO_DEVICE& Device() const;
    i32 Fill(u32 buffer);
    bool Failed();
    void Rewind();
    void StartBuffers();
    void Refill();
    void FinishDrain();
    void RestartStarved();

    KC_SOUND_SYSTEM* m_system;
    std::unique_ptr<KC_OGG_DECODER> m_decoder;
    std::unique_ptr<char[]> m_pcm;
    i32 m_chunk_size = KC_SOUND_CHUNK_BYTES;
    i32 m_channels = 0;
    i32 m_rate = 0;
    f32 m_play_time = 0;
    f32 m_gain = 1;
    u32 m_source = 0;
    u32 m_buffers[2] = {0, 0};
    i32 m_queued = 0;         // buffers on the source's queue
    bool m_draining = false;  // the data has ended; the queue plays out before the stop
    uintptr_t m_context = 0;
    std::atomic<bool> m_playing{false};
};

/// The audio device, its context and listener, and the list of streams, which it owns.
class KC_SOUND_SYSTEM {
public:
    /// An empty system with no device; stores itself in g_sound.
    KC_SOUND_SYSTEM();
    /// Destroys every stream and closes the device; clears g_sound when it points here.
    ~KC_SOUND_SYSTEM();
    KC_SOUND_SYSTEM(const KC_SOUND_SYSTEM&) = delete;
    KC_SOUND_SYSTEM& operator=(const KC_SOUND_SYSTEM&) = delete;

    /// Opens the platform's audio device: 1, or -1 when there is none (the system stays silent).
    i32 InitDevice();
    /// The same over a given device, which the system owns from now on (also when it fails).
    i32 InitDevice(KC_AUDIO_DEVICE* device);
    /// Stops every stream and closes the device; the system is silent from then on.
    void CloseDevice();
    /// The opened device, or null when there is none; used only under the sound lock.
    KC_AUDIO_DEVICE* GetDevice() const { return m_device_open ? m_device.get() : nullptr; }

    /// A new stream over the bytes (borrowed until RemoveStream), appended to the list; null when
    /// they are not Ogg Vorbis.
    KC_SOUND_STREAM* CreateStream(const void* bytes, size_t size);
    /// Destroys a stream of the list: 1, or -1 when it is not in the list. Its bytes may be freed after.
    i32 RemoveStream(KC_SOUND_STREAM* stream);
    /// Updates every stream in list order under the sound lock (the sound thread's tick).
    void UpdateStreams(f32 step);
    /// True when there is a device and at least one stream (read without the lock).
    bool HasWork() const { return m_device_open && m_stream_count.load(std::memory_order_relaxed) > 0; }
    /// Sources live now.
    i32 GetLiveSources() const { return m_live_sources; }

private:
    friend class KC_SOUND_STREAM;
    std::unique_ptr<KC_AUDIO_DEVICE> m_device;
    std::atomic<bool> m_device_open{false};
    f32 m_listener_position[3] = {0, 0, 0};
    f32 m_listener_velocity[3] = {0, 0, 0};
    f32 m_listener_orientation[6] = {0, 0, 0, 0, 0, 0};
    std::list<KC_SOUND_STREAM*> m_streams;
    std::atomic<size_t> m_stream_count{0};
    i32 m_live_sources = 0;
};

/// The one sound system, made by InitEngine and kept for the run.
extern KC_SOUND_SYSTEM* g_sound;

/// A started thread: the sound thread's record, kept by the engine in m_sound_thread.
struct KC_THREAD {
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

/// Starts the sound thread, which updates g_sound's streams every 10 ms; the caller owns the record.
KC_THREAD* StartSoundThread();
/// Stops and joins the thread and frees its record (null is ignored); call before the audio
/// library shuts down.
void StopSoundThread(KC_THREAD* thread);
/// The sound thread's body: runs until the record's stop flag is set.
void SoundThreadMain(KC_THREAD* thread);

}  // namespace KOV
