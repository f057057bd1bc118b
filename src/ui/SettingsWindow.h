// SettingsWindow: the sound and vibration toggles and the close button.
// Closing always returns to the HUD, also when the window was opened from
// the main menu. The sound toggle has no behaviour of its own; the vibration
// toggle flips the haptics switch, whose controller then shows the new state
// through DisplayVibroOn / DisplayVibroOff.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "ui/HyperCasualButton.h"
#include "ui/UIWindow.h"

class SettingsWindow : public UIWindow {
    ENGINE_COMPONENT(SettingsWindow)

public:
    static SettingsWindow* Instance;

    engine::Ref<HyperCasualButton> closeButton;
    engine::Ref<HyperCasualButton> soundsButton;
    engine::Ref<HyperCasualButton> vibroButton;
    std::string soundsOn, soundsOff, vibroOn, vibroOff;  // sprites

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
};
