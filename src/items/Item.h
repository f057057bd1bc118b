// Item: the abstract base of the weapon items. An item waits in a grid cell
// with its level printed on it; the item a merge creates falls down the active
// column, loses health in every block it enters, melts meltables and smashes
// stems, and either reaches the finish or runs out of health. Both outcomes
// are announced through class-wide events, and one item gets at most one of
// them: a destroyed item never enters the finish, and a finished item loses
// health in a block without being destroyed. An item that falls past the
// finish point without touching its volume counts as having entered it.
//
// The item reads the live level (its merge data, finish and melt effect)
// through ILevelStage and writes its label directly; the gold a broken stem pays
// is the level controller's, told through OnStemBroken.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "grid/ICellItem.h"
#include "grid/IMergeable.h"

class Block;
class Meltable;

class Item : public engine::Component, public ICellItem, public IMergeable {
public:
    enum class State { Idle = 0, Fall = 1, OnFinish = 2, Destroyed = 3 };

    // The item reached the finish line.
    static inline engine::ClassEvent<Item&> OnFinish;
    // The item's health ran out.
    static inline engine::ClassEvent<Item&> OnDestroyed;
    // The weapon breaks where it is, its shards flying (raised right after
    // OnDestroyed): the cue for the break's sound and anything else that
    // dresses the break; the round's flow listens to OnDestroyed.
    static inline engine::ClassEvent<Item&> OnBroken;
    // The item broke a stem at this position; the level pays its income.
    static inline engine::ClassEvent<Item&, engine::Vec3> OnStemBroken;

    // Child label showing "LEVEL {0}"; a TextMesh, held as its component.
    engine::Ref<engine::Component> levelText;
    // Trail effect, hidden until the fall starts.
    engine::Ref<engine::GameObject> trail;
    // Cruising fall speed, units per second.
    float fallSpeed = 0;
    // Uniform scale reached by ScaleUp.
    float scaleUp = 1.25f;
    // The running fall routine, or none.
    engine::RoutineHandle falling;
    float currentFallSpeed = 0;
    // Meltables being melted now, in order of entry.
    std::vector<engine::Ref<Meltable>> currentMeltables;

    // ICellItem
    ::Cell* Cell() const override { return cell_; }
    void SetCell(::Cell* cell) override { cell_ = cell; }
    engine::Transform& Transform() override;

    // IMergeable
    int Level() const override { return level_; }
    // Also refreshes the label and sets the health of the level (kept as it
    // was while no level is current).
    void SetLevel(int level) override;
    // Ease-in-sine flight to a world position, then `onComplete` if given.
    void MoveTo(engine::Vec3 position, float duration, std::function<void()> onComplete) override;
    // Only a waiting item joins: a falling, finished or dying one stays out.
    bool CanJoin() const override { return currentState_ == State::Idle; }
    // The level, then the fall, then the scale-up.
    void StartFused(int level) override;

    // Starts the fall routine (still for 0.2 s, then down at a speed that
    // closes clamp(level x 0.1, 0.1, 1) of its gap to the target each frame)
    // and the boost 0.5 s later; nothing while already falling.
    virtual void StartFall();
    // Stops at the finish line.
    virtual void FinishFall();
    // What the kind does when its health runs out.
    virtual void Die() = 0;
    // Scale from zero to 1 over 0.1 s.
    virtual void Show(std::function<void()> onComplete = {});
    // Scale to zero over 0.1 s.
    virtual void Hide(std::function<void()> onComplete = {});
    // Scale to 1.2 and back over 0.2 s; played when the drag touches the item.
    void Popup() override;
    // Hooks with empty bodies.
    virtual void DamageShake();
    virtual void Highlight();
    virtual void Dehighlight();

    // Scale to scaleUp over 0.2 s; played on the merged item.
    void ScaleUp();
    // Boosted fall speed (four times) and its effect.
    void EnableSpeedUp();
    void DisableSpeedUp();
    void ShowTrail();
    void HideTrail();

    State CurrentState() const { return currentState_; }
    float Health() const { return health_; }
    bool IsOnFinish() const { return isOnFinish_; }
    bool IsSpeedUpEnabled() const { return isSpeedUpEnabled_; }

    // How far below the finish point an item may fall without touching the
    // finish volume before it counts as having entered it.
    static constexpr float kFinishMissMargin = 1.0f;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("levelText", levelText);
        v("trail", trail);
        v("level", level_);
        v("fallSpeed", fallSpeed);
        v("scaleUp", scaleUp);
    }

protected:
    // Refreshes label and health, hides the trail.
    void Awake() override;
    // Subscribe to and unsubscribe from Meltable::OnMelted.
    void OnEnable() override;
    void OnDisable() override;
    // Drives the melting of currentMeltables.
    void Update() override;
    // Blocks ("Block") and the finish ("Finish"). A "Block" volume without a
    // Block component is reported and ignored.
    void OnTriggerEnter(engine::Collider& other) override;
    // Kills the item's tweens and the speed-up timer, stops the melt effect.
    void OnDestroy() override;

private:
    engine::Routine FallRoutine();
    void TakeDamage(float amount);
    // The finish handling, from the "Finish" volume or from falling past it.
    void EnterFinish();
    void HitStem(Block& stem);
    // Tells the sound controller when the item starts and stops melting.
    void ShowMelting(bool melting);
    // Drops a melted meltable from currentMeltables, whoever melted it.
    void Meltable_OnMelted(Meltable& meltable, Item& melter);
    // Id of the speed-up timer: "{0}SpeedUp" with the transform's instance id.
    std::string SpeedUpId() const;

    int level_ = 0;
    State currentState_ = State::Idle;
    float health_ = 0;
    bool isOnFinish_ = false;
    ::Cell* cell_ = nullptr;
    bool isSpeedUpEnabled_ = false;
    // Whether the sound controller was told this item melts.
    bool isMelting_ = false;
};
