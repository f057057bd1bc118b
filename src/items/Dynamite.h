// Dynamite: an obstacle that blows up when the drag touches it and is removed,
// which frees its cell.
#pragma once

#include "items/Obstacle.h"

class Dynamite : public Obstacle {
    ENGINE_COMPONENT(Dynamite)

public:
    void Popup() override;
    bool DestroysDrag() const override { return true; }
};
