/*
 * Drives the tween engine from the outside: a test starts tweens through the static factories,
 * steps a scene a known number of frames, then compares transforms, callback counts and handle
 * state with values worked out by hand. The shared fixture supplies the scene, the objects and the
 * stepping; one of its frames advances a tween by 0.1 s, so five frames reach the middle of a 1 s
 * tween and ten its end. Tests built on a table keep one scene for all rows, so a tween still
 * running after its row goes on into the next one. Callbacks write to local variables by
 * reference, which is why a tween must have ended, or been killed, before those locals go away.
 */
#include "engine/tween/Tween.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "TweenFixture.h"
#include "engine/core/Log.h"

namespace engine::testing {
namespace {

// Maps an angle to [0, 360): the shortest signed turn from 0 is taken first, and a negative one is
// moved up by a full circle. So 370 gives 10, and -45 gives 315.
float Wrapped(float degrees) {
    float d = math::DeltaAngle(0.0f, degrees);
    return d < 0 ? d + 360.0f : d;
}

// [SECTION] Values and eases

TEST_F(TweenTest, AMoveFollowsItsEaseAndLandsExactlyWhenItsTimeIsUp) {
    // The halfway factors are the easing curves at 0.5. The default row expects 0.75, which is a
    // quadratic ease-out, 1 - 0.5 * 0.5; InQuad gives 0.5 * 0.5 = 0.25. A change of the default
    // ease shows up in the first row only.
    struct Case {
        std::optional<Ease> ease;  // none: the default
        float atHalf;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0.75f},    {Ease::Linear, 0.5f},         {Ease::InQuad, 0.25f},
        {Ease::InOutCubic, 0.5f}, {Ease::OutBounce, 0.765625f},
    };
    for (const Case& c : cases) {
        GameObject& go = Make();
        Tween t = Tween::Move(go.transform(), {10, 0, 0}, 1.0f);
        // The default row must not call SetEase at all, or it would test the setter and not the
        // default.
        if (c.ease) t.SetEase(*c.ease);
        Frames(5);
        EXPECT_NEAR(go.transform().position().x, 10 * c.atHalf, 1e-4f);
        EXPECT_TRUE(t.IsActive());
        Frames(5);
        // The end is compared exactly while the middle has a tolerance: the last frame has to
        // write the end value itself, not an interpolation that comes close to it.
        EXPECT_EQ(go.transform().position(), Vec3(10, 0, 0));
        EXPECT_FALSE(t.IsActive()) << "a finished tween is gone";
    }
}

// The turned and shifted parent makes world and local values differ, so a tween that drives the
// wrong space fails. World x starts at 1, so Move to 5 is at 3 halfway, and world yaw starts at
// 90, so Rotate to 150 is at 120. LocalMove and LocalRotate start from zero in the same setup.
TEST_F(TweenTest, TransformTweensDriveTheirOwnProperty) {
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> make;
        std::function<Vec3(Transform&)> read;
        Vec3 half;
        Vec3 end;
    };
    // The object sits at local (0,0,0) under a parent at (1,0,0) turned 90 degrees about y.
    const std::vector<Case> cases = {
        {"Move (world)",
         [](Transform& t) {
             return Tween::Move(t, {5, 0, 0}, 1);
         },
         [](Transform& t) { return t.position(); },
         {3, 0, 0},
         {5, 0, 0}},
        {"LocalMove",
         [](Transform& t) {
             return Tween::LocalMove(t, {2, 4, 6}, 1);
         },
         [](Transform& t) { return t.localPosition(); },
         {1, 2, 3},
         {2, 4, 6}},
        {"MoveY keeps x and z",
         [](Transform& t) { return Tween::MoveY(t, 3, 1); },
         [](Transform& t) { return t.position(); },
         {1, 1.5f, 0},
         {1, 3, 0}},
        {"LocalMoveZ",
         [](Transform& t) { return Tween::LocalMoveZ(t, -2, 1); },
         [](Transform& t) { return t.localPosition(); },
         {0, 0, -1},
         {0, 0, -2}},
        {"Scale",
         [](Transform& t) {
             return Tween::Scale(t, {2, 3, 5}, 1);
         },
         [](Transform& t) { return t.localScale(); },
         {1.5f, 2, 3},
         {2, 3, 5}},
        {"Scale uniform",
         [](Transform& t) { return Tween::Scale(t, 0.0f, 1); },
         [](Transform& t) { return t.localScale(); },
         {0.5f, 0.5f, 0.5f},
         {0, 0, 0}},
        {"Rotate (world)",
         [](Transform& t) {
             return Tween::Rotate(t, {0, 150, 0}, 1);
         },
         [](Transform& t) { return t.eulerAngles(); },
         {0, 120, 0},
         {0, 150, 0}},
        {"LocalRotate",
         [](Transform& t) {
             return Tween::LocalRotate(t, {0, 0, 40}, 1);
         },
         [](Transform& t) { return t.localEulerAngles(); },
         {0, 0, 20},
         {0, 0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& parent = Make({1, 0, 0}, "Parent");
        parent.transform().SetEulerAngles({0, 90, 0});
        GameObject& go = scene.CreateGameObject("Item", &parent.transform());
        // A linear ease makes the halfway value the plain mean of start and end, which is what the
        // table holds.
        c.make(go.transform()).SetEase(Ease::Linear);
        Frames(5);
        ExpectVec(c.read(go.transform()), c.half);
        Frames(5);
        ExpectVec(c.read(go.transform()), c.end);
    }
}

// Fast takes the shorter way on each axis: from 0 to 270 is a turn of -90, so halfway is -45,
// wrapped to 315. FastBeyond360 takes the numbers as they are: from 90 to 450 passes 270. A
// relative turn is added to the start: 350 plus half of 90 is 395, which wraps to 35.
TEST_F(TweenTest, RotationTurnsEachAxisTheShortestWayUnlessToldOtherwise) {
    struct Case {
        Vec3 start, end;
        RotateMode mode;
        bool relative;
        Vec3 half;  // Euler angles wrapped to [0, 360)
    };
    const std::vector<Case> cases = {
        {{0, 350, 0}, {0, 10, 0}, RotateMode::Fast, false, {0, 0, 0}},
        {{0, 10, 0}, {0, 350, 0}, RotateMode::Fast, false, {0, 0, 0}},
        {{0, 0, 0}, {0, 270, 0}, RotateMode::Fast, false, {0, 315, 0}},
        {{10, 350, 0}, {350, 10, 20}, RotateMode::Fast, false, {0, 0, 10}},
        {{0, 0, 0}, {0, 270, 0}, RotateMode::FastBeyond360, false, {0, 135, 0}},
        {{0, 90, 0}, {0, 450, 0}, RotateMode::FastBeyond360, false, {0, 270, 0}},
        // Relative turns are literal: a full spin passes 180.
        {{0, 0, 0}, {0, 360, 0}, RotateMode::Fast, true, {0, 180, 0}},
        {{0, 350, 0}, {0, 90, 0}, RotateMode::Fast, true, {0, 35, 0}},
    };
    for (const Case& c : cases) {
        GameObject& go = Make();
        go.transform().SetEulerAngles(c.start);
        Tween t = Tween::Rotate(go.transform(), c.end, 1, c.mode).SetEase(Ease::Linear);
        if (c.relative) t.SetRelative();
        Frames(5);
        Vec3 e = go.transform().eulerAngles();
        EXPECT_NEAR(Wrapped(e.x - c.half.x), 0, 1e-2f) << "x " << e.x;
        // Adding 180 before wrapping and taking it off afterwards keeps a match away from the jump
        // between 360 and 0. An error of -0.001 becomes 179.999 and then -0.001 again, where
        // wrapping it directly would give 359.999.
        EXPECT_NEAR(Wrapped(e.y - c.half.y + 180) - 180, 0, 1e-2f) << "y " << e.y;
        EXPECT_NEAR(Wrapped(e.z - c.half.z + 180) - 180, 0, 1e-2f) << "z " << e.z;
        Frames(5);
        // The relative end is the sum of both angle sets, 350 + 90 = 440 in the last row. Going
        // through a quaternion makes that equal to 80 without any wrapping here.
        Quat expected = math::Euler(c.relative ? c.start + c.end : c.end);
        // A quaternion and its negation are the same rotation, so the absolute dot product is
        // compared with 1 instead of the components.
        EXPECT_NEAR(std::abs(glm::dot(go.transform().rotation(), expected)), 1.0f, 1e-5f);
    }
}

// Five tweens run side by side on local variables, with no target object. They therefore belong to
// the current scene, and the variables have to outlive the ten frames stepped here.
TEST_F(TweenTest, AccessorTweensAnimateAnyValueThroughAGetterAndASetter) {
    float f = 1;
    Vec2 v2{0, 0};
    Vec4 v4{0, 0, 0, 0};
    Color color{0, 0, 0, 1};
    Color faded{1, 0.5f, 0.25f, 1};
    // The value type comes from the end value.
    Tween::To([&] { return f; }, [&](float v) { f = v; }, 3.0f, 1).SetEase(Ease::Linear);
    Tween::To([&] { return v2; }, [&](Vec2 v) { v2 = v; }, Vec2{2, -2}, 1).SetEase(Ease::Linear);
    Tween::To<Vec4>([&] { return v4; }, [&](Vec4 v) { v4 = v; }, Vec4{1, 2, 3, 4}, 1)
        .SetEase(Ease::Linear);
    Tween::To<Color>([&] { return color; }, [&](Color c) { color = c; }, Color{1, 1, 0, 0}, 1)
        .SetEase(Ease::Linear);
    // The alpha tween still reads and writes a whole colour. It has to fetch the current colour on
    // each pass and replace only the alpha, or the change to red made halfway would be
    // overwritten.
    Tween::ToAlpha([&] { return faded; }, [&](Color c) { faded = c; }, 0.0f, 1)
        .SetEase(Ease::Linear);
    Frames(5);
    EXPECT_NEAR(f, 2, 1e-5f);
    EXPECT_NEAR(v2.x, 1, 1e-5f);
    EXPECT_NEAR(v4.w, 2, 1e-5f);
    EXPECT_NEAR(color.r, 0.5f, 1e-5f);
    EXPECT_NEAR(color.a, 0.5f, 1e-5f);
    EXPECT_NEAR(faded.a, 0.5f, 1e-5f);
    faded.r = 0.3f;  // someone else changes the colour while the alpha fades
    Frames(5);
    EXPECT_EQ(f, 3);
    EXPECT_EQ(v2, Vec2(2, -2));
    EXPECT_EQ(v4, Vec4(1, 2, 3, 4));
    EXPECT_EQ(color, Color(1, 1, 0, 0));
    EXPECT_EQ(faded, Color(0.3f, 0.5f, 0.25f, 0)) << "only the alpha is the tween's";
}

// All rows start at x = 2. A relative end of 3 means 2 + 3 = 5. From swaps the direction: the
// object is put at 8 at once and travels back to 2. From relative jumps to 2 + 3 = 5 and also
// returns to 2.
TEST_F(TweenTest, RelativeAndFromTweensStartWhereTheyShould) {
    struct Case {
        const char* name;
        float endValue;
        int mode;  // 0 relative, 1 From, 2 From relative
        float beforeFirstFrame;
        float end;
    };
    const std::vector<Case> cases = {
        {"relative end", 3, 0, 2, 5},
        {"from jumps at once and returns", 8, 1, 8, 2},
        {"from relative", 3, 2, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make({2, 0, 0});
        Tween t = Tween::MoveX(go.transform(), c.endValue, 1);
        if (c.mode == 0) t.SetRelative();
        if (c.mode == 1) t.From();
        if (c.mode == 2) t.From(true);
        // Read before any frame has run: From must move the object as soon as it is called,
        // otherwise it would be drawn once at its old place. SetRelative must leave it alone until
        // the tween runs.
        EXPECT_EQ(go.transform().position().x, c.beforeFirstFrame);
        Frames(10);
        EXPECT_NEAR(go.transform().position().x, c.end, 1e-5f);
    }
}

// Both calls change how start and end are worked out, which is settled once the tween has run. A
// late call is logged and ignored, so the move still ends at 4 as first asked.
TEST_F(TweenTest, RelativeOrFromAfterTheStartIsRefusedWithAMessage) {
    GameObject& go = Make();
    Tween t = Tween::MoveX(go.transform(), 4, 1).SetEase(Ease::Linear);
    Frames(5);
    // The capture begins after the first frames, so the count covers just the two late calls, one
    // message each.
    LogCapture log;
    t.SetRelative();
    t.From();
    EXPECT_EQ(log.Count("has to come before the tween first runs"), 2u);
    Frames(5);
    EXPECT_EQ(go.transform().position().x, 4);
}

// [SECTION] Delays, time scale and loops

TEST_F(TweenTest, ADelayedTweenWaitsThenReadsItsStartValue) {
    // The start value is read when the delay is over, not when the tween is made. Two frames use
    // up 0.2 s of the 0.3 s delay, and the third ends it and fires OnStart with no movement yet.
    // Half a second later x is 5 + 0.5 * (10 - 5) = 7.5.
    GameObject& go = Make();
    int starts = 0;
    Tween::MoveX(go.transform(), 10, 1).SetEase(Ease::Linear).SetDelay(0.3f).OnStart([&] {
        ++starts;
    });
    Frames(2);
    EXPECT_EQ(go.transform().position().x, 0);
    EXPECT_EQ(starts, 0);
    go.transform().SetPosition({5, 0, 0});  // moved while the tween waits
    Frames(1);
    EXPECT_EQ(starts, 1);
    Frames(5);
    EXPECT_NEAR(go.transform().position().x, 7.5f, 1e-4f) << "from 5, not from 0";
    Frames(5);
    EXPECT_EQ(go.transform().position().x, 10);
    EXPECT_EQ(starts, 1);
}

// SetUpdate(true) puts a tween on unscaled time. With the time scale at zero it finishes its
// second in ten frames while the other stays at 0.
TEST_F(TweenTest, UnscaledTweensRunWhileTheTimeScaleIsZero) {
    GameObject& scaled = Make();
    GameObject& unscaled = Make();
    Tween::MoveX(scaled.transform(), 10, 1).SetEase(Ease::Linear);
    Tween::MoveX(unscaled.transform(), 10, 1).SetEase(Ease::Linear).SetUpdate(true);
    Time::SetTimeScale(0);
    Frames(10);
    EXPECT_EQ(scaled.transform().position().x, 0);
    EXPECT_EQ(unscaled.transform().position().x, 10);
    Time::SetTimeScale(0.5f);
    // Four frames at half speed are 0.2 s of scaled time, so the scaled tween moves on from 0 to
    // 2. Nothing was saved up while time stood still.
    Frames(4);
    EXPECT_NEAR(scaled.transform().position().x, 2, 1e-4f);
}

// Each row is read from its frame count. After 12 frames the tween is 0.2 s into loop two: Restart
// is at 2, Yoyo at 10 - 2 = 8, and Incremental at 10 + 2 = 12. After 45 frames an endless tween
// has finished four loops and stands at the middle of the fifth.
TEST_F(TweenTest, LoopsRestartGoBackAndForthOrAddUp) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        int frames;
        float x;
        bool active;
        int steps;
    };
    // A linear move from 0 to 10 in 1 s.
    const std::vector<Case> cases = {
        {"restart, in the second loop", 2, LoopType::Restart, 12, 2, true, 1},
        {"restart, done", 2, LoopType::Restart, 20, 10, false, 2},
        {"yoyo, on the way back", 2, LoopType::Yoyo, 12, 8, true, 1},
        {"yoyo, back home", 2, LoopType::Yoyo, 20, 0, false, 2},
        {"incremental", 2, LoopType::Incremental, 12, 12, true, 1},
        {"incremental, done", 2, LoopType::Incremental, 20, 20, false, 2},
        {"endless restart", -1, LoopType::Restart, 45, 5, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make();
        int steps = 0;
        Tween t = Tween::MoveX(go.transform(), 10, 1)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; });
        Frames(c.frames);
        EXPECT_NEAR(go.transform().position().x, c.x, 1e-4f);
        EXPECT_EQ(t.IsActive(), c.active);
        EXPECT_EQ(steps, c.steps);
        // The endless row never ends by itself. Without this kill its callback would go on in
        // later rows and write to a steps counter that no longer exists.
        t.Kill();
    }
}

