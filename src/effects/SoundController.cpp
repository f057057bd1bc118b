#include "effects/SoundController.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "flow/SavedValue.h"
#include "save/Stow.h"

using Brindlex::StowVault::Stow;

namespace {

constexpr const char* kSaveKey = "isSoundEnabled";

// Whether the default file already holds pulled data; false without one.
bool DefaultSaveIsPulled() {
    try {
        return Stow::DefaultStowFile().Data() != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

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
    subscribed_ = true;
    // The puller may have pulled before this Start (creation order).
    if (DefaultSaveIsPulled()) Stow_OnDefaultSavePulled();
}

void SoundController::OnDestroy() {
    if (subscribed_) Stow::OnDefaultSavePulled.Unsubscribe(this, &SoundController::Stow_OnDefaultSavePulled);
    if (Instance == this) Instance = nullptr;
    Device().StopAll();
}

// The device keeps time with the game's frames (unscaled: a paused game's
// sounds still end).
void SoundController::Update() { Device().Update(engine::Time::unscaledDeltaTime()); }

void SoundController::Stow_OnDefaultSavePulled() {
    isSoundEnabled_ = LoadSaved<bool>(kSaveKey, true);
    Apply();
    if (!musicTrack.empty() && Device().music().empty()) Device().PlayMusic(musicTrack, musicFadeIn, musicVolume);
}

void SoundController::ToggleSound() {
    isSoundEnabled_ = !isSoundEnabled_;
    Apply();
    StoreSaved<bool>(kSaveKey, isSoundEnabled_);
}

void SoundController::Apply() const {
    Device().SetEnabled(isSoundEnabled_);
    const auto& show = isSoundEnabled_ ? settingsWindow.DisplaySoundsOn : settingsWindow.DisplaySoundsOff;
    if (show) show();
}

engine::Voice SoundController::Play(const std::string& sound, float volume, float pitch, float pan) {
    if (!isSoundEnabled_) return {};
    return Device().Play(sound, {volume, pitch, pan});
}

engine::Voice SoundController::Loop(const std::string& sound, float volume) {
    if (!isSoundEnabled_) return {};
    return Device().Loop(sound, {volume, 1, 0});
}

void SoundController::StopLoop(engine::Voice& voice) {
    Device().Stop(voice);
    voice = {};
}
