/*
 * Checks the helpers of Utilities against worked results, from value mapping through geometry and
 * colour to scene objects. Many tests build a table whose entries already hold the helper's
 * result, then compare it in a loop that prints the failing label or input. Helpers that take no
 * time argument read the scene clock, so their tests create a scene and set its clock before the
 * call. Tests that need objects share a fixture that owns a scene and silences the log, and tests
 * of random helpers seed the shared generator first so that their draws repeat.
 */
#include "util/Utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Absolute tolerance for small float results. Angles in degrees and camera sizes below use a
// looser 1e-3, as their larger values carry larger rounding errors.
constexpr float kEps = 1e-4f;

// [SECTION] Value mapping

TEST(UtilitiesValueMapping, RemapNormalizeAndDenormalizeFollowTheirFormulas) {
    struct Case {
        const char* what;
        float got;
        float expected;
    };
    // Remap takes the share of the input range and applies it to the output: 5 in 0..10 is 0.5, so
    // 100 + 0.5 × 100 = 150, while 20 is a share of 2 and gives 300 unless clamped. Normalize
    // gives the share itself: (15 − 10) / (30 − 10) = 0.25, or 1 − 0.25 inverted. An empty range
    // has no share and counts as 0, so Remap returns the output's start.
    const Case cases[] = {
        {"remap middle", Utilities::Remap(5, 0, 10, 100, 200, false), 150},
        {"remap extrapolates", Utilities::Remap(20, 0, 10, 100, 200, false), 300},
        {"remap clamps above", Utilities::Remap(20, 0, 10, 100, 200, true), 200},
        {"remap clamps below", Utilities::Remap(-5, 0, 10, 100, 200, true), 100},
        {"remap reversed output", Utilities::Remap(2, 0, 10, 1, 0, false), 0.8f},
        {"remap empty input range", Utilities::Remap(7, 3, 3, 10, 20, false), 10},
        {"normalize", Utilities::Normalize(15, 10, 30, false, false), 0.25f},
        {"normalize inverse", Utilities::Normalize(15, 10, 30, true, false), 0.75f},
        {"normalize unclamped", Utilities::Normalize(40, 10, 30, false, false), 1.5f},
        {"normalize clamped", Utilities::Normalize(40, 10, 30, false, true), 1},
        {"normalize clamped inverse", Utilities::Normalize(0, 10, 30, true, true), 1},
        {"normalize empty range", Utilities::Normalize(5, 2, 2, false, false), 0},
        {"normalize empty range inverse", Utilities::Normalize(5, 2, 2, true, false), 1},
        // max comes before min
        {"denormalize", Utilities::Denormalize(0.25f, 30, 10), 15},
        {"denormalize at 0 is min", Utilities::Denormalize(0, 30, 10), 10},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, kEps) << c.what;
}

TEST(UtilitiesValueMapping, RemapWithClampNeverLeavesTheOutputRange) {
    struct Range {
        float inMin, inMax, outMin, outMax;
    };
    // Beside the plain range these cover a reversed output, a reversed input and an empty input.
    // Reversed outputs are why the bounds below go through min and max.
    const Range ranges[] = {{0, 1, 0, 10}, {0, 1, 10, 0}, {5, -5, -1, 1}, {2, 2, 3, 4}};
    for (const Range& r : ranges)
        for (float v = -100; v <= 100; v += 0.5f) {
            // Steps of 0.5 are exact in binary, so the sweep lands on the ends of the input
            // ranges. The bounds have no tolerance: a clamped result may not overshoot even by
            // rounding.
            float out = Utilities::Remap(v, r.inMin, r.inMax, r.outMin, r.outMax, true);
            EXPECT_GE(out, std::min(r.outMin, r.outMax)) << v;
            EXPECT_LE(out, std::max(r.outMin, r.outMax)) << v;
        }
}

