// Scenes for the haptics and colour-theme tests: one run of the game's save
// bootstrap over a fresh save folder, with whatever controllers a test adds,
// and a restart that forgets everything but the files.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "effects/VibrationController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Haptics.h"
#include "save/SaveTestUtil.h"
#include "save/StowInitializer.h"
#include "save/StowPuller.h"

namespace feedbacktest {

constexpr float kFrame = 1.0f / 60;

// One run: the save bootstrap, the test's components, then the puller (or the
// puller first, when the test asks), woken together as a loaded scene is.
struct SaveRun {
    using Build = std::function<void(engine::Scene&)>;
    explicit SaveRun(const Build& build = {}, bool pullerFirst = false) {
        engine::AwakeBatch batch(scene);
        scene.CreateGameObject("Stow").AddComponent<Brindlex::StowVault::StowInitializer>();
        if (pullerFirst)
            scene.CreateGameObject("Puller").AddComponent<Brindlex::StowVault::StowPuller>();
        if (build) build(scene);
        if (!pullerFirst)
            scene.CreateGameObject("Puller").AddComponent<Brindlex::StowVault::StowPuller>();
    }
    void Frames(int n, float delta = kFrame) {
        for (int i = 0; i < n; ++i) scene.Step(delta);
    }
    // Enough frames for the facade to write what was saved.
    void Commit() { Frames(6); }

    engine::Scene scene;
};

template <class T>
T& Live(T* object) {
    if (!object) throw std::runtime_error("feedback test: an object the test relies on is gone");
    return *object;
}

// A clean facade and save folder and a clean haptics record.
class FeedbackTest : public Brindlex::StowVault::testing::CleanStow {
protected:
    FeedbackTest() { Clear(); }
    ~FeedbackTest() override { Clear(); }

    // Between two runs: only the save folder is left.
    static void Restart() { Clean(); }

    static const std::vector<engine::platform::HapticEffect>& Played() {
        return engine::platform::Haptics::Device().played();
    }

    Brindlex::StowVault::testing::TempSaveDir dir;
    engine::LogCapture log;

private:
    static void Clear() {
        engine::platform::Haptics::Device().ClearPlayed();
    }
};

}  // namespace feedbacktest
