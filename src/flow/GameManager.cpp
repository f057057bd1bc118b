/*
 * Opens the run when the default save arrives: the handler fixes the frame rate, then has the
 * level controller decide on a bonus level, prepare the level and store the flag.
 */
#include "flow/GameManager.h"

#include "engine/core/Application.h"
#include "flow/LevelController.h"
#include "save/Stow.h"

using Brindlex::StowVault::Stow;

void GameManager::Awake() {
    Instance = this;
    Stow::OnDefaultSavePulled.Subscribe(this, &GameManager::Stow_OnDefaultSavePulled);
}

void GameManager::OnDestroy() {
    // A later manager may have taken the slot in its own Awake; it must keep it.
    if (Instance == this) Instance = nullptr;
}

void GameManager::KeepHandlerLast() {
    // Before Awake there is nothing to move; Awake subscribes later anyway.
    if (!Instance) return;
    Stow::OnDefaultSavePulled.Unsubscribe(Instance, &GameManager::Stow_OnDefaultSavePulled);
    Stow::OnDefaultSavePulled.Subscribe(Instance, &GameManager::Stow_OnDefaultSavePulled);
}

void GameManager::SetQuality() {
    engine::Application::SetVSyncCount(0);
    engine::Application::SetTargetFrameRate(60);
}

void GameManager::Stow_OnDefaultSavePulled() {
    SetQuality();
    LevelController* controller = LevelController::Instance;
    if (!controller) return;
    const bool bonus = controller->InvokeBonusLevel(0);
    controller->OnPreapareLevel();
    // After the start, so the start event still sees the previous flag.
    controller->SetIsBonusLevel(bonus);
}
