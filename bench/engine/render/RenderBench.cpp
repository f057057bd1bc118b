// Frames of a busy scene on Mesa's software rasteriser, offscreen at 540x960:
// 300 lit meshes (a grid of items of five materials, some merged from parts),
// 500 billboards and 30 UI elements; and the time from opening the window to
// the first presented frame. FORGEFALL_BENCH_SHOT=file.png writes the busy
// frame once, to look at.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// Stands in for a particle system: a ring of soft dots.
class Sparks : public Renderer {
    ENGINE_COMPONENT(Sparks)
public:
    int count = 500;
    void Submit(RenderQueue& q, const Camera&) override {
        // Everything derives from the index, so each call submits the same dots. For i = 10 the
        // angle is 3.7, the x radius 2 + 3 = 5 and the height 0.5 + 10 * 0.25 = 3.
        for (int i = 0; i < count; ++i) {
            float a = float(i) * 0.37f;
            BillboardDraw b;
            b.position = {std::cos(a) * (2 + float(i % 7)), 0.5f + float(i % 11) * 0.25f, 4 + std::sin(a) * 3};
            b.size = 0.25f + float(i % 5) * 0.05f;
            b.color = {1, 0.6f + float(i % 3) * 0.1f, 0.2f, 0.8f};
            // Even dots are additive and odd ones are not, so the two kinds alternate through the
            // queue.
            b.additive = i % 2 == 0;
            q.billboards.push_back(b);
        }
    }
};

// Builds the 3D scene and the UI list once; the benchmarks then draw the same content frame after
// frame. The UI is a plain draw list with no canvas behind it, so laying out a UI is not part of
// these timings.
struct BusyScene {
    Scene scene;
    DrawList2D ui;

