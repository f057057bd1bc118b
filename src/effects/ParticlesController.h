// ParticlesController: the scene singleton holding the game's shared effects
// under fixed names, so items, blocks and obstacles reach them without
// references of their own. Each effect is set on the scene object; a name left
// unset (or whose object is gone) reads as null and callers skip it.
//
// Each frame the Space key toggles the confetti: a playing one is stopped, a
// quiet one played. The engine has no keyboard of its own here yet, so the
// program hands the controller a query for "Space went down this frame".
#pragma once

#include <functional>

#include "effects/Fireworks.h"
#include "effects/VisualEffect.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class ParticlesController : public engine::Component {
    ENGINE_COMPONENT(ParticlesController)

public:
    // Set in Awake, cleared in OnDestroy.
    static ParticlesController* Instance;

    engine::Ref<VisualEffect> hitPS;
    engine::Ref<VisualEffect> smokePs;
    engine::Ref<VisualEffect> splashPs;
    engine::Ref<VisualEffect> speedPs;
    engine::Ref<VisualEffect> explosionPs;
    engine::Ref< ::Fireworks> fireworks;
    engine::Ref<VisualEffect> confetti;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("hitPS", hitPS, engine::kRequired);
        v("smokePs", smokePs);
        v("splashPs", splashPs, engine::kRequired);
        v("speedPs", speedPs, engine::kRequired);
        v("explosionPs", explosionPs, engine::kRequired);
        v("fireworks", fireworks);
        v("confetti", confetti);
    }

    // Stem smash, once at the stem and once at the item.
    VisualEffect* HitPS() const { return hitPS.Get(); }
    VisualEffect* SmokePs() const { return smokePs.Get(); }
    // The item reaching the finish.
    VisualEffect* SplashPs() const { return splashPs.Get(); }
    // The falling item's speed boost.
    VisualEffect* SpeedPs() const { return speedPs.Get(); }
    // The dynamite's popup.
    VisualEffect* ExplosionPs() const { return explosionPs.Get(); }
    ::Fireworks* Fireworks() const { return fireworks.Get(); }
    VisualEffect* Confetti() const { return confetti.Get(); }

    // Stops the confetti if its system plays, else plays that system.
    void ToggleConfetti();
    // Ends the finish's show (splash, fireworks, confetti) with its particles,
    // so none of one level's celebration is still flying when the next appears.
    void StopCelebration();
    // "Space went down this frame", asked once per Update; none: no toggling.
    void SetSpaceKeySource(std::function<bool()> spaceDown) { spaceDown_ = std::move(spaceDown); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::function<bool()> spaceDown_;
};
