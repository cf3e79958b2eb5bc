// Streams over real OpenAL Soft with its null driver (a silent device that plays in real time).

#include "sound_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>

using namespace KOV;
using namespace sound_fixture;

namespace {

// The spy stands between the streams and the real device, so tests can count bytes, compare chunks
// and make a chosen call fail. Because the device plays in real time, tests wait with PumpUntil,
// which also does the updates that a sound thread would do.
class SoundStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_spy = new KC_SPY_AUDIO_DEVICE(CreateOpenALDevice());
        ASSERT_EQ(m_sound.InitDevice(m_spy), 1);
    }

    // A stream over a copy of the bytes that lives as long as the system.
    KC_SOUND_STREAM* Make(const std::vector<u8>& bytes) {
        // A list keeps its elements in place as it grows, so the pointer given to CreateStream
        // stays valid when more streams are made.
        const std::vector<u8>& kept = m_bytes.emplace_back(bytes);
        return m_sound.CreateStream(kept.data(), kept.size());
    }

    // Plays to the end through the 10 ms updates.
    void PlayOut(KC_SOUND_STREAM* stream) {
        // Play returns true only for a stream that was already playing. A failed start also gives
        // false, so IsPlaying is checked as well.
        EXPECT_FALSE(stream->Play());
        EXPECT_TRUE(stream->IsPlaying());
        PumpUntil(m_sound, [stream] { return !stream->IsPlaying(); });
    }

    std::list<std::vector<u8>> m_bytes;  // outlives the streams
    KC_SOUND_SYSTEM m_sound;
    KC_SPY_AUDIO_DEVICE* m_spy = nullptr;
};

TEST_F(SoundStreamTest, PlaysEverySampleForAsLongAsItsDataThenStopsAndFreesItsSource) {
    struct Case {
        const char* name;
        f32 seconds;
        int channels;
        int rate;
        i32 chunk;
    };
    // The cases hold 5292, 35280 and 105840 bytes of samples. In the last, 10025 is no multiple of
    // the 4 bytes of a stereo frame, so a chunk size taken as given would split a frame between
    // two buffers.
    const Case cases[] = {
        {"effect shorter than one chunk", 0.12f, 1, 22050, KC_SOUND_CHUNK_BYTES},
        {"mono over several refills", 0.8f, 1, 22050, 10024},
        {"stereo with an odd chunk size", 0.6f, 2, 44100, 10025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<u8> ogg = EncodeOgg(c.seconds, c.channels, c.rate);
        KC_SOUND_STREAM* stream = Make(ogg);
        ASSERT_NE(stream, nullptr);
        stream->SetChunkSize(c.chunk);
        // One spy serves all the cases, so its record is emptied before each.
        m_spy->m_buffered_bytes = 0;
        m_spy->m_chunks.clear();
        m_spy->m_cut_off.clear();

        PlayOut(stream);

        EXPECT_FALSE(stream->IsPlaying());
        EXPECT_TRUE(m_spy->m_cut_off.empty()) << "the queued buffers were cut off";
        // The total must match exactly: fewer bytes mean a lost end, more mean samples sent twice.
        EXPECT_EQ(m_spy->m_buffered_bytes, PcmBytes(c.seconds, c.channels, c.rate));
        // A lower bound on the chunks: 35280 bytes at 10024 make at least 3. It uses the stream's
        // own chunk size, which may differ from the one asked for.
        EXPECT_GE(m_spy->m_chunks.size(),
                  size_t(PcmBytes(c.seconds, c.channels, c.rate) / stream->GetChunkSize()));
        // Source 0 means that the stream holds none; a finished stream must not keep one of the
        // limited number.
        EXPECT_EQ(stream->GetSource(), 0u);
        EXPECT_EQ(m_sound.GetLiveSources(), 0);
        EXPECT_EQ(m_sound.RemoveStream(stream), 1);
    }
}

TEST_F(SoundStreamTest, PlayAgainStartsAtTheFirstSample) {
    // The click makes the opening unlike the rest of the tone, so the first chunk cannot be
    // mistaken for a later one.
    const std::vector<u8> ogg = EncodeOgg(0.3f, 1, 22050, 440.0f, true);
    KC_SOUND_STREAM* stream = Make(ogg);
    ASSERT_NE(stream, nullptr);
    stream->SetChunkSize(4000);

    PlayOut(stream);
    // Copied, because the spy's list is cleared before the next play.
    const std::vector<u8> first = m_spy->m_chunks.at(0);

    // After the end of the data, and after a Stop half-way.
    m_spy->m_chunks.clear();
    PlayOut(stream);
    ASSERT_FALSE(m_spy->m_chunks.empty());
    EXPECT_EQ(m_spy->m_chunks[0], first);

    m_spy->m_chunks.clear();
    EXPECT_FALSE(stream->Play());
    // The data is 13230 bytes, a little over three chunks of 4000, so after three the stream has
    // read well past its beginning when it is stopped.
    PumpUntil(m_sound, [this] { return m_spy->m_chunks.size() >= 3; });
    stream->Stop();
    EXPECT_FALSE(stream->IsPlaying());
    m_spy->m_chunks.clear();
    EXPECT_FALSE(stream->Play());
    // No update has run since Play, so Play itself must have sent the first chunk.
    ASSERT_FALSE(m_spy->m_chunks.empty());
    EXPECT_EQ(m_spy->m_chunks[0], first);
}

TEST_F(SoundStreamTest, PlayOnAPlayingStreamChangesNothing) {
    const std::vector<u8> ogg = EncodeOgg(0.5f, 2, 22050);
    KC_SOUND_STREAM* stream = Make(ogg);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->Play());
    const u32 source = stream->GetSource();
    // No update runs between the two plays, so a new chunk or source could only come from the
    // second Play.
    const size_t chunks = m_spy->m_chunks.size();
    EXPECT_TRUE(stream->Play());
    EXPECT_EQ(stream->GetSource(), source);
    EXPECT_EQ(m_spy->m_chunks.size(), chunks);
    EXPECT_EQ(m_sound.GetLiveSources(), 1);
}

