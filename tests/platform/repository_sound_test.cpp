// Sound entries of the repository over real OpenAL Soft (null driver), from real files and archives.

#include <kov/file_system.h>
#include <kov/repository.h>
#include <kov/sound.h>

#include <gtest/gtest.h>

#include "engine/files_fixture.h"
#include "platform/sound_fixture.h"

using namespace KOV;
using kov_test::TempFolder;

namespace {

// Each test gets a fresh temporary folder with two loaded packages: a plain folder holding one
// real Ogg file and one text file under an .ogg name, and a password-protected archive holding the
// same Ogg bytes. Sounds run through a spy around the OpenAL device, so a test can ask what was
// queued.
class RepositorySounds : public ::testing::Test {
protected:
    void SetUp() override {
        m_spy = new sound_fixture::KC_SPY_AUDIO_DEVICE(CreateOpenALDevice());
        ASSERT_EQ(m_sound.InitDevice(m_spy), 1);
        const std::vector<u8> ogg = sound_fixture::EncodeOgg(0.3f, 1, 22050);
        // The length is passed because encoded audio can contain zero bytes, which would end a
        // plain C string early.
        const std::string bytes(reinterpret_cast<const char*>(ogg.data()), ogg.size());
        temp.Write("data/audio/click.ogg", bytes);
        temp.Write("data/audio/noise.ogg", "this is no Ogg Vorbis data");
        temp.Write("src/tile.ogg", bytes);
        temp.Zip("data/sfx", "src", {"tile.ogg"}, "pa55");
        ASSERT_EQ(repository.Load("data/audio", ""), 1);
        ASSERT_EQ(repository.Load("data/sfx", "pa55"), 1);
    }

    TempFolder temp;
    // Order matters from here: files comes from temp and the repository keeps a pointer to files,
    // so each must be declared after what it uses. Destruction runs in reverse, m_sound before the
    // repository.
    KC_FILE_SYSTEM files = temp.Files();
    KC_REPOSITORY repository{&files};
    KC_SOUND_SYSTEM m_sound;
    sound_fixture::KC_SPY_AUDIO_DEVICE* m_spy = nullptr;  // owned by m_sound
};

}  // namespace

TEST_F(RepositorySounds, APlayingSoundIsPurgedOnlyWithoutReferencesAndLeavesTheListFirst) {
    KC_RESOURCE* entry = repository.GetResource("click.ogg");
    KC_SOUND_STREAM* stream = entry->GetSound();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(entry->GetSound(), stream) << "converted once";
    EXPECT_EQ(repository.FindByHandle(stream), entry);
    ++entry->m_use_count;  // as the sound bank does

    // The sound thread decodes from the entry's bytes while the main thread purges.
    KC_THREAD* thread = StartSoundThread();
    EXPECT_FALSE(stream->Play());
    repository.Purge();
    EXPECT_TRUE(entry->m_loaded) << "held by the sound bank";

    // The sound thread is still running, so this purge has to take the stream away from a live
    // decoder.
    entry->m_use_count = 0;
    repository.Purge();
    StopSoundThread(thread);
    EXPECT_FALSE(entry->m_loaded);
    EXPECT_EQ(entry->Bytes(), nullptr);
    EXPECT_EQ(m_sound.RemoveStream(stream), -1) << "already out of the sound system's list";
    EXPECT_FALSE(m_sound.HasWork());

    KC_SOUND_STREAM* again = entry->GetSound();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->Play());
    // No sound thread exists any more, so the test drives the sound system itself.
    sound_fixture::PumpUntil(m_sound, [again] { return !again->IsPlaying(); });
    EXPECT_FALSE(again->IsPlaying()) << "the re-read sound plays to its end";
}

TEST_F(RepositorySounds, SoundsFromAnEncryptedArchivePlay) {
    // An archive's entry is asked for by package path, a space and the file name.
    KC_SOUND_STREAM* stream = repository.GetResource("data/sfx tile.ogg")->GetSound();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetRate(), 22050);
    EXPECT_FALSE(stream->Play());
    const u32 source = stream->GetSource();
    sound_fixture::PumpUntil(m_sound, [stream] { return !stream->IsPlaying(); });
    // Every sample of it went to its source, which played to the end.
    EXPECT_NE(source, 0u);
    // 0.3 s at 22050 Hz in one channel is about 6615 samples.
    EXPECT_EQ(m_spy->m_queued_bytes[source], sound_fixture::PcmBytes(0.3f, 1, 22050));
    EXPECT_TRUE(m_spy->m_cut_off.empty());
}

TEST_F(RepositorySounds, DataThatIsNoSoundGivesNullAndKeepsNothing) {
    KC_RESOURCE* entry = repository.GetResource("noise.ogg");
    // Loading the folder accepted this file; its content is first judged here.
    EXPECT_EQ(entry->GetSound(), nullptr);
    EXPECT_EQ(entry->m_kind, RESOURCE_NONE);
    EXPECT_EQ(entry->Bytes(), nullptr);
    EXPECT_FALSE(entry->m_loaded);
    EXPECT_FALSE(m_sound.HasWork());
}
