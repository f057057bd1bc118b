/*
 * Checks the switching between a level's grid, fall and finish rigs, including the delayed switch
 * to the fall rig. A call on the controller changes which rig object is active; the brain on the
 * main camera then picks the live rig during a scene step and moves the camera to it. The tests
 * look at these stages separately, so a step is needed between a call and what the camera shows.
 * Time advances in fixed steps, which makes the delays countable.
 */
#include "camera/CameraController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBrain.h"
#include "engine/render/VirtualCamera.h"

using engine::Vec3;

namespace {

// A twentieth of a second: the 0.2 s delay is four frames.
constexpr float kStep = 0.05f;

// A level with its three rigs and a main camera whose brain cuts at once, so
// the camera shows exactly the live rig.
class CameraControllerTest : public ::testing::Test {
protected:
    // Log output to stderr is switched off for the test's lifetime, and the destructor turns it
    // back on for the tests that follow.
    CameraControllerTest() {
        engine::Log::SetStderr(false);
        engine::GameObject& main = scene.CreateGameObject("Main Camera");
        camera = &main.AddComponent<engine::Camera>();
        brain = &main.AddComponent<engine::CameraBrain>();
        // A cut of zero length leaves no blend frames, so the camera position can be compared
        // exactly with the rig's.
        brain->defaultBlend = {engine::CameraBlendStyle::Cut, 0};
        controller = &scene.CreateGameObject("CameraController").AddComponent<CameraController>();
        level = &scene.CreateGameObject("Level");
        // The rigs stand at three different places, so the shown position alone tells which one is
        // live.
        grid = &Rig("GridCamera", {0, 10, -10});
        fall = &Rig("FallCamera", {0, 0, -20});
        fall->followOffset = {0, 2, -6};
        finish = &Rig("FinishCamera", {0, -40, -10});
        controller->SetCameras(grid, fall, finish);
    }
    ~CameraControllerTest() override { engine::Log::SetStderr(true); }

    // Rigs are children of the level, so destroying the level removes the three of them together,
    // as the missing-rig test does.
    engine::VirtualCamera& Rig(const std::string& name, Vec3 position) {
        engine::GameObject& go = scene.CreateGameObject(name, &level->transform());
        go.transform().SetPosition(position);
        return go.AddComponent<engine::VirtualCamera>();
    }
    engine::Transform& Item(const std::string& name, Vec3 position) {
        engine::GameObject& go = scene.CreateGameObject(name, &level->transform());
        go.transform().SetPosition(position);
        return go.transform();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Step(kStep);
    }
    // Which rigs are active, by name.
    std::string Active() const {
        // Lists each active rig, so comparing with a single name also proves that the other two
        // are off.
        std::string out;
        for (const engine::VirtualCamera* rig : {grid, fall, finish})
            if (rig->gameObject().activeSelf()) out += (out.empty() ? "" : " ") + rig->gameObject().name;
        return out;
    }
    // What the brain has picked, which can lag behind Active() until the next step; empty when it
    // has no rig.
    std::string Live() const {
        const engine::VirtualCamera* live = brain->ActiveVirtualCamera();
        return live ? live->gameObject().name : "";
    }
    Vec3 Shown() const { return camera->transform().position(); }

