// The loading screen: splashes read straight from files, the background and the percentage font
// from the repository, and every picture given back when it goes.
#include "shell/loading_screen.h"

#include "title_fixture.h"

#include <kov/font.h>
#include <kov/localization.h>

namespace kov_test {
namespace {

// A 64 x 16 page with the digits 0 and 4 and the percent sign.
constexpr const char* kGlyphs = R"(<font><common lineHeight="12" base="10"/><chars count="3">
  <char id="48" x="0" y="0" width="8" height="12" xoffset="0" yoffset="0"/>
  <char id="52" x="8" y="0" width="8" height="12" xoffset="0" yoffset="0"/>
  <char id="37" x="16" y="0" width="10" height="12" xoffset="0" yoffset="0"/>
</chars></font>)";

// Each test gets a small engine of its own: a renderer on a recording device, and a file system
// and repository over a temporary folder, with the engine's three globals pointed at them until
// TearDown. Mount loads the repository from the files SetUp has written, a test then loads a
// LOADING_SCREEN, and DrawnQuads turns the device's recorded calls into quad counts per texture.
class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReadConstantsOfTheDataSet();
        m_saved_render = ::g_render;
        m_saved_repository = KOV::g_repository;
        m_saved_files = KOV::g_file_system;
        auto device = std::make_unique<KOV::KC_RECORDING_DEVICE>();
        // The raw pointer is taken before the move: the renderer owns the device from Init on, and
        // the tests still have to read its calls.
        m_device = device.get();
        ASSERT_EQ(m_render.Init(std::move(device), 0.1f, 0.0f), 1);
        ::g_render = &m_render;
        // The layout names splashes relative to this start path, so they lie beside the Resources
        // folder and the repository does not hold them.
        m_files.m_start_path = m_temp.Path() + "/";
        m_files.m_resources_path = m_temp / "Resources/";
        m_files.m_current_path = m_files.m_resources_path;
        KOV::g_file_system = &m_files;
        KOV::g_repository = &m_repository;
        Picture("splash/one.png", 800, 600);
        Picture("splash/two.png", 640, 480);
        Picture("splash/broken.png", 640, 480, false);
        Picture("Resources/back.png", 1024, 768);
        Picture("Resources/page.png", 64, 16);
        m_temp.Write("Resources/glyphs.xml", kGlyphs);
        // Text keys stand between the layout and the files: the layout's font attribute says
        // loading_font, and this entry turns it into glyphs.xml.
        AddText("loading_font", "glyphs.xml");
        AddText("bold_font_stroke_png", "page.png");
    }
    // The globals go back here because the members they point to are destroyed right after
    // TearDown.
    void TearDown() override {
        ::g_render = m_saved_render;
        KOV::g_repository = m_saved_repository;
        KOV::g_file_system = m_saved_files;
    }

    void Picture(const std::string& path, KOV::u32 width, KOV::u32 height, bool decodes = true) {
        const std::vector<std::byte> bytes = KOV::MakeFakeImage(width, height, decodes);
        // The size is passed along because picture data may hold zero bytes, at which a plain C
        // string would end.
        m_temp.Write(path, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    void AddText(const std::string& key, const std::string& text) {
        auto entry = std::make_unique<KOV::KC_LOCALIZATION_ENTRY>();
        entry->m_key = key;
        entry->m_text = text;
        m_strings.m_entries.push_back(std::move(entry));
        // The count is a field apart from the vector and has to be kept equal to its size by hand.
        m_strings.m_count = static_cast<KOV::i32>(m_strings.m_entries.size());
    }
    void Mount(const std::string& layout) {
        // An empty layout writes no file, which is how a test gets a screen without its
        // configuration.
        if (!layout.empty()) m_temp.Write("Resources/XML/config/loading_screen.xml", layout);
        m_repository.Load("XML/config", "");
        ASSERT_EQ(m_repository.Load("", ""), 1);
    }
    // Quads drawn by one Draw, per device texture.
    std::map<const KOV::KC_DEVICE_TEXTURE*, int> DrawnQuads(LOADING_SCREEN& screen) {
        // Draws still held from before are sent and then forgotten, or they would be counted as
        // the screen's own.
        SendHeldDraws(m_render);
        m_device->ForgetCalls();
        // The walk starts from the texture already bound, since a draw that goes on with it need
        // not record a SET_TEXTURE call.
        const KOV::KC_DEVICE_TEXTURE* bound =
            m_render.m_texture != nullptr ? m_render.m_texture->m_device_texture : nullptr;
        screen.Draw();
        SendHeldDraws(m_render);
        std::map<const KOV::KC_DEVICE_TEXTURE*, int> quads;
        for (const KOV::KC_RECORDED_CALL* call : m_device->CallsExcept({})) {
            if (call->m_call == KOV::KC_DEVICE_CALL::SET_TEXTURE) bound = call->m_texture;
            // A quad is four vertices, so a batch of 12 vertices counts as 3 quads.
            if (call->m_call == KOV::KC_DEVICE_CALL::DRAW_INDEXED)
                quads[bound] += static_cast<int>(call->m_vertices.size() / 4);
        }
        return quads;
    }
    static const KOV::KC_DEVICE_TEXTURE* Of(const KOV::KC_SPRITE* sprite) {
        return sprite->m_texture->m_device_texture;
    }

    TempFolder m_temp;
    KOV::KC_FILE_SYSTEM m_files;
    KOV::KC_REPOSITORY m_repository{&m_files};
    KOV::KC_RENDER m_render;
    // Owned by m_render and valid only as long as the renderer keeps it.
    KOV::KC_RECORDING_DEVICE* m_device = nullptr;
    KOV::KC_LOCALIZATION_TABLE m_strings;

private:
    KOV::KC_RENDER* m_saved_render = nullptr;
    KOV::KC_REPOSITORY* m_saved_repository = nullptr;
    KOV::KC_FILE_SYSTEM* m_saved_files = nullptr;
};

// Of the four splashes gone.png is never written and broken.png does not decode, so one.png and
// two.png remain.
constexpr const char* kLayout = R"(<loading font="loading_font" percent_pos="512 700">
  <splashes><a param="splash/one.png"/><b param="splash/gone.png"/><c param="splash/broken.png"/><d param="splash/two.png"/></splashes>
  <background param="back.png"/></loading>)";

