// Decode speed of a stream, and the sound thread's share of one core with music and four effects.

#include "../tests/platform/sound_fixture.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <cstdlib>

using namespace KOV;
using namespace sound_fixture;

namespace {

// A silent device that plays in real time, as in the tests.
void UseNullDriver() {
    setenv("ALSOFT_DRIVERS", "null", 0);
}

// Seconds of music decoded per second: each pass decodes the two chunks a Play fills and rewinds.
void BM_StreamDecode(benchmark::State& state) {
    UseNullDriver();
    const i32 chunk = static_cast<i32>(state.range(0));
    const std::vector<u8> music = EncodeOgg(20.0f, 2, 44100, 330.0f);
    KC_SOUND_SYSTEM sound;
    sound.InitDevice(CreateOpenALLoopbackDevice(44100));
    KC_SOUND_STREAM* stream = sound.CreateStream(music.data(), music.size());
    stream->SetChunkSize(chunk);
    for (auto _ : state) {
        stream->Play();
        stream->Stop();
    }
    const double seconds_per_pass = 2.0 * stream->GetChunkSize() / (44100.0 * 2 * 2);
    state.counters["audio_s_per_s"] =
        benchmark::Counter(seconds_per_pass * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamDecode)->Arg(10024)->Arg(KC_SOUND_CHUNK_BYTES);

double ThreadCpuSeconds(std::thread& thread) {
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One second of the real sound thread with a music track and four effects restarted every 250 ms.
void BM_SoundThreadShare(benchmark::State& state) {
    UseNullDriver();
    const std::vector<u8> music = EncodeOgg(30.0f, 2, 44100, 220.0f);
    std::vector<std::vector<u8>> effects;
    for (int i = 0; i < 4; ++i)
        effects.push_back(EncodeOgg(0.2f + 0.1f * f32(i), 1, 22050, 500.0f + 100.0f * f32(i)));
    KC_SOUND_SYSTEM sound;
    if (sound.InitDevice(CreateOpenALDevice()) != KC_RESULT_OK) {
        state.SkipWithError("no audio device");
        return;
    }
    KC_SOUND_STREAM* track = sound.CreateStream(music.data(), music.size());
    track->SetChunkSize(10024);
    std::vector<KC_SOUND_STREAM*> shots;
    for (const std::vector<u8>& e : effects) shots.push_back(sound.CreateStream(e.data(), e.size()));
    track->Play();
    KC_THREAD* thread = StartSoundThread();
    double share_sum = 0;
    for (auto _ : state) {
        const double cpu_before = ThreadCpuSeconds(thread->m_thread);
        const auto wall_before = std::chrono::steady_clock::now();
        for (int tick = 0; tick < 4; ++tick) {
            for (KC_SOUND_STREAM* shot : shots) {
                KC_SOUND_LOCK lock;
                shot->Stop();
                shot->Play();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
        share_sum += (ThreadCpuSeconds(thread->m_thread) - cpu_before) / wall.count();
    }
    StopSoundThread(thread);
    state.counters["cpu_share_percent"] = 100.0 * share_sum / double(state.iterations());
}
BENCHMARK(BM_SoundThreadShare)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
