// SoundController: the scene singleton every sound of the game goes through,
// and the player's sound switch. Cues are played by name on the audio device
// (engine/audio) with their own volume; the music loop starts once the save
// is pulled, so a player who switched sound off never hears a first bar. The
// switch lives in the save under "isSoundEnabled" (Boolean, on when absent)
// and silences everything: effects stop and the music pauses.
//
// The settings window shows the switch's state through `settingsWindow`,
// whose calls are empty until the screens set them.
#pragma once

#include <functional>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"

class SoundController : public engine::Component {
    ENGINE_COMPONENT(SoundController)

public:
    // Set in Awake, cleared in OnDestroy.
    static inline SoundController* Instance = nullptr;

    // The settings window's sound button states (SettingsWindow's
    // DisplaySoundsOn and DisplaySoundsOff); an empty call does nothing.
    struct SettingsView {
        std::function<void()> DisplaySoundsOn;
        std::function<void()> DisplaySoundsOff;
    };
    static inline SettingsView settingsWindow;

    // The looped track and its level under the effects (0..1).
    std::string musicTrack = "music_loop";
    float musicVolume = 0.6f;
    // Seconds of fade when the music starts.
    float musicFadeIn = 1.5f;

    bool IsSoundEnabled() const { return isSoundEnabled_; }
    // Flips the switch, applies it to the device, shows it and saves it.
    void ToggleSound();

    // One effect by name; nothing while switched off.
    engine::Voice Play(const std::string& sound, float volume = 1, float pitch = 1, float pan = 0);
    // A looped effect until StopLoop.
    engine::Voice Loop(const std::string& sound, float volume = 1);
    void StopLoop(engine::Voice& voice);

    // Load step: the saved switch (on when absent), its display, the music.
    void Stow_OnDefaultSavePulled();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("musicTrack", musicTrack);
        v("musicVolume", musicVolume);
        v("musicFadeIn", musicFadeIn);
        v("IsSoundEnabled", isSoundEnabled_);
    }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Apply() const;

    bool isSoundEnabled_ = true;
    bool subscribed_ = false;
};
