// SoundController: the scene singleton every sound of the game goes through,
// and the player's sound switch. Each cue of play (an item joining the drag,
// a block hit, the finish, a button click, ...) is one call here, which plays
// its sound (data/audio) at the cue's volume; the sounds and volumes are
// scene data, so they are tuned without code. Two cues shape their sound:
// each item joining a drag sounds a step higher than the one before, and
// melting is a loop that runs while any item melts. The music loop starts
// once the save is pulled, so a player who switched sound off never hears a
// first bar. The switch lives in the save under "isSoundEnabled" (Boolean, on
// when absent) and silences everything: effects stop and the music pauses.
//
// The settings window shows the switch's state, told through OnSoundShown.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class SoundController : public engine::Component {
    ENGINE_COMPONENT(SoundController)

public:
    // Set in Awake, cleared in OnDestroy.
    static inline SoundController* Instance = nullptr;

    // The switch's state to show: on at load and after each toggle.
    static inline engine::ClassEvent<bool> OnSoundShown;

    // A sound and the volume it is played at (0..1).
    struct Cue {
        std::string sound;
        float volume = 1;

        template <class V>
        void Reflect(V& v) {
            v("sound", sound);
            v("volume", volume);
        }
    };

    // [SECTION] The cues, with their sounds and volumes.
    Cue join{"join", 0.7f};
    Cue release{"release", 0.7f};
    Cue land{"land", 0.8f};
    Cue blockHit{"hit", 0.6f};
    Cue melt{"melt", 0.8f};
    Cue breaks{"break", 0.8f};
    Cue metal{"clank", 0.8f};
    Cue blast{"blast", 1.0f};
    Cue weaponBreak{"weapon_break", 0.9f};
    Cue finish{"finish", 0.9f};
    Cue complete{"complete", 0.9f};
    Cue rewardTick{"tick", 0.6f};
    Cue claim{"claim", 0.9f};
    Cue fail{"fail", 0.9f};
    Cue click{"click", 0.8f};
    Cue upgradeBought{"buy", 0.9f};
    Cue upgradeRefused{"refuse", 0.8f};
    // Shortest time between two reward ticks, in seconds: a counter that
    // changes every frame ticks at a pace an ear can follow.
    float rewardTickInterval = 0.06f;
    // Semitones each further item of a drag rises, and the most it rises.
    float joinPitchStep = 1.0f;
    float joinPitchMax = 12.0f;
    // How far a sound at the screen's edge is panned (0: everything centred, 1: fully).
    float panWidth = 0.5f;

    // The looped track and its level under the effects (0..1).
    std::string musicTrack = "music_loop";
    float musicVolume = 0.6f;
    // Seconds of fade when the music starts.
    float musicFadeIn = 1.5f;

    bool IsSoundEnabled() const { return isSoundEnabled_; }
    // Flips the switch, applies it to the device, shows it and saves it.
    void ToggleSound();

    // [SECTION] Cue calls
    // The `chainLength`-th item joined the drag (1 for the first), at `at`
    // in the world: heard from its side of the screen.
    void ItemJoined(int chainLength, engine::Vec3 at);
    void FuseReleased();
    void ItemLanded();
    void BlockHit();
    // An item starts or stops melting a block; the loop runs while one melts.
    void MeltStarted(const engine::Object& melter);
    void MeltStopped(const engine::Object& melter);
    void LogBroke();
    void MetalClanked();
    void DynamiteBlasted();
    void WeaponBroke();
    void FinishReached();
    void LevelCompleted();
    void RewardTicked();
    void RewardClaimed();
    void LevelFailed();
    void ButtonClicked();
    void UpgradeBought();
    void UpgradeRefused();
    // The pitch of the join for a chain of `chainLength` items.
    float JoinPitch(int chainLength) const;
    // The pan of a sound at a world point: its place across the main camera's
    // view, scaled by panWidth (0 centre without a camera).
    float PanAt(engine::Vec3 world) const;
    bool IsMeltLooping() const { return bool(meltVoice_); }

    // One effect; nothing while switched off or when the cue has no sound.
    engine::Voice Play(const Cue& cue, float pitch = 1, float pan = 0);

    // Load step: the saved switch (on when absent), its display, the music.
    void Stow_OnDefaultSavePulled();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("join", join);
        v("release", release);
        v("land", land);
        v("blockHit", blockHit);
        v("melt", melt);
        v("breaks", breaks);
        v("metal", metal);
        v("blast", blast);
        v("weaponBreak", weaponBreak);
        v("finish", finish);
        v("complete", complete);
        v("rewardTick", rewardTick);
        v("claim", claim);
        v("fail", fail);
        v("click", click);
        v("upgradeBought", upgradeBought);
        v("upgradeRefused", upgradeRefused);
        v("rewardTickInterval", rewardTickInterval);
        v("joinPitchStep", joinPitchStep);
        v("joinPitchMax", joinPitchMax);
        v("panWidth", panWidth);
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
    void Apply();
    void StopMelt();

    bool isSoundEnabled_ = true;
    bool subscribed_ = false;
    // Instance ids of the items melting now.
    std::set<engine::InstanceId> melters_;
    engine::Voice meltVoice_;
    double lastTick_ = -1e9;
};
