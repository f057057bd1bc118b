/*
 * Runs the command line tool inside the test process and checks its exit code, output and error
 * text. Files pass between the tool and the library in both directions: the library encodes what
 * dump prints, and decodes what write produced. Each test works on a path in its own temporary
 * folder, so a file that exists there was made by that test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "StowTool.h"
#include "save/SafeFile.h"
#include "save/SaveTestUtil.h"
#include "save/nrbf/Codec.h"

namespace Brindlex::StowVault {
namespace {

struct Result {
    int code;
    std::string out, err;
};

Result Tool(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = forgefall_stow::Run(args, out, err);
    return {code, out.str(), err.str()};
}

class StowToolTest : public ::testing::Test {
protected:
    testing::TempSaveDir dir;
    // Built from dir, so it has to be declared after it. The path is only named here; no file
    // exists until a test writes one.
    std::string file = dir / "s.stw";
};

TEST_F(StowToolTest, DumpPrintsSortedEscapedLines) {
    SaveDictionary d;
    d.Set("b", Value(-0.0f));
    d.Set("a\tb\\c", Value("line\r\nnext"));
    d.Set("B", Value(0.1f));
    d.Set("n", Value());
    d.Set("t", Value(true));
    d.Set("i64", Value(std::int64_t{-9}));
    d.Set("big", Value(std::uint64_t{18446744073709551615ull}));
    d.Set("f", Value(1e-45f));
    WriteFileAtomically(file, nrbf::Encode(d), false);
    Result r = Tool({"dump", file});
    EXPECT_EQ(r.code, 0);
    // Keys sort by character code, so "B" comes before "a". Tabs, backslashes and line breaks are
    // escaped, which keeps an entry on one line with two real tabs as separators. The sign of -0
    // survives, and a null prints as both kind and value.
    EXPECT_EQ(r.out,
              "B\tSingle\t0.1\n"
              "a\\tb\\\\c\tString\tline\\r\\nnext\n"
              "b\tSingle\t-0\n"
              "big\tUInt64\t18446744073709551615\n"
              "f\tSingle\t1e-45\n"
              "i64\tInt64\t-9\n"
              "n\tnull\tnull\n"
              "t\tBoolean\tTrue\n");
}

TEST_F(StowToolTest, WriteKeepsTheOrderGivenAndDumpReadsItBack) {
    // The key ends at the first '=' and the kind at the first ':' after it, so s gets the text
    // x=y:z. An empty text after "string:" is an empty string, not null.
    Result w = Tool({"write", file, "z=int:-3", "a=ulong:7", "m=bool:False", "f=float:-0", "s=string:x=y:z", "n=null",
                     "e=string:"});
    ASSERT_EQ(w.code, 0) << w.err;
    // Decoded directly because dump sorts its lines and would hide the order in the file.
    SaveDictionary d = nrbf::Decode(ReadWholeFile(file));
    std::vector<std::string> keys;
    d.ForEach([&](const SaveDictionary::Entry& e) { keys.push_back(e.key); });
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "f", "s", "n", "e"}));
    EXPECT_EQ(Tool({"dump", file}).out,
              "a\tUInt64\t7\ne\tString\t\nf\tSingle\t-0\nm\tBoolean\tFalse\nn\tnull\tnull\ns\tString\tx=y:z\nz\tInt32\t-3\n");
}

TEST_F(StowToolTest, BadArgumentsPrintOneLineAndWriteNothing) {
    // 2147483648 is one more than an Int32 holds, and 1e99 is too large for a Single. A key given
    // twice is refused as well, even though both values are valid.
    const std::vector<std::vector<std::string>> cases = {
        {"write", file, "k=int:2147483648"}, {"write", file, "k=int:1.5"},  {"write", file, "k=ulong:-1"},
        {"write", file, "k=bool:yes"},        {"write", file, "k=float:abc"}, {"write", file, "k=float:1e99"},
        {"write", file, "k=double:1"},        {"write", file, "noequals"},    {"write", file, "=int:1"},
        {"write", file, "k=int"},             {"write", file, "k=null:x"},    {"write", file, "k=int:1", "k=int:2"},
        {"dump"},                             {"frobnicate", file},           {},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Result r = Tool(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_FALSE(FileExists(file));
    }
}

TEST_F(StowToolTest, AnUnreadableFileIsOneLineAndExitTwo) {
    // The length is given because the text starts with a zero byte and would otherwise be taken as
    // empty. The temporary stream closes at the end of the statement, so the bytes are on disk
    // before the tool reads them.
    std::ofstream(file, std::ios::binary) << std::string("\0\1\0\0\0", 5);
    for (const std::string& path : {file, dir / "missing.stw"}) {
        Result r = Tool({"dump", path});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_NE(r.err.find(path), std::string::npos);
    }
    // Byte 5 is the end of the five bytes written: the reader ran out of input inside the header
    // record.
    EXPECT_NE(Tool({"dump", file}).err.find("at byte 5 in record SerializedStreamHeader"), std::string::npos);
}

}  // namespace
}  // namespace Brindlex::StowVault
