// The GL back end drawing real frames offscreen: what each frame submits is
// what it shows, though the back end reuses its buffers from frame to frame;
// small meshes, moved into place on the CPU and drawn together, look as they
// do drawn as instances and cast shadows that follow them, also while only
// some casters move; shadows fall only on materials that receive them; a melting
// material glows above its melt line only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

// Mesa leaves a few hundred bytes behind from a module it unloads, out of a
// suppression's reach; leak checks cannot run in a GL process.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace engine {
namespace {

constexpr int kSize = 160;

class GlFrame : public ::testing::Test {
protected:
    GlFrame() : app(Config()) {}

    static platform::AppConfig Config() {
        platform::AppConfig config;
        config.mode = platform::Mode::Offscreen;
        config.width = kSize;
        config.height = kSize;
        config.saveDir = ::testing::TempDir() + "forgefall_gl_backend_saves";
        return config;
    }

    void SetUp() override {
        ASSERT_TRUE(app.Open());
        GameObject& cam = scene.CreateGameObject("Camera");
        cam.transform().SetPosition({0, 0, -5});
        cam.transform().LookAt({0, 0, 0});
        auto& c = cam.AddComponent<Camera>();
        c.backgroundColor = {0, 0, 0, 1};
    }

    // A light from above and a little behind, its shadows at full strength.
    void ShadowingLight() {
        GameObject& light = scene.CreateGameObject("Light");
        light.transform().LookAt(Vec3(0, -1, 0.3f), Vec3(0, 0, 1));
        light.AddComponent<Light>().shadowStrength = 1;
    }
    // The camera above the origin looking straight down, under that light.
    void LookDownUnderAShadowingLight() {
        Camera::main()->transform().SetPosition({0, 6, 0});
        Camera::main()->transform().LookAt({0, 0, 0}, {0, 0, 1});
        ShadowingLight();
    }

    MeshRenderer& Cube(const std::string& name, const std::string& material, Vec3 at, Vec3 size = Vec3(1)) {
        GameObject& go = scene.CreateGameObject(name);
        go.transform().SetPosition(at);
        auto& r = go.AddComponent<MeshRenderer>();
        r.mesh.shape = {MeshShape::Cube, size};
        r.materialName = material;
        r.castShadows = false;
        return r;
    }

    void Add(const std::string& name, Color color, const std::string& shader = "unlit") {
        Material m(shader);
        m.SetColor(color);
        scene.Service<MaterialLibrary>().Add(name, m);
    }

    PixelImage Frame() {
        app.Run(scene, 1);
        PixelImage shot;
        EXPECT_TRUE(app.backend().ReadPixels(shot));
        return shot;
    }

    // The screen point of a world point (x right, y down, as PixelImage reads).
    static std::pair<int, int> Pixel(Vec3 world) {
        Vec3 s = Camera::main()->WorldToScreenPoint(world);
        return {int(s.x), kSize - 1 - int(s.y)};
    }

    static Color At(const PixelImage& shot, Vec3 world) {
        auto [x, y] = Pixel(world);
        return shot.At(x, y);
    }