// A tween of no length must still set its end value, complete once, and run each of its finite
// loops in one pass. Endless loops of 0 s would never leave that pass, so they are cut to a single
// run, reported in the log, and ended. That makes 3 + 1 = 4 calls.
TEST_F(TweenTest, ZeroLengthTweensLandOnTheirEndInTheirFirstPass) {
    GameObject& go = Make();
    int completes = 0, calls = 0;
    Tween::MoveX(go.transform(), 4, 0).OnComplete([&] { ++completes; });
    Tween::Sequence().AppendCallback([&] { ++calls; }).SetLoops(3);
    // Capturing starts before the endless sequence is built, so the message is found whether the
    // setter or the first frame logs it.
    LogCapture log;
    Tween endless = Tween::Sequence().AppendCallback([&] { ++calls; }).SetLoops(-1);
    Frames(1);
    EXPECT_EQ(go.transform().position().x, 4);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(calls, 4) << "three loops of one, and the endless one once";
    EXPECT_TRUE(log.Contains("endless loops on a tween that lasts 0 s"));
    EXPECT_FALSE(endless.IsActive());
}

// [SECTION] Callbacks

TEST_F(TweenTest, CallbacksArriveInTheirOrder) {
    // Each loop lasts two frames, so the whole tween takes four. Within a frame the update comes
    // before the step, and on the last one the step comes before completion and the kill.
    float x = 0;
    Tween::To<float>([&] { return x; }, [&](float v) { x = v; }, 1.0f, 0.2f)
        .SetLoops(2)
        .OnStart([&] { events.push_back("start"); })
        .OnUpdate([&] { events.push_back("update"); })
        .OnStepComplete([&] { events.push_back("step"); })
        .OnComplete([&] { events.push_back("complete"); })
        .OnKill([&] { events.push_back("kill"); });
    // Two frames more than the tween needs, to show that nothing is called after the kill.
    Frames(6);
    const std::vector<std::string> expected = {"start",  "update", "update",   "step", "update",
                                               "update", "step",   "complete", "kill"};
    EXPECT_EQ(events, expected);
}

