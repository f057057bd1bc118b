// TutorialView: the first level's hint, a finger that moves along a path of
// points forever at `speed` units per second. Tapping the view hides it.
//
// The finger never passes the point it heads for, so a one-point path holds
// it still on that point; an empty path, or no finger, shows the view
// without moving anything. Points and finger are read by their local
// position, the anchored position for interface objects.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"

class TutorialView : public engine::Component, public engine::IPointerDownHandler {
    ENGINE_COMPONENT(TutorialView)

public:
    std::vector<engine::Ref<engine::Transform>> path;
    engine::Ref<engine::Transform> finger;
    // Local units per second.
    float speed = 500;
    // Compared with the squared distance to the target point.
    float minDistanceToPoint = 100;
    int currentPointIndex = 0;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("path", path);
        v("finger", finger);
        v("speed", speed);
        v("minDistanceToPoint", minDistanceToPoint);
        v("currentPointIndex", currentPointIndex);
    }

    bool IsPlaying() const { return isPlaying; }
    void Show();
    void Hide();
    void Play() { isPlaying = true; }
    void Stop() { isPlaying = false; }

    void OnPointerDown(engine::PointerEventData& data) override;

    // Local position of a point or the finger (anchored position in a canvas).
    static engine::Vec3 LocalPosition(const engine::Transform& t);
    static void SetLocalPosition(engine::Transform& t, engine::Vec3 p);

protected:
    void Start() override;
    void Update() override;

private:
    bool isPlaying = false;
};
