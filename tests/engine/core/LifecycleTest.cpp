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

}  // namespace
}  // namespace engine::testing
