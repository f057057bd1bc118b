// CameraController: the scene singleton that switches the view between the
// current level's three virtual cameras: the grid camera while the player
// drags, the fall camera that follows the merged item down its column, and
// the finish camera.
//
// Exactly one of the three rigs is active at a time: the switch activates the
// rig's object and deactivates the other two, and the CameraBrain on the main
// camera makes the one enabled virtual camera live, blending from the pose on
// screen by the blend its customBlends give for the pair of object names. So
// the rigs' priorities do not matter for this switch.
//
// The switch to the fall camera waits (scaled seconds); a newer request, and
// any switch to the grid or finish camera, cancels a pending one, so an item
// that dies or finishes right after its merge never leaves the fall camera on
// a dead target. The rigs belong to the level; when the level is gone the
// references read null and switches skip them.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/render/VirtualCamera.h"

#include "camera/CameraAgent.h"

class CameraController : public engine::Component {
    ENGINE_COMPONENT(CameraController)

public:
    static CameraController* Instance;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("Camera", camera);
    }

    // The main camera's agent.
    CameraAgent* Camera() const { return camera.Get(); }
    void SetCamera(CameraAgent* agent) { camera = agent; }

    engine::VirtualCamera* GridCamera() const { return gridCamera.Get(); }
    engine::VirtualCamera* FallCamera() const { return fallCamera.Get(); }
    engine::VirtualCamera* FinishCamera() const { return finishCamera.Get(); }

    void SetCameras(engine::VirtualCamera* grid, engine::VirtualCamera* fall, engine::VirtualCamera* finish);
    void SetGridCamera();
    void SetFinishCamera();
    // After `delay` scaled seconds (at once when it is 0 or less): the fall
    // camera, placed where the grid camera is, following `target`.
    void SetFallCamera(engine::Transform* target, float delay);
    // A delayed switch to the fall camera is waiting.
    bool IsFallSwitchPending() const { return static_cast<bool>(pending); }

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Routine SwitchToFallLater(engine::Ref<engine::Transform> target, float delay);
    void SwitchToFall(engine::Transform* target);
    void CancelPending();
    void Activate(const engine::Ref<engine::VirtualCamera>& live, const char* what);

    engine::Ref<CameraAgent> camera;
    engine::Ref<engine::VirtualCamera> gridCamera, fallCamera, finishCamera;
    engine::RoutineHandle pending;
};
