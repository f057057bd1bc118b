// A small canvas scene for the UI tests: a 540×960 screen (half the reference
// resolution, so one canvas unit is half a pixel) with one canvas at its root.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::test {

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        Screen::SetSize(540, 960);
        canvasObject = &scene.CreateGameObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = &canvasObject->AddComponent<Canvas>();
    }
    ~UiFixture() override { Screen::SetSize(540, 960); }

    // A rectangle under `parent` (the canvas when null), centred on its anchors.
    RectTransform& Rect(const std::string& name, Vec2 position, Vec2 size, GameObject* parent = nullptr) {
        GameObject& go = scene.CreateGameObject(name, &(parent ? parent : canvasObject)->transform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchoredPosition = position;
        rt.sizeDelta = size;
        return rt;
    }
    Image& Box(const std::string& name, Vec2 position, Vec2 size, GameObject* parent = nullptr) {
        return Rect(name, position, size, parent).gameObject().AddComponent<Image>();
    }
    // Centre of the canvas in screen pixels (bottom-left origin), plus a canvas-unit offset.
    static Vec2 Screenpoint(Vec2 canvasOffset) { return Vec2(270, 480) + canvasOffset * 0.5f; }

    void Frame() { scene.Step(1.0f / 60); }
    InputDevices& input() { return scene.Service<InputDevices>(); }

    Scene scene;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace engine::test
