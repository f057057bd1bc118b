// DrawnPath: the finger's trail, a line through points taken on a plane in
// front of the grid while the drag lasts. The plane faces the way the current
// level's item grid faces and lies two units toward the camera from it (along
// the world's back axis); a new point is kept only once the pointer has moved
// far enough from the last one.
//
// A pointer ray parallel to the plane gives no point, and a plane behind the
// ray's origin is mirrored in front of it, so the trail never jumps to the
// world origin. The plane follows the live level's item grid (ILevelStage),
// and the points are handed to the LineRenderer as they come.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

class Grid;

class DrawnPath : public engine::Component {
    ENGINE_COMPONENT(DrawnPath)

public:
    // How far the trail plane lies in front of the grid.
    static constexpr float kPlaneOffset = 2;

    // A LineRenderer, held as its component.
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
    // The pointer's point on the trail plane; the zero vector when there is
    // none (no camera, no level, or a ray parallel to the plane).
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
    std::optional<engine::Vec3> PointOnPlane() const;
    void ShowPoints();

    bool isActive_ = false;
};
