// InputSlider: a horizontal drag turned into a one-dimensional axis. While the
// pointer is held, `Axis()` blends each frame toward that frame's horizontal
// movement (camera-local units at depth `camZ`, times `speed`) by the factor
// `smoothness`; the blend is per frame, not per second. Release drops the axis
// to 0 at once.
//
// Like the joystick it measures through CameraController::Instance->Camera()
// and waits while there is none. A press that began before the slider was
// enabled starts measuring at its first held frame, so there is no jump from
// a stale position.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
}

class InputSlider : public engine::Component {
    ENGINE_COMPONENT(InputSlider)

public:
    static InputSlider* Instance;

    float speed = 1;       // axis units per camera-local unit of horizontal movement
    float smoothness = 1;  // blend per frame toward the new value, used clamped to [0, 1]
    float camZ = 5;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("speed", speed);
        v("smoothness", smoothness);
        v("camZ", camZ);
    }

    float Speed() const { return speed; }
    float Axis() const { return axis; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    static engine::Vec3 ScreenToLocalCamPos(engine::Vec3 screenPoint, float zDistance, const engine::Camera& camera);

    engine::Vec3 lastPosition{0};
    float axis = 0;
    bool pressSeen = false;  // lastPosition belongs to the press in progress
};
