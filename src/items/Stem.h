// Stem: a block the falling item smashes at once, which pays gold at once.
#pragma once

#include "items/Block.h"

class Stem : public Block {
    ENGINE_COMPONENT(Stem)

protected:
    // Launches the shards, plays the hit effect above the stem and removes it.
    void Explode() override;
};
