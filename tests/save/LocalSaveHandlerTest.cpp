/*
 * Exercises the save handler against real files in a temporary directory, looking both at what a
 * pull delivers and at which files are left. Saving rotates main.stw into main.stw.bak, and a pull
 * falls back to that backup when the main file cannot be decoded. Files that could not be used are
 * renamed and not overwritten, so the tests search for them by name prefix. The safeFileFault hook
 * makes a chosen write step fail, and the tests read levels straight from disk to see which
 * version survived.
 */
#include <gtest/gtest.h>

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
    // Clears the hook even if a test leaves early, as its lambda refers to locals of the test
    // body.
    ~LocalSaveHandlerTest() override { safeFileFault = nullptr; }

    static SaveDictionary Dict(std::int32_t level) {
        SaveDictionary d;
        d.Set("CurrentLevel", Value(level));
        return d;
    }
    // The data a pull delivers, and whether it reported success.
    std::pair<SaveData, bool> PullNow() {
        SaveData got;
        // Counts the callbacks: a pull has to answer exactly once and before Pull returns, since
        // the lambda writes to locals of this function.
        int answers = 0;
        handler.Pull("main.stw", [&](IStowFileSaveHandler&, SaveData d) {
            ++answers;
            got = std::move(d);
        });
        EXPECT_EQ(answers, 1);
        return {got, handler.LastPullResult().Successfull()};
    }
    // Decodes the file without going through the handler, so the answer shows the disk and not
    // anything held in memory. An unreadable file ends in a DecodeError.
    std::int32_t LevelOnDisk(const std::string& name) const {
        return nrbf::Decode(ReadWholeFile(dir / name)).Find("CurrentLevel")->AsInt32();
    }
    void Scribble(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // Files moved aside and temporary files get a varying ending, so only the start of the name
    // can be compared.
    bool HasNameStartingWith(const std::string& prefix) const {
        for (auto& n : dir.Names())
            if (n.rfind(prefix, 0) == 0) return true;
        return false;
    }

    testing::TempSaveDir dir;
    // Declared after the directory, so it is created once the directory exists and destroyed
    // before it goes. False selects the mode that writes.
    LocalSaveHandler handler{false};
    engine::LogCapture log;
};

TEST_F(LocalSaveHandlerTest, EveryKeyComesBackWithItsKind) {
    SaveDictionary d;
    d.Set("CurrentLevel", Value(12));
    d.Set("currentLevelsIndex", Value(3));
    d.Set("GoldAmount", Value(std::uint64_t{9000000000ull}));
    d.Set("GemsAmount", Value(std::uint64_t{7}));
    d.Set("currentThemeIndex", Value(2));
    d.Set("isVibroEnabled", Value(false));
    d.Set("StowCommitTimestamp", Value(33.5f));
    handler.SaveBinaryFile(d, "main.stw");
    // A second handler has no state from the save, so what it returns must come from the file.
    LocalSaveHandler restarted(false);
    SaveData back = restarted.LoadBinaryFile("main.stw");
    ASSERT_TRUE(back);
    d.ForEach([&](const SaveDictionary::Entry& e) {
        const Value* v = back->Find(e.key);
        ASSERT_TRUE(v) << e.key;
        EXPECT_EQ(*v, e.value) << e.key << " as " << KindName(v->kind());
    });
    // The loop finds every saved key; equal counts then rule out extra ones.
    EXPECT_EQ(back->Count(), d.Count());
}

TEST_F(LocalSaveHandlerTest, NoFileIsASuccessfulPullWithoutData) {
    auto [data, ok] = PullNow();
    EXPECT_FALSE(data);
    // Success without data is how a first start is told apart from a failed pull.
    EXPECT_TRUE(ok);
}

TEST_F(LocalSaveHandlerTest, AWriteThatFailsAtAnyStepLeavesAWholeFile) {
    struct Case {
        const char* step;
        std::int32_t levelAfter;  // what main.stw holds afterwards
    };
    // Syncing the folder comes after the rename, so that failure is reported although the new file
    // with level 2 is already in place. Failures at the earlier steps leave level 1.
    const Case cases[] = {{"open", 1}, {"write", 1}, {"sync", 1}, {"backup", 1}, {"rename", 1}, {"sync-folder", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Runs with no fault set, so each case starts from level 1 on disk whatever the case
        // before did.
        handler.SaveBinaryFile(Dict(1), "main.stw");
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
    EXPECT_FALSE(FileExists(dir / "main.stw.bak"));
    handler.SaveBinaryFile(Dict(2), "main.stw");
    handler.SaveBinaryFile(Dict(3), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 3);
    // Only one older version is kept: the third save replaced the backup of level 1 with level 2.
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
    // The pull restores data from the backup but does not write main.stw again; that waits for the
    // next save.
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
    // The corrupt main file was already moved aside, so this save had nothing to rotate and the
    // old backup stays untouched.
    EXPECT_EQ(ReadWholeFile(dir / "main.stw.bak").size(), std::string("junk too").size());
}

TEST_F(LocalSaveHandlerTest, AfterAFailedPullTheUnreadFileIsMovedAsideBeforeTheFirstWrite) {
    handler.SaveBinaryFile(Dict(8), "main.stw");
    // Makes the pull fail although the file is good, so level 8 is data the game never saw and the
    // commit must not destroy it.
    handler.SetDebugTempFailToLoad(true);
    auto [data, ok] = PullNow();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(data);
    handler.Commit(std::make_shared<SaveDictionary>(Dict(1)), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 1);
    bool kept = false;
    // Finding the renamed file is not enough; it must still decode to level 8.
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
    // The commit raises no error in this mode; it simply leaves level 4 on disk.
    editable.Commit(std::make_shared<SaveDictionary>(Dict(9)), "main.stw");
    EXPECT_EQ(LevelOnDisk("main.stw"), 4);
}

TEST_F(LocalSaveHandlerTest, DeleteAndExistsAnswerThroughTheirCallbacks) {
    LocalSaveHandler prefixed(false, "p_");
    prefixed.SaveBinaryFile(Dict(1), "main.stw");
    // The second save creates a backup, so the check for an empty directory covers its deletion as
    // well.
    prefixed.SaveBinaryFile(Dict(2), "main.stw");
    EXPECT_TRUE(FileExists(dir / "p_main.stw"));
    std::vector<bool> answers;
    prefixed.Exists("main.stw", [&](bool e) { answers.push_back(e); });
    prefixed.Delete("main.stw", [&](bool d) { answers.push_back(d); });
    prefixed.Delete("main.stw", [&](bool d) { answers.push_back(d); });
    prefixed.Exists("main.stw", [&](bool e) { answers.push_back(e); });
    prefixed.Delete("main.stw", nullptr);
    // In call order: the file exists, the first deletion succeeds, the second finds nothing, and
    // the file is gone.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(dir.Names().empty());  // the backup goes too
    // Both Delete and Exists accept a null callback.
    prefixed.Exists("main.stw", nullptr);
}

}  // namespace
}  // namespace Brindlex::StowVault
