// Cell: one fixed slot of a Grid, holding at most one cell item (an item or an
// obstacle). Cells are not told when their child is destroyed — a merged item
// or a popped dynamite is simply destroyed — so the child is held through
// engine Refs and every question about occupancy goes through IsFree: a child
// whose destruction has been asked for counts as none at once, although
// Child() still names it until its memory is freed at the end of the frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
class ICellItem;

class Cell : public engine::Component {
    ENGINE_COMPONENT(Cell)

public:
    Cell() = default;
    // A copy starts empty: the child it would name belongs to the original.
    Cell(const Cell& other);

    // The cell's background, shown or hidden by ShowBg / HideBg.
    engine::Ref<engine::GameObject> bg;

    // The item or obstacle last attached or set, or nullptr once its object
    // has been freed (it may be waiting for destruction; ask IsFree).
    ICellItem* Child() const;
    void SetChild(ICellItem* child);

    // True when there is no child, or the child or its transform is destroyed
    // or gone.
    bool IsFree() const;
    engine::Vec3 Position() const;
    // Takes `child`: a cell that is not free warns and forgets its old child
    // (which stays in the scene); the child is re-parented to this cell, its
    // upper anchor pinned to (0, 0) and placed at the cell's origin.
    void Attach(ICellItem& child);
    // Forgets the child; the child's own cell reference is left as it was.
    void Detach();
    void ShowBg();
    void HideBg();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("bg", bg);
    }

private:
    ICellItem* child_ = nullptr;
    // Liveness of the child's component and of its transform; the component
    // Ref is empty when the child is not an engine object itself.
    engine::Ref<engine::Object> childObject_;
    engine::Ref<engine::Transform> childTransform_;
    bool hasObject_ = false;
};
