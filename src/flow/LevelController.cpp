/*
 * Runs the course of a level: prepares and starts it, reacts to what items, obstacles and
 * characters do, and ends it as completed or lost. The on-level flag is the gate: StartLevel sets
 * it, and completing or losing acts only while it is set, then clears it. An item's finish leads
 * to CompleteLevel after a short delay, while a destroyed item starts the next round. Player input
 * follows the same path, off during a merged item's fall and after the end, on again for a new
 * round or level. ResetLevel moves on to the next level number once the level is over.
 */
#include "flow/LevelController.h"

#include "camera/CameraController.h"
#include "economy/CurrencyController.h"
#include "effects/ParticlesController.h"
#include "effects/ColorsController.h"
#include "effects/SoundController.h"
#include "effects/VibrationController.h"
#include "effects/VisualEffect.h"
#include "engine/core/Format.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"
#include "util/SavedValue.h"
#include "grid/PlayerController.h"
#include "items/Character.h"
#include "items/Block.h"
#include "items/Item.h"
#include "items/Meltable.h"
#include "items/Obstacle.h"
#include "save/Stow.h"
#include "effects/ScoreTextSpawner.h"

using Brindlex::StowVault::Stow;

namespace {

void SetGridCamera() {
    if (CameraController::Instance) CameraController::Instance->SetGridCamera();
}

Level* LiveLevel() { return LevelsGenerator::Live(); }

void SetPlayerInput(bool enabled) {
    if (PlayerController::Inctance) PlayerController::Inctance->SetIsEnabled(enabled);
}

// Cells of a level being replaced must not receive the next level's obstacles.
void ForgetPlayerClearedCells() {
    if (PlayerController::Inctance) PlayerController::Inctance->SetPreviouslyClearedCells({});
}

void MediumImpact() {
    if (VibrationController::Instance) VibrationController::Instance->TriggerMediumImpact();
}

// Level numbers divisible by `divisor`; 0 divides none (no remainder is
// taken). Wide, so INT_MIN % -1 cannot overflow.
bool FallsOn(long long level, long long divisor) {
    // Tested first because a remainder by zero is undefined.
    if (divisor == 0) return false;
    return level % divisor == 0;
}

}  // namespace

void LevelController::Awake() {
    Instance = this;
    Stow::OnDefaultSavePulled.Subscribe(this, &LevelController::OnLoad);
    Item::OnFinish.Subscribe(this, &LevelController::Item_OnFinish);
    Item::OnDestroyed.Subscribe(this, &LevelController::Item_OnDestroyed);
    PlayerController::MergeQueue::OnMerged.Subscribe(this, &LevelController::MergeQueue_OnMerged);
    Block::OnDestroyed.Subscribe(this, &LevelController::Block_OnDestroyed);
    Obstacle::OnDestroyed.Subscribe(this, &LevelController::Obstacle_OnDestroyed);
    Meltable::OnMelted.Subscribe(this, &LevelController::Meltable_OnMelted);
    Item::OnStemBroken.Subscribe(this, &LevelController::Item_OnStemBroken);
    Character::OnFinish.Subscribe(this, &LevelController::Character_OnFinish);
}

void LevelController::OnDestroy() {
    // The delayed finish set up in ReachFinish captures this object, so it must not outlive it.
    engine::Tween::Kill(engine::TweenId(*this));
    // If another controller has since taken over Instance, it is left in place.
    if (Instance == this) Instance = nullptr;
}

void LevelController::OnLoad() {
    // The key and the stored type must match those in SaveLevel. With nothing saved the number is
    // 1.
    currentLevel_ = LoadSaved<std::int32_t>("CurrentLevel", 1);
    OnLevelNumberShown.Raise(currentLevel_);
}

void LevelController::PrepareLevel() {
    // The flag is set after the start, so listeners of the start event still see the value of the
    // previous level.
    OnPreapareLevel();
    isBonusLevel_ = false;
}

void LevelController::PrepareBonusLevel() {
    OnPreapareLevel();
    isBonusLevel_ = true;
}

// Clears the state of the old level, spawns the current one and starts it in the same call. The
// spawn comes before StartLevel because listeners of the start event may look up the live level.
// The level number and its saved value are not changed here.
void LevelController::OnPreapareLevel() {
    // A completed window still waiting from the last level must not open over this one.
    completedWindowDelay_.Kill();
    isOnLevel_ = false;
    isLevelCompleted_ = false;
    isLevelFailed_ = false;
    // Cells of the level being replaced must not receive this level's obstacles.
    ForgetPlayerClearedCells();
    if (ParticlesController::Instance) ParticlesController::Instance->StopCelebration();
    if (LevelsGenerator::Instance) LevelsGenerator::Instance->SpawnCurrentLevel();
    SetPlayerInput(false);
    OnLevelNumberShown.Raise(currentLevel_);
    SetGridCamera();
    StartLevel();
    OnTutorialWanted.Raise(currentLevel_ <= 1);
}