    BusyScene() {
        auto& lib = scene.Service<MaterialLibrary>();
        const Color colors[] = {{0.95f, 0.35f, 0.3f, 1}, {0.3f, 0.7f, 0.95f, 1}, {0.98f, 0.8f, 0.3f, 1},
                                {0.45f, 0.85f, 0.45f, 1}, {0.75f, 0.5f, 0.95f, 1}};
        for (int i = 0; i < 5; ++i) {
            Material m;
            m.SetColor(colors[i]);
            // Registered as Item0 to Item4, the names the grid below picks with i % 5.
            lib.Add("Item" + std::to_string(i), m);
        }
        Material ground;
        ground.SetColor({0.82f, 0.8f, 0.76f, 1});
        ground.SetFloat("_Rim", 0);
        lib.Add("Ground", ground);

        GameObject& cam = scene.CreateGameObject("Camera");
        cam.transform().SetPosition({0, 13, -12});
        cam.transform().LookAt({0, 0, 6});
        auto& c = cam.AddComponent<Camera>();
        c.backgroundColor = {0.55f, 0.75f, 0.95f, 1};
        GameObject& sun = scene.CreateGameObject("Sun");
        sun.transform().SetEulerAngles({55, -35, 0});
        sun.AddComponent<Light>();
        auto& settings = scene.CreateGameObject("Look").AddComponent<RenderSettings>();
        settings.fogStart = 18;
        settings.fogEnd = 45;

        auto& floor = scene.CreateGameObject("Floor").AddComponent<MeshRenderer>();
        floor.mesh.shape = {MeshShape::Plane, {40, 1, 60}};
        floor.materialName = "Ground";
        floor.castShadows = false;

        // Two parts in one MeshDesc, so an axe counts as a single renderer with a colour for each
        // part.
        MeshDesc axe;
        MeshPart handle;
        handle.shape = {MeshShape::Cylinder, {0.12f, 0.9f, 0.12f}, 10};
        handle.color = {0.55f, 0.35f, 0.2f, 1};
        MeshPart head;
        head.shape = {MeshShape::BevelBox, {0.5f, 0.3f, 0.1f}, 8, 0.04f};
        head.position = {0.15f, 0.35f, 0};
        axe.parts = {handle, head};

        // 299 items and the floor make the 300 meshes. Rows are 15 wide and centred on x = 0: i =
        // 37 gives column 7 and row 2, so it stands at (0, 0.4, 0.2), turned by 629 % 90 = 89
        // degrees.
        for (int i = 0; i < 299; ++i) {
            int x = i % 15, z = i / 15;
            GameObject& go = scene.CreateGameObject("Item");
            go.transform().SetPosition({float(x - 7) * 1.1f, 0.4f, float(z) * 1.1f - 2});
            go.transform().SetEulerAngles({0, float(i * 17 % 90), 0});
            auto& r = go.AddComponent<MeshRenderer>();
            // The axe test comes first, so i = 63, which fits both tests, is an axe. That makes 30
            // axes, 39 spheres and 230 boxes.
            if (i % 10 == 3) {
                r.mesh = axe;
                go.transform().SetLocalScale(Vec3(1.4f));
            } else if (i % 7 == 0) {
                r.mesh.shape = {MeshShape::Sphere, {0.7f, 0.7f, 0.7f}, 16};
            } else {
                r.mesh.shape = {MeshShape::BevelBox, {0.8f, 0.8f, 0.8f}, 8, 0.1f};
            }
            r.materialName = "Item" + std::to_string(i % 5);
        }
        scene.CreateGameObject("Sparks").AddComponent<Sparks>();
        GameObject& label = scene.CreateGameObject("Label");
        label.transform().SetPosition({0, 2.5f, 1});
        label.transform().SetEulerAngles({40, 0, 0});
        auto& text = label.AddComponent<TextMesh>();
        text.text = "Level 12";
        text.fontSize = 48;
        text.outlineWidth = 4;
        auto& line = scene.CreateGameObject("Line").AddComponent<LineRenderer>();
        line.SetPositions({{-6, 0.1f, -2}, {0, 0.1f, 3}, {6, 0.1f, -2}});
        line.startColor = {1, 1, 1, 1};
        line.endColor = {1, 0.3f, 0.3f, 1};
        line.startWidth = 0.15f;
        line.endWidth = 0.05f;

        // 30 UI elements: a top bar, buttons with labels, round badges, a radial timer.
        auto rect = [](float x, float y, float w, float h) {
            // glm takes columns, so this scales by w and h and then moves by x and y: the unit
            // square's corner (1, 1) lands on (x + w, y + h).
            return glm::mat3(glm::vec3(w, 0, 0), glm::vec3(0, h, 0), glm::vec3(x, y, 1));
        };
        DrawQuad bar;
        bar.transform = rect(0, 0, 540, 90);
        bar.size = {540, 90};
        bar.color = {0.1f, 0.12f, 0.2f, 0.7f};
        ui.items.push_back(bar);
        for (int i = 0; i < 9; ++i) {
            DrawQuad button;
            // Three columns and three rows: i = 4 is at (190, 780). The last button ends at (510,
            // 924), inside the 540x960 screen.
            float x = 20 + float(i % 3) * 170, y = 700 + float(i / 3) * 80;
            button.transform = rect(x, y, 150, 64);
            button.size = {150, 64};
            button.cornerRadius = 18;
            button.color = {0.2f + 0.08f * float(i), 0.6f, 0.35f, 1};
            button.outlineWidth = 3;
            button.outlineColor = {1, 1, 1, 0.9f};
            ui.items.push_back(button);
            DrawText t;
            // The label shares its button's rectangle and follows it in the list.
            t.transform = rect(x, y, 150, 64);
            t.size = {150, 64};
            t.text = "Merge " + std::to_string(i + 1);
            t.fontSize = 26;
            t.outlineWidth = 2;
            ui.items.push_back(t);
        }
        for (int i = 0; i < 9; ++i) {
            DrawQuad badge;
            badge.transform = rect(20 + float(i) * 56, 110, 44, 44);
            badge.size = {44, 44};
            badge.circle = true;
            badge.color = {1, 0.85f, 0.2f, 1};
            badge.outlineWidth = 3;
            badge.outlineColor = {0.6f, 0.35f, 0, 1};
            ui.items.push_back(badge);
        }
        DrawQuad timer;
        timer.transform = rect(450, 12, 66, 66);
        timer.size = {66, 66};
        timer.circle = true;
        timer.color = {1, 1, 1, 0.9f};
        timer.fill = FillMethod::Radial360;
        timer.fillAmount = 0.7f;
        timer.fillOrigin = 2;
        ui.items.push_back(timer);
        DrawText coins;
        coins.transform = rect(20, 15, 300, 60);
        coins.size = {300, 60};
        coins.text = "12 345";
        coins.fontSize = 44;
        coins.align = TextAlign::Left;
        coins.outlineWidth = 3;
        // The count comes to 30: one bar, nine buttons with nine labels, nine badges, the timer
        // and the coins.
        ui.items.push_back(coins);
    }
};

// Blocks until GL has carried out every command issued so far. Without it a frame's time could
// leave out drawing that is still queued. It needs a current context, so it is called only after
// Open() has succeeded.
void Finish() { glFinish(); }

