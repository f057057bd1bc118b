// PlayerController: turns the player's drag into a merge. A press starts a
// MergeQueue, a thick ray from the camera collects the items under the finger
// while the pointer is held, and the release (or an obstacle) ends the drag.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
// Completes the template type that MergeQueueData reflects.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "grid/Cell.h"
#include "grid/DrawnPath.h"
#include "grid/IMergeable.h"
#include "grid/MergeQueueData.h"

class Item;

class PlayerController : public engine::Component {
    ENGINE_COMPONENT(PlayerController)

public:
    // The items of one drag, in order of first touch, and their merge into one
    // item of the summed level at the top of the active column.
    class MergeQueue {
    public:
        // Raised when the fused item exists.
        static inline engine::ClassEvent<Item&> OnMerged;

        std::vector<IMergeable*> mergeables;
        // The level's merge data when the queue was created.
        engine::Ref<::MergeQueueData> data;

        explicit MergeQueue(::MergeQueueData& mergeData);

        // Adds a mergeable once; a finished queue accepts nothing.
        void Add(IMergeable& mergeable);
        // Flies the items to the active column and fuses them.
        void Merge();
        // Destroys the objects of the collected items, last first.
        void DestroyQueue();
        // Average world position of the collected items.
        engine::Vec3 Center() const;
        // Set when the merge starts.
        bool IsFinished() const { return isFinished_; }

    private:
        bool isFinished_ = false;
    };

    // Set in Awake, cleared in OnDestroy.
    static inline PlayerController* Inctance = nullptr;

    engine::Ref<DrawnPath> drawnPath;
    // Layers the pointer cast tests (items and obstacles).
    std::uint32_t mergeablesLayer = 0;
    // The queue of the current or last drag.
    std::unique_ptr<MergeQueue> currentQueue;

    PlayerController() = default;
    // A copy starts without a queue: the queue belongs to the original's drag.
    PlayerController(const PlayerController& other);

    // Every cell whose item joined a queue in this level, each once.
    const std::vector<engine::Ref<Cell>>& PreviouslyClearedCells() const {
        return previouslyClearedCells_;
    }
    void SetPreviouslyClearedCells(std::vector<engine::Ref<Cell>> cells) {
        previouslyClearedCells_ = std::move(cells);
    }
    // Input is read only while true.
    bool IsEnabled() const { return isEnabled_; }
    void SetIsEnabled(bool enabled) { isEnabled_ = enabled; }

    void Enable();
    void Disable();
    // A new queue on the current level's merge data replaces the previous one.
    void CreateQueue();
    // Casts from the camera through the pointer and adds what it hits.
    void DetectMergeable();
    // Merges the current queue.
    void FinishQueue();
    void AddCell(Cell& cell);
    // Empties PreviouslyClearedCells.
    void Clear();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("drawnPath", drawnPath);
        v("mergeablesLayer", mergeablesLayer);
    }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::vector<engine::Ref<Cell>> previouslyClearedCells_;
    bool isEnabled_ = true;
};
