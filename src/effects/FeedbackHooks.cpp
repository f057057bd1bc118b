/*
 * Fills the callback slots of the flow and the player controller with small functions that forward
 * to the vibration and colour singletons. They capture nothing and read Instance at call time, so
 * they can be installed before either controller wakes and keep working when one is replaced.
 */
#include "effects/FeedbackHooks.h"

#include "effects/ColorsController.h"
#include "effects/VibrationController.h"
#include "flow/FlowHooks.h"
#include "grid/PlayerController.h"

void InstallFeedbackHooks() {
    FlowHooks::heavyImpact = [] {
        if (VibrationController::Instance) VibrationController::Instance->TriggerHeavyImpact();
    };
    FlowHooks::mediumImpact = [] {
        if (VibrationController::Instance) VibrationController::Instance->TriggerMediumImpact();
    };
    // After a completed level: the next theme, and its index kept.
    FlowHooks::applyNextTheme = [] {
        if (!ColorsController::Instance) return;
        // The step comes first because SaveColorIndex writes the index as it stands then.
        ColorsController::Instance->ApplyNextTheme();
        ColorsController::Instance->SaveColorIndex();
    };
    PlayerController::links.haptic = [](PlayerController::Haptic haptic) {
        VibrationController* vibration = VibrationController::Instance;
        if (!vibration) return;
        // The three listed kinds are forwarded; another value would match no case and trigger
        // nothing.
        switch (haptic) {
            case PlayerController::Haptic::LightImpact:
                vibration->TriggerLightImpact();
                break;
            case PlayerController::Haptic::MediumImpact:
                vibration->TriggerMediumImpact();
                break;
            case PlayerController::Haptic::Failure:
                vibration->TriggerFailure();
                break;
        }
    };
}
