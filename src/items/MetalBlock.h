// MetalBlock: an obstacle that shakes and flashes red when the drag touches it
// and stays. A touch while it still shakes does nothing; afterwards the model
// is back at its recorded world rotation and material.
#pragma once

#include "items/Obstacle.h"

class MetalBlock : public Obstacle {
    ENGINE_COMPONENT(MetalBlock)

public:
    MetalBlock() = default;
    // A copy makes its own flash material.
    MetalBlock(const MetalBlock& other) : Obstacle(other) {}

    void Popup() override;

private:
    // The model's own material instance the flash tweens, reused by every popup.
    engine::Material* flashMaterial_ = nullptr;
};
