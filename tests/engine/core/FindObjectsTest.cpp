// Scene-wide lookups by type. The scene remembers, per type asked for, which
// components are one, so every change after a lookup (new components, copies,
// destruction, activation, moves into or out of the templates) must show in
// the next answer, in creation order, exactly as a walk over every component
// would give it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine::testing {
namespace {

// The base type that most lookups here ask for; Box and Ball are found through it.
struct Shape : Component {
    ENGINE_COMPONENT(Shape)
};
struct Marked {  // an interface outside the component tree
    virtual ~Marked() = default;
};
struct Box : Shape, Marked {
    ENGINE_COMPONENT(Box)
};
struct Ball : Shape {
    ENGINE_COMPONENT(Ball)
};
// Not a Shape, so it must stay out of the Shape answers although it sits on the same object as a
// Box.
struct Plain : Component {
    ENGINE_COMPONENT(Plain)
};

constexpr float kDelta = 1.0f / 60;

template <class T>
std::vector<std::string> Names(const std::vector<T*>& found) {
    std::vector<std::string> out;
    // The cast goes by the object's real type, which lets it cross from Marked, unrelated to
    // Component, to the component that implements it.
    for (T* t : found) out.push_back(dynamic_cast<Component*>(t)->gameObject().name);
    return out;
}

// Components are created a, b, off, c (b under a group, off inactive), with a
// template of a box beside them.
struct Level {
    Scene scene;
    GameObject& a = scene.CreateGameObject("a");
    GameObject& group = scene.CreateGameObject("group");
    GameObject& b = scene.CreateGameObject("b", &group.transform());
    GameObject& off = scene.CreateGameObject("off");
    GameObject& c = scene.CreateGameObject("c");
    GameObject& tpl = scene.CreateGameObject("tpl", &scene.Templates().transform());
    // Members are initialised in the order they are declared, so these lines fix the creation
    // order the expected lists rely on. Moving one changes the answers.
    Box& aBox = a.AddComponent<Box>();
    Ball& bBall = b.AddComponent<Ball>();
    Ball& offBall = off.AddComponent<Ball>();
    Box& cBox = c.AddComponent<Box>();
    Box& tplBox = tpl.AddComponent<Box>();
    // Runs after all the members above, so the Plain component comes last and off is switched off
    // only once its Ball exists.
    Level() {
        a.AddComponent<Plain>();
        off.SetActive(false);
    }
    std::vector<std::string> Active() { return Names(scene.FindObjectsOfType<Shape>()); }
    std::vector<std::string> All() { return Names(scene.FindObjectsOfType<Shape>(true)); }
};

using NameList = std::vector<std::string>;

TEST(FindObjectsOfType, FollowsEveryChangeAfterALookup) {
    struct Case {
        const char* name;
        std::function<void(Level&)> change;
        NameList active;
        // Names repeat when one object holds several matches: a Ball added to a gives a second "a"
        // at the end, because the order is that of the components, not of the objects.
        NameList all;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Level&) {}, {"a", "b", "c"}, {"a", "b", "off", "c"}},
        {"a component added to an earlier object comes last",
         [](Level& l) { l.a.AddComponent<Ball>(); }, {"a", "b", "c", "a"}, {"a", "b", "off", "c", "a"}},
        {"one added to an inactive object counts only with the inactive",
         [](Level& l) { l.off.AddComponent<Box>(); }, {"a", "b", "c"}, {"a", "b", "off", "c", "off"}},
        {"a copy of a template is found, the template is not",
         [](Level& l) { l.scene.Instantiate(l.tpl).name = "copy"; },
         {"a", "b", "c", "copy"}, {"a", "b", "off", "c", "copy"}},
        {"a copy made in an awake batch",
         [](Level& l) {
             // The batch closes at the end of this lambda, before the lookups that follow the
             // change.
             AwakeBatch batch(l.scene);
             l.scene.Instantiate(l.c).name = "copy";
         },
         {"a", "b", "c", "copy"}, {"a", "b", "off", "c", "copy"}},
        {"a parent switched off", [](Level& l) { l.group.SetActive(false); }, {"a", "c"},
         {"a", "b", "off", "c"}},
        {"switched off and on", [](Level& l) { l.group.SetActive(false); l.group.SetActive(true); },
         {"a", "b", "c"}, {"a", "b", "off", "c"}},
        {"moved under an inactive parent", [](Level& l) { l.c.transform().SetParent(&l.off.transform()); },
         {"a", "b"}, {"a", "b", "off", "c"}},
        {"switched on keeps creation order", [](Level& l) { l.off.SetActive(true); },
         {"a", "b", "off", "c"}, {"a", "b", "off", "c"}},
        {"moved into the templates", [](Level& l) { l.a.transform().SetParent(&l.scene.Templates().transform()); },
         {"b", "c"}, {"b", "off", "c"}},
        {"a template moved out of them",
         [](Level& l) { l.tpl.transform().SetParent(nullptr); }, {"a", "b", "c", "tpl"},
         {"a", "b", "off", "c", "tpl"}},
        {"a disabled component is still found", [](Level& l) { l.cBox.SetEnabled(false); },
         {"a", "b", "c"}, {"a", "b", "off", "c"}},
        {"a destroyed component, before the frame ends", [](Level& l) { l.scene.Destroy(l.bBall); },
         {"a", "c"}, {"a", "off", "c"}},
        {"a destroyed component, once freed", [](Level& l) { l.scene.Destroy(l.bBall); l.scene.Step(kDelta); },
         {"a", "c"}, {"a", "off", "c"}},
        {"a destroyed subtree, once freed", [](Level& l) { l.scene.Destroy(l.group); l.scene.Step(kDelta); },
         {"a", "c"}, {"a", "off", "c"}},
        {"an inactive object destroyed", [](Level& l) { l.scene.Destroy(l.off); }, {"a", "b", "c"},
         {"a", "b", "c"}},
    };
    for (const Case& k : cases) {
        // A new level for each case, so one change cannot leak into the next and the remembered
        // lists start out empty.
        Level l;
        // Asked before the change, so the answers after it cannot come from a
        // fresh walk alone.
        l.Active();
        l.All();
        // Also makes the scene remember an interface type before the change. Only the two boxes
        // outside the templates are Marked.
        EXPECT_EQ(Names(l.scene.FindObjectsOfType<Marked>(true)), (NameList{"a", "c"})) << k.name;
        k.change(l);
        EXPECT_EQ(l.Active(), k.active) << k.name;
        EXPECT_EQ(l.All(), k.all) << k.name << ", inactive included";
    }
}

