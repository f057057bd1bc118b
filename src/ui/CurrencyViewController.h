// CurrencyViewController: the wallet view. It writes the gold and gems
// amounts into every label that shows them, and animates a label by counting
// from the number it shows to a new one over scaled game time.
//
// At most one count runs per label (keyed by the label's instance id); a new
// count on a label stops the old one where it was and starts from the number
// shown then. The in-between values are interpolated in single precision,
// as a player cannot read them anyway, but a count always ends on the exact
// 64-bit amount. A label that is inactive, or becomes inactive, or shows no
// number to count from, shows the amount at once; so do the labels still
// counting when the view itself is switched off.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"

class CurrencyViewController : public engine::Component {
    ENGINE_COMPONENT(CurrencyViewController)

public:
    static CurrencyViewController* Instance;

    std::vector<engine::Ref<engine::Text>> goldAmountTexts;
    std::vector<engine::Ref<engine::Text>> gemsAmountTexts;
    // Duration of a counting animation, in seconds.
    float textAnimationTime = 1;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("goldAmountTexts", goldAmountTexts);
        v("gemsAmountTexts", gemsAmountTexts);
        v("textAnimationTime", textAnimationTime);
    }

    float TextAnimationTime() const { return textAnimationTime; }

    void UpdateCurrencyAmount(std::uint64_t value);
    void UpdateCurrencyAmountAnimated(std::uint64_t value);
    void UpdateCurrencyAmountAnimated(std::uint64_t value, float duration);
    void UpdateGemsAmount(std::uint64_t value);
    void UpdateGemsAmountAnimated(std::uint64_t value);
    void UpdateGemsAmountAnimated(std::uint64_t value, float duration);
    // Counts `text` from the number it shows to `value` over `duration` seconds.
    void StartTextAnimation(engine::Text& text, std::uint64_t value, float duration);
    // A short pulse of a coin icon; ignored while the last pulse plays.
    void AnimateCoinIcon(engine::Transform& icon);

    // A counting routine runs on this label.
    bool IsCounting(const engine::Text& text) const {
        return textAnimations.contains(text.GetInstanceID());
    }

    // A label's number: plain decimal digits, a leading plus sign accepted.
    static std::optional<std::uint64_t> ParseAmount(std::string_view text);
    // The shown value between start and end at t in [0, 1], in single
    // precision with halves to even; exactly `end` at t = 1.
    static std::uint64_t CountValue(std::uint64_t start, std::uint64_t end, float t);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Wallet_OnGoldShown(std::uint64_t amount, bool animated);
    void Wallet_OnGemsShown(std::uint64_t amount, bool animated);

    void StopTextAnimation(engine::InstanceId id);
    void ShowAll(const std::vector<engine::Ref<engine::Text>>& labels, std::uint64_t value);
    void AnimateAll(const std::vector<engine::Ref<engine::Text>>& labels, std::uint64_t value,
                    float duration);
    engine::Routine TextAnimation(engine::Ref<engine::Text> text, std::uint64_t value,
                                  float duration, engine::InstanceId id);

    engine::Tween continueMenuCoinIcon;
    struct Count {
        engine::RoutineHandle routine;
        engine::Ref<engine::Text> label;
        std::uint64_t target = 0;
    };
    std::map<engine::InstanceId, Count> textAnimations;
};
