// The frame order and the lifecycle: the scene is the one dispatcher, so
// these tests pin down who is called when, including objects created,
// destroyed and (de)activated in the middle of a pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "Recorder.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine::testing {
namespace {

constexpr float kDelta = 1.0f / 60;

struct FixedCounter : Component {
    ENGINE_COMPONENT(FixedCounter)
public:
    int fixed = 0;

protected:
    void FixedUpdate() override { ++fixed; }
};

struct Holder : Component {
    ENGINE_COMPONENT(Holder)
public:
    Ref<GameObject> inside;
    Ref<GameObject> outside;
    template <class V>
    void Reflect(V& v) {
        v("inside", inside);
        v("outside", outside);
    }
};

// Hooks overridden in different places: the scene calls only the hooks a
// type overrides, so an override it fails to see is a hook never called.
struct LateOnly : Component {
    ENGINE_COMPONENT(LateOnly)
public:
    Journal* journal = nullptr;

protected:
    void LateUpdate() override { journal->push_back("late.LateUpdate"); }
    void OnGUI() override { journal->push_back("late.OnGUI"); }
};

// Derived from a declared type without declaring itself.
struct Undeclared : LateOnly {
protected:
    void Update() override { journal->push_back("undeclared.Update"); }
};

// An abstract base that keeps its override private.
class HiddenBase : public Component {
public:
    Journal* journal = nullptr;

private:
    void Update() override { journal->push_back("hidden.Update"); }
};
struct FromHiddenBase : HiddenBase {
    ENGINE_COMPONENT(FromHiddenBase)
};

// A concrete component type derived from another one.
struct FromRecorder : Recorder {
    ENGINE_COMPONENT(FromRecorder)
public:
    using Recorder::Recorder;
};

// Switches another object on from its Start.
struct Activator : Component {
    ENGINE_COMPONENT(Activator)
public:
    GameObject* target = nullptr;

protected:
    void Start() override { target->SetActive(true); }
};

// Makes a new object with a Recorder when it is destroyed.
struct Heir : Component {
    ENGINE_COMPONENT(Heir)
public:
    Journal* journal = nullptr;

protected:
    void OnDestroy() override { AddRecorder(scene().CreateGameObject("Heir"), *journal, "h"); }
};

Journal Only(const Journal& j, const std::string& prefix) {
    Journal out;
    for (const auto& line : j)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

TEST(Lifecycle, FirstFramesRunHooksInDocumentedOrder) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& a = scene.CreateGameObject("A");
    AddRecorder(a, j, "a");
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));

    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"a.Start", "a.Update", "a.LateUpdate"}));

    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"a.Update", "a.LateUpdate"}));
}

TEST(Lifecycle, UpdateRunsInCreationOrder) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    for (const char* name : {"c", "a", "b"}) AddRecorder(scene.CreateGameObject(name), j, name);
    scene.Step(kDelta);
    Journal updates;
    for (auto& line : j)
        if (line.find(".Update") != std::string::npos) updates.push_back(line);
    EXPECT_EQ(updates, (Journal{"c.Update", "a.Update", "b.Update"}));
}

TEST(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrame) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    bool spawned = false;
    auto& spawner = AddRecorder(scene.CreateGameObject("Spawner"), j, "s");
    spawner.onUpdate = [&](Recorder& self) {
        if (spawned) return;
        spawned = true;
        AddRecorder(self.scene().CreateGameObject("Child"), j, "c");
    };
    scene.Step(kDelta);
    EXPECT_EQ(Only(j, "c."), (Journal{"c.Awake", "c.OnEnable"}));
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(Only(j, "c."), (Journal{"c.Start", "c.Update", "c.LateUpdate"}));
}

