/*
 * Turns input events and named actions into lines of text and back, and drives a scene from them.
 * FormatLine and ParseEvent are the two directions of one line, so a change to one needs the same
 * change in the other. InputRecorder writes the header, then lines from its input hook and from
 * Action, and last the end line in Finish. ParseRecording accepts only a text with that end line,
 * and InputReplay walks the parsed lines with two cursors, one for events and one for actions,
 * which both rely on the lines being in frame order.
 */
#include "app/Replay.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

#include "app/Autoplay.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace forgefall {
namespace {

// The recorder writes this text, but ParseRecording compares its two words separately, so a new
// version number has to be changed there too.
constexpr std::string_view kMagic = "forgefall-input 1";

struct PhaseName {
    engine::TouchPhase phase;
    std::string_view name;
};
// Both directions use this table: ParseEvent looks a phase up by name, FormatLine looks a name up
// by phase.
constexpr PhaseName kPhases[] = {{engine::TouchPhase::Began, "began"},
                                 {engine::TouchPhase::Moved, "moved"},
                                 {engine::TouchPhase::Stationary, "stationary"},
                                 {engine::TouchPhase::Ended, "ended"},
                                 {engine::TouchPhase::Canceled, "canceled"}};

// Nine significant digits read back to the same float.
std::string Number(float v) {
    // The longest results, such as -1.23456789e-38 with 15 characters, fit easily.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// The words are views into `line`, so they are valid only as long as its text. A carriage return
// counts as a space, which lets files with Windows line ends parse.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// The number must fill the whole word: for "12px" from_chars stops after 12, `ptr` is not at the
// end, and the word is refused. A seed of "-1" fails as well, since an unsigned type takes no
// minus sign.
template <class T>
bool Read(std::string_view word, T& into) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, into);
    return ec == std::errc() && ptr == end;
}

// Finite numbers only: a screen point of nan or inf is no point.
bool ReadFloat(std::string_view word, float& into) {
    return Read(word, into) && std::isfinite(into);
}

// One event line after its frame; empty on success, else what is wrong.
std::string ParseEvent(const std::vector<std::string_view>& w, RecordedLine& line) {
    // The caller has made sure of two words, the frame and the kind. Each branch tests the word
    // count before it reads further, so the order of the conditions matters.
    engine::InputEvent& e = line.event;
    const std::string_view kind = w[1];
    auto position = [&](std::size_t at) -> bool {
        return ReadFloat(w[at], e.position.x) && ReadFloat(w[at + 1], e.position.y);
    };
    if (kind == "move") {
        e.kind = engine::InputEvent::Kind::MouseMove;
        if (w.size() != 4 || !position(2)) return "expected \"move X Y\"";
        return {};
    }
    if (kind == "button") {
        e.kind = engine::InputEvent::Kind::MouseButton;
        if ((w.size() != 4 && w.size() != 6) || !Read(w[2], e.button) || (w[3] != "down" && w[3] != "up"))
            return "expected \"button B down|up [X Y]\"";
        e.down = w[3] == "down";
        // The frame counts as a word: "120 button 0 down" has four, and with X and Y there are
        // six.
        e.hasPosition = w.size() == 6;
        if (e.hasPosition && !position(4)) return "expected \"button B down|up [X Y]\"";
        return {};
    }
    if (kind == "touch") {
        e.kind = engine::InputEvent::Kind::Touch;
        if (w.size() != 6 || !Read(w[2], e.fingerId) || !position(4))
            return "expected \"touch FINGER began|moved|stationary|ended|canceled X Y\"";
        for (const PhaseName& p : kPhases)
            if (p.name == w[3]) {
                e.phase = p.phase;
                return {};
            }
        return "unknown touch phase \"" + std::string(w[3]) + "\"";
    }
    if (kind == "key") {
        e.kind = engine::InputEvent::Kind::Key;
        int code = 0;
        // Zero and Count are both outside the range, so the cast below gets a code from 1 to Count
        // - 1.
        if (w.size() != 4 || !Read(w[2], code) || code <= 0 || code >= static_cast<int>(engine::KeyCode::Count) ||
            (w[3] != "down" && w[3] != "up"))
            return "expected \"key CODE down|up\" with a known key code";
        e.key = static_cast<engine::KeyCode>(code);
        e.down = w[3] == "down";
        return {};
    }
    if (kind == "do") {
        if (w.size() != 3 || !IsAction(w[2])) return "unknown action \"" + std::string(w.size() > 2 ? w[2] : "") + "\"";
        line.isAction = true;
        line.action = std::string(w[2]);
        return {};
    }
    return "unknown event \"" + std::string(kind) + "\"";
}

}  // namespace

