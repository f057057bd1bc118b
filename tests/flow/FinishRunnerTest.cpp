// The cheering runner: idle at the level's spawn point, a dash through its
// tape on the item's finish that completes the level once, a dance at the
// stop point, and back to the start on the next level.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "flow/FlowFixture.h"
#include "flow/FinishRunner.h"

namespace {

using engine::Vec3;
using flowtest::Game;

// The set as data builds it, at a spawn point of the fixture's level: a
// track under the runner, a tape 1.6 ahead along +x and the stop 2.7 ahead.
class FinishRunnerTest : public flowtest::FlowTest {
protected:
    Game game{2};
    FinishRunner* set = nullptr;
    Character* runner = nullptr;
    engine::GameObject* ribbon = nullptr;
    engine::Transform* spawn = nullptr;

    void SetUp() override {
        game.Frames(1);
        engine::Scene& scene = game.scene;
        engine::GameObject& root = scene.CreateGameObject("FinishRunner");
        engine::GameObject& track = scene.CreateGameObject("Track", &root.transform());
        track.transform().SetLocalPosition({1, -0.25f, 0});
        track.AddComponent<engine::BoxCollider>().size = {6, 0.5f, 2};
        engine::GameObject& tape = scene.CreateGameObject("Tape", &root.transform());
        tape.tag = "Finish";
        tape.transform().SetLocalPosition({1.6f, 0.5f, 0});
        auto& box = tape.AddComponent<engine::BoxCollider>();
        box.size = {0.12f, 1, 1};
        box.isTrigger = true;
        ribbon = &scene.CreateGameObject("Ribbon", &tape.transform());
        engine::GameObject& stop = scene.CreateGameObject("StopPoint", &root.transform());
        stop.transform().SetLocalPosition({2.7f, 0, 0});
        engine::GameObject& body = scene.CreateGameObject("Runner", &root.transform());
        auto& cc = body.AddComponent<engine::CharacterController>();
        cc.radius = 0.2f;
        cc.height = 1.1f;
        cc.center = {0, 0.55f, 0};
        runner = &body.AddComponent<Character>();
        runner->movement.speed = 3.5f;
        set = &root.AddComponent<FinishRunner>();
        set->runner = runner;
        set->stopPoint = &stop.transform();
        set->ribbon = ribbon;

        engine::GameObject& point = scene.CreateGameObject("Spawn");
        point.transform().SetPosition({3.6f, 0.3f, -0.8f});
        spawn = &point.transform();
        game.Live()->SetSpawnPoint(spawn);
        game.Frames(1);  // Start: the level is on, so the set goes to the spawn point
    }
};

TEST_F(FinishRunnerTest, IdlesAtTheSpawnPointWhileTheLevelPlays) {
    EXPECT_NEAR(glm::distance(set->transform().position(), spawn->position()), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(runner->transform().position(), spawn->position()), 0, 1e-4f);
    EXPECT_EQ(runner->CurrentState(), Character::State::Idle);
    game.Frames(30);
    EXPECT_NEAR(glm::distance(runner->transform().position(), spawn->position()), 0, 1e-4f);
}

TEST_F(FinishRunnerTest, ItsDashThroughTheTapeCompletesTheLevelOnceAndEndsInADance) {
    int completions = 0;
    game.controller->OnLevelComplete().Subscribe([&] { ++completions; });
    game.controller->ReachFinish({0, 0, 0});  // the item's finish: completes 0.7 s later
    set->Cheer();
    game.Seconds(0.55f);
    EXPECT_EQ(completions, 1) << "the runner broke the tape before the session's own completion";
    EXPECT_FALSE(ribbon->activeSelf());
    game.Seconds(1.5f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(runner->CurrentState(), Character::State::Dance);
    EXPECT_FALSE(set->IsRunning());
    EXPECT_NEAR(glm::distance(runner->transform().position(), set->stopPoint->position()), 0, 0.1f);
}

TEST_F(FinishRunnerTest, ALostLevelLeavesItIdleAndTheNextLevelPutsItBack) {
    game.controller->LoseLevel();
    game.Frames(30);
    EXPECT_EQ(runner->CurrentState(), Character::State::Idle);
    EXPECT_TRUE(ribbon->activeSelf());

    set->Cheer();  // a late cheer after the loss still runs and dances, completing nothing
    int completions = 0;
    game.controller->OnLevelComplete().Subscribe([&] { ++completions; });
    game.Seconds(2);
    EXPECT_EQ(runner->CurrentState(), Character::State::Dance);
    EXPECT_EQ(completions, 0);

    game.controller->StartLevel();
    EXPECT_EQ(runner->CurrentState(), Character::State::Idle);
    EXPECT_NEAR(glm::distance(runner->transform().position(), spawn->position()), 0, 1e-4f);
    EXPECT_TRUE(ribbon->activeSelf());
}

}  // namespace
