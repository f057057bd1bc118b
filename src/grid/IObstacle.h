// IObstacle: the face of a cell obstacle that a drag works with. Touching one
// pops it and ends the drag: dynamite destroys the items collected so far,
// any other kind merges them.
#pragma once

class IObstacle {
public:
    virtual ~IObstacle() = default;

    // The kind's reaction to the drag touching it.
    virtual void Popup() = 0;
    // Whether the drag's items are destroyed rather than merged.
    virtual bool DestroysDrag() const { return false; }
    // Removed or being removed: the drag ignores it.
    virtual bool IsGone() const = 0;
};