TEST(Lifecycle, DestroyDuringUpdateSkipsLaterHooksAndFreesAtEndOfFrame) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& victim = scene.CreateGameObject("Victim");
    AddRecorder(victim, j, "v");
    Ref<GameObject> ref = victim;
    // Created after the victim, so the victim's Update of this frame has run.
    auto& killer = AddRecorder(scene.CreateGameObject("Killer"), j, "k");
    killer.onUpdate = [&](Recorder& self) {
        if (ref) self.scene().Destroy(*ref);
    };
    scene.Step(kDelta);  // starts; killer destroys the victim after its Update
    EXPECT_EQ(Only(j, "v."), (Journal{"v.Awake", "v.OnEnable", "v.Start", "v.Update", "v.OnDisable", "v.OnDestroy"}));
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST(Lifecycle, DestroyedEarlierInFrameGetsNoUpdate) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& killer = AddRecorder(scene.CreateGameObject("Killer"), j, "k");
    auto& victim = scene.CreateGameObject("Victim");
    AddRecorder(victim, j, "v");
    Ref<GameObject> ref = victim;
    scene.Step(kDelta);
    killer.onUpdate = [&](Recorder& self) {
        if (ref) self.scene().Destroy(*ref);
    };
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(Only(j, "v."), (Journal{"v.OnDisable", "v.OnDestroy"}));
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, DelayedDestroyWaitsItsTime) {
    Scene scene;
    auto& go = scene.CreateGameObject("Timed");
    Ref<GameObject> ref = go;
    scene.Destroy(go, 0.1f);
    for (int i = 0; i < 4; ++i) scene.Step(0.02f);
    EXPECT_TRUE(ref) << "gone before its delay";
    for (int i = 0; i < 2; ++i) scene.Step(0.02f);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, ActivationCascadesThroughChildren) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& parent = scene.CreateGameObject("Parent");
    auto& child = scene.CreateGameObject("Child", &parent.transform());
    auto& inactiveChild = scene.CreateGameObject("Off", &parent.transform());
    inactiveChild.SetActive(false);
    AddRecorder(parent, j, "p");
    AddRecorder(child, j, "c");
    AddRecorder(inactiveChild, j, "o");
    EXPECT_EQ(Only(j, "o."), Journal{}) << "an inactive object does not wake";

    j.clear();
    parent.SetActive(false);
    EXPECT_EQ(j, (Journal{"p.OnDisable", "c.OnDisable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());

    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, Journal{}) << "nothing under an inactive parent updates";

    j.clear();
    parent.SetActive(true);
    EXPECT_EQ(j, (Journal{"p.OnEnable", "c.OnEnable"}));

    j.clear();
    inactiveChild.SetActive(true);
    EXPECT_EQ(j, (Journal{"o.Awake", "o.OnEnable"})) << "first activation wakes";
}

TEST(Lifecycle, DisablingAComponentStopsItsUpdates) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& r = AddRecorder(scene.CreateGameObject("A"), j, "a");
    scene.Step(kDelta);
    j.clear();
    r.SetEnabled(false);
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"a.OnDisable"}));
}

TEST(Lifecycle, InstantiateCopiesTreeAndRemapsInternalRefs) {
    Scene scene;
    auto& other = scene.CreateGameObject("Other");
    auto& root = scene.CreateGameObject("Root");
    auto& blade = scene.CreateGameObject("Blade", &root.transform());
    auto& h = root.AddComponent<Holder>();
    h.inside = blade;
    h.outside = other;

    auto& copy = scene.Instantiate(root);
    auto* hc = copy.GetComponent<Holder>();
    ASSERT_NE(hc, nullptr);
    ASSERT_EQ(copy.transform().childCount(), 1);
    EXPECT_EQ(hc->inside.Get(), &copy.transform().GetChild(0)->gameObject());
    EXPECT_NE(hc->inside.Get(), &blade);
    EXPECT_EQ(hc->outside.Get(), &other) << "a reference out of the tree is kept";
}

TEST(Lifecycle, TemplatesNeverWake) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& tpl = scene.CreateGameObject("Axe", &scene.Templates().transform());
    AddRecorder(tpl, j, "t");
    scene.Step(kDelta);
    EXPECT_EQ(j, Journal{});
    EXPECT_EQ(scene.FindTemplate("Axe"), &tpl);

    auto& live = scene.Instantiate(tpl);
    EXPECT_TRUE(live.activeInHierarchy());
    EXPECT_EQ(j, (Journal{"t.Awake", "t.OnEnable"}));
}

