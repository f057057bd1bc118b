#include "items/Item.h"

#include <algorithm>

#include "effects/ParticlesController.h"
#include "effects/SoundController.h"
#include "effects/VisualEffect.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "grid/ILevelStage.h"
#include "grid/MergeQueueData.h"
#include "items/Block.h"
#include "items/ItemTags.h"
#include "items/Meltable.h"
#include "items/Stem.h"

using engine::Tween;
using engine::Vec3;

namespace {
constexpr std::string_view kLog = "items";

// The live level's parts an item uses; null without a level (a level torn
// down during a fall is not an error).
MergeQueueData* LevelMergeData() {
    ILevelStage* level = ILevelStage::Live();
    return level ? level->MergeQueueData() : nullptr;
}
engine::Transform* LevelFinish() {
    ILevelStage* level = ILevelStage::Live();
    return level ? level->Finish() : nullptr;
}
VisualEffect* LevelMeltPs() {
    ILevelStage* level = ILevelStage::Live();
    return level ? level->MeltPs() : nullptr;
}
constexpr float kFallStartDelay = 0.2f;
constexpr float kSpeedUpDelay = 0.5f;
constexpr float kSpeedUpFactor = 4.0f;

// Null without a particles controller, so callers test the result before using it.
VisualEffect* SpeedPs() {
    return ParticlesController::Instance ? ParticlesController::Instance->SpeedPs() : nullptr;
}
VisualEffect* HitPs() {
    return ParticlesController::Instance ? ParticlesController::Instance->HitPS() : nullptr;
}
}  // namespace

engine::Transform& Item::Transform() {
    return transform();
}

void Item::Awake() {
    SetLevel(level_);
    HideTrail();
}

void Item::OnEnable() {
    Meltable::OnMelted.Subscribe(this, &Item::Meltable_OnMelted);
}

void Item::OnDisable() {
    Meltable::OnMelted.Unsubscribe(this, &Item::Meltable_OnMelted);
}

void Item::SetLevel(int level) {
    level_ = level;
    if (auto* label = dynamic_cast<engine::TextMesh*>(levelText.Get()))
        label->text = engine::Format("LEVEL {0}", level);
    // While a level is being built its items wake before it becomes current;
    // their health only matters once they fall, and SetLevel runs again then.
    if (MergeQueueData* data = LevelMergeData()) health_ = data->GetHealth(level);
}

void Item::StartFused(int level) {
    SetLevel(level);
    StartFall();
    ScaleUp();
}

void Item::MoveTo(Vec3 position, float duration, std::function<void()> onComplete) {
    engine::Transform& t = transform();
    // The transform is the id shared by the move, show, hide, popup and scale-up tweens, so
    // starting one of them ends whichever is running, even a move by a scale.
    Tween::Kill(t);
    Tween move = Tween::Move(t, position, duration).SetEase(engine::Ease::InSine).SetId(t);
    if (onComplete) move.OnComplete(std::move(onComplete));
}

void Item::StartFall() {
    if (currentState_ == State::Fall) return;
    currentState_ = State::Fall;
    // A routine left from an earlier fall has to stop first, or two would each move the item every
    // frame.
    if (falling) StopRoutine(falling);
    falling = StartRoutine(FallRoutine());
    Tween::Kill(SpeedUpId());
    engine::Tween::Sequence()
        .AppendInterval(kSpeedUpDelay)
        .AppendCallback([this] { EnableSpeedUp(); })
        .SetId(SpeedUpId())
        .SetTarget(*this);
}

engine::Routine Item::FallRoutine() {
    ShowTrail();
    co_await engine::WaitSeconds{kFallStartDelay};
    currentFallSpeed = 0;
    for (;;) {
        const float target = isSpeedUpEnabled_ ? fallSpeed * kSpeedUpFactor : fallSpeed;
        // A factor of at least 0.1 lets every item reach the finish, level 0
        // and below included; level 10 and above are at full speed at once.
        const float k = std::clamp(static_cast<float>(level_) * 0.1f, 0.1f, 1.0f);
        currentFallSpeed += (target - currentFallSpeed) * k;
        transform().Translate(Vec3(0, -1, 0) * currentFallSpeed * engine::Time::deltaTime());
        // A finish volume missed (badly placed, or no collider) must not leave
        // the item falling for ever with input switched off.
        if (currentState_ == State::Fall) {
            if (engine::Transform* finish = LevelFinish();
                finish && transform().position().y < finish->position().y - kFinishMissMargin) {
                EnterFinish();
            }
        }
        co_await engine::NextFrame{};
    }
}

void Item::FinishFall() {
    if (currentState_ == State::OnFinish) return;
    currentState_ = State::OnFinish;
    DisableSpeedUp();
    if (falling) {
        StopRoutine(falling);
        // An empty handle tells a later StartFall that there is nothing to stop.
        falling = {};
    }
}

void Item::Show(std::function<void()> onComplete) {
    engine::Transform& t = transform();
    // The running tween ends before the scale is zeroed; otherwise it could write over the 0 from
    // which the item grows.
    Tween::Kill(t);
    t.SetLocalScale(Vec3(0));
    Tween show = Tween::Scale(t, 1.0f, 0.1f).SetEase(engine::Ease::InSine).SetId(t);
    if (onComplete) show.OnComplete(std::move(onComplete));
}

void Item::Hide(std::function<void()> onComplete) {
    engine::Transform& t = transform();
    Tween::Kill(t);
    Tween hide = Tween::Scale(t, 0.0f, 0.1f).SetEase(engine::Ease::OutSine).SetId(t);
    if (onComplete) hide.OnComplete(std::move(onComplete));
}

