/*
 * Decides for each payout whether to spawn a new text or to add the amount to the last gold text.
 * The decision rests on the place, colour and time of the latest payout, so a chain is measured
 * from its newest link, not its first.
 */
#include "effects/ScoreTextSpawner.h"

#include <charconv>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

ScoreTextSpawner* ScoreTextSpawner::Instance = nullptr;

void ScoreTextSpawner::Awake() {
    Instance = this;
}

void ScoreTextSpawner::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

namespace {

// The amount of a "$N" text; none for any other text.
std::optional<std::uint64_t> GoldAmount(const std::string& value) {
    // Needs the sign and something after it. "$" alone, "$5k" and a number too large for 64 bits
    // all give none, and such texts are shown as they are.
    if (value.size() < 2 || value[0] != '$') return std::nullopt;
    std::uint64_t amount = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data() + 1, end, amount);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return amount;
}

}  // namespace

void ScoreTextSpawner::ShowText(engine::Vec3 worldPosition, engine::Color color,
                                const std::string& value) {
    if (!scoreTextPrefab) {
        engine::Log::Error("ui", "ScoreTextSpawner: no score text template");
        return;
    }
    const ScoreText& prefab = *scoreTextPrefab;
    const double now = engine::Time::timeAsDouble();
    const std::optional<std::uint64_t> amount = GoldAmount(value);
    ScoreText* floating = last_.Get();
    // The time test is strict: with an animTime of 0.5, a payout 0.3 s later joins and one 0.5 s
    // later does not.
    const bool joins = amount && floating && !static_cast<engine::Object*>(floating)->IsDestroyed() &&
                       now - lastShownAt_ < floating->animTime && color == lastColor_ &&
                       glm::length(worldPosition - lastAt_) <= mergeDistance;
    const engine::Vec3 at = worldPosition + engine::Vec3(0, lift, 0);
    if (joins) {
        lastAmount_ += *amount;
        // The interrupted run has already changed the scale, so the text goes back to the
        // template's size before it plays again.
        floating->transform().SetLocalScale(prefab.transform().localScale());
        floating->SetTextAndPlay(at, color, "$" + std::to_string(lastAmount_));
    } else {
        ScoreText& copy = scene().Instantiate(prefab, at, prefab.transform().rotation());
        copy.transform().SetRotation(engine::Quat(1, 0, 0, 0));
        copy.SetTextAndPlay(at, color, value);
        floating = &copy;
        lastAmount_ = amount.value_or(0);
    }
    // A text that is not gold breaks the chain: "$7", a word, then "$7" gives three texts.
    last_ = amount ? floating : nullptr;
    lastAt_ = worldPosition;
    lastColor_ = color;
    lastShownAt_ = now;
}
