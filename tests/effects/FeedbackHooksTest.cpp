// The feedback hooks: what the flow and the merge ask for reaches the
// vibration controller as the matching preset, and nothing breaks without one.
#include <functional>
#include <string>
#include <vector>

#include "effects/FeedbackFixture.h"
#include "effects/FeedbackHooks.h"
#include "effects/VibrationController.h"
#include "grid/PlayerController.h"

namespace feedbacktest {
namespace {

using engine::platform::HapticPattern;

// Installs the real hooks for a test and takes them out again afterwards. PlayerController::links
// is static, so it would carry over into later tests, while the FlowHooks side is reset by the
// base fixture.
class FeedbackHooksTest : public FeedbackTest {
protected:
    // The member initialiser copies the links before the constructor body installs the hooks;
    // saving them after that would only preserve the installed ones.
    FeedbackHooksTest() : saved_(PlayerController::links) { InstallFeedbackHooks(); }
    ~FeedbackHooksTest() override { PlayerController::links = saved_; }

private:
    PlayerController::Links saved_;
};

TEST_F(FeedbackHooksTest, EachFeedbackCallPlaysItsPreset) {
    using H = PlayerController::Haptic;
    struct Case {
        const char* name;
        std::function<void()> call;
        HapticPattern pattern;
    };
    const std::vector<Case> cases = {
        {"item joins a drag", [] { PlayerController::links.haptic(H::LightImpact); },
         HapticPattern::Light},
        {"merged item", [] { PlayerController::links.haptic(H::MediumImpact); },
         HapticPattern::Medium},
        {"drag touches an obstacle", [] { PlayerController::links.haptic(H::Failure); },
         HapticPattern::Failure},
        {"block explodes, meltable melts", [] { FlowHooks::Call(FlowHooks::mediumImpact); },
         HapticPattern::Medium},
        {"item reaches the finish", [] { FlowHooks::Call(FlowHooks::heavyImpact); },
         HapticPattern::Heavy},
    };
    engine::Scene scene;
    auto& vibration = scene.CreateGameObject("Vibration").AddComponent<VibrationController>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A played preset starts the controller's throttle, and no frame is stepped here to count
        // it down. Without this reset the second case would stay silent.
        vibration.currentDelay = 0;
        engine::platform::Haptics::Device().ClearPlayed();
        c.call();
        // An assertion that ends the test, because the next line indexes the first record.
        ASSERT_EQ(Played().size(), 1u);
        EXPECT_EQ(Played()[0].pattern, c.pattern);
    }
}

TEST_F(FeedbackHooksTest, WithoutControllersTheHooksDoNothing) {
    // Precondition: a controller left over from another test would play these calls and hide what
    // is checked here.
    ASSERT_EQ(VibrationController::Instance, nullptr);
    PlayerController::links.haptic(PlayerController::Haptic::Failure);
    FlowHooks::Call(FlowHooks::heavyImpact);
    FlowHooks::Call(FlowHooks::mediumImpact);
    FlowHooks::Call(FlowHooks::applyNextTheme);
    EXPECT_TRUE(Played().empty());
}

}  // namespace
}  // namespace feedbacktest
