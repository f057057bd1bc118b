/*
 * Exercises VisualEffect in a stepped scene: where and when its plays emit, how it follows a
 * target, and what stopping, recolouring, copying and destroying do to it. The tests build an
 * effect, call it, advance the scene frame by frame, and then read positions, counts and colours
 * back from the particle system as well as from the effect. Expected results are written per
 * frame: a 0.25 second delay shows after one kFrame step, a 0.5 second delay after two.
 * Table-driven tests make a fresh effect for each case and destroy it at the end, because the
 * cases of one test share the scene.
 */
#include "effects/VisualEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EffectFixture.h"

using engine::Color;
using engine::Vec3;
using namespace effectstest;

namespace {

class VisualEffectTest : public EffectFixture {
protected:
    // Position and offset are set inside the set-up callback, so the effect already stands in its
    // place when the test gets the reference. That reference is good only while the object lives,
    // so it must not be used after the object is destroyed and the scene stepped.
    VisualEffect& MakeEffect(Vec3 at = Vec3(0), Vec3 targetOffset = Vec3(0)) {
        engine::GameObject& go = MakeEffectObject("Effect", [&](engine::GameObject& o) {
            o.transform().SetPosition(at);
            o.AddComponent<VisualEffect>().targetOffset = targetOffset;
        });
        return Live(go.GetComponent<VisualEffect>());
    }
    // Goes through the effect's own particleSystem, so a test reads the system the effect really
    // plays.
    engine::ParticleSystem& System(VisualEffect& e) { return Live(e.particleSystem); }
};

TEST_F(VisualEffectTest, EachPlayFormEmitsAtOnceWhereItPlaces) {
    struct Case {
        std::string name;
        std::function<void(VisualEffect&, engine::Transform&)> play;
        Vec3 expected;
    };
    // The effect stands at (1, 1, 1); the object to follow at (5, 0, 0); the
    // offset of following is (0, 2, 0).
    const std::vector<Case> cases = {
        {"where it is", [](VisualEffect& e, engine::Transform&) { e.Play(); }, {1, 1, 1}},
        {"at a point",
         [](VisualEffect& e, engine::Transform&) { e.Play(Vec3(3, 4, 5)); },
         {3, 4, 5}},
        {"on an object", [](VisualEffect& e, engine::Transform& t) { e.Play(&t); }, {5, 2, 0}},
        {"on no object", [](VisualEffect& e, engine::Transform&) { e.Play(nullptr); }, {1, 1, 1}},
        {"on itself",
         [](VisualEffect& e, engine::Transform&) { e.Play(&e.transform()); },
         {1, 1, 1}},
    };
    engine::GameObject& followed = scene.CreateGameObject("Followed");
    followed.transform().SetPosition({5, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisualEffect& effect = MakeEffect({1, 1, 1}, {0, 2, 0});
        c.play(effect, followed.transform());
        EXPECT_TRUE(effect.IsPlaying());
        // No step has run since the play call, so the burst must come from the call itself. The
        // assert also guards the at(0) below.
        ASSERT_EQ(Positions(System(effect)).size(), 1u);
        EXPECT_TRUE(Near(Positions(System(effect)).at(0), c.expected));
        EXPECT_TRUE(Near(effect.transform().position(), c.expected));
        // One more frame shows whether following adds the offset where it should not. On the
        // object, (5, 0, 0) plus (0, 2, 0) stays (5, 2, 0); an effect that followed itself would
        // climb from (1, 1, 1) to (1, 3, 1).
        scene.Step(kFrame);
        EXPECT_TRUE(Near(effect.transform().position(), c.expected)) << "a frame later";
        scene.Destroy(effect.gameObject());
        // A step of no time lets the scene free the destroyed effect before the next case builds
        // its own.
        scene.Step(0);
    }
}

TEST_F(VisualEffectTest, DelayedPlaysWaitTheirDelayAndOnlyTheLastPlainOneSurvives) {
    const Vec3 a{1, 0, 0}, b{2, 0, 0};
    struct Case {
        std::string name;
        std::function<void(VisualEffect&)> start;
        std::size_t atOnce;                     // bursts in the frame of the calls
        // Each entry lists all the particles present after that frame, oldest first, not just the
        // new ones. A burst from frame one therefore appears again in the later entries.
        std::vector<std::vector<Vec3>> bursts;  // after each frame
    };
    const std::vector<Case> cases = {
        {"a point after half a second",
         [&](VisualEffect& e) { e.Play(a, 0.5f); },
         0,
         {{}, {a}, {a}}},
        {"two delayed points both play",
         [&](VisualEffect& e) {
             // The longer wait is started first, so call order and due order differ: b is out
             // after frame one and a joins it after frame two, giving {b}, then {b, a}.
             e.Play(a, 0.5f);
             e.Play(b, 0.25f);
         },
         0,
         {{b}, {b, a}, {b, a}}},
        {"a plain delayed play replaces the one before",
         [&](VisualEffect& e) {
             // Had the first wait survived, a particle would show after frame one. The empty first
             // entry and the single particle after frame two prove it was replaced.
             e.Play(0.25f);
             e.Play(0.5f);
         },
         0,
         {{}, {Vec3(0)}, {Vec3(0)}}},
        {"a plain delayed play also ends pending point plays",
         [&](VisualEffect& e) {
             // The point play would be due after frame one at (1, 0, 0). Only the plain one
             // arrives, a frame later, at the effect's own place.
             e.Play(a, 0.25f);
             e.Play(0.5f);
         },
         0,
         {{}, {Vec3(0)}}},
        {"no delay plays at once", [&](VisualEffect& e) { e.Play(a, 0.0f); }, 1, {{a}}},
        {"stop ends every pending play",
         [&](VisualEffect& e) {
             e.Play(a, 0.25f);
             e.Play(b, 0.25f);
             e.Stop();
         },
         0,
         {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisualEffect& effect = MakeEffect();
        // The calls of a case are made together in one frame, so the count read next covers that
        // frame alone and the loop below starts from the first step after it.
        InFrame([&] { c.start(effect); });
        EXPECT_EQ(Positions(System(effect)).size(), c.atOnce);
        for (std::size_t frame = 0; frame < c.bursts.size(); ++frame) {
            scene.Step(kFrame);
            std::vector<Vec3> seen = Positions(System(effect));
            // Asserted rather than expected, since the loop below indexes both lists by the same
            // i.
            ASSERT_EQ(seen.size(), c.bursts[frame].size()) << "after frame " << frame + 1;
            for (std::size_t i = 0; i < seen.size(); ++i)
                EXPECT_TRUE(Near(seen[i], c.bursts[frame][i]));
        }
        // Plays that ran, were replaced or were stopped must all have left the pending count by
        // now.
        EXPECT_EQ(effect.PendingPlays(), 0u);
        scene.Destroy(effect.gameObject());
        scene.Step(0);
    }
}

TEST_F(VisualEffectTest, ADelayedColouredPlayTakesItsColourOnlyWhenTheWaitEnds) {
    VisualEffect& effect = MakeEffect();
    engine::ParticleSystem& ps = System(effect);
    // White first, so that the switch to red can be seen. The colour is written to the system's
    // startColor, which other plays would also use, hence the check that it is still white halfway
    // through the wait.
    ps.startColor = engine::MinMaxGradient(Color(1, 1, 1, 1));
    InFrame([&] { effect.Play(Vec3(0, 3, 0), Color(1, 0, 0, 1), 0.5f); });
    scene.Step(kFrame);
    EXPECT_EQ(ps.startColor.color, Color(1, 1, 1, 1));
    scene.Step(kFrame);
    ASSERT_EQ(ps.particleCount(), 1);
    EXPECT_EQ(ps.particles()[0].color, Color(1, 0, 0, 1));
    EXPECT_TRUE(Near(ps.particles()[0].position, {0, 3, 0}));
}

TEST_F(VisualEffectTest, QueuedPointsPlayOnePerFrameInCallOrder) {
    VisualEffect& effect = MakeEffect();
    const std::vector<Vec3> points = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    // All three calls come before any step, so the points have to queue up rather than play
    // together.
    for (Vec3 p : points) effect.PlaySequence(p);
    // Moved at once to the latest point, nothing played yet.
    EXPECT_TRUE(Near(effect.transform().position(), points.back()));
    EXPECT_EQ(System(effect).particleCount(), 0);
    // Counts from one so that frame is also the number of particles expected: after frame 2 there
    // are two, the newest at points[1], (0, 2, 0).
    for (std::size_t frame = 1; frame <= points.size(); ++frame) {
        scene.Step(kFrame);
        std::vector<Vec3> seen = Positions(System(effect));
        ASSERT_EQ(seen.size(), frame);
        EXPECT_TRUE(Near(seen.back(), points[frame - 1]));
    }
    // The queue is empty now, so further frames must not replay a point.
    Frames(2);
    EXPECT_EQ(System(effect).particleCount(), 3);
}

TEST_F(VisualEffectTest, StopDropsTheQueuedPoints) {
    VisualEffect& effect = MakeEffect();
    effect.PlaySequence({1, 0, 0});
    effect.PlaySequence({2, 0, 0});
    // Plays the first point and leaves the second queued. Stop then drops the second, while the
    // particle already emitted stays, which makes the final count 1.
    scene.Step(kFrame);
    effect.Stop();
    Frames(2);
    EXPECT_EQ(System(effect).particleCount(), 1);
    EXPECT_FALSE(effect.IsPlaying());
}

TEST_F(VisualEffectTest, AFollowingEffectTracksItsTargetUntilStoppedOrTheTargetIsGone) {
    engine::GameObject& followed = scene.CreateGameObject("Followed");
    VisualEffect& effect = MakeEffect(Vec3(0), {0, 1, 0});
    effect.Play(&followed.transform());

    // The target moves before the step and the effect has caught up after it: (2, 0, 0) plus the
    // offset (0, 1, 0) gives (2, 1, 0).
    followed.transform().SetPosition({2, 0, 0});
    scene.Step(kFrame);
    EXPECT_TRUE(Near(effect.transform().position(), {2, 1, 0}));
    followed.transform().SetPosition({4, 0, 0});
    scene.Step(kFrame);
    EXPECT_TRUE(Near(effect.transform().position(), {4, 1, 0}));

    // Gone: the effect stays at its last place and lets go of the target.
    scene.Destroy(followed);
    // This step frees the target. The two frames after it run the effect with its target gone,
    // where it must neither move nor keep a reference that still tests true.
    scene.Step(kFrame);
    Frames(2);
    EXPECT_TRUE(Near(effect.transform().position(), {4, 1, 0}));
    EXPECT_FALSE(effect.target);
}

TEST_F(VisualEffectTest, StopEndsFollowingSoALaterPointPlayStaysPut) {
    engine::GameObject& followed = scene.CreateGameObject("Followed");
    VisualEffect& effect = MakeEffect();
    effect.Play(&followed.transform());
    scene.Step(kFrame);
    effect.Stop();
    effect.Play(Vec3(7, 0, 0));
    // Moves the old target only after the point play. If the effect were still following, the next
    // frames would pull it from (7, 0, 0) to (1, 1, 1).
    followed.transform().SetPosition({1, 1, 1});
    Frames(2);
    EXPECT_TRUE(Near(effect.transform().position(), {7, 0, 0}));
    EXPECT_FALSE(effect.target);
}

TEST_F(VisualEffectTest, StopLetsParticlesFinishWhileStopNowClearsChildrenToo) {
    struct Case {
        std::string name;
        // A pointer to member lets both ways of stopping run through exactly the same steps.
        void (VisualEffect::*stop)();
        int left;  // particles of the effect and of its child after stopping
    };
    const std::vector<Case> cases = {{"Stop", &VisualEffect::Stop, 1},
                                     {"StopNow", &VisualEffect::StopNow, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisualEffect& effect = MakeEffect();
        engine::GameObject& child = MakeEffectObject("Child", {}, &effect.transform());
        auto& childPs = Live(child.GetComponent<engine::ParticleSystem>());
        effect.Play();
        // Playing the effect also plays the child's system; without this particle the counts after
        // stopping would prove nothing about children.
        ASSERT_EQ(childPs.particleCount(), 1);
        (effect.*c.stop)();
        EXPECT_FALSE(effect.IsPlaying());
        EXPECT_FALSE(childPs.isEmitting());
        // Counted a frame later, so Stop is shown to leave particles alive through an update, not
        // merely at the moment of the call.
        scene.Step(kFrame);
        EXPECT_EQ(System(effect).particleCount(), c.left);
        EXPECT_EQ(childPs.particleCount(), c.left);
        scene.Destroy(effect.gameObject());
        scene.Step(0);
    }
}

TEST_F(VisualEffectTest, SetColorSetsBothEndsAndKeepsTheAuthoredMode) {
    using Mode = engine::MinMaxGradient::Mode;
    const Color red(1, 0, 0, 1);
    // The second end keeps the colour but has alpha 0.25, so colorMax holds the fainter of the
    // two.
    const Color faintRed(1, 0, 0, 0.25f);
    struct Case {
        std::string name;
        engine::MinMaxGradient authored;
    };
    const std::vector<Case> cases = {
        {"random between two colours",
         engine::MinMaxGradient(Color(0, 1, 0, 1), Color(0, 0, 1, 1))},
        {"one colour", engine::MinMaxGradient(Color(0, 1, 0, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisualEffect& effect = MakeEffect();
        engine::ParticleSystem& ps = System(effect);
        ps.startColor = c.authored;
        // Fifty particles in one burst give the random mode enough samples for their alphas to
        // differ.
        ps.bursts = {{0, 50, 1, 0}};
        effect.SetColor(red);
        EXPECT_EQ(ps.startColor.mode, c.authored.mode);
        EXPECT_EQ(ps.startColor.colorMin, red);
        EXPECT_EQ(ps.startColor.colorMax, faintRed);
        effect.Play();
        ASSERT_EQ(ps.particleCount(), 50);
        // Start at the opposite limits, so the first particle read pulls both to its own alpha.
        float lowest = 1, highest = 0;
        for (const auto& p : ps.particles()) {
            EXPECT_EQ(p.color.r, 1.0f);
            EXPECT_EQ(p.color.g, 0.0f);
            EXPECT_EQ(p.color.b, 0.0f);
            lowest = std::min(lowest, p.color.a);
            highest = std::max(highest, p.color.a);
        }
        if (c.authored.mode == Mode::TwoColors) {
            EXPECT_GE(lowest, 0.25f);
            EXPECT_LT(lowest, highest) << "alphas spread between the two ends";
        } else {
            // In one-colour mode the faint end is stored but not drawn from, so each alpha is the
            // full 1.
            EXPECT_EQ(lowest, 1.0f);
            EXPECT_EQ(highest, 1.0f);
        }
        scene.Destroy(effect.gameObject());
        scene.Step(0);
    }
}

TEST_F(VisualEffectTest, AnEffectWithoutASystemSaysSoAndIgnoresEveryCallUntilGivenOne) {
    // Must exist before the component is added, because the message is logged during AddComponent.
    engine::LogCapture log;
    engine::GameObject& go = scene.CreateGameObject("Bare");
    VisualEffect& effect = go.AddComponent<VisualEffect>();
    EXPECT_TRUE(log.Contains("VisualEffect on 'Bare' has no particle system"));

    effect.Play();
    effect.Play(Vec3(1, 0, 0), Color(1, 0, 0, 1), 0.25f);
    effect.PlaySequence({2, 0, 0});
    effect.SetColor(Color(0, 1, 0, 1));
    // Long enough for the 0.25 second play to come due, had it been accepted without a system.
    Frames(2);
    effect.Stop();
    effect.StopNow();
    EXPECT_FALSE(effect.IsPlaying());

    engine::GameObject& other = MakeEffectObject("Other");
    auto& ps = Live(other.GetComponent<engine::ParticleSystem>());
    // The system belongs to another object, so an effect can drive one that is not on its own
    // GameObject.
    effect.Initialize({0, 0, 9}, &ps);
    EXPECT_TRUE(Near(effect.transform().position(), {0, 0, 9}));
    effect.Play();
    EXPECT_TRUE(effect.IsPlaying());
    EXPECT_EQ(ps.particleCount(), 1);

    // Initialize without a system only moves the effect.
    effect.Initialize({1, 2, 3});
    EXPECT_EQ(effect.particleSystem.Get(), &ps);
}

TEST_F(VisualEffectTest, ACopyOfAnEffectDoesNotReachTheOriginalsDelayedPlays) {
    VisualEffect& original = MakeEffect();
    original.Play(Vec3(1, 0, 0), 0.5f);
    VisualEffect& copy = scene.Instantiate(original);
    EXPECT_EQ(copy.PendingPlays(), 0u);
    // Stopping the copy must cancel nothing of the original, whose play still comes due after two
    // frames.
    copy.Stop();
    Frames(2);
    EXPECT_EQ(System(original).particleCount(), 1);
    EXPECT_EQ(System(copy).particleCount(), 0);
}

TEST_F(VisualEffectTest, DestroyingAnEffectEndsItsDelayedPlays) {
    VisualEffect& effect = MakeEffect();
    engine::GameObject& watcher = MakeEffectObject("Watcher");
    // The system played sits on a separate object that outlives the effect, so a play that fired
    // after the destruction would leave a particle there to count.
    effect.Initialize(Vec3(0), watcher.GetComponent<engine::ParticleSystem>());
    effect.Play(Vec3(1, 0, 0), 0.5f);
    scene.Destroy(effect.gameObject());
    // Three frames go past the 0.5 second delay.
    Frames(3);
    EXPECT_EQ(Live(watcher.GetComponent<engine::ParticleSystem>()).particleCount(), 0);
}

}  // namespace
