/*
 * Sends the clicks of the settings screen out and shows the states that come back. A toggle click
 * only goes to ScreenLinks; the sprite and switch change when a Display method is called, which UI
 * does once a controller raises its sound or vibration event. OnClose does not close this window
 * itself: it opens the HUD, whose open closes the other windows through UIWindow's OnOpen.
 */
#include "ui/SettingsWindow.h"

#include "ui/HUD.h"
#include "ui/ScreenLinks.h"
#include "ui/UI.h"

SettingsWindow* SettingsWindow::Instance = nullptr;

void SettingsWindow::Awake() {
    Instance = this;
    UIWindow::Awake();
}

void SettingsWindow::OnDestroy() {
    UIWindow::OnDestroy();
    if (Instance == this) Instance = nullptr;
}

// Runs last in an open, after OnOpen has closed the other windows, so ShowDimmer cancels a
// fade-out that one of them may just have started.
void SettingsWindow::Open() {
    if (UI::Instance) UI::Instance->ShowDimmer();
}

void SettingsWindow::Close() {
    if (UI::Instance) UI::Instance->HideDimmer();
}

void SettingsWindow::SignEvents() {
    if (closeButton) {
        closeButton->OnClickUp().Unsubscribe(this, &SettingsWindow::OnClose);
        closeButton->OnClickUp().Subscribe(this, &SettingsWindow::OnClose);
    }
    if (vibroButton) {
        // Signing can run again without a close between; two ToggleVibro listeners would flip the
        // setting twice per click and leave it unchanged.
        vibroButton->OnClickUp().RemoveAll();
        vibroButton->OnClickUp().Subscribe(this, &SettingsWindow::ToggleVibro);
    }
    if (soundsButton) {
        soundsButton->OnClickUp().RemoveAll();
        soundsButton->OnClickUp().Subscribe(this, &SettingsWindow::ToggleSound);
    }
}

void SettingsWindow::RemoveEvents() {
    if (closeButton) closeButton->OnClickUp().RemoveAll();
    if (vibroButton) vibroButton->OnClickUp().Unsubscribe(this, &SettingsWindow::ToggleVibro);
    if (soundsButton) soundsButton->OnClickUp().Unsubscribe(this, &SettingsWindow::ToggleSound);
}

void SettingsWindow::OnClose() {
    if (HUD::Instance) HUD::Instance->OpenAnimated();
    if (closeButton) closeButton->OnClickUp().Unsubscribe(this, &SettingsWindow::OnClose);
}

void SettingsWindow::ToggleVibro() {
    if (ScreenLinks* links = ScreenLinks::Require("SettingsWindow")) links->ToggleVibro();
}

void SettingsWindow::ToggleSound() {
    if (ScreenLinks* links = ScreenLinks::Require("SettingsWindow")) links->ToggleSound();
}

void SettingsWindow::DisplaySoundsOn() {
    if (soundsButton) soundsButton->SetFirstSprite(soundsOn);
    if (soundsSwitch) soundsSwitch->Show(true);
}
void SettingsWindow::DisplaySoundsOff() {
    if (soundsButton) soundsButton->SetFirstSprite(soundsOff);
    if (soundsSwitch) soundsSwitch->Show(false);
}
void SettingsWindow::DisplayVibroOn() {
    if (vibroButton) vibroButton->SetFirstSprite(vibroOn);
    if (vibroSwitch) vibroSwitch->Show(true);
}
void SettingsWindow::DisplayVibroOff() {
    if (vibroButton) vibroButton->SetFirstSprite(vibroOff);
    if (vibroSwitch) vibroSwitch->Show(false);
}
