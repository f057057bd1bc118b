// A small scene for tween tests: objects at known poses, frames of 0.1 s,
// and a component whose Update runs a hook (for changes made mid-frame).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace engine::testing {

class UpdateHook : public Component {
    ENGINE_COMPONENT(UpdateHook)
public:
    std::function<void()> onUpdate;

protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

class TweenTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.1f;

    GameObject& Make(Vec3 position = Vec3{0}, const char* name = "Item") {
        GameObject& go = scene.CreateGameObject(name);
        go.transform().SetPosition(position);
        return go;
    }
    void Frames(int n, float delta = kFrame) {
        for (int i = 0; i < n; ++i) scene.Step(delta);
    }
    TweenManager& tweens() { return scene.Service<TweenManager>(); }

    Scene scene;
    std::vector<std::string> events;  // what callbacks saw, in order
};

inline void ExpectVec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace engine::testing