    platform::App app;
    Scene scene;
};

bool Near(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
}

// Each frame draws more or fewer instances and new colours than the one
// before, in buffers the back end keeps from frame to frame.
TEST_F(GlFrame, EveryFrameShowsWhatItSubmitsWhileBuffersAreReused) {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, black{0, 0, 0, 1};
    Add("A", red);
    const Vec3 spots[] = {{-1.5f, 0, 0}, {0, 0, 0}, {1.5f, 0, 0}};
    std::vector<MeshRenderer*> cubes;
    for (int i = 0; i < 3; ++i) cubes.push_back(&Cube("Cube" + std::to_string(i), "A", spots[i], Vec3(0.8f)));

    struct Step {
        const char* what;
        std::vector<bool> shown;
        Color color;
    };
    const std::vector<Step> steps = {
        {"all three", {true, true, true}, red},
        {"one fewer instance, new colour", {true, false, true}, green},
        {"only the middle one", {false, true, false}, blue},
        {"back to three", {true, true, true}, red},
    };
    for (const Step& s : steps) {
        for (std::size_t i = 0; i < cubes.size(); ++i) cubes[i]->gameObject().SetActive(s.shown[i]);
        scene.Service<MaterialLibrary>().Find("A")->SetColor(s.color);
        PixelImage shot = Frame();
        for (std::size_t i = 0; i < cubes.size(); ++i) {
            Color expected = s.shown[i] ? s.color : black;
            Color got = At(shot, spots[i]);
            EXPECT_TRUE(Near(got, expected)) << s.what << ": cube " << i << " reads " << got.r << "," << got.g << ","
                                             << got.b;
        }
    }
}

// A sphere of few segments is merged with the frame's small meshes, one of
// many is drawn as an instance; turned and squashed the same way and lit
// alike, in the same place, both must shade alike (positions and normals
// moved the same way).
TEST_F(GlFrame, MergedAndInstancedMeshesShadeAlike) {
    Add("Lit", {0.9f, 0.6f, 0.3f, 1}, "lit");
    GameObject& light = scene.CreateGameObject("Light");
    light.transform().LookAt(Vec3(0.5f, -0.4f, 1.0f));
    light.AddComponent<Light>().shadows = false;
    GameObject& ball = scene.CreateGameObject("Ball");
    ball.transform().SetRotation(math::Euler({20, 35, 60}));
    ball.transform().SetLocalScale({3.0f, 1.4f, 2.0f});
    auto& r = ball.AddComponent<MeshRenderer>();
    r.materialName = "Lit";
    r.mesh.shape = {MeshShape::Sphere, Vec3(1), 16};
    PixelImage merged = Frame();
    r.mesh.shape = {MeshShape::Sphere, Vec3(1), 64};
    PixelImage instanced = Frame();
    for (Vec3 at : {Vec3(0), Vec3(-0.4f, 0.2f, 0), Vec3(0.4f, -0.2f, 0), Vec3(0.3f, 0.3f, 0)}) {
        Color a = At(merged, at), b = At(instanced, at);
        EXPECT_GT(a.r, 0.1f) << "the ball is drawn at " << at.x << "," << at.y;
        EXPECT_TRUE(std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f && std::abs(a.b - b.b) < 0.05f)
            << "at " << at.x << "," << at.y << ": merged " << a.r << "," << a.g << "," << a.b << ", instanced " << b.r
            << "," << b.g << "," << b.b;
    }
}

// The shadow map is kept while its casters stand still; a merged caster that
// moves must bring it up to date, its shadow leaving the old spot.
TEST_F(GlFrame, AMovingSmallCasterTakesItsShadowAlong) {
    Add("Floor", {1, 1, 1, 1}, "lit");
    LookDownUnderAShadowingLight();
    MeshRenderer& floor = Cube("Floor", "Floor", {0, -0.05f, 0}, {8, 0.1f, 8});
    floor.castShadows = true;
    MeshRenderer& box = Cube("Box", "Floor", {-1.5f, 1, 0}, Vec3(0.6f));
    box.castShadows = true;
    // Spots on the floor beside the box's two places, where only a shadow
    // (not the box itself, seen from above) can darken them.
    const Vec3 left{-1.5f, 0, 0.45f}, right{1.5f, 0, 0.45f};
    PixelImage before = Frame();
    box.transform().SetPosition({1.5f, 1, 0});
    PixelImage after = Frame();
    auto luma = [](Color c) { return c.r + c.g + c.b; };
    EXPECT_LT(luma(At(before, left)), luma(At(before, right)) - 0.2f) << "the shadow starts beside the box";
    EXPECT_LT(luma(At(after, right)), luma(At(after, left)) - 0.2f) << "the shadow follows the box";
}

// The light's view follows what the camera looks at. While the camera glides
// the view is fitted with room to spare and kept, so the map is not drawn
// every frame; once the camera rests the view is fitted tightly once more.
// The shadow stays beside its box throughout.
TEST_F(GlFrame, AGlidingCameraKeepsTheShadowMapUntilItRests) {
    Add("Floor", {1, 1, 1, 1}, "lit");
    Transform& cam = Camera::main()->transform();
    ShadowingLight();
    scene.CreateGameObject("Settings").AddComponent<RenderSettings>().shadowDistance = 6;
    Cube("Floor", "Floor", {0, -0.05f, 0}, {12, 0.1f, 12}).castShadows = true;
    Cube("Box", "Floor", {0, 1, 0}, Vec3(0.6f)).castShadows = true;
    auto luma = [](Color c) { return c.r + c.g + c.b; };
    auto look = [&](float x) {
        cam.SetPosition({x, 6, 0});
        cam.LookAt({x, 0, 0}, {0, 0, 1});
        PixelImage shot = Frame();
        EXPECT_LT(luma(At(shot, {0, 0, 0.45f})), luma(At(shot, {-0.9f, 0, -0.9f})) - 0.2f)
            << "the shadow beside the box, camera at x " << x;
        return app.backend().stats().shadowMapRenders;
    };
    int first = look(0);
    int gliding = 0;
    for (int i = 1; i <= 10; ++i) gliding = look(0.02f * float(i));
    EXPECT_LE(gliding - first, 3) << "a gliding camera redraws the map now and then, not every frame";
    int rested = 0;
    for (int i = 0; i < 12; ++i) rested = look(0.2f);
    EXPECT_LE(rested - gliding, 1) << "a resting camera fits the view tightly once";
}

// While the light's view holds, a redraw of the shadow map starts from a copy
// of the casters that stood still and draws only what moved: every shadow
// must still be where its caster is, the still ones' included, and one that
// moved by less than the map can show keeps the map as it is.
TEST_F(GlFrame, ShadowsFollowTheirCastersWhileOnlySomeMove) {
    Add("Floor", {1, 1, 1, 1}, "lit");
    LookDownUnderAShadowingLight();
    Cube("Floor", "Floor", {0, -0.05f, 0}, {8, 0.1f, 8}).castShadows = true;
    MeshRenderer& a = Cube("A", "Floor", {-1.5f, 1, 0}, Vec3(0.6f));
    MeshRenderer& b = Cube("B", "Floor", {0, 1, 0}, Vec3(0.6f));
    a.castShadows = b.castShadows = true;
    // Spots on the floor just beside where a box stands, darkened only by its
    // shadow (seen from above the box hides its own foot).
    auto beside = [](float x) { return Vec3(x, 0, 0.45f); };
    const float xs[] = {-1.5f, 0, 1.5f};
    struct Step {
        const char* what;
        float a, b;    // where the boxes stand (x)
        bool redraws;  // the map is drawn this frame
    };
    const std::vector<Step> steps = {
        {"the first frame", -1.5f, 0, true},
        {"B moves", -1.5f, 0.75f, true},
        {"B moves on; A stood still twice", -1.5f, 1.5f, true},
        {"B moves by a thousandth", -1.5f, 1.501f, false},
        {"A, drawn with the still ones, moves", 0, 1.501f, true},
        {"both stand still", 0, 1.501f, false},
        {"B moves across", 0, -1.5f, true},
        {"A moves the frame after, as if they took turns", 1.5f, -1.5f, true},
        {"both stand still again", 1.5f, -1.5f, false},
    };
    auto luma = [](Color c) { return c.r + c.g + c.b; };
    int renders = 0;
    for (const Step& s : steps) {
        a.transform().SetPosition({s.a, 1, 0});
        b.transform().SetPosition({s.b, 1, 0});
        PixelImage shot = Frame();
        renders += s.redraws ? 1 : 0;
        EXPECT_EQ(app.backend().stats().shadowMapRenders, renders) << s.what;
        const float open = luma(At(shot, {-1.5f, 0, -1.5f}));
        for (float x : xs) {
            bool shaded = std::abs(x - s.a) < 0.1f || std::abs(x - s.b) < 0.1f;
            float got = luma(At(shot, beside(x)));
            if (shaded)
                EXPECT_LT(got, open - 0.2f) << s.what << ": a box's shadow beside x " << x;
            else
                EXPECT_NEAR(got, open, 0.05f) << s.what << ": no shadow left beside x " << x;
        }
    }
}

// Scenery that nothing casts onto may skip the shadow lookup: a floor
// whose material receives no shadows stays lit beside a box that darkens a
// floor that does.
TEST_F(GlFrame, OnlyMaterialsThatReceiveShadowsAreDarkened) {
    LookDownUnderAShadowingLight();
    for (bool receives : {true, false}) {
        Material m("lit");
        m.SetFloat("_ReceiveShadows", receives ? 1.0f : 0.0f);
        const std::string name = receives ? "Receives" : "Ignores";
        scene.Service<MaterialLibrary>().Add(name, m);
        const float x = receives ? -1.5f : 1.5f;
        Cube(name + "Floor", name, {x, -0.05f, 0}, {2.8f, 0.1f, 8});
        Cube(name + "Box", name, {x, 1, 0}, Vec3(0.6f)).castShadows = true;
    }
    PixelImage shot = Frame();
    auto luma = [](Color c) { return c.r + c.g + c.b; };
    const float shadowedBeside = luma(At(shot, {-1.5f, 0, 0.45f})), openBeside = luma(At(shot, {-1.5f, 0, -1.5f}));
    const float ignoredBeside = luma(At(shot, {1.5f, 0, 0.45f})), ignoredOpen = luma(At(shot, {1.5f, 0, -1.5f}));
    EXPECT_LT(shadowedBeside, openBeside - 0.2f) << "the receiving floor shows the box's shadow";
    EXPECT_NEAR(ignoredBeside, ignoredOpen, 0.05f) << "the other floor shows none";
}

// The melt value is the share of the mesh's height still whole, from the
// bottom: above it the block glows hot (red over blue), below it keeps its
// own colour; a whole block shows no glow at all.
TEST_F(GlFrame, AMeltingMaterialGlowsAboveItsMeltLineOnly) {
    Add("Ice", {0.1f, 0.3f, 1, 1}, "lit");
    MeshRenderer& block = Cube("Block", "Ice", {0, 0, 0}, {2, 2, 2});
    const Vec3 upper{0, 0.7f, -1}, lower{0, -0.7f, -1};
    struct Case {
        float melt;
        bool upperHot, lowerHot;
    };
    for (Case c : {Case{1, false, false}, Case{0.5f, true, false}, Case{0.05f, true, true}}) {
        block.material().SetFloat("_ManualControl", c.melt);
        PixelImage shot = Frame();
        Color up = At(shot, upper), down = At(shot, lower);
        EXPECT_EQ(up.r > up.b, c.upperHot) << "melt " << c.melt << ": upper part " << up.r << "," << up.g << "," << up.b;
        EXPECT_EQ(down.r > down.b, c.lowerHot) << "melt " << c.melt << ": lower part " << down.r << "," << down.g << ","
                                               << down.b;
    }
}

}  // namespace
}  // namespace engine
