/*
 * Mounts a temporary resource folder into a repository and checks which copy of a file each name
 * reaches, how loaded data is shared and counted, and when it is freed. The base fixture writes
 * the files and points g_repository at its own repository, so that free functions such as
 * GetXmlByName work on the same entries the tests inspect. A get raises an entry's use count, a
 * release lowers it, and Purge unloads what nobody holds while the entry stays listed. The second
 * fixture adds a renderer through g_render to run the same cycle for textures.
 */
#include <kov/file_system.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov_testing/recording_device.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "files_fixture.h"

namespace fs = std::filesystem;
using KOV::KC_FILE_SYSTEM;
using KOV::KC_REPOSITORY;
using KOV::KC_RESOURCE;
using kov_test::TempFolder;

namespace {

// A "Resources" folder with a top-level file, a folder mount and two zip archives (one encrypted),
// and the program's repository over it.
class Repository : public ::testing::Test {
protected:
    // The same file names recur with different attribute values, so a test can tell from the
    // parsed document which copy was found: shared.xml exists in the main folder, in XML/config
    // and in the data/levels archive. The src files must be written before the two Zip calls that
    // pack them.
    void SetUp() override {
        temp.Write("shared.xml", "<from where=\"main\"/>");
        temp.Write("my file.xml", "<blank/>");
        temp.Write("XML/config/shared.xml", "<from where=\"config\"/>");
        temp.Write("XML/config/consts.xml", "<consts/>");
        temp.Write("XML/config/Board.xml", "<board case=\"upper\"/>");
        temp.Write("XML/config/broken.xml", "<unclosed>");
        temp.Write("src/shared.xml", "<from where=\"archive\"/>");
        temp.Write("src/board.xml", "<board case=\"lower\"/>");
        temp.Write("src/levels/1.xml", "<level n=\"1\"/>");
        temp.Zip("data/levels", "src", {"shared.xml", "board.xml", "levels", "levels/1.xml"});
        temp.Zip("data/locked", "src", {"board.xml"}, "pa55");
        fs::create_directories(temp / "data/empty");
        g_saved = KOV::g_repository;
        KOV::g_repository = &repository;
    }
    void TearDown() override { KOV::g_repository = g_saved; }

    // The order matters twice: it is the search order for plain names, and it makes XML/config
    // m_subs[0] and data/levels m_subs[1]. A failing ASSERT here leaves only this helper, and the
    // calling test runs on.
    void MountAll() {
        ASSERT_EQ(repository.Load("", nullptr), 1);
        ASSERT_EQ(repository.Load("XML/config", ""), 1);
        ASSERT_EQ(repository.Load("data/levels", "pa55"), 1);
    }

    // A missing document gives "null", while a document without the attribute gives an empty
    // string, so the two cases stay distinct in a failure message.
    static std::string Where(pugi::xml_document* document) {
        return document ? document->first_child().attribute("where").value() : "null";
    }

    // The declaration order is needed: files is made from temp and repository keeps to files, so
    // each is built after what it depends on and destroyed before it.
    TempFolder temp;
    KC_FILE_SYSTEM files = temp.Files();
    KC_REPOSITORY repository{&files};
    KC_REPOSITORY* g_saved = nullptr;
};

}  // namespace

TEST_F(Repository, MountResultsForEveryKindOfPath) {
    struct Case {
        const char* name;
        const char* password;
        int expected;
    };
    // The rows depend on each other. The second XML/config row gives -110 because the first has
    // already mounted that folder and nothing was added since. The second data/levels row gives
    // -110 as well, although its password differs.
    const Case cases[] = {
        {"XML/config", "", 1},   {"XML/config", "", -110}, {"data/levels", "pa55", 1},
        {"data/levels", "", -110}, {"data/empty", "", -1},   {"data/missing", "", -1},
        {"shared.xml", "", -1},  // a plain file that is no zip archive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repository.Load(c.name, c.password), c.expected);
    }
    EXPECT_EQ(repository.Load(nullptr, ""), -1);
    // Seven named loads leave two mounts, so neither a repeated nor a failed load adds one.
    ASSERT_EQ(repository.m_subs.size(), 2u);
    EXPECT_EQ(repository.m_subs[0]->m_name, "XML/config");
    // The four are shared.xml, board.xml, the folder levels and levels/1.xml.
    EXPECT_EQ(repository.m_subs[1]->m_resources.size(), 4u) << "folder entries of an archive count";
    // The refused second load with an empty password has not replaced the password of the first.
    EXPECT_EQ(repository.GetResource("data/levels shared.xml")->m_password, "pa55");

    TempFolder bare;
    KC_FILE_SYSTEM bare_files = bare.Files();
    KC_REPOSITORY nothing(&bare_files);
    EXPECT_EQ(nothing.Load("", ""), 0) << "a Resources folder without files";
}

