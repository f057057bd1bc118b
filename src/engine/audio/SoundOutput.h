// SoundOutput: whether a Linux machine can have a sound device at all,
// asked before SDL probes for one. On a machine with neither a sound card
// nor a sound server (a container, a build machine) SDL's ALSA driver still
// starts, fails to open its default device and then takes a tenth of a
// second to stop its device watcher; the answer here lets the game go silent
// at once instead.
//
// There may be output when SDL_AUDIODRIVER names a driver (the player's own
// choice is always tried), when /dev/snd exists (ALSA hardware), or when a
// PulseAudio or PipeWire server is reachable: PULSE_SERVER is set, or its
// socket is in XDG_RUNTIME_DIR or the system-wide /run/pulse. Elsewhere than
// Linux the answer is always yes.
#pragma once

#include <functional>
#include <string>

namespace engine {

struct SoundOutputProbe {
    std::function<const char*(const char*)> env;       // getenv
    std::function<bool(const std::string&)> exists;    // a path is there
};

// Empty when a device may be there (let SDL look); otherwise why there is none.
std::string WhyNoSoundOutput(const SoundOutputProbe& probe);
// The same, on this machine.
std::string WhyNoSoundOutput();

}  // namespace engine
