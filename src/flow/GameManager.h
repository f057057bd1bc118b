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

    // Runs after every other save handler (Stow's SubscribeLast), because it
    // spawns the level of the loaded template index.
    void Stow_OnDefaultSavePulled();
    // Vertical sync off, 60 frames per second.
    void SetQuality();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
    }

protected:
    void Awake() override;
    void OnDestroy() override;
};