std::string FormatLine(const RecordedLine& line) {
    std::string out = std::to_string(line.frame) + " ";
    if (line.isAction) return out + "do " + line.action;
    const engine::InputEvent& e = line.event;
    const std::string at = Number(e.position.x) + " " + Number(e.position.y);
    switch (e.kind) {
        case engine::InputEvent::Kind::MouseMove:
            return out + "move " + at;
        case engine::InputEvent::Kind::MouseButton:
            out += "button " + std::to_string(e.button) + (e.down ? " down" : " up");
            return e.hasPosition ? out + " " + at : out;
        case engine::InputEvent::Kind::Touch:
            for (const PhaseName& p : kPhases)
                if (p.phase == e.phase) return out + "touch " + std::to_string(e.fingerId) + " " + std::string(p.name) + " " + at;
            // A phase that the table lacks is written as "moved", so the line can still be read
            // back.
            return out + "touch " + std::to_string(e.fingerId) + " moved " + at;
        case engine::InputEvent::Kind::Key:
            return out + "key " + std::to_string(static_cast<int>(e.key)) + (e.down ? " down" : " up");
    }
    return out;
}

std::optional<Recording> ParseRecording(std::string_view text, const std::string& name, std::string& error) {
    Recording rec;
    bool seenMagic = false, seenSeed = false, seenDelta = false, seenEnd = false;
    int number = 0;
    std::int64_t lastFrame = 0;
    std::size_t at = 0;
    // Problems of a line name it; those of the whole file (number 0) do not.
    auto fail = [&](const std::string& what) {
        error = name + (number > 0 ? ":" + std::to_string(number) : std::string()) + ": " + what;
        return std::nullopt;
    };
    // The test is <= so that a last line without a line break is read too. `at` ends one past the
    // size: for a text of 10 characters the last `eol` is 10 and `at` becomes 11.
    while (at <= text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos) eol = text.size();
        const std::string_view raw = text.substr(at, eol - at);
        at = eol + 1;
        ++number;
        const std::vector<std::string_view> w = Words(raw);
        if (w.empty() || w[0].starts_with('#')) continue;
        // This comes after the skip above, so blank lines and comments may still follow the end
        // line.
        if (seenEnd) return fail("nothing may follow the end line");
        if (!seenMagic) {
            if (w.size() != 2 || w[0] != "forgefall-input" || w[1] != "1")
                return fail("not a forgefall input recording (expected \"" + std::string(kMagic) + "\")");
            seenMagic = true;
            continue;
        }
        // Seed, delta and screen are accepted anywhere between the first line and the end line; if
        // one is repeated, the last value counts.
        if (w[0] == "seed") {
            if (w.size() != 2 || !Read(w[1], rec.seed)) return fail("expected \"seed N\"");
            seenSeed = true;
            continue;
        }
        if (w[0] == "delta") {
            if (w.size() != 2) return fail("expected \"delta SECONDS\" or \"delta real\"");
            if (w[1] == "real") {
                rec.delta = -1;
            } else if (!ReadFloat(w[1], rec.delta) || rec.delta <= 0) {
                return fail("expected \"delta SECONDS\" (a positive number) or \"delta real\"");
            }
            seenDelta = true;
            continue;
        }
        if (w[0] == "screen") {
            if (w.size() != 3 || !Read(w[1], rec.width) || !Read(w[2], rec.height) || rec.width <= 0 || rec.height <= 0)
                return fail("expected \"screen WIDTH HEIGHT\" in pixels");
            continue;
        }
        RecordedLine line;
        if (!Read(w[0], line.frame) || line.frame < 0) return fail("expected a frame number, got \"" + std::string(w[0]) + "\"");
        // Equal frames are fine, as one frame can hold several events. Going back is not: the
        // replay's cursors only move forward and would pass such a line by. The end line is held
        // to the same order.
        if (line.frame < lastFrame) return fail("frame " + std::to_string(line.frame) + " comes after frame " + std::to_string(lastFrame));
        lastFrame = line.frame;
        if (w.size() < 2) return fail("a frame number alone: expected an event after it");
        if (w[1] == "end") {
            if (w.size() != 2) return fail("expected \"FRAMES end\"");
            rec.frames = line.frame;
            seenEnd = true;
            continue;
        }
        if (std::string what = ParseEvent(w, line); !what.empty()) return fail(what);
        rec.lines.push_back(std::move(line));
    }
    // From here on a problem concerns the whole file, so `fail` must leave the line number out.
    number = 0;
    if (!seenMagic) return fail("empty; not a forgefall input recording");
    if (!seenSeed || !seenDelta) return fail(std::string("no \"") + (seenSeed ? "delta" : "seed") + "\" line");
    if (!seenEnd) return fail("no end line; the recording was cut short");
    return rec;
}