TEST(UtilitiesValueMapping, RoundingGoesHalfToEvenAndSignsAreBytes) {
    struct Case {
        float value;
        int digits;
        float expected;
    };
    // The ties are exact in binary, so they really test the half-to-even rule: 0.125 × 100 = 12.5
    // goes to 12, and 0.375 × 100 = 37.5 goes to 38. Negative digits round to the left of the
    // point: 1250 is 12.5 hundreds, hence 1200, and 1350 is 13.5 hundreds, hence 1400.
    const Case cases[] = {
        {2.5f, 0, 2},          {3.5f, 0, 4},     {-2.5f, 0, -2},     {-3.5f, 0, -4},
        {2.4f, 0, 2},          {2.6f, 0, 3},     {0.125f, 2, 0.12f}, {0.375f, 2, 0.38f},
        {1.23456f, 3, 1.235f}, {1250, -2, 1200}, {1350, -2, 1400},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Utilities::RoundToDecimalPlaces(c.value, c.digits), c.expected)
            << c.value << " to " << c.digits;

    EXPECT_EQ(Utilities::RoundToOne(0.001f), 1);
    EXPECT_EQ(Utilities::RoundToOne(-7), -1);
    EXPECT_EQ(Utilities::RoundToOne(0), 0);
    // NaN is neither above nor below zero, so it gets no sign.
    EXPECT_EQ(Utilities::RoundToOne(std::nanf("")), 0);
}

TEST(UtilitiesValueMapping, GetMinIsTheSmallestAndZeroForNothing) {
    const std::vector<float> many{3, -1, 2, -1, 8};
    const std::vector<float> one{42};
    EXPECT_EQ(Utilities::GetMin(many), -1);
    EXPECT_EQ(Utilities::GetMin(one), 42);
    // An empty list gives the same 0 as a list whose smallest value is 0, so a caller who must
    // tell them apart has to check for emptiness first.
    EXPECT_EQ(Utilities::GetMin({}), 0);
}

TEST(UtilitiesValueMapping, PingPongSmoothFollowsTheSceneClock) {
    engine::Scene scene;
    scene.clock().time = 2;
    // 0.5 times the clock's 2 gives sin(1) ≈ 0.841; adding 3 and halving makes about 1.921.
    EXPECT_NEAR(Utilities::PingPongSmooth(0.5f, 3), (std::sin(1.0f) + 3) * 0.5f, kEps);
}

TEST(UtilitiesValueMapping, RandomInvertGivesBothSignsFromTheSharedRandom) {
    engine::Random::SetSeed(7);
    int minus = 0, plus = 0;
    for (int i = 0; i < 1000; ++i) {
        int s = Utilities::RandomInvert();
        ASSERT_TRUE(s == -1 || s == 1);
        (s < 0 ? minus : plus)++;
    }
    // A fair coin gives about 500 of each with a standard deviation near 16, so 400 leaves a wide
    // margin should the seed or the generator change.
    EXPECT_GT(minus, 400);
    EXPECT_GT(plus, 400);
}

// [SECTION] Geometry

class Marker : public engine::Component {
    // No state of its own, so searches can tell markers apart only by position.
    ENGINE_COMPONENT(Marker)
};

class UtilitiesScene : public ::testing::Test {
protected:
    // The setting is global to the process, so the destructor has to turn it back on for the tests
    // that follow.
    UtilitiesScene() { engine::Log::SetStderr(false); }
    ~UtilitiesScene() override { engine::Log::SetStderr(true); }

    // The scene keeps the object, so the returned reference holds only until that object is
    // destroyed.
    Marker& MarkerAt(Vec3 p) {
        engine::GameObject& go = scene.CreateGameObject("Marker");
        go.transform().SetPosition(p);
        return go.AddComponent<Marker>();
    }

    engine::Scene scene;
};

