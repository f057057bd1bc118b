/*
 * Turns the requests StartRun, Stop and Dance into a state change plus one animator trigger, and
 * lets Move and Rotate through only while that state is Run. Movement then drives the character
 * controller and the transform, while View drives the animator. Awake must come first, since it
 * hands both helpers their owner and fetches the controller. A missing controller or animator just
 * makes the calls that need it do nothing.
 */
#include "items/Character.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "grid/ILevelStage.h"
#include "items/ItemTags.h"

using engine::Vec3;

namespace {
bool IsZero(Vec3 v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}
}  // namespace

// Keeps the speed held at this moment as the value ResetSpeed goes back to, so a SetSpeed made
// earlier becomes part of that baseline.
void Character::Movement::Initialize(Character& character) {
    owner = &character;
    characterController = character.GetComponent<engine::CharacterController>();
    initialSpeed = speed;
}

void Character::Movement::Move(Vec3 worldDirection) {
    if (auto* cc = characterController.Get()) cc->SimpleMove(worldDirection * speed);
}

void Character::Movement::LookAt(Vec3 direction) {
    if (!rotate || IsZero(direction) || !owner) return;
    engine::Transform& t = owner->transform();
    engine::Quat from = t.rotation();
    engine::Quat to = engine::math::LookRotation(direction, engine::math::kUp);
    // q and -q are the same turn; blending toward the one in the same
    // hemisphere goes the shorter way round.
    if (glm::dot(from, to) < 0) to = -to;
    // Each call closes a fixed share of the gap, whatever the frame time: at 0.2 the result is 0.8
    // of the old rotation plus 0.2 of the new. Such a mix is shorter than unit length (about 0.95
    // for a quarter turn), hence the normalize below.
    engine::Quat blended = from + (to - from) * rotationSmoothness;
    t.SetRotation(glm::normalize(blended));
}

void Character::Movement::LookAtNow(Vec3 direction) {
    if (IsZero(direction) || !owner) return;
    owner->transform().SetRotation(engine::math::LookRotation(direction, engine::math::kUp));
}

void Character::Movement::Teleport(Vec3 worldPosition) {
    DisableCharacterController();
    if (owner) owner->transform().SetPosition(worldPosition);
    EnableCharacterController();
}

float Character::Movement::Speed() const {
    auto* cc = characterController.Get();
    if (!cc) return 0;
    Vec3 v = cc->velocity();
    return glm::dot(v, v);
}

void Character::Movement::EnableCharacterController() {
    if (auto* cc = characterController.Get()) cc->SetEnabled(true);
}
void Character::Movement::DisableCharacterController() {
    if (auto* cc = characterController.Get()) cc->SetEnabled(false);
}

Character::View::View()
    : idleHash(engine::Animator::StringToHash("Idle")),
      runHash(engine::Animator::StringToHash("Run")),
      danceHash(engine::Animator::StringToHash("Dance")),
      speedHash(engine::Animator::StringToHash("Speed")) {}

// Without an animator the trigger is dropped, yet the caller has already recorded the new state,
// so repeating the request will not play it later.
void Character::View::Play(int trigger) {
    engine::Animator* a = animator.Get();
    if (!a) return;
    for (int other : {idleHash, runHash, danceHash})
        if (other != trigger) a->ResetTrigger(other);
    a->SetTrigger(trigger);
}

void Character::View::SetSpeed(float speedNormalized) {
    if (engine::Animator* a = animator.Get()) a->SetFloat(speedHash, speedNormalized);
}
void Character::View::EnableAnimator() {
    if (engine::Animator* a = animator.Get()) a->SetEnabled(true);
}
void Character::View::DisableAnimator() {
    if (engine::Animator* a = animator.Get()) a->SetEnabled(false);
}

void Character::Awake() {
    movement.Initialize(*this);
    view.Initialize(*this);
}

void Character::StartRun() {
    if (currentState_ == State::Run) return;
    currentState_ = State::Run;
    view.PlayRun();
}

void Character::Stop() {
    if (currentState_ == State::Idle) return;
    currentState_ = State::Idle;
    view.PlayIdle();
}

void Character::Dance() {
    if (currentState_ == State::Dance) return;
    currentState_ = State::Dance;
    view.PlayDance();
}

void Character::Move(Vec3 direction) {
    if (currentState_ != State::Run) return;
    movement.Move(direction);
    // Only the animation value is capped: a direction of length 5 gives 1 here and one of length
    // 0.5 gives 0.5, while the body moves by the full length times speed.
    view.SetSpeed(std::min(glm::length(direction), 1.0f));
}

void Character::Rotate(Vec3 direction) {
    if (currentState_ != State::Run) return;
    movement.LookAt(direction);
}

void Character::Teleport(Vec3 position) {
    movement.Teleport(position);
}

void Character::Reset() {
    ILevelStage* level = ILevelStage::Live();
    engine::Transform* spawn = level ? level->SpawnPoint() : nullptr;
    if (!spawn) {
        Stop();
        return;
    }
    Teleport(spawn->position());
    Stop();
    // Rotate would be ignored here, as Stop has just left the Run state; LookAtNow checks neither
    // the state nor the rotate flag.
    movement.LookAtNow(spawn->forward());
}

void Character::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().CompareTag(itemtags::kFinish)) OnFinish.Raise(*this);
}
