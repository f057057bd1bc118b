/*
 * Watches the data folder and swaps edited templates into a running scene. The constructor stamps
 * the folder and hooks Frame into the input phase; Frame calls Reload on the key or when a poll
 * finds another stamp. Reload first reads the generator's lists and loads the templates into a
 * scratch scene, where the helpers throw Refused to back out before the live scene is touched.
 * After that it retires the old templates, loads the new ones, repoints the references held by
 * name and has the level prepared again, in that order.
 */
#include "app/DataReload.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Loader.h"
#include "engine/input/Input.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelsGenerator.h"
#include "effects/ScoreText.h"
#include "effects/ScoreTextSpawner.h"

namespace forgefall {
namespace {

namespace fs = std::filesystem;

constexpr double kPollSeconds = 0.5;

// A refusal: its text is the one line to log.
struct Refused {
    std::string what;
};

struct Lists {
    std::vector<std::string> starting, random;
};

// The template names of the levels generator in scene.json.
Lists ReadLists(const fs::path& sceneFile) {
    std::ifstream in(sceneFile, std::ios::binary);
    if (!in) throw Refused{sceneFile.string() + ": cannot be read"};
    nlohmann::json scene;
    try {
        scene = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw Refused{sceneFile.string() + ": " + e.what()};
    }
    // A key that is missing arrives here as null and, like anything else that is not an array,
    // gives an empty list. CheckLists later refuses that for the starting levels but accepts it
    // for the random ones.
    auto names = [&](const nlohmann::json& list, const char* key) {
        std::vector<std::string> out;
        if (!list.is_array()) return out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const nlohmann::json& entry = list[i];
            if (!entry.is_object() || !entry.contains("template") || !entry["template"].is_string())
                throw Refused{engine::Format("{0}: LevelsGenerator: {1}[{2}]: expected {\"template\": NAME}",
                                             sceneFile.string(), key, i)};
            out.push_back(entry["template"].get<std::string>());
        }
        return out;
    };
    for (const nlohmann::json& object : scene.value("objects", nlohmann::json::array()))
        for (const nlohmann::json& component : object.value("components", nlohmann::json::array()))
            if (component.value("type", "") == "LevelsGenerator")
                return {names(component.value("startingLevelPrefabs", nlohmann::json()), "startingLevelPrefabs"),
                        names(component.value("randomLevelPrefabs", nlohmann::json()), "randomLevelPrefabs")};
    throw Refused{sceneFile.string() + ": no LevelsGenerator"};
}

// The level template of that name in a scene, or null.
Level* FindLevel(const engine::Scene& scene, const std::string& name) {
    engine::GameObject* root = scene.FindTemplate(name);
    return root ? root->GetComponent<Level>() : nullptr;
}

// Every listed name is a level template of the scratch scene that passes its checks.
void CheckLists(const engine::Scene& scratch, const Lists& lists, const fs::path& sceneFile) {
    if (lists.starting.empty())
        throw Refused{sceneFile.string() + ": LevelsGenerator: startingLevelPrefabs: empty; the game needs at least one starting level"};
    // Throws at the first bad entry, so one reload reports one problem, with the key and the index
    // that lead to it in scene.json.
    auto check = [&](const std::vector<std::string>& names, const char* key) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            Level* level = FindLevel(scratch, names[i]);
            if (!level)
                throw Refused{engine::Format("{0}: LevelsGenerator: {1}[{2}]: no level template \"{3}\"",
                                             sceneFile.string(), key, i, names[i])};
            for (const std::string& p : level->Validate())
                throw Refused{engine::Format("{0}: LevelsGenerator: {1}[{2}]: {3}", sceneFile.string(), key, i, p)};
        }
    };
    check(lists.starting, "startingLevelPrefabs");
    check(lists.random, "randomLevelPrefabs");
}

// Keeps the order and length of names, so an index into the names fits the references too.
std::vector<engine::Ref<Level>> Refs(const engine::Scene& scene, const std::vector<std::string>& names) {
    std::vector<engine::Ref<Level>> refs;
    for (const std::string& name : names) refs.emplace_back(FindLevel(scene, name));
    return refs;
}

}  // namespace

DataReload::DataReload(engine::Scene& scene, const engine::ComponentRegistry& registry, fs::path dataDir)
    : scene_(scene), registry_(registry), dir_(std::move(dataDir)) {
    stamp_ = Stamp();
    hook_ = scene_.AddHook(engine::Phase::Input, [this] { Frame(); });
}