TEST_F(UtilitiesScene, FindClosestPicksTheNearestAndTheEarlierOnATie) {
    Marker& a = MarkerAt({0, 0, 0});
    Marker& b = MarkerAt({4, 0, 0});
    Marker& c = MarkerAt({0, 0, 4});  // as far from (2, 0, 2) as b
    std::vector<Marker*> markers{&a, &b, &c};

    struct Case {
        Vec3 target;
        Marker* expected;
    };
    // The last target is 4 away from both b and c and about 5.66 from a, so b wins by coming
    // earlier in the list.
    const Case cases[] = {{{0.1f, 0, 0}, &a}, {{3, 0, 0}, &b}, {{0, 0, 9}, &c}, {{4, 0, 4}, &b}};
    for (const Case& k : cases) {
        EXPECT_EQ(Utilities::FindClosest(markers, k.target), k.expected);
        // The same over transforms, over Refs and from another component.
        std::vector<engine::Transform*> transforms{&a.transform(), &b.transform(), &c.transform()};
        // The result has the list's own element type: a transform here, a marker for the Refs
        // below.
        EXPECT_EQ(Utilities::FindClosest(transforms, k.target), &k.expected->transform());
        std::vector<engine::Ref<Marker>> refs{a, b, c};
        EXPECT_EQ(Utilities::FindClosest(refs, k.target), k.expected);
        // The probe joins the scene but not the list, otherwise it would be its own closest entry
        // at distance 0.
        Marker& probe = MarkerAt(k.target);
        EXPECT_EQ(Utilities::FindClosest(markers, probe), k.expected);
        EXPECT_EQ(Utilities::FindClosest(markers, probe.transform()), k.expected);
    }
}

TEST_F(UtilitiesScene, FindClosestOfNothingIsNullAndSkipsGoneEntries) {
    EXPECT_EQ(Utilities::FindClosest(std::vector<Marker*>{}, Vec3(0)), nullptr);
    Marker& far = MarkerAt({100, 0, 0});
    Marker& near = MarkerAt({1, 0, 0});
    // Refs, because the step below frees the nearer object: a raw pointer to it would dangle,
    // while a Ref lets the search pass over it. The name near must not be used after that step
    // either.
    std::vector<engine::Ref<Marker>> refs{near, far};
    scene.Destroy(near.gameObject());
    scene.Step(0.02f);  // freed at the end of the frame
    EXPECT_EQ(Utilities::FindClosest(refs, Vec3(0)), &far);
    EXPECT_EQ(Utilities::FindClosest(std::vector<Marker*>{nullptr, &far}, Vec3(0)), &far);
}

TEST(UtilitiesGeometry, FindClosestPointIsThePointOrZero) {
    const std::vector<Vec3> points{{5, 0, 0}, {1, 1, 1}, {-1, -1, -1}};
    EXPECT_EQ(Utilities::FindClosest(points, Vec3(0.9f, 1, 1)), Vec3(1, 1, 1));
    EXPECT_EQ(Utilities::FindClosest(points, Vec3(0)), Vec3(1, 1, 1));  // tie: the earlier one
    // Points come back by value, so there is no null to signal an empty list. The target is not
    // zero here, which shows that the result is not just the target handed back.
    EXPECT_EQ(Utilities::FindClosest(std::vector<Vec3>{}, Vec3(3)), Vec3(0));
}

TEST(UtilitiesGeometry, AnglesComeFromTheRightComponentsAndWrap) {
    struct Case {
        const char* what;
        float got;
        float expected;
    };
    // Each plane drops one component, set to 9 here so that using it would show. The correct form
    // adds 180 and the correction, then wraps: 0 + 180 − 200 = −20 becomes 340, and 90 + 180 + 100
    // = 370 becomes 10.
    const Case cases[] = {
        {"xy", Utilities::GetAngle(Vec2(0, 1), 0), 90},
        {"xy corrected", Utilities::GetAngle(Vec2(-1, 0), -90), 90},
        {"xy of a 3D vector", Utilities::GetAngle(Vec3(1, 1, 9), 0), 45},
        {"y plane uses z over x", Utilities::GetAngleYPlane(Vec3(0, 9, 1), 0), 90},
        {"x plane uses y over z", Utilities::GetAngleXPlane(Vec3(9, 1, 0), 0), 90},
        {"x plane corrected", Utilities::GetAngleXPlane(Vec3(0, 0, 1), 10), 10},
        {"correct: +180", Utilities::GetAngleCorrect(Vec2(1, 0), 0), 180},
        {"correct: 360 wraps to 0", Utilities::GetAngleCorrect(Vec2(1, 0), 180), 0},
        {"correct: negative wraps up", Utilities::GetAngleCorrect(Vec2(1, 0), -200), 340},
        {"correct: two turns", Utilities::GetAngleCorrect(Vec2(1, 0), 540), 0},
        {"correct: above a turn", Utilities::GetAngleCorrect(Vec2(0, 1), 100), 10},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-3f) << c.what;
    for (float correction = -1000; correction < 1000; correction += 7.3f) {
        float a = Utilities::GetAngleCorrect(Vec2(0.3f, -0.7f), correction);
        EXPECT_GE(a, 0);
        // The upper end is excluded: a full turn has to come out as 0, not 360.
        EXPECT_LT(a, 360);
    }
}

