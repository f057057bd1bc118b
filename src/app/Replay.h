// Recording and replaying a run's input.
//
// A recording is a small text file, one line per item:
//
//     forgefall-input 1                      first line: the format and its version
//     seed 1                                 the run's --seed
//     delta 0.0166666675                     the fixed frame step, or "real" for a window
//     screen 540 960                         the screen's size in pixels (540 960 when absent)
//     120 move 270.5 480.25                  frame, then one input event as applied that frame:
//     120 button 0 down 270.5 480.25           mouse button (0 left) down|up, position optional
//     130 touch 3 began 100 200                touch: finger, began|moved|stationary|ended|canceled, position
//     131 key 44 down                          key code down|up
//     300 do claim                           a button's action the bot performed (see Autoplay.h)
//     912 end                                last line: the number of frames the run ran
//
// Positions are screen pixels (origin bottom-left) written so they read back
// to the same float. Blank lines and lines starting with '#' are skipped.
//
// Both sides run in the scene's input phase after the devices: the recorder
// stores what the devices applied in this frame, the replay performs this
// frame's actions and queues the next frame's events, so the devices apply
// them in the frame they were recorded in. An action that taps a button
// (IsButtonTap) runs before the devices instead, as the bot's tap did, and the
// recorder leaves the tap's own pointer events out: its action line stands
// for them. With the same seed and step the
// replayed game is the recorded one.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace engine {
class Scene;
}

namespace forgefall {

struct RecordedLine {
    std::int64_t frame = 0;
    bool isAction = false;
    engine::InputEvent event;
    std::string action;
};

struct Recording {
    std::uint64_t seed = 0;
    float delta = -1;  // < 0: real time
    int width = 540;   // of the screen the positions are on
    int height = 960;
    std::int64_t frames = 0;
    std::vector<RecordedLine> lines;  // in frame order
};

// One line of the format for an event or an action at a frame.
std::string FormatLine(const RecordedLine& line);
// Reads a recording; nullopt with `error` set to "FILE:LINE: what is wrong".
std::optional<Recording> ParseRecording(std::string_view text, const std::string& name, std::string& error);
std::optional<Recording> LoadRecording(const std::string& path, std::string& error);

class InputRecorder {
public:
    // Opens `path` and writes the header; ok() says whether it could.
    InputRecorder(engine::Scene& scene, engine::InputDevices& devices, const std::string& path,
                  std::uint64_t seed, float delta, int width, int height);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    bool ok() const { return static_cast<bool>(out_); }
    // An action performed in this frame.
    void Action(std::string_view name);
    // Writes the end line; false when the file could not be written.
    bool Finish(std::int64_t frames);

private:
    void Write(const RecordedLine& line);

    engine::Scene& scene_;
    engine::InputDevices& devices_;
    std::ofstream out_;
    int hook_ = -1;
};

class InputReplay {
public:
    // Queues frame 0's events now and the rest one frame ahead; asks `onEnd`
    // in the recording's last frame, so the run ends after as many frames.
    InputReplay(engine::Scene& scene, engine::InputDevices& devices, Recording recording,
                std::function<void()> onEnd);
    ~InputReplay();
    InputReplay(const InputReplay&) = delete;
    InputReplay& operator=(const InputReplay&) = delete;

    // Actions the game refused when they were replayed (the replay went astray).
    int refused() const { return refused_; }

private:
    // This frame's actions: the button taps before the devices update, so the
    // taps land in this frame as the bot's did; the rest after them.
    void Actions(bool taps);
    void Frame();
    void QueueEvents(std::int64_t frame);

    engine::Scene& scene_;
    engine::InputDevices& devices_;
    Recording recording_;
    std::function<void()> onEnd_;
    std::size_t nextEvent_ = 0;
    std::size_t nextAction_ = 0;
    int actionHook_ = -1;
    int hook_ = -1;
    int refused_ = 0;
};

}  // namespace forgefall
