#include "save/StowPuller.h"

#include <exception>

#include "engine/core/Log.h"
#include "save/Stow.h"

namespace Brindlex::StowVault {

// A missing default file is a set-up fault; it is logged, not thrown into the frame.
void StowPuller::Start() {
    try {
        Stow::Pull(-1);
    } catch (const std::exception& e) {
        engine::Log::Error("save", "Stow - the default file cannot be pulled: {0}", e.what());
    }
}

}  // namespace Brindlex::StowVault