TEST(UtilitiesGeometry, RotateTowardsDirectionTurnsTheShortWayByAShareOfTheFrame) {
    engine::Scene scene;
    struct Case {
        const char* what;
        float rotation;
        Vec2 direction;
        float smoothing;
        float correction;
        float delta;
        bool correct;  // RotateTowardsDirectionCorrect
        float expected;
    };
    // The share turned is smoothing × delta / 0.02, at most 1: 0.5 at a delta of 0.01 is a
    // quarter, so 22.5 of 90 degrees. Rotations are not wrapped: from 350 to a target of 10 the
    // short way is +20, giving 370. From 720 to 180 is exactly half a turn, and the expected 900
    // takes it upwards. The last case aims at 0 + 10 + 180 = 190, which is nearer as −170.
    const Case cases[] = {
        {"full share", 0, {0, 1}, 1, 0, 0.02f, false, 90},
        {"half share", 0, {0, 1}, 0.5f, 0, 0.02f, false, 45},
        {"share follows the frame delta", 0, {0, 1}, 0.5f, 0, 0.01f, false, 22.5f},
        {"share is at most all", 0, {0, 1}, 100, 0, 0.02f, false, 90},
        {"across zero upwards", 350, {1, 0}, 1, 10, 0.02f, false, 370},
        {"across zero downwards", 10, {1, 0}, 1, -10, 0.02f, false, -10},
        {"from far turns", 720, {-1, 0}, 1, 0, 0.02f, false, 900},
        {"correct form aims 180 further", 0, {1, 0}, 1, 10, 0.02f, true, -170},
    };
    for (const Case& c : cases) {
        // Must be set before the call, since the helpers take the delta from the scene clock
        // rather than as an argument.
        scene.clock().deltaTime = c.delta;
        Rigidbody2D body{c.rotation};
        if (c.correct)
            Utilities::RotateTowardsDirectionCorrect(body, c.direction, c.smoothing, c.correction);
        else
            Utilities::RotateTowardsDirection(body, c.direction, c.smoothing, c.correction);
        EXPECT_NEAR(body.rotation, c.expected, 1e-3f) << c.what;
    }
}

