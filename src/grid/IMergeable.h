// IMergeable: the face of an item that a merge works with. A drag collects
// mergeables; the merge reads their levels, flies them to the active column
// and replaces them with one item of the summed level. Obstacles sit in cells
// too but are not mergeable, which is how a grid tells the two kinds apart.
#pragma once

#include <functional>

#include "engine/core/Math.h"

namespace engine {
class Transform;
}
class Cell;

class IMergeable {
public:
    virtual ~IMergeable() = default;

    // The item's level number.
    virtual int Level() const = 0;
    virtual ::Cell* Cell() const = 0;
    // Also sets the health that belongs to the level.
    virtual void SetLevel(int level) = 0;
    virtual engine::Transform& Transform() = 0;
    // Moves to a world position over `duration` seconds, then calls `onComplete`.
    virtual void MoveTo(engine::Vec3 position, float duration,
                        std::function<void()> onComplete) = 0;
    // The short pulse played while the drag rests on the item.
    virtual void Popup() = 0;
    // Whether it may join a drag now (an item joins only while it waits in its cell).
    virtual bool CanJoin() const { return true; }
    // Made by a merge: takes the summed level and sets off (an item falls).
    virtual void StartFused(int level) { SetLevel(level); }
};
