// The sound bank over real files in a temporary "Resources" folder, heard through a loopback device.

#include "engine/files_fixture.h"
#include "sound_fixture.h"

#include <core/sound_bank.h>
#include <kov/repository.h>

#include <gtest/gtest.h>

using namespace KOV;
using namespace sound_fixture;

namespace {

// Members are destroyed from the last to the first, so the repository goes before the sound
// system, and the file system and its folder go last.
class SoundBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A loopback device has no clock of its own: time passes only when Listen renders, so the
        // times checked below do not depend on the machine's speed.
        m_loopback = CreateOpenALLoopbackDevice(kEarRate);
        ASSERT_EQ(m_sound.InitDevice(m_loopback), 1);
        const std::vector<u8> click = EncodeOgg(0.3f, 1, 22050, 440.0f, true);
        Write("button_click.ogg", click);
        Write("tile_select.ogg", EncodeOgg(0.2f, 2, 22050));
        Write("money.ogg", EncodeOgg(0.2f, 1, 22050));
        Write("error.ogg", std::vector<u8>(300, 0x4F));  // damaged
        Write("extra.ogg", click);                       // not one of the game's effects
        // The files are written before Load and the global is set after it, so a bank made in a
        // test finds a filled repository.
        ASSERT_EQ(m_repository.Load("", ""), 1);
        g_repository = &m_repository;
    }
    // The bank was a local of the test body and is already gone here; clearing both globals keeps
    // the next test from reaching dead objects.
    void TearDown() override {
        g_sound_bank = nullptr;
        g_repository = nullptr;
    }

    void Write(const std::string& name, const std::vector<u8>& bytes) {
        m_folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    kov_test::TempFolder m_folder;
    KC_FILE_SYSTEM m_files = m_folder.Files();
    KC_SOUND_SYSTEM m_sound;  // outlives the repository, which removes its streams
    KC_REPOSITORY m_repository{&m_files};
    KC_AUDIO_DEVICE* m_loopback = nullptr;
};

TEST_F(SoundBankTest, LoadsTheEffectsThatAreSoundsAndKeepsThemThroughAPurge) {
    SOUND_BANK bank(true);
    // The size is checked before the lookups below, since operator[] adds a null entry for a name
    // it does not find. An effect whose file is damaged or absent still has its slot, holding
    // null.
    EXPECT_EQ(bank.m_effects.size(), 16u);
    for (const char* name : {"button_click.ogg", "tile_select.ogg", "money.ogg"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(bank.m_effects[name], nullptr);
        // The bank holds one use of each resource; the purge below must leave a resource in use
        // loaded, under the same handle.
        EXPECT_EQ(m_repository.GetResource(name)->m_use_count, 1);
    }
    EXPECT_EQ(bank.m_effects["error.ogg"], nullptr);
    EXPECT_EQ(bank.m_effects["level_good.ogg"], nullptr);

    m_repository.Purge();
    EXPECT_EQ(m_repository.GetResource("money.ogg")->m_data, bank.m_effects["money.ogg"]);

    SOUND_BANK silent(false);
    EXPECT_TRUE(silent.m_effects.empty());
}

TEST_F(SoundBankTest, PlayingAgainRestartsTheOneCopyFromItsFirstSample) {
    SOUND_BANK bank(true);
    g_sound_bank = &bank;
    SOUND_BANK::SetVolume(1.0f);
    SOUND_BANK::Play("button_click.ogg");
    // Step 10 comes at 0.1 s, so the second Play restarts a 0.3 s sound that then ends at 0.4 s.
    const std::vector<f32> heard = Listen(m_sound, m_loopback, 0.6f, [this](int step) {
        if (step == 10) {
            SOUND_BANK::Play("button_click.ogg");
            EXPECT_EQ(m_sound.GetLiveSources(), 1);
        }
    });
    const double tone = Rms(heard, 0, 0.02, 0.09);
    // The window lies inside the restarted click, which lasts 110 frames or about 5 ms. The
    // click's square has an RMS of 0.9 against 0.35 for the tone, about 2.5 times, so 1.4 leaves
    // room for the mixer.
    EXPECT_GT(Rms(heard, 0, 0.1, 0.104), 1.4 * tone) << "the restart began past the click";
    // A second copy would start 0.1 s later, exactly 44 periods of 440 Hz, so the two would add in
    // phase and double the level.
    EXPECT_NEAR(Rms(heard, 0, 0.2, 0.3), tone, 0.1 * tone) << "two copies sound at once";
    EXPECT_NEAR(HeardUntil(heard), 0.4, 0.015);
}

TEST_F(SoundBankTest, VolumeIsClampedAndReachesAnEffectThatIsSounding) {
    SOUND_BANK bank(true);
    g_sound_bank = &bank;
    const std::pair<f32, f32> clamps[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& [given, kept] : clamps) {
        SOUND_BANK::SetVolume(given);
        EXPECT_EQ(bank.m_volume, kept);
    }

    SOUND_BANK::SetVolume(1.0f);
    SOUND_BANK::Play("tile_select.ogg");
    // The volume is halved at 0.08 s. The level is measured before that and again from 0.12 s,
    // which leaves 40 ms for the change to be mixed in, and both windows end before the 0.2 s
    // effect does.
    const std::vector<f32> heard = Listen(m_sound, m_loopback, 0.18f, [](int step) {
        if (step == 8) SOUND_BANK::SetVolume(0.5f);
    });
    EXPECT_NEAR(Rms(heard, 0, 0.12, 0.17) / Rms(heard, 0, 0.02, 0.07), 0.5, 0.05);
}

TEST_F(SoundBankTest, ANameOutsideTheTablePlaysAndLoadsNothing) {
    SOUND_BANK bank(true);
    g_sound_bank = &bank;
    SOUND_BANK::Play("extra.ogg");
    SOUND_BANK::Play("error.ogg");
    // Count is read before operator[], which would add the name itself. The entry found here was
    // left by Play and holds null.
    EXPECT_EQ(bank.m_effects.count("extra.ogg"), 1u);
    EXPECT_EQ(bank.m_effects["extra.ogg"], nullptr);
    // The file is valid and known to the repository, so m_loaded staying 0 shows that Play does
    // not load on demand.
    EXPECT_EQ(m_repository.GetResource("extra.ogg")->m_loaded, 0);
    EXPECT_EQ(m_sound.GetLiveSources(), 0);

    g_sound_bank = nullptr;
    SOUND_BANK::Play("button_click.ogg");  // before the bank exists
    EXPECT_EQ(m_sound.GetLiveSources(), 0);
}

}  // namespace
