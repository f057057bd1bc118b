// ICellItem: what can sit in a Cell — the mergeable items and the cell
// obstacles. A grid reaches whatever is in its cells only through this face,
// so the grid knows nothing of the concrete kinds; the implementer is a scene
// component, which is how a cell can tell that its child has been destroyed.
#pragma once

namespace engine {
class Transform;
}
class Cell;

class ICellItem {
public:
    virtual ~ICellItem() = default;

    // The cell the item sits in; set by Cell::Attach and left as it was by
    // Cell::Detach.
    virtual ::Cell* Cell() const = 0;
    virtual void SetCell(::Cell* cell) = 0;
    // The item's scene transform.
    virtual engine::Transform& Transform() = 0;
};
