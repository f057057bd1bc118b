/*
 * Connects the start screen's buttons to starting a level, returning to the HUD and opening the
 * settings. Each handler unsubscribes itself after acting, so a button works once per SignEvents
 * call, and repeated clicks during a window's animation do nothing.
 */
#include "ui/MainMenu.h"

#include "engine/core/Format.h"
#include "ui/HUD.h"
#include "ui/ScreenLinks.h"
#include "ui/SettingsWindow.h"

MainMenu* MainMenu::Instance = nullptr;

void MainMenu::Awake() {
    Instance = this;
    UIWindow::Awake();
}

void MainMenu::OnDestroy() {
    UIWindow::OnDestroy();
    // Another menu may already have registered itself; its pointer must survive this one's
    // destruction.
    if (Instance == this) Instance = nullptr;
}

void MainMenu::SignEvents() {
    if (tapToPlayButton) {
        // Unsubscribing first keeps a single subscription when SignEvents runs twice in a row;
        // otherwise one press would call the handler twice.
        tapToPlayButton->OnClickDown().Unsubscribe(this, &MainMenu::OnTapToPlayButtonClick);
        tapToPlayButton->OnClickDown().Subscribe(this, &MainMenu::OnTapToPlayButtonClick);
    }
    if (settingsButton) {
        settingsButton->OnClickUp().Unsubscribe(this, &MainMenu::OnSettingsButtonClick);
        settingsButton->OnClickUp().Subscribe(this, &MainMenu::OnSettingsButtonClick);
    }
}

void MainMenu::RemoveEvents() {
    // Drops every listener of the event, not just this menu's.
    if (tapToPlayButton) tapToPlayButton->OnClickDown().RemoveAll();
    if (settingsButton) settingsButton->OnClickUp().RemoveAll();
}

void MainMenu::OnTapToPlayButtonClick() {
    ScreenLinks* links = ScreenLinks::Require("MainMenu");
    // Missing links take the same path as a level in play: the HUD opens if it exists.
    if (links && !links->IsOnLevel())
        links->StartLevel();  // opens the HUD, whose open closes the menu
    else if (HUD::Instance)
        HUD::Instance->OpenAnimated();
    if (tapToPlayButton)
        tapToPlayButton->OnClickDown().Unsubscribe(this, &MainMenu::OnTapToPlayButtonClick);
}

void MainMenu::OnSettingsButtonClick() {
    if (SettingsWindow::Instance) SettingsWindow::Instance->OpenAnimated();
    if (settingsButton)
        settingsButton->OnClickUp().Unsubscribe(this, &MainMenu::OnSettingsButtonClick);
}

void MainMenu::UpdateLevel() {
    ScreenLinks* links = ScreenLinks::Require("MainMenu");
    if (levelText && links) levelText->text = engine::Format("LEVEL {0}", links->CurrentLevel());
}
