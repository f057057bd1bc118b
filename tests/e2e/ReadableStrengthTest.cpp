// What the player reads of a weapon's strength, seen in the real game on the
// shipped data while the bot plays level 2 (two rounds: the first weapon runs
// out of health and breaks): the fuse's level at the arrow counting up during
// the drag, the falling weapon's health dropping block by block, the grid's
// labels and the arrow out of the way during the fall, and the shards of the
// break left flying after the weapon is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Shell.h"
#include "app/Runner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"
#include "grid/Cell.h"
#include "grid/Grid.h"
#include "grid/PlayerController.h"
#include "items/Item.h"
#include "ui/ArrowView.h"
#include "ui/ItemView.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = FORGEFALL_SOURCE_DIR;

// What one run showed, frame by frame.
struct Seen {
    std::vector<int> arrowLevels;       // the arrow's level at each change during drags
    int dragMismatches = 0;             // frames whose arrow did not show the drag's sum
    std::vector<int> fallingHealth;     // the first falling weapon's label at each change
    int healthMismatches = 0;           // frames whose label did not show the weapon's health
    int fallFrames = 0;
    int labelsShownInFall = 0;          // grid labels seen on during a fall
    int arrowShownInFall = 0;
    bool broke = false;
    bool shardsFlewAfter = false;       // a burst still playing once its weapon was gone
};

void Look(engine::Scene& scene, Seen& seen) {
    Level* level = LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr;
    PlayerController* player = PlayerController::Inctance;
    const auto arrows = scene.FindObjectsOfType<ArrowView>();
    if (!level || !player || arrows.empty()) return;
    const ArrowView& arrow = *arrows.front();

    if (const auto* queue = player->currentQueue.get(); queue && !queue->IsFinished() && !queue->mergeables.empty()) {
        int sum = 0;
        for (const IMergeable* m : queue->mergeables) sum += m->Level();
        if (arrow.ShownLevel() != sum && !arrow.ShowsUpgrade()) ++seen.dragMismatches;
        if (seen.arrowLevels.empty() || seen.arrowLevels.back() != arrow.ShownLevel())
            seen.arrowLevels.push_back(arrow.ShownLevel());
    }

    bool falling = false;
    for (Item* item : scene.FindObjectsOfType<Item>()) {
        const ItemView* view = item->gameObject().GetComponent<ItemView>();
        if (!view || scene.IsTemplate(item->gameObject())) continue;
        if (item->CurrentState() == Item::State::Fall) {
            falling = true;
            const int health = std::max(0, static_cast<int>(std::ceil(item->Health())));
            // A fused item made in a tween callback starts its view the frame after.
            if (view->ShownHealth() >= 0 && view->ShownHealth() != health) ++seen.healthMismatches;
            if (!seen.broke && (seen.fallingHealth.empty() || seen.fallingHealth.back() != health))
                seen.fallingHealth.push_back(health);
        }
        if (view->IsBroken()) seen.broke = true;
    }
    if (falling) {
        ++seen.fallFrames;
        if (arrow.body && arrow.body->activeInHierarchy()) ++seen.arrowShownInFall;
        if (Grid* grid = level->GridItems())
            for (const auto& ref : grid->Cells()) {
                const Cell* cell = ref.Get();
                const auto* item = cell && !cell->IsFree() ? dynamic_cast<const Item*>(cell->Child()) : nullptr;
                const ItemView* view = item ? item->gameObject().GetComponent<ItemView>() : nullptr;
                if (view && view->levelLabel && view->levelLabel->activeInHierarchy()) ++seen.labelsShownInFall;
            }
    }
    // A burst under the level, its weapon gone.
    if (seen.broke)
        for (engine::ParticleSystem* ps : level->gameObject().GetComponentsInChildren<engine::ParticleSystem>())
            if (ps->gameObject().name == "Shards" && ps->transform().parent() == &level->transform() && ps->isPlaying())
                seen.shardsFlewAfter = true;
}

TEST(ReadableStrength, TheFuseCountsUpTheFallingHealthDropsAndABrokenWeaponLeavesShards) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("forgefall-strength-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string stow = e2e::Quote((fs::path(FORGEFALL_PROGRAM).parent_path() / "forgefall-stow").string());
    ASSERT_EQ(std::system((stow + " write " + e2e::Quote((dir / "main.stw").string()) +
                           " CurrentLevel=int:2 currentLevelsIndex=int:1 >/dev/null").c_str()),
              0);
    forgefall::Options o;
    o.headless = true;
    o.autoplay = true;
    o.levels = 1;
    o.seed = 1;
    o.seedGiven = true;
    o.saveDir = dir.string();
    o.dataDir = (kSource / "data").string();
    Seen seen;
    std::vector<std::string> lines;
    forgefall::RunExtras extras;
    extras.print = [&](const std::string& line) { lines.push_back(line); };
    extras.everyFrame = [&](engine::Scene& scene) { Look(scene, seen); };
    ASSERT_EQ(forgefall::Run(o, extras), 0);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_NE(lines[0].find("result=won rounds=2 "), std::string::npos) << lines[0];

    EXPECT_EQ(seen.dragMismatches, 0);
    ASSERT_GE(seen.arrowLevels.size(), 3u) << "the count rises as items join";
    EXPECT_TRUE(std::is_sorted(seen.arrowLevels.begin(), seen.arrowLevels.begin() + 3));
    EXPECT_EQ(seen.healthMismatches, 0);
    ASSERT_GE(seen.fallingHealth.size(), 3u) << "the health drops block by block";
    EXPECT_TRUE(std::is_sorted(seen.fallingHealth.rbegin(), seen.fallingHealth.rend()));
    EXPECT_GT(seen.fallFrames, 30);
    EXPECT_EQ(seen.labelsShownInFall, 0) << "the grid's labels wait for the next drag";
    EXPECT_EQ(seen.arrowShownInFall, 0) << "the arrow never covers the falling weapon";
    EXPECT_TRUE(seen.broke);
    EXPECT_TRUE(seen.shardsFlewAfter);
    fs::remove_all(dir);
}

}  // namespace
