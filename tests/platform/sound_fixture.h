#pragma once
// An audio device that passes every call to real OpenAL Soft while it records what the streams
// sent and injects the faults a test asks for, and a loopback "ear" that reads back what was mixed.

#include <kov/audio_device.h>
#include <kov/sound.h>
#include <kov_platform/openal_device.h>

#include "sound_encoder.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sound_fixture {

using namespace KOV;

// Passes every call to a real OpenAL device and keeps a record; `fail_on` names a call whose next
// GetError reports AL_INVALID_OPERATION once.
class KC_SPY_AUDIO_DEVICE final : public KC_AUDIO_DEVICE {
public:
    explicit KC_SPY_AUDIO_DEVICE(KC_AUDIO_DEVICE* real) : m_real(real) {}

    bool OpenDevice() override { return m_real->OpenDevice(); }
    bool CreateContext() override { return m_real->CreateContext(); }
    uintptr_t CurrentContext() override { return m_real->CurrentContext(); }
    void Close() override { m_real->Close(); }
    i32 GetError() override {
        const i32 real = m_real->GetError();
        if (m_pending_fault) {
            m_pending_fault = false;
            return 0xA004;
        }
        return real;
    }
    void SetListener(KC_LISTENER_PARAM param, const f32* values) override {
        if (param == KC_LISTENER_PARAM::ORIENTATION) m_orientation.assign(values, values + 6);
        m_real->SetListener(param, values);
    }
    u32 GenSource() override { return Note("GenSource"), m_real->GenSource(); }
    void DeleteSource(u32 source) override { m_real->DeleteSource(source); }
    u32 GenBuffer() override { return Note("GenBuffer"), m_real->GenBuffer(); }
    void DeleteBuffer(u32 buffer) override { m_real->DeleteBuffer(buffer); }
    void BufferData(u32 buffer, KC_SAMPLE_FORMAT format, const void* data, i32 bytes, i32 rate) override {
        Note("BufferData");
        m_buffered_bytes += bytes;
        m_buffer_bytes[buffer] = bytes;
        m_chunks.emplace_back(static_cast<const u8*>(data), static_cast<const u8*>(data) + bytes);
        m_real->BufferData(buffer, format, data, bytes, rate);
    }
    void QueueBuffer(u32 source, u32 buffer) override {
        Note("QueueBuffer");
        m_queued_bytes[source] += m_buffer_bytes[buffer];
        m_real->QueueBuffer(source, buffer);
    }
    u32 UnqueueBuffer(u32 source) override { return Note("UnqueueBuffer"), m_real->UnqueueBuffer(source); }
    void Play(u32 source) override {
        Note("Play");
        m_real->Play(source);
    }
    void Stop(u32 source) override {
        // The real source still plays: what it had queued is cut off (a source of 0 would leave an error).
        if (source != 0 && m_real->GetState(source) == KC_SOURCE_STATE::PLAYING) ++m_cut_off[source];
        m_real->Stop(source);
    }
    KC_SOURCE_STATE GetState(u32 source) override { return m_real->GetState(source); }
    i32 GetBuffersProcessed(u32 source) override {
        return Note("GetBuffersProcessed"), m_real->GetBuffersProcessed(source);
    }
    void SetGain(u32 source, f32 gain) override {
        // Another thread cannot take the lock while this one holds it.
        bool other_got_it = false;
        std::thread([&other_got_it] {
            other_got_it = g_sound_lock.try_lock();
            if (other_got_it) g_sound_lock.unlock();
        }).join();
        if (other_got_it) ++m_gains_without_lock;
        m_gains.push_back(gain);
        m_real->SetGain(source, gain);
    }

    KC_AUDIO_DEVICE* Real() const { return m_real.get(); }

    std::string m_fail_on;
    std::vector<f32> m_orientation;
    std::vector<std::vector<u8>> m_chunks;
    std::vector<f32> m_gains;
    i64 m_buffered_bytes = 0;
    std::map<u32, i64> m_queued_bytes;  ///< by source: bytes of every buffer queued on it
    std::map<u32, int> m_cut_off;       ///< by source: stops while the real source still played
    int m_gains_without_lock = 0;

private:
    void Note(const char* call) {
        if (!m_fail_on.empty() && m_fail_on == call) {
            m_fail_on.clear();
            m_pending_fault = true;
        }
    }

    std::unique_ptr<KC_AUDIO_DEVICE> m_real;
    std::map<u32, i64> m_buffer_bytes;
    bool m_pending_fault = false;
};

// Updates the system every 10 ms, as the sound thread does, until `done` or `limit` passes.
inline void PumpUntil(KC_SOUND_SYSTEM& sound, const std::function<bool()>& done, double limit_seconds = 10.0) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limit_seconds)) break;
        sound.UpdateStreams(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// 16-bit samples decoded from a stream's whole data.
inline i64 PcmBytes(f32 seconds, int channels, int rate) {
    return std::lround(seconds * static_cast<f32>(rate)) * channels * 2;
}

inline constexpr int kEarRate = 44100;

// What a loopback device plays: it is mixed in 10 ms steps with a stream update after each, as the
// sound thread would; `between` runs before each step. Interleaved stereo at kEarRate.
inline std::vector<f32> Listen(KC_SOUND_SYSTEM& sound, KC_AUDIO_DEVICE* loopback, f32 seconds,
                               const std::function<void(int)>& between = {}) {
    constexpr int kStep = kEarRate / 100;
    const int steps = static_cast<int>(std::lround(seconds * 100.0f));
    std::vector<f32> heard(static_cast<size_t>(steps) * kStep * 2);
    for (int i = 0; i < steps; ++i) {
        if (between) between(i);
        {
            KC_SOUND_LOCK lock;
            RenderOpenALLoopback(loopback, heard.data() + static_cast<size_t>(i) * kStep * 2, kStep);
        }
        sound.UpdateStreams(0.01f);
    }
    return heard;
}

// Root mean square of one channel (0 left, 1 right) between two times in seconds.
inline double Rms(const std::vector<f32>& heard, int channel, double from, double to) {
    const size_t first = static_cast<size_t>(from * kEarRate);
    const size_t last = std::min(heard.size() / 2, static_cast<size_t>(to * kEarRate));
    double sum = 0;
    for (size_t i = first; i < last; ++i) {
        const double v = heard[2 * i + size_t(channel)];
        sum += v * v;
    }
    return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
}

// Seconds from the start to the last sample louder than `floor`.
inline double HeardUntil(const std::vector<f32>& heard, f32 floor = 0.01f) {
    for (size_t i = heard.size(); i > 0; --i) {
        if (std::fabs(heard[i - 1]) > floor) return double((i - 1) / 2 + 1) / kEarRate;
    }
    return 0.0;
}

// Seconds from `from` to the first sample louder than `floor`; -1 when there is none.
inline double HeardFrom(const std::vector<f32>& heard, double from, f32 floor = 0.01f) {
    for (size_t i = static_cast<size_t>(from * kEarRate) * 2; i < heard.size(); ++i) {
        if (std::fabs(heard[i]) > floor) return double(i / 2) / kEarRate;
    }
    return -1.0;
}

}  // namespace sound_fixture
