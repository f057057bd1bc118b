// UpgradeButton: a HUD button bound to one upgrade of the level's merge data
// (starting item level, health or income). It shows the upgrade's price or
// "MAX", is interactive only while the player can pay, and on a click levels
// the upgrade up and takes the gold.
//
// The gold taken is the price shown on the button when it was pressed (read
// before the level-up), and a click the wallet cannot pay is refused. While
// enabled the button follows the wallet's gold and re-evaluates itself on
// every change, and once more when it is enabled, since gold may have changed
// while it was hidden.
#pragma once

#include <functional>

#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "grid/MergeQueueData.h"
#include "ui/HyperCasualButton.h"

class UpgradeButton : public HyperCasualButton {
    ENGINE_COMPONENT(UpgradeButton)

public:
    engine::Ref<engine::Text> priceText;

    template <class V>
    void Reflect(V& v) {
        HyperCasualButton::Reflect(v);
        v("priceText", priceText);
    }

    // Binds the button; replaces every click listener it had.
    void SetData(MergeQueueData::Upgrade* upgrade, std::function<void()> onClick);
    MergeQueueData::Upgrade* CurrentUpgrade() const { return currentUpgrade; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    // A press on a locked upgrade (too little gold, or the last level) is a "no".
    void RefusedDown() override;

private:
    void UpdateInteractivity();
    void UpdateData();
    void Buy();

    MergeQueueData::Upgrade* currentUpgrade = nullptr;
    std::function<void()> onClick;
};