TEST(UtilitiesGeometry, PlaneHelpersFollowTheirFormulas) {
    // The value is a.y × b.x − a.x × b.y, positive when the second vector lies clockwise of the
    // first. The 3D form uses x and z, so the heights of 100 and −100 must not count.
    EXPECT_FLOAT_EQ(Utilities::FindInWhichSideVectorIs(Vec2(2, 3), Vec2(5, 7)), 3 * 5 - 2 * 7);
    EXPECT_FLOAT_EQ(Utilities::FindInWhichSideVectorIs(Vec3(2, 100, 3), Vec3(5, -100, 7)),
                    3 * 5 - 2 * 7);
    EXPECT_GT(Utilities::FindInWhichSideVectorIs(Vec2(0, 1), Vec2(1, 0)), 0);
    EXPECT_LT(Utilities::FindInWhichSideVectorIs(Vec2(0, 1), Vec2(-1, 0)), 0);

    EXPECT_EQ(Utilities::GetPerpendicular(Vec2(1, 2), Vec2(4, 6), 2),
              Vec2((2 - 6) * 2, -(1 - 4) * 2));
    // The last argument is a factor, not a length: the points are 5 apart, so 2 gives a vector 10
    // long, and a negative factor flips it to the other side.
    EXPECT_EQ(Utilities::GetPerpendicular(Vec2(1, 2), Vec2(4, 6), -1), Vec2(4, -3));

    // from (0,0) to (10,0): 2 along the way, then the perpendicular (0,10) cut to 3.
    EXPECT_EQ(Utilities::DefineRectanglePoint(Vec2(0), Vec2(10, 0), 3, 2), Vec2(2, 3));
    // Limits longer than the vectors leave them whole.
    EXPECT_EQ(Utilities::DefineRectanglePoint(Vec2(1, 1), Vec2(2, 1), 50, 50), Vec2(2, 2));
    // Equal points have no direction to go along, and the result must stay on the point instead of
    // turning into NaN.
    EXPECT_EQ(Utilities::DefineRectanglePoint(Vec2(1, 1), Vec2(1, 1), 3, 2), Vec2(1, 1));

    const Vec2 p0(0, 0), p1(0, 4), p2(4, 4), p3(4, 0);
    EXPECT_EQ(Utilities::GetBezierPoint(p0, p1, p2, p3, 0), p0);
    EXPECT_EQ(Utilities::GetBezierPoint(p0, p1, p2, p3, 1), p3);
    // At 0.5 the weights are 1/8, 3/8, 3/8 and 1/8: x = (3 × 4 + 4) / 8 = 2 and y = (3 × 4 + 3 ×
    // 4) / 8 = 3.
    EXPECT_EQ(Utilities::GetBezierPoint(p0, p1, p2, p3, 0.5f), Vec2(2, 3));
}

TEST(UtilitiesGeometry, PseudoAngleGrowsWithTheAngleAndIsZeroAtTheOrigin) {
    float previous = -2;
    // One turn that starts just past straight down and ends just short of it. The values climb
    // from above −1 to below 3 and drop back at that seam, so a sweep across it would not keep
    // growing.
    for (float degrees = -89; degrees < 270; degrees += 1) {
        float r = degrees * engine::math::kDeg2Rad;
        float p = Utilities::GetPseudoAngle(Vec2(std::cos(r), std::sin(r)) * 3.0f);
        EXPECT_GT(p, previous) << degrees;
        EXPECT_GT(p, -1);
        EXPECT_LT(p, 3);
        previous = p;
    }
    EXPECT_FLOAT_EQ(Utilities::GetPseudoAngle(Vec2(-1, 0)), 2);
    EXPECT_EQ(Utilities::GetPseudoAngle(Vec2(0)), 0);
}

TEST(UtilitiesGeometry, CirclePointsRadiiAndRandomAround) {
    // Angles are in degrees from the x axis: 90 puts the point 3 above the centre, at (1, 5). The
    // 3D form below keeps the centre's z.
    Vec2 p = Utilities::GetRandomPointOnCircle(Vec2(1, 2), 3, 90);
    EXPECT_NEAR(p.x, 1, kEps);
    EXPECT_NEAR(p.y, 5, kEps);
    Vec3 q = Utilities::GetRandomPointOnCircle(Vec3(1, 2, 7), 2, 180);
    EXPECT_NEAR(glm::distance(q, Vec3(-1, 2, 7)), 0, kEps);

    // Only the z scale counts: 0.5 × 3 = 1.5, where either 9 would give 4.5.
    EXPECT_FLOAT_EQ(Utilities::GetRadius({0.5f, Vec3(9, 9, 3)}), 1.5f);

    engine::Random::SetSeed(11);
    bool left = false, right = false;
    for (int i = 0; i < 200; ++i) {
        Vec3 around = Utilities::RandomAround(Vec3(10, 20, 30), 2, 5);
        Vec3 d = around - Vec3(10, 20, 30);
        EXPECT_NEAR(d.z, 0, kEps);  // in the plane across the forward axis
        EXPECT_GE(glm::length(d), 2 - kEps);
        EXPECT_LE(glm::length(d), 5 + kEps);
        (d.x < 0 ? left : right) = true;
    }
    // Distances alone would also pass if every point fell on one side, so both halves must be hit.
    EXPECT_TRUE(left && right);
}

