/*
 * Runs two independent burst loops as routines over one particle system, one placing it through a
 * camera and one around the waking position. Both move this component's own transform before a
 * burst, so shows running together share the transform and the system. Starting a show ends its
 * own earlier routine, and a routine that runs out clears its own handle and flag.
 */
#include "effects/Fireworks.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using engine::Vec3;

namespace {

// Uniform in the unit ball; rejection keeps it uniform and uses only the
// game's seeded generator.
Vec3 RandomInsideUnitSphere() {
    // The ball fills pi/6, about 52%, of the cube the points are drawn from, so two tries are
    // enough on average.
    for (;;) {
        Vec3 p(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f),
               engine::Random::Range(-1.0f, 1.0f));
        // Compares the squared length, which needs no root: (0.9, 0.9, 0) gives 1.62 and is drawn
        // again.
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace

void Fireworks::Awake() {
    // A copy must not stop the routines of the object it was copied from.
    fireworksCor = {};
    worldShow_ = {};
    onScreenRunning_ = worldRunning_ = false;
    // Kept apart from the transform, which each burst moves, so that world shows have a fixed
    // centre.
    initialPosition = transform().position();
    if (!fireworksPS) fireworksPS = GetComponent<engine::ParticleSystem>();
    if (!fireworksPS)
        engine::Log::Warning("effects",
                             "Fireworks on '{0}' has no particle system; bursts show nothing",
                             gameObject().name);
}

void Fireworks::OnDisable() {
    // The scene ends the routines of a disabled component.
    fireworksCor = {};
    worldShow_ = {};
    onScreenRunning_ = worldRunning_ = false;
}

bool Fireworks::CheckCount() const {
    if (count >= 0) return true;
    engine::Log::Warning("effects", "Fireworks on '{0}': count {1} is negative; no bursts",
                         gameObject().name, count);
    return false;
}

void Fireworks::StartFireworks() {
    if (fireworksCor) StopRoutine(fireworksCor);
    fireworksCor = {};
    onScreenRunning_ = false;
    if (!CheckCount()) return;
    // Raised before the start, so code that runs inside StartRoutine already sees the show as
    // running; taken back if no routine came of it.
    onScreenRunning_ = true;
    fireworksCor = StartRoutine(OnScreenShow(count));
    if (!fireworksCor) onScreenRunning_ = false;
}

void Fireworks::StartFireworksWorld() {
    if (worldShow_) StopRoutine(worldShow_);
    worldShow_ = {};
    worldRunning_ = false;
    if (CheckCount()) {
        worldRunning_ = true;
        worldShow_ = StartRoutine(WorldShow(count));
        if (!worldShow_) worldRunning_ = false;
    }
    // Raised last, when handle and flag already tell the new state, so a listener may query or
    // stop the show.
    onPlay_.Raise();
}

void Fireworks::StopFireworks() {
    if (fireworksCor) StopRoutine(fireworksCor);
    if (worldShow_) StopRoutine(worldShow_);
    fireworksCor = {};
    worldShow_ = {};
    onScreenRunning_ = worldRunning_ = false;
}

void Fireworks::StopFireworksNow() {
    // The routines end first, so that neither can fire a new burst into the cleared system.
    StopFireworks();
    if (auto* ps = fireworksPS.Get()) ps->Stop(engine::ParticleStopBehavior::StopEmittingAndClear);
}

void Fireworks::PlayAtViewportPosition(const Vector2Random& viewportPosition) {
    float x = engine::Random::Range(viewportPosition.xMin, viewportPosition.xMax);
    float y = engine::Random::Range(viewportPosition.yMin, viewportPosition.yMax);
    PlayAtViewport(x, y);
}

void Fireworks::PlayRandom() {
    // The offset is the low corner, not the centre: scale 0.5 with offset 0.25 covers 0.25 to
    // 0.75.
    float x = engine::Random::Value() * viewportScale.x + viewportOffset.x;
    float y = engine::Random::Value() * viewportScale.y + viewportOffset.y;
    PlayAtViewport(x, y);
}

void Fireworks::PlayAtViewport(float x, float y) {
    engine::Camera* cam = camera ? camera.Get() : engine::Camera::main();
    if (!cam) {
        // Warned once per component, since a running show comes through here at every burst.
        if (!warnedNoCamera_)
            engine::Log::Warning("effects",
                                 "Fireworks on '{0}' has no camera; on-screen bursts are skipped",
                                 gameObject().name);
        warnedNoCamera_ = true;
        return;
    }
    transform().SetPosition(cam->ViewportToWorldPoint(Vec3(x, y, distanceFromCamera)));
    Burst();
}

void Fireworks::Burst() {
    if (auto* ps = fireworksPS.Get()) ps->Play();
}

engine::Routine Fireworks::OnScreenShow(int bursts) {
    // The counter is 64 bits wide because a count of 0 keeps it rising without end.
    for (std::int64_t i = 0; bursts == 0 || i < bursts; ++i) {
        // With two rectangles and five bursts, bursts 0 and 1 use the rectangles and 2 to 4 fall
        // anywhere in the viewport area.
        if (static_cast<std::size_t>(i) < optinalRules.size()) {
            PlayAtViewportPosition(optinalRules[static_cast<std::size_t>(i)]);
        } else {
            PlayRandom();
        }
        // Also waits after the last burst, so five bursts at 0.5 s count as running for about 2.5
        // s.
        co_await engine::WaitSeconds{delay};
    }
    fireworksCor = {};
    onScreenRunning_ = false;
}

engine::Routine Fireworks::WorldShow(int bursts) {
    for (std::int64_t i = 0; bursts == 0 || i < bursts; ++i) {
        // Measured from the stored centre; adding to the current position would let the show
        // wander off.
        transform().SetPosition(initialPosition + RandomInsideUnitSphere() * worldRadius);
        Burst();
        co_await engine::WaitSeconds{delay};
    }
    worldShow_ = {};
    worldRunning_ = false;
}

std::vector<std::string> Fireworks::Validate() const {
    std::vector<std::string> problems;
    const std::string& name = gameObject().name;
    // On-screen bursts are placed through it; data names it rather than
    // leaning on whichever camera is the main one.
    if (!camera.Get()) problems.push_back(engine::Format("{0}: camera: missing; on-screen bursts are placed through it", name));
    return problems;
}
