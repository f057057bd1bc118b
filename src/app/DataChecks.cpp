#include "app/DataChecks.h"

#include <functional>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "flow/Column.h"
#include "flow/Level.h"
#include "grid/MergeQueueData.h"
#include "items/Block.h"
#include "items/Obstacle.h"

namespace forgefall {
namespace {

// "file: pointer/field: problem" for a component read from data.
std::optional<std::string> At(const engine::Scene& scene, const engine::Component& c,
                              const std::string& field, const std::string& problem) {
    const auto* origins = scene.FindService<engine::DataOrigins>();
    const auto* origin = origins ? origins->Find(c) : nullptr;
    if (!origin) return c.gameObject().name + ": " + field + ": " + problem;
    return origin->file + ": " + origin->pointer + "/" + field + ": " + problem;
}

// Every T of the scene and of its templates: a level not yet spawned must be
// as sound as the one in play.
template <class T>
std::vector<T*> All(engine::Scene& scene) {
    std::vector<T*> out = scene.FindObjectsOfType<T>(true);
    for (T* t : scene.Templates().GetComponentsInChildren<T>(true)) out.push_back(t);
    return out;
}

}  // namespace

std::optional<std::string> FindDataProblem(engine::Scene& scene) {
    // The names the library will hold once the scene's catalogs wake (this
    // runs before anything is awake): the catalogs of the live scene, never a
    // template's, and the default.
    std::set<std::string, std::less<>> materials{"Default"};
    for (const engine::MaterialCatalog* catalog : scene.FindObjectsOfType<engine::MaterialCatalog>())
        for (const engine::MaterialDef& def : catalog->materials)
            if (!def.name.empty()) materials.insert(def.name);
    for (const engine::MeshRenderer* r : All<engine::MeshRenderer>(scene))
        if (!materials.count(r->materialName))
            return At(
                scene, *r, "material",
                "unknown material \"" + r->materialName + "\"; a MaterialCatalog must define it");

    for (const MergeQueueData* data : All<MergeQueueData>(scene))
        for (std::size_t i = 0; i < data->obstacles.size(); ++i) {
            const engine::GameObject* o = data->obstacles[i].Get();
            if (o && !o->GetComponentInChildren<Obstacle>(true))
                return At(scene, *data, "obstacles/" + std::to_string(i),
                          "template \"" + o->name +
                              "\" has no Obstacle component, so it cannot stand in a cell");
        }

    for (const Level* level : All<Level>(scene)) {
        const auto columns = level->gameObject().GetComponentsInChildren<Column>(true);
        if (columns.empty()) continue;  // a level without columns is the level's own check
        bool anyBlock = false;
        for (const Column* c : columns)
            anyBlock = anyBlock || c->gameObject().GetComponentInChildren<Block>(true);
        if (!anyBlock)
            return At(scene, *level, "gridColumns",
                      "every column is empty; a level needs a block to fall through");
    }
    return std::nullopt;
}

}  // namespace forgefall
