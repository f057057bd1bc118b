/*
 * Shows wallet amounts, fed by the static events of CurrencyController or by direct calls. Plain
 * updates go through ShowAll; animated ones go through AnimateAll and StartTextAnimation to the
 * TextAnimation routine, which rewrites its label once a frame. The textAnimations map ties these
 * together: an entry exists while a count runs, and whatever ends the count must also erase it, or
 * IsCounting would stay true.
 */
#include "ui/CurrencyViewController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "economy/CurrencyController.h"
#include "effects/SoundController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

CurrencyViewController* CurrencyViewController::Instance = nullptr;

void CurrencyViewController::Awake() {
    Instance = this;
}

void CurrencyViewController::OnEnable() {
    CurrencyController::OnGoldShown.Subscribe(this, &CurrencyViewController::Wallet_OnGoldShown);
    CurrencyController::OnGemsShown.Subscribe(this, &CurrencyViewController::Wallet_OnGemsShown);
}

void CurrencyViewController::Wallet_OnGoldShown(std::uint64_t amount, bool animated) {
    if (animated)
        UpdateCurrencyAmountAnimated(amount);
    else
        UpdateCurrencyAmount(amount);
}

void CurrencyViewController::Wallet_OnGemsShown(std::uint64_t amount, bool animated) {
    if (animated)
        UpdateGemsAmountAnimated(amount);
    else
        UpdateGemsAmount(amount);
}

void CurrencyViewController::OnDisable() {
    CurrencyController::OnGoldShown.Unsubscribe(this, &CurrencyViewController::Wallet_OnGoldShown);
    CurrencyController::OnGemsShown.Unsubscribe(this, &CurrencyViewController::Wallet_OnGemsShown);
    // The scene stops our routines now; their labels jump to where they were going.
    for (auto& [id, count] : textAnimations)
        if (count.label) count.label->text = std::to_string(count.target);
    // Stopped routines never reach the erase at their own end, so the entries are dropped here.
    textAnimations.clear();
}

void CurrencyViewController::OnDestroy() {
    if (Instance != this) return;
    Instance = nullptr;
}

