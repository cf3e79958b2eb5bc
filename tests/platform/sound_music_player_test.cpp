// The music player over real files and OpenAL Soft's null driver.

#include "engine/files_fixture.h"
#include "sound_fixture.h"

#include <core/music_player.h>
#include <kov/repository.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace KOV;
using namespace sound_fixture;

namespace {

// The spy records the gains sent to a device that plays in real time. The repository is the later
// member, so it is destroyed while the sound system still exists.
class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_spy = new KC_SPY_AUDIO_DEVICE(CreateOpenALDevice());
        ASSERT_EQ(m_sound.InitDevice(m_spy), 1);
        const char* names[] = {"a.ogg", "b.ogg", "c.ogg", "d.ogg", "e.ogg"};
        for (size_t i = 0; i < 5; ++i) {
            // Tracks of 0.15 s keep the real-time waits short. Each has its own pitch, from 200 to
            // 600 Hz, so no two files are equal.
            const std::vector<u8> ogg = EncodeOgg(0.15f, 1, 11025, 200.0f + 100.0f * f32(i));
            m_folder.Write(names[i], std::string(ogg.begin(), ogg.end()));
        }
    }
    void TearDown() override { g_repository = nullptr; }

    // Kept apart from SetUp because music.xml has to be in the folder before the repository loads,
    // and its text differs by test. An empty string writes no file.
    void Mount(const std::string& music_xml) {
        if (!music_xml.empty()) m_folder.Write("music.xml", music_xml);
        ASSERT_EQ(m_repository.Load("", ""), 1);
        g_repository = &m_repository;
    }

    // Finds the file name back from the stream through the repository's handle, so tests can
    // compare tracks by name. A stream the repository does not know gives "?".
    std::string NameOf(const KC_SOUND_STREAM* stream) const {
        const KC_RESOURCE* resource = m_repository.FindByHandle(stream);
        return resource != nullptr ? resource->m_file_name : "?";
    }

    kov_test::TempFolder m_folder;
    KC_FILE_SYSTEM m_files = m_folder.Files();
    KC_SOUND_SYSTEM m_sound;  // outlives the repository, which removes its streams
    KC_REPOSITORY m_repository{&m_files};
    KC_SPY_AUDIO_DEVICE* m_spy = nullptr;
};

// Eight elements that make five tracks: the element with no file and the one whose file is missing
// give none, and e.ogg, named twice, is played once in a cycle.
const char* const kFiveTracks =
    "<MUSIC><intro file=\"e.ogg\"/><first_track file=\"a.ogg\"/><t file=\"b.ogg\"/><t file=\"c.ogg\"/>"
    "<t/><other file=\"d.ogg\"/><t file=\"missing.ogg\"/><t file=\"e.ogg\"/></MUSIC>";

TEST_F(MusicPlayerTest, EveryCycleStartsWithTheFirstTrackAndPlaysEachOtherOnce) {
    Mount(kFiveTracks);
    MUSIC_PLAYER player;
    ASSERT_EQ(player.m_tracks.size(), 5u);
    for (KC_SOUND_STREAM* track : player.m_tracks) EXPECT_EQ(track->GetChunkSize(), kMusicChunkBytes);

    std::vector<std::string> cycles[3];
    // Three cycles of five tracks: i / 5 picks the cycle, so tracks 0 to 4 fill the first and 10
    // to 14 the last.
    for (int i = 0; i < 15; ++i) {
        if (i > 0) player.PlayNextTrack();  // the player started the first one itself
        cycles[i / 5].push_back(NameOf(player.m_current));
        EXPECT_TRUE(player.m_current->IsPlaying());
    }
    for (std::vector<std::string>& cycle : cycles) {
        EXPECT_EQ(cycle.front(), "a.ogg");
        // The order after the first track is free, so the rest is sorted before it is compared. A
        // repeated or skipped track would still show.
        std::vector<std::string> rest(cycle.begin() + 1, cycle.end());
        std::sort(rest.begin(), rest.end());
        EXPECT_EQ(rest, (std::vector<std::string>{"b.ogg", "c.ogg", "d.ogg", "e.ogg"}));
    }
    // Four tracks have 24 orders, and two cycles may match by chance, so only three equal cycles
    // count as not shuffled.
    EXPECT_FALSE(cycles[0] == cycles[1] && cycles[1] == cycles[2]) << "the other tracks are never shuffled";
    // After 15 tracks a single source is in use: changing tracks gives back the source of the one
    // before.
    EXPECT_EQ(m_sound.GetLiveSources(), 1);

    // The same order on every run.
    MUSIC_PLAYER again;
    // Four calls bring a new player to the fifth track of its first cycle.
    for (int i = 1; i < 5; ++i) again.PlayNextTrack();
    EXPECT_EQ(NameOf(again.m_current), cycles[0][4]);
}