void BM_RenderedFrame(benchmark::State& state) {
    platform::AppConfig config;
    config.mode = platform::Mode::Offscreen;
    platform::App app(config);
    if (!app.Open()) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    BusyScene s;
    if (auto* look = s.scene.FindObjectOfType<RenderSettings>()) look->softShadows = state.range(0) == 1;
    app.uiSource = [&] { return &s.ui; };
    // Frame 3 falls within the five warm-up frames below, so writing the file stays out of the
    // timed loop.
    if (const char* shot = std::getenv("FORGEFALL_BENCH_SHOT")) app.ScreenshotAtFrame(shot, 3);
    // A falling item keeps the shadow map from being reused, as in play.
    Transform* faller = state.range(1) ? &s.scene.Find("Item")->transform() : nullptr;
    float y = 0;
    auto frame = [&] {
        // y lives outside the lambda and grows by 0.05 a frame, so the item sinks from a height of
        // 4 towards 0 and starts again about every 80 frames. After 20 frames it is at 4 - 1 = 3.
        if (faller) faller->SetPosition({0, 4 - std::fmod(y += 0.05f, 4.0f), 3});
        app.Frame(s.scene);
        Finish();
    };
    // Work done only in the first frames is kept out of the measurement.
    for (int i = 0; i < 5; ++i) frame();
    for (auto _ : state) frame();
    state.counters["meshes"] = app.backend().stats().meshes;
    state.counters["drawCalls"] = app.backend().stats().drawCalls;
    state.counters["billboards"] = app.backend().stats().billboards;
    state.counters["uiItems"] = app.backend().stats().uiItems;
}
// Arguments: soft shadows (1) or one tap per pixel (0); an item moving each
// frame (1) or a still scene (0), whose shadow map is kept.
BENCHMARK(BM_RenderedFrame)->Args({1, 1})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond)->MinTime(3)->Repetitions(5)->ReportAggregatesOnly(true);

// In a real window (run under a display, e.g. Xvfb) frames are paced to the
// target rate: this reports the frame period the game sees, 1/60 s when the
// frame's work fits. Without a display it falls back to offscreen, unpaced.
void BM_WindowFrame(benchmark::State& state) {
    platform::AppConfig config;
    platform::App app(config);
    if (!app.Open()) {
        state.SkipWithError("no window");
        return;
    }
    BusyScene s;
    if (state.range(0) == 0) {
        // A light scene: only the first 40 items and no sparks.
        int kept = 0;
        // The name is tested before the counter goes up, so the floor neither counts nor gets
        // switched off. Of the 299 items 40 stay and 259 go.
        for (MeshRenderer* r : s.scene.FindObjectsOfType<MeshRenderer>())
            if (r->gameObject().name == "Item" && ++kept > 40) r->gameObject().SetActive(false);
        if (auto* sparks = s.scene.FindObjectOfType<Sparks>()) sparks->SetEnabled(false);
    }
    app.uiSource = [&] { return &s.ui; };
    for (int i = 0; i < 5; ++i) app.Frame(s.scene);
    for (auto _ : state) app.Frame(s.scene);
    // Asks the app which mode it ended up in, since Open() may have fallen back to offscreen; 0
    // means the times are not a paced frame period.
    state.counters["paced"] = app.mode() == platform::Mode::Window ? 1 : 0;
}
// A fixed 120 iterations is about two seconds at 60 frames per second. Argument 0 is the light
// scene, 1 the full one.
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Iterations(120)->Arg(0)->Arg(1);

// The same busy scene in headless mode, to set beside the rendered frames. There is no warm-up, so
// the first frame is averaged in with the rest.
void BM_HeadlessFrame(benchmark::State& state) {
    platform::AppConfig config;
    config.mode = platform::Mode::Headless;
    platform::App app(config);
    app.Open();
    BusyScene s;
    app.uiSource = [&] { return &s.ui; };
    for (auto _ : state) app.Frame(s.scene);
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

// An app has only one first frame, so each iteration builds a new app and a scene with nothing but
// a camera. The measured time also covers tearing both down.
void BM_WindowToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        platform::AppConfig config;
        config.mode = platform::Mode::Offscreen;
        platform::App app(config);
        Scene scene;
        scene.CreateGameObject("Camera").AddComponent<Camera>();
        if (!app.Open()) {
            state.SkipWithError("no offscreen GL context");
            return;
        }
        app.Frame(scene);
        // Overwritten each iteration, so a repetition reports the app's own figure for its last
        // window, not a mean over the ten.
        state.counters["firstFrameMs"] = app.firstFrameSeconds() * 1000;
    }
}
BENCHMARK(BM_WindowToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace engine