TEST_F(SoundStreamTest, SeventeenthStreamGetsNoSourceAndIsNotLeftPlaying) {
    // The device plays in real time: long enough that no stream ends, and gives its source back,
    // while a busy machine still starts the others.
    const std::vector<u8> ogg = EncodeOgg(30.0f, 1, 11025);
    std::vector<KC_SOUND_STREAM*> streams;
    // One stream more than there are sources. Making them all succeeds, since a source is taken
    // only in Play.
    for (int i = 0; i < KC_MAX_SOUND_SOURCES + 1; ++i) streams.push_back(Make(ogg));
    for (int i = 0; i < KC_MAX_SOUND_SOURCES; ++i) EXPECT_FALSE(streams[size_t(i)]->Play());
    EXPECT_EQ(m_sound.GetLiveSources(), KC_MAX_SOUND_SOURCES);

    KC_SOUND_STREAM* last = streams.back();
    // The return value is false here too, so the failed start shows only in IsPlaying and the
    // source.
    EXPECT_FALSE(last->Play());
    EXPECT_FALSE(last->IsPlaying()) << "a stream without a source could never be played again";
    EXPECT_EQ(last->GetSource(), 0u);
    // An update must cope with a stream that has no source.
    m_sound.UpdateStreams(0.01f);

    // Stop gives the source back at once, with no update needed, so the stream refused before can
    // now play.
    streams[3]->Stop();
    EXPECT_FALSE(last->Play());
    EXPECT_TRUE(last->IsPlaying());
    EXPECT_NE(last->GetSource(), 0u);
    EXPECT_EQ(m_sound.GetLiveSources(), KC_MAX_SOUND_SOURCES);

    // These streams are still playing, apart from the stopped one; removing them must also free
    // their sources.
    for (KC_SOUND_STREAM* s : streams) EXPECT_EQ(m_sound.RemoveStream(s), 1);
    EXPECT_EQ(m_sound.GetLiveSources(), 0);
}

