/*
 * Shows the dimmer while the window is open and lets a click on the next button restart play.
 * SignEvents subscribes the handler, the handler removes itself after one click, and RemoveEvents
 * clears whatever is left on the button.
 */
#include "ui/GameOverWindow.h"

#include "engine/core/GameObject.h"
#include "ui/ScreenLinks.h"
#include "ui/UI.h"

GameOverWindow* GameOverWindow::Instance = nullptr;

void GameOverWindow::Awake() {
    Instance = this;
    UIWindow::Awake();
}

void GameOverWindow::OnDestroy() {
    UIWindow::OnDestroy();
    if (Instance == this) Instance = nullptr;
}

void GameOverWindow::Open() {
    if (UI::Instance) UI::Instance->ShowDimmer();
}

void GameOverWindow::Close() {
    if (UI::Instance) UI::Instance->HideDimmer();
}

void GameOverWindow::SignEvents() {
    if (!nextButton) return;
    // Unsubscribing first leaves a single subscription if this runs twice, so one click resets the
    // level once.
    nextButton->OnClickUp().Unsubscribe(this, &GameOverWindow::OnNextButtonClick);
    nextButton->OnClickUp().Subscribe(this, &GameOverWindow::OnNextButtonClick);
}

void GameOverWindow::RemoveEvents() {
    if (nextButton) nextButton->OnClickUp().RemoveAll();
}

void GameOverWindow::OnNextButtonClick() {
    // Without links the level is not reset, but the window still closes.
    if (ScreenLinks* links = ScreenLinks::Require("GameOverWindow")) links->ResetLevel();
    CloseAnimated();
    if (nextButton) nextButton->OnClickUp().Unsubscribe(this, &GameOverWindow::OnNextButtonClick);
}

void GameOverWindow::SetVideo() {
    if (continueButton) continueButton->gameObject().SetActive(true);
    if (nextButton) nextButton->gameObject().SetActive(true);
}

void GameOverWindow::SetNoVideo() {
    if (continueButton) continueButton->gameObject().SetActive(false);
    if (nextButton) nextButton->gameObject().SetActive(true);
}
