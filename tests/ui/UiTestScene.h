// A small interface scene for the game's UI tests: a 540×960 screen (half
// the reference resolution, so one canvas unit is half a pixel), one canvas,
// an event system, and helpers to build windows and buttons and to tap them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/HyperCasualButton.h"

namespace uitest {

constexpr float kFrame = 1.0f / 60;

class UiTestScene : public ::testing::Test {
protected:
    UiTestScene() {
        engine::Log::SetStderr(false);
        engine::Screen::SetSize(540, 960);
        canvasObject = &scene.CreateGameObject("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        scene.CreateGameObject("EventSystem").AddComponent<engine::EventSystem>();
    }
    ~UiTestScene() override { engine::Log::SetStderr(true); }

    // A rectangle under `parent` (the canvas when null), centred on its anchors.
    engine::RectTransform& Rect(const std::string& name, engine::Vec2 position, engine::Vec2 size,
                                engine::GameObject* parent = nullptr) {
        engine::GameObject& go =
            scene.CreateGameObject(name, &(parent ? parent : canvasObject)->transform());
        auto& rt = go.AddComponent<engine::RectTransform>();
        rt.anchoredPosition = position;
        rt.sizeDelta = size;
        return rt;
    }
    engine::Image& Box(const std::string& name, engine::Vec2 position, engine::Vec2 size,
                       engine::GameObject* parent = nullptr) {
        return Rect(name, position, size, parent).gameObject().AddComponent<engine::Image>();
    }
    engine::Text& Label(const std::string& name, engine::GameObject* parent,
                        const std::string& text = "") {
        auto& label =
            Rect(name, {0, 0}, {200, 60}, parent).gameObject().AddComponent<engine::Text>();
        label.text = text;
        return label;
    }

    // A 200×100 button with one red image (that scales) and one white label;
    // the fields are set before it wakes.
    template <class T = HyperCasualButton>
    T& Button(const std::string& name, engine::Vec2 position = {0, 0},
              engine::GameObject* parent = nullptr) {
        engine::AwakeBatch batch(scene);
        engine::Image& image = Box(name, position, {200, 100}, parent);
        image.color = {1, 0, 0, 1};
        engine::Text& label = Label(name + " Label", &image.gameObject(), name);
        T& button = image.gameObject().AddComponent<T>();
        button.baseRect = image.gameObject().GetComponent<engine::RectTransform>();
        button.images = {engine::Ref<engine::Image>(image)};
        button.texts = {engine::Ref<engine::Text>(label)};
        return button;
    }

    // Canvas units from the screen's centre to screen pixels.
    static engine::Vec2 ScreenPoint(engine::Vec2 canvas) {
        return engine::Vec2(270, 480) + canvas * 0.5f;
    }
    static engine::Vec2 ScreenPointOf(const engine::Component& c) {
        auto* rt = c.gameObject().GetComponent<engine::RectTransform>();
        auto corners = rt->GetWorldCorners();
        return engine::Vec2((corners[0] + corners[2]) * 0.5f);
    }

    void Frame() { scene.Step(kFrame); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }
    engine::InputDevices& input() { return scene.Service<engine::InputDevices>(); }
    void Press(engine::Vec2 screen) {
        input().InjectMouse(screen, true);
        Frame();
    }
    void Release(engine::Vec2 screen) {
        input().InjectMouse(screen, false);
        Frame();
    }
    void Tap(const engine::Component& c) {
        Press(ScreenPointOf(c));
        Release(ScreenPointOf(c));
    }

    engine::Scene scene;
    engine::GameObject* canvasObject = nullptr;
};

}  // namespace uitest
