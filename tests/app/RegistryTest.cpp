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

}  // namespace
}  // namespace forgefall