TEST_F(SoundStreamTest, AFailingCallStopsTheStreamAndGivesBackItsSource) {
    // The OpenAL steps of a stream's life that follow getting its source, from filling and
    // starting it to taking back played buffers.
    const char* const calls[] = {"GenBuffer", "BufferData",          "QueueBuffer",
                                 "Play",      "GetBuffersProcessed", "UnqueueBuffer"};
    const std::vector<u8> ogg = EncodeOgg(0.6f, 1, 22050);
    KC_SOUND_STREAM* stream = Make(ogg);
    ASSERT_NE(stream, nullptr);
    // 26460 bytes in chunks of 4000 need seven buffers, so playing goes on through refills and
    // reaches the calls that take back used ones.
    stream->SetChunkSize(4000);
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        m_spy->m_fail_on = call;
        stream->Play();
        // The fault may strike inside Play or in a later update. Waiting for the stream to stop
        // covers both.
        PumpUntil(m_sound, [stream] { return !stream->IsPlaying(); });
        EXPECT_FALSE(stream->IsPlaying());
        EXPECT_EQ(stream->GetSource(), 0u);
        EXPECT_EQ(m_sound.GetLiveSources(), 0);
        // The spy clears m_fail_on when it meets the named call. A name still set would mean that
        // the stream merely played to its end.
        EXPECT_TRUE(m_spy->m_fail_on.empty()) << "the call was never made";
    }
    // And it plays normally afterwards.
    m_spy->m_buffered_bytes = 0;
    // The spy's fault works once and is spent. The full byte count shows that six broken starts
    // left neither a lost beginning nor a stuck source.
    PlayOut(stream);
    EXPECT_EQ(m_spy->m_buffered_bytes, PcmBytes(0.6f, 1, 22050));
}

TEST_F(SoundStreamTest, AnErrorLeftByAnotherCallDoesNotStopAStream) {
    const std::vector<u8> ogg = EncodeOgg(0.6f, 1, 22050);
    KC_SOUND_STREAM* stream = Make(ogg);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->Play());
    for (int i = 0; i < 5; ++i) {
        {
            // The lock keeps the call on the shared device apart from stream work. Going through
            // Real() leaves the spy out, so the error is one from OpenAL itself.
            KC_SOUND_LOCK lock;
            m_spy->Real()->GetState(987654);  // no such source: leaves an error behind
        }
        // The stream must tell this old error from one of its own calls, or any mistake elsewhere
        // would silence it.
        m_sound.UpdateStreams(0.01f);
        EXPECT_TRUE(stream->IsPlaying());
    }
}

TEST_F(SoundStreamTest, DataThatIsNoOggVorbisMakesNoStream) {
    const std::vector<u8> good = EncodeOgg(0.3f, 1, 22050);
    std::vector<u8> flipped = good;
    // The first page has 28 bytes of page header and then the 30-byte identification packet, so
    // byte 40 lies in that packet. Changing it also breaks the page's checksum.
    flipped[40] ^= 0xFF;  // inside the identification header
    const std::string text = "<MUSIC><first_track file=\"a.ogg\"/></MUSIC>";
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    // The cut at 60 bytes keeps the whole first page, which ends at 58, but loses the comment and
    // codebook headers a decoder needs.
    const Case cases[] = {
        {"empty", {}},
        {"text", std::vector<u8>(text.begin(), text.end())},
        {"cut inside the headers", std::vector<u8>(good.begin(), good.begin() + 60)},
        {"damaged header", flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_sound.CreateStream(c.bytes.data(), c.bytes.size()), nullptr);
    }
    // A null pointer must be refused even when the size claims there is data.
    EXPECT_EQ(m_sound.CreateStream(nullptr, 100), nullptr);
}

TEST_F(SoundStreamTest, ATruncatedFilePlaysWhatItHasAndEnds) {
    const std::vector<u8> good = EncodeOgg(1.5f, 2, 44100);
    // Even the cut of 7 bytes costs more than 7 bytes of sound: libogg accepts a page only when it
    // is complete, so the whole last page is lost, and its end mark too.
    for (const size_t keep : {good.size() / 2, good.size() - 7}) {
        SCOPED_TRACE(keep);
        const std::vector<u8> cut(good.begin(), good.begin() + long(keep));
        KC_SOUND_STREAM* stream = Make(cut);
        if (stream == nullptr) continue;  // refusing it is as good
        m_spy->m_buffered_bytes = 0;
        stream->Play();
        PumpUntil(m_sound, [stream] { return !stream->IsPlaying(); });
        EXPECT_FALSE(stream->IsPlaying());
        EXPECT_EQ(m_sound.GetLiveSources(), 0);
        // The byte count must fall short of the full length, so the missing end is not made up
        // with other data.
        EXPECT_LT(m_spy->m_buffered_bytes, PcmBytes(1.5f, 2, 44100));
        EXPECT_EQ(m_sound.RemoveStream(stream), 1);
    }
}