// The whole text must be a number: "+250" gives 250, while "", "12k" and "-5" give nothing. An
// amount too large for 64 bits makes from_chars report an error and gives nothing as well.
std::optional<std::uint64_t> CurrencyViewController::ParseAmount(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::uint64_t CurrencyViewController::CountValue(std::uint64_t start, std::uint64_t end, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Returned before any float is involved, since a float holds only 24 significant bits:
    // 16777217 would come out as 16777216.
    if (t >= 1) return end;
    const float a = static_cast<float>(start);
    const float b = static_cast<float>(end);
    // The difference is taken in floats so that it can be negative; unsigned subtraction would
    // wrap when counting down. From 50 to 0 at t = 0.25 this is 50 - 12.5 = 37.5, which rounds to
    // the even 38.
    const float v = std::nearbyint(a + t * (b - a));
    // 2^64 is the first float past the range; values that round up to it show the top.
    constexpr float kTop = 18446744073709551616.0f;
    // Written as a negation so that NaN also lands here; converting NaN or an out-of-range float
    // to an integer is undefined.
    if (!(v > 0)) return 0;
    if (v >= kTop) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

void CurrencyViewController::ShowAll(const std::vector<engine::Ref<engine::Text>>& labels,
                                     std::uint64_t value) {
    for (const auto& label : labels) {
        if (!label) continue;
        // A count left running would overwrite the new value on its next frame.
        StopTextAnimation(label->GetInstanceID());
        label->text = std::to_string(value);
    }
}

void CurrencyViewController::AnimateAll(const std::vector<engine::Ref<engine::Text>>& labels,
                                        std::uint64_t value, float duration) {
    for (const auto& label : labels) {
        if (!label) continue;
        if (label->isActiveAndEnabled()) {
            StartTextAnimation(*label, value, duration);
        } else {
            // An inactive label cannot count, but an older count may still have its entry, so that
            // is ended before the amount is written.
            StopTextAnimation(label->GetInstanceID());
            label->text = std::to_string(value);
        }
    }
}

void CurrencyViewController::UpdateCurrencyAmount(std::uint64_t value) {
    ShowAll(goldAmountTexts, value);
}

void CurrencyViewController::UpdateCurrencyAmountAnimated(std::uint64_t value) {
    AnimateAll(goldAmountTexts, value, textAnimationTime);
}

void CurrencyViewController::UpdateCurrencyAmountAnimated(std::uint64_t value, float duration) {
    AnimateAll(goldAmountTexts, value, duration);
}

void CurrencyViewController::UpdateGemsAmount(std::uint64_t value) {
    ShowAll(gemsAmountTexts, value);
}

void CurrencyViewController::UpdateGemsAmountAnimated(std::uint64_t value) {
    AnimateAll(gemsAmountTexts, value, textAnimationTime);
}

void CurrencyViewController::UpdateGemsAmountAnimated(std::uint64_t value, float duration) {
    AnimateAll(gemsAmountTexts, value, duration);
}

void CurrencyViewController::StartTextAnimation(engine::Text& text, std::uint64_t value,
                                                float duration) {
    const engine::InstanceId id = text.GetInstanceID();
    StopTextAnimation(id);
    if (!isActiveAndEnabled()) {
        // Counting needs this view running; without it the label is simply told.
        text.text = std::to_string(value);
        return;
    }
    // The routine's first step runs inside StartRoutine and may already end
    // it (and forget the entry), so the entry exists before it starts.
    textAnimations[id] = Count{{}, engine::Ref<engine::Text>(text), value};
    engine::RoutineHandle handle =
        StartRoutine(TextAnimation(engine::Ref<engine::Text>(text), value, duration, id));
    // Looked up again because the first step may have erased the entry, for example when the label
    // holds no number. Writing through textAnimations[id] would bring it back with no routine left
    // to remove it.
    if (auto it = textAnimations.find(id); it != textAnimations.end()) it->second.routine = handle;
}

// Leaves the label's text alone, so a following count starts from the number on show. Does nothing
// when no count is running.
void CurrencyViewController::StopTextAnimation(engine::InstanceId id) {
    auto it = textAnimations.find(id);
    if (it == textAnimations.end()) return;
    if (it->second.routine) StopRoutine(it->second.routine);
    textAnimations.erase(it);
}

engine::Routine CurrencyViewController::TextAnimation(engine::Ref<engine::Text> text,
                                                      std::uint64_t value, float duration,
                                                      engine::InstanceId id) {
    const std::optional<std::uint64_t> start = ParseAmount(text->text);
    if (start) {
        float elapsed = 0;
        // With a duration of 1 and frames of 0.25 s the fourth pass reaches t = 1 and shows the
        // target; a fifth, clamped to the same value, takes elapsed past the duration. A duration
        // of 0 shows the target on the first pass.
        while (!(elapsed > duration)) {
            // Checked on every pass, since the label can be destroyed or switched off while the
            // routine waits for the next frame.
            if (!text.IsAlive() || !text->isActiveAndEnabled()) break;
            elapsed += engine::Time::deltaTime();
            const float t = duration > 0 ? elapsed / duration : 1.0f;
            std::string shown = std::to_string(CountValue(*start, value, t));
            // Ticks only when the text changes, so slow counts stay silent on frames that round to
            // the same number.
            if (shown != text->text && SoundController::Instance) SoundController::Instance->RewardTicked();
            text->text = std::move(shown);
            co_await engine::NextFrame{};
        }
    }
    // Unreadable, inactive or done: the label ends on the exact amount.
    if (text) text->text = std::to_string(value);
    // Reached only when the routine ends by itself. One stopped by StopTextAnimation never gets
    // here, so it cannot erase the entry of the count that replaced it.
    textAnimations.erase(id);
}

void CurrencyViewController::AnimateCoinIcon(engine::Transform& icon) {
    if (continueMenuCoinIcon.IsActive() && continueMenuCoinIcon.IsPlaying()) return;
    engine::Tween::KillTarget(icon);
    engine::Tween::Kill(engine::TweenId(icon));
    // A tween killed halfway can leave the icon at some other scale, so the pulse, 0.1 s up to 1.5
    // and 0.2 s back, starts from 1.
    icon.SetLocalScale(engine::Vec3(1));
    continueMenuCoinIcon = engine::Tween::Sequence()
                               .Append(engine::Tween::Scale(icon, 1.5f, 0.1f))
                               .Append(engine::Tween::Scale(icon, 1.0f, 0.2f))
                               .SetId(engine::TweenId(icon))
                               .SetTarget(icon);
}
