// Our save files against the platform's serializer, both ways: files we write
// are read by it with the right keys, kinds and values and serialized again by
// it to the very same bytes; files it writes are read by us correctly, and the
// canonical ones encode back to its bytes.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "save/SafeFile.h"
#include "save/nrbf/Codec.h"

namespace Brindlex::StowVault {
namespace {

namespace fs = std::filesystem;

// A folder for this test process.
class Workspace {
public:
    // mkdtemp overwrites the six X's in the buffer it is given, so the pattern has to be a
    // writable string and not a literal.
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "stow-interop-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~Workspace() {
        // With an error code remove_all reports failure instead of throwing, which matters inside
        // a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& n) const { return path_ + "/" + n; }

private:
    std::string path_;
};

// The code stays -1 when the peer could not be started or did not exit normally, so a caller that
// expects 0 stops there.
struct PeerRun {
    int code = -1;
    std::string out;
};

// Runs the peer; fails the test when it cannot be run.
PeerRun Peer(const std::string& args) {
    PeerRun r;
    const std::string problem = STOW_PEER_PROBLEM;
    if (!problem.empty()) {
        ADD_FAILURE() << problem;
        return r;
    }
    // Error output is merged into the normal output. It appears in the failure message, and any
    // stray line also breaks the exact comparison of the result. Callers quote the paths inside
    // args themselves.
    std::string cmd = std::string("'") + STOW_MONO + "' '" + STOW_PEER + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << cmd;
        return r;
    }
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The output is read to its end first, since closing the pipe earlier could cut the peer off
    // while it is still writing. pclose then waits for it and returns a wait status, not the plain
    // exit code.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Keeps each entry on one line with tabs as separators. The backslash is escaped as well,
// otherwise a real tab and the two characters \t would look the same.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Pads with zeros to a fixed width, so the float 1e-45, whose bits are 1, becomes 0x00000001.
std::string Hex(std::uint64_t v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%0*llx", digits, static_cast<unsigned long long>(v));
    return buf;
}

// A value in the peer's exact form: floats by their bits, chars by code unit.
std::string Exact(const Value& v) {
    // Printing the bits keeps apart values that compare equal, such as 0 and -0, and lets NaN be
    // compared at all.
    switch (v.kind()) {
        case ValueKind::Single: return Hex(v.bits(), 8);
        case ValueKind::Double: return Hex(v.bits(), 16);
        case ValueKind::Char: {
            // The text holds one character as one to three bytes of UTF-8, decoded here to its
            // number. The bytes D0 BA give (0x10 << 6) | 0x3A = 0x43A, printed as U+043A.
            const auto* s = reinterpret_cast<const unsigned char*>(v.text().data());
            std::uint32_t cp = v.text().size() == 1   ? s[0]
                               : v.text().size() == 2 ? ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu)
                                                      : ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", cp);
            return buf;
        }
        case ValueKind::String: return Escape(v.text());
        default: return ValueText(v);
    }
}

std::string Lines(const SaveDictionary& d) {
    auto entries = d.Entries();
    // Sorting by the bytes of the key makes the text independent of the order of insertion. The
    // peer's listing has to use the same order, because the two are compared as whole strings.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    std::string out;
    for (const auto& e : entries)
        out += Escape(e.key) + "\t" + std::string(KindName(e.value.kind())) + "\t" + Exact(e.value) + "\n";
    return out;
}

// A file that cannot be opened yields an empty string, so callers have to check for that where it
// matters.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Ours {
    const char* name;
    SaveDictionary data;
};

