#include <kov/audio_device.h>
#include <kov/sound.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace KOV {

std::recursive_mutex g_sound_lock;

KC_SOUND_LOCK::KC_SOUND_LOCK() {
    if (!g_sound_lock.try_lock()) g_sound_lock.lock();
}

KC_SOUND_LOCK::~KC_SOUND_LOCK() {
    g_sound_lock.unlock();
}

/// The vorbisfile state and the memory it reads from.
struct KC_OGG_DECODER {
    OggVorbis_File file{};
    bool open = false;
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

namespace {

size_t ReadMemory(void* out, size_t item, size_t count, void* source) {
    auto* d = static_cast<KC_OGG_DECODER*>(source);
    if (item == 0 || d->pos >= d->size) return 0;
    const size_t want = std::min(count, (d->size - d->pos) / item);
    std::memcpy(out, d->data + d->pos, want * item);
    d->pos += want * item;
    return want;
}

// Any position outside the data is refused, so a damaged file cannot steer reads past its end.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* d = static_cast<KC_OGG_DECODER*>(source);
    ogg_int64_t base = 0;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<ogg_int64_t>(d->pos);
            break;
        case SEEK_END:
            base = static_cast<ogg_int64_t>(d->size);
            break;
        default:
            return -1;
    }
    if (offset > static_cast<ogg_int64_t>(d->size) - base || offset < -base) return -1;
    d->pos = static_cast<size_t>(base + offset);
    return 0;
}

long TellMemory(void* source) {
    return static_cast<long>(static_cast<KC_OGG_DECODER*>(source)->pos);
}

int CloseMemory(void*) {
    return 0;
}

const ov_callbacks kMemoryCallbacks = {ReadMemory, SeekMemory, CloseMemory, TellMemory};

}  // namespace

KC_SOUND_STREAM::KC_SOUND_STREAM(KC_SOUND_SYSTEM* system) : m_system(system) {}

// Only called while the system's device is open.
KC_AUDIO_DEVICE& KC_SOUND_STREAM::Device() const {
    return *m_system->m_device;
}

KC_SOUND_STREAM::~KC_SOUND_STREAM() {
    {
        KC_SOUND_LOCK lock;
        if (m_source != 0) Stop();
    }
    if (m_decoder && m_decoder->open) ov_clear(&m_decoder->file);
}

i32 KC_SOUND_STREAM::Open(const void* bytes, size_t size) {
    m_decoder = std::make_unique<KC_OGG_DECODER>();
    m_decoder->data = static_cast<const unsigned char*>(bytes);
    m_decoder->size = bytes != nullptr ? size : 0;
    if (ov_open_callbacks(m_decoder.get(), &m_decoder->file, nullptr, 0, kMemoryCallbacks) < 0) {
        m_decoder.reset();  // a failed open has already cleared the decoder
        return KC_RESULT_NO_STREAM;
    }
    m_decoder->open = true;
    const vorbis_info* info = ov_info(&m_decoder->file, -1);
    if (info == nullptr || info->channels < 1) return KC_RESULT_NO_STREAM;
    m_channels = info->channels;
    m_rate = static_cast<i32>(info->rate);
    m_playing = false;
    m_pcm = std::make_unique<char[]>(KC_SOUND_CHUNK_BYTES);
    SetChunkSize(m_chunk_size);
    KC_SOUND_LOCK lock;
    if (KC_AUDIO_DEVICE* device = m_system->GetDevice()) {
        device->GetError();
        m_context = device->CurrentContext();
        if (device->GetError() != 0) Stop();
    }
    return KC_RESULT_OK;
}

void KC_SOUND_STREAM::SetChunkSize(i32 bytes) {
    // A chunk holds whole sample frames: the decoder reports an error when asked for less than one.
    const i32 frame = 2 * std::max(1, m_channels);
    const i32 clamped = std::clamp(bytes, frame, KC_SOUND_CHUNK_BYTES);
    m_chunk_size = clamped - clamped % frame;
}

bool KC_SOUND_STREAM::Failed() {
    KC_AUDIO_DEVICE* device = m_system->GetDevice();
    if (device == nullptr || device->GetError() == 0) return false;
    Stop();
    return true;
}

void KC_SOUND_STREAM::Rewind() {
    if (m_decoder && m_decoder->open) ov_pcm_seek(&m_decoder->file, 0);
}

i32 KC_SOUND_STREAM::Fill(u32 buffer) {
    if (!m_decoder || !m_decoder->open) return 0;
    i32 filled = 0;
    int section = 0;
    while (filled < m_chunk_size) {
        const long got =
            ov_read(&m_decoder->file, m_pcm.get() + filled, m_chunk_size - filled, 0, 2, 1, &section);
        if (got < 0) return static_cast<i32>(got);
        if (got == 0) break;
        filled += static_cast<i32>(got);
    }
    if (filled == 0) return 0;
    KC_AUDIO_DEVICE& device = Device();
    device.GetError();
    device.BufferData(buffer, m_channels == 1 ? KC_SAMPLE_FORMAT::MONO16 : KC_SAMPLE_FORMAT::STEREO16,
                      m_pcm.get(), filled, m_rate);
    return Failed() ? -1 : filled;
}

