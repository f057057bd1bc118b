/*
 * Carries a drag from the press to the fused item. Each update first settles merges already in the
 * air, then, while input is on, opens a queue on a press, feeds it from a sphere cast while the
 * pointer is held and merges it on release. A merge switches input off and sends the items to one
 * point; the flight of the last item closes it and makes the replacement. Queues replaced in
 * mid-flight move to a second list, so that their completions still find them.
 */
#include "grid/PlayerController.h"

#include <algorithm>
#include <limits>

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "effects/SoundController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/ui/EventSystem.h"
#include "effects/VibrationController.h"
#include "grid/ILevelStage.h"
#include "grid/IObstacle.h"
#include "input/InputController.h"
#include "util/DebugX.h"

// [SECTION] What the merge asks of the level, items and obstacles

namespace {

ILevelStage* LiveLevel() { return ILevelStage::Live(); }

// The mergeable a hit object stands for when it may join a drag now.
IMergeable* Joinable(engine::GameObject& hit) {
    IMergeable* mergeable = PlayerController::FindMergeable(hit);
    return mergeable && mergeable->CanJoin() ? mergeable : nullptr;
}

// Pops the obstacle a hit object (tagged "Obstacle") stands for; None when
// there is none, and the hit is ignored.
PlayerController::ObstacleKind PopObstacle(engine::GameObject& hit) {
    auto* obstacle = hit.GetComponentInParent<IObstacle>();
    // An obstacle already on its way out gives None, so the drag carries on past it.
    if (!obstacle || obstacle->IsGone()) return PlayerController::ObstacleKind::None;
    // Asked before the popup, which may start the obstacle's removal.
    const bool destroys = obstacle->DestroysDrag();
    obstacle->Popup();
    return destroys ? PlayerController::ObstacleKind::Dynamite : PlayerController::ObstacleKind::Other;
}

}  // namespace

IMergeable* PlayerController::FindMergeable(engine::GameObject& hit) {
    auto* m = hit.GetComponentInParent<IMergeable>();
    if (!m) return nullptr;
    engine::Transform& t = m->Transform();
    if (t.gameObject().IsDestroyed() || !m->Cell()) return nullptr;
    // A cell holds its child directly; comparing with the parent's cell tells a
    // live cell without reaching through a pointer that may have outlived it.
    engine::Transform* parent = t.parent();
    Cell* holder = parent ? parent->gameObject().GetComponent<Cell>() : nullptr;
    // The item's cell is known to be non-null here, so a missing holder already fails the
    // comparison and is never dereferenced.
    if (holder != m->Cell() || holder->IsDestroyed()) return nullptr;
    return m;
}

// [SECTION] PlayerController

PlayerController::PlayerController(const PlayerController& other)
    : Component(other),
      drawnPath(other.drawnPath),
      mergeablesLayer(other.mergeablesLayer),
      pressThroughUi(other.pressThroughUi),
      previouslyClearedCells_(other.previouslyClearedCells_),
      isEnabled_(other.isEnabled_) {}

void PlayerController::Awake() {
    Inctance = this;
}

void PlayerController::OnDestroy() {
    // If another controller has woken since, the pointer is already its own and must stay.
    if (Inctance == this) Inctance = nullptr;
    // Freeing the queues releases their self_ handles, so flights that land later find nothing to
    // call.
    currentQueue.reset();
    flyingQueues_.clear();
}

void PlayerController::Enable() {
    isEnabled_ = true;
}
void PlayerController::Disable() {
    isEnabled_ = false;
}

void PlayerController::Update() {
    // Flights are looked after also while input is off: that is when they run.
    // By index: a merge's event may start a new drag, which moves a queue here.
    if (currentQueue) currentQueue->FinishIfLastItemLost();
    for (std::size_t i = 0; i < flyingQueues_.size(); ++i) flyingQueues_[i]->FinishIfLastItemLost();
    // Landed queues are freed here and not on landing, because the landing runs inside the queue's
    // own FinishMerge.
    std::erase_if(flyingQueues_,
                  [](const std::unique_ptr<MergeQueue>& q) { return !q->IsFlying(); });

    if (!isEnabled_) return;
    const InputController* input = InputController::Instance;
    if (!input) return;
    if (input->GetPointerDown() && IsScenePress(*input)) {
        CreateQueue();
        if (currentQueue && drawnPath) drawnPath->StartDraw();
    }
    // A merged queue stays current until the next press; this keeps a pointer still held from
    // feeding it.
    if (!currentQueue || currentQueue->IsFinished()) return;
    if (input->GetPointerHeld()) {
        DetectMergeable();
    } else if (input->GetPointerUp()) {
        // A press that collected nothing leaves the queue unfinished and input on; the next press
        // replaces it.
        currentQueue->Merge();
        if (drawnPath) drawnPath->Stop();
    }
}

