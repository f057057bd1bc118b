// ILevelStage: the face of the level being played that the merge, the trail
// and the items work with: its root, merge data, item grid, finish, melt
// effect, active column and the runner's spawn point. The flow's Level implements it and the flow's
// generator hands the live one down (SetLive) whenever it changes, so the
// layers below the flow never include the flow.
//
// Live() is null before the first level, once the live level has gone (the
// handle is a Ref) and after the generator that named it has gone.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}
class Grid;
class MergeQueueData;
class VisualEffect;

class ILevelStage {
public:
    virtual ~ILevelStage() = default;

    // The level's own transform: what it builds goes under it.
    virtual engine::Transform& Root() = 0;
    virtual ::MergeQueueData* MergeQueueData() const = 0;
    virtual Grid* GridItems() const = 0;
    virtual engine::Transform* Finish() const = 0;
    // Played by the falling item while it melts a block.
    virtual VisualEffect* MeltPs() const = 0;
    // World position of the active column's cell.
    virtual engine::Vec3 CurrentColumntPoint() const = 0;
    // Where the runner character stands and faces at the start; may be null.
    virtual engine::Transform* SpawnPoint() const = 0;

    static ILevelStage* Live() { return dynamic_cast<ILevelStage*>(live_.Get()); }
    // `level` is a component that implements this face, or null for none.
    static void SetLive(engine::Component* level) { live_ = level; }

private:
    static inline engine::Ref<engine::Component> live_;
};
