// Wire markers: the fifteen lines of a point and the four edges of a rect,
// read back from the engine's debug lines.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/render/Debug.h"
#include "engine/render/RenderQueue.h"
#include "util/DebugX.h"

namespace {

using engine::Vec3;
using Segment = std::pair<Vec3, Vec3>;

// Development views are switched on for each test and off afterwards, because the setting is
// static and would otherwise carry over into later tests.
class DebugXTest : public ::testing::Test {
protected:
    DebugXTest() { engine::Debug::SetDevelopmentViews(true); }
    ~DebugXTest() override { engine::Debug::SetDevelopmentViews(false); }
    // The lines drawn so far, collected at real time `now`.
    std::vector<Segment> Lines(double now = 0) {
        engine::RenderQueue queue;
        // Collecting also ages the stored lines: those whose time is up are dropped, so a second
        // call can return fewer.
        engine::Debug::Collect(queue, now);
        std::vector<Segment> out;
        for (const auto& l : queue.lines) {
            EXPECT_EQ(l.color, colour);
            out.push_back({l.points.at(0), l.points.at(1)});
        }
        return out;
    }
    const engine::Color colour{0, 1, 0, 1};
};

#ifndef NDEBUG

TEST_F(DebugXTest, APointIsAnOctahedronWithItsAxesInFifteenLines) {
    DebugX::DrawPoint({1, 2, 3}, colour, 0.5f, 2);
    // Each corner lies 0.5 from the centre along one axis, so up is 2 + 0.5 = 2.5 in y.
    const Vec3 u{1, 2.5f, 3}, d{1, 1.5f, 3}, r{1.5f, 2, 3}, l{0.5f, 2, 3}, f{1, 2, 3.5f},
        b{1, 2, 2.5f};
    // The order counts: three axes, four edges from the top, four from the bottom, then four
    // around the middle, 3 + 4 + 4 + 4 = 15.
    const std::vector<Segment> expected = {{u, d}, {r, l}, {f, b}, {u, r}, {u, l},
                                           {u, f}, {u, b}, {d, r}, {d, l}, {d, f},
                                           {d, b}, {f, r}, {f, l}, {b, r}, {b, l}};
    // The two seconds run from this first collection at 10, so the point is still there at 11.5
    // and gone at 12.5.
    EXPECT_EQ(Lines(10), expected);
    EXPECT_EQ(Lines(11.5).size(), 15u);  // kept for their two seconds
    // Called for its effect only: it is the collection past the end that empties the store.
    Lines(12.5);
    EXPECT_EQ(engine::Debug::pendingCount(), 0u);
}

TEST_F(DebugXTest, ARectIsItsFourEdgesForOneFrame) {
    struct Case {
        const char* form;
        Vec3 pos, scale;
        float z;
    };
    // Both forms give the same outline. Centre 2 with width 4 spans x 0..4, centre 3 with height 2
    // spans y 2..4, and the edges lie at z = 1 + 6 / 2 = 4. A zero z scale selects the Rect form.
    for (Case c : {Case{"rect", {2, 3, 0}, {4, 2, 0}, 0},
                   Case{"centre and scale", {2, 3, 1}, {4, 2, 6}, 4}}) {
        SCOPED_TRACE(c.form);
        if (c.scale.z == 0)
            DebugX::DrawRect(engine::Rect{0, 2, 4, 2}, colour);  // x 0..4, y 2..4
        else
            DebugX::DrawRect(c.pos, colour, c.scale);
        const float z = c.z;
        const std::vector<Segment> expected = {{{0, 4, z}, {4, 4, z}},   // top
                                               {{0, 4, z}, {0, 2, z}},   // left
                                               {{0, 2, z}, {4, 2, z}},   // bottom
                                               {{4, 4, z}, {4, 2, z}}};  // right
        EXPECT_EQ(Lines(), expected);
        // Collected again at the same time, the edges are gone, so one collection is their whole
        // life.
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(DebugXTest, NothingIsKeptOutsideDevelopmentViews) {
    engine::Debug::SetDevelopmentViews(false);
    // The five seconds would keep the lines pending if they had been stored at all.
    DebugX::DrawPoint({0, 0, 0}, colour, 1, 5);
    DebugX::DrawRect({0, 0, 0}, colour, {1, 1, 1});
    EXPECT_EQ(engine::Debug::pendingCount(), 0u);
}

#else

// The fixture has development views on here, so it is the NDEBUG build alone that keeps the store
// empty.
TEST_F(DebugXTest, ReleaseBuildsDrawNothing) {
    DebugX::DrawPoint({0, 0, 0}, colour, 1, 5);
    DebugX::DrawRect({0, 0, 0}, colour, {1, 1, 1});
    EXPECT_EQ(engine::Debug::pendingCount(), 0u);
}

#endif

}  // namespace