// The follow-up tween is created in the middle of a pass. It must not be advanced by that same
// pass, so x still reads 1 after frame two, 2 after frame three and 3 after frame four.
TEST_F(TweenTest, ATweenMadeInACompletionCallbackRunsFromTheNextFrame) {
    GameObject& go = Make();
    Tween second;
    Tween first = Tween::MoveX(go.transform(), 1, 0.2f).SetEase(Ease::Linear).OnComplete([&] {
        second = Tween::MoveX(go.transform(), 3, 0.2f).SetEase(Ease::Linear);
    });
    Frames(2);
    EXPECT_EQ(go.transform().position().x, 1);
    EXPECT_TRUE(second.IsActive());
    first.Kill();  // a stale handle must not reach the tween that came after it
    Frames(1);
    EXPECT_NEAR(go.transform().position().x, 2, 1e-5f);
    Frames(1);
    EXPECT_EQ(go.transform().position().x, 3);

    // The first tween's slot is reused now; its handle still reads as ended.
    float f = 0;
    Tween third = Tween::To<float>([&] { return f; }, [&](float v) { f = v; }, 1.0f, 1);
    EXPECT_FALSE(first.IsActive());
    // The old handle points at a slot that now holds another tween. Matching by slot alone would
    // kill the third tween here.
    first.Kill();
    first.SetEase(Ease::Linear);
    EXPECT_TRUE(third.IsActive());
}