TEST(Lifecycle, FixedStepsRunPerElapsedTimeAndAreCapped) {
    Scene scene;
    auto& c = scene.CreateGameObject("C").AddComponent<FixedCounter>();
    scene.Step(0.05f);
    EXPECT_EQ(c.fixed, 2);  // 0.05 s holds two 0.02 s steps
    scene.Step(0.05f);
    EXPECT_EQ(c.fixed, 5);  // the 0.01 s left over carries
    int before = c.fixed;
    scene.Step(10.0f);  // a stalled frame does not replay ten seconds
    EXPECT_LE(c.fixed - before, int(scene.clock().maximumDeltaTime / 0.02f) + 1);
}

TEST(Lifecycle, FrameCountStartsAtZeroAndTimeScaleScalesDelta) {
    Scene scene;
    std::vector<std::int64_t> frames;
    std::vector<float> deltas;
    scene.AddHook(Phase::Animation, [&] {
        frames.push_back(Time::frameCount());
        deltas.push_back(Time::deltaTime());
    });
    scene.Step(0.1f);
    Time::SetTimeScale(0.5f);
    scene.Step(0.1f);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1}));
    EXPECT_FLOAT_EQ(deltas[0], 0.1f);
    EXPECT_FLOAT_EQ(deltas[1], 0.05f);
}

TEST(Lifecycle, HooksOverriddenAnywhereInTheTypeAreCalled) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    scene.CreateGameObject("Late").AddComponent<LateOnly>().journal = &j;
    scene.CreateGameObject("Hidden").AddComponent<FromHiddenBase>().journal = &j;
    scene.CreateGameObject("Derived").AddComponent<FromRecorder>(j, "d");
    scene.CreateGameObject("Undeclared").AddComponent<Undeclared>().journal = &j;
    scene.Step(kDelta);
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"hidden.Update", "d.Update", "undeclared.Update", "late.LateUpdate", "d.LateUpdate",
                          "late.LateUpdate", "late.OnGUI", "late.OnGUI"}));
}

// Start runs once, in creation order, in the first frame a component is
// awake, enabled and active at the start pass, however it got there.
TEST(Lifecycle, StartFollowsCreationOrderWheneverComponentsBecomeReady) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& a = scene.CreateGameObject("A");
    auto& b = scene.CreateGameObject("B");
    auto& c = scene.CreateGameObject("C");
    AddRecorder(a, j, "a");
    AddRecorder(b, j, "b");
    Recorder& cr = AddRecorder(c, j, "c");
    a.SetActive(false);
    b.SetActive(false);
    cr.SetEnabled(false);
    for (int i = 0; i < 3; ++i) scene.Step(kDelta);

    // Ready again in the reverse of their creation order.
    cr.SetEnabled(true);
    b.SetActive(true);
    a.SetActive(true);
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(Only(j, ""), (Journal{"a.Start", "b.Start", "c.Start", "a.Update", "b.Update", "c.Update",
                                    "a.LateUpdate", "b.LateUpdate", "c.LateUpdate"}));

    // Off and on again: no second Start.
    b.SetActive(false);
    b.SetActive(true);
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(Only(j, "b."), (Journal{"b.Update", "b.LateUpdate"}));
}

// As a walk over all components in creation order: an object switched on by
// a Start starts in the same pass when it comes later in that order, and in
// the next frame when it comes earlier.
TEST(Lifecycle, StartSwitchingOthersOnStartsOnlyLaterOnesInTheSameFrame) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& early = scene.CreateGameObject("Early");
    AddRecorder(early, j, "early");
    auto& first = scene.CreateGameObject("First").AddComponent<Activator>();
    auto& late = scene.CreateGameObject("Late");
    AddRecorder(late, j, "late");
    auto& second = scene.CreateGameObject("Second").AddComponent<Activator>();
    first.target = &late;
    second.target = &early;
    early.SetActive(false);
    late.SetActive(false);
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"late.OnEnable", "late.Start", "early.OnEnable", "late.Update", "late.LateUpdate"}));
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"early.Start", "early.Update", "late.Update", "early.LateUpdate", "late.LateUpdate"}));
}

