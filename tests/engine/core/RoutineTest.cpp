// Routines: resumed once per frame after Update, waiting a frame, scaled or
// real seconds, stopped by handle and with their owner.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine::testing {
namespace {

// Runner's coroutines write down the frame number each time they get past a wait, and the tests
// compare those marks with the frames they expect. Fixture owns a scene with one Runner and steps
// it in frames of 0.1 s by default. A test passes a coroutine of the runner to StartRoutine, steps
// the scene, then reads marks, so the marks tell both how often and when the routine was resumed.
struct Runner : Component {
    ENGINE_COMPONENT(Runner)
public:
    std::vector<std::int64_t> marks;  // frame numbers at which the routine got past a wait

    Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame{};
            marks.push_back(Time::frameCount());
        }
    }
    Routine Scaled(float seconds) {
        co_await WaitSeconds{seconds};
        marks.push_back(Time::frameCount());
    }
    Routine Real(float seconds) {
        co_await WaitRealSeconds{seconds};
        marks.push_back(Time::frameCount());
    }
};

// scene must stay declared before runner, because members are initialized in that order and
// runner's initializer uses the scene. runner is only a reference, so it must not be used once a
// step has freed the component.
struct Fixture {
    Scene scene;
    Runner& runner = scene.CreateGameObject("Runner").AddComponent<Runner>();
    void Frames(int n, float delta = 0.1f) {
        for (int i = 0; i < n; ++i) scene.Step(delta);
    }
};

TEST(Routine, NextFrameResumesOncePerFrame) {
    Fixture f;
    f.runner.StartRoutine(f.runner.Frames(3));
    f.Frames(5);
    // Started before frame 0 ran, it counts as started in frame 0.
    EXPECT_EQ(f.runner.marks, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(Routine, SecondsWaitsTable) {
    // Frames of 0.1 s; time is 0.1 after frame 0, 0.2 after frame 1, ...
    struct Case {
        const char* name;
        bool real;
        float seconds;
        float timeScale;
        std::int64_t resumedAt;
    };
    // At half speed each 0.1 s frame adds 0.05 s, so 0.3 s take six frames and the routine goes on
    // in frame 5. A wait of 0.25 s is not over at 0.2 s in frame 1, so it ends at 0.3 s in frame
    // 2.
    const Case cases[] = {
        {"scaled, exact multiple of the frame", false, 0.3f, 1, 2},
        {"scaled, between frames", false, 0.25f, 1, 2},
        {"scaled, zero still waits for the next frame", false, 0, 1, 1},
        {"scaled at half speed takes twice the frames", false, 0.3f, 0.5f, 5},
        {"real ignores the time scale", true, 0.3f, 0.5f, 2},
        {"real while paused", true, 0.2f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.scene.clock().timeScale = c.timeScale;
        f.runner.StartRoutine(c.real ? f.runner.Real(c.seconds) : f.runner.Scaled(c.seconds));
        f.Frames(10);
        // Comparing with a list of one entry also catches a routine that was never resumed or got
        // past its single wait twice.
        EXPECT_EQ(f.runner.marks, std::vector<std::int64_t>{c.resumedAt});
    }
}

TEST(Routine, StopByHandleEndsIt) {
    Fixture f;
    RoutineHandle h = f.runner.StartRoutine(f.runner.Frames(10));
    f.Frames(3);
    f.runner.StopRoutine(h);
    const std::size_t before = f.runner.marks.size();
    // Frames 0, 1 and 2 ran, but frame 0 is the one it started in, so only 1 and 2 left marks.
    // Eight rounds remain, so what ends the marks is the stop and not the end of the loop.
    EXPECT_EQ(before, 2u);
    f.Frames(3);
    EXPECT_EQ(f.runner.marks.size(), before);
    f.runner.StopRoutine(h);  // stopping twice is harmless
}

TEST(Routine, StoppedWhenOwnerIsDisabledOrDestroyed) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        Fixture f;
        f.runner.StartRoutine(f.runner.Frames(10));
        f.Frames(2);
        // Taken while the runner still exists: after the destroying frame only this Ref may be
        // asked about it.
        Ref<Runner> ref = f.runner;
        std::size_t before = f.runner.marks.size();
        if (destroy) {
            f.scene.Destroy(f.runner.gameObject());
            f.Frames(3);
            EXPECT_FALSE(ref);
        } else {
            f.runner.gameObject().SetActive(false);
            f.Frames(3);
            f.runner.gameObject().SetActive(true);
            // These frames run with the owner active again. A routine that was merely paused while
            // it was off would add marks here.
            f.Frames(3);
            EXPECT_EQ(f.runner.marks.size(), before) << "a disabled owner's routines do not come back";
        }
    }
}

}  // namespace
}  // namespace engine::testing
