// AnalyticsJournal: the events of the analytics client, one JSON line each,
// appended to "analytics.jsonl" in the save folder before anything is sent,
// so a game killed at any moment loses nothing it has reported.
//
// The folder holds three files of its own (the save file is never touched):
//   analytics.jsonl  {"seq":N,"time":"<UTC>","session":"<run>","install":"<id>",<fields>} per line
//   analytics.id     the random install id, made on the first run
//   analytics.sent   the highest seq the collector has accepted, written only
//                    after it did (a temporary file renamed over the old one)
// A line torn by a kill is skipped when read, and the next line starts on a
// line of its own. The file is capped: past the cap the oldest lines already
// sent are dropped, never one that is not. All of it runs on the main thread.
// Without a folder (a scene made with no save folder, as tools and tests make
// it) the journal lives in memory only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

class AnalyticsJournal {
public:
    static constexpr std::size_t kDefaultCapBytes = 1024 * 1024;

    struct Line {
        std::int64_t seq = 0;
        std::string text;  // without the line break
    };

    explicit AnalyticsJournal(std::filesystem::path folder,
                              std::size_t capBytes = kDefaultCapBytes);

    // Appends one event: `fields` are the JSON members after the common ones,
    // without braces ("\"event\":\"activation\""). Returns its seq. A line the
    // disk refuses stays in memory to be sent, and the refusal is logged once.
    std::int64_t Append(std::string_view fields);

    // The lines after the sent mark, oldest first.
    const std::deque<Line>& Unsent() const { return unsent_; }
    std::int64_t SentMark() const { return sent_; }
    // Records that the collector accepted every line up to `seq`.
    void MarkSent(std::int64_t seq);

    const std::string& InstallId() const { return install_; }
    const std::string& SessionId() const { return session_; }
    const std::filesystem::path& Path() const { return path_; }

    // 32 lower-case hex digits from the system's random source (never the
    // game's seeded one, so seeded runs replay the same).
    static std::string RandomId();
    // "2027-01-02T16:37:12.345Z".
    static std::string UtcNow();
    // The seq of a whole, readable journal line; -1 for anything else.
    static std::int64_t SeqOf(std::string_view line);

private:
    void ReadInstallId();
    void ReadSentMark();
    void ReadLines();
    bool WriteLine(const std::string& line);
    // Drops the oldest sent lines until `incoming` more bytes fit well under
    // the cap, by writing the kept lines to a new file renamed over the old.
    void Compact(std::size_t incoming);
    void Refused(const std::string& what);

    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::size_t capBytes_;
    std::string install_;
    std::string session_;
    std::int64_t sent_ = 0;
    std::int64_t lastSeq_ = 0;
    std::size_t fileBytes_ = 0;
    bool tornTail_ = false;  // the file ends inside a line
    bool refusedLogged_ = false;
    std::deque<Line> unsent_;
};
