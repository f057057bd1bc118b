// The merge's links to the item, obstacle and level classes (see
// PlayerController::Links). Kept apart from PlayerController.cpp so that the
// merge itself builds and is tested without those classes.
#include "engine/core/Log.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"
#include "grid/DrawnPath.h"
#include "grid/Grid.h"
#include "grid/PlayerController.h"
#include "items/Dynamite.h"
#include "items/Item.h"
#include "items/Obstacle.h"

namespace {

Level* CurrentLevel() {
    return LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr;
}

}  // namespace

void PlayerController::UseGameLinks() {
    links.mergeData = []() -> ::MergeQueueData* {
        Level* level = CurrentLevel();
        return level ? level->MergeQueueData() : nullptr;
    };
    links.levelTransform = []() -> engine::Transform* {
        Level* level = CurrentLevel();
        return level ? &level->transform() : nullptr;
    };
    links.columnPoint = []() -> std::optional<engine::Vec3> {
        Level* level = CurrentLevel();
        if (!level) return std::nullopt;
        return level->CurrentColumntPoint();
    };
    links.joinable = [](engine::GameObject& hit) -> IMergeable* {
        // Only a waiting item joins: a falling, finished or dying one stays out.
        auto* item = dynamic_cast<Item*>(FindMergeable(hit));
        return item && item->CurrentState() == Item::State::Idle ? item : nullptr;
    };
    links.popObstacle = [](engine::GameObject& hit) {
        auto* obstacle = hit.GetComponentInParent<Obstacle>();
        if (!obstacle || obstacle->IsDestroyed() || obstacle->gameObject().IsDestroyed())
            return ObstacleKind::None;
        // Asked before the popup, which may start the obstacle's removal.
        const bool dynamite = dynamic_cast<Dynamite*>(obstacle) != nullptr;
        obstacle->Popup();
        return dynamite ? ObstacleKind::Dynamite : ObstacleKind::Other;
    };
    links.startFused = [](engine::GameObject& fused, int level) {
        auto* item = fused.GetComponent<Item>();
        if (!item) {
            engine::Log::Error(
                "grid", "PlayerController: the item template '{0}' has no Item; input comes back",
                fused.name);
            if (Inctance) Inctance->Enable();
            return;
        }
        item->SetLevel(level);
        item->StartFall();
        item->ScaleUp();
    };
    links.announceMerged = [](engine::GameObject& fused) {
        if (auto* item = fused.GetComponent<Item>()) MergeQueue::OnMerged.Raise(*item);
    };
    DrawnPath::itemsGrid = []() -> Grid* {
        Level* level = CurrentLevel();
        return level ? level->GridItems() : nullptr;
    };
}
