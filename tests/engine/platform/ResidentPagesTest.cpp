/*
 * Checks the parser that picks clean file mappings out of smaps text, and the release that drops
 * their pages from this process. The parser tests feed handmade text and run on any platform. The
 * release tests need Linux: they map one file in several ways, release, then compare resident
 * sizes from /proc/self/smaps and every mapped byte. Both halves hold the same rule: only pages
 * that can be read back from their file may go, so a mapping with written data is kept whole.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/ResidentPages.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace engine::platform {
namespace {

// [SECTION] Which mappings qualify

// One smaps entry with every field a clean, resident mapping shows;
// `changes` replaces or removes ("" drops the line) single fields.
std::string Entry(const std::string& header, const std::map<std::string, std::string>& changes = {}) {
    // A vector keeps the fields in the order listed here. Changes are looked up by key, so a key
    // that is not in this list has no effect.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"Size", "64 kB"},           {"KernelPageSize", "4 kB"}, {"MMUPageSize", "4 kB"},
        {"Rss", "64 kB"},            {"Pss", "64 kB"},           {"Shared_Clean", "0 kB"},
        {"Shared_Dirty", "0 kB"},    {"Private_Clean", "64 kB"}, {"Private_Dirty", "0 kB"},
        {"Referenced", "64 kB"},     {"Anonymous", "0 kB"},      {"LazyFree", "0 kB"},
        {"AnonHugePages", "0 kB"},   {"ShmemPmdMapped", "0 kB"}, {"FilePmdMapped", "0 kB"},
        {"Shared_Hugetlb", "0 kB"},  {"Private_Hugetlb", "0 kB"}, {"Swap", "0 kB"},
        {"SwapPss", "0 kB"},         {"Locked", "0 kB"},         {"THPeligible", "0"},
        {"VmFlags", "rd ex mr mw me sd"},
    };
    std::string text = header + "\n";
    for (auto& [key, value] : fields) {
        auto changed = changes.find(key);
        const std::string& v = changed == changes.end() ? value : changed->second;
        // Pads the values to one column: "Rss:" is followed by 13 blanks. The subtraction is
        // unsigned, so a key must not be longer than 16 characters.
        if (!v.empty()) text += key + ":" + std::string(16 - key.size(), ' ') + v + "\n";
    }
    return text;
}

// The range spans 0x10000 bytes, which is the 64 kB that Entry gives as Size and Rss.
const std::string kLib = "7f0000000000-7f0000010000 r-xp 00000000 08:01 1234    /usr/lib/libcompiler.so.1";

TEST(FindCleanFileMappings, KeepsOnlyUnwrittenReadOnlyFileMappings) {
    struct Case {
        const char* what;
        std::string header;
        std::map<std::string, std::string> changes;
        bool qualifies;
    };
    // A written page of a private mapping no longer matches its file, so even 4 kB under
    // Anonymous, Private_Dirty or Swap rules out the whole mapping, whatever its permissions say
    // now. A missing or unreadable field also rejects the mapping instead of counting as zero; "0
    // MB" fails for its unit alone.
    const std::vector<Case> cases = {
        {"library code", kLib, {}, true},
        {"read-only data", "7f0000000000-7f0000010000 r--p 00010000 08:01 1234 /usr/lib/libcompiler.so.1", {}, true},
        {"a path with blanks", "7f0000000000-7f0000010000 r--s 00000000 08:01 99 /tmp/my fonts/a b.ttf", {}, true},
        {"relocated then sealed read-only", kLib, {{"Anonymous", "4 kB"}, {"Private_Dirty", "4 kB"}}, false},
        {"a written page counted only as anonymous", kLib, {{"Anonymous", "4 kB"}}, false},
        {"a written page swapped out", kLib, {{"Swap", "4 kB"}}, false},
        {"writable but clean", "7f0000000000-7f0000010000 rw-p 00020000 08:01 1234 /usr/lib/libcompiler.so.1", {}, false},
        {"shared writable", "7f0000000000-7f0000010000 rw-s 00000000 08:01 77 /tmp/buffer", {}, false},
        {"locked pages", kLib, {{"Locked", "64 kB"}}, false},
        {"locked by flag", kLib, {{"VmFlags", "rd ex mr mw me lo"}}, false},
        {"device memory by flag", kLib, {{"VmFlags", "rd mr mw me io pf"}}, false},
        {"huge pages", kLib, {{"Private_Hugetlb", "2048 kB"}}, false},
        {"nothing resident", kLib, {{"Rss", "0 kB"}}, false},
        {"a device file", "7f0000000000-7f0000010000 r--s 00000000 00:05 512 /dev/dri/renderD128", {}, false},
        {"the heap", "55d000000000-55d000010000 r--p 00000000 00:00 0 [heap]", {}, false},
        {"the vdso", "7ffd00000000-7ffd00002000 r-xp 00000000 00:00 0 [vdso]", {}, false},
        {"anonymous", "7f0000000000-7f0000010000 r--p 00000000 00:00 0", {}, false},
        {"no Rss line", kLib, {{"Rss", ""}}, false},
        {"no Anonymous line", kLib, {{"Anonymous", ""}}, false},
        {"an unreadable Rss", kLib, {{"Rss", "lots kB"}}, false},
        {"an unreadable Private_Dirty", kLib, {{"Private_Dirty", "0 MB"}}, false},
    };
    for (const Case& c : cases) {
        // Each case sits between two good mappings: a rejected one must not
        // take its neighbours with it, nor lend them its fields.
        std::string text = Entry("7e0000000000-7e0000001000 r-xp 00000000 08:01 1 /usr/lib/a.so") +
                           Entry(c.header, c.changes) +
                           Entry("7f1000000000-7f1000004000 r--p 00000000 08:01 2 /usr/lib/b.so", {{"Rss", "16 kB"}});
        std::vector<CleanFileMapping> found = FindCleanFileMappings(text);
        // Stops the test on a wrong count, since the lines below index into the result and call
        // front and back on it.
        ASSERT_EQ(found.size(), c.qualifies ? 3u : 2u) << c.what;
        EXPECT_EQ(found.front().begin, 0x7e0000000000u) << c.what;
        EXPECT_EQ(found.back().begin, 0x7f1000000000u) << c.what;
        EXPECT_EQ(found.back().end, 0x7f1000004000u) << c.what;
        // This neighbour has its own Rss of 16 kB, so a value carried over from the 64 kB entry
        // before it would show.
        EXPECT_EQ(found.back().residentBytes, 16u * 1024u) << c.what;
        if (c.qualifies) {
            // Mappings come back in text order, so the case under test is the middle one, and
            // index 1 means that only when it qualified.
            EXPECT_EQ(found[1].residentBytes, 64u * 1024u) << c.what;
        }
    }
}

TEST(FindCleanFileMappings, TrustsNothingInATextItCannotRead) {
    const std::string good = Entry(kLib);
    struct Case {
        const char* what;
        std::string text;
    };
    // An unreadable field value costs only its own mapping, but a line that is neither a header
    // nor a field voids the whole result, including the good entries before it. The same goes for
    // a malformed header or a field with no mapping above it.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"a stray line", good + "this is not smaps\n" + good},
        {"a blank line", good + "\n" + good},
        {"a field before any mapping", "Rss: 4 kB\n" + good},
        {"a header cut short", good + "7f0000000000-7f0000010000 r-xp\n"},
        {"an end before the start", good + "7f0000010000-7f0000000000 r-xp 00000000 08:01 1 /usr/lib/c.so\n"},
        {"a bad address", good + "7f00zz000000-7f0000010000 r-xp 00000000 08:01 1 /usr/lib/c.so\n"},
        {"odd permissions", good + "7f0000000000-7f0000010000 r-xpq 00000000 08:01 1 /usr/lib/c.so\n"},
        {"binary junk", good + std::string("\x01\x02\xff:\x7f", 5) + "\n"},
    };
    for (const Case& c : cases) EXPECT_TRUE(FindCleanFileMappings(c.text).empty()) << c.what;
    // Windows line ends and a missing final newline still read.
    std::string crlf;
    for (char c : Entry(kLib)) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // Removes only the final newline, so the text ends in a lone carriage return that the parser
    // must still accept.
    crlf.pop_back();
    EXPECT_EQ(FindCleanFileMappings(crlf).size(), 1u);
}

// [SECTION] Releasing this process's pages

#if defined(__linux__)

// Resident bytes of the mapping that starts at `at`, from this process's
// smaps (mincore would report the page cache, which keeps the pages).
std::size_t ResidentBytes(const void* at) {
    std::ifstream in("/proc/self/smaps");
    std::string line;
    // Matches the exact start address. That suits the file mappings, but the kernel may merge an
    // anonymous mapping with a neighbour, and then no entry need start at its address.
    const auto want = reinterpret_cast<std::uintptr_t>(at);
    bool inside = false;
    while (std::getline(in, line)) {
        std::uintptr_t begin = 0;
        // The scan alone is not enough: "AnonHugePages" begins with a hex digit, so it also yields
        // 1. Only a header has its first dash before its first blank.
        if (std::sscanf(line.c_str(), "%lx-", &begin) == 1 && line.find('-') < line.find(' ')) {
            inside = begin == want;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            // Skips the four characters of "Rss:"; stoul passes over the blanks and stops before
            // "kB", which here means 1024 bytes.
            return std::stoul(line.substr(4)) * 1024;
        }
    }
    // Records a failure as well as returning 0, because 0 is the expected answer after a release
    // and would otherwise hide a missing mapping.
    ADD_FAILURE() << "no mapping starts at " << at;
    return 0;
}

// A file of distinct pages mapped four ways: read-only and read through; a
// private writable copy with some pages written; the same written and then
// made read-only (as relocated data is); anonymous memory.
class ResidentPagesRelease : public ::testing::Test {
protected:
    static constexpr std::size_t kPages = 32;

    void SetUp() override {
        page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        size_ = page_ * kPages;
        path_ = std::filesystem::temp_directory_path() / ("forgefall-resident-" + std::to_string(::getpid()));
        std::vector<unsigned char> bytes(size_);
        for (std::size_t i = 0; i < size_; ++i) bytes[i] = FileByte(i);
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd_, 0);
        ASSERT_EQ(::write(fd_, bytes.data(), size_), ssize_t(size_));
        // Written back, as a library on disk is: pages still waiting for the
        // disk count as dirty and are rightly kept.
        ASSERT_EQ(::fsync(fd_), 0);
        readOnly_ = Map(PROT_READ, MAP_PRIVATE, fd_);
        written_ = Map(PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_);
        sealed_ = Map(PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_);
        anonymous_ = Map(PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
        unsigned sum = 0;
        // Reading one byte per page faults in all pages of the three file mappings, so they start
        // out resident. Checking the sum afterwards keeps the reads from being optimised away.
        for (std::size_t i = 0; i < size_; i += page_) sum += readOnly_[i] + written_[i] + sealed_[i];
        EXPECT_NE(sum, 0u);
        // Writes to every third page, 0, 3 and so on up to 30, which gives 11 private copies in
        // each mapping. The two mappings use different offsets and values, so a mix-up between
        // them would show.
        for (std::size_t p = 0; p < kPages; p += 3) {
            written_[p * page_ + 1] = 0xA5;
            sealed_[p * page_ + 2] = 0x5A;
        }
        std::memset(anonymous_, 0xC3, size_);
        // Must come after the writes, which need PROT_WRITE. From here on the mapping looks
        // read-only although it holds changed pages.
        ASSERT_EQ(::mprotect(sealed_, size_, PROT_READ), 0);
    }

    void TearDown() override {
        // TearDown also runs when an assertion stopped SetUp half way, so pointers that are still
        // null and a descriptor of -1 are skipped.
        for (unsigned char* m : {readOnly_, written_, sealed_, anonymous_})
            if (m) ::munmap(m, size_);
        if (fd_ >= 0) ::close(fd_);
        std::filesystem::remove(path_);
    }

    // The page term is needed because 7 * 4096 is a multiple of 256, so without it every 4096-byte
    // block would be alike: byte 1 is 7, and byte 4097 is (7 + 13) | 1 = 21. Setting the lowest
    // bit makes every byte nonzero, so a page that came back zeroed is noticed.
    static unsigned char FileByte(std::size_t i) { return static_cast<unsigned char>((i * 7 + i / 4096 * 13) | 1); }

    unsigned char* Map(int prot, int flags, int fd) {
        void* m = ::mmap(nullptr, size_, prot, flags, fd, 0);
        // An ASSERT cannot be used in a function that returns a value, so a failed mapping is
        // reported here and handed on as null.
        EXPECT_NE(m, MAP_FAILED);
        return m == MAP_FAILED ? nullptr : static_cast<unsigned char*>(m);
    }

    std::size_t page_ = 0, size_ = 0;
    std::filesystem::path path_;
    int fd_ = -1;
    unsigned char* readOnly_ = nullptr;
    unsigned char* written_ = nullptr;
    unsigned char* sealed_ = nullptr;
    unsigned char* anonymous_ = nullptr;
};

TEST_F(ResidentPagesRelease, DropsCleanPagesAndKeepsEveryWrittenByte) {
    ASSERT_TRUE(readOnly_ && written_ && sealed_ && anonymous_);
    const std::size_t readBefore = ResidentBytes(readOnly_);
    const std::size_t writtenBefore = ResidentBytes(written_);
    // The whole file must be resident first, or finding 0 bytes afterwards would prove nothing.
    ASSERT_EQ(readBefore, size_);

    const std::size_t released = ReleaseCleanFilePages();
    // At least, not exactly: the call covers the whole process, so clean pages of its libraries
    // count too.
    EXPECT_GE(released, readBefore);
    EXPECT_EQ(ResidentBytes(readOnly_), 0u);
    EXPECT_EQ(ResidentBytes(written_), writtenBefore);

    std::size_t wrong = 0;
    for (std::size_t i = 0; i < size_; ++i) {
        // Repeats the pattern from SetUp. With 4096-byte pages, byte 12289 is offset 1 of page 3,
        // so written_ must hold 0xA5 there and sealed_ the file's own byte.
        const bool touched = (i / page_) % 3 == 0;
        wrong += readOnly_[i] != FileByte(i);
        wrong += written_[i] != (touched && i % page_ == 1 ? 0xA5 : FileByte(i));
        // This check catches a release that goes by permissions alone: dropping these read-only
        // pages would bring back the file's bytes in place of 0x5A.
        wrong += sealed_[i] != (touched && i % page_ == 2 ? 0x5A : FileByte(i));
        wrong += anonymous_[i] != 0xC3;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(ResidentBytes(readOnly_), size_);  // read back in from the page cache
}

TEST_F(ResidentPagesRelease, KeepsRunningLibraryCodeAfterwards) {
    EXPECT_GT(ReleaseCleanFilePages(), 0u);  // at least the C library's code was resident
    char text[64];
    // Formatting runs library code and reads library tables whose pages may just have been
    // dropped; they have to fault back in unnoticed.
    std::snprintf(text, sizeof text, "%.3f|%s", 2.5, "pages");
    EXPECT_STREQ(text, "2.500|pages");
    std::ostringstream out;
    out << 1.25 << ' ' << std::hex << 255;
    EXPECT_EQ(out.str(), "1.25 ff");
    EXPECT_EQ(std::filesystem::path("/a/b.txt").extension(), ".txt");
    // Twice in a row: what the first call dropped came back and goes again.
    EXPECT_GT(ReleaseCleanFilePages(), 0u);
}

#else

// The function must exist and link on other platforms too, where it reports 0 bytes released.
TEST(ResidentPagesRelease, ReleasesNothingOffLinux) { EXPECT_EQ(ReleaseCleanFilePages(), 0u); }

#endif

}  // namespace
}  // namespace engine::platform