TEST_F(Repository, NameAloneSearchesMainThenMountsInOrderAndMountNamePicksOne) {
    MountAll();
    struct Case {
        const char* name;
        const char* where;
    };
    // One plain name and three with a mount name before the blank. In the last row consts.xml does
    // exist in XML/config, but naming data/levels keeps the search from going there.
    const Case cases[] = {
        {"shared.xml", "main"},
        {"XML/config shared.xml", "config"},
        {"data/levels shared.xml", "archive"},
        {"data/levels consts.xml", "null"},  // a mount name looks only in that mount
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Where(KOV::GetXmlByName(c.name)), c.where);
    }
    EXPECT_NE(repository.GetResource("levels/1.xml"), nullptr) << "entry paths inside an archive";
    EXPECT_NE(repository.GetResource("my file.xml"), nullptr) << "no mount 'my': the whole name, blank included";
    EXPECT_EQ(repository.GetResource("XML/config a b"), nullptr) << "two blanks";
    EXPECT_EQ(repository.GetResource("nowhere.xml"), nullptr);
    EXPECT_EQ(KOV::GetXmlByName("nowhere.xml"), nullptr);
}

TEST_F(Repository, LetterCaseFallsBackOnlyAfterAnExactMatchEverywhere) {
    MountAll();
    // Wrapping the value in std::string makes both branches of the conditional a string, so the
    // checks below compare text and not pointers.
    auto board_case = [&](const char* name) {
        pugi::xml_document* document = KOV::GetXmlByName(name);
        return document ? std::string(document->first_child().attribute("case").value()) : "null";
    };
    EXPECT_EQ(board_case("Board.xml"), "upper");
    EXPECT_EQ(board_case("board.xml"), "lower") << "exact in a later mount beats a case match in an earlier one";
    // No file is spelled this way, so the search ignoring case decides, and it meets Board.xml in
    // XML/config before board.xml in data/levels.
    EXPECT_EQ(board_case("BOARD.XML"), "upper");
    EXPECT_EQ(board_case("data/levels BOARD.xml"), "lower");
    // The entry keeps the spelling of the file, not that of the request.
    EXPECT_EQ(repository.GetResource("CONSTS.XML")->m_file_name, "consts.xml");
}

TEST_F(Repository, DocumentsAreSharedCountedAndOnlyPurgedWhenGivenBack) {
    MountAll();
    pugi::xml_document* first = KOV::GetXmlByName("consts.xml");
    ASSERT_NE(first, nullptr);
    // The plain and the mount-qualified name lead to one entry, so the same document comes back
    // and the count goes from 1 to 2. GetResource and FindByHandle only look up and leave the
    // count alone.
    EXPECT_EQ(KOV::GetXmlByName("XML/config consts.xml"), first);
    KC_RESOURCE* entry = repository.GetResource("consts.xml");
    EXPECT_EQ(entry->m_use_count, 2);
    EXPECT_EQ(repository.FindByHandle(first), entry);
    EXPECT_EQ(repository.FindByHandle(nullptr), nullptr);

    // Summed from the lists because Purge also counts entries that were never loaded, not just the
    // ones it unloads.
    const int entries = static_cast<int>(repository.m_main.size() + repository.m_subs[0]->m_resources.size() +
                                         repository.m_subs[1]->m_resources.size());
    EXPECT_EQ(repository.Purge(), entries - 1) << "every entry but the held one counts";
    EXPECT_TRUE(entry->m_loaded);

    // Sets the count from 2 to 0 in one step, standing for both users giving the document back.
    entry->m_use_count = 0;
    temp.Write("XML/config/consts.xml", "<consts changed=\"1\"/>");
    EXPECT_EQ(repository.Purge(), entries);
    EXPECT_FALSE(entry->m_loaded);
    EXPECT_EQ(entry->m_kind, KOV::RESOURCE_NONE);
    // After the purge first points to a freed document. It may serve as a lookup key here but must
    // not be dereferenced.
    EXPECT_EQ(repository.FindByHandle(first), nullptr);
    pugi::xml_document* again = KOV::GetXmlByName("consts.xml");
    ASSERT_NE(again, nullptr);
    // The new document could land at the old address, so the changed attribute proves the second
    // read, not a pointer comparison.
    EXPECT_TRUE(again->child("consts").attribute("changed")) << "read again after the purge";
    EXPECT_EQ(entry->m_use_count, 1);
}

