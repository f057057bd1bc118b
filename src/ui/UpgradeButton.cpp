/*
 * Keeps one button in step with its upgrade and the player's gold. SetData binds the two and makes
 * Buy the click listener; Buy levels up, charges and refreshes the price text and the lock.
 * Between purchases, gold changes arrive through the sink from ScreenLinks and re-evaluate only
 * the lock. The upgrade is not owned, so it must stay alive while it is bound.
 */
#include "ui/UpgradeButton.h"

#include "effects/SoundController.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "ui/ScreenLinks.h"

void UpgradeButton::SetData(MergeQueueData::Upgrade* upgrade, std::function<void()> action) {
    currentUpgrade = upgrade;
    UpdateData();
    onClick = std::move(action);
    UpdateInteractivity();
    // A second binding would otherwise add another Buy, and one click would pay twice.
    OnClickUp().RemoveAll();
    OnClickUp().Subscribe(this, &UpgradeButton::Buy);
}

void UpgradeButton::Buy() {
    ScreenLinks* links = ScreenLinks::Require("UpgradeButton");
    if (!currentUpgrade || !links) return;
    const std::uint64_t price = currentUpgrade->Price();
    // Exact gold is enough: at a price of 50, 50 buys and 49 is refused.
    if (currentUpgrade->IsLastLevel() || links->GoldAmount() < price) {
        engine::Log::Warning("ui", "{0}: the upgrade cannot be bought now", gameObject().name);
        RefusedDown();
        UpdateInteractivity();
        return;
    }
    // Levelling up comes before the charge, so a gold change raised by ReduceGold is already
    // judged against the next level's price.
    if (onClick) onClick();
    links->ReduceGold(price);
    if (SoundController::Instance) SoundController::Instance->UpgradeBought();
    UpdateData();
    UpdateInteractivity();
}

void UpgradeButton::RefusedDown() {
    if (SoundController::Instance) SoundController::Instance->UpgradeRefused();
}

void UpgradeButton::UpdateData() {
    if (!priceText || !currentUpgrade) return;
    priceText->text = currentUpgrade->IsLastLevel()
                          ? std::string("MAX")
                          : engine::Format("${0}", currentUpgrade->Price());
}

void UpgradeButton::UpdateInteractivity() {
    ScreenLinks* links = ScreenLinks::Current();
    // The null tests come first because the later operands dereference both pointers.
    const bool locked = !currentUpgrade || !links ||
                        links->GoldAmount() < currentUpgrade->Price() ||
                        currentUpgrade->IsLastLevel();
    if (locked)
        Deactivate();
    else
        Activate();
}

void UpgradeButton::OnEnable() {
    ScreenLinks* links = ScreenLinks::Current();
    if (engine::Sink<>* gold = links ? links->OnGoldChanged() : nullptr) {
        gold->Unsubscribe(this, &UpgradeButton::UpdateInteractivity);
        gold->Subscribe(this, &UpgradeButton::UpdateInteractivity);
    }
    UpdateInteractivity();
}

void UpgradeButton::OnDisable() {
    // Asked again rather than kept: the wallet may be gone by now.
    ScreenLinks* links = ScreenLinks::Current();
    if (engine::Sink<>* gold = links ? links->OnGoldChanged() : nullptr)
        gold->Unsubscribe(this, &UpgradeButton::UpdateInteractivity);
}
