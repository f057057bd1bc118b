// The order in which a save reaches the disk, seen at the system calls: this
// test binary puts its own fsync and rename in front of the C library's, so
// the write's real calls are recorded (and then made as usual).
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "save/SafeFile.h"
#include "save/SaveTestUtil.h"

namespace {
bool recording = false;
std::vector<std::string> calls;

std::string PathOf(int fd) {
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}
}  // namespace

extern "C" int fsync(int fd) {
    if (recording) calls.push_back("fsync " + PathOf(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
    if (recording) calls.push_back("rename " + std::string(from) + " " + to);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace Brindlex::StowVault {
namespace {

TEST(SafeFileOrder, TheNewFileIsOnDiskBeforeItReplacesTheSaveAndTheFolderIsSyncedAfter) {
    testing::TempSaveDir dir;
    const std::string path = dir / "main.stw";
    const std::vector<std::uint8_t> first{1, 2, 3}, second{4, 5, 6, 7};
    (void)WriteFileAtomically(path, first, true);
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    calls.clear();
    recording = true;
    (void)WriteFileAtomically(path, second, true);
    recording = false;
    auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const auto synced = at("fsync " + temp);
    const auto replaced = at("rename " + temp + " " + path);
    const auto folder = at("fsync " + dir.path());
    const auto n = static_cast<std::ptrdiff_t>(calls.size());
    ASSERT_LT(synced, n) << "the temporary file is never synced";
    ASSERT_LT(replaced, n) << "the temporary file never replaces the save";
    ASSERT_LT(folder, n) << "the folder is never synced";
    EXPECT_LT(synced, replaced);
    EXPECT_LT(replaced, folder);
    EXPECT_EQ(ReadWholeFile(path), second);
    EXPECT_EQ(ReadWholeFile(path + ".bak"), first);
}

}  // namespace
}  // namespace Brindlex::StowVault
