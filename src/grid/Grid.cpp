/*
 * Gathers the cells under the grid's object on waking, then fills, clears and counts them by
 * walking that list. Occupancy is asked of the cells anew each time, so no count has to be kept up
 * to date when a child is destroyed. Until Awake has run the list is empty and the grid behaves as
 * one without cells.
 */
#include "grid/Grid.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "grid/ICellItem.h"
#include "grid/IMergeable.h"
#include "grid/LayoutRect.h"
#include "util/Utilities.h"

namespace {

bool IsLive(const engine::Ref<Cell>& cell) {
    return cell.IsAlive();
}

// IsFree has to come first: Child() still names an item that is waiting for destruction, which
// would otherwise be counted.
bool HoldsMergeable(const Cell& cell) {
    return !cell.IsFree() && dynamic_cast<IMergeable*>(cell.Child()) != nullptr;
}

// Not the plain opposite of HoldsMergeable, as a free cell satisfies neither; busy cells are
// therefore items plus obstacles.
bool HoldsObstacle(const Cell& cell) {
    return !cell.IsFree() && dynamic_cast<IMergeable*>(cell.Child()) == nullptr;
}

}  // namespace

// The cell list is left out on purpose, since its references name the original's cells.
Grid::Grid(const Grid& other) : Component(other), refillsCount(other.refillsCount) {}

void Grid::Awake() {
    cells.clear();
    for (Cell* cell : gameObject().GetComponentsInChildren<Cell>()) cells.emplace_back(cell);
}

void Grid::Refill(ICellItem& itemTemplate) {
    auto* source = dynamic_cast<engine::Component*>(&itemTemplate);
    if (!source) {
        engine::Log::Error("grid", "Refill: the template of '{0}' is not a scene component",
                           gameObject().name);
    } else {
        const engine::Transform& at = source->transform();
        for (auto& ref : cells) {
            if (!IsLive(ref) || !ref->IsFree()) continue;
            // The template's pose is only a starting one: Attach re-parents the copy and places it
            // at the cell's origin.
            engine::Component& copy =
                scene().Instantiate(*source, at.position(), at.rotation(), nullptr);
            // The copy's matching component is of the template's own type.
            if (auto* item = dynamic_cast<ICellItem*>(&copy)) ref->Attach(*item);
        }
    }
    ++refillsCount;
}

void Grid::Refill(engine::GameObject& itemTemplate) {
    if (auto* item = itemTemplate.GetComponent<ICellItem>()) return Refill(*item);
    engine::Log::Error("grid", "Refill: the template '{0}' has no item or obstacle component",
                       itemTemplate.name);
    // Counted here only on the failing path; the other overload counts the calls passed on to it.
    ++refillsCount;
}

void Grid::ClearWhere(bool mergeables) {
    for (auto& ref : cells) {
        if (!IsLive(ref)) continue;
        if (!(mergeables ? HoldsMergeable(*ref) : HoldsObstacle(*ref))) continue;
        // Destroys the child's whole object without detaching it. The cell reports itself free at
        // once, so a Refill right after a clear can use it, and a second clear in the same frame
        // skips it.
        scene().Destroy(ref->Child()->Transform().gameObject());
    }
}

void Grid::ClearItems() {
    ClearWhere(true);
}
void Grid::ClearObstacles() {
    ClearWhere(false);
}

Cell* Grid::GetClosestCell(engine::Vec3 position) const {
    return Utilities::FindClosest(cells, position);
}

engine::Vec3 Grid::GetClosestPoint(engine::Vec3 position) const {
    Cell* cell = GetClosestCell(position);
    return cell ? cell->Position() : transform().position();
}

// Tests liveness before calling the predicate, which may therefore use the cell without checking
// it.
template <class F>
int Grid::CountCells(F&& pred) const {
    int n = 0;
    for (auto& ref : cells)
        if (IsLive(ref) && pred(*ref)) ++n;
    return n;
}

int Grid::BusyCellsCount() const {
    return CountCells([](const Cell& c) { return !c.IsFree(); });
}
int Grid::FreeCellsCount() const {
    return CountCells([](const Cell& c) { return c.IsFree(); });
}
int Grid::ItemsCount() const {
    return CountCells(HoldsMergeable);
}
int Grid::ObstaclesCount() const {
    return CountCells(HoldsObstacle);
}

std::vector<std::string> Grid::ValidateTemplate(const engine::GameObject& itemTemplate) {
    std::vector<std::string> problems;
    if (!itemTemplate.GetComponent<ICellItem>())
        problems.push_back("'" + itemTemplate.name +
                           "': a cell item template needs an item or obstacle component");
    // Checked independently of the first condition, so an object lacking both components yields
    // two entries.
    if (!itemTemplate.GetComponent<LayoutRect>())
        problems.push_back("'" + itemTemplate.name +
                           "': a cell item template needs a LayoutRect, the layout rectangle a "
                           "cell anchors its child by");
    return problems;
}
