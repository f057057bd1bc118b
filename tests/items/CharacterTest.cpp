// The runner: its operations and the animator parameters they set, moving and
// turning on the character controller, Reset against the live level, and
// completing the level by touching the finish.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "flow/FlowFixture.h"
#include "items/Character.h"

namespace {

using engine::Vec3;
using flowtest::Game;
using State = Character::State;

// Builds a minimal graph in which each state shares its name with the trigger that leads to it, so
// a test can read the requested trigger and the resulting state by the same word. The transitions
// name a target and a condition but no source state.
engine::AnimatorController RunnerController() {
    using T = engine::AnimatorParameter::Type;
    engine::AnimatorController c;
    for (const char* trigger : {"Idle", "Run", "Dance"})
        c.parameters.push_back({trigger, T::Trigger, 0, false});
    c.parameters.push_back({"Speed", T::Float, 0, false});
    for (const char* state : {"Idle", "Run", "Dance"}) {
        engine::AnimatorState s;
        s.name = state;
        c.states.push_back(s);
        engine::AnimatorTransition t;
        t.to = state;
        t.conditions.push_back({state, engine::AnimatorCondition::Mode::If, 0});
        c.transitions.push_back(t);
    }
    return c;
}

// Yaw in degrees, where 0 faces +z and 90 faces +x. Compare it through DeltaAngle when the
// expected angle is negative or close to 180.
float Yaw(engine::Quat q) {
    return engine::math::ToEuler(q).y;
}

// A live level of the flow fixture, a floor under the runner and a finish
// volume ten units ahead of it along +x.
class CharacterTest : public flowtest::FlowTest {
protected:
    Game game{1};
    Character* runner = nullptr;
    engine::Animator* animator = nullptr;

    void SetUp() override {
        // The game gets one frame before the runner's objects are added to its scene.
        game.Frames(1);
        engine::Scene& scene = game.scene;
        engine::GameObject& floor = scene.CreateGameObject("Floor");
        // The box is one unit thick, so centring it at -0.5 puts the walking surface at height 0.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<engine::BoxCollider>().size = {60, 1, 60};
        engine::GameObject& finish = scene.CreateGameObject("Runner finish");
        finish.tag = "Finish";
        finish.transform().SetPosition({10, 1, 0});
        auto& volume = finish.AddComponent<engine::BoxCollider>();
        // Centred at x = 10, the volume covers x from 9.5 to 10.5, the limits the finish test
        // compares against. Being a trigger, it reports the runner without blocking it.
        volume.size = {1, 2, 6};
        volume.isTrigger = true;

        engine::GameObject& body = scene.CreateGameObject("Runner");
        body.transform().SetPosition({0, 0.05f, 0});
        auto& cc = body.AddComponent<engine::CharacterController>();
        cc.radius = 0.3f;
        cc.height = 1.2f;
        // Half the height of 1.2, which puts the bottom of the capsule at the object's own
        // position. The runner therefore starts 0.05 above the floor and has to settle.
        cc.center = {0, 0.6f, 0};
        animator = &body.AddComponent<engine::Animator>();
        animator->controller = RunnerController();
        runner = &body.AddComponent<Character>();
        runner->view.animator = animator;
        runner->movement.speed = 2;
        // Passes the positions set above on to the physics world, so the first move meets the
        // floor and the finish where they were placed.
        scene.Service<engine::PhysicsWorld>().SyncTransforms();
    }
    // Which of the three triggers are set, as "IRD" letters, "-" for none.
    std::string Triggers() const {
        // Letters add up, so a result of exactly "D" also proves that the other two triggers are
        // clear.
        std::string s;
        if (animator->GetTrigger("Idle")) s += 'I';
        if (animator->GetTrigger("Run")) s += 'R';
        if (animator->GetTrigger("Dance")) s += 'D';
        return s.empty() ? "-" : s;
    }
    // Gives the runner a fresh turn and move before each frame, as a held control would. The
    // length of direction scales the speed, so {0, 0, 3} runs three times as fast as a unit
    // vector.
    void RunToward(Vec3 direction, int frames) {
        for (int i = 0; i < frames; ++i) {
            runner->Rotate(direction);
            runner->Move(direction);
            game.Frames(1);
        }
    }
};

TEST_F(CharacterTest, EachOperationSetsItsTriggerOnlyWhenItChangesTheState) {
    struct Step {
        const char* operation;
        State state;
        const char* triggers;  // set by this step alone
        float speed;           // the animator's "Speed" after it
    };
    // The rows form one sequence on the same runner, so each expects the state and the speed left
    // by the row before. Moving changes "Speed" only in the Run state: the first Move leaves 0,
    // and the Move while dancing leaves the 0.5 of MoveSlow. Inserting or reordering rows changes
    // what the later ones should expect.
    const Step steps[] = {
        {"Stop", State::Idle, "-", 0},       {"Reset", State::Idle, "-", 0},
        {"Move", State::Idle, "-", 0},       {"StartRun", State::Run, "R", 0},
        {"StartRun", State::Run, "-", 0},    {"Move", State::Run, "-", 1},
        {"MoveSlow", State::Run, "-", 0.5f}, {"Dance", State::Dance, "D", 0.5f},
        {"Move", State::Dance, "-", 0.5f},   {"Dance", State::Dance, "-", 0.5f},
        {"Stop", State::Idle, "I", 0.5f},    {"Reset", State::Idle, "-", 0.5f},
        {"StartRun", State::Run, "R", 0.5f}, {"Reset", State::Idle, "I", 0.5f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.operation);
        // Clears what earlier steps set. No frame runs inside the loop, so the animator has no
        // chance to consume a trigger before it is read.
        for (const char* t : {"Idle", "Run", "Dance"}) animator->ResetTrigger(t);
        std::string op = s.operation;
        if (op == "Stop") runner->Stop();
        if (op == "Reset") runner->Reset();
        if (op == "StartRun") runner->StartRun();
        if (op == "Dance") runner->Dance();
        if (op == "Move") runner->Move({3, 0, 0});  // longer than 1: the animator gets 1
        if (op == "MoveSlow") runner->Move({0, 0, 0.5f});
        EXPECT_EQ(runner->CurrentState(), s.state);
        EXPECT_EQ(Triggers(), s.triggers);
        EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), s.speed);
    }
}

