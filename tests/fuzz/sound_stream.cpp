// Damaged Ogg Vorbis data played to its end: opening, decoding every chunk, stopping and playing
// again must never crash, read outside the data or keep a stream playing forever.
#include <kov/audio_device.h>
#include <kov/sound.h>

#include "../platform/sound_encoder.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using namespace KOV;

// A device that plays every queued buffer at once: each update finds all of them processed.
class INSTANT_DEVICE final : public KC_AUDIO_DEVICE {
public:
    bool OpenDevice() override { return true; }
    bool CreateContext() override { return true; }
    uintptr_t CurrentContext() override { return 1; }
    void Close() override {}
    i32 GetError() override { return 0; }
    void SetListener(KC_LISTENER_PARAM, const f32*) override {}
    u32 GenSource() override { return ++m_names; }
    void DeleteSource(u32 source) override { m_queues.erase(source); }
    u32 GenBuffer() override { return ++m_names; }
    void DeleteBuffer(u32) override {}
    void BufferData(u32, KC_SAMPLE_FORMAT, const void* data, i32 bytes, i32) override {
        if (bytes <= 0 || bytes > KC_SOUND_CHUNK_BYTES || data == nullptr) std::abort();
    }
    void QueueBuffer(u32 source, u32 buffer) override { m_queues[source].push_back(buffer); }
    u32 UnqueueBuffer(u32 source) override {
        std::vector<u32>& queue = m_queues[source];
        if (queue.empty()) return 0;
        const u32 buffer = queue.front();
        queue.erase(queue.begin());
        return buffer;
    }
    void Play(u32) override {}
    void Stop(u32) override {}
    // Every buffer has played, so the source has run dry: each update takes the starved-source path.
    KC_SOURCE_STATE GetState(u32) override { return KC_SOURCE_STATE::STOPPED; }
    i32 GetBuffersProcessed(u32 source) override { return static_cast<i32>(m_queues[source].size()); }
    void SetGain(u32, f32) override {}

private:
    u32 m_names = 0;
    std::map<u32, std::vector<u32>> m_queues;
};

const std::vector<u8>& Seed() {
    static const std::vector<u8> seed = sound_fixture::EncodeOgg(0.3f, 2, 11025);
    return seed;
}

// An input whose first byte is odd is laid over our own small Ogg file byte pair by byte pair, and its
// second byte cuts it short; other inputs are taken as they are.
std::vector<u8> Sound(const uint8_t* data, size_t size) {
    if (size < 2 || (data[0] & 1) == 0) return std::vector<u8>(data, data + size);
    std::vector<u8> bytes = Seed();
    for (size_t i = 2; i + 1 < size; i += 2) {
        bytes[(size_t(data[i]) * 37 + i) % bytes.size()] = data[i + 1];
    }
    if (data[1] > 200) bytes.resize(bytes.size() * (data[1] - 200u) / 56u);
    return bytes;
}

void PlayToTheEnd(KC_SOUND_SYSTEM& sound, KC_SOUND_STREAM* stream) {
    stream->Play();
    for (int i = 0; i < 100000 && stream->IsPlaying(); ++i) sound.UpdateStreams(0.01f);
    if (stream->IsPlaying()) std::abort();  // it would play forever
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<u8> bytes = Sound(data, size);
    KC_SOUND_SYSTEM sound;
    sound.InitDevice(new INSTANT_DEVICE);
    KC_SOUND_STREAM* stream = sound.CreateStream(bytes.data(), bytes.size());
    if (stream == nullptr) return 0;
    stream->SetChunkSize(size > 0 ? 1000 + data[size - 1] * 100 : KC_SOUND_CHUNK_BYTES);
    PlayToTheEnd(sound, stream);
    PlayToTheEnd(sound, stream);
    sound.RemoveStream(stream);
    return 0;
}
