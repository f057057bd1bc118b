// A small scene for the pointer controls: a 540×960 screen, a canvas (one
// canvas unit is half a pixel) with a button in the middle, the UI event
// system, the input controller, and a main camera at the origin looking
// along +z with its agent handed to the camera controller.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "input/InputController.h"

class ControlsFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;

    ControlsFixture() {
        engine::Log::SetStderr(false);
        engine::Screen::SetSize(540, 960);
        canvasObject = &scene.CreateGameObject("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        button = &Box("Button", {0, 0}, {200, 200});  // 100×100 pixels around (270, 480)
        eventSystem = &scene.CreateGameObject("EventSystem").AddComponent<engine::EventSystem>();
        input = &scene.CreateGameObject("InputController").AddComponent<InputController>();
        engine::GameObject& cameraObject = scene.CreateGameObject("Main Camera");
        camera = &cameraObject.AddComponent<engine::Camera>();
        agent = &cameraObject.AddComponent<CameraAgent>();
        controller = &scene.CreateGameObject("CameraController").AddComponent<CameraController>();
        controller->SetCamera(agent);
    }
    ~ControlsFixture() override {
        engine::Screen::SetSize(540, 960);
        engine::Log::SetStderr(true);
    }

    // An image centred on its anchors, in canvas units from the canvas centre.
    engine::Image& Box(const std::string& name, engine::Vec2 position, engine::Vec2 size,
                       engine::GameObject* parent = nullptr) {
        engine::GameObject& go = scene.CreateGameObject(name, &(parent ? parent : canvasObject)->transform());
        auto& rt = go.AddComponent<engine::RectTransform>();
        rt.anchoredPosition = position;
        rt.sizeDelta = size;
        return go.AddComponent<engine::Image>();
    }

    engine::InputDevices& devices() { return scene.Service<engine::InputDevices>(); }
    void Frame() { scene.Step(kFrame); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Mouse(engine::Vec2 at, bool down) {
        devices().InjectMouse(at, down);
        Frame();
    }
    void Touch(int finger, engine::TouchPhase phase, engine::Vec2 at) {
        devices().InjectTouch(finger, phase, at);
        Frame();
    }

    engine::Scene scene;
    engine::GameObject* canvasObject = nullptr;
    engine::Image* button = nullptr;
    engine::EventSystem* eventSystem = nullptr;
    InputController* input = nullptr;
    engine::Camera* camera = nullptr;
    CameraAgent* agent = nullptr;
    CameraController* controller = nullptr;
};
