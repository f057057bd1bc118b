// Camera: a perspective view of the scene from its object's transform.
//
// Screen points are pixels with the origin at the bottom-left corner and y up,
// and z the distance in front of the camera (as mouse positions are given);
// viewport points are the same in [0, 1]. The UI canvas, whose pixels run from
// the top-left corner, converts at its edge.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Format.h"
#include "engine/core/Math.h"

namespace engine {

class Camera : public Component {
    ENGINE_COMPONENT(Camera)
public:
    float fieldOfView = 60;   // vertical, degrees
    // On a screen narrower than this aspect (width / height) the view keeps
    // the width it has at this aspect, so a taller phone sees more above and
    // below instead of less at the sides. 0: the vertical field always holds.
    float keepWidthBelowAspect = 0;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int depth = 0;            // the enabled camera with the highest depth is the main one

    template <class V>
    void Reflect(V& v) {
        v("fieldOfView", fieldOfView);
        v("keepWidthBelowAspect", keepWidthBelowAspect);
        v("nearClipPlane", nearClipPlane);
        v("farClipPlane", farClipPlane);
        v("backgroundColor", backgroundColor);
        v("depth", depth);
    }

    // A field of view outside (0, 180) degrees or clip planes out of order
    // draw nothing: {field, problem} for data (see ComponentRegistry).
    std::vector<std::pair<std::string, std::string>> DataProblems() const {
        std::vector<std::pair<std::string, std::string>> out;
        if (!(fieldOfView > 0 && fieldOfView < 180))
            out.emplace_back("fieldOfView", "expected more than 0 and less than 180 degrees, got " +
                                                Format("{0}", fieldOfView));
        if (!(nearClipPlane > 0))
            out.emplace_back("nearClipPlane",
                             "expected a distance above 0, got " + Format("{0}", nearClipPlane));
        if (!(farClipPlane > nearClipPlane))
            out.emplace_back("farClipPlane", "expected beyond the near plane (" +
                                                 Format("{0}", nearClipPlane) + "), got " +
                                                 Format("{0}", farClipPlane));
        return out;
    }

    // The enabled camera of the current scene with the highest depth, or null.
    static Camera* main();

    // Pixel size of the surface the camera draws to (the screen's).
    Vec2 PixelSize() const;
    float aspect() const;
    // The vertical field of view drawn, in degrees: fieldOfView, widened on
    // screens narrower than keepWidthBelowAspect.
    float verticalFieldOfView() const;

    // World to camera space (left-handed, +z in front).
    Mat4 WorldToCameraMatrix() const;
    // Camera space to GL clip space.
    Mat4 ProjectionMatrix() const;
    Mat4 ViewProjection() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;
    // Ray from the camera through a screen point, starting on the near plane.
    Ray ScreenPointToRay(Vec3 screen) const;
    Ray ViewportPointToRay(Vec3 viewport) const;

protected:
    // Enabled cameras are listed so main() needs no walk over the scene.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