TEST_F(CharacterTest, ATriggerClearsTheOtherTwoSoOnlyTheLatestRequestPlays) {
    runner->StartRun();
    // No frame passes between the two requests, so without the clearing both Run and Dance would
    // still be set.
    runner->Dance();
    EXPECT_EQ(Triggers(), "D");
    runner->Stop();
    EXPECT_EQ(Triggers(), "I");
    game.Frames(1);
    EXPECT_EQ(animator->currentState(), "Idle");
    runner->StartRun();
    // Leaves ample time for the transition into Run to finish before the state is read.
    game.Frames(20);
    EXPECT_EQ(animator->currentState(), "Run");
}

TEST_F(CharacterTest, MovingAtLengthThreeGoesThreeTimesTheSpeedOnTheController) {
    for (int i = 0; i < 10; ++i) game.Frames(1);  // land on the floor
    runner->StartRun();
    Vec3 start = runner->transform().position();
    RunToward({0, 0, 3}, 30);
    float travelled = runner->transform().position().z - start.z;
    // Distance is direction length times speed times frames times frame length. The tolerance
    // leaves room for small differences in how the controller moves.
    EXPECT_NEAR(travelled, 3 * 2 * 30 * flowtest::kFrame, 0.15f);
    EXPECT_NEAR(runner->movement.Speed(), 36, 1.0f);  // squared: (3 × 2)²
    runner->Stop();
    Vec3 stopped = runner->transform().position();
    // Moves requested after Stop must have no effect, even though the same direction is still
    // being fed in.
    RunToward({0, 0, 3}, 10);
    EXPECT_NEAR(runner->transform().position().z, stopped.z, 1e-4f);
}

TEST_F(CharacterTest, TurnsTakeTheShorterArc) {
    // A quaternion and its negative describe the same facing, but blending from the wrong one of
    // the pair goes the long way round. The negated starts cover that, and pairs such as 170 to
    // -170 cover the wrap, where the short way is 20 degrees and not 340.
    struct Case {
        float fromYaw;
        bool negatedStart;  // the same facing stored as -q
        float toYaw;
    };
    for (Case c : {Case{0, false, 170}, Case{0, false, -170}, Case{0, true, 30}, Case{0, true, -30},
                   Case{90, false, -120}, Case{-90, true, 120}, Case{170, false, -170}}) {
        SCOPED_TRACE(testing::Message()
                     << c.fromYaw << (c.negatedStart ? " (-q)" : "") << " to " << c.toYaw);
        engine::Quat start = engine::math::Euler({0, c.fromYaw, 0});
        runner->transform().SetRotation(c.negatedStart ? -start : start);
        runner->StartRun();
        float angle = c.toYaw * engine::math::kDeg2Rad;
        // Yaw is measured from +z towards +x, so the sine goes into x and the cosine into z.
        runner->Rotate({std::sin(angle), 0, std::cos(angle)});
        float before = engine::math::DeltaAngle(c.fromYaw, c.toYaw);
        float turned = engine::math::DeltaAngle(c.fromYaw, Yaw(runner->transform().rotation()));
        // The product is positive when the runner turned the same way as the shorter arc. The two
        // checks after it want one call to cover between a tenth and a half of that arc, so 170 to
        // -170 must turn between 2 and 10 degrees: neither a snap nor a standstill.
        EXPECT_GT(turned * before, 0) << "turned " << turned << " of " << before;
        EXPECT_LT(std::abs(turned), std::abs(before) * 0.5f);
        EXPECT_GT(std::abs(turned), std::abs(before) * 0.1f);
    }
}

