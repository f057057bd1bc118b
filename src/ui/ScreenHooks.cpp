/*
 * Fills the FlowHooks slots with small lambdas that pass each request from the level flow to the
 * matching screen singleton, and empties them again on removal. Each lambda looks up its Instance
 * when it is called, not when it is installed, so a screen may come or go in between and a request
 * without its screen is dropped. Install also supplies the links that the screens use in the other
 * direction.
 */
#include "ui/ScreenHooks.h"

#include "flow/FlowHooks.h"
#include "grid/MergeQueueData.h"
#include "ui/CompletedWindow.h"
#include "ui/ControllerLinks.h"
#include "ui/GameOverWindow.h"
#include "ui/HUD.h"
#include "ui/MainMenu.h"
#include "ui/ScoreTextSpawner.h"
#include "ui/TutorialView.h"

namespace {

// Built on first use and kept for the rest of the run, since ScreenLinks stores only a pointer.
// Remove relies on getting the same address back.
ControllerLinks& Controllers() {
    static ControllerLinks links;
    return links;
}

// One helper serves the three upgrade buttons: each call pairs an upgrade inside `data` with the
// member function that levels it up.
void Bind(UpgradeButton* button, MergeQueueData::Upgrade& upgrade,
          void (MergeQueueData::*levelUp)(), MergeQueueData& data) {
    if (!button) return;
    engine::Ref<MergeQueueData> owner(data);
    button->SetData(&upgrade, [owner, levelUp] {
        if (owner) (owner.Get()->*levelUp)();
    });
}

}  // namespace

void ScreenHooks::Install() {
    if (!ScreenLinks::Current()) ScreenLinks::Set(&Controllers());

    FlowHooks::openHud = [] {
        // UIWindow's OpenAnimated restarts the animation and raises OnOpen again, so a HUD that is
        // already open is left alone.
        if (HUD::Instance && !HUD::Instance->IsOpen()) HUD::Instance->OpenAnimated();
    };
    // The level number passed in is ignored; UpdateLevel takes no argument.
    FlowHooks::updateHudLevel = [](int) {
        if (HUD::Instance) HUD::Instance->UpdateLevel();
    };
    FlowHooks::showTutorial = [] {
        if (HUD::Instance && HUD::Instance->TutorialView()) HUD::Instance->TutorialView()->Show();
    };
    FlowHooks::hideTutorial = [] {
        if (HUD::Instance && HUD::Instance->TutorialView()) HUD::Instance->TutorialView()->Hide();
    };
    FlowHooks::bindUpgradeButtons = [](MergeQueueData& data) {
        HUD* hud = HUD::Instance;
        if (!hud) return;
        Bind(hud->LevelUpgradeButton(), data.initialPrefabLevel,
             &MergeQueueData::UpgradeInitialLevel, data);
        Bind(hud->HealthUpgradeButton(), data.healthStep, &MergeQueueData::UpgradeHealth, data);
        Bind(hud->IncomeUpgradeButton(), data.incomeStep, &MergeQueueData::UpgradeIncome, data);
    };
    FlowHooks::prepareCompletedWindow = [] {
        if (!CompletedWindow::Instance) return;
        CompletedWindow::Instance->UpdateInfo();
        CompletedWindow::Instance->CalculateType();
    };
    FlowHooks::openCompletedWindow = [] {
        if (CompletedWindow::Instance) CompletedWindow::Instance->OpenAnimated();
    };
    FlowHooks::openGameOverWindow = [] {
        if (GameOverWindow::Instance) GameOverWindow::Instance->OpenAnimated();
    };
    FlowHooks::openMainMenu = [] {
        if (MainMenu::Instance) MainMenu::Instance->OpenAnimated();
    };
    FlowHooks::showScoreText = [](engine::Vec3 position, engine::Color color, std::string text) {
        if (ScoreTextSpawner::Instance) ScoreTextSpawner::Instance->ShowText(position, color, text);
    };
}

void ScreenHooks::Remove() {
    // Links installed by someone else are not cleared here, hence the comparison of addresses.
    if (ScreenLinks::Current() == &Controllers()) ScreenLinks::Set(nullptr);
    FlowHooks::openHud = {};
    FlowHooks::updateHudLevel = {};
    FlowHooks::showTutorial = {};
    FlowHooks::hideTutorial = {};
    FlowHooks::bindUpgradeButtons = {};
    FlowHooks::prepareCompletedWindow = {};
    FlowHooks::openCompletedWindow = {};
    FlowHooks::openGameOverWindow = {};
    FlowHooks::openMainMenu = {};
    FlowHooks::showScoreText = {};
}
