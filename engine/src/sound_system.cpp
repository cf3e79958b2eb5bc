/*
 * Owns the audio device and the list of streams, and runs a thread that keeps the streams
 * advancing. InitDevice opens the device and CreateStream adds to the list. SoundThreadMain finds
 * the system through g_sound and calls UpdateStreams on each tick. KC_SOUND_LOCK guards the list
 * and the device state. StopSoundThread has to run before the system is destroyed, since the
 * thread uses g_sound without holding that lock.
 */
#include <kov/audio_device.h>
#include <kov/sound.h>
#include <kov/timer.h>

#include <algorithm>
#include <chrono>

namespace KOV {

KC_SOUND_SYSTEM* g_sound = nullptr;

namespace {

// The "up" vector stays zero: OpenAL Soft accepts it and then plays every mono effect centred, at the
// same level in both channels; a real "up" would pan them all to the right. Stereo is unaffected.
constexpr f32 kListenerPosition[3] = {1, 1, 1};
constexpr f32 kListenerVelocity[3] = {0, 0, 0};
// The first three numbers are the direction the listener faces, the last three the "up" vector
// described above.
constexpr f32 kListenerOrientation[6] = {1, 1, 2, 0, 0, 0};

}  // namespace

KC_SOUND_SYSTEM::KC_SOUND_SYSTEM() {
    g_sound = this;
}

KC_SOUND_SYSTEM::~KC_SOUND_SYSTEM() {
    {
        // The streams are deleted while the device is still open. The block ends before g_sound is
        // touched, which releases the lock.
        KC_SOUND_LOCK lock;
        for (KC_SOUND_STREAM* stream : m_streams) delete stream;
        m_streams.clear();
        m_stream_count = 0;
        if (m_device_open) m_device->Close();
        m_device_open = false;
    }
    // A later system may have put itself in g_sound, and destroying an older one must not clear
    // that.
    if (g_sound == this) g_sound = nullptr;
}

i32 KC_SOUND_SYSTEM::InitDevice(KC_AUDIO_DEVICE* device) {
    KC_SOUND_LOCK lock;
    // m_device owns the object from here on, also when opening fails below, so the caller must not
    // delete it.
    m_device.reset(device);
    if (!m_device || !m_device->OpenDevice()) return KC_RESULT_FAIL;
    if (!m_device->CreateContext()) {
        m_device->Close();
        return KC_RESULT_FAIL;
    }
    m_device_open = true;
    std::copy(std::begin(kListenerPosition), std::end(kListenerPosition), m_listener_position);
    std::copy(std::begin(kListenerVelocity), std::end(kListenerVelocity), m_listener_velocity);
    std::copy(std::begin(kListenerOrientation), std::end(kListenerOrientation), m_listener_orientation);
    m_device->SetListener(KC_LISTENER_PARAM::POSITION, m_listener_position);
    m_device->SetListener(KC_LISTENER_PARAM::VELOCITY, m_listener_velocity);
    m_device->SetListener(KC_LISTENER_PARAM::ORIENTATION, m_listener_orientation);
    // An error from the listener settings is read and dropped, so it does not fail the start.
    m_device->GetError();
    return KC_RESULT_OK;
}

void KC_SOUND_SYSTEM::CloseDevice() {
    KC_SOUND_LOCK lock;
    if (!m_device_open) return;
    // The streams are stopped but stay in the list, and their owners' pointers stay valid.
    for (KC_SOUND_STREAM* stream : m_streams) stream->Stop();
    m_device->Close();
    m_device_open = false;
}

KC_SOUND_STREAM* KC_SOUND_SYSTEM::CreateStream(const void* bytes, size_t size) {
    auto* stream = new KC_SOUND_STREAM(this);
    if (stream->Open(bytes, size) != KC_RESULT_OK) {
        delete stream;
        return nullptr;
    }
    // The stream joins the list only once it is open, so UpdateStreams cannot meet a half-opened
    // one. The list owns it from here: free it with RemoveStream, not with delete.
    KC_SOUND_LOCK lock;
    m_streams.push_back(stream);
    m_stream_count = m_streams.size();
    return stream;
}

i32 KC_SOUND_SYSTEM::RemoveStream(KC_SOUND_STREAM* stream) {
    KC_SOUND_LOCK lock;
    // Only the pointer's value is compared, so null or an unknown stream gives KC_RESULT_FAIL
    // without being read.
    const auto it = std::find(m_streams.begin(), m_streams.end(), stream);
    if (it == m_streams.end()) return KC_RESULT_FAIL;
    delete stream;
    m_streams.erase(it);
    m_stream_count = m_streams.size();
    return KC_RESULT_OK;
}

void KC_SOUND_SYSTEM::UpdateStreams(f32 step) {
    KC_SOUND_LOCK lock;
    for (KC_SOUND_STREAM* stream : m_streams) stream->Update(step);
}

namespace {

constexpr auto kSoundTick = std::chrono::milliseconds(10);

}  // namespace

void SoundThreadMain(KC_THREAD* thread) {
    std::unique_lock<std::mutex> wait(thread->m_mutex);
    while (!thread->m_stop) {
        // The thread's mutex is free during the update, so StopSoundThread can set m_stop without
        // waiting for the streams.
        wait.unlock();
        // The system is checked without the lock; the streams are walked under it.
        if (KC_SOUND_SYSTEM* sound = g_sound; sound != nullptr && sound->HasWork()) {
            sound->UpdateStreams(GetFrameStep());
        }
        wait.lock();
        // The predicate is tested before sleeping, so a stop requested during the update is seen
        // at once even though its notification found nobody waiting.
        thread->m_wake.wait_for(wait, kSoundTick, [thread] { return thread->m_stop; });
    }
}

KC_THREAD* StartSoundThread() {
    auto* thread = new KC_THREAD;
    thread->m_thread = std::thread(SoundThreadMain, thread);
    return thread;
}

void StopSoundThread(KC_THREAD* thread) {
    if (thread == nullptr) return;
    {
        std::lock_guard<std::mutex> guard(thread->m_mutex);
        thread->m_stop = true;
    }
    thread->m_wake.notify_all();
    // The loop still uses the mutex and m_wake until it returns, so the join must come before the
    // delete.
    if (thread->m_thread.joinable()) thread->m_thread.join();
    delete thread;
}

}  // namespace KOV