TEST_F(UtilitiesScene, CameraHelpersAgreeWithTheCamerasOwnConversions) {
    engine::Screen::SetSize(540, 960);
    engine::GameObject& go = scene.CreateGameObject("Camera");
    go.transform().SetPosition({0, 0, -10});
    auto& camera = go.AddComponent<engine::Camera>();
    camera.fieldOfView = 60;

    Vec2 plane = Utilities::GetCameraPlane(camera, 0);
    // The plane at z = 0 is 10 in front of the camera, so its height is 2 × 10 × tan(30°) ≈ 11.55,
    // and the 540 × 960 screen makes it about 6.50 wide.
    float height = 2 * 10 * std::tan(30 * engine::math::kDeg2Rad);
    EXPECT_NEAR(plane.y, height, 1e-3f);
    EXPECT_NEAR(plane.x, height * 540 / 960, 1e-3f);
    EXPECT_NEAR(Utilities::GetCameraPlane(camera, -20).y, height, 1e-3f);  // behind: same distance
    // The second argument here is a distance whose sign is ignored, not a z position: −10 is where
    // the camera itself stands, yet the width is that of a plane 10 away.
    EXPECT_NEAR(Utilities::CameraWidthInWorldSpace(camera, -10), plane.x, 1e-3f);
    EXPECT_NEAR(Utilities::CameraWidthInWorldSpace(camera, 10), plane.x, 1e-3f);

    struct Case {
        Vec3 point;
        bool visible;
    };
    // The points sit 0.01 inside or outside the view's edges at z = 0. The last one lies on the
    // camera's axis and would project to the middle of the screen, so only its depth can rule it
    // out.
    const Case cases[] = {
        {{0, 0, 0}, true},
        {{plane.x / 2 - 0.01f, plane.y / 2 - 0.01f, 0}, true},
        {{plane.x / 2 + 0.01f, 0, 0}, false},
        {{0, -plane.y / 2 - 0.01f, 0}, false},
        {{0, 0, -20}, false},  // behind the camera
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utilities::FindIfVisibleInMainCamera(camera, c.point), c.visible)
            << c.point.x << "," << c.point.y << "," << c.point.z;
}

TEST_F(UtilitiesScene, RootTransformIsTheTopOfTheTree) {
    engine::GameObject& root = scene.CreateGameObject("Root");
    engine::GameObject& mid = scene.CreateGameObject("Mid", &root.transform());
    engine::GameObject& leaf = scene.CreateGameObject("Leaf", &mid.transform());
    EXPECT_EQ(&Utilities::GetRootTransform(leaf.transform()), &root.transform());
    EXPECT_EQ(&Utilities::GetRootTransform(root.transform()), &root.transform());
}

// [SECTION] Colour

struct FakeImage {
    // ChangeAlpha accepts this plain struct, so it needs no real image component. Red starts at 1
    // to show a write to the wrong channel.
    engine::Color color{1, 0, 0, 1};
};

TEST(UtilitiesColour, ChangeAlphaTouchesOnlyTheAlpha) {
    FakeImage image;
    Utilities::ChangeAlpha(image, 0.25f);
    EXPECT_EQ(image.color, engine::Color(1, 0, 0, 0.25f));
    Utilities::ChangeAlpha(image, 0.75f, 0.5f);  // half of the way
    EXPECT_FLOAT_EQ(image.color.a, 0.5f);
    // Unclamped, this would reach 0.5 + 4 × 0.5 = 2.5. The call with −1 below would likewise move
    // away from its target, to 2.
    Utilities::ChangeAlpha(image, 1, 4);  // t is clamped to 1
    EXPECT_FLOAT_EQ(image.color.a, 1);
    Utilities::ChangeAlpha(image, 0, -1);  // and to 0
    EXPECT_FLOAT_EQ(image.color.a, 1);
    EXPECT_EQ(image.color.r, 1);
}

