// A small game scene for the flow tests: the save bootstrap, the flow
// singletons and the wallet over a fresh save folder, with level templates
// built in code (a 3x3 item grid, a row of column tops, a finish and an
// arrow) whose grid is filled with fake items and fake obstacles, the colour
// themes and the score texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/CurrencyController.h"
#include "effects/ColorsController.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "flow/GameManager.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelsGenerator.h"
#include "grid/Cell.h"
#include "grid/FakeCellItems.h"
#include "grid/Grid.h"
#include "grid/LayoutRect.h"
#include "grid/MergeQueueData.h"
#include "save/SaveTestUtil.h"
#include "save/StowInitializer.h"
#include "save/StowPuller.h"
#include "effects/ScoreTextSpawner.h"
#include "effects/WorldSpaceText.h"

namespace flowtest {

constexpr float kFrame = 1.0f / 60;

// What the flow told the screens, heard as the interface hears it.
struct Calls {
    int tutorialShown = 0;
    int tutorialHidden = 0;
    int hudLevel = 0;
    int completedOpened = 0;
    int gameOverOpened = 0;
    int mainMenuOpened = 0;

    void Listen() {
        LevelController::OnTutorialWanted.Subscribe([this](bool wanted) { ++(wanted ? tutorialShown : tutorialHidden); });
        LevelController::OnLevelNumberShown.Subscribe([this](int level) { hudLevel = level; });
        LevelController::OnCompletedDue.Subscribe([this] { ++completedOpened; });
        LevelController::OnGameOver.Subscribe([this] { ++gameOverOpened; });
        LevelController::OnMainMenuWanted.Subscribe([this] { ++mainMenuOpened; });
    }
};

// The one record of a test: every run (scene) of the test listens afresh, since
// a scene's end clears the class-wide events.
inline Calls& TheCalls() {
    static Calls calls;
    return calls;
}

// Templates of one scene: an item, two obstacles, the merge data and levels.
struct Templates {
    explicit Templates(engine::Scene& s) : scene(s) {
        sword = &Make<FakeItem>("Sword");
        crate = &Make<FakeObstacle>("Crate").gameObject();
        barrel = &Make<FakeObstacle>("Barrel").gameObject();
        data = &scene.CreateGameObject("Merge data", &scene.Templates().transform())
                    .AddComponent<MergeQueueData>();
        data->ranges = {{{1, 1000}, &sword->gameObject()}};
        data->obstacles = {crate, barrel};
        data->initialPrefabLevel = Upgrade(1, 4, 1, 4);
        data->healthStep = Upgrade(10, 100, 1, 10);
        data->incomeStep = Upgrade(10, 100, 1, 10);
    }

    static MergeQueueData::Upgrade Upgrade(float minValue, float maxValue, int minLevel, int maxLevel) {
        MergeQueueData::Upgrade u;
        u.valueRange = {minValue, maxValue};
        u.levelsRange = {minLevel, maxLevel};
        u.initialPrice = 10;
        return u;
    }

    template <class T>
    T& Make(const char* name) {
        engine::GameObject& go = scene.CreateGameObject(name, &scene.Templates().transform());
        go.AddComponent<LayoutRect>();
        return go.AddComponent<T>();
    }

    // A level template: `itemCells` cells three to a row, `columns` column tops.
    Level& MakeLevel(const std::string& name, int itemCells = 9, int columns = 3) {
        engine::GameObject& root = scene.CreateGameObject(name, &scene.Templates().transform());
        engine::GameObject& items = scene.CreateGameObject("Items", &root.transform());
        for (int i = 0; i < itemCells; ++i) {
            engine::GameObject& go =
                scene.CreateGameObject("Cell " + std::to_string(i), &items.transform());
            go.transform().SetPosition(engine::Vec3(i % 3, 0, i / 3));
            go.AddComponent<Cell>();
        }
        engine::GameObject& tops = scene.CreateGameObject("Columns", &root.transform());
        for (int c = 0; c < columns; ++c) {
            engine::GameObject& go =
                scene.CreateGameObject("Column " + std::to_string(c), &tops.transform());
            go.transform().SetPosition(engine::Vec3(2.0f * c, 5, 0));
            go.AddComponent<Cell>();
        }
        engine::GameObject& finish = scene.CreateGameObject("Finish", &root.transform());
        finish.transform().SetPosition({0, -10, 0});
        engine::GameObject& arrow = scene.CreateGameObject("Arrow", &root.transform());
        Level& level = root.AddComponent<Level>();
        level.SetGridItems(&items.AddComponent<Grid>());
        level.SetGridColumns(&tops.AddComponent<Grid>());
        level.SetFinish(&finish.transform());
        level.arrow = &arrow.transform();
        level.SetMergeQueueData(data);
        return level;
    }

