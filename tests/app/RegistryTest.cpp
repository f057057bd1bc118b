// Every component type the program registers can be named in data files,
// with its fields under their own names.
#include <gtest/gtest.h>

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
