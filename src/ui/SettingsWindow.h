// SettingsWindow: the sound and vibration toggles and the close button.
// Closing always returns to the HUD, also when the window was opened from
// the main menu. Each toggle flips its switch (the sound controller's, the
// haptics controller's), whose controller then shows the new state through
// DisplaySoundsOn / DisplaySoundsOff or DisplayVibroOn / DisplayVibroOff: the
// button's sprite and its on/off switch (soundsSwitch, vibroSwitch).
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "ui/HyperCasualButton.h"
#include "ui/ToggleSwitch.h"
#include "ui/UIWindow.h"

class SettingsWindow : public UIWindow {
    ENGINE_COMPONENT(SettingsWindow)

public:
    static SettingsWindow* Instance;

    engine::Ref<HyperCasualButton> closeButton;
    engine::Ref<HyperCasualButton> soundsButton;
    engine::Ref<HyperCasualButton> vibroButton;
    std::string soundsOn, soundsOff, vibroOn, vibroOff;  // sprites
    engine::Ref<ToggleSwitch> soundsSwitch;
    engine::Ref<ToggleSwitch> vibroSwitch;

    template <class V>
    void Reflect(V& v) {
        UIWindow::Reflect(v);
        v("closeButton", closeButton);
        v("soundsButton", soundsButton);
        v("vibroButton", vibroButton);
        v("soundsOn", soundsOn);
        v("soundsOff", soundsOff);
        v("vibroOn", vibroOn);
        v("vibroOff", vibroOff);
        v("soundsSwitch", soundsSwitch);
        v("vibroSwitch", vibroSwitch);
    }

    void DisplaySoundsOn();
    void DisplaySoundsOff();
    void DisplayVibroOn();
    void DisplayVibroOff();

protected:
    void Awake() override;
    void OnDestroy() override;
    void Open() override;
    void Close() override;
    void SignEvents() override;
    void RemoveEvents() override;

private:
    void OnClose();
    void ToggleVibro();
    void ToggleSound();
};
