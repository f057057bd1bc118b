// The merge queue follows the pointer's path, not its frames: a stroke takes
// the same cells in the same order however many frames it is spread over,
// the press takes its own cell, and the sweep takes nothing a slow stroke
// over the same way would not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grid/MergeFixture.h"

namespace merge_test {
namespace {

using engine::Vec3;

// How the pointer travels from the press to the end of the stroke.
enum class Pace { OneFrame, TwoFrames, Slow, ReleasedAtTheEnd };

const char* Name(Pace p) {
    switch (p) {
        case Pace::OneFrame:
            return "OneFrame";
        case Pace::TwoFrames:
            return "TwoFrames";
        case Pace::Slow:
            return "Slow";
        case Pace::ReleasedAtTheEnd:
            return "ReleasedAtTheEnd";
    }
    return "?";
}

// A row of eight items, three rows high, far enough for the row to fit the
// screen's width (a cell about 62 pixels wide).
class SweepFixture : public MergeFixture {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 3;
    // The sweep's steps on the grid are a fifth of the slow stroke's: 0.1 a frame.
    static constexpr float kSlowStep = 0.1f;

    SweepFixture() : MergeFixture(GridShape{kColumns, kRows, 20}) {
        for (int i = 0; i < kColumns * kRows; ++i) items.push_back(&PlaceItem(i, 1));
        Frame();
    }

    std::vector<TestItem*> items;

    static int At(int column, int row) { return row * kColumns + column; }

    // The pointer goes down at `from` and travels to `to` at `pace`; the
    // drag is still held at the end, except when the pace releases there.
    void Stroke(Vec3 from, Vec3 to, Pace pace) {
        Press(ScreenAt(from));
        switch (pace) {
            case Pace::OneFrame:
                Hold(ScreenAt(to));
                break;
            case Pace::TwoFrames:
                Hold(ScreenAt((from + to) * 0.5f));
                Hold(ScreenAt(to));
                break;
            case Pace::Slow: {
                const int steps = static_cast<int>(std::ceil(glm::length(to - from) / kSlowStep));
                for (int k = 1; k <= steps; ++k)
                    Hold(ScreenAt(from + (to - from) *
                                             (static_cast<float>(k) / static_cast<float>(steps))));
                break;
            }
            case Pace::ReleasedAtTheEnd:
                Release(ScreenAt(to));
                break;
        }
    }

    // The cells of the current queue's items, in the queue's order.
    std::vector<int> TakenCells() const {
        std::vector<int> taken;
        if (!player->currentQueue) return taken;
        const auto& cells = grid->Cells();
        for (IMergeable* m : player->currentQueue->mergeables) {
            const auto it = std::find_if(cells.begin(), cells.end(),
                                         [m](const auto& c) { return c.Get() == m->Cell(); });
            taken.push_back(it == cells.end() ? -1 : static_cast<int>(it - cells.begin()));
        }
        return taken;
    }
    std::vector<int> ClearedCells() const {
        std::vector<int> cleared;
        const auto& cells = grid->Cells();
        for (const auto& c : player->PreviouslyClearedCells()) {
            const auto it = std::find_if(cells.begin(), cells.end(),
                                         [&c](const auto& k) { return k.Get() == c.Get(); });
            cleared.push_back(it == cells.end() ? -1 : static_cast<int>(it - cells.begin()));
        }
        return cleared;
    }
};

// [SECTION] Strokes across a row

struct RowCase {
    int cells;  // how many cells of the middle row the stroke crosses
    Pace pace;
    bool leftward;
};

std::vector<RowCase> RowCases() {
    std::vector<RowCase> cases;
    for (int cells : {2, 4, 8})
        for (Pace pace : {Pace::OneFrame, Pace::TwoFrames, Pace::Slow, Pace::ReleasedAtTheEnd})
            for (bool leftward : {false, true}) cases.push_back({cells, pace, leftward});
    return cases;
}

class RowStrokeTest : public SweepFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowStrokeTest, TakesEveryCellItCrossesInTheOrderCrossedAtAnyPace) {
    const RowCase c = GetParam();
    const int first = (kColumns - c.cells) / 2;
    std::vector<int> expected;
    for (int k = 0; k < c.cells; ++k) expected.push_back(At(first + k, 1));
    if (c.leftward) std::reverse(expected.begin(), expected.end());

    Stroke(CellPoint(expected.front()), CellPoint(expected.back()), c.pace);
    ASSERT_NE(player->currentQueue, nullptr);
    EXPECT_EQ(TakenCells(), expected);
    EXPECT_EQ(ClearedCells(), expected);
    EXPECT_EQ(Count(PlayerController::Haptic::LightImpact), c.cells) << "one light impact per item";