void Item::Popup() {
    engine::Transform& t = transform();
    Tween::Kill(t);
    Tween::Sequence()
        .Append(Tween::Scale(t, 1.2f, 0.1f))
        .Append(Tween::Scale(t, 1.0f, 0.1f))
        .SetId(t);
}

void Item::ScaleUp() {
    engine::Transform& t = transform();
    Tween::Kill(t);
    Tween::Sequence().Append(Tween::Scale(t, scaleUp, 0.2f)).SetId(t);
}

void Item::DamageShake() {}
void Item::Highlight() {}
void Item::Dehighlight() {}

void Item::EnableSpeedUp() {
    if (isSpeedUpEnabled_) return;
    isSpeedUpEnabled_ = true;
    if (VisualEffect* speed = SpeedPs()) speed->Play();
}

void Item::DisableSpeedUp() {
    // A pending boost timer survives this while the boost is off, so a stem hit
    // in the first half second does not cancel the boost to come.
    if (!isSpeedUpEnabled_) return;
    isSpeedUpEnabled_ = false;
    Tween::Kill(SpeedUpId());
    if (VisualEffect* speed = SpeedPs()) speed->Stop();
}

void Item::ShowTrail() {
    if (engine::GameObject* t = trail.Get()) t->SetActive(true);
}

void Item::HideTrail() {
    if (engine::GameObject* t = trail.Get()) t->SetActive(false);
}

void Item::Update() {
    // Backwards, so a meltable that finishes leaves the list (through the
    // melted event) without disturbing the walk.
    for (std::size_t i = currentMeltables.size(); i-- > 0;) {
        if (i >= currentMeltables.size()) continue;
        Meltable* meltable = currentMeltables[i].Get();
        if (!meltable) {
            currentMeltables.erase(currentMeltables.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        meltable->UpdateMelt();
    }
    ShowMelting(!currentMeltables.empty());
}

void Item::ShowMelting(bool melting) {
    // A weapon that broke on its way into the ice is heard breaking, not melting.
    if (melting && currentState_ == State::Destroyed) melting = false;
    if (melting == isMelting_) return;
    isMelting_ = melting;
    if (SoundController* sound = SoundController::Instance) {
        if (melting)
            sound->MeltStarted(*this);
        else
            sound->MeltStopped(*this);
    }
}

void Item::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& go = other.gameObject();
    if (go.CompareTag(itemtags::kBlock)) {
        Block* block = go.GetComponentInParent<Block>();
        if (!block) {
            engine::Log::Error(kLog, "'{0}' is tagged Block but has no Block component", go.name);
            return;
        }
        if (block->IsDestroyed()) return;
        const bool stem = dynamic_cast<Stem*>(block) != nullptr;
        if (SoundController* sound = SoundController::Instance; sound && !stem) sound->BlockHit();
        TakeDamage(block->Damage());
        if (auto* meltable = dynamic_cast<Meltable*>(block)) {
            auto known = std::find_if(
                currentMeltables.begin(), currentMeltables.end(),
                [meltable](const engine::Ref<Meltable>& m) { return m.Get() == meltable; });
            if (known != currentMeltables.end()) return;
            currentMeltables.emplace_back(meltable);
            meltable->StartMelt(*this);
            ShowMelting(true);
            if (currentMeltables.size() == 1) {
                if (VisualEffect* melt = LevelMeltPs()) melt->Play(&transform());
            }
        } else if (stem && currentState_ != State::Destroyed) {
            HitStem(*block);
        }
        return;
    }
    if (!isOnFinish_ && go.CompareTag(itemtags::kFinish)) EnterFinish();
}

void Item::HitStem(Block& stem) {
    const Vec3 itemPosition = transform().position();
    DisableSpeedUp();
    const Vec3 stemPosition = stem.transform().position();
    stem.Destroy();
    if (SoundController::Instance) SoundController::Instance->LogBroke();
    OnStemBroken.Raise(*this, stemPosition);
    if (VisualEffect* hit = HitPs()) hit->Play(itemPosition - Vec3(0, 1, 0));
}

void Item::EnterFinish() {
    // A dying item never completes the level, and a finished one is not
    // finished again: one item never both completes the level and starts a
    // new round.
    if (currentState_ == State::Destroyed || currentState_ == State::OnFinish) return;
    if (SoundController::Instance) SoundController::Instance->FinishReached();
    OnFinish.Raise(*this);
    FinishFall();
}

void Item::TakeDamage(float amount) {
    health_ -= amount;
    DamageShake();
    if (health_ > 0) return;
    if (currentState_ == State::Destroyed || currentState_ == State::OnFinish) return;
    currentState_ = State::Destroyed;
    if (SoundController::Instance) SoundController::Instance->WeaponBroke();
    OnDestroyed.Raise(*this);
    OnBroken.Raise(*this);
    Die();
}

void Item::Meltable_OnMelted(Meltable& meltable, Item&) {
    const auto erased = std::erase_if(
        currentMeltables, [&meltable](const engine::Ref<Meltable>& m) { return m.Get() == &meltable; });
    // The glow follows the item while it melts something: its last meltable
    // gone, it stops (and starts again at the next one).
    if (erased > 0 && currentMeltables.empty())
        if (VisualEffect* melt = LevelMeltPs()) melt->Stop();
}

void Item::OnDestroy() {
    Tween::Kill(transform());
    Tween::Kill(SpeedUpId());
    DisableSpeedUp();
    ShowMelting(false);
    if (VisualEffect* melt = LevelMeltPs()) melt->Stop();
}

std::string Item::SpeedUpId() const {
    // The instance id keeps items' timers apart, so ending one item's boost leaves another's
    // pending.
    return engine::Format("{0}SpeedUp", transform().GetInstanceID());
}