TEST_F(Repository, UnreadableDocumentsGiveNullAndAreTriedAgain) {
    MountAll();
    // Mounting succeeds even with a wrong password, because the password first matters when an
    // entry is read.
    ASSERT_EQ(repository.Load("data/locked", "wrong"), 1);
    EXPECT_EQ(KOV::GetXmlByName("broken.xml"), nullptr);
    KC_RESOURCE* broken = repository.GetResource("broken.xml");
    // A failed parse leaves the entry as if it had never been asked for: not loaded, not counted
    // and without a kind.
    EXPECT_FALSE(broken->m_loaded);
    EXPECT_EQ(broken->m_use_count, 0);
    EXPECT_EQ(broken->m_kind, KOV::RESOURCE_NONE);

    // The mount name is needed, since plain board.xml would be found in data/levels, which is
    // readable.
    EXPECT_EQ(KOV::GetXmlByName("data/locked board.xml"), nullptr) << "wrong archive password";
    temp.Write("XML/config/broken.xml", "<fixed/>");
    // No Purge comes between the two tries, so a failure is not remembered.
    EXPECT_NE(KOV::GetXmlByName("broken.xml"), nullptr);
}

TEST_F(Repository, EncryptedArchiveEntriesReadWithTheMountPassword) {
    // MountAll is left out so that board.xml can come from the encrypted archive alone.
    ASSERT_EQ(repository.Load("data/locked", "pa55"), 1);
    pugi::xml_document* document = KOV::GetXmlByName("board.xml");
    ASSERT_NE(document, nullptr);
    EXPECT_STREQ(document->child("board").attribute("case").value(), "lower");
}

TEST_F(Repository, RelistingAMountKeepsEntriesThatAreAlreadyLoaded) {
    MountAll();
    KC_RESOURCE* before = repository.GetResource("consts.xml");
    pugi::xml_document* document = KOV::GetXmlByName("consts.xml");
    ASSERT_NE(document, nullptr);
    temp.Write("XML/config/added.xml", "<added/>");

    // With the same files this call would give -110; the added one makes it 1. The list grows in
    // place, so entry pointers and documents handed out earlier stay valid and no third mount
    // appears.
    EXPECT_EQ(repository.Load("XML/config", ""), 1) << "a mount with more files lists again";
    EXPECT_EQ(repository.GetResource("consts.xml"), before);
    EXPECT_EQ(repository.FindByHandle(document), before);
    EXPECT_NE(repository.GetResource("added.xml"), nullptr);
    EXPECT_EQ(repository.m_subs.size(), 2u);
}

TEST_F(Repository, AnEntryLoadedAsOneKindIsNotReadOverAsAnother) {
    MountAll();
    pugi::xml_document* document = KOV::GetXmlByName("consts.xml");
    KC_RESOURCE* entry = repository.GetResource("consts.xml");
    EXPECT_EQ(entry->GetSound(), nullptr);
    // The return value is left unchecked; what counts is that kind and data still describe the XML
    // document afterwards.
    entry->GetTexture();
    EXPECT_EQ(entry->m_kind, KOV::RESOURCE_XML);
    EXPECT_EQ(entry->m_data, document);
}

namespace {

// The repository's textures made by the real renderer over the recording device.
class RepositoryTextures : public Repository {
protected:
    void SetUp() override {
        Repository::SetUp();
        // The raw pointer must be taken before the move, which hands the device to the renderer;
        // the tests use it to count live textures.
        auto device = std::make_unique<KOV::KC_RECORDING_DEVICE>();
        m_device = device.get();
        ASSERT_EQ(m_render.Init(std::move(device), 0.1f, 0.0f), 1);
        m_saved_render = g_render;
        g_render = &m_render;
        WritePicture("XML/config/tile.png", 32, 16);
        WritePicture("XML/config/bad.png", 8, 8, false);
        WritePicture("src/tile.png", 64, 64);
        // Packed after src/tile.png is written. The 64 by 64 picture differs from the 32 by 16 one
        // in XML/config, so the width tells which was loaded.
        temp.Zip("data/tiles", "src", {"tile.png"}, "pa55");
    }
    void TearDown() override {
        g_render = m_saved_render;
        Repository::TearDown();
    }

