/*
 * Checks how a grid fills, counts, clears and searches its cells in a real scene. Refill copies a
 * template into the free cells, the counters sort live children into items and obstacles, and
 * destroyed children or cells drop out of both. Destruction is completed only by a scene step, so
 * several tests look at the state before and after one. The grid gathers its cells once when it
 * comes up, which is why the cells are built first, in the same awake batch.
 */
#include "grid/Grid.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "grid/Cell.h"
#include "grid/FakeCellItems.h"
#include "grid/LayoutRect.h"

using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60;

// A 3x3 grid whose cells sit at (column, 0, row), listed row by row, with a
// sword and a rock template away from the origin.
class GridTest : public ::testing::Test {
protected:
    // The root is moved before the cells get world positions, so a cell's world and local
    // positions differ by 10 in x and a mix-up of the two would show.
    GridTest() {
        engine::Log::SetStderr(false);
        engine::GameObject& root = scene.CreateGameObject("Grid");
        root.transform().SetPosition({10, 0, 0});
        {
            // Cells and grid come up together when this block ends. A cell created after it would
            // be missing from Cells().
            engine::AwakeBatch batch(scene);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    engine::GameObject& go = scene.CreateGameObject(
                        "Cell " + std::to_string(r * 3 + c), &root.transform());
                    go.transform().SetPosition(Vec3(c, 0, r));
                    go.AddComponent<Cell>();
                }
            grid = &root.AddComponent<Grid>();
        }
        sword = &MakeTemplate<FakeItem>("Sword");
        rock = &MakeTemplate<FakeObstacle>("Rock");
    }
    // The log switch is shared by the whole process, so it is turned back on for later tests.
    ~GridTest() override { engine::Log::SetStderr(true); }

    // The parent under Templates() is what makes the object a template. Its odd position and
    // quarter turn would show up in a copy that kept the template's pose instead of taking the
    // cell's.
    template <class T>
    T& MakeTemplate(const char* name) {
        engine::GameObject& go = scene.CreateGameObject(name, &scene.Templates().transform());
        go.transform().SetPositionAndRotation({5, 5, 5}, engine::math::Euler({0, 90, 0}));
        go.AddComponent<LayoutRect>();
        return go.AddComponent<T>();
    }

    // Cell i sits at column i % 3 and row i / 3, so cell 5 is at (2, 0, 1). The index is not
    // checked and the cell must still be alive, as the reference is dereferenced.
    Cell& CellAt(int i) { return *grid->Cells()[i]; }

    // A live copy of a template attached to cell i.
    template <class T>
    T& PlaceAt(T& templ, int i) {
        // Attaching directly goes round Refill, so the refill count stays as it was and an
        // occupied cell is not skipped.
        T& copy = scene.Instantiate(templ, Vec3(0), engine::Quat(1, 0, 0, 0));
        CellAt(i).Attach(copy);
        return copy;
    }

    engine::Scene scene;
    Grid* grid = nullptr;
    FakeItem* sword = nullptr;
    FakeObstacle* rock = nullptr;
};

TEST_F(GridTest, RefillPutsACopyOfTheTemplateAtTheOriginOfEveryCell) {
    grid->Refill(*sword);

    EXPECT_EQ(grid->RefillsCount(), 1);
    EXPECT_EQ(grid->ItemsCount(), 9);
    EXPECT_EQ(grid->FreeCellsCount(), 0);
    for (auto& cell : grid->Cells()) {
        auto* item = dynamic_cast<FakeItem*>(cell->Child());
        ASSERT_NE(item, nullptr);
        // The child must be a new object outside the templates; attaching the template itself
        // would let only one cell hold it.
        EXPECT_NE(item, sword);
        EXPECT_FALSE(scene.IsTemplate(item->gameObject()));
        EXPECT_EQ(item->Cell(), cell.Get());
        EXPECT_EQ(item->transform().parent(), &cell->transform());
        EXPECT_EQ(item->transform().localPosition(), Vec3(0));
        EXPECT_EQ(item->GetComponent<LayoutRect>()->anchorMax, engine::Vec2(0));
    }
}

// Occupied cells are passed over before anything is instantiated or attached. The empty log
// confirms it, since attaching to an occupied cell writes a warning.
TEST_F(GridTest, RefillOfAFullGridCreatesNothingAndStillCounts) {
    engine::LogCapture log;
    grid->Refill(*sword);
    std::size_t objects = scene.ObjectCount();

    grid->Refill(*sword);

    EXPECT_EQ(scene.ObjectCount(), objects);
    EXPECT_EQ(grid->RefillsCount(), 2);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GridTest, RefillFromATemplateObjectNeedsACellItemOnIt) {
    engine::LogCapture log;
    engine::GameObject& plain = scene.CreateGameObject("Plain", &scene.Templates().transform());
    std::size_t objects = scene.ObjectCount();
    grid->Refill(plain);
    EXPECT_EQ(scene.ObjectCount(), objects);
    // A refused template still raises the refill count, so the count tells of calls and not of
    // successful fills.
    EXPECT_EQ(grid->RefillsCount(), 1);
    EXPECT_TRUE(log.Contains("Refill: the template 'Plain' has no item or obstacle component"));

    grid->Refill(rock->gameObject());
    EXPECT_EQ(grid->ObstaclesCount(), 9);
    EXPECT_EQ(grid->RefillsCount(), 2);
}

