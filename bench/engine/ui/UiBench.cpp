// Cost of the UI each frame: building the draw list of a busy screen and
// raycasting a pointer through it (the event system does one per pointer per
// frame, the game's input one more).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace {
using namespace engine;

// A HUD-like screen: a header, and a scrolling list of 40 rows, each a
// rounded panel with an icon, a label and a price button.
struct BusyScreen {
    Scene scene;
    BusyScreen() {
        Screen::SetSize(540, 960);
        GameObject& root = scene.CreateGameObject("Canvas");
        root.AddComponent<RectTransform>();
        root.AddComponent<Canvas>().measure = [](std::string_view s, float px) {
            TextMetrics m;
            m.size = {0.6f * px * static_cast<float>(s.size()), 1.2f * px};
            m.lineHeight = 1.2f * px;
            return m;
        };
        auto rect = [&](GameObject& parent, Vec2 pos, Vec2 size) -> GameObject& {
            GameObject& go = scene.CreateGameObject("Rect", &parent.transform());
            auto& rt = go.AddComponent<RectTransform>();
            rt.anchoredPosition = pos;
            rt.sizeDelta = size;
            return go;
        };
        GameObject& header = rect(root, {0, 860}, {1080, 200});
        header.AddComponent<Image>().cornerRadius = 20;
        Text& title = rect(header, {0, 0}, {800, 120}).AddComponent<Text>();
        title.text = "Level 12";
        title.bestFit = true;
        GameObject& view = rect(root, {0, -100}, {1000, 1500});
        view.AddComponent<Image>();
        view.AddComponent<RectMask2D>();
        auto& scroll = view.AddComponent<ScrollRect>();
        GameObject& content = rect(view, {0, 0}, {1000, 40 * 180});
        scroll.content = content.GetComponent<RectTransform>();
        for (int i = 0; i < 40; ++i) {
            GameObject& row = rect(content, {0, 3600 - 90 - 180.0f * static_cast<float>(i)}, {960, 160});
            row.AddComponent<Image>().cornerRadius = 24;
            rect(row, {-380, 0}, {120, 120}).AddComponent<Image>().circle = true;
            Text& label = rect(row, {-50, 0}, {400, 100}).AddComponent<Text>();
            label.text = "Upgrade " + std::to_string(i);
            GameObject& price = rect(row, {330, 0}, {240, 110});
            price.AddComponent<Image>().cornerRadius = 30;
            rect(price, {0, 0}, {200, 90}).AddComponent<Text>().text = "1.2K";
        }
        scene.Step(1.0f / 60);
    }
};

void BM_BuildBusyScreen(benchmark::State& state) {
    BusyScreen screen;
    DrawList2D list;
    for (auto _ : state) {
        list.Clear();
        Canvas::BuildAll(screen.scene, list);
        benchmark::DoNotOptimize(list.items.data());
    }
    state.counters["items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_BuildBusyScreen);

void BM_RaycastBusyScreen(benchmark::State& state) {
    BusyScreen screen;
    for (auto _ : state) {
        auto hits = EventSystem::RaycastAll(screen.scene, {270, 500});
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_RaycastBusyScreen);

}  // namespace
