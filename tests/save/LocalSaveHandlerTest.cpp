/*
 * Runs a save handler against real files in a temporary folder and checks what is left on disk
 * after saves, pulls, deletes and failures. Tests mostly write known levels, disturb the folder by
 * hand or through the safeFileFault hook, then act through the handler and decode the files
 * directly, so a wrong answer from the handler can't hide a wrong file. The level number tells the
 * copies apart: after saves of 1 and 2, the main file holds 2 and the backup 1. The hook is shared
 * by the whole process, so the fixture clears it after each test. Permission tests run their
 * checks in a forked child when the test is root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "save/LocalSaveHandler.h"
#include "save/SafeFile.h"
#include "save/SaveTestUtil.h"
#include "save/nrbf/Codec.h"

namespace Brindlex::StowVault {
namespace {

class LocalSaveHandlerTest : public testing::CleanStow {
protected:
    // The hook outlives the fixture, and some tests end with it still set. Left in place, it would
    // make the next test's saves fail.
    ~LocalSaveHandlerTest() override { safeFileFault = nullptr; }

    static SaveDictionary Dict(std::int32_t level) {
        SaveDictionary d;
        d.Set("CurrentLevel", Value(level));
        return d;
    }
    // The data a pull delivers, and whether it reported success.
    std::pair<SaveData, bool> PullNow() {
        // The callback writes into these locals by reference, so the pull has to answer before
        // this function returns. The count catches both a missing and a repeated answer.
        SaveData got;
        int answers = 0;
        handler.Pull("main.stw", [&](IStowFileSaveHandler&, SaveData d) {
            ++answers;
            got = std::move(d);
        });
        EXPECT_EQ(answers, 1);
        return {got, handler.LastPullResult().Successfull()};
    }
    // Reads and decodes the file without going through the handler, so no fallback to the backup
    // can mask a bad main file. The key must be present, as the result of Find is dereferenced
    // unchecked.
    std::int32_t LevelOnDisk(const std::string& name) const {
        return nrbf::Decode(ReadWholeFile(dir / name)).Find("CurrentLevel")->AsInt32();
    }
    // Replaces the whole content. The stream is a temporary, so it is closed and its bytes are
    // flushed by the end of the statement.
    void Scribble(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    bool HasNameStartingWith(const std::string& prefix) const {
        for (auto& n : dir.Names())
            if (n.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // Declared before the handler, so it is constructed first and destroyed last.
    testing::TempSaveDir dir;
    // With false the handler writes; a handler built with true reads but leaves the disk alone.
    LocalSaveHandler handler{false};
    engine::LogCapture log;
};

TEST_F(LocalSaveHandlerTest, EveryKeyComesBackWithItsKind) {
    SaveDictionary d;
    d.Set("CurrentLevel", Value(12));
    d.Set("currentLevelsIndex", Value(3));
    // Larger than 4294967295, the most 32 bits can hold, so a value narrowed on the way would come
    // back different.
    d.Set("GoldAmount", Value(std::uint64_t{9000000000ull}));
    d.Set("GemsAmount", Value(std::uint64_t{7}));
    d.Set("currentThemeIndex", Value(2));
    d.Set("isVibroEnabled", Value(false));
    d.Set("StowCommitTimestamp", Value(33.5f));
    handler.SaveBinaryFile(d, "main.stw");
    // A second handler has nothing in memory from the save, so what it returns must come from the
    // file.
    LocalSaveHandler restarted(false);
    SaveData back = restarted.LoadBinaryFile("main.stw");
    ASSERT_TRUE(back);
    d.ForEach([&](const SaveDictionary::Entry& e) {
        const Value* v = back->Find(e.key);
        ASSERT_TRUE(v) << e.key;
        EXPECT_EQ(*v, e.value) << e.key << " as " << KindName(v->kind());
    });
    // The loop only proves that the saved keys came back; equal counts also rule out extra ones.
    EXPECT_EQ(back->Count(), d.Count());
}

TEST_F(LocalSaveHandlerTest, NoFileIsASuccessfulPullWithoutData) {
    auto [data, ok] = PullNow();
    EXPECT_FALSE(data);
    EXPECT_TRUE(ok);
}

TEST_F(LocalSaveHandlerTest, AWriteThatFailsAtAnyStepLeavesAWholeFile) {
    struct Case {
        const char* step;
        std::int32_t levelAfter;  // what main.stw holds afterwards
    };
    // The rename is the dividing line. A failure up to and including it leaves level 1, while a
    // failed folder sync comes after the new file is in place, so level 2 stays even though the
    // save throws.
    const Case cases[] = {
        {"open", 1}, {"write", 1}, {"sync", 1}, {"rename", 1}, {"sync-folder", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Puts level 1 back for every case, with no fault set, so that no case depends on what the
        // one before it left.
        handler.SaveBinaryFile(Dict(1), "main.stw");
        // Holds the loop variable by reference, so it must be cleared before the iteration ends.
        safeFileFault = [&](std::string_view step) { return step == c.step; };
        EXPECT_THROW(handler.SaveBinaryFile(Dict(2), "main.stw"), WriteError);
        safeFileFault = nullptr;
        EXPECT_EQ(LevelOnDisk("main.stw"), c.levelAfter);
        EXPECT_FALSE(HasNameStartingWith("main.stw.tmp"));
        EXPECT_FALSE(HasNameStartingWith("main.stw.bak.tmp"));
    }
}

TEST_F(LocalSaveHandlerTest, ThePreviousFileIsKeptAsBackup) {
    handler.SaveBinaryFile(Dict(1), "main.stw");
    // The first save has no earlier file to keep, so no backup appears until the second.
    EXPECT_FALSE(FileExists(dir / "main.stw.bak"));
    handler.SaveBinaryFile(Dict(2), "main.stw");
    handler.SaveBinaryFile(Dict(3), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 3);
    EXPECT_EQ(LevelOnDisk("main.stw.bak"), 2);
}

TEST_F(LocalSaveHandlerTest, ACorruptFileIsMovedAsideAndTheBackupRestoresThePreviousCommit) {
    handler.SaveBinaryFile(Dict(1), "main.stw");
    handler.SaveBinaryFile(Dict(2), "main.stw");
    Scribble("main.stw", "not a save file");
    auto [data, ok] = PullNow();
    ASSERT_TRUE(data);
    EXPECT_TRUE(ok);
    EXPECT_EQ(data->Find("CurrentLevel")->AsInt32(), 1);
    EXPECT_TRUE(HasNameStartingWith("main.stw.corrupt-"));
    // The pull answers from the backup but doesn't put it back under the main name; that file
    // returns with the next commit.
    EXPECT_FALSE(FileExists(dir / "main.stw"));
    EXPECT_GE(log.CountAt(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("Stow - main.stw is unreadable (the stream does not start with a header record at byte 0"));
    // The next commit writes the file again; the backup stays the good one.
    handler.SaveBinaryFile(*data, "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 1);
}

TEST_F(LocalSaveHandlerTest, WithNoReadableCopyThePullFailsAndNothingIsLost) {
    Scribble("main.stw", "junk");
    Scribble("main.stw.bak", "junk too");
    auto [data, ok] = PullNow();
    EXPECT_FALSE(data);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasNameStartingWith("main.stw.corrupt-"));
    EXPECT_TRUE(log.Contains("Stow - main.stw.bak is unreadable too"));
    handler.SaveBinaryFile(Dict(5), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 5);
    // The pull moved the bad main file away, so this save found no previous file to back up and
    // the old backup bytes stay, unreadable as they are.
    EXPECT_EQ(ReadWholeFile(dir / "main.stw.bak").size(), std::string("junk too").size());
}

TEST_F(LocalSaveHandlerTest, AfterAFailedPullTheUnreadFileIsMovedAsideBeforeTheFirstWrite) {
    handler.SaveBinaryFile(Dict(8), "main.stw");
    handler.SetDebugTempFailToLoad(true);
    auto [data, ok] = PullNow();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(data);
    // The failed pull never saw level 8, so overwriting it would lose progress the player never
    // got back. The commit goes through, but the old file survives under an unread- name.
    handler.Commit(std::make_shared<SaveDictionary>(Dict(1)), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 1);
    bool kept = false;
    for (auto& n : dir.Names())
        if (n.rfind("main.stw.unread-", 0) == 0) kept = LevelOnDisk(n) == 8;
    EXPECT_TRUE(kept);
}

TEST_F(LocalSaveHandlerTest, TheEditableModeReadsButNeverWrites) {
    handler.SaveBinaryFile(Dict(4), "main.stw");
    LocalSaveHandler editable(true);
    SaveData got;
    editable.Pull("main.stw", [&](IStowFileSaveHandler&, SaveData d) { got = d; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Find("CurrentLevel")->AsInt32(), 4);
    editable.Commit(std::make_shared<SaveDictionary>(Dict(9)), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 4);
}

TEST_F(LocalSaveHandlerTest, DeleteAndExistsAnswerThroughTheirCallbacks) {
    LocalSaveHandler prefixed(false, "p_");
    prefixed.SaveBinaryFile(Dict(1), "main.stw");
    // The second save creates a backup, which gives the delete below two files to remove.
    prefixed.SaveBinaryFile(Dict(2), "main.stw");
    EXPECT_TRUE(FileExists(dir / "p_main.stw"));
    std::vector<bool> answers;
    prefixed.Exists("main.stw", [&](bool e) { answers.push_back(e); });
    prefixed.Delete("main.stw", [&](bool d) { answers.push_back(d); });
    prefixed.Delete("main.stw", [&](bool d) { answers.push_back(d); });
    prefixed.Exists("main.stw", [&](bool e) { answers.push_back(e); });
    prefixed.Delete("main.stw", nullptr);
    // In call order: the file exists, the first delete removes it, the second finds nothing, and
    // it no longer exists. The calls with a null callback add no answer and must not crash.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(dir.Names().empty());  // the backup goes too
    prefixed.Exists("main.stw", nullptr);
}

// [SECTION] Disk faults: the save on disk stays as it was, and the run says why
// it cannot write instead of losing the progress silently.

TEST_F(LocalSaveHandlerTest, AFolderInPlaceOfTheFileIsLeftAloneAndNothingIsWritten) {
    std::filesystem::create_directory(dir / "main.stw");
    auto [data, ok] = PullNow();
    EXPECT_FALSE(data);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "main.stw"));
    EXPECT_FALSE(HasNameStartingWith("main.stw.corrupt-"));
    try {
        handler.Commit(std::make_shared<SaveDictionary>(Dict(3)), "main.stw");
        // ADD_FAILURE records the failure without throwing, so the test still goes on to the
        // folder check below.
        ADD_FAILURE() << "a commit over an unread folder must fail";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.reason(), "main.stw can't be read (not a file)");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "main.stw"));
}

TEST_F(LocalSaveHandlerTest, AFolderInPlaceOfTheBackupCostsTheBackupNotTheProgress) {
    std::filesystem::create_directory(dir / "main.stw.bak");
    handler.SaveBinaryFile(Dict(1), "main.stw");
    handler.SaveBinaryFile(Dict(2), "main.stw");
    handler.SaveBinaryFile(Dict(3), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 3);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "main.stw.bak"));
    EXPECT_EQ(log.Count("saved without a backup"), 1u);  // once, not every commit
    EXPECT_FALSE(HasNameStartingWith("main.stw.bak.tmp"));
    // An injected failure of the backup step alone does the same.
    std::filesystem::remove(dir / "main.stw.bak");
    // Unlike the steps that make a save throw, a failed backup lets the save finish.
    safeFileFault = [](std::string_view step) { return step == "backup"; };
    handler.SaveBinaryFile(Dict(4), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 4);
}

TEST_F(LocalSaveHandlerTest, AFullDiskIsAWriteErrorWithItsReasonAndTheOldFileStays) {
    handler.SaveBinaryFile(Dict(1), "main.stw");
    safeFileFault = [](std::string_view step) { return step == "write"; };
    try {
        handler.Commit(std::make_shared<SaveDictionary>(Dict(2)), "main.stw");
        ADD_FAILURE() << "the write must fail";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.reason(), "No space left on device");
    }
    safeFileFault = nullptr;
    EXPECT_EQ(LevelOnDisk("main.stw"), 1);
    handler.Commit(std::make_shared<SaveDictionary>(Dict(2)), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 2);
}

TEST_F(LocalSaveHandlerTest, AValueOfAnotherKindKeepsACopyOfTheFileBeforeTheFirstWriteOnly) {
    handler.SaveBinaryFile(Dict(7), "main.stw");
    // The request is used up by the next save: level 7 is copied before 8 replaces it, and the
    // save of 9 makes no further copy.
    handler.KeepCopyBeforeNextCommit("main.stw", ".kind");
    handler.SaveBinaryFile(Dict(8), "main.stw");
    handler.SaveBinaryFile(Dict(9), "main.stw");
    std::vector<std::string> copies;
    for (auto& n : dir.Names())
        if (n.rfind("main.stw.kind-", 0) == 0) copies.push_back(n);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(LevelOnDisk(copies[0]), 7);
    EXPECT_EQ(LevelOnDisk("main.stw"), 9);
}

TEST_F(LocalSaveHandlerTest,
       TemporaryFilesOfKilledWritesGoAtTheNextPullButNotThoseOfLiveProcesses) {
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    // Reaping the child matters: until then it remains as a zombie and its process id still counts
    // as in use.
    waitpid(dead, nullptr, 0);
    const std::string deadTemp = "main.stw.tmp-" + std::to_string(dead);
    const std::string deadBackupTemp = "main.stw.bak.tmp-" + std::to_string(dead);
    const std::string liveTemp = "main.stw.tmp-1";  // init never goes away
    for (const std::string& n :
         {deadTemp, deadBackupTemp, liveTemp, std::string("main.stw.tmp-notapid")})
        Scribble(n, "half a write");
    handler.SaveBinaryFile(Dict(2), "main.stw");
    auto [data, ok] = PullNow();
    ASSERT_TRUE(data);
    EXPECT_TRUE(ok);
    // Both files named after the dead process are gone. The one of process 1 stays because that
    // process runs, and the last stays because its suffix is no process id.
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"main.stw", "main.stw.tmp-1", "main.stw.tmp-notapid"}));
}

// Runs `check` as an unprivileged user (a forked child that drops to nobody)
// when the test runs as root, since permissions do not stop root, with the
// folder's mode set to `folderMode` (all may write when 0); returns the
// child's exit code, 0 when every check held.
int AsUnprivileged(const std::string& folder, mode_t folderMode,
                   const std::function<int()>& check) {
    const bool root = ::geteuid() == 0;
    ::chmod(folder.c_str(), folderMode ? folderMode : root ? 0777 : 0755);
    if (!root) return check();
    // Empties the stdio buffers first, or the child would inherit pending output and it could be
    // printed twice.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // The group has to go first, since after setuid the process no longer has the right to
        // change it. Code 100 keeps a failed drop apart from the codes of the checks.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(100);
        // _exit ends the child without running the test program's exit handlers. Test failures
        // recorded in the child would not reach the parent, so checks report through their return
        // code.
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 101 means the child was ended by a signal and has no exit code of its own.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(LocalSaveHandlerTest, AFileWithoutReadPermissionIsLeftAsItIsAndNotCalledCorrupt) {
    handler.SaveBinaryFile(Dict(1), "main.stw");
    handler.SaveBinaryFile(Dict(6), "main.stw");
    ::chmod((dir / "main.stw").c_str(), 0200);
    ::chmod((dir / "main.stw.bak").c_str(), 0644);
    // The pull reports failure yet still delivers level 1 from the backup. The commit must then
    // refuse, because it would replace a level 6 that nobody could read. Codes 1 to 4 tell which
    // check failed.
    const int failed = AsUnprivileged(dir.path(), 0, [&] {
        LocalSaveHandler h(false);
        SaveData got;
        h.Pull("main.stw", [&](IStowFileSaveHandler&, SaveData d) { got = std::move(d); });
        if (h.LastPullResult().Successfull()) return 1;
        // Play goes on from the backup, which still reads.
        if (!got || got->Find("CurrentLevel")->AsInt32() != 1) return 2;
        try {
            h.Commit(got, "main.stw");
            return 3;
        } catch (const WriteError& e) {
            if (e.reason() != "main.stw can't be read (Permission denied)") return 4;
        }
        return 0;
    });
    EXPECT_EQ(failed, 0);
    ::chmod((dir / "main.stw").c_str(), 0644);
    EXPECT_EQ(LevelOnDisk("main.stw"), 6);
    EXPECT_EQ(LevelOnDisk("main.stw.bak"), 1);
    EXPECT_FALSE(HasNameStartingWith("main.stw.corrupt-"));
}

TEST_F(LocalSaveHandlerTest, AReadOnlyFolderFailsTheWriteWithItsReasonAndKeepsTheFile) {
    handler.SaveBinaryFile(Dict(5), "main.stw");
    // Mode 0555 lets the folder be listed and the save be read, but no file can be created or
    // renamed in it, so the pull succeeds and only the commit fails.
    const int failed = AsUnprivileged(dir.path(), 0555, [&] {
        LocalSaveHandler h(false);
        SaveData got;
        h.Pull("main.stw", [&](IStowFileSaveHandler&, SaveData d) { got = std::move(d); });
        if (!h.LastPullResult().Successfull() || !got) return 1;
        got->Set("CurrentLevel", Value(6));
        try {
            h.Commit(got, "main.stw");
            return 2;
        } catch (const WriteError& e) {
            if (e.reason() != "Permission denied") return 3;
        }
        return 0;
    });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(LevelOnDisk("main.stw"), 5);
    // The refused write left neither a temporary file nor a backup behind.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"main.stw"}));
}

}  // namespace
}  // namespace Brindlex::StowVault
