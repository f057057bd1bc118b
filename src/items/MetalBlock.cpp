#include "items/MetalBlock.h"

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace {
constexpr std::string_view kEmission = "_EmissionColor";

// Draws the renderer with `material`: its shared one drops the instance, any
// other is one the scene's catalog or this block keeps alive.
void PutOn(engine::MeshRenderer* renderer, engine::Material* material) {
    if (!renderer || !material) return;
    if (material == &renderer->sharedMaterial())
        renderer->SetMaterial(nullptr);
    else
        renderer->SetMaterial(std::shared_ptr<engine::Material>(std::shared_ptr<engine::Material>(), material));
}
}  // namespace

void MetalBlock::Popup() {
    const engine::TweenId id = PopupId();
    if (engine::Tween::IsTweening(id)) return;
    engine::Tween::Kill(id);
    engine::Transform& t = PopupTransform();
    auto* body = dynamic_cast<engine::MeshRenderer*>(model.Get());
    const float side = engine::Random::Value() > 0.5f ? -10.0f : 10.0f;
    auto restore = [this] { PutOn(dynamic_cast<engine::MeshRenderer*>(model.Get()), initialMaterial); };
    engine::Tween::Sequence()
        .Append(engine::Tween::PunchRotation(t, engine::Vec3(0, 0, side), 0.5f, 10, 1))
        .Append(engine::Tween::Rotate(t, initialRotation, 0.1f))
        .SetId(id)
        .OnComplete(restore);

    // One instance for every flash: made on the first popup, put back on the
    // model for each later one.
    if (!flashMaterial_) {
        flashMaterial_ = body ? &body->material() : nullptr;
    } else {
        PutOn(body, flashMaterial_);
    }
    engine::Material* flash = flashMaterial_;
    if (!flash) return;
    const engine::Color back = initialMaterial ? initialMaterial->GetColor(kEmission) : engine::Color(0, 0, 0, 0);
    auto get = [flash] { return flash->GetColor(kEmission); };
    auto set = [flash](engine::Color c) { flash->SetColor(kEmission, c); };
    engine::Tween::Sequence()
        .Append(engine::Tween::To<engine::Color>(t, get, set, engine::Color(1, 0, 0, 1), 0.1f))
        .Append(engine::Tween::To<engine::Color>(t, get, set, back, 0.1f))
        .SetId(id)
        .OnComplete(restore);
}
