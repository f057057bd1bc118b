// The game-core headers build together; the item states keep their stored values.
#include <gtest/gtest.h>

#include "economy/CurrencyController.h"
#include "flow/Column.h"
#include "flow/GameManager.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelsGenerator.h"
#include "grid/DrawnPath.h"
#include "grid/PlayerController.h"
#include "items/Axe.h"
#include "items/Block.h"
#include "items/Dynamite.h"
#include "items/Item.h"
#include "items/Meltable.h"
#include "items/MetalBlock.h"
#include "items/Obstacle.h"
#include "items/Pickable.h"
#include "items/Stem.h"
#include "items/Sword.h"

// Renumbering the states so that Destroyed is no longer 3 fails here. The includes do the other
// half of the work: a header that clashes with another stops the build before this test can run.
TEST(GameCoreHeaders, ItemStatesKeepTheirValues) {
    EXPECT_EQ(Item::State::Destroyed, Item::State(3));
}
