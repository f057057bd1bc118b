// HyperCasualButton: the game's button. It squashes to scale.x while pressed,
// springs up to scale.y and back to its initial scale when clicked, greys its
// images and labels out while it cannot be used, and can wiggle its icon every
// two seconds to draw the eye.
//
// Press, release and colour tweens carry the button as their id, the icon's
// tweens carry iconRect; a new animation kills the running ones of its id
// without completing them. Scales are absolute, not relative to the initial
// one. A button made non-interactive while held or while springing back
// settles at its initial scale, since its release animation is gone.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/BaseButton.h"

namespace engine {
class Sequence;
}

class HyperCasualButton : public BaseButton {
    ENGINE_COMPONENT(HyperCasualButton)

public:
    // The part that scales on press and release; may be absent.
    engine::Ref<engine::RectTransform> baseRect;
    // x: the scale while pressed; y: the overshoot on release.
    engine::Vec2 scale{0.8f, 1.2f};
    // The first also carries the button's main sprite.
    std::vector<engine::Ref<engine::Image>> images;
    std::vector<engine::Ref<engine::Text>> texts;
    engine::Color inactiveColor{0.5f, 0.5f, 0.5f, 1};
    bool shakeIcon = false;
    engine::Ref<engine::RectTransform> iconRect;
    // Wiggle amplitude about z, in degrees.
    float shakePower = 10;
    engine::Ref<engine::RectTransform> indicator;

    template <class V>
    void Reflect(V& v) {
        BaseButton::Reflect(v);
        v("baseRect", baseRect);
        v("scale", scale);
        v("images", images);
        v("texts", texts);
        v("inactiveColor", inactiveColor);
        v("shakeIcon", shakeIcon);
        v("iconRect", iconRect);
        v("shakePower", shakePower);
        v("indicator", indicator);
    }

    void PlayIconShake();
    // Eases the icon upright in 0.2 s.
    void StopIconShake();
    // Freezes the icon at its current angle.
    void StopIconShakeNow();
    // PlayIconShake, then interactive.
    void Activate();
    // StopIconShake, then non-interactive.
    void Deactivate();
    void ShowIndicator();
    void HideIndicator();

    // The sprite of images[0] (empty when there is no image).
    std::string FirstSprite() const;
    void SetFirstSprite(const std::string& sprite);
    // images[0]'s colour at creation.
    engine::Color Color() const;

    engine::Vec3 InitialScale() const { return initialScale; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void Down() override;
    void Up() override;
    void FailedUp() override;
    void ToInteractive() override;
    void ToNonInteractive() override;

private:
    void KillTweens();
    // Joins a tween of every image and label to its initial colour at the
    // start of the last tween of the sequence.
    void JoinInitialColors(engine::Sequence& sequence, float duration);
    void TweenColors(engine::Color to, float duration, bool initial);
    // The colour change's length: none while the button is just appearing
    // (a screen opening, the level being built), so it never flashes the
    // wrong colour on its first frames.
    float ColorTime() const;

    engine::Vec3 initialScale{1};
    double enabledAt_ = -1;  // unscaled game time of the last OnEnable
    engine::Quat initialIconRotation{1, 0, 0, 0};
    std::vector<engine::Color> initialColorsImages;
    std::vector<engine::Color> initialColorsTexts;
};
