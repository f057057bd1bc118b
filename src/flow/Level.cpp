/*
 * Fills a level's item grid, steps the active column from round to round and rolls obstacles into
 * cells the player cleared. Initialize must run first: it prepares the merge data, listens for
 * level rises and does the first refill. After that NewRound drives the level, and once no items
 * are left it clears, rolls and refills in that order. Refilling and raising both write the wanted
 * level into the shared item template before copying it. The obstacle list grows in the roll and
 * shrinks as destroyed obstacles are reported.
 */
#include "flow/Level.h"

#include <algorithm>

#include "camera/CameraController.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "grid/Grid.h"
#include "grid/ICellItem.h"
#include "grid/IMergeable.h"
#include "grid/PlayerController.h"
#include "items/Item.h"
#include "items/Obstacle.h"

namespace {

// Cells a grid gathers when it wakes: those on active objects below it. A
// template never wakes, so it is counted from its objects.
int CountCells(const engine::GameObject& go) {
    // The object passed in is counted whether or not it is active itself; an inactive child drops
    // out with everything below it. An object with no cell of its own, three active children with
    // one cell each and one inactive child gives 3.
    int n = static_cast<int>(go.GetComponents<Cell>().size());
    for (engine::Transform* child : go.transform().children())
        if (child->gameObject().activeSelf()) n += CountCells(child->gameObject());
    return n;
}

int CellCount(const Grid& grid) {
    // A grid that has gathered its cells answers from its own list; an empty list falls back to
    // walking the objects.
    if (!grid.Cells().empty()) return static_cast<int>(grid.Cells().size());
    return CountCells(grid.gameObject());
}

}  // namespace

// Falls back to the level's own position when there is no column grid, when the index is out of
// range (it is -1 until the first ChooseNextColumn) or when the cell reference is empty.
engine::Vec3 Level::CurrentColumntPoint() const {
    Grid* columns = GridColumns();
    if (!columns || currentColumnIndex < 0 ||
        currentColumnIndex >= static_cast<int>(columns->Cells().size()))
        return transform().position();
    Cell* cell = columns->Cells()[static_cast<std::size_t>(currentColumnIndex)].Get();
    return cell ? cell->transform().position() : transform().position();
}

void Level::OnEnable() { Obstacle::OnDestroyed.Subscribe(this, &Level::Obstacle_OnDestroyed); }

void Level::OnDisable() { Obstacle::OnDestroyed.Unsubscribe(this, &Level::Obstacle_OnDestroyed); }

void Level::OnDestroy() { engine::Tween::Kill("shard"); }

// The order matters. The merge data is initialised before its level-rise event is connected, so
// RaiseGridItems does not answer anything raised during that step. Listeners of OnMergeDataReady
// run before the refill, which reads the initial level afterwards. ChooseNextColumn then takes the
// index from -1 to column 0.
void Level::Initialize() {
    if (CameraController::Instance)
        CameraController::Instance->SetCameras(gridCamera.Get(), fallCamera.Get(), finishCamera.Get());
    // The leading :: names the type; inside this class the plain name is the member function.
    if (::MergeQueueData* data = MergeQueueData()) {
        data->Initialize();
        // Drops the connection of an earlier call, so a rise is handled once even if Initialize
        // runs again.
        raised_.Clear();
        raised_ += data->OnInitialLevelRaised().Connect(this, &Level::RaiseGridItems);
        OnMergeDataReady.Raise(*data);
    }
    RefillGridItems();
    ChooseNextColumn();
}

void Level::RefillGridItems() {
    ::MergeQueueData* data = MergeQueueData();
    Grid* grid = GridItems();
    if (!data || !grid) {
        engine::Log::Error("level", "Level '{0}' cannot refill: it has no {1}", gameObject().name,
                           data ? "gridItems" : "mergeQueueData");
        return;
    }
    engine::GameObject* itemTemplate = data->GetInitialPrefab();
    if (!itemTemplate) {
        engine::Log::Error("level", "Level '{0}' cannot refill: its item ladder is empty",
                           gameObject().name);
        return;
    }
    // The level is written into the template itself, so the copies made by the refill start from
    // it. A template without IMergeable is still used, just without a level.
    if (auto* mergeable = itemTemplate->GetComponent<IMergeable>())
        mergeable->SetLevel(data->InitialLevel());
    grid->Refill(*itemTemplate);
}