// The second pass starts on a grid the first one left full, so its opening Refill adds nothing and
// cell 4 holds the copy made at the end of the first pass.
TEST_F(GridTest, ADestroyedChildFreesItsCellAndTheNextRefillFillsIt) {
    // The object or only the cell item component may go; both leave the cell.
    for (bool wholeObject : {true, false}) {
        SCOPED_TRACE(wholeObject ? "object destroyed" : "component destroyed");
        grid->Refill(*sword);
        ICellItem* old = CellAt(4).Child();
        auto& item = dynamic_cast<FakeItem&>(*old);
        // The id is taken now because the item's memory is gone after the step and the reference
        // may not be read then.
        const engine::InstanceId oldId = item.GetInstanceID();
        if (wholeObject)
            scene.Destroy(item.gameObject());
        else
            scene.Destroy(item);

        // Destruction waits for the end of the frame; the cell is free at once.
        EXPECT_TRUE(CellAt(4).IsFree());
        // Until the step the cell still returns the old pointer although it reports itself free,
        // so a non-null Child() alone does not mean that the cell is occupied.
        EXPECT_EQ(CellAt(4).Child(), old);
        EXPECT_EQ(grid->ItemsCount(), 8);
        EXPECT_EQ(grid->FreeCellsCount(), 1);

        scene.Step(kFrame);
        EXPECT_TRUE(CellAt(4).IsFree());
        EXPECT_EQ(CellAt(4).Child(), nullptr);

        grid->Refill(*sword);
        EXPECT_EQ(grid->ItemsCount(), 9);
        // Freed memory may be reused, so the new copy is told apart by its id.
        auto* fresh = dynamic_cast<FakeItem*>(CellAt(4).Child());
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh->GetInstanceID(), oldId);
        EXPECT_FALSE(CellAt(4).IsFree());
    }
}

// Two rocks go in first, so Refill finds 9 - 2 = 7 free cells for swords.
TEST_F(GridTest, ClearingItemsOrObstaclesLeavesTheOtherKind) {
    FakeObstacle& a = PlaceAt(*rock, 0);
    FakeObstacle& b = PlaceAt(*rock, 5);
    grid->Refill(*sword);
    EXPECT_EQ(grid->ItemsCount(), 7);
    EXPECT_EQ(grid->ObstaclesCount(), 2);
    EXPECT_EQ(grid->BusyCellsCount(), 9);

    grid->ClearItems();
    scene.Step(kFrame);
    EXPECT_EQ(grid->ItemsCount(), 0);
    EXPECT_EQ(grid->ObstaclesCount(), 2);
    EXPECT_EQ(grid->FreeCellsCount(), 7);
    EXPECT_EQ(CellAt(0).Child(), &a);
    EXPECT_EQ(CellAt(5).Child(), &b);

    grid->ClearObstacles();
    // No step is needed here: children marked for destruction stop counting at once.
    EXPECT_EQ(grid->ObstaclesCount(), 0);
    EXPECT_EQ(grid->BusyCellsCount(), 0);
    EXPECT_EQ(grid->FreeCellsCount(), 9);
}

TEST_F(GridTest, AttachOnAnOccupiedCellWarnsWithTheOldChildAndReplacesIt) {
    engine::LogCapture log;
    FakeItem& old = PlaceAt(*sword, 2);
    // Renames the copy, not the template, so that the warning can be matched to this very child.
    old.gameObject().name = "Old sword";
    EXPECT_TRUE(log.Lines().empty());

    FakeObstacle& replacement = PlaceAt(*rock, 2);

    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].text, "Cell isn't free: Old sword");
    EXPECT_EQ(CellAt(2).Child(), &replacement);
    // Replacement only cuts the cell's link. The old object lives on in the scene outside the
    // counts, and whoever replaces a child has to deal with it.
    EXPECT_FALSE(old.gameObject().IsDestroyed());
    EXPECT_EQ(grid->ItemsCount(), 0);
    EXPECT_EQ(grid->ObstaclesCount(), 1);
}

// After Detach the item's own link is stale, so Cell() on an item does not prove that the cell
// still holds it.
TEST_F(GridTest, DetachForgetsTheChildButNotTheChildsCell) {
    FakeItem& item = PlaceAt(*sword, 3);
    CellAt(3).Detach();
    EXPECT_TRUE(CellAt(3).IsFree());
    EXPECT_EQ(item.Cell(), &CellAt(3));
}

