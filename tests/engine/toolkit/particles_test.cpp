/*
 * Checks particle systems from emission through ageing and movement to drawing, and the reading of
 * their XML descriptions. Update advances a system by the fixture's frame step; Emit can also be
 * called directly to get a particle without waiting. The fixture swaps the global random
 * generators for its own, which makes the starting positions repeatable. The file-based tests add
 * a temporary folder and a repository to follow texture loading and reference counts.
 */
#include <kov/engine.h>
#include <kov/particles.h>
#include <kov/random.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <cmath>

#include "engine/files_fixture.h"
#include "engine/toolkit/toolkit_fixture.h"

using namespace KOV;

namespace {

// Counts births so a test can tell when an emission happened.
class COUNTING_SYSTEM : public KC_PARTICLE_SYSTEM_EX {
public:
    using KC_PARTICLE_SYSTEM_EX::KC_PARTICLE_SYSTEM_EX;
    // Births are counted apart from m_count, which falls again when particles die. The base call
    // comes first and does the real setup, so counting changes nothing in the system's behaviour.
    void InitParticle(KC_PARTICLE* p) override {
        KC_PARTICLE_SYSTEM_EX::InitParticle(p);
        ++m_births;
    }
    int m_births = 0;
};

class ParticlesTest : public kov_test::ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        m_saved_random = g_random;
        m_saved_particle_random = g_particle_random;
        g_random = &m_random;
        g_particle_random = &m_random;  // the particles share the sequence, as in the game
    }
    void TearDown() override {
        // The globals must stop pointing at m_random before the fixture that holds it is
        // destroyed.
        g_random = m_saved_random;
        g_particle_random = m_saved_particle_random;
        ToolkitFixture::TearDown();
    }
    // A system switched on, with its first particle emitted at once.
    static void Start(KC_PARTICLE_SYSTEM& s) {
        s.m_active = 1;
        // A full timer makes a particle due now, whatever the period is.
        s.m_timer = s.m_period;
        s.Emit();
    }
    // Walks the list itself, so that a test can compare the result with the m_count the system
    // keeps.
    static int Live(const KC_PARTICLE_SYSTEM& s) {
        int n = 0;
        for (const KC_PARTICLE* p = s.m_live; p != nullptr; p = p->next) ++n;
        return n;
    }

    KC_RANDOM m_random;
    KC_RANDOM* m_saved_random = nullptr;
    KC_RANDOM* m_saved_particle_random = nullptr;
};

TEST_F(ParticlesTest, EmitsOncePerPeriodNeverTwiceInAnUpdate) {
    SetFrameStep(1.0f / 128);
    COUNTING_SYSTEM s(Texture(8, 8));
    s.m_frequency = 10;
    s.m_period = 0.1f;
    s.m_active = 1;
    std::vector<int> births_at;
    for (int update = 1; update <= 60; ++update) {
        const int before = s.m_births;
        s.Update();
        ASSERT_LE(s.m_births - before, 1);
        if (s.m_births != before) births_at.push_back(update);
    }
    // Twelve steps make 0.09375 s, still short of the period; the thirteenth makes about 0.1016 s.
    EXPECT_EQ(births_at, (std::vector<int>{13, 26, 39, 52}));  // 13 / 128 is the first step past 0.1 s
    EXPECT_EQ(s.m_count, 4);
    EXPECT_EQ(Live(s), 4);
}

TEST_F(ParticlesTest, MaximumCountHoldsBackEmissionUntilOneDies) {
    SetFrameStep(1.0f / 64);
    COUNTING_SYSTEM s(Texture(8, 8));
    s.m_max_count = 5;
    // The period equals one step, so the emission is held back by the maximum and not by the
    // timer.
    s.m_period = 1.0f / 64;
    s.m_template.lifetime = 0.25f;  // life falls by 1/16 a step: below 0 after 17 steps
    s.m_active = 1;
    for (int update = 1; update <= 40; ++update) {
        s.Update();
        EXPECT_LE(s.m_count, 5);
        // None of the first five has been removed by now, so no place is free; the updates up to
        // 40 then bring further births.
        if (update == 17) {
            EXPECT_EQ(s.m_births, 5) << "the sixth waits";
        }
    }
    EXPECT_GT(s.m_births, 5);
    EXPECT_EQ(s.m_count, Live(s));
}

