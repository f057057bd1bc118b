#include "flow/GameManager.h"

#include "engine/core/Application.h"
#include "flow/LevelController.h"
#include "save/Stow.h"

using Brindlex::StowVault::Stow;

void GameManager::Awake() {
    Instance = this;
    // Behind every other save handler, whichever woke first: the level
    // controller, the generator, the wallet and the themes have read their
    // values when the first level is prepared.
    Stow::OnDefaultSavePulled.SubscribeLast(this, &GameManager::Stow_OnDefaultSavePulled);
}

void GameManager::OnDestroy() {
    // A later manager may have taken the slot in its own Awake; it must keep it.
    if (Instance == this) Instance = nullptr;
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
