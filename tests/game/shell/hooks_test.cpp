// The game's hooks over the real data set: start-up, the language choice, loading, focus and quit.
#include "game/shell/shell_fixture.h"

#include <gmock/gmock.h>

#include "core/archive_password.h"
#include "core/board.h"
#include "core/consts.h"
#include "core/music_player.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "shell/loading_screen.h"
#include "zip_damage.h"

#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <algorithm>
#include <fstream>
#include <vector>

using kov_test::ShellEngineTest;

namespace {

// Keeps the repository's own order, because the test compares the order of the mounts as well as
// their names.
std::vector<std::string> MountNames() {
    std::vector<std::string> names;
    for (const KOV::KC_SUB_REPOSITORY* sub : KOV::g_repository->m_subs) names.push_back(sub->m_name);
    return names;
}

// Null when nothing is mounted under that exact name, which callers use to pass over folders the
// data set lacks.
const KOV::KC_SUB_REPOSITORY* Mount(const std::string& name) {
    return KOV::g_repository->FindSubRepository(name);
}

}  // namespace

TEST_F(ShellEngineTest, InitMountsTheGameFoldersWithThePasswordAndMakesTheGamesSingletons) {
    UseGameData();
    // Captured before the start, so that whatever the mounting prints is covered by the check that
    // the password does not appear in it.
    testing::internal::CaptureStderr();
    StartGame();
    const std::string errors = testing::internal::GetCapturedStderr();

    const std::vector<std::string> protected_folders = {
        "XML/config", "XML/levels",   "data/tiles",     "data/trophies", "data/fonts",
        "data/btns",  "data/surface", "data/particles", "data/logos",    "data/audio"};
    // Folders the data set lacks are not mounted; those it has come in this order, then the rest.
    std::vector<std::string> expected;
    // The same test of existence the mounting has to make, so a data set without, say, trophies
    // still gives the right expectation instead of a false failure.
    for (const std::string& name : protected_folders) {
        if (std::filesystem::exists(kov_test::GameData() / name)) expected.push_back(name);
    }
    // The unprotected folders come last, then the folder of the chosen language. The slash at the
    // end of "data/localization/" is part of the mount's name and has to match.
    expected.insert(expected.end(), {"data", "data/localization/", "data/localization/en"});
    EXPECT_EQ(MountNames(), expected);
    const std::string& password = GetArchivePassword();
    for (const std::string& name : protected_folders) {
        if (const KOV::KC_SUB_REPOSITORY* sub = Mount(name)) {
            EXPECT_EQ(sub->m_password, password) << name;
        }
    }
    // The language folder has the password, but the two general folders around it are mounted with
    // an empty one.
    EXPECT_EQ(Mount("data/localization/en")->m_password, password);
    EXPECT_EQ(Mount("data")->m_password, "");
    EXPECT_EQ(Mount("data/localization/")->m_password, "");
    EXPECT_EQ(errors.find(password), std::string::npos) << "the archive password reached stderr";

    EXPECT_EQ(KOV::g_engine->m_update_rate, 120);
    EXPECT_EQ(KOV::g_engine->m_draw_rate, 60);
    EXPECT_EQ(::g_render->m_clear_color.Argb(), 0xFF000000u);
    ASSERT_NE(g_sound_bank, nullptr);
    // The music player is made only if the constants switch music on, so other code has to allow
    // for a null g_music_player.
    EXPECT_EQ(g_music_player != nullptr, GetMahjongConsts().MUSIC != 0);
    ASSERT_NE(g_loading_screen, nullptr);
    EXPECT_EQ(g_is_game_loaded, 0);
    // The manager exists: its texts gave the window its title.
    EXPECT_EQ(m_window->m_title, "Korvane Mahjong");
    // Nothing is loaded yet: these are the values of a new manager, and the title is so far only
    // requested.
    EXPECT_EQ(GetGameManager().m_screen, SCREEN_PLAY);
    EXPECT_EQ(GetGameManager().m_requested_screen, SCREEN_TITLE);
}

