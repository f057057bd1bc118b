/*
 * Checks a particle burst whose particles are drawn to an attractor object: how many particles a
 * call emits, where the system and the attractor stand afterwards, and when an attractor switched
 * off by a delayed burst comes back on. Make builds the system and its attractor, except in the
 * two tests that need an unusual attractor or none. Calls whose delay is measured go through
 * InFrame, so the wait starts in an Update and ends after delay / 0.25 further frames.
 */
#include "effects/AttractableParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EffectFixture.h"

using engine::Vec2;
using engine::Vec3;
using namespace effectstest;

namespace {

class AttractableParticleSystemTest : public EffectFixture {
protected:
    // A system with an attractor object of its own (not a child, so switching
    // it off leaves the system alone) and, optionally, a target.
    AttractableParticleSystem& Make(bool withTarget) {
        engine::GameObject& pull = scene.CreateGameObject("Pull");
        pull.transform().SetPosition({0, 0, 50});
        engine::Transform* targetTransform = nullptr;
        if (withTarget) {
            engine::GameObject& t = scene.CreateGameObject("Wallet");
            t.transform().SetPosition({0, 10, 0});
            targetTransform = &t.transform();
        }
        // Attractor and target are assigned before the object is switched on, because waking
        // already moves the attractor to the target.
        engine::GameObject& go = MakeEffectObject("Coins", [&](engine::GameObject& o) {
            auto& a = o.AddComponent<AttractableParticleSystem>();
            a.attractor = &pull.transform();
            a.target = targetTransform;
        });
        attractor = &pull;
        return Live(go.GetComponent<AttractableParticleSystem>());
    }

    // Points at the object of the latest Make call, and stays null in tests that build their own
    // system.
    engine::GameObject* attractor = nullptr;
};

TEST_F(AttractableParticleSystemTest, TheBurstSizeComesFromTheCallOrTheDefaultRange) {
    struct Case {
        std::string name;
        Vec2 given;
        int lo, hi;
    };
    // {0, 0} stands for no count given, so it draws from 20 to 30 instead of emitting nothing.
    // Reversed bounds are put in order, and a negative count comes out as 0.
    const std::vector<Case> cases = {
        {"none given: the default range", {0, 0}, 20, 30},
        {"an exact count", {5, 5}, 5, 5},
        {"a range", {2, 4}, 2, 4},
        {"a range written backwards", {7, 3}, 3, 7},
        {"a negative count emits nothing", {-5, -5}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttractableParticleSystem& a = Make(false);
        std::vector<int> sizes;
        // With equally likely values, 200 draws miss one given end of the 11 values from 20 to 30
        // with a chance of (10/11)^200, about 5 in a billion. That is why the checks below can ask
        // for the exact minimum and maximum.
        for (int i = 0; i < 200; ++i) {
            Live(a.ps).Clear();
            a.PlayMultiple(0.0f, c.given);
            sizes.push_back(Live(a.ps).particleCount());
            EXPECT_EQ(Live(a.ps).particleCount(), a.LastBurstCount());
        }
        EXPECT_EQ(*std::min_element(sizes.begin(), sizes.end()), c.lo);
        EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), c.hi);
        scene.Destroy(a.gameObject());
        scene.Destroy(*attractor);
        scene.Step(0);
    }
}

TEST_F(AttractableParticleSystemTest, TheAttractorSwitchesOnOnlyAfterTheDelay) {
    AttractableParticleSystem& a = Make(false);
    // At 0.25 s a frame the 0.5 s delay covers two frames, so the attractor is still off after the
    // first step and on after the second.
    InFrame([&] { a.PlayMultiple(0.5f, {5, 5}); });
    EXPECT_TRUE(Live(a.ps).isPlaying());
    EXPECT_FALSE(attractor->activeSelf());
    scene.Step(kFrame);
    EXPECT_FALSE(attractor->activeSelf());
    scene.Step(kFrame);
    EXPECT_TRUE(attractor->activeSelf());
}

