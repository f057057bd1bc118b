// Haptics: the vibration device. On start the platform opens SDL's first
// haptic device with rumble, or a game controller that can rumble; where
// there is none (desktops, headless runs, tests) playing is a no-op. Either
// way the effects played are recorded, so tests and the console can read what
// the game asked for: the latest kHistory at least, never more than twice
// that, so a long session does not grow it without end.
#pragma once

#include <string>
#include <vector>

namespace engine::platform {

enum class HapticPattern { Selection, Light, Medium, Heavy, Success, Warning, Failure };

struct HapticEffect {
    HapticPattern pattern;
    float strength;  // 0..1
    int milliseconds;
};

class Haptics {
public:
    static Haptics& Device();

    void Play(HapticPattern pattern);
    void Vibrate(float strength, int milliseconds);

    // Opens a real device if SDL offers one (needs SDL's haptic or game
    // controller subsystem); without one the recording no-op stays.
    bool Open();
    void Close();
    bool hasDevice() const { return haptic_ != nullptr || controller_ != nullptr; }
    const std::string& deviceName() const { return name_; }

    static constexpr std::size_t kHistory = 256;

    bool enabled = true;
    // Oldest first; the latest effect is back().
    const std::vector<HapticEffect>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }

    // Strength and length of each pattern.
    static HapticEffect EffectOf(HapticPattern pattern);

private:
    void Run(HapticEffect effect);
    void* haptic_ = nullptr;      // SDL_Haptic
    void* controller_ = nullptr;  // SDL_GameController
    std::string name_;
    std::vector<HapticEffect> played_;
};

}  // namespace engine::platform
