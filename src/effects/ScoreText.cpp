/*
 * Plays one short tween sequence that ends by destroying the object it runs on. SetTextAndPlay
 * fills the label and hands over to PlayLocal, which activates the object, hangs it under the
 * camera and starts the motion, while Update keeps it turned to the camera.
 */
#include "effects/ScoreText.h"

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"

namespace {

engine::Transform* CameraTransform() {
    CameraController* controller = CameraController::Instance;
    CameraAgent* agent = controller ? controller->Camera() : nullptr;
    return agent ? &agent->transform() : nullptr;
}

}  // namespace

void ScoreText::SetTextAndPlay(engine::Vec3 position, engine::Color color,
                               const std::string& value) {
    if (text) {
        text->text = value;
        text->color = color;
    }
    PlayLocal(position);
}

void ScoreText::PlayLocal(engine::Vec3 position) {
    gameObject().SetActive(true);
    engine::Transform& t = transform();
    if (engine::Transform* camera = CameraTransform())
        t.SetParent(camera, false);
    else
        engine::Log::Warning("ui", "ScoreText: no camera to follow; the text floats in the world");
    // Set after the parenting, so the change of parent cannot shift it; the rise below starts from
    // the local height this gives.
    t.SetPosition(position);

    engine::Object& id =
        text ? static_cast<engine::Object&>(*text) : static_cast<engine::Object&>(*this);
    // A text may be played again while it floats. Without this the earlier sequence would complete
    // first and destroy the object in the middle of the new run.
    engine::Tween::Kill(engine::TweenId(id));
    engine::Sequence sequence =
        engine::Tween::Sequence()
            .Append(engine::Tween::LocalMoveY(t, t.localPosition().y + moveUpDistance, animTime))
            .Join(engine::Tween::Scale(t, scale, animTime));
    if (text) {
        WorldSpaceText& label = *text;
        sequence.Join(engine::Tween::To<float>(
            label, [&label] { return label.GetAlpha(); }, [&label](float a) { label.SetAlpha(a); },
            0.0f, animTime));
    }
    // Held as a reference that can be tested, as the object may be gone before the sequence
    // completes.
    engine::Ref<engine::GameObject> self(gameObject());
    sequence.SetId(engine::TweenId(id)).SetTarget(*this).OnComplete([self] {
        if (self) self->scene().Destroy(*self);
    });
}

void ScoreText::Initialize() {
    gameObject().SetActive(false);
}

void ScoreText::Update() {
    engine::Transform* camera = CameraTransform();
    if (!camera) return;
    engine::Vec3 toCamera = camera->position() - transform().position();
    toCamera.x = 0;
    // Less than a millionth of a unit apart in y and z, there is no direction to look along, so
    // the last rotation stays.
    if (glm::dot(toCamera, toCamera) < 1e-12f) return;
    transform().SetRotation(engine::math::LookRotation(toCamera, engine::math::kUp) *
                            engine::math::Euler({0, 180, 0}));
}
