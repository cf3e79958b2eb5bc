/*
 * Drives OpenAL behind the KC_AUDIO_DEVICE interface, on the default output device or on a
 * loopback device that renders into the caller's memory. OpenDevice comes first, then
 * CreateContext, which makes its context the current one; the source, buffer and listener calls
 * name no device and act on whichever context is current. Samples go through BufferData into a
 * buffer and through QueueBuffer onto a source, and the buffer comes back from UnqueueBuffer once
 * it has been played.
 */
#include <kov_platform/openal_device.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace KOV {

namespace {

ALenum ToAl(KC_SAMPLE_FORMAT format) {
    return format == KC_SAMPLE_FORMAT::MONO16 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

ALenum ToAl(KC_LISTENER_PARAM param) {
    switch (param) {
        case KC_LISTENER_PARAM::POSITION:
            return AL_POSITION;
        case KC_LISTENER_PARAM::VELOCITY:
            return AL_VELOCITY;
        case KC_LISTENER_PARAM::ORIENTATION:
            return AL_ORIENTATION;
    }
    // A value outside the cases above ends here and is treated as POSITION.
    return AL_POSITION;
}

KC_SOURCE_STATE FromAl(ALint state) {
    switch (state) {
        case AL_PLAYING:
            return KC_SOURCE_STATE::PLAYING;
        case AL_PAUSED:
            return KC_SOURCE_STATE::PAUSED;
        case AL_STOPPED:
            return KC_SOURCE_STATE::STOPPED;
        default:
            return KC_SOURCE_STATE::INITIAL;
    }
}

class KC_OPENAL_DEVICE : public KC_AUDIO_DEVICE {
public:
    ~KC_OPENAL_DEVICE() override { Close(); }

    bool OpenDevice() override {
        // A device already open is kept, so a repeated call succeeds without opening a second one.
        if (m_device == nullptr) m_device = alcOpenDevice(nullptr);
        return m_device != nullptr;
    }

    bool CreateContext() override {
        if (m_device == nullptr) return false;
        m_context = alcCreateContext(m_device, nullptr);
        // When the context is made but cannot become current, m_context stays set and Close still
        // destroys it.
        return m_context != nullptr && alcMakeContextCurrent(m_context) == ALC_TRUE;
    }

    uintptr_t CurrentContext() override { return reinterpret_cast<uintptr_t>(alcGetCurrentContext()); }

    // The order matters: a context is released before it is destroyed, and OpenAL refuses to close
    // a device that still has contexts. Another device's current context is left alone. The
    // pointers are cleared, so the destructor may follow an explicit Close.
    void Close() override {
        if (m_context != nullptr) {
            if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_context);
            m_context = nullptr;
        }
        if (m_device != nullptr) alcCloseDevice(m_device);
        m_device = nullptr;
    }

    // Reading the error also clears it, so a second call in a row gives AL_NO_ERROR unless
    // something failed in between.
    i32 GetError() override { return alGetError(); }

    // OpenAL takes no count: values must hold three floats for POSITION and VELOCITY, and six for
    // ORIENTATION (forward, then up).
    void SetListener(KC_LISTENER_PARAM param, const f32* values) override {
        alListenerfv(ToAl(param), values);
    }

    u32 GenSource() override {
        // Stays 0 when OpenAL can make no source; GenBuffer reports failure the same way.
        ALuint source = 0;
        alGenSources(1, &source);
        return source;
    }

    void DeleteSource(u32 source) override { alDeleteSources(1, &source); }

    u32 GenBuffer() override {
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        return buffer;
    }

    void DeleteBuffer(u32 buffer) override { alDeleteBuffers(1, &buffer); }

    // The size is in bytes, not frames: 1024 frames of 16-bit stereo are 4096 bytes.
    void BufferData(u32 buffer, KC_SAMPLE_FORMAT format, const void* data, i32 bytes, i32 rate) override {
        alBufferData(buffer, ToAl(format), data, bytes, rate);
    }

    void QueueBuffer(u32 source, u32 buffer) override { alSourceQueueBuffers(source, 1, &buffer); }

    // Only a buffer the source has finished can be taken off; otherwise OpenAL records an error
    // and the result stays 0. GetBuffersProcessed tells how many are ready.
    u32 UnqueueBuffer(u32 source) override {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        return buffer;
    }

    void Play(u32 source) override { alSourcePlay(source); }
    void Stop(u32 source) override { alSourceStop(source); }

    KC_SOURCE_STATE GetState(u32 source) override {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return FromAl(state);
    }

    i32 GetBuffersProcessed(u32 source) override {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        return processed;
    }

    void SetGain(u32 source, f32 gain) override { alSourcef(source, AL_GAIN, gain); }

protected:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};

// Mixes only when asked: stereo float frames that a test or benchmark reads back.
class KC_OPENAL_LOOPBACK final : public KC_OPENAL_DEVICE {
public:
    explicit KC_OPENAL_LOOPBACK(i32 rate) : m_rate(rate) {}

    bool OpenDevice() override {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        // The device is opened only when both extension functions were found, so Render, which
        // needs a context and thus a device, can call m_render without testing it.
        m_render =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (m_device == nullptr && open != nullptr && m_render != nullptr) m_device = open(nullptr);
        return m_device != nullptr;
    }

    bool CreateContext() override {
        if (m_device == nullptr) return false;
        // Name and value pairs, ended by 0. They fix the layout Render writes, interleaved stereo
        // floats at m_rate, and keep HRTF filtering out of the mix.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     m_rate,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     0};
        m_context = alcCreateContext(m_device, attributes);
        return m_context != nullptr && alcMakeContextCurrent(m_context) == ALC_TRUE;
    }

    // The caller's block must hold two floats a frame: 512 frames fill 1024 floats.
    bool Render(f32* stereo, i32 frames) {
        if (m_context == nullptr) return false;
        m_render(m_device, stereo, frames);
        return true;
    }

private:
    i32 m_rate;
    LPALCRENDERSAMPLESSOFT m_render = nullptr;
};

}  // namespace

KC_AUDIO_DEVICE* CreateOpenALDevice() {
    return new KC_OPENAL_DEVICE;
}

KC_AUDIO_DEVICE* CreateOpenALLoopbackDevice(i32 rate) {
    return new KC_OPENAL_LOOPBACK(rate);
}

bool RenderOpenALLoopback(KC_AUDIO_DEVICE* device, f32* stereo, i32 frames) {
    // A null pointer or a device of another class gives null here, and the result is false with
    // the block untouched.
    auto* loopback = dynamic_cast<KC_OPENAL_LOOPBACK*>(device);
    return loopback != nullptr && loopback->Render(stereo, frames);
}

}  // namespace KOV
