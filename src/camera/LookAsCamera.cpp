/*
 * Turns the object to the camera agent's own forward, so objects at different places all end up
 * parallel.
 */
#include "camera/LookAsCamera.h"

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "engine/core/GameObject.h"

void LookAsCamera::LateUpdate() {
    const CameraAgent* agent = CameraController::Instance ? CameraController::Instance->Camera() : nullptr;
    if (!agent) return;
    transform().SetRotation(engine::math::LookRotation(agent->transform().forward(), engine::math::kUp));
}
