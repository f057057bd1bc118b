// The journal on disk: the exact line, ids that last, a kill's torn line, and
// the cap that only ever drops what the collector already has.
#include "analytics/AnalyticsJournal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "Collector.h"
#include "Scratch.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;
using analytics_test::ReadAll;
using analytics_test::Scratch;
using analytics_test::SplitLines;

// Runs AnalyticsJournal on a scratch folder and checks both what it returns and what it leaves on
// disk. Append takes an event's fields, writes them as one JSON line and returns its seq; MarkSent
// moves the mark that divides sent lines from those Unsent still lists. The tests with a folder
// later open another journal on it, since the files carry the state from one to the next. Seqs
// turns lines into ids, so runs and gaps compare as numbers.
std::vector<std::int64_t> Seqs(const std::vector<std::string>& lines) {
    std::vector<std::int64_t> seqs;
    for (const std::string& l : lines) seqs.push_back(AnalyticsJournal::SeqOf(l));
    return seqs;
}

// Logging to stderr is off while a test runs and back on afterwards, so the setting does not leak
// into later tests. The folder starts empty, so ids begin at 1.
class Journal : public ::testing::Test {
protected:
    Journal() { engine::Log::SetStderr(false); }
    ~Journal() override { engine::Log::SetStderr(true); }
    fs::path dir = Scratch("save");
    engine::LogCapture log;
};

TEST_F(Journal, EachEventIsOneLineOfTheExactFormWithIdsThatLastAcrossRuns) {
    std::string install, firstSession;
    {
        AnalyticsJournal journal(dir);
        EXPECT_EQ(journal.Append(
                      R"("event":"progression","status":"start","p1":"World01","p2":"Level1")"),
                  1);
        EXPECT_EQ(journal.Append(R"("event":"activation")"), 2);
        install = journal.InstallId();
        firstSession = journal.SessionId();
    }
    const std::vector<std::string> lines = SplitLines(ReadAll(dir / "analytics.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    // regex_match must cover the whole line, so this pins the order of the fields, the
    // milliseconds in the time and the 32 hex digits of both ids; a field added or moved fails
    // here.
    const std::regex progression(
        R"(\{"seq":1,"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","session":"[0-9a-f]{32}","install":"[0-9a-f]{32}","event":"progression","status":"start","p1":"World01","p2":"Level1"\})");
    EXPECT_TRUE(std::regex_match(lines[0], progression)) << lines[0];
    EXPECT_NE(lines[1].find(R"(,"event":"activation"})"), std::string::npos) << lines[1];
    EXPECT_NE(lines[0].find(install), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "analytics.id"), install + "\n");
    EXPECT_FALSE(fs::exists(dir / "main.stw")) << "the save file is not the journal's";

    AnalyticsJournal again(dir);
    EXPECT_EQ(again.InstallId(), install);
    EXPECT_NE(again.SessionId(), firstSession) << "a session is one launch";
    EXPECT_EQ(again.Append(R"("event":"activation")"), 3) << "seq goes on from the file";
    EXPECT_EQ(again.Unsent().size(), 3u);
}

TEST_F(Journal, ATornLastLineIsSkippedAndTheNextLineStartsClean) {
    {
        AnalyticsJournal journal(dir);
        journal.Append(R"("event":"activation")");
        journal.Append(R"("event":"activation")");
    }
    // A kill in the middle of writing the third line.
    const std::string whole = ReadAll(dir / "analytics.jsonl");
    const std::string torn = R"({"seq":3,"time":"2027-01-02T16:30:27.123Z","session":"ab)";
    // The temporary stream closes at the end of this statement, so the fragment is on disk before
    // the journal below opens. It has no newline, just as a cut write would leave it.
    std::ofstream(dir / "analytics.jsonl", std::ios::binary | std::ios::app) << torn;

    AnalyticsJournal journal(dir);
    EXPECT_EQ(Seqs({journal.Unsent()[0].text, journal.Unsent()[1].text}),
              (std::vector<std::int64_t>{1, 2}));
    ASSERT_EQ(journal.Unsent().size(), 2u);
    // The fragment's 3 never became a whole line, so that id is still free and is given out here.
    EXPECT_EQ(journal.Append(R"("event":"activation")"), 3);
    const std::string text = ReadAll(dir / "analytics.jsonl");
    // The fragment's bytes stay as they are and only gain a newline, which gives the new event a
    // line of its own: 1, 2, the fragment and 3 make four.
    EXPECT_EQ(text.substr(0, whole.size() + torn.size() + 1), whole + torn + "\n");
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(AnalyticsJournal::SeqOf(lines[2]), -1);
    EXPECT_EQ(AnalyticsJournal::SeqOf(lines[3]), 3);

    // A cut that happens to end in a brace is no line either.
    EXPECT_EQ(AnalyticsJournal::SeqOf(R"({"seq":4,"time":"}")"), -1);
    // The last brace closes only the inner object. Two are opened and one is closed, so a look at
    // the final character alone would accept this.
    EXPECT_EQ(AnalyticsJournal::SeqOf(R"({"seq":4,"p":{"a":1})"), -1);
}

