/*
 * Runs the win screen from filling its labels to handing over to the next level. SignEvents ties
 * each button to its own handler; a press goes from there to the shared OnFinishButtonClick, which
 * waits and then calls OnClose. Game state is reached through ScreenLinks, looked up afresh in
 * each method, and missing links or widgets are skipped.
 */
#include "ui/CompletedWindow.h"

#include "effects/SoundController.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "ui/CurrencyViewController.h"
#include "ui/ScreenLinks.h"
#include "ui/UI.h"

CompletedWindow* CompletedWindow::Instance = nullptr;

namespace {

// Takes a Component so that buttons and the RectTransform group can share it.
void SetShown(engine::Component* c, bool on) {
    if (c) c->gameObject().SetActive(on);
}
void ActivateButton(const engine::Ref<HyperCasualButton>& b) {
    if (b) b->Activate();
}
void DeactivateButton(const engine::Ref<HyperCasualButton>& b) {
    if (b) b->Deactivate();
}

}  // namespace

void CompletedWindow::Awake() {
    // Set before the base Awake, so code running there can already find the window.
    Instance = this;
    UIWindow::Awake();
}

void CompletedWindow::OnDestroy() {
    UIWindow::OnDestroy();
    // A window created later may have taken over Instance; destroying the older one must not clear
    // it.
    if (Instance == this) Instance = nullptr;
}

void CompletedWindow::UpdateInfo() {
    ScreenLinks* links = ScreenLinks::Require("CompletedWindow");
    if (!links) return;
    if (levelText)
        levelText->text = links->IsBonusLevel()
                              ? std::string("BONUS LEVEL")
                              : engine::Format("LEVEL {0}", links->CurrentLevel());
    if (rewardText) rewardText->text = engine::Format("+{0}", links->LevelReward());
}

void CompletedWindow::CalculateType() {
    SetClaim();
}

// Sets all five parts on each call, so nothing from the previous layout stays visible.
void CompletedWindow::SetLayout(bool reward, bool claim, bool multi, bool noAds, bool next) {
    SetShown(rewardGroup.Get(), reward);
    SetShown(claimButton.Get(), claim);
    SetShown(multiRewardButton.Get(), multi);
    SetShown(noAdsButton.Get(), noAds);
    SetShown(nextButton.Get(), next);
}

void CompletedWindow::SetClaim() {
    SetLayout(true, true, false, false, false);
}
void CompletedWindow::SetMultiReward() {
    SetLayout(true, false, true, false, true);
}
void CompletedWindow::SetNoAds() {
    SetLayout(true, false, false, true, true);
}

// Must run after SignEvents: RemoveAll drops the reward-granting OnNextButtonClick, and a later
// SignEvents would add it back beside OnClose. A press then closes at once, without the delay of
// OnFinishButtonClick.
void CompletedWindow::SetShop() {
    SetLayout(false, false, false, false, true);
    if (!nextButton) return;
    nextButton->Activate();
    nextButton->OnClickUp().RemoveAll();
    nextButton->OnClickUp().Subscribe(this, &CompletedWindow::OnClose);
}

void CompletedWindow::Open() {
    if (UI::Instance) UI::Instance->ShowDimmer();
    // The last opening may have ended with all four buttons deactivated by OnFinishButtonClick, so
    // each opening turns them on again.
    ActivateButton(claimButton);
    ActivateButton(multiRewardButton);
    ActivateButton(noAdsButton);
    ActivateButton(nextButton);
    ScreenLinks* links = ScreenLinks::Require("CompletedWindow");
    if (multiRewardButtonMultiplier && links)
        multiRewardButtonMultiplier->text =
            engine::Format("Claim x{0}", links->AdRewardMultiplier());
}

void CompletedWindow::CloseAnimated() {
    UIWindow::CloseAnimated();
}

