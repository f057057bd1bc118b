#include "engine/platform/ResidentPages.h"

#include <charconv>
#include <cstdint>
#include <optional>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#endif

namespace engine::platform {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next blank-separated word of `rest`. Plain loops: the
// character-set searches of string_view call memchr once per character.
std::string_view NextWord(std::string_view& rest) {
    std::size_t from = 0;
    while (from < rest.size() && IsBlank(rest[from])) ++from;
    std::size_t to = from;
    while (to < rest.size() && !IsBlank(rest[to])) ++to;
    std::string_view word = rest.substr(from, to - from);
    rest.remove_prefix(to);
    return word;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

template <typename T>
std::optional<T> ParseNumber(std::string_view word, int base) {
    T value{};
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
    return value;
}

// A size field: "<n> kB" (or a bare number); in bytes.
std::optional<std::size_t> ParseKilobytes(std::string_view value) {
    std::string_view number = NextWord(value);
    std::string_view unit = NextWord(value);
    if (!Trim(value).empty() || (!unit.empty() && unit != "kB")) return std::nullopt;
    auto kb = ParseNumber<std::size_t>(number, 10);
    if (!kb || *kb > SIZE_MAX / 1024) return std::nullopt;
    return *kb * 1024;
}

struct Mapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool candidate = false;  // what the header line allows
    std::optional<std::size_t> rss, privateDirty, anonymous, swap, locked;
    bool spoilt = false;  // a field rules it out (huge or locked pages, device memory)

    bool Qualifies() const {
        if (!candidate || spoilt || !rss || !privateDirty || !anonymous || !swap || !locked) return false;
        return *rss > 0 && *privateDirty == 0 && *anonymous == 0 && *swap == 0 && *locked == 0;
    }
};

// "begin-end perms offset dev inode [path]"; nullopt when the line is not one.
std::optional<Mapping> ParseHeader(std::string_view line) {
    std::string_view rest = line;
    std::string_view range = NextWord(rest);
    std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto begin = ParseNumber<std::uintptr_t>(range.substr(0, dash), 16);
    auto end = ParseNumber<std::uintptr_t>(range.substr(dash + 1), 16);
    std::string_view perms = NextWord(rest);
    std::string_view offset = NextWord(rest);
    std::string_view device = NextWord(rest);
    auto inode = ParseNumber<unsigned long long>(NextWord(rest), 10);
    if (!begin || !end || *end <= *begin || perms.size() != 4 || !ParseNumber<unsigned long long>(offset, 16) ||
        device.find(':') == std::string_view::npos || !inode)
        return std::nullopt;
    std::string_view path = Trim(rest);
    Mapping m;
    m.begin = *begin;
    m.end = *end;
    // Writable mappings stay out even when clean: another thread may write a
    // page between reading this list and acting on it, and that write would
    // be thrown away. Device files are no page cache copy.
    m.candidate = *inode != 0 && !path.empty() && path.front() == '/' && path.rfind("/dev/", 0) != 0 &&
                  perms[0] == 'r' && perms[1] == '-' && (perms[3] == 'p' || perms[3] == 's');
    return m;
}

// Kernel flags of a mapping that madvise refuses or that must stay resident:
// locked, I/O or raw-PFN device memory, huge TLB pages.
bool HasPinningFlag(std::string_view flags) {
    for (std::string_view word = NextWord(flags); !word.empty(); word = NextWord(flags))
        if (word == "lo" || word == "io" || word == "pf" || word == "ht") return true;
    return false;
}

// Reads one "Key: value" line into `m`; false when the line is not one.
bool ParseField(std::string_view line, Mapping& m) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view key = line.substr(0, colon);
    for (char c : key)
        if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    std::string_view value = line.substr(colon + 1);
    auto size = [&](std::optional<std::size_t>& into) {
        into = ParseKilobytes(value);
        return true;  // an unreadable figure leaves the field missing: the mapping stays
    };
    if (key == "Rss") return size(m.rss);
    if (key == "Private_Dirty") return size(m.privateDirty);
    if (key == "Anonymous") return size(m.anonymous);
    if (key == "Swap") return size(m.swap);
    if (key == "Locked") return size(m.locked);
    if (key == "Shared_Hugetlb" || key == "Private_Hugetlb") {
        auto bytes = ParseKilobytes(value);
        if (!bytes || *bytes != 0) m.spoilt = true;
    } else if (key == "VmFlags") {
        if (HasPinningFlag(value)) m.spoilt = true;
    }
    return true;
}

}  // namespace

std::vector<CleanFileMapping> FindCleanFileMappings(std::string_view smaps) {
    std::vector<CleanFileMapping> found;
    std::optional<Mapping> current;
    auto finish = [&] {
        if (current && current->Qualifies()) found.push_back({current->begin, current->end, *current->rss});
    };
    while (!smaps.empty()) {
        std::size_t newline = smaps.find('\n');
        std::string_view line = smaps.substr(0, newline);
        smaps.remove_prefix(newline == std::string_view::npos ? smaps.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A header starts with a hex address and a dash; field keys hold neither.
        std::size_t hexEnd = 0;
        while (hexEnd < line.size() && IsHex(line[hexEnd])) ++hexEnd;
        if (hexEnd > 0 && hexEnd < line.size() && line[hexEnd] == '-') {
            finish();
            current = ParseHeader(line);
            if (!current) return {};
        } else if (!current || !ParseField(line, *current)) {
            return {};
        }
    }
    finish();
    return found;
}

#if defined(__linux__)

namespace {

std::optional<std::string> ReadSmaps() {
    int fd = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

}  // namespace

std::size_t ReleaseCleanFilePages() {
    std::optional<std::string> smaps = ReadSmaps();
    if (!smaps) return 0;
    std::size_t released = 0;
    for (const CleanFileMapping& m : FindCleanFileMappings(*smaps))
        if (::madvise(reinterpret_cast<void*>(m.begin), m.end - m.begin, MADV_DONTNEED) == 0)
            released += m.residentBytes;
    return released;
}

#else

std::size_t ReleaseCleanFilePages() { return 0; }

#endif

}  // namespace engine::platform