    if (c.pace == Pace::ReleasedAtTheEnd) {
        EXPECT_TRUE(player->currentQueue->IsFinished()) << "the release merges what the way took";
        EXPECT_TRUE(path->points.empty());
        return;
    }
    // The trail has the evenly spaced points of a slow stroke, up to the end.
    ASSERT_GE(path->points.size(), 2u);
    const float spacing = std::sqrt(path->step);
    for (std::size_t i = 1; i < path->points.size(); ++i)
        EXPECT_LE(glm::length(path->points[i] - path->points[i - 1]), 2 * spacing + 1e-3f)
            << "gap before point " << i;
    // A slow stroke's last point may lie up to a step short of the end.
    const float span = glm::length(path->points.back() - path->points.front());
    const float full =
        static_cast<float>(c.cells - 1) * kCellSpacing * 0.9f;  // the plane is 2 units nearer
    EXPECT_LE(span, full + 1e-3f);
    EXPECT_GE(span, full - spacing - 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, RowStrokeTest, ::testing::ValuesIn(RowCases()),
                         [](const ::testing::TestParamInfo<RowCase>& param) {
                             const RowCase& c = param.param;
                             return std::to_string(c.cells) + "Cells" + Name(c.pace) +
                                    (c.leftward ? "Leftward" : "Rightward");
                         });

// [SECTION] The press and the edges of the cast

class SweepTest : public SweepFixture {};

TEST_F(SweepTest, APressThatLeavesItsCellInItsFirstFrameStillTakesIt) {
    struct Case {
        const char* name;
        bool touch;
        bool releaseAtOnce;  // the second frame is the release, off the grid
    };
    const Case cases[] = {{"mouse, held off the grid", false, false},
                          {"touch, held off the grid", true, false},
                          {"mouse, released off the grid", false, true},
                          {"touch, released off the grid", true, true}};
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        touch = c.touch;
        player->SetIsEnabled(true);
        // Straight up from a top-row cell: nothing else lies on the way.
        const int cell = At(column++, 2);
        const Vec3 above = CellPoint(cell) + Vec3(0, 3, 0);
        Press(ScreenAt(CellPoint(cell)));
        if (c.releaseAtOnce)
            Release(ScreenAt(above));
        else
            Hold(ScreenAt(above));
        ASSERT_NE(player->currentQueue, nullptr);
        EXPECT_EQ(TakenCells(), std::vector<int>{cell});
        if (!c.releaseAtOnce) Release(ScreenAt(above));
        EXPECT_TRUE(player->currentQueue->IsFinished());
        Seconds(0.4f);
    }
    EXPECT_EQ(merged.size(), 4u) << "each press made its one-item merge";
}

TEST_F(SweepTest, AStrokeGrazingTheCellsByLessThanTheCastRadiusTakesNothing) {
    // The items' colliders reach 0.4 from their centres and the cast 0.5 from
    // the ray; these strokes pass 1.0 from the nearest centre, 0.25 outside
    // the cells' edges and corners.
    const float top = CellPoint(At(0, kRows - 1)).y + kCellSpacing / 2 + 0.25f;
    const float right = CellPoint(At(kColumns - 1, 0)).x + kCellSpacing / 2 + 0.25f;
    struct Case {
        const char* name;
        Vec3 from, to;
    };
    const Case cases[] = {{"along the top edge", {-6.2f, top, 20}, {6.2f, top, 20}},
                          {"down the right edge", {right, top, 20}, {right, -top, 20}}};
    for (const Case& c : cases)
        for (Pace pace : {Pace::OneFrame, Pace::TwoFrames, Pace::Slow}) {
            SCOPED_TRACE(std::string(c.name) + ", " + Name(pace));
            Stroke(c.from, c.to, pace);
            ASSERT_NE(player->currentQueue, nullptr);
            EXPECT_TRUE(TakenCells().empty());
            Release(ScreenAt(c.to));
        }
    EXPECT_TRUE(player->PreviouslyClearedCells().empty());
    EXPECT_EQ(Count(PlayerController::Haptic::LightImpact), 0);
}

TEST_F(SweepTest, AQuickStrokeStopsAtTheObstacleItCrossesAsASlowOneWould) {
    // Cells 2, 3 hold items, 4 a metal block, 5 an item: a stroke from 2 to 5
    // in one frame merges 2 and 3 at the block and never reaches 5.
    scene.Destroy(items[At(4, 1)]->gameObject());
    Frame();
    TestObstacle& block = PlaceObstacle(At(4, 1), PlayerController::ObstacleKind::Other);
    Frame();
    Stroke(CellPoint(At(2, 1)), CellPoint(At(5, 1)), Pace::OneFrame);
    EXPECT_EQ(block.popups, 1);
    EXPECT_EQ(ClearedCells(), (std::vector<int>{At(2, 1), At(3, 1)}));
    EXPECT_EQ(Count(PlayerController::Haptic::Failure), 1);
    Seconds(0.4f);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->GetComponent<TestItem>()->level, 2);
}

}  // namespace
}  // namespace merge_test
