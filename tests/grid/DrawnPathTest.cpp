/*
 * Moves an injected pointer across the screen and checks which points the drawn trail keeps and
 * that the line shows the same ones. Every pointer position needs a frame before it reaches the
 * trail. Drawing has to be started first, and stopping empties both the trail and the line. The
 * trail lies on a plane 2 in front of the item grid, so the second half moves and turns the grid,
 * or takes it away, to see where the pointer lands.
 */
#include "grid/DrawnPath.h"

#include <gtest/gtest.h>

#include <optional>

#include "grid/MergeFixture.h"

namespace merge_test {
namespace {

using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// The item grid faces the camera from z = 10, so the trail plane is z = 8.
class DrawnPathTest : public MergeFixture {
protected:
    static Vec3 OnPlane(float x, float y) { return {x, y, 8}; }
    void PointAt(Vec3 world) {
        devices().InjectMouse(ScreenAt(world), false);
        Frame();
    }
};

TEST_F(DrawnPathTest, ThePointerAddsAPointOnlyOnceItIsMoreThanTheStepFromTheLastOne) {
    struct Move {
        float x, y;
        std::size_t points;  // after the move
    };
    // Squared distances from the last point: 0.09 and 0.08 stay, 0.16 and 0.1225 go in.
    const std::vector<Move> moves = {
        {0, 0, 1}, {0.3f, 0, 1}, {0.2f, 0.2f, 1}, {0.4f, 0, 2}, {0.4f, 0.3f, 2}, {0.4f, 0.35f, 3},
    };
    path->StartDraw();
    // The step is measured from the last kept point, not from the last pointer position: (0.4,
    // 0.35) lies only 0.05 from the move before it but 0.35 from the kept (0.4, 0), so it goes in.
    for (const Move& m : moves) {
        PointAt(OnPlane(m.x, m.y));
        EXPECT_EQ(path->points.size(), m.points) << m.x << ", " << m.y;
        EXPECT_EQ(line->positions, path->points) << "the line follows the trail at every step";
    }
    ExpectNear(path->points[0], OnPlane(0, 0), "first");
    ExpectNear(path->points[1], OnPlane(0.4f, 0), "second");
    ExpectNear(path->points[2], OnPlane(0.4f, 0.35f), "third");
    EXPECT_EQ(line->positions, path->points) << "the line shows every point in order";

    path->Stop();
    EXPECT_FALSE(path->IsActive());
    EXPECT_TRUE(path->points.empty());
    EXPECT_TRUE(line->positions.empty());
    PointAt(OnPlane(2, 2));
    EXPECT_TRUE(path->points.empty()) << "a stopped trail follows nothing";
}

TEST_F(DrawnPathTest, ThePointOnThePlaneFollowsTheGridAndIsNeverTheOriginByAccident) {
    struct Case {
        const char* name;
        Vec3 gridPosition;
        Vec3 gridEuler;
        bool hasGrid;
        std::optional<Vec3> point;  // for the pointer at the screen's centre
    };
    // The ray starts on the near plane, at z = n. The plane at -12 is 12 + n behind that start,
    // and the same distance forward ends at 12 + 2n.
    const float n = camera->nearClipPlane;
    const std::vector<Case> cases = {
        {"facing the camera", {0, 0, 10}, {0, 0, 0}, true, Vec3(0, 0, 8)},
        {"further away", {0, 0, 20}, {0, 0, 0}, true, Vec3(0, 0, 18)},
        // The centre ray lies in the plane x = 0.
        {"turned edge-on", {0, 0, 10}, {0, 90, 0}, true, std::nullopt},
        // z = -12 lies behind the camera: mirrored in front, as far along the ray.
        {"behind the camera", {0, 0, -10}, {0, 0, 0}, true, Vec3(0, 0, 12 + 2 * n)},
        {"without a level", {0, 0, 10}, {0, 0, 0}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->transform().SetPositionAndRotation(c.gridPosition, engine::math::Euler(c.gridEuler));
        if (!c.hasGrid) liveLevel->SetGridItems(nullptr);
        devices().InjectMouse({270, 480}, false);
        Frame();
        path->StartDraw();
        Frame();
        if (c.point) {
            ExpectNear(path->GetPointOnPlane(), *c.point, c.name);
            ASSERT_EQ(path->points.size(), 1u);
            ExpectNear(path->points[0], *c.point, c.name);
        } else {
            // A zero vector is also what comes back when there is no point, so the empty trail is
            // what tells the two apart.
            EXPECT_EQ(path->GetPointOnPlane(), Vec3(0));
            EXPECT_TRUE(path->points.empty()) << "no point rather than the origin";
        }
        path->Stop();
        // All cases share one fixture, so the grid goes back to the level for the next case.
        liveLevel->SetGridItems(grid);
    }
}

}  // namespace
}  // namespace merge_test