void Level::RaiseGridItems() {
    ::MergeQueueData* data = MergeQueueData();
    Grid* grid = GridItems();
    engine::GameObject* itemTemplate = data ? data->GetInitialPrefab() : nullptr;
    auto* source = itemTemplate ? itemTemplate->GetComponent<IMergeable>() : nullptr;
    // Instantiate is given a component here, so the interface pointer is cast across to the
    // object's component side. A null source stays null and ends the method below.
    auto* sourceComponent = dynamic_cast<engine::Component*>(source);
    if (!grid || !sourceComponent) return;
    const int level = data->InitialLevel();
    source->SetLevel(level);
    for (const auto& ref : grid->Cells()) {
        Cell* cell = ref.Get();
        if (!cell || cell->IsFree()) continue;
        auto* old = dynamic_cast<IMergeable*>(cell->Child());
        // Items already at or above the new level stay. With a new level of 3, cells holding 1, 3
        // and 5 have only the first replaced.
        if (!old || old->Level() >= level) continue;
        // A weapon on its way somewhere is not the grid's any more.
        if (const auto* item = dynamic_cast<const Item*>(old); item && item->CurrentState() != Item::State::Idle) continue;
        // The old item leaves the cell before its object is destroyed, so the cell can take the
        // copy.
        cell->Detach();
        scene().Destroy(old->Transform().gameObject());
        const engine::Transform& at = sourceComponent->transform();
        engine::Component& copy = scene().Instantiate(*sourceComponent, at.position(), at.rotation(), nullptr);
        if (auto* slot = dynamic_cast<ICellItem*>(&copy)) cell->Attach(*slot);
        if (auto* fresh = dynamic_cast<IMergeable*>(&copy)) fresh->Popup();
    }
}

void Level::ChooseNextColumn() {
    Grid* columns = GridColumns();
    const int count = columns ? static_cast<int>(columns->Cells().size()) : 0;
    // Three columns give -1, 0, 1, 2, 0 and so on. Without columns the index ends at 0 and the
    // arrow stays where it is.
    currentColumnIndex += 1;
    if (currentColumnIndex > count - 1) currentColumnIndex = 0;
    if (count == 0) return;
    if (engine::Transform* marker = arrow.Get())
        marker->SetPosition(CurrentColumntPoint() + engine::Vec3(0, 1.5f, 0) + engine::Vec3(0, 0, 0.5f));
}

void Level::NewRound() {
    Grid* grid = GridItems();
    // While items remain, a round only changes the column. Otherwise the old obstacles go first to
    // free their cells, and the new ones are placed before the refill, which would leave them no
    // free cell.
    if (grid && grid->ItemsCount() == 0) {
        ClearObstacles();
        FillWithObstacles();
        RefillGridItems();
    }
    ChooseNextColumn();
}

void Level::FillWithObstacles() {
    FillWithObstacles(PlayerController::Inctance ? PlayerController::Inctance->PreviouslyClearedCells()
                                                 : std::vector<engine::Ref<Cell>>{});
}

void Level::FillWithObstacles(const std::vector<engine::Ref<Cell>>& clearedCells) {
    ::MergeQueueData* data = MergeQueueData();
    Grid* grid = GridItems();
    if (!data || !grid || data->obstacles.empty()) return;
    // Copied: attaching obstacles must not disturb the list being walked.
    const std::vector<engine::Ref<Cell>> cells = clearedCells;
    const int n = static_cast<int>(cells.size());
    if (n == 0) return;
    const auto& own = grid->Cells();
    const double refills = grid->RefillsCount();
    const double maxRefills = data->obstaclesMaxRefillsCount;
    for (int i = 0; i < n; ++i) {
        // Tested before placing, so the list can reach obstaclesMaxCount + 1 entries; a maximum of
        // 2 stops the loop at 3. Validate's cap relies on this same number.
        if (static_cast<int>(obstacles.size()) > data->obstaclesMaxCount) break;
        // The chance is the mean of two parts: b falls along the list from 0.4 towards 0.1, and a
        // rises with the refill count. With 1 refill, a maximum of 5 and 4 cells, a is 0.2; the
        // first cell has b = 0.4 and p = 0.3, the last has b = 0.175 and p = 0.1875.
        const double b = std::min(0.4, 0.4 - 0.3 * static_cast<double>(i) / static_cast<double>(n));
        const double a = std::clamp(0.1 + 0.3 * (refills + 1.0) / (maxRefills + 1.0), 0.1, 0.4);
        const double p = (a + b) * 0.5;
        if (static_cast<double>(engine::Random::Value()) >= p) continue;
        Cell* cell = cells[static_cast<std::size_t>(i)].Get();
        // Entries of a level built since the list was last emptied name other cells.
        if (!cell || cell->IsDestroyed() || std::find(own.begin(), own.end(), cell) == own.end()) continue;
        if (!cell->IsFree()) continue;

        // The second template needs at least two refills and grows likelier with them: 2 refills
        // of a maximum of 5 give q = 0.2. In the other cases the first template is used.
        const double q = refills / maxRefills * 0.5;
        const bool second = static_cast<double>(engine::Random::Value()) < q && refills >= 2 &&
                            data->obstacles.size() >= 2;
        engine::GameObject* obstacleTemplate = data->obstacles[second ? 1 : 0].Get();
        if (!obstacleTemplate) continue;
        engine::GameObject& copy = scene().Instantiate(*obstacleTemplate, cell->transform().position(),
                                                       obstacleTemplate->transform().rotation());
        auto* item = copy.GetComponent<ICellItem>();
        auto* component = dynamic_cast<engine::Component*>(item);
        if (!item || !component) {
            engine::Log::Error("level", "Obstacle template '{0}' has no cell item; nothing placed",
                               obstacleTemplate->name);
            scene().Destroy(copy);
            continue;
        }
        cell->Attach(*item);
        // The component is stored because ForgetObstacle finds an entry by comparing component
        // addresses.
        obstacles.emplace_back(component);
    }
}