bool PlayerController::IsScenePress(const InputController& input) const {
    if (input.GetPointerDownOnScene()) return true;
    if (pressThroughUi.empty()) return false;
    const engine::Vec3 p = input.PointerPosition();
    const auto hits = engine::EventSystem::RaycastAll(scene(), {p.x, p.y});
    // Only the first hit is considered, so a listed piece further down the hits does not let the
    // press through.
    if (hits.empty() || !hits.front().gameObject) return false;
    // Walks up from the hit, so a press on a child of a listed piece counts as a press on the
    // piece.
    for (const engine::Transform* t = &hits.front().gameObject->transform(); t; t = t->parent())
        for (const auto& piece : pressThroughUi)
            if (piece.IsAlive() && &piece->gameObject() == &t->gameObject()) return true;
    return false;
}

void PlayerController::CreateQueue() {
    // Done before the level is looked up, so without a level the controller ends up with no queue
    // instead of the old one.
    DropQueue();
    ILevelStage* level = LiveLevel();
    ::MergeQueueData* data = level ? level->MergeQueueData() : nullptr;
    if (!data) {
        engine::Log::Warning("grid",
                             "PlayerController: no level to merge on; the press starts no drag");
        return;
    }
    currentQueue = std::make_unique<MergeQueue>(*data);
}

void PlayerController::DropQueue() {
    // Moving the unique_ptr leaves the queue at the same address, which the flights' handle relies
    // on. A queue that is not flying is freed by the reset below.
    if (currentQueue && currentQueue->IsFlying()) flyingQueues_.push_back(std::move(currentQueue));
    currentQueue.reset();
}

void PlayerController::DetectMergeable() {
    if (!currentQueue || currentQueue->IsFinished()) return;
    CameraAgent* agent =
        CameraController::Instance ? CameraController::Instance->Camera() : nullptr;
    if (!agent) return;
    const engine::Ray ray = agent->GetScreenPointerRay(InputController::CurrentPointer());
    // Items pulse and new ones appear between physics steps; cast against what is shown.
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    // A miss leaves the queue open, so the pointer may cross gaps between items without ending the
    // drag.
    if (!engine::Physics::SphereCast(ray, kCastRadius, hit, kCastLength,
                                     static_cast<int>(mergeablesLayer)))
        return;
    DebugX::DrawPoint(hit.point, {0, 1, 0, 1}, 0.2f, 0);
    engine::GameObject* object = hit.gameObject();
    if (!object || object->IsDestroyed()) return;

    if (object->CompareTag("Obstacle")) {
        const ObstacleKind kind = PopObstacle(*object);
        if (kind == ObstacleKind::None) return;
        if (kind == ObstacleKind::Dynamite)
            currentQueue->DestroyQueue();
        else
            currentQueue->Merge();
        if (drawnPath) drawnPath->Stop();
        // If the merge has just started, this moves the queue to the flying list; otherwise it
        // frees it. With no current queue, a pointer still held collects nothing until the next
        // press.
        DropQueue();
        Play(Haptic::Failure);
        return;
    }

    IMergeable* mergeable = Joinable(*object);
    // An item in the air still belongs to an earlier merge, which will destroy it; letting it join
    // would count its level twice.
    if (!mergeable || IsInFlight(*mergeable)) return;
    // Add ignores an item it already holds, but the lines below run on each update that the
    // pointer rests on it. That is what repeats the pulse, and why AddCell checks for duplicates.
    currentQueue->Add(*mergeable);
    if (::Cell* cell = mergeable->Cell()) AddCell(*cell);
    mergeable->Popup();
}

bool PlayerController::IsInFlight(const IMergeable& mergeable) const {
    // Only the replaced queues are asked; the current one guards against its own duplicates in
    // Add.
    return std::any_of(
        flyingQueues_.begin(), flyingQueues_.end(),
        [&](const std::unique_ptr<MergeQueue>& q) { return q->Contains(mergeable); });
}

