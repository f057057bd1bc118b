/*
 * Turns an index into the combined template list into a built level. SpawnCurrentLevel builds the
 * template the index already names, while SpawnNextLevel advances the index first; both end in
 * SpawnLevel, which replaces the live level and hands the new one to ILevelStage. Random picks
 * pass through the bag in levelsIndices and the short memory in recentDraws, and the drawn index
 * is then stored in place of the advanced one. SaveCurrentLevelIndex writes the index, and the
 * handler of the pulled save reads it back.
 */
#include "flow/LevelsGenerator.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "util/SavedValue.h"
#include "save/Stow.h"

using Brindlex::StowVault::Stow;

void LevelsGenerator::Awake() {
    Instance = this;
    // A level given to SetCurrentLevel before this point was not passed on, because Instance did
    // not name this object yet; it is handed down here.
    ILevelStage::SetLive(currentLevel.Get());
    FillLevelsIndices();
    Stow::OnDefaultSavePulled.Subscribe(this, &LevelsGenerator::Stow_OnDefaultSavePulled);
}

void LevelsGenerator::OnDestroy() {
    // A generator that is no longer the registered one must not clear the Instance and live level
    // of its successor.
    if (Instance != this) return;
    Instance = nullptr;
    ILevelStage::SetLive(nullptr);
}

void LevelsGenerator::SetCurrentLevel(Level* level) {
    currentLevel = level;
    // The layers below the flow know the live level by its face.
    if (Instance == this) ILevelStage::SetLive(level);
}

void LevelsGenerator::Stow_OnDefaultSavePulled() {
    // The last valid index of the combined list, to which a save made with more templates is cut.
    // With 3 starting and 5 random templates it is 7, so a saved 12 loads as 7, which is random
    // template 4.
    const int last = static_cast<int>(startingLevelPrefabs.size() + randomLevelPrefabs.size()) - 1;
    int index = LoadSaved<std::int32_t>("currentLevelsIndex", 0);
    if (index < 0) index = 0;
    if (index > last) index = last;
    currentLevelsIndex = index;
    const int starting = static_cast<int>(startingLevelPrefabs.size());
    recentDraws.clear();
    // The loaded random level counts as the latest draw, so the next draw avoids it while the bag
    // holds another.
    if (index >= starting && !randomLevelPrefabs.empty()) recentDraws.push_back(index - starting);
}

void LevelsGenerator::SpawnLevel(Level& levelTemplate) {
    if (Level* old = currentLevel.Get()) {
        // Off at once, so nothing of it reacts during the rest of the frame.
        old->gameObject().SetActive(false);
        scene().Destroy(old->gameObject());
    }
    const engine::Transform& pose = levelTemplate.transform();
    Level& copy = scene().Instantiate(levelTemplate, pose.position(), pose.rotation());
    // Set before Initialize, so whatever asks for the live level during initialisation gets the
    // new one and not the one being destroyed.
    SetCurrentLevel(&copy);
    copy.Initialize();
}

namespace {
void SpawnEntry(LevelsGenerator& generator, const std::vector<engine::Ref<Level>>& list, int index) {
    // An index outside the list and an empty reference both end as null; the error is logged and
    // the live level stays in place.
    Level* levelTemplate = index >= 0 && index < static_cast<int>(list.size())
                               ? list[static_cast<std::size_t>(index)].Get()
                               : nullptr;
    if (!levelTemplate) {
        engine::Log::Error("levels", "No prefab found for this level");
        return;
    }
    generator.SpawnLevel(*levelTemplate);
}
}  // namespace

void LevelsGenerator::SpawnCurrentLevel() {
    if (startingLevelPrefabs.empty()) return;
    const int starting = static_cast<int>(startingLevelPrefabs.size());
    // With 3 starting templates, index 5 builds random template 2. Without random templates such
    // an index goes to the starting list, where SpawnEntry rejects it.
    if (!randomLevelPrefabs.empty() && currentLevelsIndex > starting - 1)
        SpawnEntry(*this, randomLevelPrefabs, currentLevelsIndex - starting);
    else
        SpawnEntry(*this, startingLevelPrefabs, currentLevelsIndex);
}

void LevelsGenerator::SpawnNextLevel() {
    if (startingLevelPrefabs.empty()) return;
    const int index = GetNextLevelsIndex();
    if (index <= static_cast<int>(startingLevelPrefabs.size()) - 1)
        SpawnEntry(*this, startingLevelPrefabs, index);
    else
        SpawnRandomLevel();
}

