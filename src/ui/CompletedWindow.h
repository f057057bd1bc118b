// CompletedWindow: shown when a level is won: the level title, the reward,
// and the buttons that take the reward and move on.
//
// One press of a reward button grants the reward, freezes every button,
// counts the reward label down to 0 while the gems counters count up, and
// TextAnimationTime + 1 s later closes the window and moves on to the next
// level — unless a chest window takes over, in which case the window stays
// open with its buttons frozen. Each click handler removes itself, so one
// opening answers one click per button.
#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/HyperCasualButton.h"
#include "ui/UIWindow.h"

class CompletedWindow : public UIWindow {
    ENGINE_COMPONENT(CompletedWindow)

public:
    static CompletedWindow* Instance;

    engine::Ref<HyperCasualButton> claimButton;
    engine::Ref<HyperCasualButton> multiRewardButton;
    // The label on the multi-reward button.
    engine::Ref<engine::Text> multiRewardButtonMultiplier;
    engine::Ref<HyperCasualButton> noAdsButton;
    engine::Ref<HyperCasualButton> nextButton;
    // Holds the reward display.
    engine::Ref<engine::RectTransform> rewardGroup;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> rewardText;

    template <class V>
    void Reflect(V& v) {
        UIWindow::Reflect(v);
        v("claimButton", claimButton);
        v("multiRewardButton", multiRewardButton);
        v("multiRewardButtonMultiplier", multiRewardButtonMultiplier);
        v("noAdsButton", noAdsButton);
        v("nextButton", nextButton);
        v("rewardGroup", rewardGroup);
        v("levelText", levelText);
        v("rewardText", rewardText);
    }

    // The level title and the reward label, before the window opens.
    void UpdateInfo();
    // Picks the layout: always the claim layout.
    void CalculateType();
    void SetClaim();
    void SetMultiReward();
    void SetNoAds();
    // Only the next button, which closes the window with no reward.
    void SetShop();

    void CloseAnimated() override;

protected:
    void Awake() override;
    void OnDestroy() override;
    void Open() override;
    void SignEvents() override;
    void RemoveEvents() override;

private:
    void OnClaimButtonClick();
    void OnNextButtonClick();
    void OnMultiRewardButtonClick();
    void OnNoAdsButtonClick();
    void OnFinishButtonClick();
    void OnClose();
    void SetLayout(bool reward, bool claim, bool multi, bool noAds, bool next);
};