TEST(UtilitiesColour, ColoursCompareOnTheirEightBitChannels) {
    const engine::Color a(0.5f, 0.2f, 1, 1);
    EXPECT_TRUE(
        Utilities::IsColorsEqual(a, engine::Color(0.5f + 0.001f, 0.2f, 1, 1)));  // same byte
    // 0.5 × 255 = 127.5 rounds to 128. Adding 0.001 gives 127.76, still 128, but adding 0.01 gives
    // 130.05, which is byte 130.
    EXPECT_FALSE(Utilities::IsColorsEqual(a, engine::Color(0.5f + 0.01f, 0.2f, 1, 1)));
    EXPECT_TRUE(Utilities::IsColorsEqual(engine::Color(2, -1, 1, 1),
                                         engine::Color(1, 0, 1, 1)));  // HDR clamps

    // 0.5 is byte 128; 3/255 off is byte 131.
    const engine::Color off(0.5f + 3 / 255.0f, 0.2f, 1, 1);
    EXPECT_TRUE(Utilities::IsColorsApproximatelyEqual(a, off, 4));
    EXPECT_FALSE(Utilities::IsColorsApproximatelyEqual(a, off, 3));  // strictly less than approx
    // As the comparison is strict, a tolerance of 0 refuses even identical colours.
    EXPECT_FALSE(Utilities::IsColorsApproximatelyEqual(a, a, 0));
    EXPECT_FALSE(Utilities::IsColorsApproximatelyEqual(a, engine::Color(0.5f, 0.2f, 1, 0.9f), 4));
    EXPECT_EQ(Utilities::ToColor32(a), (Color32{128, 51, 255, 255}));
    // Alpha is compared as well. A difference of 255 taken in an unsigned byte would wrap to 1 and
    // pass, so the subtraction has to be done in a wider or signed type.
    EXPECT_FALSE(
        Utilities::IsColorsApproximatelyEqual(Color32{0, 0, 0, 0}, Color32{0, 0, 0, 255}, 255));
    EXPECT_TRUE(
        Utilities::IsColorsApproximatelyEqual(Color32{0, 0, 0, 0}, Color32{0, 0, 0, 254}, 255));
}

// [SECTION] Scene helpers

struct FakeMeshRenderer {
    // Addresses of plain ints serve as materials, since SetMaterial only has to store the pointer.
    std::vector<const int*> sharedMaterials;
};

TEST(UtilitiesSceneHelpers, SetMaterialFillsEverySlot) {
    const int first = 1, second = 2;
    // Mixes set and empty slots: the null one is filled too, and the number of slots stays the
    // same.
    FakeMeshRenderer renderer{{&first, nullptr, &first}};
    Utilities::SetMaterial(renderer, &second);
    EXPECT_EQ(renderer.sharedMaterials, (std::vector<const int*>{&second, &second, &second}));
}

TEST_F(UtilitiesScene, PlayMovesTheSystemThenPlaysIt) {
    engine::GameObject& go = scene.CreateGameObject("Effect");
    auto& ps = go.AddComponent<engine::ParticleSystem>();
    // With automatic start and steady emission off, the single burst is the only source of
    // particles and Play the only thing that starts it. No frame is stepped, so the burst has to
    // be emitted within the call.
    ps.playOnAwake = false;
    ps.rateOverTime = 0;
    ps.bursts.push_back({});
    ps.bursts.back().count = 1;
    Utilities::Play(ps, {3, 4, 5});
    EXPECT_EQ(go.transform().position(), Vec3(3, 4, 5));
    EXPECT_TRUE(ps.isPlaying());
    ASSERT_EQ(ps.particleCount(), 1);  // emitted where it was moved to
}

}  // namespace

namespace {

// A unit test process has no GL context: the blit says so and draws nothing.
TEST(UtilitiesSceneHelpers, CustomGraphicsBlitWithoutAContextLeavesTheTargetAlone) {
    // Has to exist before the blit, so that the message counted at the end is captured.
    engine::LogCapture log;
    engine::Texture source(2, 2, {1, 0, 0, 1});
    // Green against the red source, so any copied pixel would change the colour checked below.
    engine::Texture dest(2, 2, {0, 1, 0, 1});
    const engine::Material fx("unlit");
    EXPECT_FALSE(Utilities::CustomGraphicsBlit(source, dest, fx, 0));
    EXPECT_EQ(dest.GetPixel(1, 1), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(log.Count("blit: no GL context"), 1u);
}

}  // namespace
