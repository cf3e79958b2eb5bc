// What OpenAL Soft actually mixes from our streams, read back from a loopback device.

#include "sound_fixture.h"

#include <gtest/gtest.h>

using namespace KOV;
using namespace sound_fixture;

namespace {

// The device is rendered by hand through Listen, so the tests run without waiting and can measure
// the mix at exact times.
class SoundLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loopback = CreateOpenALLoopbackDevice(kEarRate);
        ASSERT_EQ(m_sound.InitDevice(m_loopback), 1);
    }

    KC_SOUND_SYSTEM m_sound;
    KC_AUDIO_DEVICE* m_loopback = nullptr;
};

// The listener's zero "up" vector: OpenAL Soft keeps a mono effect centred (both channels at one
// level) and leaves stereo at its own level; a real "up" would pan every mono effect to one side.
TEST_F(SoundLoopbackTest, TheListenerPlaysMonoCentredAndStereoAtItsOwnLevel) {
    // RMS of a sine of amplitude 0.5, about 0.354: the level of EncodeOgg's tone.
    const double tone_rms = 0.5 / std::sqrt(2.0);
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::vector<u8> ogg = EncodeOgg(0.4f, channels, 22050);
        KC_SOUND_STREAM* stream = m_sound.CreateStream(ogg.data(), ogg.size());
        ASSERT_NE(stream, nullptr);
        stream->Play();
        const std::vector<f32> heard = Listen(m_sound, m_loopback, 0.3f);
        // The window leaves out the first 50 ms, so start-up does not count in the level.
        const double left = Rms(heard, 0, 0.05, 0.25);
        const double right = Rms(heard, 1, 0.05, 0.25);
        EXPECT_NEAR(left, right, 0.02 * left);
        // A mono source is placed by the mixer, which lowers its level, so only a floor of about
        // 0.07 is asked for. Stereo must come through within 10% of 0.354.
        if (channels == 1) {
            EXPECT_GT(left, 0.2 * tone_rms);
        } else {
            EXPECT_NEAR(left, tone_rms, 0.1 * tone_rms);
        }
        // The stream is removed while the ogg bytes it was made from still exist.
        EXPECT_EQ(m_sound.RemoveStream(stream), 1);
    }
}

TEST_F(SoundLoopbackTest, AnEffectIsHeardWithoutGapsToItsLastSample) {
    struct Case {
        const char* name;
        f32 seconds;
        int channels;
        i32 chunk;
    };
    // The last case needs many refills: 0.5 s of stereo is 44100 bytes, so chunks of 4000 bytes
    // take at least 12, each lasting about 45 ms.
    const Case cases[] = {
        {"a click shorter than one refill", 0.05f, 1, KC_SOUND_CHUNK_BYTES},
        {"one chunk and a bit", 0.6f, 1, KC_SOUND_CHUNK_BYTES},
        {"many small refills", 0.5f, 2, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<u8> ogg = EncodeOgg(c.seconds, c.channels, 22050);
        KC_SOUND_STREAM* stream = m_sound.CreateStream(ogg.data(), ogg.size());
        ASSERT_NE(stream, nullptr);
        stream->SetChunkSize(c.chunk);
        stream->Play();
        // The extra 0.3 s gives the stream time to notice its end, and would reveal any sound past
        // the last sample.
        const std::vector<f32> heard = Listen(m_sound, m_loopback, c.seconds + 0.3f);

        EXPECT_NEAR(HeardUntil(heard), double(c.seconds), 0.015);
        // Each 10 ms window holds more than four periods of the tone, so a low level means missing
        // sound, not a zero crossing. The loop stops short of the end, where the last window may
        // be partly silent. The assertion ends the test at the first gap.
        for (double t = 0.0; t + 0.02 < double(c.seconds); t += 0.01) {
            ASSERT_GT(Rms(heard, 0, t, t + 0.01), 0.02) << "a gap at " << t << " s";
        }
        EXPECT_FALSE(stream->IsPlaying());
        EXPECT_EQ(m_sound.RemoveStream(stream), 1);
    }
}

TEST_F(SoundLoopbackTest, AGainSetBeforePlayHoldsFromTheFirstSample) {
    const std::vector<u8> ogg = EncodeOgg(0.3f, 2, 22050);
    KC_SOUND_STREAM* stream = m_sound.CreateStream(ogg.data(), ogg.size());
    ASSERT_NE(stream, nullptr);
    // A stream gets its source in Play, so a gain set earlier has to be kept and applied before
    // the source starts.
    stream->SetGain(0.25f);
    stream->Play();
    const std::vector<f32> heard = Listen(m_sound, m_loopback, 0.1f);
    const double tone_rms = 0.5 / std::sqrt(2.0);
    // The window begins at 0: a gain applied late would let the first samples out at full level,
    // 0.354 instead of about 0.088.
    EXPECT_NEAR(Rms(heard, 0, 0.0, 0.02), 0.25 * tone_rms, 0.03 * tone_rms);
    EXPECT_EQ(m_sound.RemoveStream(stream), 1);
}

}  // namespace