void PlayerController::FinishQueue() {
    if (currentQueue) currentQueue->Merge();
}

void PlayerController::AddCell(Cell& cell) {
    for (const auto& known : previouslyClearedCells_)
        if (known.Get() == &cell) return;
    previouslyClearedCells_.emplace_back(&cell);
}

void PlayerController::Clear() {
    previouslyClearedCells_.clear();
}

void PlayerController::Play(Haptic haptic) {
    VibrationController* vibration = VibrationController::Instance;
    if (!vibration) return;
    switch (haptic) {
        case Haptic::LightImpact:
            vibration->TriggerLightImpact();
            break;
        case Haptic::MediumImpact:
            vibration->TriggerMediumImpact();
            break;
        case Haptic::Failure:
            vibration->TriggerFailure();
            break;
    }
}

// [SECTION] MergeQueue

PlayerController::MergeQueue::MergeQueue(::MergeQueueData& mergeData)
    : data(&mergeData), self_(std::make_shared<MergeQueue*>(this)) {}

PlayerController::MergeQueue::~MergeQueue() = default;

bool PlayerController::MergeQueue::Contains(const IMergeable& mergeable) const {
    // Only entries whose object still exists: a freed item's address may be reused.
    for (std::size_t i = 0; i < mergeables.size(); ++i)
        if (mergeables[i] == &mergeable && live_[i].Get()) return true;
    return false;
}

void PlayerController::MergeQueue::Add(IMergeable& mergeable) {
    if (isFinished_ || Contains(mergeable)) return;
    // Both lists grow together: index i must name the same item in each, since liveness is read
    // from one and the level from the other.
    mergeables.push_back(&mergeable);
    live_.emplace_back(&mergeable.Transform().gameObject());
    Play(Haptic::LightImpact);
    if (SoundController::Instance)
        SoundController::Instance->ItemJoined(static_cast<int>(mergeables.size()),
                                              mergeable.Transform().position());
}

engine::Vec3 PlayerController::MergeQueue::Center() const {
    engine::Vec3 sum(0);
    int count = 0;
    for (std::size_t i = 0; i < live_.size(); ++i)
        if (IsLive(i)) {
            sum += live_[i]->transform().position();
            ++count;
        }
    // Items at (0, 0, 0) and (2, 0, 4) give (1, 0, 2). Lost items count in neither the sum nor the
    // divisor.
    return count ? sum / static_cast<float>(count) : engine::Vec3(0);
}

void PlayerController::MergeQueue::Merge() {
    if (isFinished_) return;
    // Indices, not pointers, because the completions later need the matching entry of live_.
    std::vector<std::size_t> flights;
    for (std::size_t i = 0; i < mergeables.size(); ++i)
        if (IsLive(i)) flights.push_back(i);
    // Leaves before the queue is marked finished, so one with no live items can still collect.
    if (flights.empty()) return;

    // Set before the first flight starts, so nothing can join and a second Merge does nothing,
    // even if a flight lands at once.
    isFinished_ = true;
    if (Inctance) Inctance->SetIsEnabled(false);
    const engine::Vec3 c = Center();
    // The whole sum first: a flight may land at once.
    long long sum = 0;
    // Summed in 64 bits and then clamped to int's range: levels 2, 2 and 3 make 7, while a sum too
    // large for int stops at its maximum.
    for (std::size_t i : flights) sum += mergeables[i]->Level();
    level_ = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
    ILevelStage* level = LiveLevel();
    const std::optional<engine::Vec3> column =
        level ? std::optional<engine::Vec3>(level->CurrentColumntPoint()) : std::nullopt;
    if (!column)
        engine::Log::Warning("grid",
                             "PlayerController: no active column; the items fuse where they are");
    // The column gives only x and z; the height is the items' average. A column at (3, 10, 5) and
    // a centre height of 1.5 make the target (3, 1.5, 5).
    target_ = column ? engine::Vec3(column->x, c.y, column->z) : c;
    engine::Transform* levelTransform = level ? &level->Root() : nullptr;
    levelObject_ = levelTransform ? &levelTransform->gameObject() : nullptr;
    // Kept apart from the reference because a dead reference alone cannot tell a level that was
    // destroyed from one that was never there.
    hadLevel_ = static_cast<bool>(levelObject_);
    last_ = flights.back();
    // Must precede the MoveTo calls: a closing flight that lands at once would otherwise be turned
    // away by FinishMerge and the merge would never complete.
    flying_ = true;
    if (SoundController::Instance) SoundController::Instance->FuseReleased();

    const std::weak_ptr<MergeQueue*> self = self_;
    for (std::size_t i : flights) {
        // The last live item closes the merge. Its flight also starts last, so even an instant
        // landing finds the others already sent off.
        const bool closes = i == last_;
        // The completion captures the weak handle and an index, not the queue itself, which may be
        // freed while the items fly.
        mergeables[i]->MoveTo(target_, kFlightDuration, [self, i, closes] {
            const std::shared_ptr<MergeQueue*> queue = self.lock();
            if (!queue) return;
            if (closes)
                (*queue)->FinishMerge();
            else
                (*queue)->DestroyItem(i);
        });
    }
}

