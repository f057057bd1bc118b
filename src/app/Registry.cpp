#include "app/Registry.h"

#include "engine/render/Camera.h"
#include "engine/render/CameraBrain.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/VirtualCamera.h"
#include "grid/Cell.h"
#include "grid/Grid.h"
#include "grid/LayoutRect.h"
#include "grid/MergeQueueData.h"

namespace forgefall {

void RegisterComponents(engine::ComponentRegistry& registry) {
    // Engine
    registry.Add<engine::Camera>();
    registry.Add<engine::CameraBrain>();
    registry.Add<engine::VirtualCamera>();
    registry.Add<engine::ParticleSystem>();
    // Game: grid and merging
    registry.Add<Cell>();
    registry.Add<Grid>();
    registry.Add<LayoutRect>();
    registry.Add<MergeQueueData>();
}

}  // namespace forgefall
