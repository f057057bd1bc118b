// Rounds of a level: the arrow over the active column, refills only of an
// empty grid, and obstacles rolled into the cells the player cleared.
#include "flow/Level.h"

#include <gtest/gtest.h>

#include "flow/FlowFixture.h"

namespace flowtest {
namespace {

// The game's first frame must run before Live() is asked for the level. The level and grid members
// are plain pointers into what the game owns, so they hold only until another level is spawned; a
// test that spawns one has to take the new level and its grid instead.
class LevelTest : public FlowTest {
protected:
    LevelTest() : game(1) {
        game.Frames(1);
        level = game.Live();
        grid = level->GridItems();
    }

    // The list is a copy, and its refs turn false once their cells are freed, which
    // ClearedCellsOfAReplacedLevelAreSkipped depends on.
    std::vector<engine::Ref<Cell>> AllCells() const { return grid->Cells(); }

    // Names of the placed obstacles' objects.
    std::vector<std::string> ObstacleNames() const {
        std::vector<std::string> out;
        for (auto& o : level->obstacles) out.push_back(o->gameObject().name);
        return out;
    }

    Game game;
    Level* level = nullptr;
    Grid* grid = nullptr;
};

// The items stay in the grid throughout, so each NewRound only moves on to the next column. The
// arrow sits 1.5 above and 0.5 in front of a column's top: for column 1 the top (2, 5, 0) gives
// (2, 6.5, 0.5).
TEST_F(LevelTest, TheArrowVisitsTheColumnsInTurnAboveAndInFrontOfTheirTops) {
    // Initialisation made column 0 active; three more rounds.
    std::vector<int> visited{level->currentColumnIndex};
    std::vector<engine::Vec3> arrows{level->arrow->position()};
    for (int i = 0; i < 3; ++i) {
        level->NewRound();
        visited.push_back(level->currentColumnIndex);
        arrows.push_back(level->arrow->position());
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 0}));
    // Column c's top is at (2c, 5, 0).
    EXPECT_EQ(arrows[1], engine::Vec3(2, 6.5f, 0.5f));
    // With three columns the index wraps from 2 to 0, so the third round brings the arrow back
    // over the first column.
    EXPECT_EQ(arrows[3], engine::Vec3(0, 6.5f, 0.5f));
    EXPECT_EQ(level->CurrentColumntPoint(), engine::Vec3(0, 5, 0));
}

TEST_F(LevelTest, ARoundWithItemsLeftOnlyMovesToTheNextColumn) {
    auto first = dynamic_cast<FakeItem*>(grid->Cells()[0]->Child());
    // No frame runs after this, yet the count below is already 8 of 9: a destroyed item stops
    // counting at once.
    game.scene.Destroy(first->gameObject());
    const int refills = grid->RefillsCount();

    level->NewRound();

    EXPECT_EQ(grid->RefillsCount(), refills);
    EXPECT_EQ(grid->ItemsCount(), 8);
    EXPECT_TRUE(level->obstacles.empty());
    EXPECT_EQ(level->currentColumnIndex, 1);
}

TEST_F(LevelTest, ARoundOnAnEmptyGridRemovesTheOldObstaclesAndRefillsAtTheInitialLevel) {
    grid->ClearItems();
    grid->SetRefillsCount(50);
    // Whether a fill places anything depends on the random draws, so seeds are tried until one
    // places an obstacle. The assertion after the loop keeps the test from passing with nothing to
    // remove.
    for (int seed = 1; level->obstacles.empty() && seed < 50; ++seed) {
        engine::Random::SetSeed(static_cast<std::uint64_t>(seed));
        level->FillWithObstacles(AllCells());
    }
    ASSERT_FALSE(level->obstacles.empty());
    // The ref is taken before the round because the list is emptied by it, and only a kept ref can
    // tell that the obstacle was destroyed and not merely dropped from the list.
    engine::Ref<engine::Component> old = level->obstacles[0];
    // The grid is still empty here, so the new level shows only in the items that the coming
    // refill creates.
    game.templates.data->UpgradeInitialLevel();

    level->NewRound();

    EXPECT_TRUE(old->IsDestroyed());
    EXPECT_TRUE(level->obstacles.empty()) << "no player controller, so no cleared cells";
    // The count set above goes from 50 to 51, so exactly one refill ran, and with no obstacle in
    // the way it filled all nine cells.
    EXPECT_EQ(grid->RefillsCount(), 51);
    EXPECT_EQ(grid->ItemsCount(), 9);
    for (auto& cell : grid->Cells()) {
        auto* item = dynamic_cast<FakeItem*>(cell->Child());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->level, 2);
    }
}

