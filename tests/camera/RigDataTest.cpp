// The controls and the camera rig as the scene data builds them: every field
// they read comes from the file, references included, and the look-ups done
// on waking work whatever order the file lists the objects in.
#include <gtest/gtest.h>

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/data/Loader.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBrain.h"
#include "engine/render/VirtualCamera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "input/InputController.h"
#include "input/InputJoyStick.h"
#include "input/InputSlider.h"
#include "input/JoystickUI.h"

namespace {

// Covers the component types that the scene text below names; a new type in that text has to be
// added here as well.
engine::ComponentRegistry Registry() {
    engine::ComponentRegistry r;
    r.Add<engine::Camera>();
    r.Add<engine::CameraBrain>();
    r.Add<engine::VirtualCamera>();
    r.Add<engine::Canvas>();
    r.Add<engine::EventSystem>();
    r.Add<engine::RectTransform>();
    r.Add<InputController>();
    r.Add<InputJoyStick>();
    r.Add<InputSlider>();
    r.Add<JoystickUI>();
    r.Add<CameraAgent>();
    r.Add<CameraController>();
    return r;
}

// Loads one scene text and compares the resulting components with it. No frame is run, so the
// values checked are those set by loading and waking, before an update could change them.
TEST(RigData, ASceneFileWiresTheControlsAndTheRig) {
    engine::Scene scene;
    auto registry = Registry();
    engine::DataLoader loader(scene, registry);
    // The input controller comes before the event system it has to find.
    loader.AddScene("data/scene.json", R"({"objects": [
        {"name": "InputController", "components": [
            {"type": "InputController", "blockers": ["Canvas/Panel"], "swipeSensetivity": 25}]},
        {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
            {"name": "Panel", "components": [{"type": "RectTransform"}]}]},
        {"name": "Main Camera", "components": [
            {"type": "Camera"}, {"type": "CameraBrain"},
            {"type": "CameraAgent", "depthTextureMode": "Depth", "target": "Target",
             "positionOffset": [0, 1, -2], "freezeX": true, "distance": 3}]},
        {"name": "Target"},
        {"name": "CameraController", "components": [{"type": "CameraController", "Camera": "Main Camera"}]},
        {"name": "Controls", "components": [
            {"type": "InputJoyStick", "radius": 0.5, "camZ": 4, "fixedInitialPosition": true},
            {"type": "InputSlider", "speed": 2, "smoothness": 0.5, "camZ": 6},
            {"type": "JoystickUI", "outline": null, "radius": 0.2, "z": 2}]}]})");
    // The objects are built and their references resolved here; the text handed over above is the
    // whole scene.
    loader.Load();

    // The Instance pointers are set by loading the scene. Each is asserted before it is read
    // through, so a component that did not load fails the test instead of crashing it.
    ASSERT_NE(InputController::Instance, nullptr);
    const InputController& input = *InputController::Instance;
    // The text gives no eventSystem field, so this reference comes from the controller's own
    // look-up, which must succeed although the event system is listed after it.
    EXPECT_EQ(input.eventSystem.Get(), scene.Find("EventSystem")->GetComponent<engine::EventSystem>());
    ASSERT_EQ(input.Blockers().size(), 1u);
    // A blocker is named by its path from the root, "Canvas/Panel", and reaches the panel even
    // though the canvas comes later in the file.
    EXPECT_EQ(&input.Blockers()[0]->gameObject(), scene.Find("Canvas/Panel"));
    EXPECT_EQ(input.swipeSensetivity, 25);
    EXPECT_FALSE(input.eventSystem->enabled()) << "off until input is known to be free";

    ASSERT_NE(CameraController::Instance, nullptr);
    // The file gives just the object name "Main Camera"; the field's type decides which component
    // is taken from it, here the CameraAgent. The agent's own Camera() then leads to the engine
    // camera on the same object.
    CameraAgent* agent = CameraController::Instance->Camera();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->Camera(), scene.Find("Main Camera")->GetComponent<engine::Camera>());
    EXPECT_EQ(agent->depthTextureMode, CameraAgent::DepthTextureMode::Depth);
    // Another forward reference: "Target" is listed after the camera, and the name resolves to
    // that object's transform.
    EXPECT_EQ(agent->target.Get(), &scene.Find("Target")->transform());
    EXPECT_TRUE(agent->FreezeX());
    // This is the field as the file sets it, the distance to be reached. Distance() is the
    // smoothed value, which approaches it frame by frame.
    EXPECT_EQ(agent->distance, 3);

    ASSERT_NE(InputJoyStick::Instance, nullptr);
    EXPECT_EQ(InputJoyStick::Instance->radius, 0.5f);
    EXPECT_TRUE(InputJoyStick::Instance->fixedInitialPosition);
    ASSERT_NE(InputSlider::Instance, nullptr);
    EXPECT_EQ(InputSlider::Instance->Speed(), 2);
    // The text sets this component's outline to null, so getting this far also shows that an
    // explicit null reference does not stop the load.
    JoystickUI* ui = scene.Find("Controls")->GetComponent<JoystickUI>();
    EXPECT_EQ(ui->z, 2);
}

}  // namespace
