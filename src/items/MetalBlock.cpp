#include "items/MetalBlock.h"

#include "effects/SoundController.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "items/RenderLink.h"

namespace {
constexpr std::string_view kEmission = "_EmissionColor";
}

void MetalBlock::Popup() {
    const engine::TweenId id = PopupId();
    if (engine::Tween::IsTweening(id)) return;
    engine::Tween::Kill(id);
    if (SoundController::Instance) SoundController::Instance->MetalClanked();
    engine::Transform& t = PopupTransform();
    engine::Component* body = model.Get();
    const float side = engine::Random::Value() > 0.5f ? -10.0f : 10.0f;
    auto restore = [this] { RenderLink::SetMaterial(model.Get(), initialMaterial); };
    engine::Tween::Sequence()
        .Append(engine::Tween::PunchRotation(t, engine::Vec3(0, 0, side), 0.5f, 10, 1))
        .Append(engine::Tween::Rotate(t, initialRotation, 0.1f))
        .SetId(id)
        .OnComplete(restore);

    // One instance for every flash: made on the first popup, put back on the
    // model for each later one.
    if (!flashMaterial_) {
        flashMaterial_ = RenderLink::InstanceMaterial(body);
    } else {
        RenderLink::SetMaterial(body, flashMaterial_);
    }
    engine::Material* flash = flashMaterial_;
    if (!flash) return;
    const engine::Color back = RenderLink::GetColor(initialMaterial, kEmission);
    auto get = [flash] { return RenderLink::GetColor(flash, kEmission); };
    auto set = [flash](engine::Color c) { RenderLink::SetColor(flash, kEmission, c); };
    engine::Tween::Sequence()
        .Append(engine::Tween::To<engine::Color>(t, get, set, engine::Color(1, 0, 0, 1), 0.1f))
        .Append(engine::Tween::To<engine::Color>(t, get, set, back, 0.1f))
        .SetId(id)
        .OnComplete(restore);
}
