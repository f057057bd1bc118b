/*
 * Shows one of three level cameras by switching their objects on and off. Each public request
 * first cancels the waiting fall switch, so at most one routine is ever pending and the latest
 * request wins. Immediate and delayed fall requests meet in SwitchToFall, and every switch goes
 * through Activate.
 */
#include "camera/CameraController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/VirtualCamera.h"
#include "camera/CameraAgent.h"

CameraController* CameraController::Instance = nullptr;

void CameraController::Awake() { Instance = this; }

void CameraController::OnDisable() {
    // The scene stops our routines now; forget the handle with them.
    pending = {};
}

void CameraController::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void CameraController::SetCameras(engine::VirtualCamera* grid, engine::VirtualCamera* fall,
                                  engine::VirtualCamera* finish) {
    // A switch left waiting would otherwise carry the old target to the new fall camera.
    CancelPending();
    gridCamera = grid;
    fallCamera = fall;
    finishCamera = finish;
}

void CameraController::SetGridCamera() {
    CancelPending();
    Activate(gridCamera, "grid");
}

void CameraController::SetFinishCamera() {
    CancelPending();
    Activate(finishCamera, "finish");
}

void CameraController::SetFallCamera(engine::Transform* target, float delay) {
    CancelPending();
    if (delay <= 0) {
        SwitchToFall(target);
        return;
    }
    pending = StartRoutine(SwitchToFallLater(target, delay));
}

// Holds the target as a Ref across the wait, since a raw pointer could dangle if the object is
// destroyed meanwhile.
engine::Routine CameraController::SwitchToFallLater(engine::Ref<engine::Transform> target, float delay) {
    co_await engine::WaitSeconds(delay);
    // Cleared before switching, so IsFallSwitchPending is already false when the view changes.
    pending = {};
    SwitchToFall(target.Get());
}

void CameraController::SwitchToFall(engine::Transform* target) {
    Activate(fallCamera, "fall");
    if (!fallCamera) return;
    if (gridCamera) fallCamera->transform().SetPosition(gridCamera->transform().position());
    fallCamera->follow = target;
}

void CameraController::CancelPending() {
    if (pending) StopRoutine(pending);
    pending = {};
}

void CameraController::Activate(const engine::Ref<engine::VirtualCamera>& live, const char* what) {
    if (!live) {
        engine::Log::Warning("camera", "CameraController: no {0} camera to switch to; the view stays as it is", what);
        return;
    }
    // Compares the cameras themselves, so one that fills two slots is not switched off through the
    // other.
    for (const auto* rig : {&gridCamera, &fallCamera, &finishCamera})
        if (*rig && rig->Get() != live.Get()) (*rig)->gameObject().SetActive(false);
    live->gameObject().SetActive(true);
}
