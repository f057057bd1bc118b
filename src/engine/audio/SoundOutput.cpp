/*
 * Looks for signs of sound output in turn: environment variables, the ALSA device folder, then
 * server sockets. The first sign found returns an empty string; the reason text comes back only
 * when all of them fail. Lookups go through the probe, so a caller can supply its own environment.
 */
#include "engine/audio/SoundOutput.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {

std::string WhyNoSoundOutput(const SoundOutputProbe& probe) {
#if defined(__linux__) && !defined(__ANDROID__)
    auto set = [&](const char* name) {
        const char* value = probe.env(name);
        return value && *value;
    };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return {};
    if (probe.exists("/dev/snd")) return {};
    std::string runtime = set("XDG_RUNTIME_DIR") ? probe.env("XDG_RUNTIME_DIR") : "";
    // Without a runtime folder the first two candidates stay empty and are skipped, rather than
    // becoming root paths such as /pulse/native.
    for (const std::string& socket : {runtime.empty() ? std::string() : runtime + "/pulse/native",
                                      runtime.empty() ? std::string() : runtime + "/pipewire-0",
                                      std::string("/run/pulse/native")})
        if (!socket.empty() && probe.exists(socket)) return {};
    return "no sound card and no sound server";
#else
    (void)probe;
    return {};
#endif
}

std::string WhyNoSoundOutput() {
    return WhyNoSoundOutput({[](const char* name) -> const char* { return std::getenv(name); },
                             [](const std::string& path) {
                                 // With an error_code, a failed lookup gives false instead of
                                 // throwing.
                                 std::error_code ec;
                                 return std::filesystem::exists(path, ec);
                             }});
}

}  // namespace engine
