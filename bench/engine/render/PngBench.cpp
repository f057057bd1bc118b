// Writing one screen-sized screenshot, as the program does for --screenshot
// and the end-to-end tests do many times: time and file size for frames
// like the documented ones.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/render/RenderBackend.h"

namespace {

namespace fs = std::filesystem;

const char* const kShots[] = {"menu.png", "fall.png", "completed.png"};

void BM_WriteScreenshot(benchmark::State& state) {
    const fs::path source = fs::path(FORGEFALL_SOURCE_DIR) / "docs" / "screenshots" / kShots[state.range(0)];
    engine::PixelImage image;
    if (!engine::ReadImage(source.string(), image)) {
        state.SkipWithError("the documented screenshot is missing");
        return;
    }
    const fs::path out = fs::temp_directory_path() / ("forgefall-png-bench-" + std::to_string(::getpid()) + ".png");
    for (auto _ : state) {
        if (!engine::WritePng(out.string(), image)) {
            state.SkipWithError("the screenshot could not be written");
            break;
        }
    }
    if (fs::exists(out)) state.counters["kB"] = double(fs::file_size(out)) / 1024.0;
    fs::remove(out);
    state.SetLabel(kShots[state.range(0)]);
}
BENCHMARK(BM_WriteScreenshot)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