TEST_F(LevelTest, ALevelUpgradeRaisesTheGridsItemsAtOnceAndLeavesEmptyCellsEmpty) {
    // Two cells emptied by drags, one item already above the new level.
    auto item = [&](int i) { return dynamic_cast<FakeItem*>(AllCells()[static_cast<std::size_t>(i)]->Child()); };
    grid->Cells()[0]->Detach();
    grid->Cells()[1]->Detach();
    ASSERT_NE(item(8), nullptr);
    // Level 5 is above anything the upgrades in this test reach, so this item shows that an
    // upgrade never lowers an item.
    item(8)->SetLevel(5);
    const int refills = grid->RefillsCount();
    // Item 4 stands for those that get raised. The lambda looks its cell up anew at each call, so
    // item(4) names the replacement after the upgrade while this ref still names the old object.
    engine::Ref<engine::Component> before = dynamic_cast<engine::Component*>(item(4));

    game.templates.data->UpgradeInitialLevel();

    EXPECT_TRUE(grid->Cells()[0]->IsFree());
    EXPECT_TRUE(grid->Cells()[1]->IsFree());
    for (int i = 2; i < 8; ++i) {
        ASSERT_NE(item(i), nullptr) << i;
        EXPECT_EQ(item(i)->level, 2) << i;
    }
    EXPECT_EQ(item(8)->level, 5) << "an item above the refill level stays";
    EXPECT_TRUE(before->IsDestroyed()) << "replaced in its cell";
    EXPECT_EQ(grid->RefillsCount(), refills) << "no refill happened";
    // At its last level the upgrade raises nothing again.
    for (int i = 0; i < 5; ++i) game.templates.data->UpgradeInitialLevel();
    // Five more upgrades end at level 4, which is where the initial level stops.
    EXPECT_EQ(item(2)->level, 4);
}

TEST_F(LevelTest, ObstaclesKeepTheirCellsAndTheRefillTakesTheRest) {
    grid->ClearItems();
    grid->SetRefillsCount(50);
    // The seed is fixed so that this fill places at least one obstacle. A change in how many
    // random numbers a fill draws, or in which order, can make the assertion below fail and call
    // for another seed.
    engine::Random::SetSeed(3);
    level->FillWithObstacles(AllCells());
    const int placed = static_cast<int>(level->obstacles.size());
    ASSERT_GT(placed, 0);
    for (auto& o : level->obstacles) {
        // The link must hold from both sides: the obstacle knows its cell, the cell has the
        // obstacle as its child, and the transform hangs under the cell's. A refill that found the
        // cell free would put an item on top of the obstacle.
        auto* item = dynamic_cast<ICellItem*>(o.Get());
        ASSERT_NE(item->Cell(), nullptr);
        EXPECT_EQ(item->Cell()->Child(), item);
        EXPECT_EQ(o->transform().parent(), &item->Cell()->transform());
    }

    // This runs after the obstacles are in place, so the items get only the cells left over: with
    // 2 obstacles placed, 7 of the 9 cells.
    level->RefillGridItems();

    EXPECT_EQ(grid->ObstaclesCount(), placed);
    EXPECT_EQ(grid->ItemsCount(), 9 - placed);
}

