// InputJoyStick: a floating virtual joystick over the pointer. A press anchors
// the centre where it lands; dragging gives a two-dimensional axis whose
// length is the drag over `radius`, at most 1. Unless `fixedInitialPosition`,
// the centre trails a pointer that goes past the rim so it stays `radius`
// behind it, and reversing the drag answers at once.
//
// The pointer is measured in the main camera's local space at depth `camZ`
// (CameraController::Instance->Camera()), so the axis does not depend on the
// screen's pixel size. Without that camera the joystick waits. A press that
// began before the joystick was enabled anchors at its first held frame, so
// enabling it mid-drag gives no jump. A radius of 0 or less gives an axis of
// full length as soon as the pointer moves at all (warned about on load).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
}

class InputJoyStick : public engine::Component {
    ENGINE_COMPONENT(InputJoyStick)

public:
    static InputJoyStick* Instance;

    float radius = 1;      // camera-local drag length of full deflection; also the leash
    float camZ = 5;        // depth in front of the camera at which the pointer is measured
    bool fixedInitialPosition = false;
    float smoothness = -1;  // follow rate per second; negative: no smoothing

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("radius", radius);
        v("camZ", camZ);
        v("fixedInitialPosition", fixedInitialPosition);
        v("smoothness", smoothness);
    }

    // The drag's x/y direction times its deflection in [0, 1].
    engine::Vec2 GetAxis() const;
    static engine::Vec3 ScreenToLocalCamPos(engine::Vec3 screenPoint, float zDistance, const engine::Camera& camera);

    engine::Vec2 StartPosition() const { return startPosition; }
    engine::Vec3 StartCamLocalPosition() const { return startCamLocalPosition; }
    engine::Vec3 DragLocalCamDirection() const { return dragLocalCamDirection; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Anchor(engine::Vec3 p);

    engine::Vec2 startPosition{0};
    engine::Vec3 startCamLocalPosition{0};
    engine::Vec3 dragLocalCamDirection{0};
    engine::Vec3 targetDragLocalCamDirection{0};
    bool anchored = false;  // a press has been seen since enabled
};
