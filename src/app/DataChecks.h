// DataChecks: what the loader cannot see while it reads one value at a time,
// checked once the whole scene and its templates exist, before anything in
// it wakes (so a refused start has run no component): renderers naming
// materials no catalog defines, merge data whose obstacles are not
// obstacles, level templates whose columns hold no block. Each problem is one
// line in the file the component came from, at its field's JSON pointer.
#pragma once

#include <optional>
#include <string>

namespace engine {
class Scene;
}

namespace forgefall {

// The first problem found, or nothing when the data is fit to play.
std::optional<std::string> FindDataProblem(engine::Scene& scene);

}  // namespace forgefall
