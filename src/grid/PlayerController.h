// PlayerController: turns the player's drag into a merge. A press on the scene
// starts a MergeQueue, a thick ray from the camera collects the items under
// the finger while the pointer is held, and the release (or an obstacle) ends
// the drag. The merge flies the items to the top of the active column for
// 0.3 s and replaces them with one item of the summed level from the level's
// item ladder, which then starts its fall.
//
// The merge reads the live level through ILevelStage (its merge data, its
// object and the active column) and works with what sits in the cells through
// their faces (IMergeable, IObstacle): it pops obstacles, starts the fused
// item's fall and plays its haptics on VibrationController directly. Without a level a
// press starts nothing, and a hit nobody claims is ignored.
//
// Rules of play:
// - A drag starts only on a press over the scene, so taps on windows and
//   buttons never drag the grid behind them; the pieces in `pressThroughUi`
//   (the tutorial hint) count as scene.
// - Only an item in a live cell, whose object is not being destroyed, joins;
//   a hit on a child collider counts for the nearest ancestor with an item,
//   and a hit that nothing claims is ignored.
// - A queue whose flights are still running is kept alive by the controller
//   until its merge has finished, even when a newer press replaced it, so the
//   flights' completions never reach a freed queue, and its items cannot join
//   another drag. When the item that closes a flight is gone before it lands
//   (its tween died with it), the merge finishes at once; when the level went
//   with it, nothing is made.
// - A sum past the ladder gets the last step's template (the ladder logs the
//   error); should no template come at all, the items are dropped and input is
//   switched back on, since nothing falls that would switch it on later.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
// Completes the template type that MergeQueueData reflects.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "grid/Cell.h"
#include "grid/DrawnPath.h"
#include "grid/IMergeable.h"
#include "grid/MergeQueueData.h"

class InputController;

class PlayerController : public engine::Component {
    ENGINE_COMPONENT(PlayerController)

public:
    // The feedback a drag gives, played on VibrationController (nothing without one).
    enum class Haptic { LightImpact, MediumImpact, Failure };
    static void Play(Haptic haptic);
    // What a touched obstacle turned out to be once it popped.
    enum class ObstacleKind { None, Dynamite, Other };

    // The mergeable on a hit object or its nearest ancestor that has one,
    // when its object is not being destroyed and it sits in a live cell.
    static IMergeable* FindMergeable(engine::GameObject& hit);

    // The items of one drag, in order of first touch, and their merge into one
    // item of the summed level at the top of the active column.
    class MergeQueue {
    public:
        // Raised when the fused item exists.
        static inline engine::ClassEvent<IMergeable&> OnMerged;
        // Length of the flight to the column.
        static constexpr float kFlightDuration = 0.3f;

        std::vector<IMergeable*> mergeables;
        // The level's merge data when the queue was created.
        engine::Ref<::MergeQueueData> data;

        explicit MergeQueue(::MergeQueueData& mergeData);
        MergeQueue(const MergeQueue&) = delete;
        MergeQueue& operator=(const MergeQueue&) = delete;
        ~MergeQueue();

        // Adds a mergeable once, with a light haptic; a finished queue accepts nothing.
        void Add(IMergeable& mergeable);
        // Flies the items to the active column and fuses them; nothing when
        // finished already or when no collected item is left.
        void Merge();
        // Destroys the objects of the collected items, last first, and empties
        // the list; IsFinished stays as it was.
        void DestroyQueue();
        // Average world position of the collected items still there; the zero
        // vector for none.
        engine::Vec3 Center() const;
        // Set when the merge starts.
        bool IsFinished() const { return isFinished_; }
        // The merge has started and its last item has not landed yet.
        bool IsFlying() const { return flying_; }
        bool Contains(const IMergeable& mergeable) const;
        // Finishes a flight whose last item vanished before it landed.
        void FinishIfLastItemLost();

    private:
        bool IsLive(std::size_t index) const { return live_[index].IsAlive(); }
        void FinishMerge();
        void DestroyItem(std::size_t index);

        bool isFinished_ = false;
        bool flying_ = false;
        // Parallel to mergeables: the items' objects, which say when an item is gone.
        std::vector<engine::Ref<engine::GameObject>> live_;
        // Set by Merge.
        int level_ = 0;
        engine::Vec3 target_{0};
        std::size_t last_ = 0;
        // The level object the fused item goes under, taken when the merge starts.
        engine::Ref<engine::GameObject> levelObject_;
        bool hadLevel_ = false;
        // Flights hold a weak copy, so a completion after the queue is gone does nothing.
        std::shared_ptr<MergeQueue*> self_;
    };

    // An upgrade like the merge data's, without Reset; kept for data that
    // names it, the game itself buys upgrades from the merge data.
    class Upgrade : private ::MergeQueueData::Upgrade {
        using Base = ::MergeQueueData::Upgrade;

    public:
        using Base::currentLevel;
        using Base::CurrentLevel;
        using Base::initialPrice;
        using Base::IsLastLevel;
        using Base::levelsRange;
        using Base::LevelUp;
        using Base::Price;
        using Base::Reflect;
        using Base::SetCurrentLevel;
        using Base::Value;
        using Base::valueRange;
    };

    // Set in Awake, cleared in OnDestroy.
    static inline PlayerController* Inctance = nullptr;

    engine::Ref<DrawnPath> drawnPath;
    // Layers the pointer cast tests (items and obstacles).
    std::uint32_t mergeablesLayer = 0;
    // Interface pieces a press on which still counts as a press on the scene
    // (the tutorial hint, drawn over the grid).
    std::vector<engine::Ref<engine::RectTransform>> pressThroughUi;
    // The queue of the current or last drag.
    std::unique_ptr<MergeQueue> currentQueue;

    // Radius and length of the pointer cast.
    static constexpr float kCastRadius = 0.5f;
    static constexpr float kCastLength = 64;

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
    // A new queue on the current level's merge data replaces the previous one;
    // without a level there is no queue.
    void CreateQueue();
    // Casts from the camera through the pointer and adds what it hits.
    void DetectMergeable();
    // Merges the current queue.
    void FinishQueue();
    void AddCell(Cell& cell);
    // Empties PreviouslyClearedCells.
    void Clear();
    // Merges started by earlier drags whose items are still in the air.
    std::size_t FlyingQueuesCount() const { return flyingQueues_.size(); }

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("drawnPath", drawnPath);
        v("mergeablesLayer", mergeablesLayer);
        v("pressThroughUi", pressThroughUi);
    }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool IsScenePress(const InputController& input) const;
    // Lets go of the current queue, keeping it while its flights run.
    void DropQueue();
    bool IsInFlight(const IMergeable& mergeable) const;

    std::vector<engine::Ref<Cell>> previouslyClearedCells_;
    std::vector<std::unique_ptr<MergeQueue>> flyingQueues_;
    bool isEnabled_ = true;
};
