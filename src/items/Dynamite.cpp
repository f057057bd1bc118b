/*
 * Blows the obstacle up on touch: the sound and explosion start at once while the model shrinks to
 * nothing in 0.1 s, and only then is Destroy called. The shared tween id marks a blow-up in
 * progress.
 */
#include "items/Dynamite.h"

#include "effects/ParticlesController.h"
#include "effects/SoundController.h"
#include "effects/VisualEffect.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

void Dynamite::Popup() {
    const engine::TweenId id = PopupId();
    // A touch during the blow-up (or after it, before the object goes) is refused.
    if (engine::Tween::IsTweening(id) || gameObject().IsDestroyed()) return;
    engine::Tween::Kill(id);
    engine::Tween::Sequence()
        .Append(engine::Tween::Scale(PopupTransform(), 0.0f, 0.1f))
        .SetId(id)
        .OnComplete([this] { Destroy(); });
    if (SoundController::Instance) SoundController::Instance->DynamiteBlasted();
    if (ParticlesController::Instance) {
        // Shifted 0.3 along negative z, so dynamite at z 0 explodes at z -0.3.
        if (VisualEffect* explosion = ParticlesController::Instance->ExplosionPs())
            explosion->Play(transform().position() + engine::Vec3(0, 0, -1) * 0.3f);
    }
}
