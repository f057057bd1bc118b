// Whether SDL is asked to look for a sound device at all, by what the machine
// shows of sound cards and servers.
#include "engine/audio/SoundOutput.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace engine {
namespace {

// One pretended machine: its environment variables, the paths that exist on it, and whether a
// sound device is worth looking for.
struct Machine {
    const char* what;
    std::map<std::string, std::string> env;
    std::set<std::string> paths;
    bool mayHaveOutput;
};

class SoundOutputTest : public ::testing::TestWithParam<Machine> {};

TEST_P(SoundOutputTest, SdlLooksForADeviceUnlessTheMachineHasNoCardAndNoServer) {
    const Machine& m = GetParam();
    // The probe replaces the real environment and file system with two lookups. An unset variable
    // gives null and a set but empty one gives "", so the code under test can tell them apart. The
    // returned pointer refers into the test parameter, which outlives the probe.
    SoundOutputProbe probe{[&m](const char* name) -> const char* {
                               auto it = m.env.find(name);
                               return it == m.env.end() ? nullptr : it->second.c_str();
                           },
                           [&m](const std::string& path) { return m.paths.count(path) != 0; }};
    const std::string why = WhyNoSoundOutput(probe);
    if (m.mayHaveOutput)
        EXPECT_EQ(why, "") << m.what;
    else
        EXPECT_EQ(why, "no sound card and no sound server") << m.what;
}

// An empty SDL_AUDIODRIVER counts as unset, while a named driver or server is enough without any
// path. The last row has a socket in another user's runtime folder, which must not count: the one
// looked at comes from XDG_RUNTIME_DIR.
const Machine kMachines[] = {
    {"a container: nothing", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {}, false},
    {"no runtime folder either", {}, {}, false},
    {"an empty driver choice is no choice", {{"SDL_AUDIODRIVER", ""}}, {}, false},
    {"a sound card", {}, {"/dev/snd"}, true},
    {"a user's PulseAudio", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"/run/user/1000/pulse/native"}, true},
    {"a user's PipeWire", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"/run/user/1000/pipewire-0"}, true},
    {"a system-wide PulseAudio", {}, {"/run/pulse/native"}, true},
    {"a server named by address", {{"PULSE_SERVER", "tcp:studio:4713"}}, {}, true},
    {"the player's own driver", {{"SDL_AUDIODRIVER", "dummy"}}, {}, true},
    {"a socket under another runtime folder", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"/run/user/0/pulse/native"},
     false},
};

// Each row runs as a test of its own, so one failure does not hide the others.
INSTANTIATE_TEST_SUITE_P(Machines, SoundOutputTest, ::testing::ValuesIn(kMachines));

}  // namespace
}  // namespace engine