void CompletedWindow::SignEvents() {
    // Removing first keeps a window opened twice from answering twice.
    if (claimButton) {
        claimButton->OnClickUp().Unsubscribe(this, &CompletedWindow::OnClaimButtonClick);
        claimButton->OnClickUp().Subscribe(this, &CompletedWindow::OnClaimButtonClick);
    }
    if (nextButton) {
        nextButton->OnClickUp().Unsubscribe(this, &CompletedWindow::OnNextButtonClick);
        nextButton->OnClickUp().Subscribe(this, &CompletedWindow::OnNextButtonClick);
    }
    if (multiRewardButton) {
        multiRewardButton->OnClickUp().Unsubscribe(this,
                                                   &CompletedWindow::OnMultiRewardButtonClick);
        multiRewardButton->OnClickUp().Subscribe(this, &CompletedWindow::OnMultiRewardButtonClick);
    }
    if (noAdsButton) {
        noAdsButton->OnClickUp().Unsubscribe(this, &CompletedWindow::OnNoAdsButtonClick);
        noAdsButton->OnClickUp().Subscribe(this, &CompletedWindow::OnNoAdsButtonClick);
    }
}

// RemoveAll also takes off the OnClose handler that SetShop adds, which the Unsubscribe calls in
// SignEvents would leave in place.
void CompletedWindow::RemoveEvents() {
    if (claimButton) claimButton->OnClickUp().RemoveAll();
    if (nextButton) nextButton->OnClickUp().RemoveAll();
    if (multiRewardButton) multiRewardButton->OnClickUp().RemoveAll();
    if (noAdsButton) noAdsButton->OnClickUp().RemoveAll();
}

void CompletedWindow::OnClaimButtonClick() {
    // The reward is granted at the press, before the wait, so it does not depend on the delayed
    // OnClose being reached.
    if (ScreenLinks* links = ScreenLinks::Require("CompletedWindow")) links->AddLevelReward(1);
    OnFinishButtonClick();
    if (claimButton)
        claimButton->OnClickUp().Unsubscribe(this, &CompletedWindow::OnClaimButtonClick);
}

// In the multi-reward layout this button stands beside the multiplied one, and pressing it takes
// the plain reward, multiplier 1.
void CompletedWindow::OnNextButtonClick() {
    if (ScreenLinks* links = ScreenLinks::Require("CompletedWindow")) links->AddLevelReward(1);
    OnFinishButtonClick();
    if (nextButton) nextButton->OnClickUp().Unsubscribe(this, &CompletedWindow::OnNextButtonClick);
}

void CompletedWindow::OnMultiRewardButtonClick() {
    if (ScreenLinks* links = ScreenLinks::Require("CompletedWindow")) links->AddLevelWithAdReward();
    OnFinishButtonClick();
    if (multiRewardButton)
        multiRewardButton->OnClickUp().Unsubscribe(this,
                                                   &CompletedWindow::OnMultiRewardButtonClick);
}

void CompletedWindow::OnNoAdsButtonClick() {
    engine::Log::Info("ui", "No ads purchase.");
    OnFinishButtonClick();
    if (noAdsButton)
        noAdsButton->OnClickUp().Unsubscribe(this, &CompletedWindow::OnNoAdsButtonClick);
}

// Freezes all four buttons before anything else. A handler removes only itself, so without this
// the next button could still grant a second reward during the wait that follows a multi-reward
// press.
void CompletedWindow::OnFinishButtonClick() {
    DeactivateButton(claimButton);
    DeactivateButton(multiRewardButton);
    DeactivateButton(noAdsButton);
    DeactivateButton(nextButton);
    if (SoundController::Instance) SoundController::Instance->RewardClaimed();
    float wait = 1;
    if (CurrencyViewController* view = CurrencyViewController::Instance) {
        // Label text such as "+50" is readable to the count, which runs to 0 in a fixed 1 second.
        // The closing delay follows the view's own time instead: at 1 it is 2 seconds, at 3 it is
        // 4. With no view the delay is 2 seconds.
        if (rewardText) view->StartTextAnimation(*rewardText, 0, 1);
        wait = view->TextAnimationTime();
    }
    engine::Tween::Sequence()
        .AppendInterval(wait + 1)
        .AppendCallback([this] { OnClose(); })
        .SetTarget(*this);
}

// The chest is asked first, because a true answer must leave the window, the dimmer and the level
// as they are. Otherwise the window starts closing before ResetLevel is called. Without links it
// still closes, but the level is not reset.
void CompletedWindow::OnClose() {
    ScreenLinks* links = ScreenLinks::Require("CompletedWindow");
    if (links && links->InvokeChestSpawn()) return;
    CloseAnimated();
    if (UI::Instance) UI::Instance->HideDimmer();
    if (links) links->ResetLevel();
}
