// LevelsGenerator: chooses which level template to build and owns the one live
// level. The starting templates are played first and in order, the random ones
// are drawn without repetition from a bag; one index into the combined list
// (starting templates first) is saved as "currentLevelsIndex". A template
// drawn in the last four draws (or all but one, with fewer templates) is not
// drawn again while the bag holds another, so a refilled bag never starts
// with what the last one ended on.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "flow/Level.h"

class LevelsGenerator : public engine::Component {
    ENGINE_COMPONENT(LevelsGenerator)

public:
    // Set in Awake, cleared in OnDestroy.
    static inline LevelsGenerator* Instance = nullptr;

    std::vector<engine::Ref<Level>> startingLevelPrefabs;
    std::vector<engine::Ref<Level>> randomLevelPrefabs;
    // Random-template indices not drawn yet.
    std::vector<int> levelsIndices;
    // 0 .. S-1: starting template i; S .. S+R-1: random template i-S.
    int currentLevelsIndex = 0;

    // The level being played, or nullptr before the first build.
    Level* CurrentLevel() const { return currentLevel.Get(); }
    // The live generator's current level, or null without either.
    static Level* Live() { return Instance ? Instance->CurrentLevel() : nullptr; }
    // Makes a level built elsewhere the current one (tools and tests).
    void SetCurrentLevel(Level* level);

    void SpawnCurrentLevel();
    void SpawnNextLevel();
    void SpawnRandomLevel();
    // Destroys the live level, builds a copy of `levelTemplate` and initialises it.
    void SpawnLevel(Level& levelTemplate);
    // Appends 0 .. R-1 to the bag.
    void FillLevelsIndices();
    // Takes a random template index out of the bag (refilled when empty);
    // -1 without random templates.
    int GetRandomLevelsIndex();
    // Advances currentLevelsIndex (wrapping over the starting templates) and returns it.
    int GetNextLevelsIndex();
    void SaveCurrentLevelIndex();
    // Distance from the level's origin to `playerPosition` over the distance
    // from that origin to the finish.
    float GetNormalizedToFinishDistance(engine::Vec3 playerPosition) const;
    void Stow_OnDefaultSavePulled();

    // What is wrong with the template lists ("startingLevelPrefabs: ..."),
    // each level template's own problems included; empty when fit. For the
    // data loader, which refuses a generator with problems.
    std::vector<std::string> Validate() const;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("startingLevelPrefabs", startingLevelPrefabs);
        v("randomLevelPrefabs", randomLevelPrefabs);
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // How many of the latest draws are kept out of the next one.
    std::size_t RecentWindow() const;

    engine::Ref<Level> currentLevel;
    // The latest random template indices drawn (or loaded), oldest first.
    std::vector<int> recentDraws;
};
