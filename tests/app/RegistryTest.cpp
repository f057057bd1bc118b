// Every component type the program registers can be named in data files,
// with its fields under their own names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/Registry.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/ui/Image.h"

namespace forgefall {
namespace {

TEST(Registry, EveryRegisteredTypeLoadsFromData) {
    engine::ComponentRegistry registry;
    RegisterComponents(registry);
    for (const auto& name : registry.Names()) {
        SCOPED_TRACE(std::string(name));
        engine::Scene scene;
        engine::DataLoader loader(scene, registry);
        loader.AddScene("test.json",
                        R"({"objects": [{"name": "A", "components": [{"type": ")" + std::string(name) + R"("}]}]})");
        // Types with required fields may refuse an empty entry, nothing else.
        try {
            loader.Load();
        } catch (const engine::DataError& e) {
            EXPECT_NE(std::string(e.what()).find("missing required field"), std::string::npos) << e.what();
        }
    }
}

// The shipped data names render, physics and UI components, so it is loaded
// with the program's registry rather than the loader's bare one.
TEST(Registry, TheShippedDataLoads) {
    engine::ComponentRegistry registry;
    RegisterComponents(registry);
    engine::Scene scene;
    engine::LoadScene("data", scene, registry);
    EXPECT_FALSE(scene.Roots().empty());
}

// Values of the right kind that the game cannot play with: one line naming
// the file and the pointer, as for any other data fault.
TEST(Registry, ValuesTheGameCannotPlayWithAreRefusedAtTheirPointer) {
    struct Case {
        const char* what;
        const char* object;  // one object of the scene
        const char* message;
    };
    const Case cases[] = {
        {"a billion particles",
         R"({"components": [{"type": "ParticleSystem", "maxParticles": 1000000000}]})",
         "test.json: /objects/0/components/0/maxParticles: expected from 0 to 100000 particles, "
         "got 1000000000"},
        {"a billion particles a second",
         R"({"components": [{"type": "ParticleSystem", "rateOverTime": 1e9}]})",
         "test.json: /objects/0/components/0/rateOverTime: expected from 0 to 100000 particles a "
         "second, got 1e+09"},
        {"a burst of a billion",
         R"({"components": [{"type": "ParticleSystem", "bursts": [{"count": 5}, {"count": 1000000000}]}]})",
         "test.json: /objects/0/components/0/bursts/1/count: expected from 0 to 100000 particles, "
         "got 1000000000"},
        {"a field of view of 0", R"({"components": [{"type": "Camera", "fieldOfView": 0}]})",
         "test.json: /objects/0/components/0/fieldOfView: expected more than 0 and less than 180 "
         "degrees, got 0"},
        {"the near plane beyond the far one",
         R"({"components": [{"type": "Camera", "nearClipPlane": 50, "farClipPlane": 10}]})",
         "test.json: /objects/0/components/0/farClipPlane: expected beyond the near plane (50), "
         "got 10"},
        {"a scale of 0", R"({"children": [{"scale": [1, 0, 1]}]})",
         "test.json: /objects/0/children/0/scale: expected a scale without a zero axis, got "
         "[1,0,1]"},
    };
    // A level template's merge data, in the template's own file, with one
    // field replaced.
    auto merge = [](const std::string& field, const std::string& value) {
        nlohmann::json data = nlohmann::json::parse(R"({"type": "MergeQueueData", "ranges": [],
            "initialPrefabLevel": {"valueRange": {"min": 1, "max": 4}, "levelsRange": {"min": 1, "max": 10}, "initialPrice": 10},
            "healthStep": {"valueRange": {"min": 10, "max": 40}, "levelsRange": {"min": 1, "max": 10}, "initialPrice": 10},
            "incomeStep": {"valueRange": {"min": 1, "max": 5}, "levelsRange": {"min": 1, "max": 10}, "initialPrice": 10}})");
        data[nlohmann::json::json_pointer(field)] = nlohmann::json::parse(value);
        return R"({"templates": [{"name": "Level 1", "children": [{"name": "Data", "components": [)" +
               data.dump() + "]}]}]}";
    };
    struct TemplateCase {
        const char* what;
        std::string file;
        const char* message;
    };
    const TemplateCase templateCases[] = {
        {"a negative health step", merge("/healthStep/valueRange/min", "-5"),
         "data/templates/levels/level01.json: "
         "/templates/0/children/0/components/0/healthStep/valueRange/min: expected from 0 to "
         "1000000000, got -5"},
        {"an income step of 1e38", merge("/incomeStep/valueRange/max", "1e38"),
         "data/templates/levels/level01.json: "
         "/templates/0/children/0/components/0/incomeStep/valueRange/max: expected from 0 to "
         "1000000000, got 1e+38"},
        {"no obstacle refills", merge("/obstaclesMaxRefillsCount", "0"),
         "data/templates/levels/level01.json: "
         "/templates/0/children/0/components/0/obstaclesMaxRefillsCount: expected at least 1 "
         "refill, got 0"},
        {"a negative obstacle cap", merge("/obstaclesMaxCount", "-1"),
         "data/templates/levels/level01.json: "
         "/templates/0/children/0/components/0/obstaclesMaxCount: expected 0 or more obstacles, "
         "got -1"},
        {"an upgrade ladder upside down", merge("/healthStep/levelsRange/max", "0"),
         "data/templates/levels/level01.json: "
         "/templates/0/children/0/components/0/healthStep/levelsRange/max: expected at least the "
         "min (1), got 0"},
    };
    engine::ComponentRegistry registry;
    RegisterComponents(registry);
    auto load = [&](const std::string& templates, const std::string& scene) {
        engine::Scene s;
        engine::DataLoader loader(s, registry);
        if (!templates.empty())
            loader.AddTemplates("data/templates/levels/level01.json", templates);
        loader.AddScene("test.json", scene);
        try {
            loader.Load();
        } catch (const engine::DataError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load("", std::string(R"({"objects": [)") + c.object + "]}"), c.message);
    }
    for (const TemplateCase& c : templateCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.file, "{}"), c.message);
    }
}

