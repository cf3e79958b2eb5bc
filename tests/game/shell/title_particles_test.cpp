// The screen particle groups over particles.xml files of our own: each group loads afresh, moves
// every emitter's area to its entry's point, emits its first particle at once, skips entries
// without a description, and draws every live system.
#include "game/shell/shell_fixture.h"

#include <kov/particles.h>
#include <kov/timer.h>

#include <cmath>
#include <memory>
#include <string>

using kov_test::ShellEngineTest;

namespace {

// Builds one emitter description, with `attributes` spliced into the opening tag so each caller
// picks its area, gravity or maximum. Velocity is zero, and with gravity "0 0" added a particle
// stays where it was born, which lets a test judge the emission area from particle positions.
std::string Description(const std::string& attributes) {
    return "<particles texture=\"dot.png\" frequency=\"100\" " + attributes +
           "><lifetime>50</lifetime><velocity>0 0</velocity></particles>";
}

// Two groups: a rectangle, a circle, an emitter that may emit nothing and a missing description.
const char* kGroups =
    "<?xml version=\"1.0\"?>\n"
    "<TITLE_PARTICLES>\n"
    "  <emitter file=\"rect.xml\" x=\"512\" y=\"384\"/>\n"
    "  <emitter file=\"circle.xml\" x=\"100\" y=\"200\"/>\n"
    "  <emitter file=\"nothing_here.xml\" x=\"5\" y=\"5\"/>\n"
    "  <emitter file=\"none.xml\"/>\n"
    "</TITLE_PARTICLES>\n"
    "<END_COMICS_PARTICLES>\n"
    "  <firework file=\"circle.xml\" x=\"300\" y=\"250\"/>\n"
    "</END_COMICS_PARTICLES>\n";

// Starts the engine over an empty Resources folder, makes the manager, then writes the particle
// files and mounts them. Loading is left to each test, so the groups start out unloaded.
class TitleParticlesTest : public ShellEngineTest {
protected:
    void SetUp() override {
        ShellEngineTest::SetUp();
        StartOwnData({});
        // Made while Resources is still empty. The WriteOwnData call that follows deletes the
        // repository and mounts a new one, so no particle group may be loaded before it.
        m_manager = std::make_unique<MAHJONG_GAME_MANAGER>();
        // Mounted after the manager has found its paths.
        WriteOwnData({{"particles.xml", kGroups},
                      {"rect.xml", Description("area=\"200 100\" gravity=\"0 0\"")},
                      {"circle.xml", Description("area=\"30\" gravity=\"0 0\"")},
                      {"none.xml", Description("maxCount=\"0\"")}});
        KOV::SetFrameStep(0.01f);
    }

    // Being a member of the derived class, the manager is destroyed before the platform and the
    // temporary folder of the base fixture.
    std::unique_ptr<MAHJONG_GAME_MANAGER> m_manager;
};

}  // namespace

TEST_F(TitleParticlesTest, EachEmitterEmitsAtOnceWithinItsAreaMovedToItsEntry) {
    MAHJONG_GAME_MANAGER& manager = *m_manager;
    manager.LoadTitleParticles();
    // Four entries are listed and nothing_here.xml does not exist, leaving rect, circle and none
    // at indices 0 to 2. An ASSERT, because the lines below index the vector.
    ASSERT_EQ(manager.m_title_particles.size(), 3u) << "the entry without a description is skipped";
    KC_PARTICLE_SYSTEM_EX& rect = *manager.m_title_particles[0];
    KC_PARTICLE_SYSTEM_EX& circle = *manager.m_title_particles[1];
    // No update has run yet, so this particle can only come from loading.
    EXPECT_EQ(rect.m_count, 1);
    EXPECT_EQ(circle.m_count, 1);
    EXPECT_EQ(manager.m_title_particles[2]->m_count, 0) << "a maximum of 0 allows no particle";
    // An area of two numbers is a rectangle and leaves the radius at 0.
    EXPECT_EQ(rect.m_area_radius, 0);

    // 300 updates of 0.01 add up to 3 seconds of frame time, enough for many births to sample the
    // area.
    for (int i = 0; i < 300; ++i) manager.UpdateTitleParticles();
    EXPECT_GT(rect.m_count, 20);
    // The 200 by 100 area is centred on the entry's point (512, 384): x runs from 512 - 100 = 412
    // to 612 and y from 384 - 50 = 334 to 434, upper ends excluded.
    for (const KOV::KC_PARTICLE* p = rect.m_live; p != nullptr; p = p->next) {
        EXPECT_GE(p->x, 412);
        EXPECT_LT(p->x, 612);
        EXPECT_GE(p->y, 334);
        EXPECT_LT(p->y, 434);
    }
    // The circle has radius 30 around (100, 200); the extra 0.01 absorbs float rounding.
    for (const KOV::KC_PARTICLE* p = circle.m_live; p != nullptr; p = p->next) {
        EXPECT_LE(std::hypot(p->x - 100, p->y - 200), 30.01f);
    }
}

TEST_F(TitleParticlesTest, LoadingAGroupAgainReplacesItsSystemsAndLeavesTheOtherGroupAlone) {
    MAHJONG_GAME_MANAGER& manager = *m_manager;
    manager.LoadTitleParticles();
    manager.LoadEndComicParticles();
    ASSERT_EQ(manager.m_end_comics_particles.size(), 1u) << "the emitter's element name is not tested";
    // Steps the old system so that it can differ from a newly loaded one before the group is
    // loaded again.
    manager.UpdateEndComicParticles();
    manager.LoadEndComicParticles();
    manager.LoadTitleParticles();
    EXPECT_EQ(manager.m_title_particles.size(), 3u);
    ASSERT_EQ(manager.m_end_comics_particles.size(), 1u);
    EXPECT_EQ(manager.m_end_comics_particles[0]->m_count, 1) << "a fresh system, not the stepped one";
    // Exactly the entry's x, so the second load did not shift the area a second time.
    EXPECT_EQ(manager.m_end_comics_particles[0]->m_area_x0, 300);
}

TEST_F(TitleParticlesTest, DrawingHandsEveryLiveSystemToTheRendererAsPoints) {
    MAHJONG_GAME_MANAGER& manager = *m_manager;
    manager.LoadTitleParticles();
    ASSERT_EQ(KOV::g_render->BeginFrame(), 1);
    manager.DrawTitleParticles();
    KOV::g_render->EndFrame();
    // One call per system with particles: rect and circle hold one each from loading, and the
    // system with a maximum of 0 holds none.
    EXPECT_EQ(m_device->Count(KOV::KC_DEVICE_CALL::DRAW_POINTS), 2u) << "the empty system draws nothing";
}

TEST_F(ShellEngineTest, WithoutParticlesXmlOrItsGroupBothGroupsStayEmpty) {
    StartOwnData({{"circle.xml", Description("area=\"30\"")}});
    MAHJONG_GAME_MANAGER manager;
    manager.LoadTitleParticles();
    EXPECT_TRUE(manager.m_title_particles.empty());
    // circle.xml is still on disk from the first call, so only the group file is added. Its entry
    // has no x or y and an arbitrary element name, and it still loads.
    WriteOwnData({{"particles.xml", "<TITLE_PARTICLES><e file=\"circle.xml\"/></TITLE_PARTICLES>"}});
    manager.LoadTitleParticles();
    manager.LoadEndComicParticles();
    EXPECT_EQ(manager.m_title_particles.size(), 1u);
    EXPECT_TRUE(manager.m_end_comics_particles.empty());
}
