/*
 * Turns the game's cues into calls on one audio device, gated by the saved switch. Start hooks the
 * save event and, if the save is already in, runs the load step itself; that step reads the
 * switch, applies it and then asks for the music. Single cues go through Play, while melting keeps
 * a set of melter ids and one shared loop voice.
 */
#include "effects/SoundController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "save/Stow.h"
#include "util/SavedValue.h"

using Brindlex::StowVault::Stow;

namespace {

constexpr const char* kSaveKey = "isSoundEnabled";

engine::Audio& Device() { return engine::Audio::Get(); }

}  // namespace

void SoundController::Awake() {
    if (Instance && Instance != this)
        engine::Log::Warning("effects", "SoundController on '{0}' replaces the one on '{1}' as Instance",
                             gameObject().name, Instance->gameObject().name);
    Instance = this;
}

void SoundController::Start() {
    Stow::OnDefaultSavePulled.Subscribe(this, &SoundController::Stow_OnDefaultSavePulled);
    // Lets OnDestroy skip the unsubscribing when Start never ran.
    subscribed_ = true;
    // The puller may have pulled before this Start (creation order).
    if (DefaultSaveIsPulled()) Stow_OnDefaultSavePulled();
}

void SoundController::OnDestroy() {
    if (subscribed_) Stow::OnDefaultSavePulled.Unsubscribe(this, &SoundController::Stow_OnDefaultSavePulled);
    if (Instance == this) Instance = nullptr;
    StopMelt();
}

// The device keeps time with the game's frames (unscaled: a paused game's
// sounds still end).
void SoundController::Update() { Device().Update(engine::Time::unscaledDeltaTime()); }

void SoundController::Stow_OnDefaultSavePulled() {
    isSoundEnabled_ = LoadSaved<bool>(kSaveKey, true);
    // The device learns the switch before it is asked for music. The test for a current track
    // keeps a second pull from starting the music over.
    Apply();
    if (!musicTrack.empty() && Device().music().empty()) Device().PlayMusic(musicTrack, musicFadeIn, musicVolume);
}

void SoundController::ToggleSound() {
    isSoundEnabled_ = !isSoundEnabled_;
    Apply();
    StoreSaved<bool>(kSaveKey, isSoundEnabled_);
}

void SoundController::Apply() {
    Device().SetEnabled(isSoundEnabled_);
    // The switch stopped every effect; a melt going on when it comes back on
    // is heard again from the next block it melts.
    if (!isSoundEnabled_) meltVoice_ = {};
    OnSoundShown.Raise(isSoundEnabled_);
}

engine::Voice SoundController::Play(const Cue& cue, float pitch, float pan) {
    if (!isSoundEnabled_ || cue.sound.empty()) return {};
    return Device().Play(cue.sound, {cue.volume, pitch, pan});
}

float SoundController::JoinPitch(int chainLength) const {
    // With the default step and cap, the first item plays at pitch 1, the fourth rises 3 semitones
    // to 2^(3/12), about 1.19, and from the thirteenth on the pitch stays at 2.
    const float steps = std::clamp(float(std::max(0, chainLength - 1)) * joinPitchStep, 0.0f, joinPitchMax);
    return std::exp2(steps / 12.0f);
}

float SoundController::PanAt(engine::Vec3 world) const {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return 0;
    const float x = camera->WorldToViewportPoint(world).x;
    // Viewport x runs from 0 to 1, so the middle gives 0 and the right edge gives panWidth. Points
    // off screen go further, hence the clamp.
    return std::clamp((x - 0.5f) * 2.0f * panWidth, -1.0f, 1.0f);
}

void SoundController::ItemJoined(int chainLength, engine::Vec3 at) {
    Play(join, JoinPitch(chainLength), PanAt(at));
}
void SoundController::FuseReleased() { Play(release); }
void SoundController::ItemLanded() { Play(land); }
void SoundController::BlockHit() { Play(blockHit); }
void SoundController::LogBroke() { Play(breaks); }
void SoundController::MetalClanked() { Play(metal); }
void SoundController::DynamiteBlasted() { Play(blast); }
void SoundController::WeaponBroke() { Play(weaponBreak); }
void SoundController::FinishReached() { Play(finish); }
void SoundController::LevelCompleted() { Play(complete); }
void SoundController::RewardTicked() {
    const double now = engine::Time::unscaledTimeAsDouble();
    // The small tolerance keeps rounding in the subtraction from dropping a tick that is just due.
    // Dropped ticks leave lastTick_ alone, so they do not push the next one back.
    if (now - lastTick_ < double(rewardTickInterval) - 1e-6) return;
    lastTick_ = now;
    Play(rewardTick);
}
void SoundController::RewardClaimed() { Play(claim); }
void SoundController::LevelFailed() { Play(fail); }
void SoundController::ButtonClicked() { Play(click); }
void SoundController::UpgradeBought() { Play(upgradeBought); }
void SoundController::UpgradeRefused() { Play(upgradeRefused); }

void SoundController::MeltStarted(const engine::Object& melter) {
    // Noted even while sound is off, and by id, so a melter reported twice counts once and one
    // stop removes it.
    melters_.insert(melter.GetInstanceID());
    if (!meltVoice_ && isSoundEnabled_ && !melt.sound.empty())
        meltVoice_ = Device().Loop(melt.sound, {melt.volume, 1, 0});
}

void SoundController::MeltStopped(const engine::Object& melter) {
    melters_.erase(melter.GetInstanceID());
    // The loop is shared, so it ends only with the last melter: if two melt and one stops, it
    // plays on.
    if (melters_.empty()) StopMelt();
}

void SoundController::StopMelt() {
    Device().Stop(meltVoice_);
    // Emptied so that the next MeltStarted sees no voice and may start a new loop.
    meltVoice_ = {};
}
