// Loading scenes and templates from JSON data files (format: data/README.md).
//
// Depends on the engine core and nlohmann-json. A load is all or nothing: the
// files are parsed and checked, every object is built under a hidden staging
// object, references are resolved once everything exists (so forward
// references work), and only then do templates move under scene.Templates()
// and scene objects to the top of the scene. Components wake after that, as
// one batch in creation order; templates never wake.
//
// The first fault ends the load with a DataError naming the file as it was
// given and the JSON pointer of the faulty value; nothing of that load is then
// reachable (its objects are destroyed and freed at the end of the next
// frame). A program refuses to start on it rather than run half a scene:
// print what() as the one-line error and exit.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Scene.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/JsonReader.h"

namespace engine {

// A load that would build more objects than this (templates that include
// each other over and over grow as a power of their counts) is refused at the
// copy that passes it, before it can run the machine out of memory.
inline constexpr std::size_t kMaxLoadedObjects = 200'000;

// Where each component read from data came from: its file and JSON pointer.
// Checks that can only run once the whole scene exists (a level template's
// grid and ladder) use it to name the template's own file and place.
// Components created in play are not in it.
class DataOrigins {
public:
    explicit DataOrigins(Scene&) {}
    struct Origin {
        std::string file;
        std::string pointer;
    };
    void Record(const Component& c, std::string file, std::string pointer) {
        origins_[&c] = {std::move(file), std::move(pointer)};
    }
    void Forget(const Component& c) { origins_.erase(&c); }
    const Origin* Find(const Component& c) const {
        auto it = origins_.find(&c);
        return it == origins_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<const Component*, Origin> origins_;
};

// Templates from every *.json under `dataDir`/templates (subfolders too, in
// file-name order), then the objects of `dataDir`/scene.json.
void LoadScene(const std::filesystem::path& dataDir, Scene& scene,
               const ComponentRegistry& registry);
// Every *.json under `dir` (subfolders too, sorted by path) as template files.
void LoadTemplates(const std::filesystem::path& dir, Scene& scene,
                   const ComponentRegistry& registry);

// One load of several files, for callers that assemble their own list (and
// tests, which give texts instead of files).
class DataLoader {
public:
    DataLoader(Scene& scene, const ComponentRegistry& registry);
    ~DataLoader();
    DataLoader(const DataLoader&) = delete;
    DataLoader& operator=(const DataLoader&) = delete;

    // A file {"templates": [...]}; `name` is how messages call it.
    void AddTemplates(std::string name, std::string text);
    // A file {"objects": [...], "templates": [...]} (both optional).
    void AddScene(std::string name, std::string text);
    void AddTemplateFile(const std::filesystem::path& file);
    void AddTemplateFolder(const std::filesystem::path& dir);
    void AddSceneFile(const std::filesystem::path& file);

    // Builds everything added; throws DataError and leaves the scene as it was.
    void Load();

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

}  // namespace engine
