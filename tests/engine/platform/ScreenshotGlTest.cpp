// Renders a small fixture scene offscreen through the real frame loop and
// checks the colours where its parts must show: a red cube on a grey floor,
// a UI image in the top-left corner and a text label with an outline.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/platform/App.h"
#include "engine/platform/Gui.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

// Mesa leaks a few bytes from a module it unloads; the leak report cannot
// name it, so leak checking is off for this GL executable (the environment
// the test registration sets does not reach it).
extern "C" const char* __asan_default_options();
// The sanitizer runtime finds this function by its name at startup, hence the C linkage. In a
// build without the sanitizer it is simply not called.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace engine {
namespace {

// Owns all that the test draws: the scene, the UI list and the badge texture. The list holds a raw
// pointer to the badge, so the fixture has to live through every frame that draws it.
struct Fixture {
    Scene scene;
    DrawList2D ui;
    std::shared_ptr<Texture> badge = std::make_shared<Texture>(4, 4, Color{0.1f, 0.8f, 0.2f, 1});

    Fixture() {
        auto& library = scene.Service<MaterialLibrary>();
        Material red;
        red.SetColor("_Color", {0.85f, 0.1f, 0.1f, 1});
        red.SetFloat("_Rim", 0);
        library.Add("Red", red);
        Material grey;
        grey.SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
        grey.SetFloat("_Rim", 0);
        grey.SetFloat("_Glossiness", 0);
        library.Add("Grey", grey);

        GameObject& cam = scene.CreateGameObject("Camera");
        cam.transform().SetPosition({0, 3, -6});
        cam.transform().LookAt({0, 0.5f, 0});
        cam.AddComponent<Camera>().backgroundColor = {0.2f, 0.3f, 0.5f, 1};

        GameObject& sun = scene.CreateGameObject("Light");
        // Shining towards the camera and to the right, so the cube's shadow
        // falls on the floor in front of it.
        sun.transform().SetEulerAngles({50, 150, 0});
        sun.AddComponent<Light>();

        GameObject& floor = scene.CreateGameObject("Floor");
        auto& floorRenderer = floor.AddComponent<MeshRenderer>();
        floorRenderer.mesh.shape = {MeshShape::Plane, {20, 1, 20}};
        floorRenderer.materialName = "Grey";

        GameObject& cube = scene.CreateGameObject("Cube");
        // Half a unit up, a unit cube rests on the floor at y = 0. Its front face is then at z =
        // -0.5, the point the test probes for red.
        cube.transform().SetPosition({0, 0.5f, 0});
        auto& cubeRenderer = cube.AddComponent<MeshRenderer>();
        cubeRenderer.materialName = "Red";
        GameObject& behind = scene.CreateGameObject("Behind the camera");
        // The camera stands at z = -6 and looks towards positive z, so this cube is 6 units behind
        // it and must be culled.
        behind.transform().SetPosition({0, 3, -12});
        behind.AddComponent<MeshRenderer>().materialName = "Red";

        DrawQuad image;
        // The columns are the x axis, the y axis and the origin in pixels from the top left: the
        // unit square lands on 8 to 48 both ways, so the probe at (28, 28) hits its centre.
        image.transform = glm::mat3(glm::vec3(40, 0, 0), glm::vec3(0, 40, 0), glm::vec3(8, 8, 1));
        image.size = {40, 40};
        image.texture = badge.get();
        ui.items.push_back(image);
        DrawText label;
        // Places the label at rows 250 to 309 across all 180 columns, the same area the pixel
        // count at the end of the test scans.
        label.transform = glm::mat3(glm::vec3(180, 0, 0), glm::vec3(0, 60, 0), glm::vec3(0, 250, 1));
        label.size = {180, 60};
        label.text = "88";
        label.fontSize = 48;
        label.color = {1, 1, 1, 1};
        label.outlineWidth = 4;
        label.outlineColor = {0, 0, 0, 1};
        ui.items.push_back(label);
    }
};

// Both context kinds the platform may get: OpenGL ES 3 and GL 3.3 core.
class Screenshot : public ::testing::TestWithParam<bool> {};

TEST_P(Screenshot, TheRealFrameShowsTheSceneAndTheUiWhereTheyAre) {
    auto path = (std::filesystem::temp_directory_path() /
                 (GetParam() ? "forgefall_screenshot_test.png" : "forgefall_screenshot_test_core.png"))
                    .string();
    // A picture left by an earlier run must not be able to pass for this one.
    std::filesystem::remove(path);
    platform::AppConfig config;
    config.mode = platform::Mode::Offscreen;
    config.width = 180;
    config.height = 320;
    config.saveDir = (std::filesystem::temp_directory_path() / "forgefall_screenshot_saves").string();
    config.preferGles = GetParam();
    platform::App app(config);
    ASSERT_TRUE(app.Open());
    // Without this check, a fallback to the other context kind would test one kind twice and the
    // other not at all.
    ASSERT_EQ(app.gles(), GetParam());
    Fixture f;
    // The app gets a pointer to the fixture's own list, so f must stay alive during each Run
    // below.
    app.uiSource = [&] { return &f.ui; };
    // Has to be requested before Run. Frame 2 falls within the three frames run next, so the file
    // is expected as soon as Run returns.
    app.ScreenshotAtFrame(path, 2);
    app.Run(f.scene, 3);
    ASSERT_EQ(app.screenshotState(), platform::App::ScreenshotState::Written);
    // Three frames of three renderers still give 3, so this count covers one frame and includes
    // the culled cube. The shadow map count below adds up across frames and runs instead.
    EXPECT_EQ(app.backend().stats().meshes, 3);
    EXPECT_EQ(app.backend().stats().culled, 1) << "the cube behind the camera is not drawn";
    EXPECT_EQ(app.backend().stats().shadowMapRenders, 1) << "a still scene keeps its shadow map";
    // The picture was written before this move, so the probes further down still use the cube's
    // first position.
    f.scene.Find("Cube")->transform().Translate({0.5f, 0, 0});
    app.Run(f.scene, 1);
    EXPECT_EQ(app.backend().stats().shadowMapRenders, 2) << "a moved caster redraws it";
    app.Run(f.scene, 1);
    EXPECT_EQ(app.backend().stats().shadowMapRenders, 2);

    PixelImage shot;
    ASSERT_TRUE(ReadImage(path, shot));
    ASSERT_EQ(shot.width, Screen::width());
    ASSERT_EQ(shot.height, Screen::height());

    Camera* cam = f.scene.FindObjectOfType<Camera>();
    auto pixelOf = [&](Vec3 world) {
        Vec3 s = cam->WorldToScreenPoint(world);
        // Screen points count y from the bottom, image rows from the top: in a picture 320 high, y
        // = 0 becomes row 319.
        return glm::ivec2(int(s.x), shot.height - 1 - int(s.y));
    };
    struct Region {
        const char* what;
        glm::ivec2 pixel;
        std::function<bool(Color)> looksRight;
    };
    // Allows a slight tint from the light, but rules out near-black and burnt-out white.
    auto grey = [](Color c) {
        return std::abs(c.r - c.g) < 0.1f && std::abs(c.g - c.b) < 0.12f && c.r > 0.2f && c.r < 0.95f;
    };
    // World points go through the camera and UI points are plain pixels. In the 180 by 320 frame
    // the sky probe works out at (90, 6). The colour tests compare channels with each other where
    // shading decides how bright a surface is.
    std::vector<Region> regions = {
        {"the cube's front face, turned from the light, is still red", pixelOf({0, 0.5f, -0.5f}),
         [](Color c) { return c.r > 0.2f && c.r > 3 * c.g && c.r > 3 * c.b; }},
        {"the floor beside the cube is grey", pixelOf({1.3f, 0, -1.5f}), grey},
        {"the floor on the other side is grey", pixelOf({-1.3f, 0, -1.5f}), grey},
        {"the sky above the floor is the background", {shot.width / 2, 3 * shot.height / 10 - 90},
         [](Color c) { return c.b > c.r + 0.15f; }},
        {"the UI image fills the top-left corner", {28, 28},
         [](Color c) { return c.g > 0.7f && c.r < 0.2f && c.b < 0.3f; }},
    };
    // The mirror image of the shadow probe across x = 0, at the same distance from the camera, so
    // the shadow is the main difference between the two. If this spot reads 0.5, the shadowed one
    // must stay below 0.4.
    Color lit = shot.At(pixelOf({-0.6f, 0, -0.8f}).x, pixelOf({-0.6f, 0, -0.8f}).y);
    regions.push_back({"the cube's shadow darkens the floor in front of it", pixelOf({0.6f, 0, -0.8f}),
                       [lit](Color c) { return c.r < 0.8f * lit.r && std::abs(c.r - c.b) < 0.12f; }});
    for (const auto& r : regions) {
        Color c = shot.At(r.pixel.x, r.pixel.y);
        EXPECT_TRUE(r.looksRight(c)) << r.what << " at (" << r.pixel.x << ", " << r.pixel.y << "): " << c.r << " "
                                     << c.g << " " << c.b;
    }

    // The label: white glyphs inside a black outline, in its rect only.
    int white = 0, black = 0;
    for (int y = 250; y < 310; ++y)
        for (int x = 0; x < 180; ++x) {
            // Counts near-white and near-black pixels among the 10800 of the label's rect, so the
            // test does not depend on the exact glyph shapes.
            Color c = shot.At(x, y);
            if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++white;
            if (c.r < 0.08f && c.g < 0.08f && c.b < 0.08f) ++black;
        }
    EXPECT_GT(white, 150) << "text fill";
    EXPECT_GT(black, 80) << "text outline";
}

// The immediate GUI (the developer's console and menu) is built in a
// development run only; elsewhere its calls draw nothing and break nothing.
TEST(OffscreenGui, RunsOnlyInADevelopmentRun) {
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "dev" : "a player's run");
        platform::AppConfig config;
        config.mode = platform::Mode::Offscreen;
        config.width = 90;
        config.height = 160;
        config.dev = dev;
        config.saveDir = (std::filesystem::temp_directory_path() / "forgefall_gui_saves").string();
        platform::App app(config);
        ASSERT_TRUE(app.Open());
        EXPECT_EQ(app.guiActive(), dev);
        Fixture f;
        int drawn = 0;
        f.scene.AddHook(Phase::Gui, [&] {
            EXPECT_FALSE(platform::Gui::Get().Button({4, 4, 40, 20}, "Claim"));
            ++drawn;
        });
        EXPECT_EQ(app.Run(f.scene, 3), 3);
        EXPECT_EQ(drawn, 3);
    }
}

// Bool() runs the test with false and true. The names replace the default numbering and may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Contexts, Screenshot, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Gles3" : "GlCore"); });

}  // namespace
}  // namespace engine
