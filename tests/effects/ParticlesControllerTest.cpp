/*
 * Checks the controller that holds the shared particle effects and the static Instance through
 * which they are reached. Some tests load a small JSON scene, which links the effects by object
 * path, while others build the controller by hand and leave its effects unset. They then read the
 * getters, step the scene, and look at the particle systems themselves to see what was started,
 * stopped or cleared. Instance is shared by the whole process, so the fixture resets it after each
 * test.
 */
#include "effects/ParticlesController.h"

#include <gtest/gtest.h>

#include "EffectFixture.h"
#include "effects/AttractableParticleSystem.h"
#include "effects/Fireworks.h"
#include "effects/VisualEffect.h"
#include "engine/data/Loader.h"

using namespace effectstest;

namespace {

// Adds scene loading to the shared effect fixture, so a test can start either from kScene or from
// objects it creates itself.
class ParticlesControllerTest : public EffectFixture {
protected:
    // Instance is static and outlives the test's scene; left alone, it could point into a
    // destroyed scene when the next test starts.
    ~ParticlesControllerTest() override { ParticlesController::Instance = nullptr; }

    // Covers the component types that kScene names in its "type" fields. A new type used in that
    // text has to be added here too.
    engine::ComponentRegistry Registry() {
        engine::ComponentRegistry registry;
        registry.Add<engine::ParticleSystem>();
        registry.Add<VisualEffect>();
        registry.Add<Fireworks>();
        registry.Add<AttractableParticleSystem>();
        registry.Add<ParticlesController>();
        return registry;
    }

    // Puts the objects described by the text into the fixture's scene. The registry is declared
    // before the loader that is given it, so it also outlives it, and both are gone when the call
    // returns.
    void Load(const std::string& text) {
        engine::ComponentRegistry registry = Registry();
        engine::DataLoader loader(scene, registry);
        loader.AddScene("data/scene.json", text);
        loader.Load();
    }
};

// The shared effects as a scene file names them; the smoke is left out.
constexpr const char* kScene = R"({"objects": [
    {"name": "Effects", "components": [
        {"type": "ParticlesController", "hitPS": "Effects/Hit", "splashPs": "Effects/Splash",
         "speedPs": "Effects/Speed", "explosionPs": "Effects/Explosion",
         "fireworks": "Effects/Fireworks", "confetti": "Effects/Confetti"}],
     "children": [
        {"name": "Hit", "components": [{"type": "ParticleSystem", "playOnAwake": false},
                                       {"type": "VisualEffect", "targetOffset": [0, 1, 0]}]},
        {"name": "Splash", "components": [{"type": "ParticleSystem", "playOnAwake": false},
                                          {"type": "VisualEffect"}]},
        {"name": "Speed", "components": [{"type": "ParticleSystem", "playOnAwake": false},
                                         {"type": "VisualEffect"}]},
        {"name": "Explosion", "components": [{"type": "ParticleSystem", "playOnAwake": false},
                                             {"type": "VisualEffect"}]},
        {"name": "Fireworks", "components": [
            {"type": "ParticleSystem", "playOnAwake": false},
            {"type": "Fireworks", "delay": 0.25, "count": 3, "distanceFromCamera": 8,
             "optinalRules": [{"xMin": 0.1, "xMax": 0.2, "yMin": 0.3, "yMax": 0.4}],
             "viewportScale": [0.5, 0.5], "viewportOffset": [0.25, 0.25], "worldRadius": 3}]},
        {"name": "Confetti", "components": [{"type": "ParticleSystem", "playOnAwake": false},
                                            {"type": "VisualEffect"}]},
        {"name": "Coins", "components": [
            {"type": "ParticleSystem", "playOnAwake": false},
            {"type": "AttractableParticleSystem", "attractor": "Effects/Coins/Pull",
             "particlesCount": [4, 6]}],
         "children": [{"name": "Pull"}]}]}]})";

// Follows the references from the JSON paths to live components, then samples the values of the
// nested components.
TEST_F(ParticlesControllerTest, ASceneFileSetsTheNamedEffectsAndTheInstance) {
    Load(kScene);
    ASSERT_NE(ParticlesController::Instance, nullptr);
    ParticlesController& pc = Live(ParticlesController::Instance);
    EXPECT_EQ(&pc.gameObject(), scene.Find("Effects"));

    // The getters return different component types, so the table holds them as the base Component
    // and compares the objects that own them.
    struct Named {
        const char* path;
        engine::Component* got;
    };
    const Named named[] = {
        {"Effects/Hit", pc.HitPS()},           {"Effects/Splash", pc.SplashPs()},
        {"Effects/Speed", pc.SpeedPs()},       {"Effects/Explosion", pc.ExplosionPs()},
        {"Effects/Fireworks", pc.Fireworks()}, {"Effects/Confetti", pc.Confetti()}};
    for (const Named& n : named) {
        SCOPED_TRACE(n.path);
        ASSERT_NE(n.got, nullptr);
        EXPECT_EQ(&Live(n.got).gameObject(), scene.Find(n.path));
    }
    // The scene text has no key for the smoke, and a reference that was never set reads as null.
    EXPECT_EQ(pc.SmokePs(), nullptr);

    // Each effect found the system of its own object when it woke.
    EXPECT_EQ(Live(pc.HitPS()).particleSystem.Get(),
              Live(scene.Find("Effects/Hit")).GetComponent<engine::ParticleSystem>());
    EXPECT_EQ(Live(pc.HitPS()).targetOffset, engine::Vec3(0, 1, 0));
    // The keys in the text match the field names letter for letter, including optinalRules.
    Fireworks& fw = Live(pc.Fireworks());
    EXPECT_EQ(fw.count, 3);
    ASSERT_EQ(fw.optinalRules.size(), 1u);
    EXPECT_FLOAT_EQ(fw.optinalRules[0].yMax, 0.4f);
    EXPECT_EQ(fw.viewportOffset, engine::Vec2(0.25f, 0.25f));
    EXPECT_NE(fw.fireworksPS.Get(), nullptr);
    auto* coins = Live(scene.Find("Effects/Coins")).GetComponent<AttractableParticleSystem>();
    // The path names an object, but the field holds that object's transform.
    EXPECT_EQ(Live(coins).attractor.Get(), &Live(scene.Find("Effects/Coins/Pull")).transform());
    EXPECT_EQ(Live(coins).particlesCount, engine::Vec2(4, 6));
}