// Of 24 cells the first 20 are handed over as cleared, and those with even numbers are busy, which
// leaves 10 free ones. That is more than the 6 a fill may place, so it is the limit and not a lack
// of room that stops it.
TEST_F(LevelTest, AFillNeverPlacesMoreThanOneOverTheCapNorIntoABusyCell) {
    Game big(0);
    Level& wide = big.templates.MakeLevel("Wide", 24);
    big.generator->startingLevelPrefabs.emplace_back(&wide);
    big.Frames(1);
    big.generator->SpawnCurrentLevel();
    Level* live = big.Live();
    Grid* cells = live->GridItems();
    cells->SetRefillsCount(50);
    std::size_t most = 0;
    for (int seed = 1; seed <= 30; ++seed) {
        engine::Random::SetSeed(static_cast<std::uint64_t>(seed));
        // Items and obstacles of the previous seed must both go first, or the cells meant to be
        // free would still be taken and the obstacle count would add up over the seeds.
        cells->ClearItems();
        live->ClearObstacles();
        // Every other cell keeps an item.
        for (std::size_t i = 0; i < cells->Cells().size(); i += 2)
            cells->Cells()[i]->Attach(big.scene.Instantiate(*big.templates.sword));
        std::vector<engine::Ref<Cell>> cleared(cells->Cells().begin(), cells->Cells().begin() + 20);
        live->FillWithObstacles(cleared);
        most = std::max(most, live->obstacles.size());
        EXPECT_LE(live->obstacles.size(), 6u);
        // The cast gives null both for an emptied cell and for one whose child is an obstacle, so
        // this catches a busy cell that was overwritten.
        for (std::size_t i = 0; i < cells->Cells().size(); i += 2)
            EXPECT_NE(dynamic_cast<FakeItem*>(cells->Cells()[i]->Child()), nullptr);
        big.Frames(1);
    }
    // The upper bound in the loop would also hold if nothing were ever placed; this shows that the
    // bound is really met.
    EXPECT_EQ(most, 6u) << "with the chance at its top the cap is reached";
}

TEST_F(LevelTest, TheSecondObstacleAppearsOnlyFromTheSecondRefillAndGrowsWithIt) {
    struct Case {
        int refills;
        int maxRefills;
        bool firstSeen;
        bool secondSeen;
    };
    // R is the refill count. Crate is the first template and Barrel the second. At q = 1 only the
    // second one appears, and below R = 2 only the first, whatever q is.
    const Case cases[] = {
        {1, 15, true, false},  // the first fill
        {1, 1, true, false},   // q is 0.5 but R < 2
        {4, 2, false, true},   // q = 1
        {8, 15, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "refills " << c.refills << " of " << c.maxRefills);
        game.templates.data->obstaclesMaxRefillsCount = c.maxRefills;
        bool first = false, second = false;
        // The flags gather over 40 seeded fills, so an expected false means that no seed produced
        // that obstacle, and a true needs just one.
        for (int seed = 1; seed <= 40; ++seed) {
            engine::Random::SetSeed(static_cast<std::uint64_t>(seed));
            grid->ClearItems();
            level->ClearObstacles();
            grid->SetRefillsCount(c.refills);
            level->FillWithObstacles(AllCells());
            // Any name other than Crate counts as the second obstacle, so a third template in the
            // data would be mistaken for it.
            for (const std::string& name : ObstacleNames()) (name == "Crate" ? first : second) = true;
            game.Frames(1);
        }
        EXPECT_EQ(first, c.firstSeen);
        EXPECT_EQ(second, c.secondSeen);
    }
}