TEST_F(AttractableParticleSystemTest, EachBurstRestartsTheSwitchOn) {
    AttractableParticleSystem& a = Make(false);
    InFrame([&] { a.PlayMultiple(0.5f, {1, 1}); });
    // Comes one frame after the first burst. The first delay would end at 0.5 s, this one ends at
    // 0.25 + 1.0 = 1.25 s, so the attractor must still be off at 0.5 s and 1.0 s.
    InFrame([&] { a.PlayMultiple(1.0f, {1, 1}); });
    scene.Step(kFrame);
    EXPECT_FALSE(attractor->activeSelf()) << "the first delay has passed, the second has not";
    Frames(2);
    EXPECT_FALSE(attractor->activeSelf());
    scene.Step(kFrame);
    EXPECT_TRUE(attractor->activeSelf()) << "a second after the second burst";
}

TEST_F(AttractableParticleSystemTest, AnAttractorReplacedBetweenBurstsIsNotLeftOff) {
    AttractableParticleSystem& a = Make(false);
    engine::GameObject* first = attractor;
    InFrame([&] { a.PlayMultiple(1.0f, {1, 1}); });
    EXPECT_FALSE(first->activeSelf());
    engine::GameObject& second = scene.CreateGameObject("Pull 2");
    a.attractor = &second.transform();
    // This burst has to switch the earlier attractor back on, because the end of its own delay
    // only concerns the new one.
    InFrame([&] { a.PlayMultiple(1.0f, {1, 1}); });
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(second.activeSelf());
    Frames(4);
    EXPECT_TRUE(second.activeSelf());
}

TEST_F(AttractableParticleSystemTest, AnAuthoredSystemNeedsAnEmissionBurst) {
    AttractableParticleSystem& a = Make(false);
    Live(a.ps).bursts.clear();
    EXPECT_EQ(a.Validate(), std::vector<std::string>{
                                "Coins: ps: no emission burst; each call sets the first burst's count"});
    Live(a.ps).bursts.push_back(engine::ParticleBurst{0, 5, 1, 0.01f});
    EXPECT_TRUE(a.Validate().empty());
}