TEST(Registry, ImageFieldsDoNotClashWithTheComponentTypeKey) {
    engine::ComponentRegistry registry;
    RegisterComponents(registry);
    engine::Scene scene;
    engine::DataLoader loader(scene, registry);
    loader.AddScene("test.json", R"({"objects": [{"name": "Bar", "components": [
        {"type": "RectTransform"}, {"type": "Image", "imageType": "Filled", "fillAmount": 0.25}]}]})");
    loader.Load();
    auto* image = scene.Find("Bar")->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, engine::Image::Type::Filled);
    EXPECT_FLOAT_EQ(image->GetFillAmount(), 0.25f);
}

// The shared effects, a level's melt effect, the colour themes and their
// materials are needed by the code that plays them: a file
// without them is refused at start, naming the field, rather than a game that silently shows
// nothing.
TEST(Registry, EffectsTheGameNeedsAreRefusedWhenMissingOrNull) {
    engine::ComponentRegistry registry;
    RegisterComponents(registry);
    const std::string effect = R"({"name": "E", "components": [{"type": "VisualEffect"}]})";
    const std::string all = R"("hitPS": "E", "splashPs": "E", "speedPs": "E", "explosionPs": "E")";
    struct Case {
        const char* what;
        std::string object;
        const char* message;  // the end of the refusal
    };
    const Case cases[] = {
        {"all shared effects",
         R"({"name": "P", "components": [{"type": "ParticlesController", )" + all + "}]}", ""},
        {"no hit effect",
         R"({"name": "P", "components": [{"type": "ParticlesController", "splashPs": "E", "speedPs": "E", "explosionPs": "E"}]})",
         "/objects/1/components/0: missing required field \"hitPS\" of ParticlesController"},
        {"a null splash",
         R"({"name": "P", "components": [{"type": "ParticlesController", "hitPS": "E", "splashPs": null, "speedPs": "E", "explosionPs": "E"}]})",
         "/objects/1/components/0/splashPs: expected a reference, got null; it is required by "
         "ParticlesController"},
        {"a null speed effect",
         R"({"name": "P", "components": [{"type": "ParticlesController", "hitPS": "E", "splashPs": "E", "speedPs": null, "explosionPs": "E"}]})",
         "/speedPs: expected a reference, got null; it is required by ParticlesController"},
        {"no explosion",
         R"({"name": "P", "components": [{"type": "ParticlesController", "hitPS": "E", "splashPs": "E", "speedPs": "E"}]})",
         "missing required field \"explosionPs\" of ParticlesController"},
        {"a level without a melt effect",
         R"({"name": "L", "components": [{"type": "Level", "meltPs": null}]})",
         "/objects/1/components/0/meltPs: expected a reference, got null; it is required by Level"},
        {"a null colour theme",
         R"({"name": "C", "components": [{"type": "ColorsController", "themes": [{}, null]}]})",
         "/objects/1/components/0/themes/1: expected an object, got null"},
        {"a null theme material",
         R"({"name": "C", "components": [{"type": "ColorsController", "ground": null}]})",
         "/objects/1/components/0/ground: expected a string, got null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Scene scene;
        engine::DataLoader loader(scene, registry);
        loader.AddScene("test.json", R"({"objects": [)" + effect + ", " + c.object + "]}");
        std::string message;
        try {
            loader.Load();
        } catch (const engine::DataError& e) {
            message = e.what();
        }
        const std::string expected = c.message;
        if (expected.empty()) {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_TRUE(
                message.size() >= expected.size() &&
                message.compare(message.size() - expected.size(), expected.size(), expected) == 0)
                << message;
        }
    }
}

}  // namespace
}  // namespace forgefall
