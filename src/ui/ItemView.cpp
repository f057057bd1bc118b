/*
 * Polls the item on the same object and turns its state into label visibility, health text and a
 * single burst. shownHealth_ and broken_ remember what was already shown, so the text is rewritten
 * only on a change and the break happens once. The break hands the shards to the current level
 * before the item goes.
 */
#include "ui/ItemView.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/Format.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"
#include "grid/Cell.h"
#include "grid/PlayerController.h"
#include "items/Item.h"
#include "ui/StrengthText.h"

namespace {

// An idle item this far from its cell is flying to a merge.
constexpr float kAwayFromCell = 0.05f;

}  // namespace

void ItemView::LateUpdate() {
    const Item* item = gameObject().GetComponent<Item>();
    if (!item) return;
    const Item::State state = item->CurrentState();
    if (engine::GameObject* label = levelLabel.Get()) {
        bool show = true;
        if (state == Item::State::Idle) {
            const PlayerController* player = PlayerController::Inctance;
            const ::Cell* cell = item->Cell();
            // An idle item without a cell counts as home; with one, 0.03 away is home and 0.2 is
            // in flight.
            const bool home = !cell || glm::length(cell->transform().position() - transform().position()) < kAwayFromCell;
            show = home && (!player || player->IsEnabled());
        }
        if (label->activeSelf() != show) label->SetActive(show);
    }
    if (state == Item::State::Fall || state == Item::State::OnFinish) ShowHealth(*item);
    if (state == Item::State::Destroyed && !broken_) Break();
}

void ItemView::ShowHealth(const Item& item) {
    // Rounding up keeps a living item from showing 0: 2.1 shows 3. Negative health shows 0.
    const int health = std::max(0, static_cast<int>(std::ceil(item.Health())));
    if (health == shownHealth_) return;
    // The first value, coming from -1, is no loss: -1 to 5 gives no jolt, 5 to 4 does.
    const bool lost = shownHealth_ >= 0 && health < shownHealth_;
    shownHealth_ = health;
    engine::TextMesh* label = healthLabel.Get();
    if (!label) return;
    label->text = strength::HealthText(health);
    if (lost) strength::Pop(label->transform(), 0.4f, 0.25f);
}

void ItemView::Break() {
    // Set before the early return, so an item without shards is not broken again next frame.
    broken_ = true;
    if (engine::TextMesh* label = healthLabel.Get()) label->text = strength::HealthText(0);
    engine::ParticleSystem* burst = shards.Get();
    if (!burst) return;
    // Under the level, so the burst outlives the item and goes with the level.
    engine::Transform* keeper = nullptr;
    if (Level* level = LevelsGenerator::Instance ? LevelsGenerator::Instance->CurrentLevel() : nullptr)
        keeper = &level->transform();
    engine::GameObject& object = burst->gameObject();
    object.transform().SetParent(keeper, true);
    // Local scale is relative to the parent, so it is reset only after the move.
    object.transform().SetLocalScale(engine::Vec3(1));
    object.SetActive(true);
    burst->Play();
    scene().Destroy(object, shardsLifetime);
}