TEST_F(Journal, TheSentMarkIsKeptAndOnlyLinesAfterItAreUnsent) {
    {
        AnalyticsJournal journal(dir);
        for (int i = 0; i < 5; ++i) journal.Append(R"("event":"activation")");
        journal.MarkSent(3);
        EXPECT_EQ(journal.Unsent().front().seq, 4);
    }
    EXPECT_EQ(ReadAll(dir / "analytics.sent"), "3\n");
    AnalyticsJournal journal(dir);
    EXPECT_EQ(journal.SentMark(), 3);
    ASSERT_EQ(journal.Unsent().size(), 2u);
    EXPECT_EQ(journal.Unsent().front().seq, 4);

    // A mark that cannot be read sends everything again rather than skip.
    std::ofstream(dir / "analytics.sent") << "three\n";
    AnalyticsJournal unsure(dir);
    EXPECT_EQ(unsure.Unsent().size(), 5u);
    EXPECT_TRUE(log.Contains("not a sent mark"));
}

TEST_F(Journal, TheCapDropsTheOldestSentLinesAndNeverAnUnsentOne) {
    // A line here takes a little over 200 bytes, so the first 20 fit and the 21st passes the cap.
    // By then 1 to 12 are marked as sent and may go.
    constexpr std::size_t kCap = 4096;
    const std::string fields =
        R"("event":"progression","status":"start","p1":"World01","p2":"Level1")";
    AnalyticsJournal journal(dir, kCap);
    for (int i = 0; i < 20; ++i) journal.Append(fields);
    journal.MarkSent(12);
    for (int i = 0; i < 5; ++i) journal.Append(fields);

    const std::vector<std::int64_t> seqs = Seqs(SplitLines(ReadAll(dir / "analytics.jsonl")));
    EXPECT_LE(fs::file_size(dir / "analytics.jsonl"), kCap);
    ASSERT_FALSE(seqs.empty());
    // What is left is one unbroken run ending in the newest line, and every
    // line after the mark is in it.
    for (std::size_t i = 1; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], seqs[i - 1] + 1);
    EXPECT_EQ(seqs.back(), 25);
    EXPECT_LE(seqs.front(), 13);
    EXPECT_GT(seqs.front(), 1) << "the cap was reached, so sent lines went";

    // With nothing sent the file grows past the cap rather than lose a line.
    for (int i = 0; i < 40; ++i) journal.Append(fields);
    const std::vector<std::int64_t> after = Seqs(SplitLines(ReadAll(dir / "analytics.jsonl")));
    EXPECT_EQ(after.front(), 13);
    EXPECT_EQ(after.back(), 65);
    EXPECT_EQ(after.size(), 53u);
    EXPECT_EQ(journal.Unsent().size(), 53u);

    // Once everything is sent and dropped, seq still goes on from the mark.
    journal.MarkSent(65);
    for (int i = 0; i < 40; ++i) journal.Append(fields);
    AnalyticsJournal reopened(dir, kCap);
    // The 40 lines after 65 end at 105, so the next id is 106.
    EXPECT_EQ(reopened.Append(fields), 106);
}

}  // namespace

namespace {

TEST(JournalWithoutAFolder, KeepsItsLinesInMemoryAndWritesNothing) {
    // A file of this name may already lie in the working directory, so the test compares before
    // and after.
    const auto before = std::filesystem::exists("analytics.jsonl");
    AnalyticsJournal journal({});
    EXPECT_EQ(journal.Append(R"("event":"activation")"), 1);
    journal.MarkSent(1);
    EXPECT_EQ(journal.Append(R"("event":"activation")"), 2);
    EXPECT_EQ(journal.Unsent().size(), 1u);
    EXPECT_EQ(std::filesystem::exists("analytics.jsonl"), before);
    EXPECT_FALSE(std::filesystem::exists("analytics.sent"));
}

}  // namespace
