/*
 * Takes the parts from the hook when one is set, otherwise from the generator's current level;
 * nothing is cached, so each call sees the level of that moment.
 */
#include "items/LevelLink.h"

#include "effects/VisualEffect.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"

LevelLink::View LevelLink::Current() {
    if (level) return level();
    View view;
    Level* live = LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr;
    if (!live) return view;
    view.mergeData = live->MergeQueueData();
    view.transform = &live->transform();
    view.finish = live->Finish();
    view.meltPs = live->MeltPs();
    return view;
}

void LevelLink::Reset() {
    level = nullptr;
    increaseGold = nullptr;
    showScoreText = nullptr;
}
