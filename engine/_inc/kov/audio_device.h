#pragma once
/// What the sound system sends to the audio library. The OpenAL device (kov_platform) makes the
/// real calls; tests use it over OpenAL Soft's null driver, or a small fake where they need a fault.

#include <kov/types.h>

namespace KOV {

/// The playback state of a source, as the audio library reports it.
enum class KC_SOURCE_STATE : u8 { INITIAL, PLAYING, PAUSED, STOPPED };

/// The sample layouts the streams hand to the library: 16-bit signed, native order.
enum class KC_SAMPLE_FORMAT : u8 { MONO16, STEREO16 };

/// The listener's vector properties.
enum class KC_LISTENER_PARAM : u8 { POSITION, VELOCITY, ORIENTATION };

/// One audio library: a device, its context, sources and buffers. Names of sources and buffers are
/// the library's; 0 is never a valid name. Every call but GetError may leave an error behind, which
/// the next GetError reports and clears. Called only under the sound lock once streams exist.
class KC_AUDIO_DEVICE {
public:
    virtual ~KC_AUDIO_DEVICE() = default;

    /// Opens the default output device; false when there is none.
    virtual bool OpenDevice() = 0;
    /// Creates a context on the opened device and makes it current; false on failure.
    virtual bool CreateContext() = 0;
    /// The current context as an opaque handle; 0 when none is current.
    virtual uintptr_t CurrentContext() = 0;
    /// Releases the context and closes the device (at exit, after the sound thread has stopped).
    virtual void Close() = 0;
    /// The library's error code since the last call (0 for none), and clears it.
    virtual i32 GetError() = 0;

    /// Sets a listener vector: 3 floats, or 6 ("at" then "up") for the orientation.
    virtual void SetListener(KC_LISTENER_PARAM param, const f32* values) = 0;

    /// Makes one source; 0 on failure.
    virtual u32 GenSource() = 0;
    /// Deletes a source (its queue goes with it).
    virtual void DeleteSource(u32 source) = 0;
    /// Makes one buffer; 0 on failure.
    virtual u32 GenBuffer() = 0;
    /// Deletes a buffer that no source queues.
    virtual void DeleteBuffer(u32 buffer) = 0;
    /// Copies `bytes` bytes of samples into a buffer.
    virtual void BufferData(u32 buffer, KC_SAMPLE_FORMAT format, const void* data, i32 bytes, i32 rate) = 0;

    /// Appends a filled buffer to a source's queue.
    virtual void QueueBuffer(u32 source, u32 buffer) = 0;
    /// Takes the oldest processed buffer off a source's queue; 0 on failure.
    virtual u32 UnqueueBuffer(u32 source) = 0;
    /// Starts (or restarts) a source from the head of its queue.
    virtual void Play(u32 source) = 0;
    /// Stops a source; its whole queue then counts as processed.
    virtual void Stop(u32 source) = 0;
    /// Whether the source is playing, stopped, paused or not yet started.
    virtual KC_SOURCE_STATE GetState(u32 source) = 0;
    /// How many of the source's queued buffers have been played.
    virtual i32 GetBuffersProcessed(u32 source) = 0;
    /// Sets a source's gain (1 is the data's own level).
    virtual void SetGain(u32 source, f32 gain) = 0;
};

}  // namespace KOV
