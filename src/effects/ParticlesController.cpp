/*
 * Publishes one component through a static pointer and acts on the effects it holds: a key press
 * flips the confetti, and StopCelebration ends three effects at once. Effects are looked up at the
 * moment of use and skipped when null.
 */
#include "effects/ParticlesController.h"

#include "engine/input/Input.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

ParticlesController* ParticlesController::Instance = nullptr;

void ParticlesController::Awake() {
    if (Instance && Instance != this)
        engine::Log::Warning("effects",
                             "ParticlesController on '{0}' replaces the one on '{1}' as Instance",
                             gameObject().name, Instance->gameObject().name);
    Instance = this;
}

void ParticlesController::OnDestroy() {
    // A controller that has been replaced must not clear the pointer to its successor.
    if (Instance == this) Instance = nullptr;
}

void ParticlesController::Update() {
    // The Space key toggles confetti, unless a test gave its own source.
    const bool down = spaceDown_ ? spaceDown_() : engine::Input::GetKeyDown(engine::KeyCode::Space);
    if (down) ToggleConfetti();
}

void ParticlesController::StopCelebration() {
    for (VisualEffect* effect : {SplashPs(), Confetti()})
        if (effect) effect->StopNow();
    // The leading :: is needed because the accessor Fireworks() hides the type of the same name
    // inside this class.
    if (::Fireworks* show = Fireworks()) show->StopFireworksNow();
}

void ParticlesController::ToggleConfetti() {
    VisualEffect* effect = Confetti();
    if (!effect) return;
    // Asked of the system itself: a confetti effect without one stays quiet.
    engine::ParticleSystem* ps = effect->particleSystem.Get();
    if (!ps) return;
    if (ps->isPlaying())
        effect->Stop();
    else
        ps->Play();
}
