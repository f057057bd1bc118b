// The bot's choice of drag on small boards: the fewest items that survive
// the active column, else the greatest sum, and never a cell that is not an
// item, every step between neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Autoplay.h"

namespace {

using forgefall::Board;
using forgefall::BoardCell;
using Kind = BoardCell::Kind;

// A 3x3 grid, cells 1.5 apart, row by row: a number is an item of that
// level, 'D' dynamite, 'O' another obstacle, '.' an empty cell.
Board MakeBoard(const std::vector<std::string>& cells, float damage) {
    Board board;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        BoardCell c;
        // The index gives column i % 3 and row i / 3 in whole numbers, with rows going down in y:
        // cell 5 lies at (3, -1.5).
        c.position = {1.5f * static_cast<float>(i % 3), -1.5f * static_cast<float>(i / 3), 0};
        c.aim = c.position;
        if (cells[i] == "D") c.kind = Kind::Dynamite;
        else if (cells[i] == "O") c.kind = Kind::Obstacle;
        else if (cells[i] == ".") c.kind = Kind::Empty;
        else c.kind = Kind::Item, c.level = std::stoi(cells[i]);
        board.cells.push_back(c);
    }
    // Connect comes after the loop because links between cells need all of them in place; the
    // tests read the result from board.neighbours.
    board.Connect();
    board.columnDamage = damage;
    // Health grows by 1 per level from 10: level 1 gives 11, level 5 gives 15, level 9 gives 19.
    // The damages in the cases are picked between two such values.
    board.health = [](int level) { return (static_cast<float>(level) * 0.1f + 1) * 10; };
    return board;
}

struct Case {
    const char* what;
    std::vector<std::string> cells;
    float damage;
    std::size_t items;  // the drag's length
    int sum;
};

// A drag wins when the health of its sum exceeds the damage. Against 15.5, five ones give 15 and
// fail while six give 16. Against 19.5, the 9 alone gives 19, and with the 1 below it 20. Against
// 100 nothing wins, so the sum decides: the row of twos (6) beats the row of ones (3).
TEST(BotChoice, TakesTheFewestItemsThatWinElseTheGreatestSumAndOnlyItems) {
    const std::vector<Case> cases = {
        {"one strong item is enough", {"1", "1", "1", "1", "5", "1", "1", "1", "1"}, 14, 1, 5},
        {"the fewest items whose sum survives", {"1", "1", "1", "1", "1", "1", "1", "1", "1"}, 15.5f, 6, 6},
        {"no drag wins: every item", {"1", "1", "1", "1", "1", "1", "1", "1", "1"}, 100, 9, 9},
        {"no drag wins: around the obstacles", {"1", "1", "1", "D", "O", "D", "2", "2", "2"}, 100, 3, 6},
        {"a win past a gap it cannot cross", {"9", ".", "1", "1", "O", "1", "1", "1", "1"}, 19.5f, 2, 10},
        {"an empty grid: no drag", {".", ".", ".", "D", ".", ".", ".", ".", "."}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Board board = MakeBoard(c.cells, c.damage);
        const std::vector<int> walk = forgefall::ChooseDrag(board);
        // A wrong length ends the test here, before the walk is checked step by step.
        ASSERT_EQ(walk.size(), c.items);
        int sum = 0;
        for (std::size_t k = 0; k < walk.size(); ++k) {
            const auto cell = static_cast<std::size_t>(walk[k]);
            EXPECT_EQ(board.cells[cell].kind, Kind::Item) << "cell " << walk[k];
            EXPECT_EQ(std::count(walk.begin(), walk.end(), walk[k]), 1) << "an item is passed once";
            if (k > 0) {
                // The list belongs to the previous cell of the walk, so a jump or a diagonal step
                // fails.
                const auto& near = board.neighbours[static_cast<std::size_t>(walk[k - 1])];
                EXPECT_NE(std::find(near.begin(), near.end(), walk[k]), near.end())
                    << walk[k - 1] << " to " << walk[k] << " crosses another cell";
            }
            sum += board.cells[cell].level;
        }
        EXPECT_EQ(sum, c.sum);
    }
}

TEST(BotChoice, NeighboursAreTheRowsAndColumnsNotTheDiagonals) {
    const Board board = MakeBoard({"1", "1", "1", "1", "1", "1", "1", "1", "1"}, 0);
    // Cell 4 is the centre and cell 0 a corner. The comparison is of whole vectors, so the
    // ascending order counts as well.
    EXPECT_EQ(board.neighbours[4], (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(board.neighbours[0], (std::vector<int>{1, 3}));
}

}  // namespace

// With equal levels the lowest index is taken: cells 4 and 8 both hold a 4, and the answer is 4.
TEST(BotChoice, SinglesTakesTheStrongestItemAloneAndNothingFromAnEmptyGrid) {
    const struct {
        const char* what;
        std::vector<std::string> cells;
        std::vector<int> walk;
    } cases[] = {
        {"the first of equals", {"1", "1", "1", "1", "1", "1", "1", "1", "1"}, {0}},
        {"the strongest", {"1", "2", "1", "D", "4", "1", "O", "1", "4"}, {4}},
        {"never an obstacle", {"D", "O", ".", ".", ".", ".", ".", ".", "1"}, {8}},
        {"an empty grid", {".", ".", ".", "D", ".", ".", ".", ".", "O"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // However weak the column: one item, never a winning fuse.
        EXPECT_EQ(forgefall::ChooseSingle(MakeBoard(c.cells, 0)), c.walk);
    }
}

// Damage 1 is below the 11 of a single level 1 item, so stopping early would already win. The
// dynamite cases are one column: 0, 3, 6 ends on the dynamite at 6, and with the dynamite at 0 the
// walk has to run 6, 3, 0.
TEST(BotChoice, CarelessTakesTheGreatestSumEvenPastAWinAndEndsOnANeighbouringDynamite) {
    const struct {
        const char* what;
        std::vector<std::string> cells;
        std::size_t items;
        bool dynamite;
    } cases[] = {
        {"every item, though two would win", {"1", "1", "1", "1", "1", "1", "1", "1", "1"}, 9, false},
        {"on into the dynamite", {"1", "O", "O", "1", "O", "O", "D", "O", "O"}, 2, true},
        {"turned round to end by it", {"D", "O", "O", "1", "O", "O", "1", "O", "O"}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Board board = MakeBoard(c.cells, 1);
        const std::vector<int> walk = forgefall::ChooseCareless(board);
        // The items column leaves out the dynamite, which adds one cell. This check also
        // guarantees two cells or more, which the walk.size() - 2 below relies on.
        ASSERT_EQ(walk.size(), c.items + (c.dynamite ? 1 : 0));
        const auto last = static_cast<std::size_t>(walk.back());
        EXPECT_EQ(board.cells[last].kind == Kind::Dynamite, c.dynamite);
        const auto& near = board.neighbours[static_cast<std::size_t>(walk[walk.size() - 2])];
        EXPECT_NE(std::find(near.begin(), near.end(), walk.back()), near.end()) << "the last step crosses a cell";
    }
}
