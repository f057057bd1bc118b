/*
 * Runs a StowFile over scripted handlers and checks what its pulls, loads, saves and commits do to
 * the data and to each handler. A pull gathers the handlers' answers, makes one copy the live
 * dictionary and raises OnPulled; saves then change that dictionary, and a commit stamps it and
 * hands it to the handlers. A pull therefore has to come first. Time comes from the scene's clock,
 * which the tests set by hand, so expected stamps are exact.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "save/StowFile.h"
#include "save/SaveTestUtil.h"

namespace Brindlex::StowVault {
namespace {

using testing::DataWithStamp;
using testing::ScriptedHandler;

// The tests keep their own typed pointers to the handlers, so answers and failures can still be
// scripted after the file has been built over them.
class StowFileTest : public testing::CleanStow {
protected:
    // A file over handlers answering with the given stamps (negative: no data).
    StowFile& Make(const std::vector<float>& stamps) {
        StowFile::Handlers hs;
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            auto h = std::make_shared<ScriptedHandler>();
            // The marker is the handler's index, so loading it after a pull tells whose copy was
            // taken. A negative stamp leaves the answer null, which the handler delivers as no
            // data.
            if (stamps[i] >= 0) h->answer = DataWithStamp(stamps[i], static_cast<std::int32_t>(i));
            handlers.push_back(h);
            hs.push_back(h);
        }
        // Replaces the file of an earlier call, so a reference returned by that call is dangling
        // from here on.
        file = std::make_unique<StowFile>("main.stw", hs);
        file->OnPulled.Subscribe([this] { ++pulledEvents; });
        return *file;
    }

    engine::Scene scene;
    std::vector<std::shared_ptr<ScriptedHandler>> handlers;
    std::unique_ptr<StowFile> file;
    int pulledEvents = 0;
};

TEST_F(StowFileTest, TheNewestCopyIsChosenByItsStamp) {
    struct Case {
        std::vector<float> stamps;
        int chosen;  // handler index
    };
    // Equal stamps go to the earlier handler, as {7, 7} gives 0. Handlers without data are passed
    // over but still count in the index: in {-1, 3, -1, 4} stamp 4 wins at index 3.
    const Case cases[] = {
        {{10, 12}, 1}, {{12, 10}, 0}, {{7, 7}, 0}, {{5, 9, 7}, 1}, {{9, 5, 7}, 0}, {{-1, 3, -1, 4}, 3}, {{-1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stamps));
        // Make appends to this list, so without clearing it the index of the second case would
        // find a handler of the first.
        handlers.clear();
        StowFile& f = Make(c.stamps);
        f.Pull();
        EXPECT_EQ(f.Load<std::int32_t>("marker"), c.chosen);
        EXPECT_EQ(f.PullResults().HandlerThatDataLoadedFrom, handlers[static_cast<std::size_t>(c.chosen)].get());
        EXPECT_FALSE(f.PullResults().IsDataNew);
        EXPECT_TRUE(f.PullResults().IsComplete);
    }
}

TEST_F(StowFileTest, AFirstRunStartsEmptyAndLogsItsResults) {
    engine::LogCapture log;
    StowFile& f = Make({-1});
    f.Pull();
    ASSERT_TRUE(f.Data());
    EXPECT_EQ(f.Data()->Count(), 0u);
    // The event is raised even though no handler had data.
    EXPECT_EQ(pulledEvents, 1);
    EXPECT_EQ(f.PullResults().ToString(), "{IsDataNew = True, IsComplete = True, Data by = null}");
    // The handler itself reports success here, as IsComplete shows; the success in this line is
    // False because no data came with the answer.
    EXPECT_TRUE(log.Contains("Stow - data 1 loaded by ScriptedHandler, success = False"));
    EXPECT_TRUE(log.Contains("Stow - data pulled, data count = 0, Pull Results = {IsDataNew = True, IsComplete = True, Data by = null}"));
}

TEST_F(StowFileTest, DataWithoutAUsableStampGetsZero) {
    engine::LogCapture log;
    StowFile& f = Make({-1});
    handlers[0]->answer = std::make_shared<SaveDictionary>();
    // The stamp is present but of the wrong kind: an Int32 5 is not converted to 5.0, it is
    // replaced by a Single 0. The dictionary still counts as found data, so IsDataNew stays False.
    handlers[0]->answer->Set("StowCommitTimestamp", Value(std::int32_t{5}));
    f.Pull();
    EXPECT_EQ(f.Load<float>("StowCommitTimestamp"), 0.0f);
    EXPECT_TRUE(log.Contains("StowCommitTimestamp of main.stw is Int32, not Single; replaced by 0"));
    EXPECT_TRUE(log.Contains("Stow - data StowCommitTimestamp = 0"));
    EXPECT_EQ(f.PullResults().ToString(), "{IsDataNew = False, IsComplete = True, Data by = ScriptedHandler}");
}

TEST_F(StowFileTest, LoadsCheckPresenceAndKindWithoutChangingData) {
    StowFile& f = Make({1});
    // No data has been pulled yet, so this save is dropped, and the lookup after it must cope with
    // a file that has no dictionary.
    f.Save("gold", std::uint64_t{5});
    EXPECT_FALSE(f.KeyExists("x"));
    f.Pull();
    f.Save("gold", std::uint64_t{5});
    f.Save("name", std::optional<std::string>());
    EXPECT_THROW(f.Load<std::int32_t>("missing"), KeyNotFoundError);
    EXPECT_THROW(f.Load<std::int32_t>("gold"), WrongKindError);
    // A fallback stands in for a missing key and does not hide a value of another kind.
    EXPECT_THROW(f.Load<std::int32_t>("gold", 3), WrongKindError);
    EXPECT_EQ(f.Load<std::int32_t>("missing", 3), 3);
    EXPECT_EQ(f.Load<std::uint64_t>("gold"), 5u);
    // A null string is stored as an entry holding null, so the key is found and the load gives
    // nullopt instead of throwing.
    EXPECT_EQ(f.Load<std::optional<std::string>>("name"), std::nullopt);
    EXPECT_TRUE(f.Load<Value>("name").IsNull());
    // Stamp, marker, gold and name make four: neither the failed loads nor the fallback for
    // "missing" added an entry.
    EXPECT_EQ(f.Data()->Count(), 4u);
}

TEST_F(StowFileTest, ASaveBeforeTheFirstPullIsIgnoredWithAnErrorLine) {
    engine::LogCapture log;
    StowFile& f = Make({1});
    f.Save("CurrentLevel", 3);
    // With nothing pulled there is nothing to write, and the commit adds no second error line.
    f.Commit();
    EXPECT_EQ(handlers[0]->commits, 0);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("Save of CurrentLevel to main.stw before its first pull"));
}

TEST_F(StowFileTest, CommitsAddTheRunningTimeToTheStamp) {
    StowFile& f = Make({-1});
    f.Pull();
    scene.clock().realtime = 2.5;
    f.Commit();
    EXPECT_EQ(handlers[0]->lastCommitted.Find("StowCommitTimestamp")->AsSingle(), 2.5f);
    // The second commit adds 4.0 - 2.5 = 1.5 to the stamp of 2.5, giving 4.0. Adding the whole
    // running time again would give 6.5.
    scene.clock().realtime = 4.0;
    f.Commit();
    EXPECT_EQ(f.Load<float>("StowCommitTimestamp"), 4.0f);
    EXPECT_EQ(handlers[0]->commits, 2);
}

// A save from earlier runs, pulled late in this one: each commit adds only the
// time since the previous commit of this run to the stamp it finds.
TEST_F(StowFileTest, CommitsContinueAPulledStampByTheTimeBetweenCommits) {
    scene.clock().realtime = 10.0;
    StowFile& f = Make({100});
    f.Pull();
    // The pull at 10.0 does not start the count: this commit adds 12, not the 2 seconds since the
    // pull.
    scene.clock().realtime = 12.0;
    f.Commit();
    EXPECT_EQ(f.Load<float>("StowCommitTimestamp"), 112.0f)
        << "the first commit adds the whole run so far";
    // Three seconds have passed since the commit at 12.0, so 112 becomes 115.
    scene.clock().realtime = 15.0;
    f.Commit();
    EXPECT_EQ(f.Load<float>("StowCommitTimestamp"), 115.0f);
    f.Save("StowCommitTimestamp", 200.0f);  // what the data holds now counts, not the pulled copy
    scene.clock().realtime = 16.0;
    f.Commit();
    EXPECT_EQ(handlers[0]->lastCommitted.Find("StowCommitTimestamp")->AsSingle(), 201.0f);
}

TEST_F(StowFileTest, EveryHandlerIsTriedWhenOneCannotWrite) {
    StowFile& f = Make({-1, -1});
    f.Pull();
    handlers[0]->failCommit = true;
    // The error reaches the caller after the remaining handlers have had their turn, so one full
    // disk does not cost the other copy.
    EXPECT_THROW(f.Commit(), WriteError);
    EXPECT_EQ(handlers[1]->commits, 1);
}

TEST_F(StowFileTest, ARepeatedPullAsksTheFailedHandlersOnceAndLetsTheCallerChoose) {
    StowFile& f = Make({3, -1, -1});
    handlers[1]->succeed = false;
    handlers[2]->succeed = false;
    f.Pull();
    EXPECT_FALSE(f.PullResults().IsComplete);
    // Holds the same shared dictionary as the file, so the later comparison is by identity and
    // shows that the repeated pull left the live data in place.
    const SaveData live = f.Data();

    handlers[1]->succeed = true;
    handlers[2]->succeed = true;
    handlers[2]->answer = DataWithStamp(8, 2);
    int callbacks = 0;
    bool found = false;
    f.RepeatPull([&](StowFile&, bool got) {
        ++callbacks;
        found = got;
    });
    // Two handlers were asked again, yet the callback runs once, after both have answered.
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(handlers[0]->pulls, 1);
    EXPECT_EQ(handlers[1]->pulls, 2);
    EXPECT_TRUE(f.PullResults().IsComplete);
    EXPECT_EQ(f.Data(), live);

    // Accepting swaps the new copy in as live data and raises OnPulled a second time.
    f.ResolveRepetedPullByAcceptingNew();
    EXPECT_EQ(f.Load<std::int32_t>("marker"), 2);
    EXPECT_EQ(pulledEvents, 2);

    f.RepeatPull([&](StowFile&, bool) { ++callbacks; });  // complete now: nothing
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(handlers[1]->pulls, 2);
}

TEST_F(StowFileTest, KeepingTheCurrentDataNeverEmptiesTheLiveDictionary) {
    StowFile& f = Make({3});
    // The handler reports failure but still delivers its data, so the file has a live dictionary
    // and an incomplete pull that can be repeated.
    handlers[0]->succeed = false;
    f.Pull();
    // The handler delivers the very dictionary that is already live.
    handlers[0]->answer = f.Data();
    f.RepeatPull([](StowFile&, bool) {});
    ASSERT_EQ(f.RepeatedPullData(), f.Data());
    // Both pointers name one dictionary here. Dropping the repeated copy must release the pointer
    // and not clear the contents, or the marker would be lost from the live data too.
    f.ResolveRepetedPullByKeepingCurrent();
    EXPECT_EQ(f.RepeatedPullData(), nullptr);
    EXPECT_EQ(f.Load<std::int32_t>("marker"), 0);
    EXPECT_EQ(pulledEvents, 1);
}

TEST_F(StowFileTest, APullWaitsForEveryHandlerToAnswer) {
    StowFile& f = Make({1, 2});
    handlers[1]->answerLater = true;
    f.Pull();
    // The first answer alone must not become live data: the late handler holds stamp 2, which
    // beats stamp 1.
    EXPECT_FALSE(f.Data());
    EXPECT_EQ(pulledEvents, 0);
    handlers[1]->AnswerNow();
    EXPECT_EQ(pulledEvents, 1);
    EXPECT_EQ(f.Load<std::int32_t>("marker"), 1);
}

}  // namespace
}  // namespace Brindlex::StowVault
