#include "flow/FinishRunner.h"

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelsGenerator.h"
#include "items/Item.h"

using engine::Vec3;

void FinishRunner::OnEnable() {
    Item::OnFinish.Subscribe(this, &FinishRunner::Item_OnFinish);
    // The session controller comes before this object in the scene.
    if (LevelController* session = LevelController::Instance) {
        sessionEvents_ +=
            session->OnLevelStart().Connect(this, &FinishRunner::LevelController_OnLevelStart);
        sessionEvents_ += session->OnLevelComplete().Connect(
            this, &FinishRunner::LevelController_OnLevelComplete);
    }
}

void FinishRunner::OnDisable() {
    running_ = false;
    wait_ = -1;
    Item::OnFinish.Unsubscribe(this, &FinishRunner::Item_OnFinish);
    sessionEvents_.Clear();
}

void FinishRunner::Start() {
    // The first level may have started before this Start.
    if (LevelController* session = LevelController::Instance)
        if (session->IsOnLevel()) PlaceAtSpawn();
}

void FinishRunner::PlaceAtSpawn() {
    running_ = false;
    wait_ = -1;
    if (engine::GameObject* r = ribbon.Get()) r->SetActive(true);
    Level* level = LevelsGenerator::Live();
    engine::Transform* spawn = level ? level->SpawnPoint() : nullptr;
    // A jump, not a move: with the colliders off the tape cannot sweep
    // through the runner on its way to the new level's spawn point.
    std::vector<engine::Collider*> colliders;
    for (engine::Collider* c : gameObject().GetComponentsInChildren<engine::Collider>())
        if (c->enabled()) colliders.push_back(c);
    for (engine::Collider* c : colliders) c->SetEnabled(false);
    if (spawn) transform().SetPositionAndRotation(spawn->position(), spawn->rotation());
    if (Character* c = runner.Get()) c->Reset();
    for (engine::Collider* c : colliders) c->SetEnabled(true);
}

void FinishRunner::Cheer() {
    if (running_ || wait_ >= 0) return;
    wait_ = reactionDelay;
}

void FinishRunner::Item_OnFinish(Item&) {
    Cheer();
}
void FinishRunner::LevelController_OnLevelStart() {
    PlaceAtSpawn();
}
void FinishRunner::LevelController_OnLevelComplete() {
    if (engine::GameObject* r = ribbon.Get()) r->SetActive(false);
}

void FinishRunner::Update() {
    Character* c = runner.Get();
    engine::Transform* stop = stopPoint.Get();
    if (!c || !stop) return;
    if (wait_ >= 0) {
        wait_ -= engine::Time::deltaTime();
        if (wait_ >= 0) return;
        running_ = true;
        c->StartRun();
    }
    if (!running_) return;
    Vec3 to = stop->position() - c->transform().position();
    to.y = 0;
    const float distance = glm::length(to);
    // The last step lands on the stop point rather than past it.
    const float step = c->movement.speed * engine::Time::deltaTime();
    if (distance <= arriveDistance || distance <= step * 0.5f) {
        running_ = false;
        c->Move(Vec3(0));
        c->Stop();
        // Dance facing the camera, so the cheer reads.
        if (const engine::Camera* cam = engine::Camera::main()) {
            Vec3 look = cam->transform().position() - c->transform().position();
            look.y = 0;
            c->movement.LookAtNow(look);
        }
        c->Dance();
        return;
    }
    const Vec3 direction = to / distance;
    c->Rotate(direction);
    c->Move(distance < step ? direction * (distance / step) : direction);
}
