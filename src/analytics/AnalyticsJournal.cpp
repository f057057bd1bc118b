/*
 * Numbers events, keeps the unsent ones in a deque and, when there is a folder, appends each to a
 * file too. Construction restores the state of earlier runs: install id, then sent mark, then the
 * lines above that mark. From then on Append adds at the back of the deque and MarkSent removes
 * from its front, while sent lines stay in the file until an append would pass the cap and Compact
 * drops them. A failed write changes what the next run finds, not what this run can send.
 */
#include "analytics/AnalyticsJournal.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside, flushed to the disk, renamed over: a reader sees the old
// content or the new, never half of one.
bool WriteAtomically(const fs::path& path, std::string_view content) {
    // In the same folder as the target, so the rename stays within one file system.
    const fs::path temporary = path.string() + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return false;
    // The flush hands the bytes to the system and fsync puts them on the disk; both come before
    // the rename, or a power cut could leave the new name on incomplete content.
    bool ok = std::fwrite(content.data(), 1, content.size(), out) == content.size() &&
              std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    // fclose stands first in the expression so that the file is closed even after a failed write.
    ok = std::fclose(out) == 0 && ok;
    std::error_code error;
    if (ok) fs::rename(temporary, path, error);
    if (!ok || error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool IsId(std::string_view text) {
    // The form RandomId produces: four draws of eight digits.
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

}  // namespace

AnalyticsJournal::AnalyticsJournal(fs::path folder, std::size_t capBytes)
    : folder_(std::move(folder)), capBytes_(capBytes), session_(RandomId()) {
    // Without a folder path_ stays empty and no file is read, so the install id lasts for this run
    // only.
    if (folder_.empty()) {
        install_ = RandomId();
        return;
    }
    path_ = folder_ / "analytics.jsonl";
    std::error_code error;
    fs::create_directories(folder_, error);
    ReadInstallId();
    // Must come before ReadLines, which takes the mark as its lower limit.
    ReadSentMark();
    ReadLines();
}

std::string AnalyticsJournal::RandomId() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // One draw gives eight digits, lowest four bits first: 0x1234abcd becomes "dcba4321".
        std::uint32_t bits = device();
        for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) id += kHex[bits & 15];
    }
    return id;
}

std::string AnalyticsJournal::UtcNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::int64_t AnalyticsJournal::SeqOf(std::string_view line) {
    static constexpr std::string_view kStart = "{\"seq\":";
    if (!line.starts_with(kStart) || !line.ends_with('}')) return -1;
    std::int64_t seq = 0;
    std::size_t at = kStart.size();
    // Numbering starts at 1, so a zero or a leading zero marks a line as foreign.
    if (at >= line.size() || line[at] < '1' || line[at] > '9') return -1;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        // Checked before multiplying: at this limit, seq * 10 + 9 still fits in 64 bits.
        if (seq > (INT64_MAX - 9) / 10) return -1;
        seq = seq * 10 + (line[at] - '0');
    }
    // A number cut short by a tear has no comma after it. `{"seq":12,"time":...}` gives 12,
    // `{"seq":12}` gives -1.
    if (at >= line.size() || line[at] != ',') return -1;
    // A torn line can still end in '}' (a kill right after one): only a whole
    // object counts.
    if (!nlohmann::json::accept(line)) return -1;
    return seq;
}

void AnalyticsJournal::ReadInstallId() {
    const fs::path path = folder_ / "analytics.id";
    std::string text(Trimmed(ReadWhole(path)));
    if (IsId(text)) {
        install_ = text;
        return;
    }
    // A missing file also reads as empty text and gets here, but that is an ordinary first run and
    // earns no warning.
    if (fs::exists(path))
        engine::Log::Warning("analytics", "{0}: not an install id; a new one is made",
                             path.string());
    install_ = RandomId();
    if (!WriteAtomically(path, install_ + "\n")) Refused(path.string());
}

void AnalyticsJournal::ReadSentMark() {
    const fs::path path = folder_ / "analytics.sent";
    if (!fs::exists(path)) return;
    std::string text(Trimmed(ReadWhole(path)));
    std::int64_t mark = 0;
    bool ok = !text.empty() && text.size() <= 18;
    for (char c : text) {
        if (c < '0' || c > '9') ok = false;
        mark = mark * 10 + (c - '0');
    }
    if (!ok) {
        // Sending again is safer than skipping lines never sent.
        engine::Log::Warning("analytics",
                             "{0}: not a sent mark; every line in the journal is sent again",
                             path.string());
        return;
    }
    sent_ = mark;
}

