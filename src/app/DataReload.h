// DataReload: live editing of the data folder in a development run (--dev).
// On F5, or when a file under the folder changes (polled twice a second of
// real time), the templates are loaded again and the level in play is built
// again from its new template, in place: the level number, the wallet and the
// theme stay. Only templates and the levels generator's two lists are taken
// from the folder; the rest of scene.json needs a restart.
//
// A reload is all or nothing. The new templates are first loaded into a
// scratch scene (templates never wake, so nothing of it plays), the lists
// must name level templates that exist and pass their checks; a fault is
// logged as its one line, the game goes on with the last good data, and the
// next change is tried again. Only then are the old templates retired
// (renamed and destroyed) and the new ones loaded in their place; the scene's
// references to templates by name (the generator's lists, the score text)
// are pointed at the new ones.
#pragma once

#include <filesystem>
#include <string>

namespace engine {
class ComponentRegistry;
class Scene;
}  // namespace engine

namespace forgefall {

class DataReload {
public:
    DataReload(engine::Scene& scene, const engine::ComponentRegistry& registry, std::filesystem::path dataDir);
    ~DataReload();
    DataReload(const DataReload&) = delete;
    DataReload& operator=(const DataReload&) = delete;

    // Loads the folder again now and rebuilds the level in play; the one-line
    // problem (also logged) when the data is refused, else empty.
    std::string Reload();
    // Reloads done and refused so far.
    int reloads() const { return reloads_; }
    int refusals() const { return refusals_; }

private:
    void Frame();
    // A stamp of the folder's files (names, sizes, times); changes with any edit.
    std::string Stamp() const;

    engine::Scene& scene_;
    const engine::ComponentRegistry& registry_;
    std::filesystem::path dir_;
    int hook_ = -1;
    std::string stamp_;
    double nextPoll_ = 0;
    int reloads_ = 0;
    int refusals_ = 0;
};

}  // namespace forgefall