TEST_F(ParticlesTest, ColourRunsThroughMiddleToEndThenTheParticleGoes) {
    SetFrameStep(0.25f);
    KC_PARTICLE_SYSTEM s(Texture(8, 8));
    Start(s);
    // Switching the system off stops new births, while the living particle goes on ageing under
    // Update.
    s.m_active = 0;
    ASSERT_EQ(s.m_count, 1);
    EXPECT_EQ(s.m_live->color, 0xFFFFFFFFu);
    // The lifetime is 2 s, so life falls by 0.25 / 2 = 0.125 an update: four updates take it from
    // 1 to 0.5, eight to 0.
    for (int i = 0; i < 4; ++i) s.Update();
    EXPECT_EQ(s.m_live->color, 0xFF00FF00u);  // life 0.5 at 1 s: the middle colour
    for (int i = 0; i < 4; ++i) s.Update();
    EXPECT_EQ(s.m_live->color, 0x88FFF700u);  // life 0 at 2 s: the end colour
    // The ninth update takes life to -0.125 but leaves the particle in the list; the tenth removes
    // it.
    s.Update();
    EXPECT_EQ(s.m_count, 1);  // life below 0 now; drawn once more
    s.Update();
    EXPECT_EQ(s.m_count, 0);
    EXPECT_EQ(s.m_live, nullptr);
    EXPECT_EQ(s.m_dead, nullptr);
}

TEST_F(ParticlesTest, LifetimeOfZeroOrLessKillsAtOnce) {
    SetFrameStep(0.25f);
    for (f32 lifetime : {0.0f, -1.0f}) {
        KC_PARTICLE_SYSTEM s(Texture(8, 8));
        s.m_template.lifetime = lifetime;
        for (int i = 0; i < 3; ++i) Start(s);  // neighbours dying in one walk
        s.m_active = 0;
        ASSERT_EQ(s.m_count, 3);
        // One update is enough here, without the extra pass an ordinary particle gets. The count
        // has to follow all three removals.
        s.Update();
        EXPECT_EQ(s.m_live, nullptr);
        EXPECT_EQ(s.m_count, 0) << lifetime;
    }
}

TEST_F(ParticlesTest, GravityAcceleratesBeforeTheMove) {
    SetFrameStep(0.5f);
    KC_PARTICLE_SYSTEM s(Texture(8, 8));
    s.SetCircleArea(100, 100, 0);
    Start(s);
    s.m_active = 0;
    s.Update();
    // Gravity adds 70 in half a second, so vy is 220 and the move is 220 x 0.5 = 110. Moving first
    // would give 75 and end at 175.
    EXPECT_FLOAT_EQ(s.m_live->vy, 150 + 70);
    EXPECT_FLOAT_EQ(s.m_live->y, 100 + 110);
}

TEST_F(ParticlesTest, FirstParticleLandsWhereTheRandomStateSays) {
    KC_PARTICLE_SYSTEM rect(Texture(8, 8));
    rect.SetRectArea(612, 409, 412, 359);  // corners the wrong way round are put right
    Start(rect);
    // Exact values tie the test to the generator's sequence and to the order in which numbers are
    // drawn from it; an extra draw before these would change them.
    EXPECT_EQ(rect.m_live->x, 435.0f);
    EXPECT_EQ(rect.m_live->y, 371.0f);

    // Sets the state again so that the circle does not depend on how many numbers the rectangle
    // used up.
    m_random.state = 0;
    KC_PARTICLE_SYSTEM circle(Texture(8, 8));
    circle.SetCircleArea(512, 384, 100);
    Start(circle);
    // The offset is about (-4.2, 23.2), some 23.6 from the centre and so within the radius of 100.
    EXPECT_NEAR(circle.m_live->x, 507.785f, 1e-2);
    EXPECT_NEAR(circle.m_live->y, 407.226f, 1e-2);
}