void Level::ClearObstacles() {
    for (auto& entry : obstacles) {
        engine::Component* component = entry.Get();
        if (!component) continue;
        if (auto* item = dynamic_cast<ICellItem*>(component)) {
            // The cell is emptied only if it still holds this obstacle, so whatever has taken its
            // place is left alone.
            if (Cell* cell = item->Cell(); cell && cell->Child() == item) cell->SetChild(nullptr);
        }
        scene().Destroy(component->gameObject());
    }
    obstacles.clear();
}

void Level::Reset() { obstacles.clear(); }

// The event is shared by all obstacles, so one that this level did not place can arrive here; it
// matches no entry and changes nothing.
void Level::Obstacle_OnDestroyed(Obstacle& obstacle) { ForgetObstacle(obstacle); }

void Level::ForgetObstacle(const engine::Component& obstacle) {
    auto it = std::find_if(obstacles.begin(), obstacles.end(),
                           [&](const engine::Ref<engine::Component>& e) { return e.Get() == &obstacle; });
    if (it != obstacles.end()) obstacles.erase(it);
}

// Gathers every problem it finds instead of stopping at the first, so each check copes with parts
// that an earlier one reported missing.
std::vector<std::string> Level::Validate() const {
    std::vector<std::string> problems;
    const std::string& name = gameObject().name;
    Grid* columns = GridColumns();
    if (!columns)
        problems.push_back(engine::Format("{0}: gridColumns: missing; a level needs at least one column", name));
    else if (CellCount(*columns) == 0)
        problems.push_back(engine::Format("{0}: gridColumns: no column cells; a level needs at least one column", name));
    ::MergeQueueData* data = MergeQueueData();
    if (!data) problems.push_back(engine::Format("{0}: mergeQueueData: missing", name));
    if (data) {
        for (const std::string& p : data->Validate())
            problems.push_back(engine::Format("{0}: mergeQueueData: {1}", name, p));
        // Every rung of the ladder must be fit to fill a cell.
        for (std::size_t i = 0; i < data->ranges.size(); ++i) {
            const engine::GameObject* prefab = data->ranges[i].prefab.Get();
            if (!prefab) continue;  // reported by the merge data's own check
            for (const std::string& p : Grid::ValidateTemplate(*prefab))
                problems.push_back(engine::Format("{0}: mergeQueueData: ranges[{1}]: {2}", name, i, p));
        }
    }
    Grid* items = GridItems();
    if (!items) {
        problems.push_back(engine::Format("{0}: gridItems: missing", name));
    } else if (data) {
        const int cells = CellCount(*items);
        const int cap = data->obstaclesMaxCount + 1;
        // At least one cell must be left for an item after the fullest obstacle roll. With
        // obstaclesMaxCount 3 the cap is 4, so 4 cells are refused and 5 pass.
        if (cells <= cap)
            problems.push_back(engine::Format(
                "{0}: gridItems: {1} item cells; an obstacle fill can take {2}, so the level needs more than {2}",
                name, cells, cap));
    }
    return problems;
}
