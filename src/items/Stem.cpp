/*
 * Runs the base explosion, then plays the hit effect one unit above the stem, and asks for the
 * object's removal last.
 */
#include "items/Stem.h"

#include "effects/ParticlesController.h"
#include "effects/VisualEffect.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

void Stem::Explode() {
    Block::Explode();
    if (ParticlesController::Instance) {
        if (VisualEffect* hit = ParticlesController::Instance->HitPS())
            hit->Play(transform().position() + engine::Vec3(0, 1, 0));
    }
    scene().Destroy(gameObject());
}