TEST_F(ParticlesTest, SpreadTurnsTheBaseVelocityWithinHalfTheAngleEitherSide) {
    KC_PARTICLE_SYSTEM straight(Texture(8, 8));
    Start(straight);
    EXPECT_FLOAT_EQ(straight.m_live->vx, 0);
    EXPECT_FLOAT_EQ(straight.m_live->vy, 150);

    KC_PARTICLE_SYSTEM spread(Texture(8, 8));
    spread.m_spread = 1.0f;
    // Above the 200 emissions below, so that the maximum never blocks one.
    spread.m_max_count = 1000;
    spread.m_active = 1;
    for (int i = 0; i < 200; ++i) {
        spread.m_timer = spread.m_period;
        spread.Emit();
        // Measures the turn away from the base velocity (0, 150): a turn by a gives (-150 sin a,
        // 150 cos a), hence the minus sign. Reading the head of the live list relies on new
        // particles being put in front.
        const f32 angle = std::atan2(-spread.m_live->vx, spread.m_live->vy);
        ASSERT_LE(std::fabs(angle), 0.5f + 1e-4f);
        ASSERT_NEAR(std::hypot(spread.m_live->vx, spread.m_live->vy), 150, 1e-3);
    }
}

TEST_F(ParticlesTest, TheSecondCornersXAloneDecidesBetweenRectangleAndCircle) {
    struct Case {
        const char* name;
        f32 x0, y0, x1, y1, radius;
        bool rectangle;
    };
    // The third case has y1 = 90 but x1 = 0 and still counts as a circle around (-40, 10).
    const Case cases[] = {
        {"both corners set", 412, 334, 612, 434, 0, true},
        {"second corner on the top edge", 100, -60, 300, 0, 0, true},
        {"second corner on the left edge", -40, 10, 0, 90, 0, false},
        {"no second corner", 50, 70, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KC_PARTICLE_SYSTEM s(Texture(8, 8));
        // The fields are set directly, since SetRectArea and SetCircleArea would choose the shape
        // themselves.
        s.m_area_x0 = c.x0;
        s.m_area_y0 = c.y0;
        s.m_area_x1 = c.x1;
        s.m_area_y1 = c.y1;
        s.m_area_radius = c.radius;
        // With a period of 0 a particle is due at every Emit, without touching the timer.
        s.m_period = 0;
        s.m_active = 1;
        for (int i = 0; i < 20; ++i) s.Emit();
        bool all_at_corner = true;
        for (const KC_PARTICLE* p = s.m_live; p != nullptr; p = p->next) {
            if (c.rectangle) {
                EXPECT_GE(p->x, c.x0);
                EXPECT_LT(p->x, c.x1);
                EXPECT_GE(p->y, c.y0);
                EXPECT_LT(p->y, c.y1);
            }
            all_at_corner = all_at_corner && p->x == c.x0 && p->y == c.y0;
        }
        // A circle of radius 0 sends every particle from its centre, the first corner.
        EXPECT_EQ(all_at_corner, !c.rectangle);
    }
}

TEST_F(ParticlesTest, AreaMovesKeepingItsShape) {
    KC_PARTICLE_SYSTEM s(Texture(8, 8));
    s.SetRectArea(412, 334, 612, 434);
    s.m_area_radius = 9;
    // The 200 x 100 rectangle is centred anew on (100, 50), so x runs from 0 and y up to 100. The
    // stray radius of 9 is cleared, whereas the circle below keeps its 30.
    s.MoveAreaTo(100, 50);
    EXPECT_EQ(s.m_area_x0, 0.0f);
    EXPECT_EQ(s.m_area_y1, 100.0f);
    EXPECT_EQ(s.m_area_radius, 0.0f);
    s.SetCircleArea(0, 0, 30);
    s.MoveAreaTo(100, 50);
    EXPECT_FALSE(s.IsRectArea());
    EXPECT_EQ(s.m_area_x0, 100.0f);
    EXPECT_EQ(s.m_area_radius, 30.0f);
}

TEST_F(ParticlesTest, ExSystemGrowsAndTurnsItsParticles) {
    SetFrameStep(0.5f);
    KC_PARTICLE_SYSTEM_EX s(Texture(8, 8));
    // Without gravity and with motion along x alone, the radial part shows up in vx and the
    // tangential part in vy.
    s.m_gravity_y = 0;
    s.m_velocity_y = 0;
    s.m_velocity_x = 10;
    s.m_radial = 4;
    s.m_tangent = 2;
    Start(s);
    s.m_active = 0;
    EXPECT_EQ(s.m_live->size, 4.0f);
    s.Update();
    // The size grows by 16 over the 2 s lifetime, so half a second adds 4 and gives 8.
    EXPECT_FLOAT_EQ(s.m_live->size, 4 + 16 * 0.5f / 2);
    EXPECT_FLOAT_EQ(s.m_live->vx, 10 + 4 * 0.5f);  // along the motion
    EXPECT_FLOAT_EQ(s.m_live->vy, 2 * 0.5f);       // a quarter turn from it
}

TEST_F(ParticlesTest, DrawsItsPointsWithoutTheLastSpritesTransform) {
    KC_SPRITE sprite(Texture(4, 4));
    sprite.SetPosition(300, 300);
    KC_PARTICLE_SYSTEM s(Texture(8, 8));
    s.SetCircleArea(20, 30, 0);
    Start(s);
    sprite.Draw();
    s.Draw();
    // Draws are held back until sent, so the device has to receive them before its calls are read.
    SendHeldDraws(m_render);
    const auto points = m_device->Calls(KC_DEVICE_CALL::DRAW_POINTS);
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(points[0]->m_points.size(), 1u);
    // The sprite stood at (300, 300); had its transform stayed in force, the point would not be
    // drawn at its own (20, 30).
    EXPECT_EQ(points[0]->m_points[0].x, 20.0f);
    EXPECT_EQ(points[0]->m_points[0].y, 30.0f);
    EXPECT_EQ(points[0]->m_points[0].size, 8.0f);  // the texture height
    EXPECT_EQ(m_device->Count(KC_DEVICE_CALL::DRAW_INDEXED), 1u) << "the sprite went first";
}

// A description read from a real file through the repository.
class ParticleFileTest : public ParticlesTest {
protected:
    void SetUp() override {
        ParticlesTest::SetUp();
        // Width and height differ so that a mix-up of the two would show in the tests.
        const std::vector<std::byte> bytes = MakeFakeImage(16, 32);
        m_temp.Write("spark.png", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        m_saved_repository = g_repository;
        g_repository = &m_repository;
        // The file has to be written before this, and g_repository set, because the descriptions
        // name their texture by its file name.
        ASSERT_EQ(m_repository.Load("", nullptr), 1);
    }
    void TearDown() override {
        g_repository = m_saved_repository;
        ParticlesTest::TearDown();
    }
    int UseCount() { return m_repository.GetResource("spark.png")->m_use_count; }

    kov_test::TempFolder m_temp;
    // Declaration order matters: the file system is made from the folder and the repository from
    // the file system.
    KC_FILE_SYSTEM m_files = m_temp.Files();
    KC_REPOSITORY m_repository{&m_files};
    KC_REPOSITORY* m_saved_repository = nullptr;
};

TEST_F(ParticleFileTest, ReadsEveryFieldOfADescription) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<particles texture="spark.png" multiply="false" maxCount="12"
        spreadAngle="0.5" frequency="4" gravity="3 -9" area="200 50">
      <lifetime>1.5</lifetime><velocity>5 -60</velocity><tangent>2</tangent><radial>-1</radial>
      <startSize>6</startSize><endSize>1</endSize>
      <startColor>0xFF336699</startColor><averColor>0x80FFFFFF</averColor><endColor>0x00000000</endColor>
    </particles>)"));
    KC_PARTICLE_SYSTEM_EX s;
    s.Load(doc.child("particles"));
    EXPECT_EQ(s.m_texture->m_width, 16u);
    EXPECT_EQ(s.m_texture_height, 32);
    EXPECT_EQ(s.m_render_state.m_flags & 0x4u, 0u);
    EXPECT_EQ(s.m_max_count, 12);
    EXPECT_FLOAT_EQ(s.m_spread, 0.5f);
    // Frequency 4 means four particles a second, hence a period of 0.25 s.
    EXPECT_FLOAT_EQ(s.m_period, 0.25f);
    EXPECT_EQ(s.m_gravity_y, -9.0f);
    // The area 200 x 50 is laid around (512, 384): x from 412 to 612, y from 359 to 409.
    EXPECT_EQ(s.m_area_x0, 412.0f);
    EXPECT_EQ(s.m_area_y0, 359.0f);
    EXPECT_EQ(s.m_area_x1, 612.0f);
    EXPECT_EQ(s.m_area_y1, 409.0f);
    EXPECT_FLOAT_EQ(s.m_template.lifetime, 1.5f);
    EXPECT_EQ(s.m_velocity_y, -60.0f);
    EXPECT_EQ(s.m_radial, -1.0f);
    EXPECT_EQ(s.m_start_size, 6.0f);
    // The colour text is read as alpha, red, green, blue, two hex digits each, so 0xFF336699 has
    // green 0x66.
    EXPECT_FLOAT_EQ(s.m_start_color.g, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(s.m_middle_color.a, 0x80 / 255.0f);
    EXPECT_EQ(s.m_end_color.r, 0.0f);

    pugi::xml_document circle;
    ASSERT_TRUE(circle.load_string(R"(<particles texture="spark.png" multiply="yes" area="100"/>)"));
    // Loads into the same system on purpose: the single number in area makes a circle of radius
    // 100, and the former rectangle must not survive.
    s.Load(circle.child("particles"));
    EXPECT_NE(s.m_render_state.m_flags & 0x4u, 0u);
    EXPECT_FALSE(s.IsRectArea());
    EXPECT_EQ(s.m_area_radius, 100.0f);
    EXPECT_EQ(s.m_area_x0, 512.0f);
    EXPECT_EQ(UseCount(), 1) << "a second Load gives the first reference back";
}

TEST_F(ParticleFileTest, DescriptionWithoutTextureChangesNothing) {
    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_string(R"(<particles maxCount="3" frequency="50"><lifetime>9</lifetime></particles>)"));
    KC_PARTICLE_SYSTEM_EX s;
    s.Load(doc.child("particles"));
    // Values from the description are dropped along with the missing texture: its frequency of 50
    // would have made the period 0.02, but 1 remains.
    EXPECT_EQ(s.m_max_count, 8096);
    EXPECT_EQ(s.m_period, 1.0f);
    EXPECT_EQ(s.m_template.lifetime, 2.0f);
    EXPECT_EQ(s.m_texture, m_render.GetDefaultTexture());
}

TEST_F(ParticleFileTest, DestroyingTheSystemGivesItsTextureReferenceBack) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<particles texture="spark.png"/>)"));
    KC_PARTICLE_SYSTEM* s = new KC_PARTICLE_SYSTEM_EX();
    static_cast<KC_PARTICLE_SYSTEM_EX*>(s)->Load(doc.child("particles"));
    // Gives the system a living particle, so that destruction is tested with a list that is not
    // empty.
    Start(*s);
    EXPECT_EQ(UseCount(), 1);
    delete s;  // through the base: the destructor is virtual
    EXPECT_EQ(UseCount(), 0);
}

}  // namespace