std::optional<Recording> LoadRecording(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the recording";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseRecording(text.str(), path, error);
}

// [SECTION] Recorder

InputRecorder::InputRecorder(engine::Scene& scene, engine::InputDevices& devices, const std::string& path,
                             std::uint64_t seed, float delta, int width, int height)
    : scene_(scene), devices_(devices), out_(path, std::ios::binary | std::ios::trunc) {
    // `hook_` stays -1 here, which tells the destructor that there is nothing to remove.
    if (!out_) return;
    out_ << kMagic << "\nseed " << seed << "\ndelta " << (delta > 0 ? Number(delta) : std::string("real")) << "\nscreen "
         << width << " " << height << "\n";
    hook_ = scene_.AddHook(engine::Phase::Input, [this] {
        for (const engine::InputEvent& e : devices_.AppliedThisFrame()) {
            if (e.fromAction) continue;  // the action's own line stands for it
            RecordedLine line;
            line.frame = engine::Time::frameCount();
            line.event = e;
            Write(line);
        }
    });
}

InputRecorder::~InputRecorder() {
    if (hook_ >= 0) scene_.RemoveHook(hook_);
}

void InputRecorder::Write(const RecordedLine& line) { out_ << FormatLine(line) << '\n'; }

void InputRecorder::Action(std::string_view name) {
    RecordedLine line;
    line.frame = engine::Time::frameCount();
    line.isAction = true;
    line.action = std::string(name);
    Write(line);
}

// A stream that has failed stays failed, so this one test also covers the lines written earlier.
// The flush brings out errors that buffering would still hide.
bool InputRecorder::Finish(std::int64_t frames) {
    out_ << frames << " end\n";
    out_.flush();
    return static_cast<bool>(out_);
}

// [SECTION] Replay

InputReplay::InputReplay(engine::Scene& scene, engine::InputDevices& devices, Recording recording,
                         std::function<void()> onEnd)
    : scene_(scene), devices_(devices), recording_(std::move(recording)), onEnd_(std::move(onEnd)) {
    // The hooks queue one frame ahead, so nothing else would deliver the events of frame 0.
    QueueEvents(0);
    // Actions tap buttons; before the devices, so the taps land in this frame.
    actionHook_ = scene_.AddHook(engine::Phase::Input, [this] { Actions(true); }, engine::Scene::HookOrder::First);
    hook_ = scene_.AddHook(engine::Phase::Input, [this] { Frame(); });
}

// Both hooks hold `this`, so they must go before the object does, and the scene must outlive it.
InputReplay::~InputReplay() {
    scene_.RemoveHook(actionHook_);
    scene_.RemoveHook(hook_);
}

// The cursor passes over actions and over events of frames already gone without injecting them;
// only events of exactly `frame` reach the devices.
void InputReplay::QueueEvents(std::int64_t frame) {
    const auto& lines = recording_.lines;
    while (nextEvent_ < lines.size() && lines[nextEvent_].frame <= frame) {
        const RecordedLine& line = lines[nextEvent_++];
        if (!line.isAction && line.frame == frame) devices_.Inject(line.event);
    }
}

// Runs twice a frame over the same lines, and each pass performs only its own kind of action.
// Moving the cursor in the first pass would hide the other actions from the second. A refused
// action is counted and the replay goes on.
void InputReplay::Actions(bool taps) {
    const std::int64_t frame = engine::Time::frameCount();
    const auto& lines = recording_.lines;
    // The taps leave the cursor where it is; the late pass moves it on.
    for (std::size_t i = nextAction_; i < lines.size() && lines[i].frame <= frame; ++i) {
        const RecordedLine& line = lines[i];
        if (!line.isAction || line.frame != frame || IsButtonTap(line.action) != taps) continue;
        if (!PerformAction(line.action)) ++refused_;
    }
    if (taps) return;
    while (nextAction_ < lines.size() && lines[nextAction_].frame <= frame) ++nextAction_;
}

void InputReplay::Frame() {
    const std::int64_t frame = engine::Time::frameCount();
    Actions(false);
    QueueEvents(frame + 1);
    // Frames count from 0, so a recording that ends with "912 end" calls onEnd in frame 911, and
    // again in each later frame if the run goes on.
    if (frame + 1 >= recording_.frames && onEnd_) onEnd_();
}

}  // namespace forgefall