namespace {

// The boxes that ended a start (the testing platform also records the box about the missing sound).
std::vector<std::string> StartFailureBoxes(const KOV::KC_TESTING_PLATFORM& platform) {
    std::vector<std::string> texts;
    for (const auto& message : platform.m_messages) {
        // Told apart by the caption, because a box about missing sound does not end the start and
        // must not be counted.
        if (message.caption == "The game cannot start") texts.push_back(message.text);
    }
    return texts;
}

// Start-up without a usable language fails (the program then ends non-zero) and says why, on
// stderr and in a box.
struct LanguageCase {
    const char* name;
    const char* game_xml;  // null: no game.xml at all
    bool make_folder;      // data/localization/en exists
    // A regular expression, matched against both stderr and the box, so one pattern has to fit the
    // wording of the two.
    const char* message;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace

class LanguageTest : public ShellEngineTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, ABadLanguageChoiceFailsTheStartWithAMessageAndABox) {
    const LanguageCase& c = GetParam();
    // A Resources folder made from nothing but the localization part, so the start has to fail on
    // the language before anything else is needed.
    const std::filesystem::path localization = Start() / "Resources" / "data" / "localization";
    std::filesystem::create_directories(localization);
    if (c.game_xml != nullptr) std::ofstream(localization / "game.xml") << c.game_xml;
    if (c.make_folder) std::filesystem::create_directories(localization / "en");
    EnterStart();
    // GameInit runs as the engine's init callback, as it does in the game, so its failure shows as
    // a negative result of InitEngine.
    KOV::g_on_init = KOV::NewCallback(&GameInit);
    testing::internal::CaptureStderr();
    EXPECT_LT(KOV::InitEngine(""), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_THAT(errors, testing::ContainsRegex(c.message));
    const std::vector<std::string> boxes = StartFailureBoxes(m_platform);
    // Exactly one box: the failure must not be reported a second time by the code that passes it
    // on.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], testing::ContainsRegex(c.message));
}

// The language has to be the name of one folder, so a path with slashes and an empty value are
// refused as such, without looking for a folder. The last case makes a correct choice, but the
// folder the test created holds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageTest,
    testing::Values(
        LanguageCase{"NoGameXml", nullptr, true, "game.xml.*missing"},
        LanguageCase{"NotXml", "<lang value=", true, "game.xml.*not XML"},
        LanguageCase{"NoLangElement", "<language value=\"en\"/>", true, "no lang element"},
        LanguageCase{"MissingFolder", "<lang value=\"fr\"/>", true, "data/localization/fr.*does not exist"},
        LanguageCase{"NoFolderAtAll", "<lang value=\"en\"/>", false, "data/localization/en.*does not exist"},
        LanguageCase{"PathOutOfTheFolder", "<lang value=\"../../XML\"/>", true, "not a single folder name"},
        LanguageCase{"EmptyName", "<lang value=\"\"/>", true, "not a single folder name"},
        LanguageCase{"EmptyFolder", "<lang value=\"en\"/>", true, "data/localization/en is empty"}),
    [](const testing::TestParamInfo<LanguageCase>& param) { return std::string(param.param.name); });

namespace {

// What stands in a game mount's place: nothing, a file that is no archive, an empty folder, the
// first half of the real archive, or a whole copy of it (to be damaged by the test).
enum class MOUNT_DAMAGE { ABSENT, NOT_ARCHIVE, EMPTY_FOLDER, CUT_IN_HALF, COPY };

// stderr gives the exact reason while the box keeps to a simpler one, so the two texts may differ:
// a folder without files "is empty" on stderr and "is damaged." in the box.
struct MountCase {
    const char* mount;
    MOUNT_DAMAGE damage;
    const char* said;   // why, on stderr
    const char* boxed;  // why, in the box that ends the start; null when the game goes on without it
};

void PrintTo(const MountCase& c, std::ostream* out) {
    *out << c.mount;
}

// A copy of the data set made of links to the real one, with the mount at `damaged` replaced.
void LinkDataSetExcept(const std::filesystem::path& from, const std::filesystem::path& to,
                       const std::filesystem::path& damaged, MOUNT_DAMAGE damage) {
    // Folders on the way to the damaged mount are made for real and entered; the rest become
    // links. With data/btns replaced, XML is one link, data is a real folder, and inside it the
    // other mounts are links. Nothing is written through a link, so the real data set stays
    // untouched.
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const std::filesystem::path name = entry.path().filename();
        // Taken from the root of the data set and not from `from`, so the comparison with
        // `damaged` still holds inside the recursion.
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), kov_test::GameData());
        if (relative == damaged) {
            const std::filesystem::path target = to / name;
            // ABSENT matches none of these branches, so nothing at all is put in the mount's
            // place.
            if (damage == MOUNT_DAMAGE::NOT_ARCHIVE) std::ofstream(target) << "not an archive";
            if (damage == MOUNT_DAMAGE::EMPTY_FOLDER) std::filesystem::create_directories(target);
            if (damage == MOUNT_DAMAGE::COPY) std::filesystem::copy_file(entry.path(), target);
            if (damage == MOUNT_DAMAGE::CUT_IN_HALF) {
                std::filesystem::copy_file(entry.path(), target);
                // A zip archive keeps its directory of entries at the end, so the first half still
                // begins like an archive but can no longer be listed.
                std::filesystem::resize_file(target, std::filesystem::file_size(target) / 2);
            }
        } else if (entry.is_directory() && damaged.string().starts_with(relative.string() + "/")) {
            // The slash added to the relative path keeps a folder from matching by the start of a
            // longer name: "data" must not count as being on the way to something like
            // "data2/btns".
            LinkDataSetExcept(entry.path(), to / name, damaged, damage);
        } else {
            std::filesystem::create_symlink(entry.path(), to / name);
        }
    }
}

}  // namespace