// The hook captures this, so it must go before the object does, and the scene must outlive this
// object.
DataReload::~DataReload() { scene_.RemoveHook(hook_); }

std::string DataReload::Stamp() const {
    std::ostringstream stamp;
    std::error_code ec;
    // Errors go to ec instead of being thrown, so a folder that is missing gives an empty stamp,
    // and a walk that fails midway ends early with a shorter one.
    for (fs::recursive_directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        stamp << it->path().string() << ' ' << it->file_size(ec) << ' '
              << it->last_write_time(ec).time_since_epoch().count() << '\n';
    }
    return stamp.str();
}

void DataReload::Frame() {
    bool due = engine::Input::GetKeyDown(engine::KeyCode::F5);
    const double now = engine::Time::realtimeSinceStartup();
    // A key press skips the poll, which walks the whole folder. Otherwise a poll at 10.2 sets the
    // next for 10.7.
    if (!due && now >= nextPoll_) {
        nextPoll_ = now + kPollSeconds;
        due = Stamp() != stamp_;
    }
    if (due) Reload();
}

std::string DataReload::Reload() {
    // Stamped before anything is read: a file saved during the load makes the next poll differ and
    // reloads again, while refused data left unchanged is not retried at every poll.
    stamp_ = Stamp();
    const fs::path sceneFile = dir_ / "scene.json";
    Lists lists;
    try {
        lists = ReadLists(sceneFile);
        // Loaded apart first: a fault leaves the game as it was.
        engine::Scene scratch;
        engine::LoadTemplates(dir_ / "templates", scratch, registry_);
        CheckLists(scratch, lists, sceneFile);
    } catch (const Refused& r) {
        ++refusals_;
        engine::Log::Error("data", "{0}; the level goes on with the last good data", r.what);
        return r.what;
    } catch (const engine::DataError& e) {
        ++refusals_;
        engine::Log::Error("data", "{0}; the level goes on with the last good data", e.what());
        return e.what();
    }

    // The names the scene's references go by, before their templates retire.
    ScoreTextSpawner* spawner = ScoreTextSpawner::Instance;
    // Copied as text, since the object that holds the name is renamed and destroyed below.
    const std::string scoreText =
        spawner && spawner->scoreTextPrefab ? spawner->scoreTextPrefab->gameObject().name : std::string();
    // Collected first so that the loop below does not walk the child list while it destroys the
    // children.
    std::vector<engine::GameObject*> old;
    for (engine::Transform* t : scene_.Templates().transform().children()) old.push_back(&t->gameObject());
    for (engine::GameObject* o : old) {
        // Frees the old name for the new template, so that a lookup by name cannot match the
        // retired one.
        o->name = "/retired " + o->name;
        scene_.Destroy(*o);
    }
    try {
        engine::LoadTemplates(dir_ / "templates", scene_, registry_);
    } catch (const engine::DataError& e) {
        // The scratch load took the same files a moment ago: only a change in between gets here.
        ++refusals_;
        engine::Log::Error("data", "{0}; the templates changed while they were loaded", e.what());
        return e.what();
    }

    if (LevelsGenerator* generator = LevelsGenerator::Instance) {
        // Must be worked out before the list is replaced, or the lengths would always match. Only
        // a change of length refills levelsIndices; swapping one name for another keeps the
        // rotation under way.
        const bool sameRotation = lists.random.size() == generator->randomLevelPrefabs.size();
        generator->startingLevelPrefabs = Refs(scene_, lists.starting);
        generator->randomLevelPrefabs = Refs(scene_, lists.random);
        if (!sameRotation) {
            generator->levelsIndices.clear();
            generator->FillLevelsIndices();
        }
        // With 3 starting and 5 random levels last is 7, so an index of 9 drops to 7. CheckLists
        // has refused an empty starting list, so last is never negative.
        const int last = static_cast<int>(lists.starting.size() + lists.random.size()) - 1;
        if (generator->currentLevelsIndex > last) generator->currentLevelsIndex = last;
    }
    if (spawner && !scoreText.empty())
        if (engine::GameObject* root = scene_.FindTemplate(scoreText)) spawner->scoreTextPrefab = root->GetComponent<ScoreText>();
    // The same level again from its new template; the wallet is not touched.
    if (LevelController* controller = LevelController::Instance) controller->OnPreapareLevel();
    ++reloads_;
    engine::Log::Info("data", "{0}: reloaded; level {1} built again",
                      dir_.string(), LevelController::Instance ? LevelController::Instance->CurrentLevel() : 0);
    return {};
}

}  // namespace forgefall
