// Every component type that data files may name, registered in one place so
// the engine modules stay independent of the data loader.
#pragma once

#include "engine/data/ComponentRegistry.h"

namespace forgefall {

void RegisterComponents(engine::ComponentRegistry& registry);

}  // namespace forgefall
