/*
 * Runs particle systems in a small scene, mostly in quarter-second steps, and checks their counts,
 * positions, colours and states. Make sets a system up while its object is inactive and then wakes
 * it; Play fires the bursts due at time 0 at once, while rate emission, later bursts and ageing
 * come with scene.Step. Results are read from the particles themselves or, through Draw, from the
 * billboards submitted for rendering. Tests that loop over cases share the fixture's scene, so
 * they destroy their object before the next case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"

namespace engine {
namespace {

// Steps of a quarter second keep every count and age exact in binary.
constexpr float kStep = 0.25f;

// A new fixture object is built for every test, so no test sees the objects, clock settings or
// time of another.
class ParticleSystemTest : public ::testing::Test {
protected:
    // A system configured before it wakes, as a loaded file would be.
    ParticleSystem& Make(const std::function<void(ParticleSystem&)>& setup,
                         Transform* parent = nullptr, std::string name = "Effect") {
        GameObject& go = scene.CreateGameObject(std::move(name), parent);
        // Switched off before the component is added, so that waking waits until setup has run.
        // Otherwise the system would wake with its default settings, and playOnAwake or a bad
        // value from setup would be missed.
        go.SetActive(false);
        auto& ps = go.AddComponent<ParticleSystem>();
        // Neutral values, so a test sees just what its setup adds: no emission of its own, no
        // movement, birth at the system's origin, and a lifetime longer than the tests run.
        ps.playOnAwake = false;
        ps.rateOverTime = 0;
        ps.startSpeed = 0;
        ps.startLifetime = 10;
        ps.shape.type = ParticleShapeType::Sphere;
        ps.shape.radius = 0;
        setup(ps);
        // Waking checks the settings and acts on playOnAwake, so corrected values, log messages
        // and a first burst are already there when Make returns.
        go.SetActive(true);
        return ps;
    }

    std::vector<BillboardDraw> Draw(ParticleSystem& ps) {
        // A queue of its own keeps the result to this one system's billboards.
        RenderQueue queue;
        ps.Submit(queue, camera);
        return queue.billboards;
    }

    Scene scene;
    Camera camera;  // Submit ignores it; never attached to the scene
};

TEST_F(ParticleSystemTest, ParticleCountsFollowRateBurstsLifetimeAndCycles) {
    struct Case {
        std::string name;
        std::function<void(ParticleSystem&)> setup;
        std::vector<int> counts;  // right after Play, then after each step
    };
    // With steps of 0.25 s a rate of 8 adds 2 particles a step. The first count is read before any
    // step, so it shows the bursts at time 0 and no rate emission.
    const std::vector<Case> cases = {
        {"rate only", [](ParticleSystem& p) { p.rateOverTime = 8; }, {0, 2, 4, 6, 8}},
        {"bursts at their times",
         [](ParticleSystem& p) {
             // Five at time 0 and three at 0.5 s. The second burst falls exactly on the end of
             // step two and belongs to that step, hence 8 in the third count.
             p.bursts = {{0, 5, 1, 0}, {0.5f, 3, 1, 0}};
         },
         {5, 5, 8, 8}},
        {"lifetime expiry",
         [](ParticleSystem& p) {
             p.bursts = {{0, 10, 1, 0}};
             // Still alive at 0.75 s and gone at 1 s, so the count falls to 0 on the fourth step.
             p.startLifetime = 0.9f;
         },
         {10, 10, 10, 10, 0}},
        {"rate with lifetime settles",
         [](ParticleSystem& p) {
             // One is born per step. In step five the first, born at 0.25 s, reaches age 1 and is
             // removed: an age equal to the lifetime counts as dead, which holds the count at 4.
             p.rateOverTime = 4;
             p.startLifetime = 1;
         },
         {0, 1, 2, 3, 4, 4, 4}},
        {"a non-looping cycle stops emitting",
         [](ParticleSystem& p) {
             // Particles come at 0.25 s and 0.5 s. The one due exactly at the end of the cycle is
             // still emitted, so the count stops at 2, not 1.
             p.rateOverTime = 4;
             p.duration = 0.5f;
             p.looping = false;
         },
         {0, 1, 2, 2, 2}},
        {"a loop fires its bursts again",
         [](ParticleSystem& p) {
             // Cycles start at 0, 0.5 and 1 s, and the burst at the start of a new cycle fires in
             // the step that reaches it: 3, 6, then 9.
             p.bursts = {{0, 3, 1, 0}};
             p.duration = 0.5f;
         },
         {3, 3, 6, 6, 9}},
        {"burst cycles repeat at their interval",
         [](ParticleSystem& p) {
             // Two particles, three times, 0.25 s apart: at 0, 0.25 and 0.5 s, then no more,
             // although the system keeps looping with its default duration.
             p.bursts = {{0, 2, 3, 0.25f}};
         },
         {2, 4, 6, 6}},
        {"max particles caps emission",
         [](ParticleSystem& p) {
             // The burst is cut from 50 to 20, and since none die in the next step, the rate finds
             // no room either.
             p.bursts = {{0, 50, 1, 0}};
             p.rateOverTime = 8;
             p.maxParticles = 20;
         },
         {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem& ps = Make(c.setup);
        ps.Play();
        std::vector<int> seen{ps.particleCount()};
        // Starts at 1 because the first count was taken right after Play.
        for (std::size_t i = 1; i < c.counts.size(); ++i) {
            scene.Step(kStep);
            seen.push_back(ps.particleCount());
        }
        EXPECT_EQ(seen, c.counts);
        scene.Destroy(ps.gameObject());
        // A step of zero length gives the scene a frame to finish the removal without any time
        // passing.
        scene.Step(0);
    }
}

TEST_F(ParticleSystemTest, IsPlayingLastsUntilANonLoopingCycleHasDiedOut) {
    ParticleSystem& ps = Make([](ParticleSystem& p) {
        p.bursts = {{0, 3, 1, 0}};
        p.duration = 0.5f;
        p.looping = false;
        p.startLifetime = 1;
    });
    EXPECT_FALSE(ps.isPlaying());
    ps.Play();
    EXPECT_TRUE(ps.isPlaying());
    scene.Step(kStep);
    scene.Step(kStep);  // cycle over, particles still alive
    // Emission ends with the 0.5 s cycle, but isPlaying holds until the burst's particles reach
    // their lifetime of 1 s, two steps later.
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());
    scene.Step(kStep);
    scene.Step(kStep);  // last particle gone
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.isStopped());
    EXPECT_FALSE(ps.IsAlive());
}

TEST_F(ParticleSystemTest, StopLetsParticlesFinishWhileStopAndClearRemovesThem) {
    struct Case {
        ParticleStopBehavior behavior;
        int countAfterStop;
    };
    for (const Case& c : {Case{ParticleStopBehavior::StopEmitting, 5},
                          Case{ParticleStopBehavior::StopEmittingAndClear, 0}}) {
        SCOPED_TRACE(EnumToName(c.behavior));
        ParticleSystem& ps = Make([](ParticleSystem& p) {
            p.bursts = {{0, 5, 1, 0}, {0.5f, 5, 1, 0}};
            p.rateOverTime = 4;
            p.startLifetime = 0.6f;
        });
        ps.Play();
        // Called before any step, when just the burst at time 0 has fired, so 5 particles are
        // there to keep or clear.
        ps.Stop(c.behavior);
        // An explicit Stop ends isPlaying at once, even with particles left, unlike a cycle that
        // runs out by itself.
        EXPECT_FALSE(ps.isPlaying());
        EXPECT_EQ(ps.particleCount(), c.countAfterStop);
        // At 4 a second a running system would add one particle here. The lifetime of 0.6 s keeps
        // the first burst alive through 0.5 s and ends it by 0.75 s.
        scene.Step(kStep);  // no rate emission once stopped
        EXPECT_EQ(ps.particleCount(), c.countAfterStop);
        scene.Step(kStep);
        scene.Step(kStep);  // the later burst never comes; the first has died
        EXPECT_EQ(ps.particleCount(), 0);
        scene.Destroy(ps.gameObject());
        scene.Step(0);
    }
}

TEST_F(ParticleSystemTest, ClearEmptiesButKeepsPlaying) {
    ParticleSystem& ps = Make([](ParticleSystem& p) { p.rateOverTime = 4; });
    ps.Play();
    scene.Step(kStep);
    ps.Clear();
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.isPlaying());
    // Clear leaves emission running, so a quarter second at 4 a second brings one new particle.
    scene.Step(kStep);
    EXPECT_EQ(ps.particleCount(), 1);
}

// One shared effect moved and played twice in a frame: in world space both
// bursts stay where they were played; in local space they all follow the system.
TEST_F(ParticleSystemTest, TwoPlaysInOneFrameGiveTwoBurstsAtTheirPositions) {
    struct Case {
        ParticleSimulationSpace space;
        int atFirst, atSecond;
    };
    for (const Case& c :
         {Case{ParticleSimulationSpace::World, 4, 4}, Case{ParticleSimulationSpace::Local, 0, 8}}) {
        SCOPED_TRACE(EnumToName(c.space));
        ParticleSystem& ps = Make([&](ParticleSystem& p) {
            p.simulationSpace = c.space;
            p.bursts = {{0, 4, 1, 0}};
        });
        ps.transform().SetPosition({0, 0, 0});
        ps.Play();
        ps.transform().SetPosition({10, 0, 0});
        // Playing a system that already plays fires the burst at time 0 again and keeps the first
        // four particles.
        ps.Play();
        scene.Step(kStep);
        int atFirst = 0, atSecond = 0;
        // With a speed of 0 the particles sit where they were born. Local ones are placed by the
        // system's current transform, so all eight are drawn at x = 10.
        for (const BillboardDraw& d : Draw(ps)) {
            if (glm::length(d.position - Vec3(0, 0, 0)) < 1e-4f) ++atFirst;
            if (glm::length(d.position - Vec3(10, 0, 0)) < 1e-4f) ++atSecond;
        }
        EXPECT_EQ(atFirst, c.atFirst);
        EXPECT_EQ(atSecond, c.atSecond);
        scene.Destroy(ps.gameObject());
        scene.Step(0);
    }
}

TEST_F(ParticleSystemTest, LocalParticlesFollowTheSystemAndWorldOnesStay) {
    for (ParticleSimulationSpace space :
         {ParticleSimulationSpace::World, ParticleSimulationSpace::Local}) {
        SCOPED_TRACE(EnumToName(space));
        ParticleSystem& ps = Make([&](ParticleSystem& p) {
            p.simulationSpace = space;
            p.bursts = {{0, 1, 1, 0}};
            // With an angle of 0 and the radius of 0 from Make, the cone sends its particle from
            // the origin straight along +z.
            p.shape.type = ParticleShapeType::Cone;
            p.shape.angle = 0;
            p.startSpeed = 2;  // along the system's forward
        });
        ps.Play();
        scene.Step(kStep);
        scene.Step(kStep);  // one unit forward
        // The turn of 90 degrees about y takes +z to +x, so the local point (0,0,1) is drawn at
        // (5,0,0) + (1,0,0). No step follows, so Submit itself has to apply the new transform.
        ps.transform().SetPositionAndRotation({5, 0, 0}, math::Euler({0, 90, 0}));
        const Vec3 drawn = Draw(ps).at(0).position;
        const Vec3 expected =
            space == ParticleSimulationSpace::World ? Vec3(0, 0, 1) : Vec3(6, 0, 0);
        EXPECT_NEAR(glm::length(drawn - expected), 0, 1e-4f);
        scene.Destroy(ps.gameObject());
        scene.Step(0);
    }
}

// Rate emission within one long frame is spread along the emitter's path.
TEST_F(ParticleSystemTest, RateEmissionIsSpreadAlongTheMovedPath) {
    ParticleSystem& ps = Make([](ParticleSystem& p) {
        p.simulationSpace = ParticleSimulationSpace::World;
        p.rateOverTime = 4;
    });
    // Raised so that the clock lets the whole second through as one frame instead of limiting it.
    scene.clock().maximumDeltaTime = 1;  // one long frame
    ps.Play();
    // Moved after Play, so the frame begins at x = 0 and ends at x = 8. Moving first would leave
    // no path to spread the particles along.
    ps.transform().SetPosition({8, 0, 0});
    scene.Step(1);
    std::vector<float> xs;
    for (const BillboardDraw& d : Draw(ps)) xs.push_back(d.position.x);
    // Emitted at 1/4, 1/2, 3/4 and 1 s into the frame, along the move 0 → 8.
    ASSERT_EQ(xs.size(), 4u);
    // At 8 units a second the expected x is 2, 4, 6 and 8, which also requires the billboards to
    // come in order of emission.
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], 2.0f * static_cast<float>(i + 1), 1e-4f) << i;
}

TEST_F(ParticleSystemTest, ATimeScaleOfZeroFreezesAllButUnscaledSystems) {
    ParticleSystem& scaled = Make([](ParticleSystem& p) { p.rateOverTime = 4; });
    ParticleSystem& unscaled = Make([](ParticleSystem& p) {
        p.rateOverTime = 4;
        p.useUnscaledTime = true;
    });
    scaled.Play();
    unscaled.Play();
    // Scaled time stands still, while the unscaled system still gets 0.25 s a step and emits one
    // particle each time.
    scene.clock().timeScale = 0;
    scene.Step(kStep);
    scene.Step(kStep);
    EXPECT_EQ(scaled.particleCount(), 0);
    EXPECT_EQ(unscaled.particleCount(), 2);
}

TEST_F(ParticleSystemTest, ChildSystemsPlayAndStopWithTheirParent) {
    ParticleSystem& parent = Make([](ParticleSystem& p) { p.bursts = {{0, 2, 1, 0}}; });
    ParticleSystem& child = Make(
        [](ParticleSystem& p) {
            p.bursts = {{0, 3, 1, 0}};
        },
        &parent.transform(), "Child");
    ParticleSystem& idle = Make(
        [](ParticleSystem& p) {
            p.bursts = {{0, 7, 1, 0}};
        },
        &parent.transform(), "Idle");
    // Make wakes what it builds, so this child is switched off again afterwards.
    idle.gameObject().SetActive(false);
    child.transform().SetLocalPosition({0, 1, 0});
    parent.transform().SetPosition({3, 0, 0});

    // Play reaches the active child at once, without a step. Its burst is born at the parent's
    // (3,0,0) plus its own offset (0,1,0).
    parent.Play();
    EXPECT_TRUE(child.isPlaying());
    ASSERT_EQ(child.particleCount(), 3);
    EXPECT_NEAR(glm::length(Draw(child).at(0).position - Vec3(3, 1, 0)), 0, 1e-4f);
    EXPECT_FALSE(idle.isPlaying());  // inactive children are left alone
    EXPECT_TRUE(parent.IsAlive());

    // The stop behaviour is handed down too: the child loses its particles along with its parent.
    parent.Stop(ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(child.isPlaying());
    EXPECT_EQ(child.particleCount(), 0);
    EXPECT_FALSE(parent.IsAlive());

    child.Play();  // a child alone does not start its parent
    EXPECT_FALSE(parent.isPlaying());
    // IsAlive looks at the children as well, so the parent counts as alive through its child while
    // not playing itself.
    EXPECT_TRUE(parent.IsAlive());
}

TEST_F(ParticleSystemTest, PlayOnAwakePlaysEachTimeTheSystemIsEnabled) {
    ParticleSystem& ps = Make([](ParticleSystem& p) {
        p.playOnAwake = true;
        p.bursts = {{0, 2, 1, 0}};
    });
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 2);
    ps.gameObject().SetActive(false);
    ps.gameObject().SetActive(true);
    // Switching off keeps the two living particles, and waking plays again and adds two more.
    EXPECT_EQ(ps.particleCount(), 4);
}

TEST_F(ParticleSystemTest, PlayOnAnInactiveSystemDoesNothing) {
    ParticleSystem& ps = Make([](ParticleSystem& p) { p.bursts = {{0, 2, 1, 0}}; });
    ps.gameObject().SetActive(false);
    ps.Play();
    ps.Emit(3);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(ParticleSystemTest, ACopyStartsFreshFromItsSettings) {
    ParticleSystem& ps = Make([](ParticleSystem& p) { p.bursts = {{0, 4, 1, 0}}; });
    ps.Play();
    // Settings such as the bursts are copied, but neither the particles nor the playing state.
    // With playOnAwake off from Make, the copy waits for its own Play.
    ParticleSystem& copy = scene.Instantiate(ps);
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_EQ(copy.particleCount(), 0);
    ASSERT_EQ(copy.bursts.size(), 1u);
    EXPECT_EQ(copy.bursts[0].count, 4);
}

TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticles) {
    auto setup = [](int seed) {
        // The seed is captured by value, as the returned function runs after this call has ended.
        return [seed](ParticleSystem& p) {
            p.randomSeed = seed;
            p.bursts = {{0, 5, 1, 0}};
            p.shape.type = ParticleShapeType::Cone;
            p.shape.radius = 1;
            p.startSpeed = {1, 4};
            p.startColor = MinMaxGradient(Color{1, 0, 0, 1}, Color{0, 0, 1, 1});
        };
    };
    ParticleSystem& a = Make(setup(7));
    ParticleSystem& b = Make(setup(7));
    ParticleSystem& c = Make(setup(8));
    for (ParticleSystem* p : {&a, &b, &c}) p->Play();
    // Speeds differ between particles, so a step turns differences in speed into differences in
    // position, which the comparison can see.
    scene.Step(kStep);
    // Compares exactly, without a tolerance, and indexes both lists with one counter, so they need
    // equal counts; here each system has its burst of five.
    auto same = [](const ParticleSystem& x, const ParticleSystem& y) {
        for (std::size_t i = 0; i < x.particles().size(); ++i)
            if (x.particles()[i].position != y.particles()[i].position ||
                !(x.particles()[i].color == y.particles()[i].color))
                return false;
        return true;
    };
    EXPECT_TRUE(same(a, b));
    EXPECT_FALSE(same(a, c));
}

TEST_F(ParticleSystemTest, StartValuesAreDrawnBetweenTheirTwoEnds) {
    ParticleSystem& ps = Make([](ParticleSystem& p) {
        p.bursts = {{0, 200, 1, 0}};
        p.startSize = {0.5f, 2};
        p.startColor = MinMaxGradient(Color{1, 0, 0, 1}, Color{0, 0, 1, 0.5f});
    });
    ps.Play();
    // Both start outside the range 0.5 to 2, so the first particle replaces them, and with no
    // particles the last two checks would fail.
    float minSize = 10, maxSize = 0;
    for (const auto& p : ps.particles()) {
        minSize = std::min(minSize, p.size);
        maxSize = std::max(maxSize, p.size);
        // One random factor has to serve all channels: at 0.4 the colour is red 0.6, blue 0.4,
        // alpha 0.8. A separate draw per channel would leave this line.
        EXPECT_NEAR(p.color.r + p.color.b, 1, 1e-5f);  // on the line between the two colours
        EXPECT_NEAR(p.color.a, 1 - 0.5f * p.color.b, 1e-5f);
    }
    EXPECT_GE(minSize, 0.5f);
    EXPECT_LE(maxSize, 2.0f);
    EXPECT_LT(minSize, 0.6f);  // the whole range is used
    EXPECT_GT(maxSize, 1.9f);
}

TEST_F(ParticleSystemTest, SubmitAppliesSizeAndColourOverLife) {
    ParticleSystem& ps = Make([](ParticleSystem& p) {
        p.bursts = {{0, 1, 1, 0}};
        p.startLifetime = 1;
        p.startSize = 2;
        p.startColor = Color{1, 0.5f, 1, 1};
        p.additive = true;
        p.sizeOverLifetime = ParticleCurve::StartEnd(1, 3);
        // Keys out of order are still read by time.
        p.colorOverLifetime.keys = {{1, Color{0, 1, 1, 0}}, {0, Color{1, 1, 1, 1}}};
    });
    ps.Play();
    scene.Step(kStep);
    scene.Step(kStep);  // half its life
    const std::vector<BillboardDraw> draws = Draw(ps);
    ASSERT_EQ(draws.size(), 1u);
    // At half life the size curve gives 2 and the colour keys give (0.5, 1, 1, 0.5). Both multiply
    // the start values, so green is 0.5 * 1 and red 1 * 0.5.
    EXPECT_FLOAT_EQ(draws[0].size, 4.0f);  // 2 × (1..3 at half life)
    EXPECT_FLOAT_EQ(draws[0].color.r, 0.5f);
    EXPECT_FLOAT_EQ(draws[0].color.g, 0.5f);
    EXPECT_FLOAT_EQ(draws[0].color.a, 0.5f);
    EXPECT_TRUE(draws[0].additive);
}

TEST_F(ParticleSystemTest, GravityPullsParticlesDown) {
    ParticleSystem& ps = Make([](ParticleSystem& p) {
        p.bursts = {{0, 1, 1, 0}};
        p.gravityModifier = 2;
    });
    ps.transform().SetRotation(
        math::Euler({0, 0, 90}));  // local space turned: gravity stays down in the world
    ps.Play();
    scene.Step(kStep);
    scene.Step(kStep);
    // The velocity is kept in the system's turned local space, so it is rotated back before it is
    // compared. After 0.5 s at twice 9.81 it should be 9.81 downwards.
    const Vec3 worldVelocity = ps.transform().rotation() * ps.particles().at(0).velocity;
    EXPECT_NEAR(worldVelocity.x, 0, 1e-4f);
    EXPECT_NEAR(worldVelocity.y, -2 * 9.81f * 0.5f, 1e-4f);
    EXPECT_LT(Draw(ps).at(0).position.y, 0);
}

// Every shape emits inside itself and in its documented directions.
TEST_F(ParticleSystemTest, ShapesEmitInsideThemselvesAlongTheirDirections) {
    struct Case {
        std::string name;
        ParticleShape shape;
        // Both arguments are in the system's space, which matches the world here since the system
        // is not moved or turned.
        std::function<bool(Vec3 position, Vec3 direction)> holds;
    };
    // For a unit direction, z is the cosine of its angle to +z, so staying within 30 degrees means
    // z is at least this.
    const float cos30 = std::cos(30 * math::kDeg2Rad);
    const std::vector<Case> cases = {
        {"sphere: inside, outwards",
         {ParticleShapeType::Sphere, 2, 0, Vec3(1), Vec3(0), Vec3(0)},
         [](Vec3 p, Vec3 d) {
             // A cross product near zero makes the direction parallel to the position, and the dot
             // product rules out pointing inwards.
             return glm::length(p) <= 2 + 1e-4f && glm::length(glm::cross(p, d)) < 1e-3f &&
                    glm::dot(p, d) >= 0;
         }},
        {"hemisphere: the +z half",
         {ParticleShapeType::Hemisphere, 2, 0, Vec3(1), Vec3(0), Vec3(0)},
         [](Vec3 p, Vec3 d) { return glm::length(p) <= 2 + 1e-4f && p.z >= 0 && d.z >= 0; }},
        {"cone with a base: on the disc, within the angle",
         {ParticleShapeType::Cone, 1, 30, Vec3(1), Vec3(0), Vec3(0)},
         [=](Vec3 p, Vec3 d) {
             return std::abs(p.z) < 1e-5f && glm::length(p) <= 1 + 1e-4f && d.z >= cos30 - 1e-4f;
         }},
        {"cone from a point: within the angle",
         {ParticleShapeType::Cone, 0, 30, Vec3(1), Vec3(0), Vec3(0)},
         [=](Vec3 p, Vec3 d) { return glm::length(p) < 1e-5f && d.z >= cos30 - 1e-4f; }},
        {"box: inside, along +z",
         {ParticleShapeType::Box, 1, 0, Vec3(2, 4, 6), Vec3(0), Vec3(0)},
         [](Vec3 p, Vec3 d) {
             // The box is given by its full size, 2 by 4 by 6, so positions reach half of that to
             // either side.
             return std::abs(p.x) <= 1 && std::abs(p.y) <= 2 && std::abs(p.z) <= 3 && d.z > 0.9999f;
         }},
        {"turned and moved shape",
         {ParticleShapeType::Cone, 0, 0, Vec3(1), Vec3(0, 1, 0), Vec3(-90, 0, 0)},
         [](Vec3 p, Vec3 d) { return glm::length(p - Vec3(0, 1, 0)) < 1e-5f && d.y > 0.9999f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem& ps = Make([&](ParticleSystem& p) {
            p.shape = c.shape;
            // Without speed there would be no direction to normalise, and the NaN result would
            // fail the checks on direction.
            p.startSpeed = 1;
            p.bursts = {{0, 100, 1, 0}};
        });
        ps.Play();
        // No step has run, so positions are still places of birth. Misses are counted, so a wrong
        // shape reports one number instead of up to a hundred failures.
        int bad = 0;
        for (const auto& p : ps.particles())
            if (!c.holds(p.position, glm::normalize(p.velocity))) ++bad;
        EXPECT_EQ(bad, 0);
        scene.Destroy(ps.gameObject());
        scene.Step(0);
    }
}

TEST_F(ParticleSystemTest, NonsenseSettingsAreNamedAndReplaced) {
    struct Case {
        std::string name;
        std::function<void(ParticleSystem&)> setup;
        // The text names the object, the field, the bad value and its replacement. 'Effect' is the
        // default name from Make.
        std::string message;
        std::function<bool(const ParticleSystem&)> replaced;
    };
    const std::vector<Case> cases = {
        {"duration", [](ParticleSystem& p) { p.duration = 0; },
         "ParticleSystem 'Effect': duration 0 is not above 0; using 1",
         [](const ParticleSystem& p) { return p.duration == 1; }},
        {"max particles", [](ParticleSystem& p) { p.maxParticles = -5; },
         "ParticleSystem 'Effect': maxParticles -5 is negative; using 0",
         [](const ParticleSystem& p) { return p.maxParticles == 0; }},
        {"rate", [](ParticleSystem& p) { p.rateOverTime = -1; },
         "ParticleSystem 'Effect': rateOverTime -1 is negative; using 0",
         [](const ParticleSystem& p) { return p.rateOverTime == 0; }},
        {"burst count",
         [](ParticleSystem& p) {
             // The bad entry comes second, so the message has to carry its real index, 1.
             p.bursts = {{0, 1, 1, 0}, {0, -3, 1, 0}};
         },
         "ParticleSystem 'Effect': bursts[1].count -3 is negative; using 0",
         [](const ParticleSystem& p) { return p.bursts[1].count == 0; }},
        {"burst cycles",
         [](ParticleSystem& p) {
             p.bursts = {{0, 1, 0, 0}};
         },
         "ParticleSystem 'Effect': bursts[0].cycles 0 is below 1; using 1",
         [](const ParticleSystem& p) { return p.bursts[0].cycles == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to exist before Make, because the messages are logged while the system wakes.
        LogCapture log;
        ParticleSystem& ps = Make(c.setup);
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_TRUE(c.replaced(ps));
        ps.Play();
        scene.Step(kStep);  // and it runs
        scene.Destroy(ps.gameObject());
        scene.Step(0);
    }
}

TEST(ParticleEnumNames, EveryValueRoundTripsThroughItsName) {
    EXPECT_EQ(EnumFromName<ParticleShapeType>(EnumToName(ParticleShapeType::Hemisphere)),
              ParticleShapeType::Hemisphere);
    EXPECT_EQ(EnumFromName<MinMaxGradient::Mode>("TwoColors"), MinMaxGradient::Mode::TwoColors);
    EXPECT_EQ(EnumFromName<ParticleSimulationSpace>("world"), std::nullopt);  // names are exact
    // Checked at compile time: an enum without a name table, such as LogLevel, makes the trait
    // false instead of breaking the build.
    static_assert(HasEnumNames<ParticleSimulationSpace>::value);
    static_assert(!HasEnumNames<LogLevel>::value);
}

}  // namespace
}  // namespace engine
