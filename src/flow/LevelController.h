// LevelController: the state of the level being played and its transitions
// prepare -> start -> complete or lose -> reset. It reacts to the class-wide
// events of items, blocks, obstacles, meltables and the merge queue, pays the
// level reward at completion and persists the level number.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {
class Transform;
}

class Character;
class IMergeable;
class Item;
class Meltable;
class Obstacle;

class LevelController : public engine::Component {
    ENGINE_COMPONENT(LevelController)

public:
    // Set in Awake, cleared in OnDestroy.
    static inline LevelController* Instance = nullptr;

    bool enableChest = false;
    // A chest is due on every level number divisible by this.
    int showChestEachNthLevel = 5;
    bool enableBonusLevel = false;
    // A bonus level falls on every level number divisible by this.
    int bonusLevelEachNthLevel = 4;
    // Seconds between completion and the completed window.
    float delayAfterLevelComplete = 0;

    // Subscribe-only; the controller raises them.
    engine::Sink<>& OnLevelStart() { return onLevelStart_; }
    engine::Sink<>& OnLevelComplete() { return onLevelComplete_; }
    engine::Sink<>& OnLevelFail() { return onLevelFail_; }
    engine::Sink<>& OnChestWindow() { return onChestWindow_; }

    // What the interface shows of the flow, class-wide so the screens can
    // listen before the controller exists: the level number shown changed;
    // the tutorial hint is wanted (level 1) or not; play opens (the HUD);
    // a level completed and its results are ready, then due on screen after
    // delayAfterLevelComplete; the game is over; the main menu is wanted.
    static inline engine::ClassEvent<int> OnLevelNumberShown;
    static inline engine::ClassEvent<bool> OnTutorialWanted;
    static inline engine::ClassEvent<> OnPlayOpened;
    static inline engine::ClassEvent<> OnCompletedReady;
    static inline engine::ClassEvent<> OnCompletedDue;
    static inline engine::ClassEvent<> OnGameOver;
    static inline engine::ClassEvent<> OnMainMenuWanted;

    // 1-based level number shown to the player; saved as "CurrentLevel".
    int CurrentLevel() const { return currentLevel_; }
    void SetCurrentLevel(int level) { currentLevel_ = level; }
    bool IsOnLevel() const { return isOnLevel_; }
    void SetIsOnLevel(bool on) { isOnLevel_ = on; }
    bool IsLevelCompleted() const { return isLevelCompleted_; }
    void SetIsLevelCompleted(bool completed) { isLevelCompleted_ = completed; }
    bool IsLevelFailed() const { return isLevelFailed_; }
    void SetIsLevelFailed(bool failed) { isLevelFailed_ = failed; }
    // A bonus level doubles the level reward.
    bool IsBonusLevel() const { return isBonusLevel_; }
    void SetIsBonusLevel(bool bonus) { isBonusLevel_ = bonus; }

    // Handler of the default-save-pulled event: loads the level number.
    void OnLoad();
    void PrepareLevel();
    void PrepareBonusLevel();
    void OnPreapareLevel();
    void StartLevel();
    // Hooks for screens; they change nothing.
    void PauseLevel();
    void ContinueLevel();
    // Clears IsOnLevel only.
    void FinishLevel();
    // Both act only while IsOnLevel: the first outcome of a level wins.
    void CompleteLevel();
    void LoseLevel();
    // Moves on to the next level (or the same one after a loss) and saves;
    // only once the level has ended, so a second click does nothing.
    void ResetLevel();
    void RestartLevel();
    void SaveLevel();
    // Whether a chest is due now; raises OnChestWindow when it is.
    bool InvokeChestSpawn();
    // Whether the level number `backwardOffset` levels back is a bonus level.
    bool InvokeBonusLevel(int backwardOffset);

    // Handlers of the class-wide events, subscribed in Awake.
    void Item_OnFinish(Item& item);
    void Item_OnDestroyed(Item& item);
    void MergeQueue_OnMerged(IMergeable& item);
    void Block_OnDestroyed();
    void Obstacle_OnDestroyed(Obstacle& obstacle);
    void Meltable_OnMelted(Meltable& meltable, Item& item);
    void Item_OnStemBroken(Item& item, engine::Vec3 stemPosition);
    void Character_OnFinish(Character& character);

    // The reactions of those handlers, given only what they read of the
    // raiser: where the item touched the finish, the merged item's transform,
    // where a meltable melted and the melter's level.
    void ReachFinish(engine::Vec3 itemPosition);
    void StartNextRound();
    void FollowMergedItem(engine::Transform& item);
    void PayMelt(engine::Vec3 meltablePosition, int itemLevel);
    // The one road of income: the item level's income from the live level's
    // merge data into the wallet, and its floating text at `textPosition`.
    void PayIncome(engine::Vec3 textPosition, int itemLevel);
    // Loses the level when the current level's item grid holds no item.
    void LoseIfGridEmpty();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("enableChest", enableChest);
        v("showChestEachNthLevel", showChestEachNthLevel);
        v("enableBonusLevel", enableBonusLevel);
        v("bonusLevelEachNthLevel", bonusLevelEachNthLevel);
        v("delayAfterLevelComplete", delayAfterLevelComplete);
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Event<> onLevelStart_;
    engine::Event<> onLevelComplete_;
    engine::Event<> onLevelFail_;
    engine::Event<> onChestWindow_;
    int currentLevel_ = 1;
    bool isOnLevel_ = false;
    bool isLevelCompleted_ = false;
    bool isLevelFailed_ = false;
    bool isBonusLevel_ = false;
    // The wait before the completed window opens; moving on ends it, so the
    // window of a level that was left already never opens over the next one.
    engine::Sequence completedWindowDelay_;
};
