// HUD: the overlay during play: the level label, the settings button, the
// three upgrade buttons and the tutorial hint. Its settings button opens the
// settings window, which closes the HUD through the open event.
#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "ui/HyperCasualButton.h"
#include "ui/TutorialView.h"
#include "ui/UIWindow.h"
#include "ui/UpgradeButton.h"

class HUD : public UIWindow {
    ENGINE_COMPONENT(HUD)

public:
    static HUD* Instance;

    engine::Ref<engine::Text> levelText;
    engine::Ref<HyperCasualButton> settingsButton;

    template <class V>
    void Reflect(V& v) {
        UIWindow::Reflect(v);
        v("levelText", levelText);
        v("settingsButton", settingsButton);
        v("LevelUpgradeButton", levelUpgradeButton);
        v("HealthUpgradeButton", healthUpgradeButton);
        v("IncomeUpgradeButton", incomeUpgradeButton);
        v("TutorialView", tutorialView);
    }

    UpgradeButton* LevelUpgradeButton() const { return levelUpgradeButton.Get(); }
    UpgradeButton* HealthUpgradeButton() const { return healthUpgradeButton.Get(); }
    UpgradeButton* IncomeUpgradeButton() const { return incomeUpgradeButton.Get(); }
    ::TutorialView* TutorialView() const { return tutorialView.Get(); }

    // levelText = "LEVEL {0}" with the current level.
    void UpdateLevel();

protected:
    void Awake() override;
    void OnDestroy() override;
    void SignEvents() override;
    void RemoveEvents() override;

private:
    void OnSettingsButtonClick();

    engine::Ref<UpgradeButton> levelUpgradeButton;
    engine::Ref<UpgradeButton> healthUpgradeButton;
    engine::Ref<UpgradeButton> incomeUpgradeButton;
    engine::Ref<::TutorialView> tutorialView;
};