TEST_F(LevelTest, ObstacleListsWithoutChoicePlaceTheOnlyTemplateOrNothing) {
    struct Case {
        std::vector<engine::GameObject*> templates;
        bool anyPlaced;
    };
    // The three lists are an empty one, a single template and a single null entry. With one
    // template there is nothing to choose between, and a null entry must be passed over without
    // placing anything.
    const Case cases[] = {{{}, false}, {{game.templates.barrel}, true}, {{nullptr}, false}};
    for (const Case& c : cases) {
        game.templates.data->obstacles.assign(c.templates.begin(), c.templates.end());
        bool placed = false;
        for (int seed = 1; seed <= 20; ++seed) {
            engine::Random::SetSeed(static_cast<std::uint64_t>(seed));
            grid->ClearItems();
            level->ClearObstacles();
            grid->SetRefillsCount(10);
            level->FillWithObstacles(AllCells());
            for (const std::string& name : ObstacleNames()) {
                placed = true;
                EXPECT_EQ(name, "Barrel");
            }
            game.Frames(1);
        }
        EXPECT_EQ(placed, c.anyPlaced);
    }
}

TEST_F(LevelTest, ClearedCellsOfAReplacedLevelAreSkipped) {
    std::vector<engine::Ref<Cell>> stale = AllCells();
    game.generator->SpawnCurrentLevel();
    Level* fresh = game.Live();
    // The frame frees the old level, so from here on the fixture's level and grid pointers must
    // not be used.
    game.Frames(1);
    fresh->GridItems()->ClearItems();
    fresh->GridItems()->SetRefillsCount(50);
    for (auto& c : stale) ASSERT_FALSE(c);  // freed with their level
    // Cells still alive but of another grid: the template's own.
    std::vector<engine::Ref<Cell>> foreign;
    for (Cell* c : game.startingTemplates[0]->gameObject().GetComponentsInChildren<Cell>(true))
        foreign.emplace_back(c);
    for (int seed = 1; seed <= 10; ++seed) {
        engine::Random::SetSeed(static_cast<std::uint64_t>(seed));
        // With this refill count other tests get obstacles within a few seeds, so a list still
        // empty after ten shows that cells were refused: first refs to freed cells, then living
        // cells that belong to a different grid.
        fresh->FillWithObstacles(stale);
        fresh->FillWithObstacles(foreign);
    }
    EXPECT_TRUE(fresh->obstacles.empty());
}

TEST_F(LevelTest, ForgottenAndVanishedObstaclesLeaveTheListCleanly) {
    grid->ClearItems();
    grid->SetRefillsCount(50);
    // Two obstacles are needed, one to forget and one to destroy. Nothing is cleared between the
    // fills, so the list grows from seed to seed until it has both.
    for (int seed = 1; level->obstacles.size() < 2 && seed < 50; ++seed) {
        engine::Random::SetSeed(static_cast<std::uint64_t>(seed));
        level->FillWithObstacles(AllCells());
    }
    ASSERT_GE(level->obstacles.size(), 2u);
    engine::Component* forgotten = level->obstacles[0].Get();
    const std::size_t before = level->obstacles.size();
    level->ForgetObstacle(*forgotten);
    EXPECT_EQ(level->obstacles.size(), before - 1);
    // Forgetting an obstacle that is no longer listed changes nothing.
    level->ForgetObstacle(*forgotten);
    EXPECT_EQ(level->obstacles.size(), before - 1);

    // One removed behind the level's back, as a cleared grid does.
    game.scene.Destroy(level->obstacles[0]->gameObject());
    // The frame frees the destroyed obstacle, so ClearObstacles meets an entry whose object has
    // already gone.
    game.Frames(1);
    level->ClearObstacles();
    EXPECT_TRUE(level->obstacles.empty());
    // The plain pointer can still be used because ClearObstacles destroys only what is listed, and
    // this obstacle left the list earlier.
    EXPECT_FALSE(forgotten->IsDestroyed()) << "a forgotten obstacle stays in the scene";

    // Reset must also cope with a list that is already empty.
    level->Reset();
    EXPECT_TRUE(level->obstacles.empty());
}

}  // namespace
}  // namespace flowtest
