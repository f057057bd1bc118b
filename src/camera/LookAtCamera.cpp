/*
 * Turns the object along the line from itself to the camera agent.
 */
#include "camera/LookAtCamera.h"

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "engine/core/GameObject.h"

void LookAtCamera::LateUpdate() {
    const CameraAgent* agent = CameraController::Instance ? CameraController::Instance->Camera() : nullptr;
    if (!agent) return;
    engine::Vec3 forward = agent->transform().position() - transform().position();
    // Within about 1e-6 units there is no usable direction to turn to.
    if (glm::dot(forward, forward) < 1e-12f) return;
    transform().SetRotation(engine::math::LookRotation(forward, engine::math::kUp));
}
