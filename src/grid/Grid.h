// Grid: a fixed set of Cell slots laid out in a level template. The cells are
// every Cell on the grid's object and its descendants, active ones only, in
// depth-first order, gathered once when the grid wakes and fixed afterwards.
// A level has two: the item grid the player drags over and a grid whose cells
// only mark the tops of the columns.
//
// Items and obstacles are told apart through their interfaces: a child that is
// also an IMergeable is an item, any other cell item is an obstacle. Every
// count is a full pass over the cells; a cell whose object has been destroyed
// is skipped by all of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "grid/Cell.h"

namespace engine {
class GameObject;
}
class ICellItem;

class Grid : public engine::Component {
    ENGINE_COMPONENT(Grid)

public:
    Grid() = default;
    // A copy gathers its own cells when it wakes.
    Grid(const Grid& other);

    const std::vector<engine::Ref<Cell>>& Cells() const { return cells; }
    // How many times Refill has run on this grid.
    int RefillsCount() const { return refillsCount; }
    void SetRefillsCount(int count) { refillsCount = count; }

    // Puts a copy of the template's object (at the template's own position and
    // rotation) into every free cell, in cell order; counts one refill per call,
    // also when no cell was free.
    void Refill(ICellItem& itemTemplate);
    // The same with the template object a ladder gives; an object without a
    // cell item is logged and fills nothing (the refill still counts).
    void Refill(engine::GameObject& itemTemplate);
    // Destroy the objects of the items (or the obstacles) in the cells; the
    // cells keep their references, which IsFree then reports as free.
    void ClearItems();
    void ClearObstacles();

    // The cell nearest to `position` (the earlier one on equal distances), or
    // nullptr for a grid without cells.
    Cell* GetClosestCell(engine::Vec3 position) const;
    // That cell's world position; the grid's own position when it has no cells.
    engine::Vec3 GetClosestPoint(engine::Vec3 position) const;

    int BusyCellsCount() const;
    int FreeCellsCount() const;
    int ItemsCount() const;
    int ObstaclesCount() const;

    // What is wrong with an object as a template for Refill (it needs a cell
    // item component and the layout rectangle that Cell::Attach anchors); empty
    // when it is fit. For the data loader, which refuses such templates.
    static std::vector<std::string> ValidateTemplate(const engine::GameObject& itemTemplate);

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
    }

protected:
    void Awake() override;

private:
    template <class F>
    int CountCells(F&& pred) const;
    void ClearWhere(bool mergeables);

    std::vector<engine::Ref<Cell>> cells;
    int refillsCount = 0;
};
