#include "items/LevelLink.h"

#include <string_view>
#include <type_traits>

#include "effects/VisualEffect.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"

namespace {

// Picks the melt effect out of the level's serialized fields, so the item
// needs nothing of Level beyond its header.
struct MeltPsField {
    VisualEffect* found = nullptr;
    template <class T>
    __attribute__((no_sanitize("vptr"))) void operator()(std::string_view name, T& field,
                                                         unsigned = 0) {
        if constexpr (std::is_same_v<T, engine::Ref<engine::Component>>) {
            if (name == "meltPs") found = dynamic_cast<VisualEffect*>(field.Get());
        }
    }
};

}  // namespace

// The checks of the undefined-behaviour sanitizer on these calls would need
// the type information that comes with Level's and LevelsGenerator's own
// code; the items must link without it.
__attribute__((no_sanitize("vptr"))) LevelLink::View LevelLink::Current() {
    if (level) return level();
    View view;
    Level* live = LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr;
    if (!live) return view;
    view.mergeData = live->MergeQueueData();
    view.transform = &live->transform();
    view.finish = live->Finish();
    MeltPsField melt;
    live->Reflect(melt);
    view.meltPs = melt.found;
    return view;
}

void LevelLink::Reset() {
    level = nullptr;
    increaseGold = nullptr;
    showScoreText = nullptr;
}
