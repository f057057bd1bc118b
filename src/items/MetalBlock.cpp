#include "items/MetalBlock.h"

#include "effects/SoundController.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace {
constexpr std::string_view kEmission = "_EmissionColor";

}  // namespace

void MetalBlock::Popup() {
    const engine::TweenId id = PopupId();
    if (engine::Tween::IsTweening(id)) return;
    engine::Tween::Kill(id);
    if (SoundController::Instance) SoundController::Instance->MetalClanked();
    engine::Transform& t = PopupTransform();
    auto* body = dynamic_cast<engine::MeshRenderer*>(model.Get());
    const float side = engine::Random::Value() > 0.5f ? -10.0f : 10.0f;
    // Back to the shared material the model was drawn with; the flash
    // material stays this block's, for the next touch.
    auto restore = [this] {
        auto* renderer = dynamic_cast<engine::MeshRenderer*>(model.Get());
        if (renderer && flash_ && initialMaterial == &renderer->sharedMaterial()) renderer->SetMaterial(nullptr);
    };
    engine::Tween::Sequence()
        .Append(engine::Tween::PunchRotation(t, engine::Vec3(0, 0, side), 0.5f, 10, 1))
        .Append(engine::Tween::Rotate(t, initialRotation, 0.1f))
        .SetId(id)
        .OnComplete(restore);

    // One material for every flash: a copy of the shared one, made on the
    // first popup and put on the model for each; a model that already draws
    // its own instance flashes that one.
    if (!flashMaterial_ && body) {
        if (body->HasMaterialInstance()) {
            flashMaterial_ = &body->material();
        } else {
            flash_ = std::make_shared<engine::Material>(body->sharedMaterial());
            flash_->name = body->sharedMaterial().name + " (Instance)";
            flashMaterial_ = flash_.get();
        }
    }
    if (body && flash_) body->SetMaterial(flash_);
    engine::Material* flash = flashMaterial_;
    if (!flash) return;
    const engine::Color back = initialMaterial ? initialMaterial->GetColor(kEmission) : engine::Color(0, 0, 0, 0);
    auto get = [flash, keep = flash_] { return flash->GetColor(kEmission); };
    auto set = [flash, keep = flash_](engine::Color c) { flash->SetColor(kEmission, c); };
    engine::Tween::Sequence()
        .Append(engine::Tween::To<engine::Color>(t, get, set, engine::Color(1, 0, 0, 1), 0.1f))
        .Append(engine::Tween::To<engine::Color>(t, get, set, back, 0.1f))
        .SetId(id)
        .OnComplete(restore);
}