    engine::Scene& scene;
    FakeItem* sword = nullptr;
    engine::GameObject* crate = nullptr;
    engine::GameObject* barrel = nullptr;
    MergeQueueData* data = nullptr;
};

// One run of the game: the scene with its templates and singletons, woken in
// the documented order (the manager last) unless `managerFirst`.
struct Game {
    explicit Game(int starting, int random = 0, bool managerFirst = false,
                  const std::function<void(LevelController&)>& configure = {})
        : templates(scene) {
        TheCalls().Listen();
        for (int i = 0; i < starting; ++i)
            startingTemplates.push_back(&templates.MakeLevel("Start " + std::to_string(i)));
        for (int i = 0; i < random; ++i)
            randomTemplates.push_back(&templates.MakeLevel("Random " + std::to_string(i)));
        engine::AwakeBatch batch(scene);
        scene.CreateGameObject("Stow").AddComponent<Brindlex::StowVault::StowInitializer>();
        if (managerFirst) manager = &scene.CreateGameObject("Game").AddComponent<GameManager>();
        controller = &scene.CreateGameObject("Level controller").AddComponent<LevelController>();
        if (configure) configure(*controller);
        generator = &scene.CreateGameObject("Levels").AddComponent<LevelsGenerator>();
        for (Level* l : startingTemplates) generator->startingLevelPrefabs.emplace_back(l);
        for (Level* l : randomTemplates) generator->randomLevelPrefabs.emplace_back(l);
        wallet = &scene.CreateGameObject("Wallet").AddComponent<CurrencyController>();
        colors = &scene.CreateGameObject("Colors").AddComponent<ColorsController>();
        colors->themes.resize(4);
        spawner = &scene.CreateGameObject("Score texts").AddComponent<ScoreTextSpawner>();
        engine::GameObject& text = scene.CreateGameObject("Score text", &scene.Templates().transform());
        spawner->scoreTextPrefab = &text.AddComponent<ScoreText>();
        spawner->scoreTextPrefab->text = &text.AddComponent<WorldSpaceText>();
        if (!managerFirst) manager = &scene.CreateGameObject("Game").AddComponent<GameManager>();
        scene.CreateGameObject("Puller").AddComponent<Brindlex::StowVault::StowPuller>();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Step(kFrame);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    Level* Live() const { return generator->CurrentLevel(); }
    // How many times the themes stepped on after a completed level (from the first).
    int ThemeSteps() const { return colors->currentThemeIndex; }
    // The floating texts shown, in order, with where they are.
    std::vector<std::pair<std::string, engine::Vec3>> ScoreTexts() const {
        std::vector<std::pair<std::string, engine::Vec3>> shown;
        for (ScoreText* t : scene.FindObjectsOfType<ScoreText>())
            if (t->text) shown.emplace_back(t->text->text, t->transform().position());
        return shown;
    }
    std::string LiveName() const { return Live() ? Live()->gameObject().name : "none"; }

    // Takes every item out of the live level's grid, as merges would.
    void EmptyGrid() {
        Live()->GridItems()->ClearItems();
    }

    engine::Scene scene;
    Templates templates;
    std::vector<Level*> startingTemplates;
    std::vector<Level*> randomTemplates;
    LevelController* controller = nullptr;
    LevelsGenerator* generator = nullptr;
    CurrencyController* wallet = nullptr;
    GameManager* manager = nullptr;
    ColorsController* colors = nullptr;
    ScoreTextSpawner* spawner = nullptr;
};

// A clean facade, a seeded generator and a fresh save folder.
class FlowTest : public Brindlex::StowVault::testing::CleanStow {
protected:
    FlowTest() {
        engine::Random::SetSeed(7);
        TheCalls() = {};
    }

    Brindlex::StowVault::testing::TempSaveDir dir;
    engine::LogCapture log;
    Calls& calls = TheCalls();
};

}  // namespace flowtest
