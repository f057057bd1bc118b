#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"

namespace engine {
namespace {

struct Pose {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
};

class CameraConversions : public ::testing::TestWithParam<Pose> {
protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        GameObject& go = scene.CreateGameObject("Camera");
        go.transform().SetPosition(GetParam().position);
        go.transform().SetEulerAngles(GetParam().euler);
        cam = &go.AddComponent<Camera>();
        cam->fieldOfView = GetParam().fov;
    }
    Scene scene;
    Camera* cam = nullptr;
};

// Points in front of the camera, given in the camera's own frame so every
// pose sees them: x right, y up, z ahead.
const Vec3 kLocalPoints[] = {{0, 0, 5}, {1, 2, 10}, {-3, -1, 4}, {0.2f, -4, 30}, {5, 5, 12}, {0, 0, 0.5f}};

TEST_P(CameraConversions, WorldScreenAndViewportRoundTrip) {
    for (Vec3 local : kLocalPoints) {
        Vec3 world = cam->transform().TransformPoint(local);
        Vec3 screen = cam->WorldToScreenPoint(world);
        EXPECT_NEAR(screen.z, local.z, 1e-3f) << "screen z is the distance ahead";
        Vec3 back = cam->ScreenToWorldPoint(screen);
        EXPECT_NEAR(glm::distance(back, world), 0, 2e-3f * local.z) << local.x << "," << local.y << "," << local.z;

        Vec3 viewport = cam->WorldToViewportPoint(world);
        Vec3 fromViewport = cam->ViewportToWorldPoint(viewport);
        EXPECT_NEAR(glm::distance(fromViewport, world), 0, 2e-3f * local.z);
        Vec3 asScreen = cam->ViewportToScreenPoint(viewport);
        EXPECT_NEAR(glm::distance(asScreen, screen), 0, 1e-2f);
        Vec3 asViewport = cam->ScreenToViewportPoint(screen);
        EXPECT_NEAR(glm::distance(asViewport, viewport), 0, 1e-4f);

        // The ray through the point's pixel starts on the near plane and passes through it.
        Ray ray = cam->ScreenPointToRay(screen);
        Vec3 toPoint = world - ray.origin;
        Vec3 offLine = toPoint - ray.direction * glm::dot(toPoint, ray.direction);
        EXPECT_NEAR(glm::length(offLine), 0, 2e-3f * local.z);
        EXPECT_GT(glm::dot(toPoint, ray.direction), 0);
        Vec3 originLocal = cam->transform().InverseTransformPoint(ray.origin);
        EXPECT_NEAR(originLocal.z, cam->nearClipPlane, 1e-3f);
        EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
    }
}

TEST_P(CameraConversions, ScreenOriginIsBottomLeftWithYUp) {
    Vec3 ahead = cam->transform().TransformPoint({0, 0, 10});
    Vec3 centre = cam->WorldToScreenPoint(ahead);
    EXPECT_NEAR(centre.x, 270, 0.05f);
    EXPECT_NEAR(centre.y, 480, 0.05f);
    Vec3 up = cam->WorldToScreenPoint(cam->transform().TransformPoint({0, 1, 10}));
    Vec3 right = cam->WorldToScreenPoint(cam->transform().TransformPoint({1, 0, 10}));
    EXPECT_GT(up.y, centre.y);
    EXPECT_GT(right.x, centre.x);
    // The top edge of the view is half the field of view up.
    float half = cam->fieldOfView * 0.5f * math::kDeg2Rad;
    Vec3 topEdge = cam->WorldToViewportPoint(cam->transform().TransformPoint({0, std::tan(half) * 10, 10}));
    EXPECT_NEAR(topEdge.y, 1, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Poses, CameraConversions,
                         ::testing::Values(Pose{"Identity", {0, 0, 0}, {0, 0, 0}, 60},
                                           Pose{"LookingDown", {0, 12, -8}, {45, 0, 0}, 50},
                                           Pose{"Turned", {3, 2, 1}, {10, 135, 0}, 70},
                                           Pose{"Rolled", {-5, 1, 4}, {-20, 300, 15}, 35}),
                         [](const auto& p) { return std::string(p.param.name); });

// A taller screen than the camera keeps the width for sees as far to the
// sides as that screen, and more above and below; wider screens are as set.
TEST(Camera, KeepsItsWidthOnScreensNarrowerThanItsAspect) {
    struct Case {
        int w, h;
        float keep;
    };
    const std::vector<Case> cases = {{540, 960, 0.5625f}, {540, 1200, 0.5625f}, {540, 1600, 0.5625f},
                                     {768, 1024, 0.5625f}, {540, 1200, 0}};
    Scene scene;
    auto& cam = scene.CreateGameObject("Camera").AddComponent<Camera>();
    cam.fieldOfView = 51;
    const float referenceHalfWidth = std::tan(51 * 0.5f * math::kDeg2Rad) * 0.5625f;
    for (const Case& k : cases) {
        Screen::SetSize(k.w, k.h);
        cam.keepWidthBelowAspect = k.keep;
        const float halfTan = std::tan(cam.verticalFieldOfView() * 0.5f * math::kDeg2Rad);
        const bool narrower = k.keep > 0 && cam.aspect() < k.keep;
        if (narrower)
            EXPECT_NEAR(halfTan * cam.aspect(), referenceHalfWidth, 1e-5f) << k.w << "x" << k.h << ": the same width";
        else
            EXPECT_FLOAT_EQ(cam.verticalFieldOfView(), 51) << k.w << "x" << k.h;
        // Projection and rays agree with the field drawn: the screen's right edge
        // at mid-height lies on the drawn half-width.
        const Ray edge = cam.ScreenPointToRay({float(k.w), k.h * 0.5f, 0});
        EXPECT_NEAR(edge.direction.x / edge.direction.z, halfTan * cam.aspect(), 1e-4f) << k.w << "x" << k.h;
    }
    Screen::SetSize(540, 960);
}

TEST(Camera, TheEnabledCameraWithTheHighestDepthIsMain) {
    Scene scene;
    auto& a = scene.CreateGameObject("A").AddComponent<Camera>();
    auto& b = scene.CreateGameObject("B").AddComponent<Camera>();
    b.depth = 2;
    EXPECT_EQ(Camera::main(), &b);
    b.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &a);
    a.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace engine
