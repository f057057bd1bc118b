#include "effects/VibrationController.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "util/SavedValue.h"
#include "save/Stow.h"

using Brindlex::StowVault::Stow;
using engine::platform::HapticPattern;

namespace {

constexpr const char* kSaveKey = "isVibroEnabled";

}  // namespace

void VibrationController::Awake() {
    if (Instance && Instance != this)
        engine::Log::Warning("effects",
                             "VibrationController on '{0}' replaces the one on '{1}' as Instance",
                             gameObject().name, Instance->gameObject().name);
    Instance = this;
}

void VibrationController::Start() {
    Stow::OnDefaultSavePulled.Subscribe(this, &VibrationController::Stow_OnDefaultSavePulled);
    subscribed_ = true;
    // Start runs in creation order, so the puller may have pulled already;
    // the switch is then read now instead of waiting for a pull that never comes.
    if (DefaultSaveIsPulled()) Stow_OnDefaultSavePulled();
}

void VibrationController::OnDestroy() {
    // Start may not have run before the object is destroyed, in which case there is no
    // subscription to remove.
    if (subscribed_)
        Stow::OnDefaultSavePulled.Unsubscribe(this, &VibrationController::Stow_OnDefaultSavePulled);
    if (Instance == this) Instance = nullptr;
}

void VibrationController::Update() {
    if (currentDelay > 0) currentDelay -= engine::Time::deltaTime();
}

void VibrationController::Stow_OnDefaultSavePulled() {
    // A save without this key leaves vibration on.
    isVibroEnabled_ = LoadSaved<bool>(kSaveKey, true);
    Display();
}

void VibrationController::ToggleVibro() {
    isVibroEnabled_ = !isVibroEnabled_;
    Display();
    StoreSaved<bool>(kSaveKey, isVibroEnabled_);
}

void VibrationController::Display() const {
    OnVibroShown.Raise(isVibroEnabled_);
}

void VibrationController::Trigger(HapticPattern pattern) {
    // The finish (heavy) and a drag into an obstacle (failure) are the bumps
    // that mean something; an incidental one just before must not swallow
    // them. They still restart the throttle, so what follows them waits.
    const bool meaningful = pattern == HapticPattern::Heavy || pattern == HapticPattern::Failure;
    if (!isVibroEnabled_ || (currentDelay > 0 && !meaningful)) return;
    engine::platform::Haptics::Device().Play(pattern);
    currentDelay = delay;
}

void VibrationController::TriggerSelection() {
    Trigger(HapticPattern::Selection);
}
void VibrationController::TriggerSuccess() {
    Trigger(HapticPattern::Success);
}
void VibrationController::TriggerWarning() {
    Trigger(HapticPattern::Warning);
}
void VibrationController::TriggerFailure() {
    Trigger(HapticPattern::Failure);
}
void VibrationController::TriggerLightImpact() {
    Trigger(HapticPattern::Light);
}
void VibrationController::TriggerMediumImpact() {
    Trigger(HapticPattern::Medium);
}
void VibrationController::TriggerHeavyImpact() {
    Trigger(HapticPattern::Heavy);
}