// Killing from a callback changes the tween while the pass is still working on it. Whatever the
// moment, the kill callback must come exactly once, later callbacks must not follow, and the
// object stays where that frame left it.
TEST_F(TweenTest, KillingATweenFromInsideItsOwnCallbackIsSafe) {
    enum class Where { Start, SecondUpdate, StepComplete, Complete };
    // The OnStepComplete row expects x = 0, not 10: the first loop ends on the tenth frame, and at
    // that boundary the object already shows the start of the second. Killing in OnComplete keeps
    // 10, the end of the last loop after 20 updates.
    struct Case {
        const char* name;
        Where where;
        bool byId;
        int updates, completes;
        float x;
    };
    // Two linear loops of 1 s from 0 to 10; the tween kills itself from one callback.
    const std::vector<Case> cases = {
        {"in OnStart", Where::Start, false, 0, 0, 0},
        {"in OnUpdate", Where::SecondUpdate, false, 2, 0, 2},
        {"in OnUpdate, by id", Where::SecondUpdate, true, 2, 0, 2},
        {"in OnStepComplete", Where::StepComplete, false, 10, 0, 0},
        {"in OnComplete", Where::Complete, false, 20, 1, 10},
        {"in OnComplete, by id", Where::Complete, true, 20, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make();
        int updates = 0, completes = 0, kills = 0;
        Tween t =
            Tween::MoveX(go.transform(), 10, 1).SetEase(Ease::Linear).SetLoops(2).SetId("self");
        // Takes the handle by reference, and the callbacks in turn refer to this lambda. That
        // holds because the tween ends within the 25 frames below, before the row's locals are
        // gone.
        auto killSelf = [&t, &c] {
            if (c.byId)
                Tween::Kill("self");
            else
                t.Kill();
        };
        t.OnStart([&] {
             if (c.where == Where::Start) killSelf();
         })
            .OnUpdate([&] {
                if (++updates == 2 && c.where == Where::SecondUpdate) killSelf();
            })
            .OnStepComplete([&] {
                if (c.where == Where::StepComplete) killSelf();
            })
            .OnComplete([&] {
                ++completes;
                if (c.where == Where::Complete) killSelf();
            })
            .OnKill([&] { ++kills; });
        Frames(25);
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(completes, c.completes);
        EXPECT_EQ(kills, 1);
        EXPECT_NEAR(go.transform().position().x, c.x, 1e-4f);
        EXPECT_FALSE(t.IsActive());
    }
}

// Complete is called while the tween is in the middle of its own update. It must go straight to
// the end value, and the pass that called it must not complete or kill the tween a second time.
TEST_F(TweenTest, CompletingFromInsideItsOwnUpdateEndsItOnce) {
    GameObject& go = Make();
    int completes = 0, kills = 0;
    Tween t = Tween::MoveX(go.transform(), 10, 1);
    t.OnUpdate([&] { t.Complete(); }).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    Frames(3);
    EXPECT_EQ(go.transform().position().x, 10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
}

// The test relies on tweens running in the order they were made: the first one's update clears the
// list before the second has had its turn. The pass must then skip the second tween, so its object
// stays at 0 and its callback is never called.
TEST_F(TweenTest, ACallbackThatKillsEverythingStopsTweensLaterInThePass) {
    GameObject& a = Make();
    GameObject& b = Make();
    int laterUpdates = 0;
    Tween::MoveX(a.transform(), 10, 1).OnUpdate([] { Tween::KillAll(); });
    Tween later = Tween::MoveX(b.transform(), 10, 1).OnUpdate([&] { ++laterUpdates; });
    Frames(3);
    EXPECT_EQ(laterUpdates, 0);
    EXPECT_EQ(b.transform().position().x, 0);
    EXPECT_FALSE(later.IsActive());
}

// [SECTION] Destroyed targets

TEST_F(TweenTest, ATweenWhoseTargetWasDestroyedIsKilledNeverRun) {
    // The engine has to notice a dead target by itself, whether the object, its parent or only a
    // component was destroyed. Such a tween ends silently: no getter, setter or callback may run,
    // since each could touch what has just been destroyed.
    enum class Target { Transform, GameObject, Component };
    enum class Destroy { Self, Parent, ComponentOnly, SelfDuringUpdate };
    struct Case {
        const char* name;
        Target target;
        Destroy destroy;
        float delay;
    };
    const std::vector<Case> cases = {
        {"transform, object destroyed", Target::Transform, Destroy::Self, 0},
        {"transform, parent destroyed", Target::Transform, Destroy::Parent, 0},
        {"game object, destroyed in Update of the same frame", Target::GameObject,
         Destroy::SelfDuringUpdate, 0},
        {"component, destroyed alone", Target::Component, Destroy::ComponentOnly, 0},
        {"transform, destroyed during the delay", Target::Transform, Destroy::Self, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& parent = Make({}, "Parent");
        GameObject& go = scene.CreateGameObject("Item", &parent.transform());
        auto& hook = go.AddComponent<UpdateHook>();
        GameObject& killer = Make({}, "Killer");
        int reads = 0, sets = 0, callbacks = 0;
        // The casts give the branches of the conditional one common pointer type; without them the
        // three unrelated pointer types would not compile.
        const Object* target = c.target == Target::Transform
                                   ? static_cast<const Object*>(&go.transform())
                               : c.target == Target::GameObject ? static_cast<const Object*>(&go)
                                                                : static_cast<const Object*>(&hook);
        // With a length of 2 s the tween cannot finish in the 13 frames of a row, so if it is
        // inactive at the end, the destroyed target is the reason.
        Tween t = Tween::To<float>(
                      *target, [&] { return ++reads, 0.0f; }, [&](float) { ++sets; }, 1.0f, 2)
                      .SetDelay(c.delay)
                      .OnUpdate([&] { ++callbacks; })
                      .OnComplete([&] { ++callbacks; })
                      .OnKill([&] { ++callbacks; });
        Frames(3);
        // Counts are taken just before the target goes, so later checks compare against them and
        // do not depend on how often a running tween calls its getter.
        const int readsBefore = reads, setsBefore = sets, callbacksBefore = callbacks;
        if (c.delay > 0) {
            EXPECT_EQ(reads, 0) << "still waiting";
        }
        switch (c.destroy) {
            case Destroy::Self:
                scene.Destroy(go);
                break;
            case Destroy::Parent:
                scene.Destroy(parent);
                break;
            case Destroy::ComponentOnly:
                scene.Destroy(hook);
                break;
            case Destroy::SelfDuringUpdate:
                // Its Update runs in the next frame, before that frame's tween pass.
                killer.AddComponent<UpdateHook>().onUpdate = [&scene = scene,
                                                              victim = Ref<GameObject>(go)] {
                    if (victim) scene.Destroy(*victim);
                };
                break;
        }
        Frames(10);
        EXPECT_EQ(reads, readsBefore);
        EXPECT_EQ(sets, setsBefore);
        EXPECT_EQ(callbacks, callbacksBefore) << "no completion, no kill callback";
        EXPECT_FALSE(t.IsActive());
    }
}

// [SECTION] Ids and queries

TEST_F(TweenTest, KillByIdStopsThoseTweensWhereTheyAreWithoutCompleting) {
    // The same steps run with a number, a string and an object as the id. Two tweens share it, one
    // moving and one still waiting out its delay, and both have to be found.
    GameObject& owner = Make({}, "Owner");
    const std::vector<TweenId> ids = {TweenId(7), TweenId("shake"), TweenId(owner)};
    for (const TweenId& id : ids) {
        GameObject& a = Make();
        GameObject& b = Make();
        GameObject& other = Make();
        int completes = 0, kills = 0;
        Tween::MoveX(a.transform(), 10, 1)
            .SetEase(Ease::Linear)
            .SetId(id)
            .OnComplete([&] { ++completes; })
            .OnKill([&] { ++kills; });
        Tween::MoveX(b.transform(), 10, 1).SetEase(Ease::Linear).SetDelay(0.5f).SetId(id);
        Tween::MoveX(other.transform(), 10, 1).SetEase(Ease::Linear).SetId(TweenId("other"));
        // An integer id equal to the owner's instance id is a different id.
        Tween sameNumber = Tween::MoveX(other.transform(), 10, 1)
                               .SetId(TweenId(static_cast<int>(owner.GetInstanceID())));
        Frames(3);
        EXPECT_TRUE(Tween::IsTweening(id));
        EXPECT_EQ(Tween::Kill(id), 2);
        EXPECT_FALSE(Tween::IsTweening(id));
        Frames(10);
        // Three frames of a linear move from 0 to 10 in 1 s leave x at 3, and ten more frames must
        // not change it.
        EXPECT_NEAR(a.transform().position().x, 3, 1e-4f) << "stays where it was";
        EXPECT_EQ(b.transform().position().x, 0);
        EXPECT_EQ(completes, 0);
        EXPECT_EQ(kills, 1);
        EXPECT_EQ(other.transform().position().x, 10) << "other ids run on";
        EXPECT_EQ(Tween::Kill(id), 0);
        sameNumber.Kill();
    }
}

TEST_F(TweenTest, IsTweeningAndIsPlayingFollowTheTweensState) {
    GameObject& go = Make();
    // The delay keeps the tween from moving at first, which separates three states: it exists, it
    // counts as playing, and it has time elapsed.
    Tween t = Tween::MoveX(go.transform(), 10, 1).SetId(5).SetDelay(0.2f);
    Tween::MoveX(go.transform(), 10, 1);  // no id: never matches an empty id
    Frames(1);
    EXPECT_TRUE(Tween::IsTweening(5));
    EXPECT_TRUE(Tween::IsPlaying(5)) << "waiting out its delay counts as playing";
    EXPECT_EQ(Tween::Pause(5), 1);
    EXPECT_TRUE(Tween::IsTweening(5));
    EXPECT_FALSE(Tween::IsPlaying(5));
    EXPECT_FALSE(t.IsPlaying());
    Frames(5);
    // If the delay ran on during the pause, 0.6 s would have passed by now and 0.4 s of movement
    // would show here.
    EXPECT_EQ(t.Elapsed(), 0) << "paused tweens do not advance";
    EXPECT_EQ(Tween::Play(5), 1);
    EXPECT_TRUE(Tween::IsPlaying(5));
    EXPECT_FALSE(Tween::IsTweening(6));
    EXPECT_FALSE(Tween::IsTweening(TweenId()));
    // What is left is 0.1 s of delay and 1 s of movement, 11 frames, so 12 are enough to finish
    // it.
    Frames(12);
    EXPECT_FALSE(Tween::IsTweening(5));
    EXPECT_FALSE(Tween::IsPlaying(5));
}

// Killing by target object reaches further than the object itself: two tweens on its transform and
// one on a component make the expected 3. Passing a transform works too. The 100 s move on the
// other object is there to outlast the test and prove that it was left alone.
TEST_F(TweenTest, KillTargetKillsTheTweensOfAnObjectAndItsParts) {
    GameObject& a = Make();
    GameObject& b = Make();
    auto& part = a.AddComponent<UpdateHook>();
    float f = 0;
    int completes = 0;
    Tween::MoveX(a.transform(), 10, 1).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    Tween::Scale(a.transform(), 2.0f, 1);
    Tween::To<float>(
        part, [&] { return f; }, [&](float v) { f = v; }, 1.0f, 1);
    Tween onB = Tween::Move(b.transform(), {1, 1, 1}, 100);
    Frames(2);
    EXPECT_EQ(Tween::KillTarget(a), 3);
    EXPECT_TRUE(onB.IsActive());
    Frames(10);
    EXPECT_NEAR(a.transform().position().x, 2, 1e-4f) << "killed where it was, not completed";
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(Tween::KillTarget(b.transform()), 1);
    EXPECT_EQ(tweens().ActiveCount(), 0);
}

// Complete skips what is left of the delay as well as the movement: after 1.3 s the first tween is
// still waiting out its 5 s and yet lands on 10. An endless tween has no last loop, so it ends
// with the current one, going from 3 to 10.
TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsTheCompletionCallback) {
    GameObject& go = Make();
    GameObject& looping = Make();
    int completes = 0;
    Tween::MoveX(go.transform(), 10, 1).SetId("done").SetDelay(5).OnComplete([&] { ++completes; });
    Tween endless =
        Tween::MoveX(looping.transform(), 10, 1).SetEase(Ease::Linear).SetLoops(-1).SetId("loop");
    Frames(13);
    EXPECT_EQ(Tween::Complete("done"), 1);
    EXPECT_EQ(go.transform().position().x, 10);
    EXPECT_EQ(completes, 1);
    endless.Complete();
    EXPECT_EQ(looping.transform().position().x, 10) << "endless loops finish the loop they are in";
    EXPECT_FALSE(endless.IsActive());
}

// [SECTION] Handles and errors

TEST_F(TweenTest, HandlesOfEndedTweensAndScenesAreHarmless) {
    // A handle that never had a tween accepts the whole call chain and does nothing. The callback
    // would fail the test if it were ever called.
    Tween none;
    none.SetEase(Ease::InSine).SetLoops(3).OnComplete([] { FAIL(); }).Kill();
    EXPECT_FALSE(none.IsActive());
    EXPECT_EQ(none.Duration(), 0);

    // The handle outlives the scene that ran its tween. Using it afterwards must find out that the
    // scene is gone and not reach into freed memory.
    Tween kept;
    {
        auto other = std::make_unique<Scene>();
        GameObject& go = other->CreateGameObject("Item");
        kept = Tween::Move(go.transform(), {1, 0, 0}, 1);
        EXPECT_TRUE(kept.IsActive());
    }
    EXPECT_FALSE(kept.IsActive());
    kept.SetEase(Ease::Linear).Kill();
}

// A tween with a target runs in the scene of that target, while the static queries look only at
// the current scene. So the id is unknown to the statics here but known to the fixture's own tween
// system.
TEST_F(TweenTest, ATweenRunsInItsTargetsSceneWhicheverSceneIsCurrent) {
    GameObject& here = Make();
    Scene other;  // now the current scene
    ASSERT_EQ(Scene::Current(), &other);
    Tween::MoveX(here.transform(), 10, 1).SetEase(Ease::Linear).SetId("here");
    other.Step(0.5f);
    EXPECT_EQ(here.transform().position().x, 0) << "another scene's frame does not move it";
    EXPECT_FALSE(Tween::IsTweening("here")) << "the statics ask the current scene";
    EXPECT_TRUE(tweens().IsTweening("here"));
    Frames(5);
    EXPECT_NEAR(here.transform().position().x, 5, 1e-4f);
}

// A plain TEST, because the fixture would bring a scene with it. Creation must fail with a message
// and an empty handle, and the static queries must answer false and 0.
TEST(TweenWithoutScene, CreatingATweenWithNoSceneLogsAndGivesAnEmptyHandle) {
    LogCapture log;
    float f = 0;
    Tween t = Tween::To<float>([&] { return f; }, [&](float v) { f = v; }, 1.0f, 1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(log.Contains("no scene to run tweens in"));
    EXPECT_FALSE(Tween::IsTweening(1));
    EXPECT_EQ(Tween::Kill(1), 0);
}

// The refusal comes at creation: the handle is inactive before any frame has run, so a pass never
// gets to call an empty function.
TEST_F(TweenTest, AnAccessorTweenWithoutAGetterOrSetterIsRefused) {
    LogCapture log;
    Tween t = Tween::To<float>(
        nullptr, [](float) {}, 1.0f, 1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(log.Contains("needs both a getter and a setter"));
}

// [SECTION] Punches

TEST_F(TweenTest, PunchRotationSwingsAroundTheStartAndReturnsExactlyToIt) {
    // Elasticity sets how far the swing goes past the start on the other side, vibrato how many
    // swings there are. With 0 the angle must stay on the punched side; with 1 and a 30 degree
    // punch it has to reach at least -20, or -15 with fewer swings.
    struct Case {
        int vibrato;
        float elasticity;
        float minSwingBack;  // most negative z seen must be at or below this (or above, for 0)
    };
    const std::vector<Case> cases = {
        {10, 1.0f, -20.0f}, {10, 0.5f, -10.0f}, {10, 0.0f, 0.0f}, {4, 1.0f, -15.0f}};
    std::vector<int> signChanges;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vibrato + c.elasticity);
        GameObject& go = Make();
        go.transform().SetLocalEulerAngles({0, 40, 0});
        const Quat start = go.transform().localRotation();
        Tween t = Tween::PunchRotation(go.transform(), {0, 0, 30}, 1, c.vibrato, c.elasticity);
        float lowest = 0, highest = 0;
        int changes = 0, side = 0;
        // Fifty steps of 0.02 s make up the full second, and the loop stops early if the tween has
        // ended.
        for (int i = 0; i < 50 && t.IsActive(); ++i) {
            scene.Step(0.02f);
            // Euler angles come back as 0 to 360, so a swing to -20 may read as 340. The signed
            // difference from 0 restores the side.
            const float z = math::DeltaAngle(0, go.transform().localEulerAngles().z);
            EXPECT_NEAR(go.transform().localEulerAngles().y, 40, 1e-3f)
                << "only the punched axis moves";
            lowest = std::min(lowest, z);
            highest = std::max(highest, z);
            // Angles within half a degree of the start count as neither side, and the last clear
            // side is remembered. Values of 3, 0.2 and -4 therefore make one change, and tiny
            // wobbles near zero make none.
            const int now = z > 0.5f ? 1 : z < -0.5f ? -1 : 0;
            if (now != 0 && side != 0 && now != side) ++changes;
            if (now != 0) side = now;
        }
        EXPECT_FALSE(t.IsActive());
        // The transform renormalises what it is given, so "exactly" is to the last bit or two.
        const Quat end = go.transform().localRotation();
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(end[k], start[k], 1e-6f) << "back where it started";
        EXPECT_LE(highest, 30.0f + 1e-3f);
        EXPECT_GT(highest, 25.0f);
        if (c.elasticity == 0) {
            EXPECT_GE(lowest, -1e-3f) << "no elasticity: never swings past the start";
        } else {
            EXPECT_LE(lowest, c.minSwingBack);
        }
        // Just the two rows with full elasticity are kept, vibrato 10 first and then 4, so the
        // comparison below differs in vibrato alone.
        if (c.elasticity == 1) signChanges.push_back(changes);
    }
    ASSERT_EQ(signChanges.size(), 2u);
    EXPECT_GT(signChanges[0], signChanges[1]) << "more vibrato, more swings";
    EXPECT_GT(signChanges[1], 0);
}

// The start values have no exact binary form, so adding an offset and taking it away again could
// leave a rounding error. The exact comparison at the end demands that the stored start itself is
// written back.
TEST_F(TweenTest, PunchPositionAndScaleReturnExactlyToTheirStart) {
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> make;
        std::function<Vec3(Transform&)> read;
    };
    const std::vector<Case> cases = {
        {"position",
         [](Transform& t) {
             return Tween::PunchPosition(t, {0, 1, 0}, 0.5f);
         },
         [](Transform& t) { return t.localPosition(); }},
        {"scale",
         [](Transform& t) {
             return Tween::PunchScale(t, {0.3f, 0.3f, 0.3f}, 0.5f, 6, 0.5f);
         },
         [](Transform& t) { return t.localScale(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make({0.1f, 0.2f, 0.3f});
        go.transform().SetLocalScale({1.1f, 0.9f, 1.3f});
        const Vec3 start = c.read(go.transform());
        c.make(go.transform());
        float farthest = 0;
        // Thirty steps of 0.02 s are 0.6 s, a little past the 0.5 s the punch lasts, so the final
        // read happens after it has ended.
        for (int i = 0; i < 30; ++i) {
            scene.Step(0.02f);
            farthest = std::max(farthest, glm::length(c.read(go.transform()) - start));
        }
        // Guards the next check: an object that never moved would also equal its start.
        EXPECT_GT(farthest, 0.1f);
        EXPECT_EQ(c.read(go.transform()), start);
    }
}

}  // namespace
}  // namespace engine::testing