TEST_F(LoadingScreenTest, ShowsTheReadableSplashesInOrderThenTheBackgroundWithThePercentage) {
    Mount(kLayout);
    LOADING_SCREEN screen;
    screen.Load(&m_strings);
    ASSERT_EQ(screen.m_splashes.size(), 2u) << "a missing and an undecodable picture are left out";
    EXPECT_EQ(screen.m_splashes[0]->m_width, 800);
    EXPECT_EQ(screen.m_splashes[1]->m_width, 640);
    EXPECT_FLOAT_EQ(screen.m_time_per_splash, 0) << "no time_per_splash: each splash shows for one update";
    EXPECT_FLOAT_EQ(screen.m_percent_x, 512);
    EXPECT_FLOAT_EQ(screen.m_percent_y, 700);
    ASSERT_NE(screen.m_font, nullptr);
    for (size_t shown = 0; shown < 2; ++shown) {
        screen.m_current = static_cast<KOV::i32>(shown);
        auto quads = DrawnQuads(screen);
        EXPECT_EQ(quads[Of(screen.m_splashes[shown])], 1);
        EXPECT_EQ(quads.size(), 1u) << "only the current splash";
    }
    // An index equal to the number of splashes is one past the last of them and brings up the
    // background.
    screen.m_current = 2;
    g_load_step = 40;
    auto quads = DrawnQuads(screen);
    EXPECT_EQ(quads[Of(screen.m_background)], 1);
    EXPECT_EQ(quads[Of(screen.m_font->m_page)], 3) << "40%";
    // The load step is a global and would carry over into the next test.
    g_load_step = 0;
}

TEST_F(LoadingScreenTest, GoingAwayGivesEveryPictureBackToTheRendererAndTheRepository) {
    Mount(kLayout);
    // Counted after Mount, so that the difference below is the screen's alone.
    const std::size_t before = m_render.TextureCount();
    {
        // The inner block ends the screen's life before the counts are compared again.
        LOADING_SCREEN screen;
        screen.Load(&m_strings);
        EXPECT_EQ(m_render.TextureCount(), before + 4) << "two splashes, background and font page";
    }
    EXPECT_EQ(m_render.TextureCount(), before);
    for (const char* name : {"back.png", "page.png", "glyphs.xml"}) {
        const KOV::KC_RESOURCE* resource = m_repository.GetResource(name);
        ASSERT_NE(resource, nullptr) << name;
        // The repository still knows the name after the last user has gone, but holds no loaded
        // data for it.
        EXPECT_EQ(resource->m_use_count, 0) << name;
        EXPECT_EQ(resource->m_kind, KOV::RESOURCE_NONE) << name << " purged";
    }
}

TEST_F(LoadingScreenTest, WithoutItsFileOrTextsTheScreenIsTheDefaultBackgroundAlone) {
    // No layout exists here, and the loop tries both a text table without a fitting layout and no
    // table at all.
    Mount("");
    for (KOV::KC_LOCALIZATION_TABLE* strings :
         {&m_strings, static_cast<KOV::KC_LOCALIZATION_TABLE*>(nullptr)}) {
        LOADING_SCREEN screen;
        screen.Load(strings);
        EXPECT_TRUE(screen.m_splashes.empty());
        EXPECT_FLOAT_EQ(screen.m_time_per_splash, 0);
        EXPECT_EQ(screen.m_font, nullptr);
        EXPECT_EQ(screen.m_background->m_texture, m_render.GetDefaultTexture());
        auto quads = DrawnQuads(screen);
        EXPECT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[Of(screen.m_background)], 1);
    }
}

// The generated data set: no splashes, the loading font named by its text key.
TEST_F(TitleTest, TheDataSetsLoadingScreenPrintsThePercentageInItsFont) {
    LOADING_SCREEN screen;
    screen.Load(Manager().m_strings);
    EXPECT_TRUE(screen.m_splashes.empty());
    EXPECT_GT(screen.m_time_per_splash, 0);
    ASSERT_NE(screen.m_font, nullptr);
    g_load_step = 90;
    const int drawn = QuadsDrawn(screen.m_font->m_page->m_texture, [&] { screen.Draw(); });
    g_load_step = 0;
    const int glyphs = DrawableGlyphs(*screen.m_font, L"90%");
    EXPECT_EQ(glyphs, 3);
    // Not an exact match, because anything else drawn from the same texture is counted too.
    EXPECT_GE(drawn, glyphs);
}

}  // namespace
}  // namespace kov_test
