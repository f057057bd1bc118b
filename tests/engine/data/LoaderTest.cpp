/*
 * Feeds small JSON scenes and templates to the data loader and checks what comes out: the object
 * tree, poses, component fields, references and error messages. The in-memory tests go through
 * LoadText, which queues texts on a fresh loader and then runs it, while the folder test writes
 * real files and reads them with LoadScene and LoadTemplates. A registry has to know the component
 * types before loading starts. Results are looked up in the Scene by path, with templates kept
 * apart from live objects. The last tests add a field kind through a FieldReader specialisation
 * and read flag sets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestComponents.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"

using namespace engine;
using namespace datatest;

namespace {

// The scene is kept by the caller while the loader lives for one call only, so a second call on
// the same scene adds to what is there and can reach earlier templates only through the scene. The
// two file names are labels: nothing is read from disk, but they show up in error messages.
void LoadText(Scene& scene, const ComponentRegistry& registry, const std::string& sceneText,
              const std::string& templatesText = "") {
    // Adding only queues the texts; objects are looked up after Load, which runs once both files
    // are known, so a scene can name a template.
    DataLoader loader(scene, registry);
    if (!templatesText.empty()) loader.AddTemplates("data/templates/items.json", templatesText);
    loader.AddScene("data/scene.json", sceneText);
    loader.Load();
}

// Compares by distance, because rotations and Euler conversions leave small rounding errors that
// an exact comparison would trip over.
bool Near(Vec3 a, Vec3 b) {
    return glm::length(a - b) < 1e-4f;
}

}  // namespace

TEST(DataLoader, ASceneWithNestedChildrenBuildsTheTreeWithPosesAndFlags) {
    Scene scene;
    auto registry = MakeRegistry();
    LoadText(scene, registry, R"({"objects": [
        {"name": "World", "tag": "Respawn", "layer": 5, "children": [
            {"name": "Level", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
             "children": [{"name": "Grid", "active": false, "position": [0, 0, 1]}]}]},
        {"name": "Camera"}]})");

    ASSERT_EQ(scene.Roots().size(), 2u);
    GameObject* world = scene.Find("World");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->tag, "Respawn");
    EXPECT_EQ(world->layer, 5);
    EXPECT_FALSE(scene.IsTemplate(*world));
    GameObject* level = scene.Find("World/Level");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(Near(level->transform().localPosition(), {1, 2, 3}));
    EXPECT_TRUE(Near(level->transform().localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(Near(level->transform().localScale(), {2, 2, 2}));
    // Find reaches inactive objects too: Grid is found although it is loaded with active false.
    GameObject* grid = scene.Find("World/Level/Grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->activeSelf());
    // Level is turned 90 degrees about y and scaled 2: local +z becomes world +x, twice as far.
    EXPECT_TRUE(Near(grid->transform().position(), {3, 2, 3}));
    EXPECT_NE(scene.Find("Camera"), nullptr);
}

TEST(DataLoader, EveryFieldKindIsReadIntoTheComponent) {
    Scene scene;
    auto registry = MakeRegistry();
    // The numbers probe the width of the field types: 255 is the largest uint8, 4000000000 is
    // above the int maximum but fits a 32-bit unsigned, -9000000000 needs 64 bits, and 1e200 would
    // overflow a float.
    LoadText(scene, registry, R"({"objects": [{"name": "A", "components": [{"type": "Mover",
        "enabled": false, "speed": 2.5, "lives": -7, "level": 255, "count": 4000000000,
        "big": -9000000000, "weight": 1e200, "loud": true, "label": "hi", "mode": "Stuck",
        "flag": "B", "size": [1, 2], "offset": [1, 2.5, -3], "tint": "#FF800040", "turn": [90, 0, 0],
        "slots": [1, 2, 3.0],
        "stages": [{"title": "one", "ranges": [{"min": 1, "max": 2}, {"max": 5}]}, {}]}]}]})");

    Mover* m = &Comp<Mover>(Get(scene, "A"));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->enabled());
    EXPECT_FLOAT_EQ(m->speed, 2.5f);
    EXPECT_EQ(m->lives, -7);
    EXPECT_EQ(m->level, 255);
    EXPECT_EQ(m->count, 4000000000u);
    EXPECT_EQ(m->big, -9000000000LL);
    EXPECT_DOUBLE_EQ(m->weight, 1e200);
    EXPECT_TRUE(m->loud);
    EXPECT_EQ(m->label, "hi");
    EXPECT_EQ(m->mode, Mode::Stuck);
    EXPECT_EQ(m->flag, Flag::B);
    EXPECT_EQ(m->size, Vec2(1, 2));
    EXPECT_EQ(m->offset, Vec3(1, 2.5f, -3));
    // Hex digits go red, green, blue, alpha: FF is 255, 80 is 128, 00 is 0 and 40 is 64, each
    // divided by 255. The tolerance absorbs the float rounding of those fractions.
    EXPECT_NEAR(m->tint.r, 1, 1e-6);
    EXPECT_NEAR(m->tint.g, 128 / 255.0, 1e-6);
    EXPECT_NEAR(m->tint.b, 0, 1e-6);
    EXPECT_NEAR(m->tint.a, 64 / 255.0, 1e-6);
    // Checks the rotation by what it does to a vector, since a quaternion and its negative are the
    // same rotation and comparing components could fail on a right answer.
    EXPECT_TRUE(Near(m->turn * Vec3(0, 0, 1), {0, -1, 0}));  // pitch 90: forward turns down
    // The third slot was written as 3.0: a number with a zero fraction is accepted for an int.
    EXPECT_EQ(m->slots, (std::array<int, 3>{1, 2, 3}));
    // The second stage is an empty object. It still makes an element, because Stage marks none of
    // its fields as required.
    ASSERT_EQ(m->stages.size(), 2u);
    EXPECT_EQ(m->stages[0].title, "one");
    ASSERT_EQ(m->stages[0].ranges.size(), 2u);
    EXPECT_FLOAT_EQ(m->stages[0].ranges[0].min, 1);
    EXPECT_FLOAT_EQ(m->stages[0].ranges[1].min, 0);  // optional field keeps its default
    EXPECT_FLOAT_EQ(m->stages[0].ranges[1].max, 5);
    EXPECT_TRUE(m->stages[1].ranges.empty());
}

// Three numbers or six hex digits leave alpha out, and it then becomes 1, opaque.
TEST(DataLoader, ColoursAreReadFromThreeOrFourNumbersOrHex) {
    struct Case {
        const char* json;
        Color expected;
    };
    // These values are exact in binary floating point (0.5, 0.25, and hex pairs that are only 00
    // or FF), so the colours can be compared with plain equality.
    const std::vector<Case> cases = {
        {"[0.5, 0.25, 1]", {0.5f, 0.25f, 1, 1}},
        {"[0, 0, 0, 0.5]", {0, 0, 0, 0.5f}},
        {"\"#000000\"", {0, 0, 0, 1}},
        {"\"#ff0000ff\"", {1, 0, 0, 1}},
    };
    auto registry = MakeRegistry();
    for (const Case& c : cases) {
        // A new scene per case, so that the path "A" can only find the object of this case.
        Scene scene;
        // The colour text is spliced in as the last value of the component; the closing brackets
        // then end the component, its list, the object, the object list and the file. Speed is
        // there because Mover requires it.
        LoadText(
            scene, registry,
            std::string(
                R"({"objects": [{"name": "A", "components": [{"type": "Mover", "speed": 0, "tint": )")
                .append(c.json)
                .append("}]}]}"));
        EXPECT_EQ(Comp<Mover>(Get(scene, "A")).tint, c.expected) << c.json;
    }
}

// Player stands first in the file and points at objects that do not exist yet when it is read, so
// paths can only be resolved once the whole tree is built. The type of the Ref decides what a path
// yields: the object, its transform or one of its components.
TEST(DataLoader, ReferencesByPathReachObjectsTransformsAndComponentsDeclaredLater) {
    Scene scene;
    auto registry = MakeRegistry();
    LoadText(scene, registry, R"({"objects": [
        {"name": "Player", "components": [{"type": "Mover", "speed": 1,
            "target": "Level/Grid", "anchor": "Level", "peer": "Level/Grid", "any": "Level/Grid",
            "targets": ["Level", null, "Player"],
            "stages": [{"marker": "Level/Grid"}]}]},
        {"name": "Level", "children": [{"name": "Grid", "components": [
            {"type": "Marker"}, {"type": "Mover", "speed": 2}, {"type": "Mover", "speed": 3}]}]}]})");

    GameObject* grid = scene.Find("Level/Grid");
    ASSERT_NE(grid, nullptr);
    Mover* m = &Comp<Mover>(Get(scene, "Player"));
    EXPECT_EQ(m->target.Get(), grid);
    EXPECT_EQ(m->anchor.Get(), &Get(scene, "Level").transform());
    // A component reference takes the first component of that type.
    ASSERT_TRUE(m->peer);
    // Grid carries two Movers, with speeds 2 and 3, so the value 2 tells which one was taken.
    EXPECT_FLOAT_EQ(m->peer->speed, 2);
    // A Ref to the base class Component matches any type, so it takes Grid's first component, the
    // Marker, ahead of the Movers.
    EXPECT_EQ(m->any.Get(), grid->GetComponent<Marker>());
    // The null entry keeps its place as an empty reference, so the list has three elements and
    // Player stays at index 2.
    ASSERT_EQ(m->targets.size(), 3u);
    EXPECT_EQ(m->targets[0].Get(), scene.Find("Level"));
    EXPECT_FALSE(m->targets[1]);
    EXPECT_EQ(m->targets[2].Get(), scene.Find("Player"));
    EXPECT_EQ(m->stages.at(0).marker.Get(), grid);
    // Components wake after the whole load, with their references already set.
    EXPECT_TRUE(m->awoke);
    EXPECT_TRUE(m->targetSetAtAwake);
}

// A reference is either a string path or an object with a "template" key, which lets a live object
// point at a template or at a part of one. Within the template file, plain paths start at a
// template's name, so "Shard" leads out of Axe into its neighbour.
TEST(DataLoader, ATemplateByNameIsInstantiatedWithItsReferencesRemappedIntoTheCopy) {
    Scene scene;
    auto registry = MakeRegistry();
    LoadText(scene, registry,
             R"({"objects": [{"name": "World", "components": [{"type": "Mover", "speed": 0,
                 "target": {"template": "Axe"}, "anchor": {"template": "Axe/Blade"}}]}]})",
             R"({"templates": [
                 {"name": "Axe", "components": [{"type": "Mover", "speed": 4,
                     "target": "Axe/Blade", "peer": "Axe", "any": "Shard"}],
                  "children": [{"name": "Blade", "position": [0, 1, 0]}]},
                 {"name": "Shard", "components": [{"type": "Marker", "id": 7}]}]})");

    GameObject* axe = scene.FindTemplate("Axe");
    ASSERT_NE(axe, nullptr);
    EXPECT_TRUE(scene.IsTemplate(*axe));
    // Templates are invisible to Find; FindTemplate is the way to reach them.
    EXPECT_EQ(scene.Find("Axe"), nullptr);
    EXPECT_FALSE(Comp<Mover>(*axe).awoke);  // templates never wake
    Mover* world = &Comp<Mover>(Get(scene, "World"));
    // The reference holds the template itself and no copy is made, which is what a later
    // Instantiate needs.
    EXPECT_EQ(world->target.Get(), axe);
    EXPECT_EQ(world->anchor.Get(), axe->transform().Find("Blade"));

    // Quat(1, 0, 0, 0) has w first and means no rotation. Blade at local (0, 1, 0) therefore ends
    // at (5, 1, 0).
    GameObject& copy = scene.Instantiate(*axe, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    Mover* cm = &Comp<Mover>(copy);
    ASSERT_NE(cm, nullptr);
    EXPECT_FLOAT_EQ(cm->speed, 4);
    // References that pointed into the template tree now point at the matching parts of the copy.
    // Without the remapping, changing the copy's target would change the template.
    EXPECT_EQ(cm->target.Get(), &Child(copy, "Blade"));
    EXPECT_EQ(cm->peer.Get(), cm);
    // Outside the copied tree: still the template it named.
    EXPECT_EQ(cm->any.Get(), GetTemplate(scene, "Shard").GetComponent<Marker>());
    // The copy wakes inside Instantiate: no frame is stepped before this check.
    EXPECT_TRUE(cm->awoke);
    EXPECT_TRUE(Near(Child(copy, "Blade").transform().position(), {5, 1, 0}));
}

// A child with a "template" key is replaced by a copy of that template, and the other keys beside
// it (name, tag, position, active) override the copy's own. World's target runs through such a
// copy, so paths have to be resolved after inclusion.
TEST(DataLoader, AnIncludedTemplateIsBuiltInPlaceWithOverridesAndReferencesIntoTheCopy) {
    Scene scene;
    auto registry = MakeRegistry();
    // Shelf comes before Axe in the file: inclusion does not depend on order.
    LoadText(scene, registry,
             R"({"objects": [{"name": "World", "children": [
                    {"template": "Shelf", "name": "Shelf 1", "position": [0, 0, 9]}],
                 "components": [{"type": "Mover", "speed": 0, "target": "World/Shelf 1/Left/Blade"}]}]})",
             R"({"templates": [
                 {"name": "Shelf", "children": [
                     {"template": "Axe", "name": "Left", "tag": "Tool", "position": [-1, 0, 0]},
                     {"template": "Axe", "name": "Right", "active": false}],
                  "components": [{"type": "Mover", "speed": 0, "target": "Shelf/Right/Blade"}]},
                 {"name": "Axe", "components": [{"type": "Mover", "speed": 4, "target": "Axe/Blade"}],
                  "children": [{"name": "Blade"}]}]})");

    GameObject* shelf = scene.FindTemplate("Shelf");
    ASSERT_NE(shelf, nullptr);
    GameObject* left = &Child(*shelf, "Left");
    GameObject* right = &Child(*shelf, "Right");
    EXPECT_EQ(left->tag, "Tool");
    EXPECT_TRUE(Near(left->transform().localPosition(), {-1, 0, 0}));
    EXPECT_FALSE(right->activeSelf());
    // Inside each copy, "Axe" means that copy.
    EXPECT_EQ(Comp<Mover>(*left).target.Get(), &Child(*left, "Blade"));
    EXPECT_EQ(Comp<Mover>(*right).target.Get(), &Child(*right, "Blade"));
    // Shelf's own path names Right, the inactive copy, which shows that the lookup goes by the
    // overridden name and does not skip inactive objects.
    EXPECT_EQ(Comp<Mover>(*shelf).target.Get(), &Child(*right, "Blade"));

    GameObject* placed = scene.Find("World/Shelf 1");
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(Near(placed->transform().localPosition(), {0, 0, 9}));
    EXPECT_EQ(Comp<Mover>(Get(scene, "World")).target.Get(),
              scene.Find("World/Shelf 1/Left/Blade"));

    // A later load includes a template loaded earlier by copying it.
    LoadText(scene, registry,
             R"({"objects": [{"name": "Store", "children": [{"template": "Axe"}]}]})");
    // No name was given beside "template", so the child keeps the template's name, Axe.
    GameObject* blade = scene.Find("Store/Axe/Blade");
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(Comp<Mover>(Get(scene, "Store/Axe")).target.Get(), blade);
}

// Files are written in the order b, levels/level1, a, so the expected order A, B, Level 1 can only
// come from sorting by path.
TEST(DataLoader, LoadSceneReadsTheTemplateFolderInPathOrderThenTheScene) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "forgefall_data_load";
    // Clears what an interrupted run may have left, since the removal at the end is skipped when
    // an exception escapes the test.
    fs::remove_all(dir);
    fs::create_directories(dir / "templates" / "levels");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loader opens it.
    auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
    write(dir / "templates" / "b.json", R"({"templates": [{"name": "B"}]})");
    write(dir / "templates" / "levels" / "level1.json", R"({"templates": [{"name": "Level 1"}]})");
    // A includes Level 1, whose file comes later in path order, so inclusion has to work across
    // files as well.
    write(dir / "templates" / "a.json",
          R"({"templates": [{"name": "A", "children": [{"template": "Level 1"}]}]})");
    // This text is not valid JSON, so the load would fail if files other than .json were read.
    write(dir / "templates" / "notes.txt", "not data");
    write(dir / "scene.json",
          R"({"objects": [{"name": "World", "children": [{"template": "B"}]}]})");

    Scene scene;
    auto registry = MakeRegistry();
    LoadScene(dir, scene, registry);
    std::vector<std::string> names;
    // Objects marked as destroyed can still hang under the template root, so they are left out of
    // the names.
    for (Transform* t : scene.Templates().transform().children())
        if (!t->gameObject().IsDestroyed()) names.push_back(t->gameObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Level 1"}));
    EXPECT_NE(scene.Find("World/B"), nullptr);
    EXPECT_NE(GetTemplate(scene, "A").transform().Find("Level 1"), nullptr);

    // A missing scene file and a syntax error name the file as it was given.
    fs::remove(dir / "scene.json");
    Scene other;
    try {
        LoadScene(dir, other, registry);
        ADD_FAILURE() << "loaded without a scene file";
    } catch (const DataError& e) {
        // The path in the message is normalised and uses forward slashes on any platform, so the
        // expected text is built the same way.
        EXPECT_EQ(std::string(e.what()), (dir / "scene.json").lexically_normal().generic_string() +
                                             ": cannot open the file");
    }
    // The comma after "B" makes the next character wrong: the closing brace, which is character 16
    // of the second line, counting from 1.
    write(dir / "templates" / "b.json", "{\"templates\": [\n  {\"name\": \"B\",}\n]}");
    try {
        LoadTemplates(dir / "templates", other, registry);
        ADD_FAILURE() << "loaded a file with a syntax error";
    } catch (const DataError& e) {
        std::string expected = (dir / "templates" / "b.json").lexically_normal().generic_string() +
                               ": line 2, column 16: ";
        // Only the start is compared; the wording after the position is left open.
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
    // a.json is valid and sorts before the broken b.json, yet A is absent: a failed load adds none
    // of its templates.
    EXPECT_EQ(other.FindTemplate("A"), nullptr);
    fs::remove_all(dir);
}

namespace {
// A field kind of the program's own, taught to the reader by specialisation.
struct SoundName {
    std::string value;
};
}  // namespace

// This has to stand before the first code that makes the compiler instantiate FieldReader for
// SoundName, such as the registration of Speaker below.
template <>
struct engine::FieldReader<SoundName> {
    static void Read(JsonReader& r, const Json& j, SoundName& s) {
        // The type test comes first because get_ref throws its own error on a value that is not a
        // string, and the reader's message with file and path would be lost.
        if (!j.is_string() || !j.get_ref<const std::string&>().starts_with("sfx/"))
            r.Expected("a sound name \"sfx/...\"", j);
        // The "sfx/" prefix is kept as part of the stored value.
        s.value = j.get<std::string>();
    }
};

namespace {
class Speaker : public Component {
    ENGINE_COMPONENT(Speaker)
public:
    SoundName sound;
    // The names passed to the visitor are the JSON keys, and the type of the member selects the
    // FieldReader.
    template <class V>
    void Reflect(V& v) {
        v("sound", sound);
    }
};
}  // namespace

TEST(DataLoader, AFieldReaderOfTheProgramReadsItsOwnKind) {
    ComponentRegistry registry;
    registry.Add<Speaker>();
    Scene scene;
    LoadText(
        scene, registry,
        R"({"objects": [{"name": "A", "components": [{"type": "Speaker", "sound": "sfx/pop"}]}]})");
    EXPECT_EQ(Comp<Speaker>(Get(scene, "A")).sound.value, "sfx/pop");
    try {
        LoadText(scene, registry,
                 R"({"objects": [{"components": [{"type": "Speaker", "sound": "pop"}]}]})");
        ADD_FAILURE() << "accepted a bad sound name";
    } catch (const DataError& e) {
        // The whole message is pinned: file, JSON path with indices counted from 0, what was
        // expected and what was found. The reader adds the file and path, so a FieldReader
        // supplies only the description.
        EXPECT_STREQ(e.what(),
                     "data/scene.json: /objects/0/components/0/sound: expected a sound name "
                     "\"sfx/...\", got \"pop\"");
    }
}

namespace datatest {
namespace {

TEST(DataLoader, FlagSetsReadAsOneNameOrAnArrayOfNames) {
    Scene scene;
    ComponentRegistry registry;
    registry.Add<Mover>();
    LoadText(scene, registry, R"({"objects": [
        {"name": "One", "components": [{"type": "Mover", "speed": 1, "flag": "B"}]},
        {"name": "Both", "components": [{"type": "Mover", "speed": 1, "flag": ["A", "B"]}]}]})");
    EXPECT_EQ(Comp<Mover>(Get(scene, "One")).flag, Flag::B);
    // A is 1 and B is 4, so both together give 5. No enumerator has that value, hence the
    // comparison as an int.
    EXPECT_EQ(static_cast<int>(Comp<Mover>(Get(scene, "Both")).flag), 5);
}

}  // namespace
}  // namespace datatest