// Both buffers are filled before the first play: a queued empty buffer beside a filled one makes the
// library refuse the refill, which would silence the stream at once.
void KC_SOUND_STREAM::StartBuffers() {
    KC_AUDIO_DEVICE& device = Device();
    for (u32& buffer : m_buffers) {
        device.GetError();
        buffer = device.GenBuffer();
        if (Failed()) return;
    }
    for (u32 buffer : m_buffers) {
        const i32 got = Fill(buffer);
        if (m_source == 0) return;
        if (got <= 0) {
            m_draining = true;
            break;
        }
        device.GetError();
        device.QueueBuffer(m_source, buffer);
        if (Failed()) return;
        ++m_queued;
    }
    if (m_queued == 0) {
        Stop();
        return;
    }
    device.GetError();
    device.Play(m_source);
    Failed();
}

bool KC_SOUND_STREAM::Play() {
    if (m_context == 0) return false;
    KC_SOUND_LOCK lock;
    if (m_playing) return true;
    if (m_system->GetDevice() == nullptr) return false;
    if (m_system->m_live_sources >= KC_MAX_SOUND_SOURCES) return false;
    KC_AUDIO_DEVICE* device = m_system->GetDevice();
    device->GetError();
    m_source = device->GenSource();
    if (device->GetError() != 0 || m_source == 0) {
        if (m_source != 0) device->DeleteSource(m_source);
        m_source = 0;
        return false;
    }
    ++m_system->m_live_sources;
    // The gain is on the source before it starts, so no mix is heard at the library's default level.
    device->SetGain(m_source, m_gain);
    device->GetError();
    m_playing = true;
    m_draining = false;
    m_queued = 0;
    StartBuffers();
    return false;
}

void KC_SOUND_STREAM::Stop() {
    if (m_context == 0) return;
    KC_SOUND_LOCK lock;
    if (m_source == 0) return;
    KC_AUDIO_DEVICE* device = m_system->GetDevice();
    Rewind();
    if (device != nullptr) {
        device->Stop(m_source);
        device->DeleteSource(m_source);
        for (u32& buffer : m_buffers) {
            if (buffer != 0) device->DeleteBuffer(buffer);
            buffer = 0;
        }
        device->GetError();  // a failed release still releases
    }
    --m_system->m_live_sources;
    m_source = 0;
    m_queued = 0;
    m_draining = false;
    m_playing = false;
}

void KC_SOUND_STREAM::SetGain(f32 gain) {
    KC_SOUND_LOCK lock;
    m_gain = gain;
    KC_AUDIO_DEVICE* device = m_system->GetDevice();
    if (m_source == 0 || device == nullptr) return;
    device->GetError();
    device->SetGain(m_source, gain);
    device->GetError();
}

// One processed buffer is refilled and queued again; at the end of the data it stays out and the
// queue plays out.
void KC_SOUND_STREAM::Refill() {
    KC_AUDIO_DEVICE& device = Device();
    device.GetError();
    const i32 processed = device.GetBuffersProcessed(m_source);
    if (Failed() || processed < 1) return;
    const u32 buffer = device.UnqueueBuffer(m_source);
    if (Failed()) return;
    --m_queued;
    if (m_draining) return;
    const i32 got = Fill(buffer);
    if (m_source == 0) return;
    if (got > 0) {
        device.GetError();
        device.QueueBuffer(m_source, buffer);
        if (Failed()) return;
        ++m_queued;
    } else if (got == 0) {
        m_draining = true;
    }
}

void KC_SOUND_STREAM::FinishDrain() {
    KC_AUDIO_DEVICE& device = Device();
    device.GetError();
    const KC_SOURCE_STATE state = device.GetState(m_source);
    if (Failed()) return;
    if (state != KC_SOURCE_STATE::PLAYING || m_queued == 0) Stop();
}

// A source that ran dry while data remains counts its whole queue as played: every buffer is refilled
// before it starts again, so no stale chunk is heard twice.
void KC_SOUND_STREAM::RestartStarved() {
    KC_AUDIO_DEVICE& device = Device();
    device.GetError();
    if (device.GetState(m_source) == KC_SOURCE_STATE::PLAYING || Failed()) return;
    const i32 stale = m_queued;
    i32 fresh = 0;
    for (i32 i = 0; i < stale && m_source != 0 && !m_draining; ++i) {
        const i32 before = m_queued;
        Refill();
        if (m_queued == before) ++fresh;
    }
    if (m_source == 0) return;
    if (fresh == 0) {
        Stop();
        return;
    }
    device.GetError();
    device.Play(m_source);
    Failed();
}

void KC_SOUND_STREAM::Update(f32 step) {
    if (m_context == 0) return;
    KC_SOUND_LOCK lock;
    if (m_source == 0 || !m_playing || m_system->GetDevice() == nullptr) return;
    if (!m_draining) Refill();
    if (m_source != 0 && m_draining) {
        FinishDrain();
    } else if (m_source != 0 && m_queued == 0) {
        Stop();  // nothing left to play: every refill failed to decode
    } else if (m_source != 0 && m_play_time != 0) {
        RestartStarved();
    }
    m_play_time += step;
}

}  // namespace KOV