// The cases fall into two groups by `boxed`: mounts the game needs, which end the start, and
// mounts it can do without, which are just named on stderr.
class MountTest : public ShellEngineTest, public testing::WithParamInterface<MountCase> {};

TEST_P(MountTest, AMountThatCannotBeReadIsNamedAndOneTheGameNeedsEndsTheStartWithABox) {
    const MountCase& c = GetParam();
    LinkDataSetExcept(kov_test::GameData(), Start() / "Resources", c.mount, c.damage);
    EnterStart();
    KOV::g_on_init = KOV::NewCallback(&GameInit);
    testing::internal::CaptureStderr();
    const KOV::i32 result = KOV::InitEngine("");
    const std::string errors = testing::internal::GetCapturedStderr();

    // The complaint on stderr is required in both groups, so a mount the game can do without is
    // not passed over in silence.
    EXPECT_NE(errors.find(std::string(c.mount) + " " + c.said), std::string::npos) << errors;
    const std::vector<std::string> boxes = StartFailureBoxes(m_platform);
    if (c.boxed != nullptr) {
        EXPECT_LT(result, 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(std::string("cannot be read:\n") + c.mount + " " + c.boxed), std::string::npos)
            << boxes[0];
    } else {
        // A start that goes on returns 1 and shows no failure box, even with the mount unreadable.
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(errors.find(GetArchivePassword()), std::string::npos) << "the archive password reached stderr";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MountTest,
    testing::Values(MountCase{"XML/config", MOUNT_DAMAGE::ABSENT, "is missing", "is missing."},
                    MountCase{"XML/levels", MOUNT_DAMAGE::ABSENT, "is missing", "is missing."},
                    MountCase{"data/tiles", MOUNT_DAMAGE::CUT_IN_HALF, "is damaged", "is damaged."},
                    MountCase{"data/fonts", MOUNT_DAMAGE::EMPTY_FOLDER, "is empty", "is damaged."},
                    MountCase{"data/btns", MOUNT_DAMAGE::ABSENT, "is missing", "is missing."},
                    MountCase{"data/surface", MOUNT_DAMAGE::NOT_ARCHIVE, "is not a zip archive", "is damaged."},
                    MountCase{"data/trophies", MOUNT_DAMAGE::ABSENT, "is missing", nullptr},
                    MountCase{"data/particles", MOUNT_DAMAGE::NOT_ARCHIVE, "is not a zip archive", nullptr},
                    MountCase{"data/logos", MOUNT_DAMAGE::CUT_IN_HALF, "is damaged", nullptr},
                    MountCase{"data/audio", MOUNT_DAMAGE::EMPTY_FOLDER, "is empty", nullptr}),
    [](const testing::TestParamInfo<MountCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in the name of a case, so
        // "data/tiles" becomes "data_tiles".
        std::string name = param.param.mount;
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

namespace {

// A document the game cannot run without: damaged inside its archive, or shadowed by a file of that
// name at the top of Resources that parses but is of no use.
struct DocumentCase {
    // Two ways to spoil one document. Without `top_file` the entry inside the archive is damaged,
    // and the messages name XML/config in front of the file. With it, the file at the top of
    // Resources is the one read, and the messages give the file's name alone.
    const char* name;
    const char* file;
    const char* top_file;  // null: 64 bytes of its data in XML/config are inverted instead
    const char* said;      // on stderr
    const char* boxed;     // the box's line
};

void PrintTo(const DocumentCase& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace

class NeededDocumentTest : public ShellEngineTest, public testing::WithParamInterface<DocumentCase> {};

TEST_P(NeededDocumentTest, ADamagedOrUselessDocumentTheGameNeedsEndsTheStartWithABoxNamingIt) {
    const DocumentCase& c = GetParam();
    // XML/config has to be a true copy here and not a link, since the damage is written into the
    // archive itself.
    LinkDataSetExcept(kov_test::GameData(), Start() / "Resources", "XML/config", MOUNT_DAMAGE::COPY);
    if (c.top_file == nullptr) {
        ASSERT_TRUE(kov_test::InvertInsideEntry(Start() / "Resources" / "XML" / "config", c.file));
    } else {
        std::ofstream(Start() / "Resources" / c.file) << c.top_file;
    }
    EnterStart();
    KOV::g_on_init = KOV::NewCallback(&GameInit);
    testing::internal::CaptureStderr();
    const KOV::i32 result = KOV::InitEngine("");
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_LT(result, 0);
    // A plain search, not a regular expression. Some of the expected texts stop at an open
    // parenthesis because a detail follows there that the test leaves open.
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    const std::vector<std::string> boxes = StartFailureBoxes(m_platform);
    ASSERT_EQ(boxes.size(), 1u);
    // The line break after the text is part of the search: it shows that the box's line ends
    // there, without the detail that stderr gets.
    EXPECT_NE(boxes[0].find(std::string("cannot be read:\n") + c.boxed + "\n"), std::string::npos)
        << boxes[0];
    EXPECT_EQ(g_loading_screen, nullptr) << "nothing was loaded";
}

// The documents placed at the top cover three kinds of trouble: text that is not XML, XML with
// another root element, and the right elements without what the game needs from them, such as tile
// sets without a picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeededDocumentTest,
    testing::Values(
        DocumentCase{"ConstsDamaged", "consts.xml", nullptr, "XML/config consts.xml is damaged (",
                     "XML/config consts.xml is damaged."},
        DocumentCase{"TilesDamaged", "tiles.xml", nullptr, "XML/config tiles.xml is damaged (",
                     "XML/config tiles.xml is damaged."},
        DocumentCase{"PlayerTemplateDamaged", "default_player.xml", nullptr,
                     "XML/config default_player.xml is damaged (",
                     "XML/config default_player.xml is damaged."},
        DocumentCase{"ConstsOfAnotherKind", "consts.xml", "<constants><SOUND value=\"1\"/></constants>",
                     "consts.xml is damaged: it has no mahjong_consts element", "consts.xml is damaged."},
        DocumentCase{"ConstsWithoutFolders", "consts.xml",
                     "<mahjong_consts><company_name value=\"\"/></mahjong_consts>",
                     "consts.xml is damaged: it names no folder for the players file",
                     "consts.xml is damaged."},
        DocumentCase{"NoTileSet", "tiles.xml",
                     "<tiles sizeX=\"60\" sizeY=\"76\"/><layout rows=\"8\" columns=\"14\"/>",
                     "tiles.xml is damaged: it names no tile set", "tiles.xml is damaged."},
        DocumentCase{"SetsWithoutPictures", "tiles.xml",
                     "<tiles><set name=\"1\"/><set name=\"2\" pic=\"\"/></tiles>",
                     "tiles.xml is damaged: it names no tile set", "tiles.xml is damaged."},
        DocumentCase{"NoPacks", "default_player.xml", "<lastplayer lpname=\"\"/><packs/><ranks/>",
                     "default_player.xml is damaged: it names no pack", "default_player.xml is damaged."},
        DocumentCase{"TilesNotXml", "tiles.xml", "<tiles><set name=\"1\" pic=",
                     "tiles.xml is damaged: it cannot be read as XML", "tiles.xml is damaged."}),
    [](const testing::TestParamInfo<DocumentCase>& param) { return std::string(param.param.name); });

// A picture the game can do without, damaged inside its archive: the game loads and plays on, and
// says once which archive and picture it could not read.
TEST_F(ShellEngineTest, ADamagedPictureIsSaidOnceWithItsArchiveAndTheGameLoadsOn) {
    // The archive of button pictures is copied so that one entry can be damaged while the others
    // stay readable and the mount itself succeeds.
    LinkDataSetExcept(kov_test::GameData(), Start() / "Resources", "data/btns", MOUNT_DAMAGE::COPY);
    ASSERT_TRUE(kov_test::InvertInsideEntry(Start() / "Resources" / "data" / "btns", "PlayButton.png"));
    testing::internal::CaptureStderr();
    LoadGame();
    // Each later look-up reads the entry again, and fails again.
    EXPECT_EQ(KOV::GetTextureByName("PlayButton.png"), KOV::g_render->GetDefaultTexture());
    // Looked up twice: a failed picture gives the default texture again, and the second failure
    // must not add a second message.
    EXPECT_EQ(KOV::GetTextureByName("PlayButton.png"), KOV::g_render->GetDefaultTexture());
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string said = "Cannot read the game's data: data/btns PlayButton.png is damaged (";
    const std::size_t first = errors.find(said);
    EXPECT_NE(first, std::string::npos) << errors;
    // The search goes on one character past the first find. Were there none, npos + 1 would wrap
    // to 0 and the whole text would be searched again, again without a find.
    EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << "said more than once: " << errors;
    EXPECT_EQ(GetGameManager().m_screen, SCREEN_TITLE);
}

TEST_F(ShellEngineTest, LoadingTakesNineUpdatesAndEndsOnTheTitleScreenOnceTheSplashesHaveShown) {
    UseGameData();
    StartGame();
    ASSERT_NE(g_loading_screen, nullptr);
    // One long splash holds the end of loading after the loader is through.
    g_loading_screen->m_splashes.push_back(new KOV::KC_SPRITE(KOV::GetTextureByName("black_mask.png")));
    // The added splash is made the current one, with its time at 0 and 1 second to show. The nine
    // updates take 9 * 0.01 = 0.09 seconds, so the loader is certain to finish first.
    const auto splashes = static_cast<KOV::i32>(g_loading_screen->m_splashes.size());
    g_loading_screen->m_current = splashes - 1;
    g_loading_screen->m_splash_time = 0;
    g_loading_screen->m_time_per_splash = 1.0f;

    std::vector<KOV::i32> steps;
    for (int i = 0; i < 9; ++i) {
        Frames(1, 0.01f);
        steps.push_back(g_load_step);
    }
    // One step to an update. The progress jumps from 30 to 50, which is why nine calls are enough
    // to reach 100.
    EXPECT_EQ(steps, (std::vector<KOV::i32>{10, 20, 30, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(GetGameManager().m_screen, SCREEN_TITLE);
    // Loading ends when the loader is through and the splashes have been shown as well; the first
    // alone is not enough.
    EXPECT_EQ(g_is_game_loaded, 0) << "loading ended before the last splash";
    EXPECT_NE(GetGameManager().m_profile, nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(PlayersFile()));

    // A start-up that took seconds is seen as 0.13 s, so the splash is not skipped at once.
    KOV::SetFrameStep(5.0f);
    GameFrame(0);
    EXPECT_FLOAT_EQ(KOV::GetFrameStep(), 0.13f);
    EXPECT_EQ(g_is_game_loaded, 0);
    // By now 0.09 + 0.13 = 0.22 seconds have passed, and seven more updates of 0.13 bring that to
    // 1.13, just over the splash's second. The loop stops early once the game counts as loaded.
    for (int i = 0; i < 7 && g_is_game_loaded == 0; ++i) Frames(1, 0.13f);
    EXPECT_EQ(g_is_game_loaded, 1);
    EXPECT_EQ(g_loading_screen, nullptr);
    EXPECT_EQ(GameFrame(0), 1);
    EXPECT_EQ(GameDraw(0), 1);
}

TEST_F(ShellEngineTest, FocusSilencesTheGameAndPausesARunningLevelOnlyOnThePlayScreen) {
    UseGameData();
    LoadGame();
    MAHJONG_GAME_MANAGER& manager = GetGameManager();
    ASSERT_NE(manager.m_profile, nullptr);
    manager.m_profile->m_sound_volume = 0.75f;
    // LoadGame stops at the title, where there is no board. One is made by hand and kept for both
    // cases, so the screen alone decides whether the pause menu opens.
    manager.m_board =
        new MAHJONG_BOARD(manager.m_profile->m_tileset, manager.m_profile, 0, 0, manager.m_board_dark_layer);
    ASSERT_NE(manager.m_board->m_hud, nullptr);

    const struct {
        GAME_SCREEN screen;
        bool pauses;
    } cases[] = {{SCREEN_TITLE, false}, {SCREEN_PLAY, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        manager.m_screen = c.screen;
        // Closed before each case, so an open menu afterwards was opened by the loss of focus.
        manager.m_board->m_hud->m_pause_menu.Show(false);
        EXPECT_EQ(GameFocusLost(0), 1);
        EXPECT_FLOAT_EQ(g_sound_bank->m_volume, 0.0f);
        EXPECT_EQ(manager.m_board->m_hud->m_pause_menu.m_is_open, c.pauses);
        EXPECT_EQ(GameFocusGained(0), 1);
        // The volume returns to the profile's value, not to one remembered when the focus went,
        // and a pause menu opened by the loss is closed again.
        EXPECT_FLOAT_EQ(g_sound_bank->m_volume, 0.75f);
        EXPECT_FALSE(manager.m_board->m_hud->m_pause_menu.m_is_open);
    }
}

TEST_F(ShellEngineTest, FocusChangesDuringLoadingAreLeftAlone) {
    UseGameData();
    StartGame();
    // A volume other than 0 is needed to tell "left alone" from "silenced". Until loading has
    // ended both hooks return 0, where they return 1 later.
    SOUND_BANK::SetVolume(0.5f);
    EXPECT_EQ(GameFocusLost(0), 0);
    EXPECT_FLOAT_EQ(g_sound_bank->m_volume, 0.5f);
    EXPECT_EQ(GameFocusGained(0), 0);
}

TEST_F(ShellEngineTest, ClosingTheWindowDuringLoadingEndsTheRunAfterThatUpdate) {
    UseGameData();
    StartGame();
    KOV::g_on_quit = KOV::NewCallback(&GameQuit);
    KOV::g_on_update = KOV::NewCallback(&GameFrame);
    // The engine's own main loop is not entered here, so the running flag is set by hand and
    // UpdateStep is called in its place.
    KOV::g_engine->m_running = 1;
    m_window->Close();
    for (int i = 0; i < 3 && KOV::g_engine->m_running != 0; ++i) {
        // At 120 updates a second one falls due about every 8.3 milliseconds, so 20 are enough for
        // the step to run one.
        m_platform.Advance(20);  // an update is due
        KOV::UpdateStep();
    }
    EXPECT_EQ(KOV::g_engine->m_running, 0);
    // A progress of 10 is exactly one loader step: the update under way when the window closes is
    // completed, and the run then ends with the game only partly loaded.
    EXPECT_EQ(g_load_step, 10) << "the loader ran in that update, and in no later one";
    EXPECT_EQ(GameExit(0), 1);
}