void AnalyticsJournal::ReadLines() {
    // Numbering goes on above the mark even when the journal file is gone: with a mark of 40 the
    // next event is 41. A lower number would count as already sent on the next start.
    lastSeq_ = sent_;
    if (!fs::exists(path_)) return;
    const std::string text = ReadWhole(path_);
    fileBytes_ = text.size();
    // Tells WriteLine to put a line break in front of the next line.
    tornTail_ = !text.empty() && text.back() != '\n';
    std::size_t skipped = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        const std::int64_t seq = SeqOf(line);
        // Lines come in seq order; anything else is not ours to send.
        if (seq <= lastSeq_) {
            if (seq < 0) ++skipped;
            continue;
        }
        lastSeq_ = seq;
        unsent_.push_back({seq, std::string(line)});
    }
    if (skipped > 0)
        engine::Log::Info("analytics", "{0}: skipped {1} torn line(s)", path_.string(), skipped);
}

// `fields` goes in verbatim: it must be valid, non-empty JSON members with no raw line break, or
// SeqOf rejects the line on the next start.
std::int64_t AnalyticsJournal::Append(std::string_view fields) {
    const std::int64_t seq = ++lastSeq_;
    std::string line = "{\"seq\":" + std::to_string(seq) + ",\"time\":\"" + UtcNow() +
                       "\",\"session\":\"" + session_ + "\",\"install\":\"" + install_ + "\"," +
                       std::string(fields) + "}";
    if (!folder_.empty()) {
        // The 2 covers the line's own break and the one that may have to close a torn line. The
        // line is written even when Compact could free nothing, so unsent lines can take the file
        // past the cap.
        if (fileBytes_ + line.size() + 2 > capBytes_) Compact(line.size() + 2);
        WriteLine(line);
    }
    // Queued whether or not the write succeeded, so the disk never decides what gets sent in this
    // run.
    unsent_.push_back({seq, std::move(line)});
    return seq;
}

bool AnalyticsJournal::WriteLine(const std::string& line) {
    std::FILE* out = std::fopen(path_.c_str(), "ab");
    if (!out) {
        Refused(path_.string());
        return false;
    }
    // A torn line from a kill ends here, so this one starts clean.
    std::string bytes = (tornTail_ ? "\n" : "") + line + "\n";
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // A short line may sit in the stream's buffer until the close, so a full disk may show up only
    // here.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        Refused(path_.string());
        // What did reach the file may be a torn line now.
        std::error_code error;
        auto size = fs::file_size(path_, error);
        if (!error) fileBytes_ = static_cast<std::size_t>(size);
        // Assumed without looking: if the file does end cleanly, the extra break only makes an
        // empty line, which the readers skip.
        tornTail_ = true;
        return false;
    }
    fileBytes_ += bytes.size();
    tornTail_ = false;
    return true;
}

void AnalyticsJournal::Compact(std::size_t incoming) {
    // Read back from the file, since the deque no longer has the sent lines. The views below point
    // into this text.
    const std::string text = ReadWhole(path_);
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.emplace_back(text.data() + at, end - at);
        at = end + 1;
    }
    // Down to three quarters of the cap, so the next lines do not each pay for
    // a rewrite; as far as sent (or unreadable) lines allow.
    const std::size_t target = capBytes_ / 4 * 3 > incoming ? capBytes_ / 4 * 3 - incoming : 0;
    std::size_t bytes = 0;
    for (std::string_view line : lines) bytes += line.size() + 1;
    std::size_t first = 0;
    // With the default cap and 200 incoming bytes, lines go until at most 786432 - 200 = 786232
    // bytes are left.
    while (first < lines.size() && bytes > target) {
        // An unreadable line gives -1, which is never above the mark, so it is dropped like a sent
        // one.
        const std::int64_t seq = SeqOf(lines[first]);
        if (seq > sent_) break;  // the oldest line not sent yet: it and all after it stay
        bytes -= lines[first].size() + 1;
        ++first;
    }
    // Nothing can go, so a rewrite would gain nothing.
    if (first == 0) return;
    std::string kept;
    kept.reserve(bytes);
    for (std::size_t i = first; i < lines.size(); ++i) {
        kept.append(lines[i]);
        kept += '\n';
    }
    // On failure the old file is still in place, and the byte count and torn flag still describe
    // it.
    if (!WriteAtomically(path_, kept)) {
        Refused(path_.string());
        return;
    }
    fileBytes_ = kept.size();
    tornTail_ = false;
}

// The mark only rises; a repeated or lower seq changes nothing. The deque is in seq order, so
// removing from the front is enough: 6, 7, 8 marked up to 7 leaves 8.
void AnalyticsJournal::MarkSent(std::int64_t seq) {
    if (seq <= sent_) return;
    const fs::path path = folder_ / "analytics.sent";
    if (!folder_.empty() && !WriteAtomically(path, std::to_string(seq) + "\n"))
        Refused(path.string());
    // Even when the mark could not be written, this run does not send the
    // lines again; the next run may (at least once, never lost).
    sent_ = seq;
    while (!unsent_.empty() && unsent_.front().seq <= seq) unsent_.pop_front();
}

void AnalyticsJournal::Refused(const std::string& what) {
    // One flag serves all the journal's files, so the first refusal silences later ones for any of
    // them.
    if (refusedLogged_) return;
    refusedLogged_ = true;
    engine::Log::Warning("analytics", "{0}: cannot write; events are kept in memory for this run",
                         what);
}