TEST(FindObjectsOfType, AnswersByExactTypeBaseAndInterfaceWithTheirOwnAddresses) {
    Level l;
    // Makes the scene remember the Balls before d exists, so the later answer {"b", "d"} has to
    // include a component added since.
    l.scene.FindObjectsOfType<Ball>();
    GameObject& d = l.scene.CreateGameObject("d");
    Box& dBox = d.AddComponent<Box>();
    d.AddComponent<Ball>();
    EXPECT_EQ(Names(l.scene.FindObjectsOfType<Box>()), (NameList{"a", "c", "d"}));
    EXPECT_EQ(Names(l.scene.FindObjectsOfType<Ball>()), (NameList{"b", "d"}));
    EXPECT_EQ(Names(l.scene.FindObjectsOfType<Plain>()), (NameList{"a"}));
    // Ball and Plain are not Marked, which leaves the boxes of a, c and d, in that order, with d's
    // at index 2.
    const std::vector<Marked*> marked = l.scene.FindObjectsOfType<Marked>();
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_EQ(marked[2], static_cast<Marked*>(&dBox)) << "the interface part, not the component's address";
    // With several matches the single lookup gives the first in creation order.
    EXPECT_EQ(l.scene.FindObjectOfType<Box>(), &l.aBox);
    // Five from the level (the boxes of a and c, the Balls of b and off, the Plain) and two on d
    // make seven. The template's box is left out, and the objects' transforms are not counted.
    EXPECT_EQ(l.scene.FindObjectsOfType<Component>(true).size(), 7u);
    EXPECT_EQ(l.scene.FindObjectsOfType<Box>(true).size(), 3u) << "the template's box is never found";
    (void)l.tplBox;
    (void)l.offBall;
}

TEST(FindObjectsOfType, TheTemplatesRootItselfCountsOnlyWithTheInactive) {
    Level l;
    // Put on the root itself, not below it. The root's own components are found when inactive ones
    // are asked for, while tpl underneath stays hidden in both lists.
    l.scene.Templates().AddComponent<Ball>();
    EXPECT_EQ(l.All(), (NameList{"a", "b", "off", "c", "[Templates]"}));
    EXPECT_EQ(l.Active(), (NameList{"a", "b", "c"}));
}

// Services go after every object; one that looks the scene over as it goes
// finds nothing rather than reading freed objects.
struct LastLook {
    explicit LastLook(Scene& s) : scene(s) {}
    // Looks twice, with and without the inactive, and adds the sizes, so a match in either shows.
    // It writes through found, which must be set before the scene goes and point to something that
    // outlives it.
    ~LastLook() { *found = scene.FindObjectsOfType<Shape>().size() + scene.FindObjectsOfType<Shape>(true).size(); }
    Scene& scene;
    std::size_t* found = nullptr;
};

TEST(FindObjectsOfType, ALookupWhileTheSceneIsTornDownFindsNothing) {
    // Starts at a value no correct run leaves behind, so the test also fails if the destructor
    // never ran.
    std::size_t found = 99;
    {
        Level l;
        // Fills the remembered list while the objects are alive; that list is what must not be
        // handed out once they are freed.
        l.Active();
        l.scene.Service<LastLook>().found = &found;
    }
    EXPECT_EQ(found, 0u);
}

}  // namespace
}  // namespace engine::testing