std::vector<Ours> OurFiles() {
    std::vector<Ours> out;
    {
        SaveDictionary d;
        d.Set("CurrentLevel", Value(1));
        d.Set("currentLevelsIndex", Value(0));
        d.Set("GoldAmount", Value(std::uint64_t{0}));
        d.Set("GemsAmount", Value(std::uint64_t{0}));
        d.Set("currentThemeIndex", Value(0));
        d.Set("isVibroEnabled", Value(true));
        d.Set("StowCommitTimestamp", Value(61.25f));
        out.push_back({"default", d});
    }
    {
        SaveDictionary d;
        d.Set("true", Value(true));
        d.Set("false", Value(false));
        // Written as a subtraction because 2147483648 does not fit in an int before the minus sign
        // is applied.
        d.Set("intMin", Value(std::int32_t{-2147483647 - 1}));
        d.Set("ulongMax", Value(std::uint64_t{18446744073709551615ull}));
        d.Set("negZero", Value(-0.0f));
        // Built from its bits so that the exact NaN pattern is known and can be compared after the
        // round trip.
        d.Set("nan", Value(std::bit_cast<float>(0x7fc00000u)));
        d.Set("tiny", Value(1e-45f));
        d.Set("string", Value("plain"));
        // Null and the empty string are separate values and must stay so; the empty string also
        // serves as a key and recurs in several entries.
        d.Set("null", Value());
        d.Set("emptyString", Value(""));
        d.Set("", Value("empty key"));
        d.Set("emptyAgain", Value(""));
        d.Set("last", Value(""));
        out.push_back({"kinds", d});
    }
    {
        SaveDictionary d;
        // The keys take two, three and four bytes per character in UTF-8, and the last entry holds
        // the characters that Escape rewrites.
        d.Set("ключ", Value("значение"));
        d.Set("鍵", Value(1));
        d.Set("🔑", Value("😀"));
        d.Set("tab\tnew\nline\\", Value("cr\r"));
        out.push_back({"unicode", d});
    }
    {
        SaveDictionary d;
        for (int i = 0; i < 200; ++i) {
            std::string k = "entry" + std::to_string(i);
            // Cycles through four kinds. The shift by 40 puts each of its values beyond 32 bits,
            // and most thirds have no exact float form.
            if (i % 4 == 0) d.Set(k, Value(i));
            else if (i % 4 == 1) d.Set(k, Value(std::uint64_t(i) << 40));
            else if (i % 4 == 2) d.Set(k, Value(static_cast<float>(i) / 3));
            else d.Set(k, Value("s" + std::to_string(i)));
        }
        out.push_back({"many", d});
    }
    out.push_back({"empty", SaveDictionary{}});
    {
        SaveDictionary d;
        for (const char* k : {"a", "b", "c", "d", "e"}) d.Set(k, Value(1));
        // Reaches its contents through edits: what remains is a = 2, c = 1, e = 1 and f = false.
        d.Remove("b");
        d.Remove("d");
        d.Set("f", Value(false));
        d.Set("a", Value(2));
        out.push_back({"edited", d});
    }
    {
        // Empty after a removal, in contrast to the set above that never held an entry.
        SaveDictionary d;
        d.Set("gone", Value(1));
        d.Remove("gone");
        out.push_back({"emptied", d});
    }
    return out;
}

TEST(Interop, FilesWeWriteAreReadAndReserializedIdenticallyByThePlatform) {
    Workspace ws;
    for (const Ours& f : OurFiles()) {
        SCOPED_TRACE(f.name);
        const std::string path = ws / (std::string(f.name) + ".stw");
        WriteFileAtomically(path, nrbf::Encode(f.data), false);
        PeerRun r = Peer("check '" + path + "'");
        ASSERT_EQ(r.code, 0) << r.out;
        // One comparison covers the keys, kinds and values the peer read, as well as its verdict
        // on writing the same bytes again.
        EXPECT_EQ(r.out, Lines(f.data) + "roundtrip\tsame\n");
    }
}

TEST(Interop, FilesThePlatformWritesAreReadCorrectly) {
    Workspace ws;
    // The peer leaves two files per name in the folder: the save itself as .bin and its expected
    // listing, in the form Lines produces, as .txt.
    PeerRun r = Peer("fixtures '" + (ws / "fx") + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    struct Fixture {
        const char* name;
        bool canonical;  // written as we write: our encoding gives the same bytes
    };
    const Fixture fixtures[] = {{"default", true}, {"allkinds", true}, {"unicode", true},  {"many", true},
                                {"empty", true},   {"emptied", true},  {"strings", true},  {"removed", true}, {"emptyshared", true},
                                {"shared", false}, {"ordinal", false}};
    for (const Fixture& fx : fixtures) {
        SCOPED_TRACE(fx.name);
        const std::string bin = Slurp(ws / ("fx/" + std::string(fx.name) + ".bin"));
        ASSERT_FALSE(bin.empty());
        std::vector<std::uint8_t> bytes(bin.begin(), bin.end());
        SaveDictionary d;
        try {
            // Decode reports bad input by throwing; the catch turns that into a failure that
            // carries the fixture's name from the trace.
            d = nrbf::Decode(bytes);
        } catch (const nrbf::DecodeError& e) {
            FAIL() << e.what();
        }
        EXPECT_EQ(Lines(d), Slurp(ws / ("fx/" + std::string(fx.name) + ".txt")));
        // The other fixtures have to decode to the right contents, but their bytes are not
        // compared.
        if (fx.canonical) {
            EXPECT_TRUE(nrbf::Encode(d) == bytes);
        }
    }
}

}  // namespace
}  // namespace Brindlex::StowVault