TEST(Lifecycle, DestroyingOneComponentStopsOnlyIt) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& go = scene.CreateGameObject("Both");
    Recorder& gone = AddRecorder(go, j, "gone");
    AddRecorder(go, j, "kept");
    Ref<Recorder> ref = gone;
    scene.Step(kDelta);
    scene.Destroy(gone);
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"kept.Update", "kept.LateUpdate", "gone.OnDisable", "gone.OnDestroy"}))
        << "marked before the frame: no Update";
    EXPECT_FALSE(ref);
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"kept.Update", "kept.LateUpdate"}));
}

TEST(Lifecycle, ComponentsMadeAndDestroyedInOneFrameLeaveNoTrace) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& spawner = AddRecorder(scene.CreateGameObject("Spawner"), j, "s");
    int made = 0;
    spawner.onUpdate = [&](Recorder& self) {
        // Made in Update and destroyed at once: queued for Start and freed
        // in the same frame.
        GameObject& go = self.scene().CreateGameObject("Brief");
        AddRecorder(go, j, "b" + std::to_string(made++));
        self.scene().Destroy(go);
    };
    for (int i = 0; i < 3; ++i) scene.Step(kDelta);
    EXPECT_EQ(Only(j, "b0."), (Journal{"b0.Awake", "b0.OnEnable", "b0.OnDisable", "b0.OnDestroy"}));
    EXPECT_EQ(Only(j, "b1.Start"), Journal{});
    EXPECT_EQ(scene.ObjectCount(), 2u) << "the templates root and the spawner";
}

TEST(Lifecycle, ObjectsMadeWhileDestroyingStartNextFrame) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& dying = scene.CreateGameObject("Dying");
    dying.AddComponent<Heir>().journal = &j;
    scene.Step(kDelta);
    scene.Destroy(dying);
    scene.Step(kDelta);  // the heir is made at the end of this frame
    EXPECT_EQ(j, (Journal{"h.Awake", "h.OnEnable"}));
    j.clear();
    scene.Step(kDelta);
    EXPECT_EQ(j, (Journal{"h.Start", "h.Update", "h.LateUpdate"}));
}

TEST(Lifecycle, HooksAddedOrRemovedDuringAPhaseTakeEffectNextTime) {
    Scene scene;
    std::vector<std::string> ran;
    Scene::HookId second = 0;
    Scene::HookId first = scene.AddHook(Phase::Animation, [&] {
        ran.push_back("first");
        scene.RemoveHook(first);   // itself, while it runs
        scene.RemoveHook(second);  // a later one of this phase
        scene.AddHook(Phase::Animation, [&] { ran.push_back("added"); });
    });
    second = scene.AddHook(Phase::Animation, [&] { ran.push_back("second"); });
    scene.Step(kDelta);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    ran.clear();
    scene.Step(kDelta);
    EXPECT_EQ(ran, (std::vector<std::string>{"added"}));
}

// A bot feeds the devices before they update: a hook added first runs before
// its phase's older hooks, whatever phase the others are in.
TEST(Lifecycle, AHookAddedFirstRunsBeforeTheOlderHooksOfItsPhase) {
    Scene scene;
    std::vector<std::string> ran;
    scene.AddHook(Phase::Input, [&] { ran.push_back("devices"); });
    scene.AddHook(Phase::Animation, [&] { ran.push_back("tweens"); });
    scene.AddHook(Phase::Input, [&] { ran.push_back("bot"); });
    scene.AddHook(Phase::Animation, [&] { ran.push_back("early tweens"); }, Scene::HookOrder::First);
    scene.AddHook(Phase::Input, [&] { ran.push_back("taps"); }, Scene::HookOrder::First);
    scene.Step(kDelta);
    EXPECT_EQ(ran, (std::vector<std::string>{"taps", "devices", "bot", "early tweens", "tweens"}));
}

}  // namespace
}  // namespace engine::testing