// Equal distances keep the cell listed first. From (1.5, 0, 1.5) the squared distance to cells 4,
// 5, 7 and 8 is 0.25 + 0.25 = 0.5 each, and 4 wins. A tie can be tested exactly because halves
// have no rounding error in binary.
TEST_F(GridTest, ClosestCellIsTheNearestAndTheEarlierOneOnATie) {
    struct Case {
        Vec3 point;
        int cell;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},       {{2.2f, 0, 2.1f}, 8}, {{1, 5, 1}, 4},
        {{-10, 0, 10}, 6},    {{0.5f, 0, 0}, 0},  // tie between 0 and 1
        {{1.5f, 0, 1.5f}, 4},                     // tie between 4, 5, 7 and 8
        {{2, 0, 0.5f}, 2},                        // tie between 2 and 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y << ", " << c.point.z);
        EXPECT_EQ(grid->GetClosestCell(c.point), &CellAt(c.cell));
        EXPECT_EQ(grid->GetClosestPoint(c.point), CellAt(c.cell).Position());
    }
}

TEST_F(GridTest, AGridWithoutCellsHasNoClosestCellAndCountsNothing) {
    engine::GameObject& go = scene.CreateGameObject("Empty");
    go.transform().SetPosition({1, 2, 3});
    Grid& empty = go.AddComponent<Grid>();

    EXPECT_EQ(empty.GetClosestCell({0, 0, 0}), nullptr);
    // With no cell to choose, the point falls back to the grid's own position. Only the null from
    // GetClosestCell tells this apart from a real answer.
    EXPECT_EQ(empty.GetClosestPoint({0, 0, 0}), Vec3(1, 2, 3));
    empty.Refill(*sword);
    EXPECT_EQ(empty.RefillsCount(), 1);
    EXPECT_EQ(empty.FreeCellsCount() + empty.BusyCellsCount(), 0);
}

// A destroyed cell leaves a null reference in its slot, so the other indices do not shift, and a
// loop over Cells() has to test each entry. The slot counts as neither free nor busy, and the item
// in the cell goes with it: 9 - 1 = 8.
TEST_F(GridTest, ADestroyedCellIsSkippedByEveryPass) {
    grid->Refill(*sword);
    scene.Destroy(CellAt(0).gameObject());
    scene.Step(kFrame);

    ASSERT_EQ(grid->Cells()[0].Get(), nullptr);
    EXPECT_EQ(grid->ItemsCount(), 8);
    EXPECT_EQ(grid->FreeCellsCount(), 0);
    EXPECT_EQ(grid->GetClosestCell({0, 0, 0}), &CellAt(1));
    grid->Refill(*sword);
    grid->ClearItems();
    EXPECT_EQ(grid->ItemsCount(), 0);
}

// A cell below another cell is gathered too, right after its parent. B is left out because it is
// inactive when the batch ends, and Late because it comes after the gathering.
TEST(GridCells, AreTheActiveCellsOfTheSubtreeDepthFirstGatheredOnce) {
    engine::Scene scene;
    engine::GameObject& root = scene.CreateGameObject("Grid");
    auto cellNamed = [&](const char* name, engine::GameObject& parent) -> engine::GameObject& {
        engine::GameObject& go = scene.CreateGameObject(name, &parent.transform());
        go.AddComponent<Cell>();
        return go;
    };
    Grid* grid = nullptr;
    {
        engine::AwakeBatch batch(scene);
        engine::GameObject& a = cellNamed("A", root);
        cellNamed("A1", a);
        cellNamed("B", root).SetActive(false);
        cellNamed("C", root);
        grid = &root.AddComponent<Grid>();
    }
    cellNamed("Late", root);

    std::vector<std::string> names;
    for (auto& cell : grid->Cells()) names.push_back(cell->gameObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "C"}));
}

// The copy must list the cells in its own subtree. If it kept references to the source's cells,
// the refill below would fill the original grid.
TEST_F(GridTest, ACopiedGridWorksOnItsOwnCells) {
    engine::GameObject& copy = scene.Instantiate(grid->gameObject());
    auto* copied = copy.GetComponent<Grid>();
    ASSERT_EQ(copied->Cells().size(), 9u);
    for (auto& cell : copied->Cells()) EXPECT_TRUE(cell->transform().IsChildOf(copy.transform()));

    copied->Refill(*sword);
    EXPECT_EQ(copied->ItemsCount(), 9);
    EXPECT_EQ(grid->ItemsCount(), 0);
}

// The check needs no grid and returns one message for the missing part; an empty list means the
// template is usable.
TEST(GridValidateTemplate, NamesWhatACellItemTemplateLacks) {
    engine::Scene scene;
    struct Case {
        const char* name;
        bool item;
        bool rect;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Sword", true, true, {}},
        {"Bare",
         true,
         false,
         {"'Bare': a cell item template needs a LayoutRect, the layout rectangle a cell "
          "anchors its child by"}},
        {"Rectangle",
         false,
         true,
         {"'Rectangle': a cell item template needs an item or obstacle component"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject& go = scene.CreateGameObject(c.name, &scene.Templates().transform());
        if (c.item) go.AddComponent<FakeItem>();
        if (c.rect) go.AddComponent<LayoutRect>();
        EXPECT_EQ(Grid::ValidateTemplate(go), c.expected);
    }
}

}  // namespace