// The flags and the input are set before the start event, so its listeners find the level already
// running.
void LevelController::StartLevel() {
    isLevelFailed_ = false;
    isOnLevel_ = true;
    isLevelCompleted_ = false;
    OnPlayOpened.Raise();
    SetPlayerInput(true);
    onLevelStart_.Raise();
}

void LevelController::PauseLevel() {}

void LevelController::ContinueLevel() {}

// Ends play without a result: neither the completed nor the failed flag is set, and later calls to
// CompleteLevel or LoseLevel do nothing.
void LevelController::FinishLevel() { isOnLevel_ = false; }

void LevelController::CompleteLevel() {
    // Both a runner's finish and the delayed item finish lead here. The first call clears the
    // flag, so the reward is generated once per level.
    if (!isOnLevel_) return;
    isOnLevel_ = false;
    isLevelCompleted_ = true;
    if (CurrencyController* wallet = CurrencyController::Instance) {
        if (isBonusLevel_) {
            wallet->GenerateLevelRward(2);
            wallet->GenerateAdRewardMultiplier(0.5f);
        } else {
            wallet->GenerateLevelRward(1);
            wallet->GenerateAdRewardMultiplier();
        }
    }
    SetPlayerInput(false);
    OnCompletedReady.Raise();
    // The handle is kept so that preparing or resetting a level can cancel the wait. The
    // completion event below is raised at once; only OnCompletedDue and the sound wait for
    // delayAfterLevelComplete.
    completedWindowDelay_ = engine::Tween::Sequence()
                                .AppendInterval(delayAfterLevelComplete)
                                .AppendCallback([] {
                                    OnCompletedDue.Raise();
                                    if (SoundController::Instance) SoundController::Instance->LevelCompleted();
                                })
                                .SetTarget(*this);
    onLevelComplete_.Raise();
}

void LevelController::LoseLevel() {
    // A level already completed cannot be lost afterwards, for example when its last obstacle
    // breaks during the finish.
    if (!isOnLevel_) return;
    isOnLevel_ = false;
    isLevelFailed_ = true;
    // A tap behind the game-over window must not start another drag.
    SetPlayerInput(false);
    OnGameOver.Raise();
    if (SoundController::Instance) SoundController::Instance->LevelFailed();
    onLevelFail_.Raise();
}

void LevelController::ResetLevel() {
    // Works only between levels, so a second call after the new level has started does not skip a
    // number.
    if (isOnLevel_) return;
    completedWindowDelay_.Kill();
    // The number goes up after a loss as well as after a win; the failed flag only decides below
    // whether the current template is spawned again or the next one. It is raised before the bonus
    // check, which tests the new number.
    currentLevel_ += 1;
    SaveLevel();
    OnTutorialWanted.Raise(currentLevel_ <= 1);
    // InvokeBonusLevel refuses while the flag is set, so it is cleared first; otherwise a bonus
    // level would block the check for the one after it.
    isBonusLevel_ = false;
    isBonusLevel_ = InvokeBonusLevel(0);

    if (LevelsGenerator* generator = LevelsGenerator::Instance) {
        // Must be read before StartLevel at the end, which clears the failed flag.
        if (isLevelFailed_) {
            generator->SpawnCurrentLevel();
        } else {
            generator->SpawnNextLevel();
            // The next colour theme, and its index kept.
            if (ColorsController* colors = ColorsController::Instance) {
                colors->ApplyNextTheme();
                colors->SaveColorIndex();
            }
        }
    }
    OnPlayOpened.Raise();
    OnLevelNumberShown.Raise(currentLevel_);
    // Input stays off while the new level is set up; StartLevel turns it on again.
    SetPlayerInput(false);
    ForgetPlayerClearedCells();
    SetGridCamera();
    if (LevelsGenerator::Instance) LevelsGenerator::Instance->SaveCurrentLevelIndex();
    if (CurrencyController* wallet = CurrencyController::Instance) {
        wallet->ResetGold();
        // Stored too, so gold a screen saved earlier cannot come back on the next run.
        wallet->SaveGold();
        wallet->SaveGems();
    }
    StartLevel();
}

// Prepares the same level number again and leaves the save alone. The level has already been
// started when the main menu is asked for.
void LevelController::RestartLevel() {
    OnPreapareLevel();
    isBonusLevel_ = false;
    OnMainMenuWanted.Raise();
}

void LevelController::SaveLevel() { StoreSaved<std::int32_t>("CurrentLevel", currentLevel_); }

// Returns true only if the chest window event was raised, which needs chests enabled, a fitting
// level number and a listener. With showChestEachNthLevel at 3, level 6 passes and level 7 does
// not.
bool LevelController::InvokeChestSpawn() {
    if (!enableChest) return false;
    if (!FallsOn(currentLevel_, showChestEachNthLevel)) return false;
    // Without a listener nobody would move the game on from the chest.
    if (!onChestWindow_.HasSubscribers()) return false;
    onChestWindow_.Raise();
    return true;
}

