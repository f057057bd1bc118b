/*
 * While drawing is on, casts the pointer's ray onto the trail plane in each LateUpdate and appends
 * the hit to the points if it lies far enough from the last one. The whole list is then copied to
 * the line renderer, and Stop empties both.
 */
#include "grid/DrawnPath.h"

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "input/InputController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "grid/Grid.h"
#include "grid/ILevelStage.h"
#include "util/DebugX.h"


void DrawnPath::StartDraw() {
    isActive_ = true;
}

void DrawnPath::Stop() {
    isActive_ = false;
    points.clear();
    ShowPoints();
}

engine::Vec3 DrawnPath::GetPointOnPlane() {
    return PointOnPlane().value_or(engine::Vec3(0));
}

std::optional<engine::Vec3> DrawnPath::PointOnPlane() const {
    CameraAgent* agent =
        CameraController::Instance ? CameraController::Instance->Camera() : nullptr;
    ILevelStage* level = ILevelStage::Live();
    Grid* grid = level ? level->GridItems() : nullptr;
    if (!agent || !grid) return std::nullopt;
    const engine::Ray ray = agent->GetScreenPointerRay(InputController::CurrentPointer());
    const engine::Transform& t = grid->transform();
    const engine::Plane plane(t.forward(), t.position() + engine::Vec3(0, 0, -kPlaneOffset));
    float d = 0;
    // The distance decides below instead of the call's result: it stays 0 for a parallel ray and
    // is negative for a plane behind the origin, so -3 becomes a point 3 units ahead.
    plane.Raycast(ray, d);
    // Parallel: no distance at all. Behind the origin: the mirrored point, so
    // the trail stays on the camera's side instead of jumping to the origin.
    if (d == 0) return std::nullopt;
    const engine::Vec3 p = ray.GetPoint(d < 0 ? -d : d);
    DebugX::DrawPoint(p, {0, 1, 1, 1}, 0.25f, 0);
    return p;
}

void DrawnPath::LateUpdate() {
    if (!isActive_) return;
    const std::optional<engine::Vec3> p = PointOnPlane();
    if (!p) return;
    if (!points.empty()) {
        const engine::Vec3 d = *p - points.back();
        // Both sides are squared lengths, so a step of 0.1 means a move of about 0.32 units.
        if (glm::dot(d, d) <= step) return;
    }
    points.push_back(*p);
    ShowPoints();
}

void DrawnPath::ShowPoints() {
    // Without a LineRenderer in the reference nothing is drawn, though the points still gather.
    if (auto* line = dynamic_cast<engine::LineRenderer*>(lineRenderer.Get())) line->positions = points;
}
