// Level: one authored level built from a template. It carries the item grid,
// the column tops, finish, spawn point, cameras, the active-column arrow, the
// melt effect and the merge data, and runs the rounds: each round makes the
// next column active; when the item grid is used up, obstacles are rolled
// into the cells the player cleared and the grid is refilled.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
// Completes the template type that MergeQueueData reflects.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/VirtualCamera.h"
#include "effects/VisualEffect.h"
#include "grid/Cell.h"
#include "grid/Grid.h"
#include "grid/ILevelStage.h"
#include "grid/MergeQueueData.h"

class Obstacle;

class Level : public engine::Component, public ILevelStage {
    ENGINE_COMPONENT(Level)

public:
    // A level's merge data is initialised and its upgrades can be bought.
    static inline engine::ClassEvent<::MergeQueueData&> OnMergeDataReady;

    engine::Ref<engine::VirtualCamera> gridCamera;
    engine::Ref<engine::VirtualCamera> fallCamera;
    engine::Ref<engine::VirtualCamera> finishCamera;
    // Marker placed above the active column.
    engine::Ref<engine::Transform> arrow;
    // Index of the active column in GridColumns.
    int currentColumnIndex = -1;
    // Obstacles this level placed and has not yet seen destroyed: the cell
    // item component of each copy.
    std::vector<engine::Ref<engine::Component>> obstacles;

    // Its height places the splash effect.
    engine::Transform& Root() override { return transform(); }
    engine::Transform* Finish() const override { return finish.Get(); }
    void SetFinish(engine::Transform* point) { finish = point; }
    // Where the runner character stands, facing its direction.
    engine::Transform* SpawnPoint() const override { return spawnPoint.Get(); }
    void SetSpawnPoint(engine::Transform* point) { spawnPoint = point; }
    ::MergeQueueData* MergeQueueData() const override { return mergeQueueData_.Get(); }
    void SetMergeQueueData(::MergeQueueData* data) { mergeQueueData_ = data; }
    Grid* GridItems() const override { return gridItems_.Get(); }
    void SetGridItems(Grid* grid) { gridItems_ = grid; }
    // Its cells mark the tops of the columns, in column order.
    Grid* GridColumns() const { return gridColumns_.Get(); }
    void SetGridColumns(Grid* grid) { gridColumns_ = grid; }
    // Played by the falling item while it melts a block.
    VisualEffect* MeltPs() const override { return meltPs_.Get(); }
    void SetMeltPs(VisualEffect* effect) { meltPs_ = effect; }
    // World position of the active column's cell.
    engine::Vec3 CurrentColumntPoint() const override;

    // Called by the generator right after building the level.
    void Initialize();
    void NewRound();
    // Fills every free item cell with a copy of the initial item template.
    void RefillGridItems();
    // Shows a LEVEL upgrade at once: every idle item on the grid below the
    // refill level is replaced, in its cell, by a refill item of that level
    // (of the ladder's kind for it), popping in. Empty cells stay empty and
    // the grid's refill count is not touched.
    void RaiseGridItems();
    // Makes the next column active and moves the arrow.
    void ChooseNextColumn();
    // Rolls new obstacles into the cells cleared by the player.
    void FillWithObstacles();
    // The same over a given list of cleared cells, in order of first touch.
    // Cells that are gone or belong to another grid are skipped.
    void FillWithObstacles(const std::vector<engine::Ref<Cell>>& clearedCells);
    void ClearObstacles();
    // Forgets the obstacle list without removing the obstacles.
    void Reset();
    void Obstacle_OnDestroyed(Obstacle& obstacle);
    // Drops the first entry naming this obstacle component, if any.
    void ForgetObstacle(const engine::Component& obstacle);

    // What is wrong with the level as a template ("gridColumns: ..."); empty
    // when it is fit. For the data loader, which refuses such levels.
    std::vector<std::string> Validate() const;
    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("finish", finish);
        v("spawnPoint", spawnPoint);
        v("gridCamera", gridCamera);
        v("fallCamera", fallCamera);
        v("finishCamera", finishCamera);
        v("arrow", arrow);
        v("mergeQueueData", mergeQueueData_);
        v("gridItems", gridItems_);
        v("gridColumns", gridColumns_);
        v("meltPs", meltPs_, engine::kRequired);
    }

protected:
    // Subscribe to and unsubscribe from Obstacle::OnDestroyed.
    void OnEnable() override;
    void OnDisable() override;
    // Kills the shard tweens.
    void OnDestroy() override;

private:
    engine::Ref<engine::Transform> finish;
    engine::Ref<engine::Transform> spawnPoint;
    engine::Ref<::MergeQueueData> mergeQueueData_;
    engine::Ref<Grid> gridItems_;
    engine::Ref<Grid> gridColumns_;
    engine::Ref<VisualEffect> meltPs_;
    // The merge data's refill-level rise, while this level is built.
    engine::Connections raised_;
};
