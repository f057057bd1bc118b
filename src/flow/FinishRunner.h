// FinishRunner: the cheering runner of every level. Its object carries the
// runner (a Character), a finish tape (a trigger tagged "Finish") and the
// strip of ground the runner stands on. When a level starts the whole set
// moves to that level's spawn point and the runner idles there; when an item
// reaches the finish the runner dashes through the tape, which completes the
// level as any character's finish does, and dances at the stop point, facing
// the camera. The tape's ribbon drops once the level is complete.
//
// A level may end before the runner gets there (the session completes it
// 0.7 s after the item's finish); the runner still runs in and dances. A lost
// level leaves it idle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "items/Character.h"

class Item;
class LevelController;

class FinishRunner : public engine::Component {
    ENGINE_COMPONENT(FinishRunner)
public:
    engine::Ref<Character> runner;
    // Where the dash ends and the dance starts.
    engine::Ref<engine::Transform> stopPoint;
    // Dropped when the level is complete.
    engine::Ref<engine::GameObject> ribbon;
    // Seconds between the item's finish and the start of the dash.
    float reactionDelay = 0.1f;
    // Within this distance of the stop point the dash ends.
    float arriveDistance = 0.08f;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("runner", runner, engine::kRequired);
        v("stopPoint", stopPoint, engine::kRequired);
        v("ribbon", ribbon);
        v("reactionDelay", reactionDelay);
        v("arriveDistance", arriveDistance);
    }

    // Moves the set to the live level's spawn point and idles the runner.
    void PlaceAtSpawn();
    // Starts the dash (after reactionDelay).
    void Cheer();
    bool IsRunning() const { return running_; }

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void Item_OnFinish(Item& item);
    void LevelController_OnLevelStart();
    void LevelController_OnLevelComplete();

    bool running_ = false;
    float wait_ = -1;  // seconds left before the dash; < 0: none pending
    engine::Connections sessionEvents_;
};
