/*
 * Connects the settings button to the settings window and writes the level number into the label.
 * The click handler removes itself, so SignEvents must run again before the button answers another
 * click.
 */
#include "ui/HUD.h"

#include "engine/core/Format.h"
#include "ui/ScreenLinks.h"
#include "ui/SettingsWindow.h"

HUD* HUD::Instance = nullptr;

void HUD::Awake() {
    Instance = this;
    UIWindow::Awake();
}

void HUD::OnDestroy() {
    UIWindow::OnDestroy();
    if (Instance == this) Instance = nullptr;
}

void HUD::SignEvents() {
    if (!settingsButton) return;
    settingsButton->OnClickUp().Unsubscribe(this, &HUD::OnSettingsButtonClick);
    settingsButton->OnClickUp().Subscribe(this, &HUD::OnSettingsButtonClick);
}

void HUD::RemoveEvents() {
    if (settingsButton) settingsButton->OnClickUp().RemoveAll();
}

void HUD::OnSettingsButtonClick() {
    if (SettingsWindow::Instance) SettingsWindow::Instance->OpenAnimated();
    if (settingsButton) settingsButton->OnClickUp().Unsubscribe(this, &HUD::OnSettingsButtonClick);
}

void HUD::UpdateLevel() {
    ScreenLinks* links = ScreenLinks::Require("HUD");
    // Level 3 reads "LEVEL 3"; without links the label keeps its former text.
    if (levelText && links) levelText->text = engine::Format("LEVEL {0}", links->CurrentLevel());
}
