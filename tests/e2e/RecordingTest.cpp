// The recording format: every event kind reads back as it was written, and a
// broken file is refused with its name, the line and what is wrong there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Replay.h"

namespace {

using forgefall::ParseRecording;
using forgefall::RecordedLine;
using Kind = engine::InputEvent::Kind;

const std::string kHeader = "forgefall-input 1\nseed 7\ndelta 0.0166666675\n";

// Fields not set here keep their defaults, and callers adjust the rest through lines.back() after
// adding the event.
RecordedLine Event(Kind kind, engine::Vec2 at, int frame = 3) {
    RecordedLine line;
    line.frame = frame;
    line.event.kind = kind;
    line.event.position = at;
    return line;
}

// Builds events in memory, writes them with FormatLine, parses the text and compares field by
// field, so writer and parser are held to each other. Frames must not decrease from one line to
// the next, because the parser refuses a recording that goes back.
TEST(Recording, EveryEventKindAndActionReadsBackAsWritten) {
    std::vector<RecordedLine> lines;
    // Neither coordinate has an exact binary form, so a writer that printed too few digits would
    // fail the exact comparison below.
    lines.push_back(Event(Kind::MouseMove, {270.123456f, 0.1f}, 0));
    lines.push_back(Event(Kind::MouseButton, {1.5f, 959.75f}, 0));
    lines.back().event.down = true;
    lines.push_back(Event(Kind::MouseButton, {0, 0}, 4));
    // A button event may carry no position. The flag itself must survive the round trip, and the
    // coordinates are then not compared.
    lines.back().event.hasPosition = false;
    lines.back().event.button = 2;
    lines.push_back(Event(Kind::Touch, {10, 20}, 4));
    lines.back().event.fingerId = 12;
    lines.back().event.phase = engine::TouchPhase::Canceled;
    lines.push_back(Event(Kind::Key, {0, 0}, 9));
    lines.back().event.key = engine::KeyCode::Delete;
    lines.back().event.down = true;
    // An action is named by its text and has no input event of its own, so the comparison stops
    // after the name.
    RecordedLine claim;
    claim.frame = 9;
    claim.isAction = true;
    claim.action = "claim";
    lines.push_back(claim);

    std::string text = kHeader;
    for (const RecordedLine& l : lines) text += forgefall::FormatLine(l) + "\n";
    // The end line carries the length of the run: its 12 becomes rec->frames, though the last
    // event is on frame 9.
    text += "12 end\n";
    std::string error;
    const auto rec = ParseRecording(text, "run.txt", error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->seed, 7u);
    // The header holds a decimal rendering of the step, so this allows the few units of float
    // rounding that the positions below are not allowed.
    EXPECT_FLOAT_EQ(rec->delta, 1.0f / 60);
    EXPECT_EQ(rec->frames, 12);
    // Fatal, because the loop indexes both lists by the same i.
    ASSERT_EQ(rec->lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(forgefall::FormatLine(lines[i]));
        const RecordedLine& a = rec->lines[i];
        const RecordedLine& b = lines[i];
        EXPECT_EQ(a.frame, b.frame);
        EXPECT_EQ(a.isAction, b.isAction);
        EXPECT_EQ(a.action, b.action);
        if (b.isAction) continue;
        EXPECT_EQ(a.event.kind, b.event.kind);
        EXPECT_EQ(a.event.hasPosition, b.event.hasPosition);
        if (b.event.hasPosition) {
            // Exactly: a replay must put the pointer on the same pixel fraction.
            EXPECT_EQ(a.event.position.x, b.event.position.x);
            EXPECT_EQ(a.event.position.y, b.event.position.y);
        }
        EXPECT_EQ(a.event.button, b.event.button);
        EXPECT_EQ(a.event.down, b.event.down);
        EXPECT_EQ(a.event.fingerId, b.event.fingerId);
        EXPECT_EQ(a.event.phase, b.event.phase);
        EXPECT_EQ(a.event.key, b.event.key);
    }
}

// A negative delta stands for real time, as no fixed step can be negative. The text also shows
// that a comment line and a blank line are skipped, and that a recording of 0 frames without
// events is valid.
TEST(Recording, AWindowedRunIsRecordedOnRealTimeAndItsScreen) {
    std::string error;
    const auto rec = ParseRecording("forgefall-input 1\n# made in a window\nseed 0\ndelta real\nscreen 1080 2400\n\n0 end\n",
                                    "w.txt", error);
    ASSERT_TRUE(rec) << error;
    EXPECT_LT(rec->delta, 0);
    EXPECT_EQ(rec->width, 1080);
    EXPECT_EQ(rec->height, 2400);
    EXPECT_TRUE(rec->lines.empty());
    const auto old = ParseRecording("forgefall-input 1\nseed 0\ndelta real\n0 end\n", "old.txt", error);
    ASSERT_TRUE(old) << error;
    EXPECT_EQ(old->width, 540) << "recordings without a screen line were made on the default screen";
    EXPECT_EQ(old->height, 960);
}

// The error field holds the start of the expected message, not necessarily all of it.
struct BadFile {
    const char* what;
    std::string text;
    std::string error;
};

TEST(Recording, ABrokenFileIsRefusedNamingTheLine) {
    const std::vector<BadFile> cases = {
        {"an empty file", "", "run.txt: empty; not a forgefall input recording"},
        {"another kind of file", "{\"objects\": []}\n",
         "run.txt:1: not a forgefall input recording"},
        {"a newer format", "forgefall-input 2\n", "run.txt:1: not a forgefall input recording"},
        {"a seed that is no number", "forgefall-input 1\nseed x\n",
         "run.txt:2: expected \"seed N\""},
        {"a zero step", "forgefall-input 1\nseed 1\ndelta 0\n",
         "run.txt:3: expected \"delta SECONDS\""},
        {"no seed", "forgefall-input 1\ndelta real\n0 end\n", "run.txt: no \"seed\" line"},
        {"a move without its y", kHeader + "5 move 1\n", "run.txt:4: expected \"move X Y\""},
        {"a point that is not finite", kHeader + "5 move nan 2\n",
         "run.txt:4: expected \"move X Y\""},
        {"frames going back", kHeader + "7 move 1 2\n5 move 1 2\n",
         "run.txt:5: frame 5 comes after frame 7"},
        {"a negative frame", kHeader + "-1 move 1 2\n",
         "run.txt:4: expected a frame number from 0 to 10000000000, got \"-1\""},
        {"a frame past any run", kHeader + "9223372036854775807 end\n",
         "run.txt:4: expected a frame number from 0 to 10000000000"},
        {"an unknown touch phase", kHeader + "3 touch 1 hover 1 2\n",
         "run.txt:4: unknown touch phase \"hover\""},
        {"an unknown key", kHeader + "3 key 9999 down\n",
         "run.txt:4: expected \"key CODE down|up\""},
        {"an unknown action", kHeader + "3 do dance\n", "run.txt:4: unknown action \"dance\""},
        {"a screen without its height", kHeader + "screen 540\n",
         "run.txt:4: expected \"screen WIDTH HEIGHT\" in pixels"},
        {"an empty screen", kHeader + "screen 0 960\n",
         "run.txt:4: expected \"screen WIDTH HEIGHT\" in pixels"},
        {"a screen larger than --size allows", kHeader + "screen 540 100000\n",
         "run.txt:4: expected \"screen WIDTH HEIGHT\" in pixels, each from 64 to 8192"},
        {"an unknown event", kHeader + "3 wiggle\n", "run.txt:4: unknown event \"wiggle\""},
        {"a cut recording", kHeader + "3 move 1 2\n",
         "run.txt: no end line; the recording was cut short"},
        {"lines after the end", kHeader + "9 end\n10 move 1 2\n",
         "run.txt:5: nothing may follow the end line"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case, so a message left by the one before cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ParseRecording(c.text, "run.txt", error));
        // Comparing only the beginning lets a case leave out the tail of a message, as the one
        // with the huge frame number does with the value it got.
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
}

// Reading /dev/zero never reaches an end, so the loader can return only if it applies its cap
// while reading. The message is compared whole here and names the path without a line, since the
// refusal concerns the size and not the content.
TEST(Recording, AnEndlessFileIsRefusedAtTheSizeCapNotReadUntilMemoryRunsOut) {
    std::string error;
    EXPECT_FALSE(forgefall::LoadRecording("/dev/zero", error));
    EXPECT_EQ(error, "/dev/zero: larger than 64 MiB, more than any recording can be");
}

}  // namespace
