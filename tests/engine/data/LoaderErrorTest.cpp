// Every refusal of the loader: the message names the file and the JSON pointer,
// and nothing of the refused load stays in the scene.
#include <gtest/gtest.h>

#include "TestComponents.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"

using namespace engine;
using namespace datatest;

namespace {

// One refused load: the texts handed to the loader and the error it must answer with. A row with
// two faults depends on which one the loader reports: the doubled key "x/~y" is an unknown field
// as well, yet the repetition is what the row expects. Rows that test a fault in a template file
// pass "{}" as the scene, so the scene text adds no fault of its own.
struct Case {
    const char* what;
    std::string scene;                       // data/scene.json
    std::vector<const char*> templateFiles;  // data/templates/items.json, then b.json
    // Starting with "/", the text is a pointer below the Mover and gets kAt put in front; both
    // marks can be combined, as in the row for "a/b~c". This is a bare pointer, so the text must
    // live as long as the table: literals do, and deepAt is static for that reason.
    const char* message;                     // the whole message, or its start when it ends in "*"
};

// A scene of four plain objects and one with components, so pointers have depth.
// The required speed is 1 unless the fields give it.
std::string WithMover(const std::string& fields) {
    // The search includes the quotes, so the misspelt "sped" does not count as a speed and the
    // default is still added, leaving only the unknown field wrong. Adding the default beside a
    // given speed would be refused as a repeated key. The default brings its own comma: "lives":
    // 1.5 becomes "speed": 1, "lives": 1.5. Empty fields would leave that comma before the closing
    // brace, which is a syntax error.
    std::string speed = fields.find("\"speed\"") == std::string::npos ? R"("speed": 1, )" : "";
    // The rows rely on this layout. World/Grid exists, so "World/Grid/Deep" fails only at its last
    // part; B and C are both roots, so "B/C" fails although each name exists; World has no Mover,
    // which the "peer" row needs.
    return std::string(
               R"({"objects": [{"name": "World", "children": [{"name": "Grid"}]}, {"name": "B"}, {"name": "C"},
        {"name": "D", "components": [{"type": "Marker"}, {"type": "Mover", )")
        .append(speed)
        .append(fields)
        .append("}]}]}");
}
// Indices count from 0: 3 is D, the fourth object, and 1 is its Mover, behind the Marker.
// Reordering the objects in WithMover means changing this, and also the rows that spell the
// pointer out.
const char* kAt = "data/scene.json: /objects/3/components/1";

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
// The long label takes 67 characters without spaces; the expected text keeps the first 57 and adds
// "...", 60 in all. A JSON pointer writes "~" as "~0" and "/" as "~1", so the key "a/b~c" appears
// as "a~1b~0c". For templates including each other, the pointer names the include in B that leads
// back to A, where the circle closes.
const std::vector<Case>& Cases() {
    // 201 levels of children: refused before the stack is at risk.
    static const std::string deep = [] {
        std::string open, close;
        // Each turn wraps one more object around the middle, and the closing text is the same for
        // each level, so the brackets balance. With the empty object in the middle, 202 objects
        // are nested.
        for (int i = 0; i < 201; ++i) {
            open += R"({"children": [)";
            close += "]}";
        }
        return std::string(R"({"objects": [)").append(open).append("{}").append(close).append("]}");
    }();
    static const std::string deepAt = [] {
        std::string at = "data/scene.json: /objects/0";
        // The object at /objects/0 has depth 1 and each "/children/0" goes one deeper, so 200 of
        // them name the object at depth 201, the first past the limit. The empty one at depth 202
        // is not the one reported.
        for (int i = 0; i < 200; ++i) at += "/children/0";
        return at + ": objects nested more than 200 deep";
    }();
    // clang-format off
    static const std::vector<Case> cases = {
        {"a value of the wrong kind", WithMover(R"("speed": "fast")"), {}, "data/scene.json: /objects/3/components/1/speed: expected a number, got \"fast\""},
        {"an unknown field", WithMover(R"("sped": 1)"), {}, "data/scene.json: /objects/3/components/1/sped: unknown field of Mover (known: type, enabled, speed, lives, *"},
        {"a fraction for an integer", WithMover(R"("lives": 1.5)"), {}, "/lives: expected an integer, got 1.5"},
        {"too big for int", WithMover(R"("lives": 3000000000)"), {}, "/lives: expected an integer from -2147483648 to 2147483647, got 3000000000"},
        {"negative for unsigned", WithMover(R"("count": -1)"), {}, "/count: expected an integer from 0 to 4294967295, got -1"},
        {"too big for a byte", WithMover(R"("level": 256)"), {}, "/level: expected an integer from 0 to 255, got 256"},
        {"a string for a double", WithMover(R"("weight": "heavy")"), {}, "/weight: expected a number, got \"heavy\""},
        {"a number for a bool", WithMover(R"("loud": 1)"), {}, "/loud: expected true or false, got 1"},
        {"a number for a string", WithMover(R"("label": 5)"), {}, "/label: expected a string, got 5"},
        {"an unknown enum name", WithMover(R"("mode": "Jumping")"), {}, "/mode: expected one of \"Idle\", \"Falling\", \"Stuck\", got \"Jumping\""},
        {"an enum by number", WithMover(R"("mode": 1)"), {}, "/mode: expected one of \"Idle\", \"Falling\", \"Stuck\", got 1"},
        {"a vector too short", WithMover(R"("offset": [1, 2])"), {}, "/offset: expected an array of 3 numbers, got [1,2]"},
        {"a vector element of the wrong kind", WithMover(R"("offset": [1, "x", 3])"), {}, "/offset/1: expected a number, got \"x\""},
        {"a bad hex colour", WithMover(R"("tint": "#12345")"), {}, "/tint: expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\", got \"#12345\""},
        {"a rotation that is not Euler angles", WithMover(R"("turn": {"x": 90})"), {}, "/turn: expected Euler angles in degrees [x, y, z], got {\"x\":90}"},
        {"a fixed array of the wrong size", WithMover(R"("slots": [1, 2])"), {}, "/slots: expected an array of 3 elements, got [1,2]"},
        {"a missing required field in a nested struct", WithMover(R"("stages": [{"ranges": [{"min": 0}]}])"), {}, "/stages/0/ranges/0: missing required field \"max\""},
        {"an unknown field in a nested struct", WithMover(R"("stages": [{"ranges": [{"max": 1, "mid": 0}]}])"), {}, "/stages/0/ranges/0/mid: unknown field (known: min, max)"},
        {"an object for a vector", WithMover(R"("stages": {"title": "x"})"), {}, "/stages: expected an array, got {\"title\":\"x\"}"},
        {"a dangling child path", WithMover(R"("target": "World/Nope")"), {}, "/target: no object \"World/Nope\" in this file"},
        {"a dangling root name", WithMover(R"("target": "Nowhere")"), {}, "/target: no object \"Nowhere\" in this file"},
        {"an object without the component", WithMover(R"("peer": "World")"), {}, "/peer: object \"World\" has no Mover component"},
        {"an unknown template", WithMover(R"("target": {"template": "Ghost"})"), {}, "/target: no template \"Ghost\""},
        {"a path inside a template that is not there", WithMover(R"("target": {"template": "Axe/Nope"})"), {R"({"templates": [{"name": "Axe"}]})"}, "/target: template \"Axe\" has no object \"Nope\""},
        {"a number for a reference", WithMover(R"("target": 5)"), {}, "/target: expected an object path, {\"template\": name} or null, got 5"},
        {"an empty reference", WithMover(R"("target": "")"), {}, "/target: empty reference; write null for none"},
        {"a dangling reference in a list", WithMover(R"("targets": ["World", "World/Grid/Deep"])"), {}, "/targets/1: no object \"World/Grid/Deep\" in this file"},
        {"a number beyond float", WithMover(R"("speed": 1e300)"), {}, "/speed: expected a number within float range, got 1e+300"},
        {"a string for enabled", WithMover(R"("enabled": "no")"), {}, "/enabled: expected true or false, got \"no\""},
        {"a dangling reference in a nested struct", WithMover(R"("stages": [{"marker": "B/C"}])"), {}, "/stages/0/marker: no object \"B/C\" in this file"},
        {"a long value is shortened", WithMover(R"("label": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25])"), {}, "/label: expected a string, got [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22..."},
        {"objects nested too deep", deep, {}, deepAt.c_str()},
        {"a missing required field", R"({"objects": [{"name": "A", "components": [{"type": "Mover"}]}]})", {}, "data/scene.json: /objects/0/components/0: missing required field \"speed\" of Mover"},
        {"an unknown component type", R"({"objects": [{"components": [{"type": "Jumper"}]}]})", {}, "data/scene.json: /objects/0/components/0/type: unknown component type \"Jumper\""},
        {"a component without a type", R"({"objects": [{"components": [{"speed": 1}]}]})", {}, "data/scene.json: /objects/0/components/0: missing the component's \"type\""},
        {"a component that is not an object", R"({"objects": [{"components": ["Mover"]}]})", {}, "data/scene.json: /objects/0/components/0: expected a component {\"type\": name, fields...}, got \"Mover\""},
        {"an unknown object field", R"({"objects": [{"name": "A", "colour": 1}]})", {}, "data/scene.json: /objects/0/colour: unknown field (known: name, tag, layer, active, position, rotation, scale, components, children)"},
        {"a name with a slash", R"({"objects": [{"name": "a/b"}]})", {}, "data/scene.json: /objects/0/name: expected a name (not empty, without \"/\"), got \"a/b\""},
        {"a layer out of range", R"({"objects": [{"layer": 40}]})", {}, "data/scene.json: /objects/0/layer: expected a layer from 0 to 31, got 40"},
        {"a position of the wrong kind", R"({"objects": [{"children": [{"position": "here"}]}]})", {}, "data/scene.json: /objects/0/children/0/position: expected an array of 3 numbers, got \"here\""},
        {"children that are not a list", R"({"objects": [{"children": {}}]})", {}, "data/scene.json: /objects/0/children: expected an array of objects, got {}"},
        {"a scene that is not an object", "[]", {}, "data/scene.json: /: expected an object {\"objects\": [...], \"templates\": [...]}, got []"},
        {"an unknown top-level key", R"({"object": []})", {}, "data/scene.json: /object: unknown field (known: objects, templates)"},
        {"a syntax error", "{\"objects\": [\n  {\"name\": \"A\"\n]}", {}, "data/scene.json: line 3, column 1: syntax error while parsing object - unexpected ']'; expected '}'"},
        {"a key given twice", R"({"objects": [{"name": "A"}, {"name": "B", "tag": "x", "name": "C"}]})", {}, "data/scene.json: /objects/1/name: the key \"name\" appears twice"},
        {"a key given twice, escaped in the pointer", R"({"objects": [{"name": "A", "x/~y": 1, "x/~y": 2}]})", {}, "data/scene.json: /objects/0/x~1~0y: the key \"x/~y\" appears twice"},
        {"an unknown field, escaped in the pointer", WithMover(R"("a/b~c": 1)"), {}, "/a~1b~0c: unknown field of Mover (known: *"},
        {"an unknown template included", R"({"objects": [{"children": [{"template": "Ghost"}]}]})", {}, "data/scene.json: /objects/0/children/0/template: no template \"Ghost\""},
        {"a template copy with an unknown field", R"({"objects": [{"template": "Axe", "components": []}]})", {R"({"templates": [{"name": "Axe"}]})"}, "data/scene.json: /objects/0/components: unknown field of a template copy (known: template, name, tag, layer, active, position, rotation, scale)"},
        {"a template file without templates", "{}", {"{}"}, "data/templates/items.json: /: missing required field \"templates\""},
        {"a template without a name", "{}", {R"({"templates": [{"tag": "x"}]})"}, "data/templates/items.json: /templates/0: missing required field \"name\" of a template"},
        {"a template defined twice", "{}", {R"({"templates": [{"name": "Axe"}]})", R"({"templates": [{"name": "Axe"}]})"}, "data/templates/b.json: /templates/0/name: template \"Axe\" is already defined in data/templates/items.json"},
        {"templates including each other", "{}", {R"({"templates": [{"name": "A", "children": [{"template": "B"}]}, {"name": "B", "children": [{"template": "A"}]}]})"}, "data/templates/items.json: /templates/1/children/0/template: templates include each other: A -> B -> A"},
        {"a fault inside a template names the template file", "{}", {R"({"templates": [{"name": "Axe", "components": [{"type": "Mover", "speed": 1, "peer": "Axe"}, {"type": "Marker", "id": "x"}]}]})"}, "data/templates/items.json: /templates/0/components/1/id: expected an integer, got \"x\""},
        {"a dangling reference inside a template", "{}", {R"({"templates": [{"name": "Axe", "components": [{"type": "Mover", "speed": 1, "target": "Axe/Blade"}]}]})"}, "data/templates/items.json: /templates/0/components/0/target: no object \"Axe/Blade\" in this file"},
    };
    // clang-format on
    return cases;
}

}  // namespace

// Runs each row against its own scene, so a leftover of one row cannot disturb the next. The
// refusal is judged by its message, then by lookups right after Load, and last by the object count
// after a frame.
TEST(DataLoaderErrors, EachFaultIsRefusedWithFileAndPointerAndLeavesNothingBehind) {
    auto registry = MakeRegistry();
    const char* files[] = {"data/templates/items.json", "data/templates/b.json"};
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.CreateGameObject("Existing");
        scene.Step(0.02f);
        // Read from the scene instead of assumed to be 1, so objects the scene may hold besides
        // "Existing" do not matter.
        const std::size_t before = scene.ObjectCount();

        DataLoader loader(scene, registry);
        // Texts are paired with file names by position, so a row can have at most as many template
        // texts as there are names above.
        for (std::size_t i = 0; i < c.templateFiles.size(); ++i)
            loader.AddTemplates(files[i], c.templateFiles[i]);
        loader.AddScene("data/scene.json", c.scene);
        // Stays empty when Load does not throw, which then fails the comparison, as no row expects
        // an empty message. An exception of another type is not caught here and fails the test by
        // itself.
        std::string message;
        try {
            loader.Load();
        } catch (const DataError& e) {
            message = e.what();
        }
        std::string expected = c.message;
        // Searching backwards from position 0 can only match at the very start, so messages
        // beginning with "data/" are left alone despite their slashes. "/lives: ..." becomes
        // "data/scene.json: /objects/3/components/1/lives: ...".
        if (expected.rfind("/", 0) == 0) expected = std::string(kAt) + expected;
        if (expected.ends_with("*")) {
            // The star is a mark, not part of the text, so it goes before the lengths are taken. A
            // message shorter than the expected start is compared whole and simply differs.
            expected.pop_back();
            EXPECT_EQ(message.substr(0, expected.size()), expected);
        } else {
            EXPECT_EQ(message, expected);
        }

        // Nothing of the refused load can be found, and it is gone after a frame.
        EXPECT_EQ(scene.Roots().size(), 1u);
        // Matters for the rows that define "Axe", above all the one defining it twice: the first
        // file is sound by itself, but its template must not survive the refusal of the second.
        EXPECT_EQ(scene.FindTemplate("Axe"), nullptr);
        // In the WithMover rows D carries a Marker ahead of the faulty Mover, so a half-built D
        // left in the scene would show up here.
        EXPECT_EQ(scene.FindObjectsOfType<Marker>(true).size(), 0u);
        // Destroyed objects are freed at the end of a frame, so the count is compared only after
        // this step.
        scene.Step(0.02f);
        EXPECT_EQ(scene.ObjectCount(), before);
    }
}

// Object A is sound and the fault sits in B, whose target names no object. The refusal must take
// A's Mover along with B's, and the search runs straight after Load, with no step between that
// could tidy up.
TEST(DataLoaderErrors, AComponentOfARefusedLoadNeverWakes) {
    auto registry = MakeRegistry();
    Scene scene;
    DataLoader loader(scene, registry);
    loader.AddScene("data/scene.json",
                    R"({"objects": [{"name": "A", "components": [{"type": "Mover", "speed": 1}]},
        {"name": "B", "components": [{"type": "Mover", "speed": 1, "target": "Nope"}]}]})");
    Mover* seen = nullptr;
    // The message does not matter here. Should the load go through after all, its Movers would be
    // found below and fail the test.
    try {
        loader.Load();
    } catch (const DataError&) {
    }
    // Keeps the last Mover found; one is enough to fail.
    for (Mover* m : scene.FindObjectsOfType<Mover>(true)) seen = m;
    EXPECT_EQ(seen, nullptr);
}
