// VibrationController: the scene singleton every feedback vibration goes
// through. Each trigger plays one of the haptics device's seven preset
// patterns, unless the player switched vibration off in the settings window or
// another vibration played less than `delay` seconds ago: the throttle is
// shared by all triggers, so a burst of events (shards, a merge and a melt in
// one moment) gives one bump. Heavy (the finish) and failure (a drag into an
// obstacle) play through the throttle and restart it, so an incidental bump
// never swallows them. The switch lives in the save under
// "isVibroEnabled" and is on until the save says otherwise.
//
// The settings window shows the switch's state, told through OnVibroShown.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/platform/Haptics.h"

class VibrationController : public engine::Component {
    ENGINE_COMPONENT(VibrationController)

public:
    // Set in Awake, cleared in OnDestroy.
    static inline VibrationController* Instance = nullptr;

    // The switch's state to show: on at load and after each toggle.
    static inline engine::ClassEvent<bool> OnVibroShown;

    // Minimum time between two vibrations, in seconds.
    float delay = 0.05f;
    // Time left before the next vibration may play; counts below 0.
    float currentDelay = 0;

    bool IsVibroEnabled() const { return isVibroEnabled_; }

    // Flips the switch, shows the new state and saves it.
    void ToggleVibro();
    void TriggerSelection();
    void TriggerSuccess();
    void TriggerWarning();
    void TriggerFailure();
    void TriggerLightImpact();
    void TriggerMediumImpact();
    void TriggerHeavyImpact();

    // Load step: the saved switch (on when absent) and its display.
    void Stow_OnDefaultSavePulled();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("delay", delay);
        v("currentDelay", currentDelay);
        v("IsVibroEnabled", isVibroEnabled_);
    }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Trigger(engine::platform::HapticPattern pattern);
    void Display() const;

    bool isVibroEnabled_ = true;
    bool subscribed_ = false;
};
