// MetalBlock: an obstacle that shakes and flashes red when the drag touches it
// and stays.
#pragma once

#include "items/Obstacle.h"

class MetalBlock : public Obstacle {
    ENGINE_COMPONENT(MetalBlock)

public:
    void Popup() override;
};
