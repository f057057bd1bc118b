/*
 * Runs small scenes through NullBackend and checks what one frame gathers, which light and
 * settings the frame uses, and how text is measured. The NullFrame fixture holds a scene with a
 * camera; its tests change a scene, call RenderFrame, then read the counts in stats() or the draws
 * in queue(). Scene changes need no announcement, as the next RenderFrame picks them up. The
 * SceneLook and Font tests use no back end and ask the static accessors directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Debug.h"
#include "engine/render/Font.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBackend.h"

namespace engine {
namespace {

class NullFrame : public ::testing::Test {
protected:
    // The camera is needed by the counting tests: a scene without one draws no meshes.
    NullFrame() { scene.CreateGameObject("Camera").AddComponent<Camera>(); }
    // Development views are a static switch that outlives the fixture, so it is turned off here
    // even when a test stops early on a failed assertion.
    ~NullFrame() override { Debug::SetDevelopmentViews(false); }
    GameObject& With(const char* name) { return scene.CreateGameObject(name); }
    Scene scene;
    NullBackend backend;
};

TEST_F(NullFrame, GathersWhatEveryActiveEnabledRendererShows) {
    With("Shown").AddComponent<MeshRenderer>();
    With("Hidden").AddComponent<MeshRenderer>().gameObject().SetActive(false);
    With("Disabled").AddComponent<MeshRenderer>().SetEnabled(false);
    auto& line = With("Line").AddComponent<LineRenderer>();
    line.SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    With("OnePoint").AddComponent<LineRenderer>().SetPositions({{0, 0, 0}});
    With("Label").AddComponent<TextMesh>().text = "12";
    With("Empty").AddComponent<TextMesh>();
    // UI items do not come from the scene; they travel in their own list, which may be null as in
    // the tests below.
    DrawList2D ui;
    ui.items.push_back(DrawQuad{});
    scene.Step(1 / 60.0f);
    backend.RenderFrame(scene, &ui);
    EXPECT_EQ(backend.stats().meshes, 1);
    EXPECT_EQ(backend.stats().lines, 1) << "a line needs two points";
    EXPECT_EQ(backend.stats().texts, 1) << "empty text draws nothing";
    EXPECT_EQ(backend.stats().uiItems, 1);
    // A line counts once however many points it has: three points here, one in stats().lines.
    // Index 0 is this line because the one-point line is never queued.
    EXPECT_EQ(backend.queue().lines[0].points.size(), 3u);
}

TEST_F(NullFrame, LocalSpaceLinesFollowTheirObject) {
    GameObject& go = With("Line");
    go.transform().SetPosition({5, 0, 0});
    auto& line = go.AddComponent<LineRenderer>();
    // Points are now relative to the object, so the second one, (0, 1, 0), is expected at (5, 1,
    // 0) with the object at x = 5.
    line.useWorldSpace = false;
    line.SetPositions({{0, 0, 0}, {0, 1, 0}});
    line.startWidth = 0.2f;
    line.endWidth = 0.05f;
    backend.RenderFrame(scene, nullptr);
    ASSERT_EQ(backend.queue().lines.size(), 1u);
    const LineDraw& d = backend.queue().lines[0];
    EXPECT_EQ(d.points[1], Vec3(5, 1, 0));
    EXPECT_FLOAT_EQ(d.width, 0.2f);
    // The end width is optional; falling back to -1 makes an unset one fail the comparison.
    EXPECT_FLOAT_EQ(d.endWidth.value_or(-1), 0.05f);
}

TEST_F(NullFrame, WithoutACameraNothingInTheSceneIsDrawn) {
    // The fixture's own scene already has a camera, so this case needs a scene and back end of its
    // own.
    Scene bare;
    bare.CreateGameObject("Item").AddComponent<MeshRenderer>();
    NullBackend b;
    b.RenderFrame(bare, nullptr);
    EXPECT_EQ(b.camera(), nullptr);
    EXPECT_EQ(b.stats().meshes, 0);
}

TEST_F(NullFrame, DebugLinesShowOnlyInDevelopmentViewsAndLastTheirDuration) {
    // Drawn while the views are off, this line must not turn up later either: the first step below
    // expects two lines, not three.
    Debug::DrawLine({0, 0, 0}, {1, 0, 0});
    backend.RenderFrame(scene, nullptr);
    EXPECT_EQ(backend.stats().lines, 0) << "off by default";

    Debug::SetDevelopmentViews(true);
    Debug::DrawLine({0, 0, 0}, {1, 0, 0});               // this frame only
    Debug::DrawLine({0, 0, 0}, {0, 1, 0}, {}, 0.05f);    // a few frames
    struct Step {
        int expectedLines;
    };
    // Each pass renders first and then advances 1/60 s, so the renders fall at 0, 0.017, 0.033,
    // 0.05 and 0.067 s. The line without a duration shows in the first only; the 0.05 s line lasts
    // through the fourth and is gone in the fifth.
    for (Step s : {Step{2}, Step{1}, Step{1}, Step{1}, Step{0}}) {
        backend.RenderFrame(scene, nullptr);
        EXPECT_EQ(backend.stats().lines, s.expectedLines) << "frame " << scene.clock().frameCount;
        scene.Step(1 / 60.0f);
    }
}

TEST_F(NullFrame, EachFrameGathersTheRenderersAsTheyAreNow) {
    MeshRenderer& first = With("First").AddComponent<MeshRenderer>();
    MeshRenderer& moved = With("Moved").AddComponent<MeshRenderer>();
    GameObject& off = With("Off");
    off.SetActive(false);
    backend.RenderFrame(scene, nullptr);
    EXPECT_EQ(backend.stats().meshes, 2);

    // These three changes must count without a Step in between: First's renderer is destroyed,
    // Moved sits under an inactive parent, and only Added is left.
    With("Added").AddComponent<MeshRenderer>();
    moved.transform().SetParent(&off.transform());
    scene.Destroy(first);
    backend.RenderFrame(scene, nullptr);
    EXPECT_EQ(backend.stats().meshes, 1) << "added in, moved under an inactive parent and destroyed out";

    // Moved becomes active again through its parent, giving two with Added.
    off.SetActive(true);
    scene.Step(1 / 60.0f);
    backend.RenderFrame(scene, nullptr);
    EXPECT_EQ(backend.stats().meshes, 2);

    // Another scene, not the current one, draws its own.
    Scene other;
    other.CreateGameObject("Camera").AddComponent<Camera>();
    other.CreateGameObject("Item").AddComponent<MeshRenderer>();
    backend.RenderFrame(scene, nullptr);
    EXPECT_EQ(backend.stats().meshes, 2);
}

// The back end lights the frame with the first enabled light and settings in
// creation order; a template's never count.
TEST(SceneLook, TheFirstEnabledLightAndSettingsInCreationOrderWin) {
    // Members are initialised in the order they are declared, and the test depends on it: the
    // template comes first, so it would win if templates counted, then A, then B. Reordering them
    // changes the expected winners.
    struct Look {
        Scene scene;
        GameObject& tpl = scene.CreateGameObject("Template", &scene.Templates().transform());
        Light& tplLight = tpl.AddComponent<Light>();
        RenderSettings& tplSettings = tpl.AddComponent<RenderSettings>();
        GameObject& a = scene.CreateGameObject("A");
        Light& aLight = a.AddComponent<Light>();
        RenderSettings& aSettings = a.AddComponent<RenderSettings>();
        GameObject& b = scene.CreateGameObject("B");
        Light& bLight = b.AddComponent<Light>();
        RenderSettings& bSettings = b.AddComponent<RenderSettings>();
    };
    struct Case {
        const char* name;
        std::function<void(Look&)> change;
        const char* winner;  // null: none, the defaults
    };
    const std::vector<Case> cases = {
        {"both enabled", [](Look&) {}, "A"},
        {"the first disabled", [](Look& l) { l.aLight.SetEnabled(false); l.aSettings.SetEnabled(false); }, "B"},
        {"the first off", [](Look& l) { l.a.SetActive(false); }, "B"},
        {"the first destroyed", [](Look& l) { l.scene.Destroy(l.a); }, "B"},
        {"the first freed", [](Look& l) { l.scene.Destroy(l.a); l.scene.Step(1 / 60.0f); }, "B"},
        {"the first moved into the templates",
         [](Look& l) { l.a.transform().SetParent(&l.scene.Templates().transform()); }, "B"},
        {"none left but the template's",
         [](Look& l) { l.scene.Destroy(l.a); l.scene.Destroy(l.b); }, nullptr},
        {"the first one disabled and enabled again",
         [](Look& l) {
             // The Step lets a frame pass while A is disabled. A must still win afterwards, so
             // order goes by creation and not by when a component was last enabled.
             l.aLight.SetEnabled(false);
             l.aSettings.SetEnabled(false);
             l.scene.Step(1 / 60.0f);
             l.aLight.SetEnabled(true);
             l.aSettings.SetEnabled(true);
         },
         "A"},
    };
    for (const Case& k : cases) {
        // A fresh scene for each case keeps one change from leaking into the next.
        Look l;
        Light::main();  // asked once before the change
        k.change(l);
        // Only the first letter of the winner is compared; a null winner makes this false and is
        // handled separately below.
        const bool a = k.winner && *k.winner == 'A';
        EXPECT_EQ(Light::main(), !k.winner ? nullptr : a ? &l.aLight : &l.bLight) << k.name;
        const RenderSettings& settings = RenderSettings::Current();
        if (k.winner) {
            EXPECT_EQ(&settings, a ? &l.aSettings : &l.bSettings) << k.name;
        } else {
            // Current() returns a reference and so cannot report "none" as Light::main() does with
            // null. The test can only check that the result is neither the template's settings nor
            // those of the destroyed B.
            EXPECT_NE(&settings, &l.tplSettings) << k.name;
            EXPECT_NE(&settings, &l.bSettings) << k.name;
        }
    }
}

TEST(Font, MeasuresTextAsItIsLaidOut) {
    TextMetrics empty = Font::Measure("", 32);
    EXPECT_EQ(empty.size.x, 0);
    // Even empty text has a line height, though its width is zero.
    EXPECT_GT(empty.lineHeight, 0);
    TextMetrics one = Font::Measure("Level 5", 32);
    TextMetrics two = Font::Measure("Level 5\nLevel 5", 32);
    TextMetrics wide = Font::Measure("Level 5555", 32);
    TextMetrics big = Font::Measure("Level 5", 64);
    EXPECT_GT(one.size.x, 0);
    EXPECT_FLOAT_EQ(two.size.x, one.size.x) << "width is the longest line";
    // The line break adds exactly one more line of height.
    EXPECT_FLOAT_EQ(two.size.y, 2 * one.size.y);
    EXPECT_GT(wide.size.x, one.size.x);
    EXPECT_NEAR(big.size.x, 2 * one.size.x, 0.01f);
    // The expected height is 37.44 at size 32, with 3.2 allowed either way.
    EXPECT_NEAR(one.lineHeight, 32 * 1.17f, 32 * 0.1f) << "DejaVu's line gap";
    // Broken UTF-8 measures as replacement characters instead of failing.
    EXPECT_GT(Font::Measure("\xff\xfe", 32).size.x, 0);
    // A lead byte whose continuation byte is absent, unlike the two bytes above, which can never
    // occur in UTF-8.
    EXPECT_GT(Font::Measure("\xc3", 32).size.x, 0);
}

}  // namespace
}  // namespace engine
