/*
 * Checks the static Stow facade over two registered files: when requested commits are written, how
 * a file is addressed, and how subscribers of the pulled event are run. A save changes its file at
 * once and, with auto commit on, notes a request that a later Update turns into a commit of both
 * files. Nothing here advances by itself, so a test sets the frame number and calls Update to play
 * one frame. The facade's state is shared by the whole process, which is why the fixture builds on
 * the one that resets it around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "save/SaveTestUtil.h"
#include "save/Stow.h"

namespace Brindlex::StowVault {
namespace {

using testing::ScriptedHandler;

// Two registered files over scripted handlers, default file 1, pulled.
class StowTest : public testing::CleanStow {
protected:
    StowTest() {
        for (int i = 0; i < 2; ++i) {
            handlers.push_back(std::make_shared<ScriptedHandler>());
            files.push_back(std::make_shared<StowFile>("file" + std::to_string(i), StowFile::Handlers{handlers.back()}));
        }
        // The default is given as a number counted from 1, while Pull and the other calls take
        // indices from 0: number 1 is files[0].
        Stow::Initialize(1, files);
        // Saves before a file's first pull are ignored, so both files are pulled before a test
        // body starts.
        Stow::Pull(0);
        Stow::Pull(1);
    }
    void AtFrame(int frame) { scene.clock().frameCount = frame; }
    // Counts the successful commits of file 0, the default; a commit that throws is not counted.
    int Writes() const { return handlers[0]->commits; }

    engine::Scene scene;
    std::vector<std::shared_ptr<ScriptedHandler>> handlers;
    std::vector<std::shared_ptr<StowFile>> files;
};

TEST_F(StowTest, ABurstOfSavesIsWrittenOnceInALaterFrame) {
    AtFrame(10);
    for (int i = 0; i < 6; ++i) Stow::Save("k" + std::to_string(i), i);
    Stow::Update();
    EXPECT_EQ(Writes(), 0);  // same frame as the request
    AtFrame(11);
    Stow::Update();
    // The first Update of frame 11 wrote the data and cleared the request, so this one and the one
    // in frame 12 find nothing to do.
    Stow::Update();
    AtFrame(12);
    Stow::Update();
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(handlers[0]->lastCommitted.Count(), 7u);  // six keys and the stamp
    EXPECT_EQ(handlers[1]->commits, 1);                 // every file is committed
}

TEST_F(StowTest, ASaveInEveryFrameDefersTheCommitUntilAQuietFrame) {
    for (int frame = 10; frame < 15; ++frame) {
        AtFrame(frame);
        // Each save moves the request to the current frame, and Update does not commit a request
        // made in its own frame, so the write is put off again and again.
        Stow::Save("CurrentLevel", frame);
        Stow::Update();
    }
    EXPECT_EQ(Writes(), 0);
    // Frame 15 has no save, so the request of frame 14 is now old enough and the last value, 14,
    // is written.
    AtFrame(15);
    Stow::Update();
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(handlers[0]->lastCommitted.Find("CurrentLevel")->AsInt32(), 14);
}

TEST_F(StowTest, RequestsOfTheFirstFramesStayPendingUntilFrameFive) {
    AtFrame(2);
    Stow::Save("CurrentLevel", 4);
    // In frames 3 and 4 the request of frame 2 is already from an earlier frame; it waits because
    // commits are held back until frame 5, and it must not be dropped meanwhile.
    for (int frame = 3; frame < 5; ++frame) {
        AtFrame(frame);
        Stow::Update();
    }
    EXPECT_EQ(Writes(), 0);
    EXPECT_TRUE(Stow::IsCommitPending());
    AtFrame(5);
    Stow::Update();
    EXPECT_EQ(Writes(), 1);
    EXPECT_FALSE(Stow::IsCommitPending());
}

TEST_F(StowTest, RemovalsAndSavesWithoutAutoCommitRequestNothing) {
    AtFrame(10);
    Stow::Save("a", true);
    AtFrame(11);
    Stow::Update();
    ASSERT_EQ(Writes(), 1);
    // Frame 11 has just been committed, so nothing is pending. Had this removal or the save below
    // made a request, the Update in frame 12 would raise the count to 2.
    Stow::RemoveKey("a");
    Stow::SetAutoCommit(false);
    Stow::Save("b", true);
    AtFrame(12);
    Stow::Update();
    EXPECT_EQ(Writes(), 1);
    EXPECT_FALSE(Stow::KeyExists("a"));
    EXPECT_TRUE(Stow::KeyExists("b"));
}

TEST_F(StowTest, AFailingCommitIsLoggedOncePerStreakAndRetriedEveryFrame) {
    engine::LogCapture log;
    handlers[0]->failCommit = true;
    AtFrame(10);
    Stow::Save("a", 1);
    // Frames 11, 12 and 13 each retry, which gives file 1 three commits while file 0 fails three
    // times with a single log line.
    for (int frame = 11; frame < 14; ++frame) {
        AtFrame(frame);
        Stow::Update();
    }
    EXPECT_EQ(log.Count("Stow - Commit of file0 failed"), 1u);
    EXPECT_EQ(handlers[1]->commits, 3);  // the other file is tried every time
    // The request outlives the failure, so the Update in frame 14 writes the data without another
    // save.
    EXPECT_TRUE(Stow::IsCommitPending());
    handlers[0]->failCommit = false;
    AtFrame(14);
    Stow::Update();
    EXPECT_EQ(Writes(), 1);
    EXPECT_FALSE(Stow::IsCommitPending());
}

TEST_F(StowTest, FileIndicesAreCheckedAndMinusOneIsTheDefault) {
    Stow::Save("k", 7, 1);
    EXPECT_EQ(Stow::Load<std::int32_t>("k", FileIndex(1)), 7);
    EXPECT_FALSE(Stow::KeyExists("k"));
    Stow::Save("d", 1);
    // Index 0 and index -1 lead to the same file, since the default is number 1.
    EXPECT_EQ(Stow::Load<std::int32_t>("d", 0, 0), Stow::Load<std::int32_t>("d", 0, -1));
    // With two files the indices 0 and 1 are valid and -1 means the default, so 2 and -2 are the
    // nearest bad values on either side.
    for (int bad : {2, -2, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Stow::Save("x", 1, bad), FileIndexOutOfRangeError);
        EXPECT_THROW(Stow::Load<std::int32_t>("x", FileIndex(bad)), FileIndexOutOfRangeError);
        EXPECT_THROW(Stow::KeyExists("x", bad), FileIndexOutOfRangeError);
        EXPECT_THROW(Stow::Pull(bad), FileIndexOutOfRangeError);
    }
    // The rejected saves must not have landed in some other file, such as the default one.
    EXPECT_FALSE(Stow::KeyExists("x", 0) || Stow::KeyExists("x", 1));
}

TEST_F(StowTest, TypedLoadsNameTheirKind) {
    Stow::Save("GoldAmount", std::uint64_t{10});
    // The stamp is an ordinary entry of the data and can be saved and loaded like any other key.
    Stow::Save("StowCommitTimestamp", 2.5f);
    EXPECT_EQ(Stow::Load<std::uint64_t>("GoldAmount", 0), 10u);
    EXPECT_EQ(Stow::Load<float>("StowCommitTimestamp", 0), 2.5f);
    EXPECT_THROW(Stow::Load<std::int32_t>("GoldAmount", 0), WrongKindError);
    EXPECT_THROW(Stow::Load<std::uint64_t>("GemsAmount"), KeyNotFoundError);
}

TEST_F(StowTest, TheDefaultNumberMovesThePulledEvent) {
    engine::LogCapture log;
    int raised = 0;
    // Subscribed after the fixture's pulls, so the count starts from zero here.
    Stow::OnDefaultSavePulled.Subscribe([&] { ++raised; });
    // A number below 1 is logged and ignored, while one beyond the last file throws; both leave
    // the default at 1.
    Stow::SetDefaultSaveNumber(0);
    EXPECT_TRUE(log.Contains("DefaultSaveNumber cant be lesser that 1"));
    EXPECT_EQ(Stow::DefaultSaveNumber(), 1);
    EXPECT_THROW(Stow::SetDefaultSaveNumber(3), FileIndexOutOfRangeError);
    EXPECT_EQ(Stow::DefaultSaveNumber(), 1);
    Stow::Pull(0);
    EXPECT_EQ(raised, 1);
    Stow::SetDefaultSaveNumber(2);
    // The default is now files[1], so a pull of file 0 no longer raises the event.
    Stow::Pull(0);
    EXPECT_EQ(raised, 1);
    Stow::Pull(1);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(&Stow::DefaultStowFile(), files[1].get());
}

TEST_F(StowTest, AThrowingSubscriberIsLoggedAndTheOthersStillRun) {
    engine::LogCapture log;
    std::vector<int> order;
    Stow::OnDefaultSavePulled.Subscribe([&] { order.push_back(1); });
    Stow::OnDefaultSavePulled.Subscribe([&] {
        order.push_back(2);
        throw std::runtime_error("bad handler");
    });
    // Subscribed behind the throwing handler: its 3 in the list shows that the exception was
    // caught per subscriber and did not end the round.
    Stow::OnDefaultSavePulled.Subscribe([&] { order.push_back(3); });
    Stow::Pull();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(log.Contains("bad handler"));
}

// A handler subscribed last runs behind every plain one, even those that came later.
struct Starter : engine::Component {
    ENGINE_COMPONENT(Starter)
public:
    // Borrowed from the test, which must set it before the event is raised, because Start_ uses it
    // unchecked.
    std::vector<int>* order = nullptr;
    void Start_() { order->push_back(0); }
};

TEST_F(StowTest, ALastHandlerRunsBehindLaterSubscribersAndLeavesByIdentity) {
    auto& starter = scene.CreateGameObject("Starter").AddComponent<Starter>();
    std::vector<int> order;
    starter.order = &order;
    Stow::OnDefaultSavePulled.Subscribe([&] { order.push_back(1); });
    // Subscribed between the two plain handlers, yet its 0 comes after their 1 and 2.
    Stow::OnDefaultSavePulled.SubscribeLast(&starter, &Starter::Start_);
    Stow::OnDefaultSavePulled.Subscribe([&] { order.push_back(2); });
    EXPECT_EQ(Stow::OnDefaultSavePulled.SubscriberCount(), 3u);
    Stow::Pull();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));

    // The pair of object and method identifies the subscription, so no token has to be kept from
    // SubscribeLast.
    Stow::OnDefaultSavePulled.Unsubscribe(&starter, &Starter::Start_);
    order.clear();
    Stow::Pull();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(StowTest, LogLinesFollowTheLoggingSwitch) {
    engine::LogCapture log;
    AtFrame(7);
    Stow::Save("a", 1);
    AtFrame(8);
    Stow::Update();
    EXPECT_TRUE(log.Contains("Stow - CommitMarkDirty"));
    EXPECT_TRUE(log.Contains("Stow - Commiting at frame 8"));
    EXPECT_TRUE(log.Contains("Stow - Commit, Timestamp = "));
    // Drops the lines logged so far, so that the check for an empty log covers just the save and
    // commit made with logging off.
    log.Clear();
    Stow::SetLogging(false);
    Stow::Save("a", 2);
    AtFrame(9);
    Stow::Update();
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace Brindlex::StowVault