TEST_F(AttractableParticleSystemTest, PlacesOfSystemAndAttractorForEachForm) {
    const Vec3 at{1, 2, 3}, pullAt{-4, 0, 0}, wallet{0, 10, 0};
    struct Case {
        std::string name;
        bool withTarget;
        int form;  // arguments after the delay and the count: none, a position, two positions
        Vec3 system, attractorAt;
    };
    const std::vector<Case> cases = {
        {"in place, no target", false, 0, Vec3(0), {0, 0, 50}},
        {"at a point", false, 1, at, {0, 0, 50}},
        {"at a point pulled to another", false, 2, at, pullAt},
        {"a target wins over the given pull point", true, 2, at, wallet},
        {"a target with the plain form", true, 0, Vec3(0), wallet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttractableParticleSystem& a = Make(c.withTarget);
        if (c.form == 0) a.PlayMultiple(0.25f, {1, 1});
        if (c.form == 1) a.PlayMultiple(at, 0.25f, {1, 1});
        if (c.form == 2) a.PlayMultiple(at, pullAt, 0.25f, {1, 1});
        // Stops the test before the index below when no particle came out. The particle stays
        // where the system stood, so it tells the system's place.
        ASSERT_EQ(Live(a.ps).particleCount(), 1);
        EXPECT_TRUE(Near(Live(a.ps).particles()[0].position, c.system));
        EXPECT_TRUE(Near(attractor->transform().position(), c.attractorAt));
        scene.Destroy(a.gameObject());
        scene.Destroy(*attractor);
        if (c.withTarget) scene.Destroy(Live(scene.Find("Wallet")));
        scene.Step(0);
    }
}

TEST_F(AttractableParticleSystemTest, OnWakeTheAttractorGoesToTheTarget) {
    Make(true);
    EXPECT_TRUE(Near(attractor->transform().position(), {0, 10, 0}));
}

TEST_F(AttractableParticleSystemTest, EveryParticleCollisionRaisesTheEvent) {
    AttractableParticleSystem& a = Make(false);
    int hits = 0;
    a.OnCollidedWithParticle().Subscribe([&] { ++hits; });
    engine::GameObject& wall = scene.CreateGameObject("Wall");
    a.OnParticleCollision(wall);
    a.OnParticleCollision(wall);
    EXPECT_EQ(hits, 2);
}

TEST_F(AttractableParticleSystemTest, ASystemWithoutBurstsGetsOneForTheChosenCount) {
    AttractableParticleSystem& a = Make(false);
    Live(a.ps).bursts.clear();
    // The burst list is empty, so the call has to add an entry before it can set the count. A
    // delay of 0 must not leave the attractor off when the call returns.
    a.PlayMultiple(0.0f, {6, 6});
    EXPECT_EQ(Live(a.ps).particleCount(), 6);
    EXPECT_TRUE(attractor->activeSelf());
}

TEST_F(AttractableParticleSystemTest, AnAttractorHoldingTheSystemIsLeftOn) {
    engine::LogCapture log;
    engine::GameObject& go = MakeEffectObject("Coins", [](engine::GameObject& o) {
        // Switching this attractor off would switch off the system with it, so the burst must
        // leave it on.
        o.AddComponent<AttractableParticleSystem>().attractor = &o.transform();
    });
    auto& a = Live(go.GetComponent<AttractableParticleSystem>());
    a.PlayMultiple(0.5f, {3, 3});
    EXPECT_TRUE(go.activeSelf());
    EXPECT_EQ(Live(a.ps).particleCount(), 3);
    EXPECT_TRUE(log.Contains("the attractor holds the system; it stays on"));
}

TEST_F(AttractableParticleSystemTest, WithoutAttractorOrSystemABurstStillDoesWhatItCan) {
    engine::LogCapture log;
    engine::GameObject& go = scene.CreateGameObject("Bare");
    auto& a = go.AddComponent<AttractableParticleSystem>();
    EXPECT_TRUE(log.Contains("AttractableParticleSystem on 'Bare' has no particle system"));
    a.SetAttractorPosition({1, 1, 1});
    // With nothing to emit from and nothing to pull, the call still moves its own object to the
    // first position and records the count. Two frames go past the 0.25 s delay, so the end of the
    // wait is covered too.
    a.PlayMultiple({2, 0, 0}, {1, 0, 0}, 0.25f, {4, 4});
    Frames(2);
    EXPECT_TRUE(Near(go.transform().position(), {2, 0, 0}));
    EXPECT_EQ(a.LastBurstCount(), 4);
}

TEST_F(AttractableParticleSystemTest, AnAttractorIsNeverLeftOffWhenTheSystemGoesOff) {
    struct Case {
        std::string name;
        bool offBeforeBurst;  // else switched off while the delay runs
    };
    const std::vector<Case> cases = {{"off before the burst", true},
                                     {"off during the delay", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttractableParticleSystem& a = Make(false);
        if (c.offBeforeBurst) a.gameObject().SetActive(false);
        // The driver sits on an object of its own, so the burst is called even while the system is
        // off.
        InFrame([&] { a.PlayMultiple(1.0f, {1, 1}); });
        if (!c.offBeforeBurst) {
            EXPECT_FALSE(Live(attractor).activeSelf());
            a.gameObject().SetActive(false);
        }
        // In the second case no frame has passed since the system went off, so going off must
        // itself put the attractor back on.
        EXPECT_TRUE(Live(attractor).activeSelf());
        scene.Destroy(a.gameObject());
        scene.Destroy(Live(attractor));
        scene.Step(0);
    }
}

}  // namespace
