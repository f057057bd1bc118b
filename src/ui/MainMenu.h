// MainMenu: the start screen: the play button, the settings button and the
// level label. Start-up already starts the first level, so the menu is closed
// on start; it is opened on a restart. Its play button acts on the press, not
// the release, and starts the level only when none is being played (else it
// just returns to the HUD).
#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "ui/HyperCasualButton.h"
#include "ui/UIWindow.h"

class MainMenu : public UIWindow {
    ENGINE_COMPONENT(MainMenu)

public:
    static MainMenu* Instance;

    engine::Ref<HyperCasualButton> tapToPlayButton;
    engine::Ref<HyperCasualButton> settingsButton;
    engine::Ref<engine::Text> levelText;

    MainMenu() { closeOnStart = true; }

    template <class V>
    void Reflect(V& v) {
        UIWindow::Reflect(v);
        v("tapToPlayButton", tapToPlayButton);
        v("settingsButton", settingsButton);
        v("levelText", levelText);
    }

    // levelText = "LEVEL {0}" with the current level.
    void UpdateLevel();

protected:
    void Awake() override;
    void OnDestroy() override;
    void SignEvents() override;
    void RemoveEvents() override;

private:
    void OnTapToPlayButtonClick();
    void OnSettingsButtonClick();
};