TEST_F(SoundStreamTest, RemoveStreamTakesOnlyStreamsOfTheList) {
    const std::vector<u8> ogg = EncodeOgg(0.5f, 1, 22050);
    KC_SOUND_STREAM* stream = Make(ogg);
    ASSERT_NE(stream, nullptr);
    // It names the same system but was not made by CreateStream, so it is not in the list and must
    // be refused.
    KC_SOUND_STREAM stranger(&m_sound);
    EXPECT_EQ(m_sound.RemoveStream(&stranger), -1);
    EXPECT_EQ(m_sound.RemoveStream(nullptr), -1);
    EXPECT_FALSE(stream->Play());
    // Removing a playing stream must stop it and free its source, with no Stop before.
    EXPECT_EQ(m_sound.RemoveStream(stream), 1);
    EXPECT_EQ(m_sound.GetLiveSources(), 0);
    // The pointer is no longer in the list, so a second removal gets the same -1 as a stranger.
    EXPECT_EQ(m_sound.RemoveStream(stream), -1);
}

// The sound thread against the main thread's plays, stops and gains (run under ThreadSanitizer too).
TEST_F(SoundStreamTest, TheSoundThreadPlaysStreamsOutWhileTheMainThreadDrivesThem) {
    const std::vector<u8> music = EncodeOgg(0.6f, 2, 22050, 220.0f);
    const std::vector<u8> effect = EncodeOgg(0.1f, 1, 22050, 880.0f);
    KC_SOUND_STREAM* track = Make(music);
    KC_SOUND_STREAM* click = Make(effect);
    ASSERT_TRUE(track != nullptr && click != nullptr);
    track->SetChunkSize(10024);

    KC_THREAD* thread = StartSoundThread();
    EXPECT_FALSE(track->Play());
    u32 track_source = 0;
    {
        // The sound thread may change the stream's source during an update, so it is read under
        // the lock.
        KC_SOUND_LOCK lock;
        track_source = track->GetSource();
    }
    const auto start = std::chrono::steady_clock::now();
    // The lock is held for a whole round, so the sound thread sees the effect's restart and both
    // gains as one step. The effect is restarted 20 times while the track's gain climbs from 0 to
    // 0.95.
    for (int i = 0; i < 20; ++i) {
        KC_SOUND_LOCK lock;
        click->Stop();
        click->Play();
        click->SetGain(0.5f);
        track->SetGain(0.05f * f32(i));
    }
    // The sound thread does the updates here, so this loop only waits, for 10 s at most.
    while (track->IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The spy's records have no lock of their own, so the thread is stopped before they are read.
    StopSoundThread(thread);

    // Played out to its end: all its data went to its source, and the stream gave the source back
    // only once the source had stopped on its own.
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_NE(track_source, 0u);
    // 13230 stereo frames of 4 bytes make 52920. Bytes are counted by source because the effect
    // sends its own data to the same device in the meantime.
    EXPECT_EQ(m_spy->m_queued_bytes[track_source], PcmBytes(0.6f, 2, 22050));
    // Only the track is checked for being cut off, since the loop above stops the effect on
    // purpose.
    EXPECT_EQ(m_spy->m_cut_off.count(track_source), 0u);
    EXPECT_EQ(m_spy->m_gains_without_lock, 0);
}

}  // namespace

// With no audio device: InitDevice fails, and every later call finds no device and does nothing.
TEST(SoundWithoutDeviceTest, EverySoundCallIsSilent) {
    // OpenAL Soft reads the driver setting once in a process, so this runs in a fresh child, apart
    // from the tests that need a working device. CreateStream must still give a stream, while Play
    // returns false and leaves it not playing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "nosuch", 1);
            KC_SOUND_SYSTEM sound;
            const bool failed = sound.InitDevice(CreateOpenALDevice()) == -1 && sound.GetDevice() == nullptr;
            const std::vector<u8> ogg = EncodeOgg(0.2f, 1, 22050);
            KC_SOUND_STREAM* stream = sound.CreateStream(ogg.data(), ogg.size());
            bool silent = stream != nullptr && !stream->Play() && !stream->IsPlaying();
            if (stream != nullptr) {
                stream->SetGain(0.5f);
                sound.UpdateStreams(0.01f);
                stream->Stop();
                // With no source held and no work left, the sound thread started next has nothing
                // to update and must still stop when told.
                silent = silent && stream->GetSource() == 0 && !sound.HasWork();
            }
            KC_THREAD* thread = StartSoundThread();
            StopSoundThread(thread);
            std::exit(failed && silent ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