    void WritePicture(const std::string& path, KOV::u32 w, KOV::u32 h, bool decodes = true) {
        const std::vector<std::byte> bytes = KOV::MakeFakeImage(w, h, decodes);
        // The explicit size keeps zero bytes in the picture from cutting the string short.
        temp.Write(path, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    KOV::KC_RENDER m_render;
    KOV::KC_RECORDING_DEVICE* m_device = nullptr;
    KOV::KC_RENDER* m_saved_render = nullptr;
};

}  // namespace

TEST_F(RepositoryTextures, TwoGetsTwoReleasesThenAPurgeUnloadsAndTheNextGetReloads) {
    MountAll();
    KOV::KC_TEXTURE* texture = KOV::GetTextureByName("tile.png");
    ASSERT_NE(texture, m_render.GetDefaultTexture());
    EXPECT_EQ(texture->m_width, 32u);
    EXPECT_EQ(KOV::GetTextureByName("XML/config tile.png"), texture);
    KC_RESOURCE* entry = repository.GetResource("tile.png");
    EXPECT_EQ(entry->m_use_count, 2);
    EXPECT_EQ(repository.FindByHandle(texture), entry);
    const std::size_t live = m_device->LiveTextures();

    EXPECT_TRUE(KOV::ReleaseTexture(texture));
    // Release goes by the count: it refuses here at 1, and accepts the bad.png entry of the next
    // test at 0.
    EXPECT_FALSE(entry->Release()) << "one reference is still out";
    EXPECT_TRUE(KOV::ReleaseTexture(texture));
    EXPECT_EQ(entry->m_use_count, 0);
    EXPECT_TRUE(entry->m_loaded) << "a count of 0 frees nothing by itself";

    const int entries = static_cast<int>(repository.m_main.size() + repository.m_subs[0]->m_resources.size() +
                                         repository.m_subs[1]->m_resources.size());
    EXPECT_EQ(repository.Purge(), entries);
    // Compared with the number taken while tile.png was loaded, so other live textures, such as
    // the renderer's default, do not matter.
    EXPECT_EQ(m_device->LiveTextures(), live - 1) << "the texture went back to the renderer";
    EXPECT_EQ(entry->m_kind, KOV::RESOURCE_NONE);
    EXPECT_EQ(repository.FindByHandle(texture), nullptr);

    WritePicture("XML/config/tile.png", 128, 8);
    KOV::KC_TEXTURE* again = KOV::GetTextureByName("tile.png");
    // The file was rewritten with width 128 after the purge, so the old 32 would mean stale data.
    EXPECT_EQ(again->m_width, 128u);
    EXPECT_EQ(entry->m_use_count, 1);
}

TEST_F(RepositoryTextures, MissingOrUndecodablePicturesGiveTheUncountedDefaultTexture) {
    MountAll();
    KOV::KC_TEXTURE* fallback = m_render.GetDefaultTexture();
    EXPECT_EQ(KOV::GetTextureByName("nowhere.png"), fallback);
    EXPECT_FALSE(KOV::ReleaseTexture(fallback));
    KOV::KC_TEXTURE stranger;
    // A texture that belongs to no entry is refused, just like the default texture.
    EXPECT_FALSE(KOV::ReleaseTexture(&stranger));

    EXPECT_EQ(KOV::GetTextureByName("bad.png"), fallback);
    // Asked twice to show that repeated failures do not add up in the count.
    EXPECT_EQ(KOV::GetTextureByName("bad.png"), fallback);
    KC_RESOURCE* bad = repository.GetResource("bad.png");
    EXPECT_EQ(bad->m_use_count, 0) << "no reference that could never be given back";
    EXPECT_TRUE(bad->Release()) << "so a purge can clear it";
    // Releasing the bad.png entry must not take the default texture with it, as other callers
    // still hold that pointer.
    EXPECT_EQ(m_render.GetDefaultTexture(), fallback);

    ASSERT_EQ(repository.Load("data/locked", "wrong"), 1);
    EXPECT_EQ(KOV::GetTextureByName("data/locked board.xml"), fallback);
    EXPECT_FALSE(repository.GetResource("data/locked board.xml")->m_loaded) << "tried again next time";
}

TEST_F(RepositoryTextures, PicturesFromAnEncryptedArchive) {
    // Only this archive is mounted, and the width of 64 confirms that its entry was decrypted and
    // decoded.
    ASSERT_EQ(repository.Load("data/tiles", "pa55"), 1);
    KOV::KC_TEXTURE* texture = KOV::GetTextureByName("data/tiles tile.png");
    ASSERT_NE(texture, m_render.GetDefaultTexture());
    EXPECT_EQ(texture->m_width, 64u);
}