// Only the splash object is destroyed. The controller stays alive, so its getter has to notice the
// loss by itself, and the hit effect must be unaffected.
TEST_F(ParticlesControllerTest, AnEffectThatIsGoneReadsAsNone) {
    Load(kScene);
    ParticlesController& pc = Live(ParticlesController::Instance);
    scene.Destroy(Live(scene.Find("Effects/Splash")));
    // A frame passes before the getter is read, leaving room for a destruction that completes
    // during the step.
    scene.Step(kFrame);
    EXPECT_EQ(pc.SplashPs(), nullptr);
    EXPECT_NE(pc.HitPS(), nullptr);
}

TEST_F(ParticlesControllerTest, TheInstanceIsClearedWhenTheControllerIsDestroyed) {
    engine::GameObject& go = scene.CreateGameObject("Effects");
    ParticlesController& pc = go.AddComponent<ParticlesController>();
    // Instance is already set when AddComponent returns; no frame has been stepped yet.
    EXPECT_EQ(ParticlesController::Instance, &pc);
    scene.Destroy(go);
    scene.Step(kFrame);
    EXPECT_EQ(ParticlesController::Instance, nullptr);
}

TEST_F(ParticlesControllerTest, SpaceTogglesTheConfettiAndIsHarmlessWithoutOne) {
    engine::GameObject& go = scene.CreateGameObject("Effects");
    ParticlesController& pc = go.AddComponent<ParticlesController>();
    bool spaceDown = false;
    // The lambda captures spaceDown by reference, so assigning the variable before a step is how
    // the test works the key.
    pc.SetSpaceKeySource([&] { return spaceDown; });

    // No confetti set: nothing to toggle, nothing breaks.
    spaceDown = true;
    scene.Step(kFrame);
    pc.ToggleConfetti();

    engine::GameObject& confettiObject =
        MakeEffectObject("Confetti", [](engine::GameObject& o) { o.AddComponent<VisualEffect>(); });
    VisualEffect& confetti = Live(confettiObject.GetComponent<VisualEffect>());
    // A looping system does not run out by itself, so the stop seen at the end must come from the
    // toggle.
    Live(confetti.particleSystem).looping = true;
    pc.confetti = &confetti;

    // spaceDown is still true from the step without a confetti; no release comes before this
    // start.
    scene.Step(kFrame);
    EXPECT_TRUE(confetti.IsPlaying());
    spaceDown = false;
    scene.Step(kFrame);
    EXPECT_TRUE(confetti.IsPlaying()) << "only a press toggles";
    spaceDown = true;
    scene.Step(kFrame);
    EXPECT_FALSE(confetti.IsPlaying());
    EXPECT_EQ(Live(confetti.particleSystem).particleCount(), 1) << "stopped, not cleared";
}

}  // namespace

// Unlike the toggle, which leaves particles flying, this stop must also remove those already
// emitted.
TEST_F(ParticlesControllerTest, StoppingTheCelebrationClearsTheSplashFireworksAndConfettiAtOnce) {
    Load(kScene);
    ParticlesController& pc = Live(ParticlesController::Instance);
    VisualEffect& splash = Live(pc.SplashPs());
    VisualEffect& confetti = Live(pc.Confetti());
    // The fireworks keep their system in fireworksPS, not in particleSystem as the other two
    // effects do.
    engine::ParticleSystem& fireworks = Live(Live(pc.Fireworks()).fireworksPS);
    for (engine::ParticleSystem* ps : {&Live(splash.particleSystem), &Live(confetti.particleSystem), &fireworks}) {
        // Looping and emitting by hand make sure each system would still be playing and have
        // particles if the stop did nothing.
        ps->looping = true;
        ps->Play();
        ps->Emit(5);
    }
    scene.Step(kFrame);
    ASSERT_GT(Live(splash.particleSystem).particleCount(), 0);
    pc.StopCelebration();
    // A system that was still emitting would show new particles after this frame.
    scene.Step(kFrame);
    for (engine::ParticleSystem* ps : {&Live(splash.particleSystem), &Live(confetti.particleSystem), &fireworks}) {
        EXPECT_FALSE(ps->isPlaying()) << ps->gameObject().name;
        EXPECT_EQ(ps->particleCount(), 0) << ps->gameObject().name << ": nothing left flying";
    }
    // Without the effects it does nothing.
    ParticlesController& bare = scene.CreateGameObject("Bare").AddComponent<ParticlesController>();
    bare.StopCelebration();
}