    engine::Scene scene;
    engine::Camera* camera = nullptr;
    engine::CameraBrain* brain = nullptr;
    CameraController* controller = nullptr;
    engine::GameObject* level = nullptr;
    engine::VirtualCamera *grid = nullptr, *fall = nullptr, *finish = nullptr;
};

TEST_F(CameraControllerTest, GridThenFallFollowingTheItemThenFinish) {
    controller->SetGridCamera();
    Steps(1);
    EXPECT_EQ(Active(), "GridCamera");
    EXPECT_EQ(Live(), "GridCamera");
    EXPECT_EQ(Shown(), Vec3(0, 10, -10));

    engine::Transform& item = Item("Item", {1, 8, 0});
    controller->SetFallCamera(&item, 0.2f);
    // Three steps are 0.15 s, still short of the delay; the fourth reaches 0.2 s and makes the
    // switch.
    Steps(3);
    EXPECT_EQ(Live(), "GridCamera") << "the switch waits 0.2 s";
    EXPECT_TRUE(controller->IsFallSwitchPending());
    Steps(1);
    EXPECT_EQ(Active(), "FallCamera");
    EXPECT_FALSE(controller->IsFallSwitchPending());
    EXPECT_EQ(fall->follow.Get(), &item);
    // One more step lets the brain take up the rig that has just become active.
    Steps(1);
    EXPECT_EQ(Live(), "FallCamera");

    // The view goes down the column with the item.
    for (int i = 1; i <= 5; ++i) {
        item.SetPosition({1, 8.0f - i, 0});
        Steps(1);
        // The offset is added without damping: in frame 3 the item is at (1, 5, 0), so the camera
        // must be at exactly (1, 7, -6).
        EXPECT_EQ(Shown(), Vec3(1, 8.0f - i, 0) + fall->followOffset) << "frame " << i;
    }

    controller->SetFinishCamera();
    Steps(1);
    EXPECT_EQ(Active(), "FinishCamera");
    EXPECT_EQ(Live(), "FinishCamera");
    EXPECT_EQ(Shown(), Vec3(0, -40, -10));

    controller->SetGridCamera();
    Steps(1);
    EXPECT_EQ(Live(), "GridCamera");
}

// A new request restarts the wait with its own item. If the first kept running, the fall rig would
// already be active after the fifth step.
TEST_F(CameraControllerTest, ANewerFallRequestReplacesAPendingOne) {
    controller->SetGridCamera();
    engine::Transform& first = Item("First", {0, 5, 0});
    engine::Transform& second = Item("Second", {3, 5, 0});
    controller->SetFallCamera(&first, 0.2f);
    Steps(2);
    controller->SetFallCamera(&second, 0.2f);
    Steps(3);
    EXPECT_EQ(Active(), "GridCamera") << "0.25 s after the first request, 0.15 s after the second";
    Steps(1);
    EXPECT_EQ(Active(), "FallCamera");
    EXPECT_EQ(fall->follow.Get(), &second);
}

// A pending switch must not fire once another rig has been asked for, least of all when its item
// no longer exists.
TEST_F(CameraControllerTest, GridAndFinishSwitchesCancelAPendingFallSwitch) {
    struct Case {
        const char* call;
        bool finish;
        const char* active;
    };
    const std::vector<Case> cases = {
        {"SetGridCamera", false, "GridCamera"},
        {"SetFinishCamera", true, "FinishCamera"},
    };
    for (const Case& c : cases) {
        // Cleared before each case, so the null check at the end proves that the cancelled switch
        // never assigned its item.
        fall->follow = nullptr;
        controller->SetGridCamera();
        engine::Transform& item = Item("Item", {0, 5, 0});
        controller->SetFallCamera(&item, 0.2f);
        Steps(1);
        // The item dies (or finishes) right after its merge.
        scene.Destroy(item.gameObject());
        if (c.finish)
            controller->SetFinishCamera();
        else
            controller->SetGridCamera();
        // Ten steps are 0.5 s, well past the 0.2 s at which the cancelled switch would have come.
        Steps(10);
        EXPECT_EQ(Active(), c.active) << c.call;
        EXPECT_EQ(fall->follow.Get(), nullptr) << c.call;
    }
}

// With a delay of 0 the switch happens inside the call, as no step is run here. A null item is
// accepted, and the fall rig starts from the grid rig's (0, 10, -10) instead of its own (0, 0,
// -20).
TEST_F(CameraControllerTest, TheFallSwitchWithoutDelayIsAtOnceFromTheGridCamerasPlace) {
    controller->SetGridCamera();
    controller->SetFallCamera(nullptr, 0);
    EXPECT_EQ(Active(), "FallCamera");
    EXPECT_EQ(fall->transform().position(), grid->transform().position());
}

TEST_F(CameraControllerTest, MissingRigsAreSkippedWithAWarning) {
    engine::LogCapture log;
    controller->SetGridCamera();
    // The rigs go with the level, and the fixture's pointers to them dangle afterwards, so neither
    // Active() nor the rig pointers may be used below.
    scene.Destroy(*level);
    Steps(1);
    controller->SetFinishCamera();
    controller->SetFallCamera(nullptr, 0);
    EXPECT_TRUE(log.Contains("no finish camera to switch to"));
    EXPECT_TRUE(log.Contains("no fall camera to switch to"));
    // One warning for each refused switch: the missing grid rig adds none of its own to the fall
    // request, and the step without rigs stays silent.
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 2u);
}

}  // namespace
