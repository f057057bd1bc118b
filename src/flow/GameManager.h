// GameManager: starts the game once the default save has been pulled — fixes
// the frame rate, decides whether the run opens on a bonus level and asks the
// level controller to prepare the level.
#pragma once

#include "engine/core/Component.h"

class GameManager : public engine::Component {
    ENGINE_COMPONENT(GameManager)

public:
    // Set in Awake, cleared in OnDestroy.
    static inline GameManager* Instance = nullptr;

    // Runs after the level controller's and the generator's save handlers,
    // because it spawns the level of the loaded template index.
    void Stow_OnDefaultSavePulled();
    // Vertical sync off, 60 frames per second.
    void SetQuality();
    // Moves the live manager's save handler behind every other subscriber.
    // The level controller, the generator and the wallet call it after
    // subscribing, so the start-up order holds whatever order the scene
    // creates them in.
    static void KeepHandlerLast();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
    }

protected:
    void Awake() override;
    void OnDestroy() override;
};