void PlayerController::MergeQueue::FinishIfLastItemLost() {
    // A normal landing has already cleared flying_, so this acts only when the closing item's
    // object is gone and its completion can no longer be relied on.
    if (flying_ && (last_ >= live_.size() || !IsLive(last_))) FinishMerge();
}

void PlayerController::MergeQueue::FinishMerge() {
    if (!flying_) return;
    // Cleared before anything else, so that the landing and the check for a lost item cannot both
    // make an item.
    flying_ = false;
    // The level the items flew in has gone (a reset during the flight): there is
    // nothing to fall through, so nothing is made.
    // Items still in the air when the last one vanished belong to this merge too.
    for (std::size_t i = 0; i < last_ && i < live_.size(); ++i) DestroyItem(i);
    if (hadLevel_ && !levelObject_.IsAlive()) {
        DestroyItem(last_);
        return;
    }
    engine::Scene* scene = engine::Scene::Current();
    // The closing item's own scene is preferred; the current scene serves when that item is gone.
    if (last_ < live_.size() && live_[last_].Get()) scene = &live_[last_]->scene();
    // The lookup may wrap, but the new item keeps the full sum: with 5 entries, a sum of 7 uses
    // the template for level 2 and still starts at level 7.
    engine::GameObject* prefab = data ? data->GetPrefab(level_, true) : nullptr;
    engine::GameObject* fused = nullptr;
    if (prefab && scene)
        fused = &scene->Instantiate(*prefab, target_, engine::Quat(1, 0, 0, 0),
                                    levelObject_ ? &levelObject_->transform() : nullptr);
    IMergeable* made = fused ? fused->GetComponent<IMergeable>() : nullptr;
    if (fused && !made) {
        engine::Log::Error("grid", "PlayerController: the item template '{0}' has no Item; input comes back",
                           fused->name);
        if (Inctance) Inctance->Enable();
    }
    if (made) made->StartFused(level_);
    // The closing item is kept until now because its scene may be the one the new item was made
    // in.
    DestroyItem(last_);
    if (!fused) {
        // Nothing falls, so nothing would ever switch input back on.
        engine::Log::Error(
            "grid", "PlayerController: no item to make for level {0}; the merged items are gone",
            level_);
        if (Inctance) Inctance->SetIsEnabled(true);
        return;
    }
    Play(Haptic::MediumImpact);
    if (SoundController::Instance) SoundController::Instance->ItemLanded();
    // Raised last, when the new item has its level and the old ones have been destroyed. Nothing
    // here reads the queue afterwards, so a listener may replace it.
    if (made) OnMerged.Raise(*made);
}

void PlayerController::MergeQueue::DestroyItem(std::size_t index) {
    // The bounds check matters after DestroyQueue has emptied the lists in mid-flight: completions
    // still arrive with their old indices and must find nothing to do.
    if (index < live_.size() && live_[index].IsAlive())
        live_[index]->scene().Destroy(*live_[index]);
}

void PlayerController::MergeQueue::DestroyQueue() {
    // The decrement sits in the condition because the index is unsigned: three items are visited
    // as 2, 1, 0. The lists are cleared only afterwards, since DestroyItem reads live_.
    for (std::size_t i = mergeables.size(); i-- > 0;) DestroyItem(i);
    mergeables.clear();
    live_.clear();
    if (flying_) {
        // A merge thrown away mid-flight makes nothing; input must not stay off.
        flying_ = false;
        if (Inctance) Inctance->SetIsEnabled(true);
    }
}
