// The flow's reads and writes of the player controller's state, each doing
// nothing when there is no controller.
#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "grid/Cell.h"

void SetPlayerInput(bool enabled);
// Empties the list of cells the player cleared in this level.
void ForgetPlayerClearedCells();
std::vector<engine::Ref<Cell>> PlayerClearedCells();