bool LevelController::InvokeBonusLevel(int backwardOffset) {
    if (!enableBonusLevel) return false;
    // The offset shortens the interval: 5 with an offset of 1 gives 4, so levels 4, 8 and 12
    // match. An offset equal to the interval gives 0, which matches no level.
    const long long divisor = static_cast<long long>(bonusLevelEachNthLevel) - backwardOffset;
    return FallsOn(currentLevel_, divisor) && !isBonusLevel_;
}

void LevelController::Item_OnFinish(Item& item) { ReachFinish(item.transform().position()); }

// A runner's finish completes the level at once; CompleteLevel acts only while
// the level is on, so after it has ended the touch does nothing.
void LevelController::Character_OnFinish(Character&) { CompleteLevel(); }

void LevelController::ReachFinish(engine::Vec3 itemPosition) {
    if (CameraController::Instance) CameraController::Instance->SetFinishCamera();
    // Only one delayed completion is kept pending. A second item finishing 0.5 s after the first
    // restarts the 0.7 s wait, so the level completes 1.2 s after the first finish, unless a
    // runner completes it sooner.
    engine::Tween::Kill(engine::TweenId(*this));
    engine::Tween::Sequence()
        .AppendInterval(0.7f)
        .AppendCallback([this] { CompleteLevel(); })
        .SetId(engine::TweenId(*this))
        .SetTarget(*this);
    if (VibrationController::Instance) VibrationController::Instance->TriggerHeavyImpact();
    Level* level = LiveLevel();
    engine::Transform* finish = level ? level->Finish() : nullptr;
    VisualEffect* splash = ParticlesController::Instance ? ParticlesController::Instance->SplashPs() : nullptr;
    if (splash) {
        // The splash appears under the item's x and z but just above the finish: a finish at
        // height 2 puts it at 2.1. Without a finish the item's own height is used.
        const float y = finish ? finish->position().y + 0.1f : itemPosition.y;
        splash->Play(engine::Vec3(itemPosition.x, y, itemPosition.z));
    }
}

void LevelController::Item_OnDestroyed(Item&) { StartNextRound(); }

// Undoes what FollowMergedItem did: the camera returns to the grid and input comes back. The round
// itself advances even if the level has ended.
void LevelController::StartNextRound() {
    SetGridCamera();
    // An ended level keeps its input off behind its window.
    if (isOnLevel_) SetPlayerInput(true);
    if (Level* level = LiveLevel()) level->NewRound();
}

void LevelController::MergeQueue_OnMerged(IMergeable& item) { FollowMergedItem(item.Transform()); }

void LevelController::FollowMergedItem(engine::Transform& item) {
    if (CameraController::Instance) CameraController::Instance->SetFallCamera(&item, 0.2f);
    // Input stays off while the merged item is followed; StartNextRound restores it when an item
    // is destroyed.
    SetPlayerInput(false);
}

void LevelController::Block_OnDestroyed() { MediumImpact(); }

void LevelController::Obstacle_OnDestroyed(Obstacle&) { LoseIfGridEmpty(); }

void LevelController::LoseIfGridEmpty() {
    Level* level = LiveLevel();
    Grid* grid = level ? level->GridItems() : nullptr;
    // A missing level or grid counts as empty and loses the level too. LoseLevel itself ignores
    // the call when the level is not on.
    if (grid && grid->ItemsCount() > 0) return;
    LoseLevel();
}

void LevelController::Meltable_OnMelted(Meltable& meltable, Item& item) {
    // The level is read through the IMergeable interface, and PayIncome turns it into gold.
    PayMelt(meltable.transform().position(), static_cast<const IMergeable&>(item).Level());
}

void LevelController::Item_OnStemBroken(Item& item, engine::Vec3 stemPosition) {
    PayIncome(stemPosition + engine::Vec3(0, 1, -1.5f), static_cast<const IMergeable&>(item).Level());
}

void LevelController::PayMelt(engine::Vec3 meltablePosition, int itemLevel) {
    MediumImpact();
    PayIncome(meltablePosition + engine::Vec3(0, 0, -1.5f), itemLevel);
}

// Shared by melted blocks and broken stems, which differ only in the text's offset and the impact.
// Without a live level or merge data the amount is 0, and the text is still shown, as $0.
void LevelController::PayIncome(engine::Vec3 textPosition, int itemLevel) {
    Level* level = LiveLevel();
    ::MergeQueueData* data = level ? level->MergeQueueData() : nullptr;
    const std::uint64_t amount = data ? data->GetIncome(itemLevel) : 0;
    if (CurrencyController::Instance) CurrencyController::Instance->IncreaseGold(amount);
    if (ScoreTextSpawner::Instance)
        ScoreTextSpawner::Instance->ShowText(textPosition, engine::Color(1, 1, 1, 1), engine::Format("${0}", amount));
}