TEST_F(CharacterTest, TurningOffOrAZeroDirectionLeavesTheRotation) {
    runner->StartRun();
    engine::Quat start = runner->transform().rotation();
    // A zero vector has no facing, so both ways of turning must ignore it. This is tried while
    // rotate is still on, so that the flag cannot be what stops the turn.
    runner->Rotate({0, 0, 0});
    runner->movement.LookAtNow({0, 0, 0});
    runner->movement.rotate = false;
    runner->Rotate({1, 0, 0});
    // Compared exactly, since a refused turn should leave the stored rotation as it was.
    EXPECT_EQ(runner->transform().rotation(), start);
    runner->movement.LookAtNow({1, 0, 0});  // regardless of rotate
    EXPECT_NEAR(Yaw(runner->transform().rotation()), 90, 1e-3f);
}

TEST_F(CharacterTest, ResetGoesToTheSpawnPointFacingItsForward) {
    engine::GameObject& spawn = game.scene.CreateGameObject("Spawn");
    spawn.transform().SetPosition({-4, 0.1f, 2});
    spawn.transform().SetRotation(engine::math::Euler({0, -90, 0}));
    game.Live()->SetSpawnPoint(&spawn.transform());
    runner->StartRun();
    // Takes the runner away from its start, facing +z, so that both the position and the rotation
    // have to be changed by Reset.
    RunToward({0, 0, 1}, 5);
    runner->Reset();
    EXPECT_EQ(runner->CurrentState(), State::Idle);
    EXPECT_NEAR(glm::distance(runner->transform().position(), Vec3(-4, 0.1f, 2)), 0, 1e-4f);
    // The facing may be read back as 270 instead of -90, and DeltaAngle treats the two as equal.
    EXPECT_NEAR(engine::math::DeltaAngle(Yaw(runner->transform().rotation()), -90), 0, 1e-3f);
}

TEST_F(CharacterTest, ResetWithNoSpawnPointOrNoLevelOnlyStops) {
    runner->StartRun();
    RunToward({0, 0, 1}, 5);
    Vec3 here = runner->transform().position();
    runner->Reset();  // the fixture's level has no spawn point
    EXPECT_EQ(runner->CurrentState(), State::Idle);
    EXPECT_EQ(runner->transform().position(), here);
    // Runs again so that the second Reset has a state to change; otherwise its Idle check would
    // pass without Reset doing anything.
    runner->StartRun();
    LevelsGenerator* generator = LevelsGenerator::Instance;
    // Instance is shared by the whole program, so it is cleared just for this one call and put
    // back before the checks and the teardown.
    LevelsGenerator::Instance = nullptr;
    runner->Reset();
    LevelsGenerator::Instance = generator;
    EXPECT_EQ(runner->CurrentState(), State::Idle);
    EXPECT_EQ(runner->transform().position(), here);
}

TEST_F(CharacterTest, ARunToTheFinishCompletesTheLevelOnce) {
    int completions = 0;
    game.controller->OnLevelComplete().Subscribe([&] { ++completions; });
    ASSERT_TRUE(game.controller->IsOnLevel());
    runner->movement.speed = 6;
    runner->StartRun();
    RunToward({1, 0, 0}, 150);  // through the volume and out the far side
    // Past 10.5 the runner's position is beyond the far side of the volume, which proves that it
    // crossed the finish and did not stop inside it.
    EXPECT_GT(runner->transform().position().x, 10.5f);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(game.controller->IsLevelCompleted());
    // The second crossing enters the volume again, so a count still at 1 shows that a completed
    // level ignores the finish.
    RunToward({-1, 0, 0}, 150);  // and back through it, after the level ended
    EXPECT_LT(runner->transform().position().x, 9.5f);
    EXPECT_EQ(completions, 1);
}

TEST_F(CharacterTest, TouchingTheFinishAfterALostLevelDoesNothing) {
    int completions = 0;
    game.controller->OnLevelComplete().Subscribe([&] { ++completions; });
    game.controller->LoseLevel();
    runner->Dance();  // the finish counts whatever the state
    // Places the runner inside the finish volume without a run, and the frames that follow give
    // the physics time to report the contact.
    runner->Teleport({10, 0.05f, 0});
    game.Frames(3);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(game.controller->IsLevelCompleted());
    // The level must stay failed as well as not completed, so the late touch cannot overturn the
    // loss.
    EXPECT_TRUE(game.controller->IsLevelFailed());
}

}  // namespace