TEST_F(MusicPlayerTest, AnEndedTrackGivesWayToTheNextAndALoneTrackRepeats) {
    struct Case {
        const char* name;
        const char* xml;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"two tracks",
         "<MUSIC><first_track file=\"a.ogg\"/><t file=\"b.ogg\"/></MUSIC>",
         {"a.ogg", "b.ogg", "a.ogg", "b.ogg"}},
        {"one track", "<MUSIC><first_track file=\"c.ogg\"/></MUSIC>", {"c.ogg", "c.ogg", "c.ogg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces music.xml and needs a repository of its own, as one loaded earlier
        // would still hold the old list.
        m_folder.Write("music.xml", c.xml);
        KC_REPOSITORY repository(&m_files);
        ASSERT_EQ(repository.Load("", ""), 1);
        g_repository = &repository;
        MUSIC_PLAYER player;
        // The constructor has already started the first track, so it is noted before the loop.
        std::vector<std::string> heard = {repository.FindByHandle(player.m_current)->m_file_name};
        // The condition also plays the part of the game loop: PumpUntil calls it before each
        // stream update, and once the track has ended it lets the player move on. If no track
        // followed, the 10 s limit would end the wait and the lists would differ.
        PumpUntil(m_sound, [&] {
            if (!player.m_current->IsPlaying()) {
                player.Update();
                heard.push_back(repository.FindByHandle(player.m_current)->m_file_name);
            }
            return heard.size() >= c.order.size();
        });
        EXPECT_EQ(heard, c.order);
        // The repository is a local of this loop, so the global must not outlive it.
        g_repository = nullptr;
    }
}

TEST_F(MusicPlayerTest, VolumeIsClampedAndSetUnderTheLockOnTheSoundingTrack) {
    Mount(kFiveTracks);
    MUSIC_PLAYER player;
    // A new player starts at volume 0, and that gain must have reached the device along with the
    // first track.
    EXPECT_EQ(player.m_volume, 0.0f);
    ASSERT_FALSE(m_spy->m_gains.empty());
    EXPECT_EQ(m_spy->m_gains.back(), 0.0f);

    const std::pair<f32, f32> clamps[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.7f, 0.7f}};
    for (const auto& [given, kept] : clamps) {
        player.SetVolume(given);
        EXPECT_EQ(player.m_volume, kept);
        EXPECT_EQ(m_spy->m_gains.back(), kept);
    }
    // The next track must take over the kept volume, 0.7, with no new SetVolume.
    player.PlayNextTrack();
    EXPECT_EQ(m_spy->m_gains.back(), 0.7f);
    // The spy tests the lock from a second thread at each SetGain, so 0 means that the lock was
    // held for every gain sent.
    EXPECT_EQ(m_spy->m_gains_without_lock, 0);
}

TEST_F(MusicPlayerTest, WithoutMusicFileThePlayerHasNothingToPlay) {
    Mount("");
    MUSIC_PLAYER player;
    // With no tracks both calls must return without touching a stream, leaving m_current null.
    player.PlayNextTrack();
    player.Update();
    EXPECT_TRUE(player.m_tracks.empty());
    EXPECT_EQ(player.m_current, nullptr);
    EXPECT_EQ(m_sound.GetLiveSources(), 0);
}

}  // namespace