void LevelsGenerator::SpawnRandomLevel() {
    if (randomLevelPrefabs.empty()) return;
    const int i = GetRandomLevelsIndex();
    if (i < 0) return;
    SpawnEntry(*this, randomLevelPrefabs, i);
    // Stored in combined numbering, so that a save names this very template: with 3 starting
    // templates, drawing random 4 stores 7.
    currentLevelsIndex = i + static_cast<int>(startingLevelPrefabs.size());
}

// Appends without clearing: filling a bag that still holds indices would duplicate them and make
// those templates likelier.
void LevelsGenerator::FillLevelsIndices() {
    for (int i = 0; i < static_cast<int>(randomLevelPrefabs.size()); ++i) levelsIndices.push_back(i);
}

std::size_t LevelsGenerator::RecentWindow() const {
    // Kept below the number of templates, so at least one always lies outside the window: 6
    // templates give 4, 3 give 2 and a single one gives 0. The empty case is split off because the
    // unsigned size minus one would wrap.
    return randomLevelPrefabs.empty() ? 0 : std::min<std::size_t>(4, randomLevelPrefabs.size() - 1);
}

int LevelsGenerator::GetRandomLevelsIndex() {
    if (levelsIndices.empty()) FillLevelsIndices();
    if (levelsIndices.empty()) return -1;
    // Bag positions whose template was not among the latest draws; all of
    // them when every one was (a bag refilled with fewer templates than the
    // window, or an index list edited by hand).
    std::vector<int> fresh;
    // Positions are collected rather than values, since the draw is erased by position. With the
    // bag {1, 4, 5} and recent draws {4, 0}, fresh is {0, 2}; choosing position 2 yields template
    // 5.
    for (std::size_t i = 0; i < levelsIndices.size(); ++i)
        if (std::find(recentDraws.begin(), recentDraws.end(), levelsIndices[i]) == recentDraws.end())
            fresh.push_back(static_cast<int>(i));
    int at = 0;
    if (fresh.empty() || fresh.size() == levelsIndices.size())
        at = engine::Random::Range(0, static_cast<int>(levelsIndices.size()));
    else
        at = fresh[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(fresh.size())))];
    const int value = levelsIndices[static_cast<std::size_t>(at)];
    levelsIndices.erase(levelsIndices.begin() + at);
    // The newest goes to the back, so trimming from the front drops the oldest draws first.
    recentDraws.push_back(value);
    while (recentDraws.size() > RecentWindow()) recentDraws.erase(recentDraws.begin());
    return value;
}

// With 3 starting templates, index 2 advances to 3, which stays 3 when random templates exist and
// becomes 0 otherwise. A stored random index such as 6 also comes back to 3, the mark for a new
// draw.
int LevelsGenerator::GetNextLevelsIndex() {
    const int starting = static_cast<int>(startingLevelPrefabs.size());
    currentLevelsIndex += 1;
    // Past the starting templates the rotation draws from the random ones
    // (SpawnNextLevel then stores the drawn index); without any, the starting
    // templates repeat.
    if (currentLevelsIndex > starting - 1) currentLevelsIndex = randomLevelPrefabs.empty() ? 0 : starting;
    return currentLevelsIndex;
}

void LevelsGenerator::SaveCurrentLevelIndex() { StoreSaved<std::int32_t>("currentLevelsIndex", currentLevelsIndex); }

// Measures straight-line distances and does not clamp: with the finish 20 units from the origin, a
// player 5 units away gives 0.25 and one 30 units away gives 1.5. Without a level or a finish, or
// with the finish at the origin, the result is 0.
float LevelsGenerator::GetNormalizedToFinishDistance(engine::Vec3 playerPosition) const {
    Level* level = currentLevel.Get();
    if (!level) return 0;
    const engine::Vec3 origin = level->transform().position();
    engine::Transform* finish = level->Finish();
    if (!finish) return 0;
    const float toFinish = glm::length(origin - finish->position());
    if (toFinish == 0) return 0;
    return glm::length(origin - playerPosition) / toFinish;
}

std::vector<std::string> LevelsGenerator::Validate() const {
    std::vector<std::string> problems;
    if (startingLevelPrefabs.empty())
        problems.push_back("startingLevelPrefabs: empty; the game needs at least one starting level");
    // Prefixes each problem with its list and position and carries on after a missing entry, so
    // one pass reports them all. An empty random list is no problem, because the starting
    // templates then repeat.
    auto check = [&](const char* name, const std::vector<engine::Ref<Level>>& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            Level* level = list[i].Get();
            if (!level) {
                problems.push_back(engine::Format("{0}[{1}]: missing level template", name, i));
                continue;
            }
            for (const std::string& p : level->Validate())
                problems.push_back(engine::Format("{0}[{1}]: {2}", name, i, p));
        }
    };
    check("startingLevelPrefabs", startingLevelPrefabs);
    check("randomLevelPrefabs", randomLevelPrefabs);
    return problems;
}
