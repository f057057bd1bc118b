/*
 * Looks the camera up afresh on each call, so callers store nothing but must handle null.
 */
#include "input/ControlCamera.h"

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"

const engine::Camera* ControlCamera() {
    const CameraController* controller = CameraController::Instance;
    const CameraAgent* agent = controller ? controller->Camera() : nullptr;
    return agent ? agent->Camera() : nullptr;
}
