/*
 * Sets up the root of the interface: Awake publishes the singleton, installs the screen hooks,
 * hides the dimmer and applies the banner layout, and OnDestroy undoes the first two. ShowDimmer
 * and HideDimmer run their fades under the same tween id, so each can cancel the other's.
 */
#include "ui/UI.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiTweens.h"
#include "ui/ScreenHooks.h"

UI* UI::Instance = nullptr;

namespace {
constexpr float kDimmerFade = 0.2f;
}

void UI::Awake() {
    Instance = this;
    ScreenHooks::Install();
    // Has to be read before the alpha is zeroed below, because ShowDimmer fades up to this value.
    initialDimmerAlpha = backgroundDimmer ? backgroundDimmer->color.a : 0.0f;
    // Hidden at once, not faded: nothing is dimmed when the game appears.
    if (useDimmer && backgroundDimmer) {
        backgroundDimmer->color.a = 0;
        backgroundDimmer->gameObject().SetActive(false);
    }
    if (showBannerOnStart)
        ShowBannerPlace();
    else
        HideBannerPlace();
}

void UI::OnDestroy() {
    // A UI that is no longer the Instance must not remove hooks that now serve another one.
    if (Instance != this) return;
    Instance = nullptr;
    ScreenHooks::Remove();
}

bool UI::IsDimmed() const {
    return backgroundDimmer && backgroundDimmer->color.a > 0;
}

void UI::ShowDimmer() {
    if (!useDimmer || !backgroundDimmer) return;
    engine::Image& dimmer = *backgroundDimmer;
    engine::Tween::Kill(engine::TweenId(dimmer));
    engine::Tween::KillTarget(dimmer);
    dimmer.gameObject().SetActive(true);
    // Each show starts fully transparent, even when it cuts off a hide that was only halfway
    // through.
    dimmer.color.a = 0;
    engine::ui::DoFade(dimmer, initialDimmerAlpha, kDimmerFade).SetId(engine::TweenId(dimmer));
}

void UI::HideDimmer() {
    if (!useDimmer || !backgroundDimmer) return;
    engine::Image& dimmer = *backgroundDimmer;
    engine::Tween::Kill(engine::TweenId(dimmer));
    engine::Tween::KillTarget(dimmer);
    // The completion runs after the fade, when the image may already be destroyed, so it holds a
    // Ref and tests it.
    engine::Ref<engine::Image> ref(dimmer);
    engine::ui::DoFade(dimmer, 0, kDimmerFade).SetId(engine::TweenId(dimmer)).OnComplete([ref] {
        if (ref) ref->gameObject().SetActive(false);
    });
}

void UI::ShowBannerPlace() {
    if (content) {
        // Only the lower edge moves: with the default offset of 150 the content ends 150 units
        // above its bottom anchor, and its x offsets are kept.
        content->SetOffsetMin({content->offsetMin().x, bannerOffset});
        content->SetOffsetMax({content->offsetMax().x, 0});
    }
    if (banner) banner->gameObject().SetActive(true);
}

void UI::HideBannerPlace() {
    if (content) {
        content->SetOffsetMin({content->offsetMin().x, 0});
        content->SetOffsetMax({content->offsetMax().x, 0});
    }
    if (banner) banner->gameObject().SetActive(false);
}
