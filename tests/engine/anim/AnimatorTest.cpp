/*
 * Drives an Animator through a small controller and checks which state it is in, what its fades
 * blend and where the bone ends up. The fixture builds a body with one child bone and a controller
 * of three constant poses, so the bone's x rotation tells which pose is showing and how strongly.
 * Tests set parameters, advance time with Tick or through the scene, then read back state, weights
 * and the bone's angle. Parameters have to be set before the tick that is meant to see them. Two
 * tests at the end need no scene: they check curve shapes and parameter ids directly.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace {

using namespace engine;
using Mode = AnimatorCondition::Mode;

AnimatorParameter Param(std::string name, AnimatorParameter::Type type) {
    AnimatorParameter p;
    p.name = std::move(name);
    p.type = type;
    return p;
}
// An empty `from` stands for any state, which is how the fixture below declares its trigger
// transitions.
AnimatorTransition Transition(std::string from, std::string to,
                              std::vector<AnimatorCondition> conditions, float duration) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = std::move(conditions);
    t.duration = duration;
    return t;
}
// A state whose one curve holds the bone "Arm" at a fixed x rotation.
AnimatorState Hold(std::string name, float degrees) {
    AnimatorState s;
    s.name = std::move(name);
    PoseCurve c;
    c.bone = "Arm";
    c.channel = PoseCurve::Channel::RotationX;
    c.shape = PoseCurve::Shape::Constant;
    c.offset = degrees;
    s.curves.push_back(c);
    return s;
}

// Idle (arm at 0°), Run (arm at 40°), Dance (arm at -40°); "Run" and "Dance"
// triggers from anywhere, back to Idle on the trigger or when Speed drops
// below 0.1, a 0.2 s fade each.
class Runner : public ::testing::Test {
protected:
    Scene scene;
    Animator* animator = nullptr;
    Transform* arm = nullptr;
    void SetUp() override {
        GameObject& body = scene.CreateGameObject("Body");
        // The bone is a child of the animated body, and its name has to match the "Arm" that Hold
        // writes into each curve.
        arm = &scene.CreateGameObject("Arm", &body.transform()).transform();
        // A position away from the origin lets a test notice if a rotation curve overwrites it.
        arm->SetLocalPosition({0.3f, 1, 0});
        animator = &body.AddComponent<Animator>();
        AnimatorController& c = animator->controller;
        using T = AnimatorParameter::Type;
        c.parameters = {Param("Idle", T::Trigger), Param("Run", T::Trigger),
                        Param("Dance", T::Trigger), Param("Speed", T::Float),
                        Param("Happy", T::Bool)};
        c.states = {Hold("Idle", 0), Hold("Run", 40), Hold("Dance", -40)};
        // The last transition lists two conditions and needs both; its duration of 0 means there
        // is no fade. Speed starts at 0, which already satisfies the Run to Idle condition, so
        // tests that want to stay in Run raise Speed first.
        c.transitions = {
            Transition("", "Run", {{"Run", Mode::If, 0}}, 0.2f),
            Transition("", "Dance", {{"Dance", Mode::If, 0}}, 0.2f),
            Transition("", "Idle", {{"Idle", Mode::If, 0}}, 0.2f),
            Transition("Run", "Idle", {{"Speed", Mode::Less, 0.1f}}, 0.2f),
            Transition("Idle", "Dance", {{"Happy", Mode::If, 0}, {"Speed", Mode::Greater, 2}}, 0)};
    }
    // The curves turn the bone about x alone, so the pitch of its rotation, converted from
    // radians, is the angle given to Hold.
    float ArmX() const { return glm::degrees(glm::pitch(arm->localRotation())); }
    // Thirty ticks of 0.02 s make 0.6 s, enough for a 0.2 s fade to finish and for a second one
    // queued behind it.
    void Settle() {
        for (int i = 0; i < 30; ++i) animator->Tick(0.02f);
    }
};

TEST_F(Runner, StartsInTheFirstStateWithItsParametersAtTheirDefaults) {
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_FALSE(animator->GetTrigger("Run"));
    EXPECT_EQ(animator->GetFloat("Speed"), 0);
    EXPECT_FALSE(animator->IsInTransition());
}

TEST_F(Runner, ATriggerTakesItsTransitionAndIsConsumed) {
    animator->SetFloat("Speed", 1);
    animator->SetTrigger("Run");
    EXPECT_TRUE(animator->GetTrigger("Run"));
    // One tick of 0.02 s is a tenth of the fade: the current state already names the target while
    // the transition is still running, and the trigger is used up at the start, not at the end.
    animator->Tick(0.02f);
    EXPECT_EQ(animator->currentState(), "Run");
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_FALSE(animator->GetTrigger("Run"));
    Settle();
    EXPECT_NEAR(ArmX(), 40, 0.01f);
    EXPECT_EQ(arm->localPosition(), Vec3(0.3f, 1, 0));  // rotation curves leave the position
}

TEST_F(Runner, AResetTriggerTakesNoTransition) {
    animator->SetTrigger("Dance");
    animator->ResetTrigger("Dance");
    Settle();
    EXPECT_EQ(animator->currentState(), "Idle");
}

TEST_F(Runner, FloatConditionsCompareWithTheirThreshold) {
    struct Case {
        float speed;
        bool happy;
        const char* expected;
    };
    // From Run: Speed below 0.1 returns to Idle. From Idle: Happy and Speed
    // above 2 dance; either alone does not.
    for (Case c :
         {Case{0.5f, false, "Run"}, Case{0.1f, false, "Run"}, Case{0.05f, false, "Idle"}}) {
        SCOPED_TRACE(c.speed);
        // Running SetUp again adds a fresh Body and Arm to the same scene and points the fixture
        // at them, so no state or parameter carries over from the previous case. The older objects
        // stay in the scene but are not ticked, because Settle ticks the current animator
        // directly.
        SetUp();
        animator->SetFloat("Speed", 1);
        animator->SetTrigger("Run");
        Settle();
        animator->SetFloat("Speed", c.speed);
        Settle();
        EXPECT_EQ(animator->currentState(), c.expected);
    }
    // Speed 2 with Happy set stays in Idle, so Greater is strict as well.
    for (Case c : {Case{3, true, "Dance"}, Case{2, true, "Idle"}, Case{3, false, "Idle"}}) {
        SCOPED_TRACE(c.speed);
        SetUp();
        animator->SetBool("Happy", c.happy);
        animator->SetFloat("Speed", c.speed);
        Settle();
        EXPECT_EQ(animator->currentState(), c.expected);
    }
}

TEST_F(Runner, ACrossFadeBlendsThePosesLinearlyOverItsDuration) {
    animator->SetFloat("Speed", 1);
    animator->SetTrigger("Run");
    animator->Tick(0.0f);  // the fade starts with no time gone
    struct Step {
        float dt;
        float runWeight;
    };
    // With the fade at 0.2 s, a step of 0.05 s adds a quarter: after two steps Run weighs 0.5,
    // Idle 0.5, and the arm stands at 40 * 0.5 = 20 degrees.
    for (Step s : {Step{0.05f, 0.25f}, Step{0.05f, 0.5f}, Step{0.05f, 0.75f}}) {
        animator->Tick(s.dt);
        EXPECT_NEAR(animator->StateWeight("Run"), s.runWeight, 1e-4f);
        EXPECT_NEAR(animator->StateWeight("Idle"), 1 - s.runWeight, 1e-4f);
        EXPECT_NEAR(ArmX(), 40 * s.runWeight, 0.01f);
        EXPECT_TRUE(animator->IsInTransition());
    }
    // The fourth step brings the total to 0.2 s and ends the fade. The weights are now compared
    // exactly, so nothing of the old state may linger as rounding.
    animator->Tick(0.05f);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->StateWeight("Run"), 1);
    EXPECT_EQ(animator->StateWeight("Idle"), 0);
    EXPECT_EQ(animator->StateWeight("Dance"), 0);
}

TEST_F(Runner, ATriggerSetDuringAFadeActsWhenTheFadeEnds) {
    animator->SetFloat("Speed", 1);
    animator->SetTrigger("Run");
    animator->Tick(0.02f);
    animator->SetTrigger("Dance");
    // Only 0.04 s of the 0.2 s fade has gone, so the Dance trigger must wait, still set, without
    // cutting the fade short. Settle then covers the rest of this fade and the whole of the next,
    // 0.16 + 0.2 s.
    animator->Tick(0.02f);
    EXPECT_EQ(animator->currentState(), "Run");
    EXPECT_TRUE(animator->GetTrigger("Dance"));
    Settle();
    EXPECT_EQ(animator->currentState(), "Dance");
    EXPECT_NEAR(ArmX(), -40, 0.01f);
}

TEST_F(Runner, UnknownParametersAreRefusedAndReadAsZero) {
    // The capture has to exist before the refused calls, since their log lines are what it counts.
    LogCapture log;
    animator->SetFloat("Idle", 3);  // a trigger, not a float
    animator->SetTrigger("Jump");   // not declared
    EXPECT_EQ(animator->GetFloat("Idle"), 0);
    EXPECT_FALSE(animator->GetTrigger("Jump"));
    EXPECT_EQ(log.Count("Body: SetFloat of a parameter it does not have"), 1u);
    EXPECT_EQ(log.Count("Body: SetTrigger of a parameter it does not have"), 1u);
    Settle();
    EXPECT_EQ(animator->currentState(), "Idle");
}

TEST_F(Runner, ADisabledAnimatorLeavesTheBonesAlone) {
    animator->SetFloat("Speed", 1);
    animator->SetTrigger("Run");
    animator->SetEnabled(false);
    // Twenty steps make 0.4 s, twice the fade, so an animator that still ran would have reached 40
    // degrees. The trigger survives the disabled time and takes effect once the animator is
    // enabled again.
    for (int i = 0; i < 20; ++i) scene.Step(0.02f);
    EXPECT_NEAR(ArmX(), 0, 1e-4f);
    EXPECT_TRUE(animator->GetTrigger("Run"));
    animator->SetEnabled(true);
    for (int i = 0; i < 20; ++i) scene.Step(0.02f);
    EXPECT_NEAR(ArmX(), 40, 0.01f);
}

TEST(PoseCurve, ShapesGiveTheirValuesOverACycle) {
    struct Case {
        PoseCurve::Shape shape;
        float time;
        float expected;
    };
    for (Case c :
         {Case{PoseCurve::Shape::Constant, 0.3f, 1}, Case{PoseCurve::Shape::Sine, 0.25f, 3},
          Case{PoseCurve::Shape::Sine, 0.75f, -1}, Case{PoseCurve::Shape::Bounce, 0.5f, 3},
          Case{PoseCurve::Shape::Bounce, 1.0f, 1}, Case{PoseCurve::Shape::Pulse, 0.25f, 3},
          Case{PoseCurve::Shape::Pulse, 0.75f, 1}}) {
        // With offset 1 and amplitude 2, the sine gives 1 + 2 = 3 at a quarter cycle and 1 - 2 =
        // -1 at three quarters. Bounce peaks at half a cycle and is back at the offset after a
        // full one; Pulse is raised at a quarter and back at the offset at three quarters.
        PoseCurve curve;
        curve.shape = c.shape;
        curve.offset = 1;
        curve.amplitude = 2;
        curve.frequency = 1;
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-4f)
            << static_cast<int>(c.shape) << " at " << c.time;
    }
}

TEST(Animator, ParameterIdsAreStableAndDistinct) {
    EXPECT_EQ(Animator::StringToHash("Run"), Animator::StringToHash(std::string("Run")));
    EXPECT_NE(Animator::StringToHash("Run"), Animator::StringToHash("Idle"));
    // The constant is larger than the largest int, so the cast gives a negative number: ids may be
    // negative.
    EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(2166136261u));
}

}  // namespace
