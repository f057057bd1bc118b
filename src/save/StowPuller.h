// StowPuller: the scene component that pulls the default save file before
// the first frame. The local handler answers inside the pull, so every
// OnDefaultSavePulled subscriber has loaded its values when Start returns.
#pragma once

#include "engine/core/Component.h"

namespace Brindlex::StowVault {

class StowPuller : public engine::Component {
    ENGINE_COMPONENT(StowPuller)

protected:
    void Start() override;
};

}  // namespace Brindlex::StowVault
