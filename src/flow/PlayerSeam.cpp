/*
 * Passes the flow's calls to the one PlayerController; PlayerClearedCells returns its list by
 * value, so forgetting the cells later leaves that copy intact.
 */
#include "flow/PlayerSeam.h"

#include "grid/PlayerController.h"

void SetPlayerInput(bool enabled) {
    if (PlayerController::Inctance) PlayerController::Inctance->SetIsEnabled(enabled);
}

void ForgetPlayerClearedCells() {
    if (PlayerController::Inctance) PlayerController::Inctance->SetPreviouslyClearedCells({});
}

std::vector<engine::Ref<Cell>> PlayerClearedCells() {
    if (!PlayerController::Inctance) return {};
    return PlayerController::Inctance->PreviouslyClearedCells();
}
