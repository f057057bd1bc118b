// Fuzz target of the data loader: any text, as a template file and a scene
// file (split at the first line "===", else all scene), either loads or is
// refused with a DataError; a load that goes through runs a frame. Anything
// else (another exception, a crash, undefined behaviour, a leak, memory past
// the limit) is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TestComponents.h"
#include "engine/core/Log.h"
#include "engine/data/Loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderr(false);  // refusals are expected; keep the output to findings
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view templates, scene = input;
    if (auto split = input.find("\n===\n"); split != std::string_view::npos) {
        templates = input.substr(0, split);
        scene = input.substr(split + 5);
    }
    static const engine::ComponentRegistry registry = datatest::MakeRegistry();
    engine::Scene s;
    engine::DataLoader loader(s, registry);
    if (!templates.empty()) loader.AddTemplates("templates.json", std::string(templates));
    loader.AddScene("scene.json", std::string(scene));
    try {
        loader.Load();
    } catch (const engine::DataError&) {
        return 0;
    }
    s.Step(0.02f);
    return 0;
}
