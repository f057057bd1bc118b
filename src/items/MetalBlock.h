// MetalBlock: an obstacle that shakes and flashes red when the drag touches it
// and stays. A touch while it still shakes does nothing; afterwards the model
// is back at its recorded world rotation and material.
#pragma once

#include <memory>

#include "items/Obstacle.h"

class MetalBlock : public Obstacle {
    ENGINE_COMPONENT(MetalBlock)

public:
    MetalBlock() = default;
    // A copy makes its own flash material.
    MetalBlock(const MetalBlock& other) : Obstacle(other) {}

    void Popup() override;

private:
    // The material the flash tweens, reused by every popup: flash_, which this
    // block keeps alive while the model goes back to its shared material, or
    // the model's own instance when it had one already.
    std::shared_ptr<engine::Material> flash_;
    engine::Material* flashMaterial_ = nullptr;
};
