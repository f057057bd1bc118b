#include "ui/ArrowView.h"

#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"
#include "grid/Cell.h"
#include "grid/Grid.h"
#include "grid/MergeQueueData.h"
#include "grid/PlayerController.h"
#include "items/Item.h"
#include "ui/StrengthText.h"

namespace {

// The summed level of the drag in progress; 0 when none is collecting.
int DragLevel(const PlayerController& player) {
    const PlayerController::MergeQueue* queue = player.currentQueue.get();
    if (!queue || queue->IsFinished()) return 0;
    int sum = 0;
    for (const IMergeable* m : queue->mergeables)
        if (m) sum += m->Level();
    return sum;
}

void SetText(engine::TextMesh* label, const std::string& text) {
    if (label) label->text = text;
}

MergeQueueData* LiveData() {
    Level* live = LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr;
    return live ? live->MergeQueueData() : nullptr;
}

// The summed level of the idle items on the live level's grid.
int GridLevel() {
    Level* live = LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr;
    Grid* grid = live ? live->GridItems() : nullptr;
    int sum = 0;
    if (!grid) return sum;
    for (const auto& ref : grid->Cells())
        if (const Cell* cell = ref.Get(); cell && !cell->IsFree())
            if (const auto* item = dynamic_cast<const Item*>(cell->Child()); item && item->CurrentState() == Item::State::Idle)
                sum += item->Level();
    return sum;
}

}  // namespace

void ArrowView::Pop() {
    // Each joining item bumps the count, so the rise is felt at the finger's pace.
    for (engine::TextMesh* label : {levelLabel.Get(), healthLabel.Get()})
        if (label) strength::Pop(label->transform(), 0.35f, 0.2f);
}

void ArrowView::WatchHealthStep() {
    MergeQueueData* data = LiveData();
    const float step = data ? data->healthStep.Value() : -1;
    const bool rose = data && data == lastData_ && lastStep_ >= 0 && step > lastStep_;
    const float before = lastStep_;
    lastData_ = data;
    lastStep_ = step;
    if (!rose) return;
    const int grid = GridLevel();
    newsLeft_ = upgradeNewsSeconds;
    shownLevel_ = -1;  // the drag's labels come back after the news
    SetText(levelLabel.Get(), "HEALTH UP");
    // Health is the step times a factor of the level, so the old health scales with the old step.
    const float now = data->GetHealth(grid);
    SetText(healthLabel.Get(), strength::HealthText(static_cast<int>(std::ceil(now * before / step))) + " \u2192 " +
                                   std::to_string(static_cast<int>(std::ceil(now))));
    Pop();
}

void ArrowView::LateUpdate() {
    const PlayerController* player = PlayerController::Inctance;
    if (engine::GameObject* b = body.Get()) {
        const bool show = player && player->IsEnabled() && player->FlyingQueuesCount() == 0;
        if (b->activeSelf() != show) b->SetActive(show);
    }
    WatchHealthStep();
    const int level = player ? DragLevel(*player) : 0;
    if (newsLeft_ > 0) {
        newsLeft_ -= engine::Time::deltaTime();
        if (newsLeft_ > 0 && level == 0) return;
        newsLeft_ = 0;
    }
    if (level == shownLevel_) return;
    const bool rose = level > shownLevel_;
    shownLevel_ = level;
    if (level <= 0) {
        SetText(levelLabel.Get(), "");
        SetText(healthLabel.Get(), "");
        return;
    }
    SetText(levelLabel.Get(), engine::Format("LEVEL {0}", level));
    const MergeQueueData* data = LiveData();
    SetText(healthLabel.Get(),
            data ? strength::HealthText(static_cast<int>(std::ceil(data->GetHealth(level)))) : "");
    if (rose) Pop();
}
