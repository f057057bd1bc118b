// DrawnPath: the finger's trail, a line through points taken on a plane in
// front of the grid while the drag lasts.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

class DrawnPath : public engine::Component {
    ENGINE_COMPONENT(DrawnPath)

public:
    // A LineRenderer; held as its component until the line renderer lands.
    engine::Ref<engine::Component> lineRenderer;
    // A new point is taken only when its squared distance from the last one
    // exceeds this.
    float step = 0.1f;
    std::vector<engine::Vec3> points;

    // The trail follows the pointer while true.
    bool IsActive() const { return isActive_; }
    void SetIsActive(bool active) { isActive_ = active; }

    void StartDraw();
    // Stops following and clears the trail.
    void Stop();
    // The pointer's point on the trail plane.
    engine::Vec3 GetPointOnPlane();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("lineRenderer", lineRenderer);
        v("step", step);
    }

protected:
    void LateUpdate() override;

private:
    bool isActive_ = false;
};
