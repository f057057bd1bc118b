/*
 * Sends rumble effects to one open device and keeps a record of them. Play looks up a fixed effect
 * and Vibrate builds one from its arguments; both pass through Run, which records it and then
 * drives whichever handle Open left set. Open sets at most one of the two handles, and Close
 * resets both.
 */
#include "engine/platform/Haptics.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine::platform {

Haptics& Haptics::Device() {
    static Haptics device;
    return device;
}

HapticEffect Haptics::EffectOf(HapticPattern p) {
    switch (p) {
        case HapticPattern::Selection: return {p, 0.25f, 10};
        case HapticPattern::Light: return {p, 0.35f, 20};
        case HapticPattern::Medium: return {p, 0.6f, 35};
        case HapticPattern::Heavy: return {p, 1.0f, 50};
        case HapticPattern::Success: return {p, 0.6f, 80};
        case HapticPattern::Warning: return {p, 0.8f, 100};
        case HapticPattern::Failure: return {p, 1.0f, 150};
    }
    return {p, 0.5f, 30};
}

void Haptics::Play(HapticPattern pattern) { Run(EffectOf(pattern)); }

void Haptics::Vibrate(float strength, int milliseconds) {
    // Recorded as Medium whatever the strength. A negative length becomes 0 here, as Run's cast to
    // Uint32 would turn it into a huge one.
    Run({HapticPattern::Medium, std::clamp(strength, 0.0f, 1.0f), std::max(0, milliseconds)});
}

void Haptics::Run(HapticEffect effect) {
    // While disabled, an effect is not even recorded.
    if (!enabled) return;
    // Dropping the older half at once keeps each play amortized constant.
    if (played_.size() >= 2 * kHistory) played_.erase(played_.begin(), played_.end() - kHistory);
    // With kHistory at 256, the 513th effect finds 512 stored, drops the oldest 256 and leaves
    // 257.
    played_.push_back(effect);
    if (haptic_) {
        SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(haptic_), effect.strength, Uint32(effect.milliseconds));
    } else if (controller_) {
        // Scales 0..1 to the full 16 bits, truncating: 1.0 gives 65535, 0.25 gives 16383.
        auto level = Uint16(effect.strength * 0xFFFF);
        SDL_GameControllerRumble(static_cast<SDL_GameController*>(controller_), level, level,
                                 Uint32(effect.milliseconds));
    }
}

bool Haptics::Open() {
    // Releases the old handle before a new search; a stale haptic_ would also block the controller
    // fallback below.
    Close();
    if (SDL_WasInit(SDL_INIT_HAPTIC)) {
        for (int i = 0; i < SDL_NumHaptics(); ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (!h) continue;
            // SDL needs rumble initialised before Run can play it; a device that fails either test
            // is closed and the next one tried.
            if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
                haptic_ = h;
                name_ = SDL_HapticName(i) ? SDL_HapticName(i) : "haptic";
                break;
            }
            SDL_HapticClose(h);
        }
    }
    if (!haptic_ && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_GameController* c = SDL_GameControllerOpen(i);
            if (!c) continue;
            if (SDL_GameControllerHasRumble(c) == SDL_TRUE) {
                controller_ = c;
                name_ = SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "controller";
                break;
            }
            SDL_GameControllerClose(c);
        }
    }
    if (hasDevice()) Log::Info("platform", "haptics: {0}", name_);
    return hasDevice();
}

void Haptics::Close() {
    if (haptic_) SDL_HapticClose(static_cast<SDL_Haptic*>(haptic_));
    if (controller_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    haptic_ = nullptr;
    controller_ = nullptr;
    name_.clear();
}

}  // namespace engine::platform
