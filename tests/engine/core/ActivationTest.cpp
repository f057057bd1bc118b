// activeInHierarchy is remembered per object rather than walked up the tree
// each time, so every way an ancestor's state or the tree itself changes must
// bring the whole subtree up to date; a stale answer would run, or skip, the
// hooks of a whole subtree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Recorder.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine::testing {
namespace {

constexpr float kDelta = 1.0f / 60;

// What activeInHierarchy must say: the object and every ancestor active.
bool Walked(const GameObject& go) {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) return false;
    return true;
}

// Grandparent G > parent P > child C, with a root R beside them.
struct Tree {
    Journal journal;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    GameObject& g = scene.CreateGameObject("G");
    GameObject& p = scene.CreateGameObject("P", &g.transform());
    GameObject& c = scene.CreateGameObject("C", &p.transform());
    GameObject& r = scene.CreateGameObject("R");
    Recorder& cr = AddRecorder(c, journal, "c");

    std::vector<GameObject*> All() { return {&g, &p, &c, &r}; }
};

struct Case {
    const char* name;
    std::function<void(Tree&)> act;
    bool childActive;
};

TEST(Activation, CachedStateFollowsAncestorsAndReparenting) {
    const std::vector<Case> cases = {
        {"grandparent off", [](Tree& t) { t.g.SetActive(false); }, false},
        {"grandparent off and on", [](Tree& t) { t.g.SetActive(false); t.g.SetActive(true); }, true},
        {"parent off, grandparent toggled",
         [](Tree& t) { t.p.SetActive(false); t.g.SetActive(false); t.g.SetActive(true); }, false},
        {"moved under an inactive root", [](Tree& t) { t.r.SetActive(false); t.c.transform().SetParent(&t.r.transform()); }, false},
        {"moved out from under an inactive grandparent",
         [](Tree& t) { t.g.SetActive(false); t.c.transform().SetParent(nullptr, false); }, true},
        {"parent moved under an inactive root",
         [](Tree& t) { t.r.SetActive(false); t.p.transform().SetParent(&t.r.transform()); }, false},
        {"inactive root moved under the child, then activated",
         [](Tree& t) {
             t.r.SetActive(false);
             t.r.transform().SetParent(&t.c.transform());
             t.r.SetActive(true);
         },
         true},
        {"grandparent moved under an inactive root, which comes back on",
         [](Tree& t) {
             t.r.SetActive(false);
             t.g.transform().SetParent(&t.r.transform());
             t.r.SetActive(true);
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Tree t;
        t.scene.Step(kDelta);
        k.act(t);
        for (GameObject* go : t.All()) EXPECT_EQ(go->activeInHierarchy(), Walked(*go)) << go->name;
        EXPECT_EQ(t.c.activeInHierarchy(), k.childActive);

        // The child's hooks follow the same answer.
        t.journal.clear();
        t.scene.Step(kDelta);
        bool updated = std::find(t.journal.begin(), t.journal.end(), "c.Update") != t.journal.end();
        EXPECT_EQ(updated, k.childActive);
    }
}

TEST(Activation, ReparentingSendsDisableAndEnable) {
    Tree t;
    t.r.SetActive(false);
    t.scene.Step(kDelta);
    t.journal.clear();
    t.c.transform().SetParent(&t.r.transform());
    EXPECT_EQ(t.journal, (Journal{"c.OnDisable"}));
    t.journal.clear();
    t.c.transform().SetParent(&t.g.transform());
    EXPECT_EQ(t.journal, (Journal{"c.OnEnable"}));
}

TEST(Activation, CopiesAndNewChildrenTakeTheirParentsState) {
    Journal j;  // outlives the scene, which writes to it while tearing down
    Scene scene;
    auto& off = scene.CreateGameObject("Off");
    off.SetActive(false);
    auto& under = scene.CreateGameObject("Under", &off.transform());
    EXPECT_FALSE(under.activeInHierarchy()) << "created under an inactive parent";

    // An inactive subtree copied into the open: the copy's root stays off,
    // and so does its child, until the root is switched on.
    auto& source = scene.CreateGameObject("Source");
    auto& child = scene.CreateGameObject("Child", &source.transform());
    AddRecorder(child, j, "k");
    source.SetActive(false);
    auto& copy = scene.Instantiate(source);
    GameObject& copyChild = copy.transform().GetChild(0)->gameObject();
    EXPECT_FALSE(copy.activeInHierarchy());
    EXPECT_FALSE(copyChild.activeInHierarchy());

    // A live object copied under an inactive parent.
    auto& live = scene.CreateGameObject("Live");
    auto& placed = scene.Instantiate(live, &off.transform());
    EXPECT_FALSE(placed.activeInHierarchy());

    j.clear();
    copy.SetActive(true);
    EXPECT_TRUE(copyChild.activeInHierarchy());
    EXPECT_EQ(j, (Journal{"k.Awake", "k.OnEnable"}));
    off.SetActive(true);
    EXPECT_TRUE(placed.activeInHierarchy());
    EXPECT_TRUE(under.activeInHierarchy());
}

}  // namespace
}  // namespace engine::testing
