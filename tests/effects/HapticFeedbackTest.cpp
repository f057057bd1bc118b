// Haptic feedback: what the merge and the flow play reaches the vibration
// controller as the matching preset, and nothing breaks without one.
#include <functional>
#include <string>
#include <vector>

#include "effects/FeedbackFixture.h"
#include "effects/VibrationController.h"
#include "flow/LevelController.h"
#include "grid/PlayerController.h"

namespace feedbacktest {
namespace {

using engine::platform::HapticPattern;
using H = PlayerController::Haptic;

// Each row pairs a gameplay call with the preset it must reach. The first three rows use the
// static Play and ignore the LevelController argument, the others go through the controller's own
// methods.
TEST_F(FeedbackTest, EachFeedbackPlaysItsPreset) {
    struct Case {
        const char* name;
        std::function<void(LevelController&)> call;
        HapticPattern pattern;
    };
    const std::vector<Case> cases = {
        {"item joins a drag", [](LevelController&) { PlayerController::Play(H::LightImpact); },
         HapticPattern::Light},
        {"merged item", [](LevelController&) { PlayerController::Play(H::MediumImpact); },
         HapticPattern::Medium},
        {"drag touches an obstacle", [](LevelController&) { PlayerController::Play(H::Failure); },
         HapticPattern::Failure},
        {"block explodes", [](LevelController& c) { c.Block_OnDestroyed(); }, HapticPattern::Medium},
        {"meltable melts", [](LevelController& c) { c.PayMelt({0, 0, 0}, 1); }, HapticPattern::Medium},
        {"item reaches the finish", [](LevelController& c) { c.ReachFinish({0, 0, 0}); },
         HapticPattern::Heavy},
    };
    engine::Scene scene;
    auto& vibration = scene.CreateGameObject("Vibration").AddComponent<VibrationController>();
    auto& controller = scene.CreateGameObject("Level controller").AddComponent<LevelController>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame is stepped between the rows, so the throttle started by one preset would not
        // run down by itself. Without this reset the light and medium presets would be swallowed
        // after the first row.
        vibration.currentDelay = 0;
        // Empties the device's record, so the count of one below belongs to this row alone.
        engine::platform::Haptics::Device().ClearPlayed();
        c.call(controller);
        // Asserted rather than expected, because the next line reads element 0.
        ASSERT_EQ(Played().size(), 1u);
        EXPECT_EQ(Played()[0].pattern, c.pattern);
    }
}

TEST_F(FeedbackTest, WithoutAVibrationControllerNothingPlays) {
    engine::Scene scene;
    auto& controller = scene.CreateGameObject("Level controller").AddComponent<LevelController>();
    // Pins down the premise: an instance left over from another test would receive the calls
    // below.
    ASSERT_EQ(VibrationController::Instance, nullptr);
    PlayerController::Play(H::Failure);
    controller.ReachFinish({0, 0, 0});
    controller.Block_OnDestroyed();
    EXPECT_TRUE(Played().empty());
}

}  // namespace
}  // namespace feedbacktest
