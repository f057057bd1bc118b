/*
 * Plays sequences of tweens in a scene stepped by 0.1 s frames and checks positions, scales and
 * the callbacks that ran. A sequence lays its tweens, intervals and callbacks on one timeline;
 * Frames advances it, and the expected values follow from linear moves. Many callbacks append a
 * name to the fixture's events, so their order and number can be compared together. That list
 * lasts for the whole test, so looping tests that use it clear it for each case.
 */
#include <cmath>

#include "TweenFixture.h"
#include "engine/core/Log.h"

namespace engine::testing {
namespace {

class SequenceTest : public TweenTest {
protected:
    float X(GameObject& go) { return go.transform().position().x; }
    float Y(GameObject& go) { return go.transform().position().y; }
    // The text is copied into the callback, which may run many frames after this call returns.
    std::function<void()> Note(std::string what) {
        return [this, what] { events.push_back(what); };
    }
    // Gives no start value: the move reads it from the object when its turn comes. With a linear
    // ease, 0 to 10 in 1 s is at 5 after five frames.
    Tween LinearX(GameObject& go, float to, float seconds) {
        return Tween::MoveX(go.transform(), to, seconds).SetEase(Ease::Linear);
    }
};

// [SECTION] Building the timeline

TEST_F(SequenceTest, AppendedTweensPlayInTurnEachStartingWhereTheLastEnded) {
    GameObject& go = Make();
    Sequence s = Tween::Sequence().Append(LinearX(go, 4, 1)).Append(LinearX(go, 10, 1));
    EXPECT_EQ(s.Duration(), 2);
    Frames(5);
    EXPECT_NEAR(X(go), 2, 1e-4f);
    // Frame 15 is half way through the second move: 4 + 6 * 0.5 = 7. A start read while building
    // the sequence would be 0 and give 5.
    Frames(10);
    EXPECT_NEAR(X(go), 7, 1e-4f) << "the second move reads its start (4) when it is reached";
    Frames(5);
    EXPECT_EQ(X(go), 10);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, JoinRunsATweenAlongsideTheOneAddedLast) {
    GameObject& go = Make();
    // The second Join goes with the y move, which starts at 1 s. At frame 13 both are 0.3 s in: y
    // is 4 * 0.3 = 1.2 and the scale is 2 + 2 * 0.6 = 3.2.
    Tween::Sequence()
        .Append(LinearX(go, 10, 1))
        .Join(Tween::Scale(go.transform(), 2.0f, 1).SetEase(Ease::Linear))
        .Append(Tween::MoveY(go.transform(), 4, 1).SetEase(Ease::Linear))
        .Join(Tween::Scale(go.transform(), 4.0f, 0.5f).SetEase(Ease::Linear));
    Frames(5);
    EXPECT_NEAR(X(go), 5, 1e-4f);
    EXPECT_NEAR(go.transform().localScale().x, 1.5f, 1e-4f);
    Frames(8);
    EXPECT_NEAR(Y(go), 1.2f, 1e-4f);
    EXPECT_NEAR(go.transform().localScale().x, 3.2f, 1e-4f) << "joined to the second tween, from 2";
}

TEST_F(SequenceTest, AJoinAfterAnIntervalOrCallbackStartsWithIt) {
    struct Case {
        const char* name;
        std::function<void(Sequence&)> before;
        float joinedStart;
    };
    // A join takes the start of the item added last, not its end. The interval begins at 1.0,
    // where the move ends; a callback counts at its own time; the prepended interval begins at 0,
    // although it pushes the move later.
    const std::vector<Case> cases = {
        {"interval", [](Sequence& s) { s.AppendInterval(0.5f); }, 1.0f},
        {"callback", [](Sequence& s) { s.AppendCallback([] {}); }, 1.0f},
        {"inserted callback", [](Sequence& s) { s.InsertCallback(0.3f, [] {}); }, 0.3f},
        {"prepended interval", [](Sequence& s) { s.PrependInterval(0.4f); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make();
        Sequence s = Tween::Sequence().Append(LinearX(go, 10, 1));
        c.before(s);
        s.Join(Tween::MoveY(go.transform(), 1, 1).SetEase(Ease::Linear));
        // Half a second after the joined start, y is half way to 1. The quotient is rounded
        // because kFrame is not exactly 0.1, and truncating could lose a frame.
        const int frames = static_cast<int>(std::lround((c.joinedStart + 0.5f) / kFrame));
        Frames(frames);
        EXPECT_NEAR(Y(go), 0.5f, 1e-4f);
        s.Kill();
    }
}

TEST_F(SequenceTest, IntervalsWaitAndInsertPlacesATweenAtItsTime) {
    GameObject& go = Make();
    Sequence s = Tween::Sequence()
                     .Append(LinearX(go, 10, 1))
                     .AppendInterval(0.5f)
                     .Append(Tween::MoveY(go.transform(), 5, 1).SetEase(Ease::Linear))
                     .Insert(0.2f, Tween::Scale(go.transform(), 2.0f, 0.4f).SetEase(Ease::Linear));
    // The sum of 1, 0.5 and 1 s; the inserted scale runs from 0.2 to 0.6 s and lengthens nothing.
    // It is half done at frame 4.
    EXPECT_NEAR(s.Duration(), 2.5f, 1e-6f);
    Frames(4);
    EXPECT_NEAR(go.transform().localScale().x, 1.5f, 1e-4f);
    Frames(8);
    EXPECT_EQ(X(go), 10);
    EXPECT_EQ(Y(go), 0) << "still in the interval";
    Frames(8);
    EXPECT_NEAR(Y(go), 2.5f, 1e-4f);
    Frames(5);
    EXPECT_EQ(Y(go), 5);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, PrependPutsATweenOrIntervalFirstAndMovesTheRestLater) {
    GameObject& go = Make();
    Sequence s = Tween::Sequence()
                     .Append(LinearX(go, 10, 1))
                     .AppendCallback(Note("end"))
                     .Prepend(Tween::MoveY(go.transform(), 2, 0.5f).SetEase(Ease::Linear))
                     .PrependInterval(0.5f);
    // The later prepend lands in front: the wait takes 0 to 0.5 s, the y move 0.5 to 1, the x move
    // 1 to 2. The callback shifts along to 2 s, so it is silent at frame 19 and fires at frame 20.
    EXPECT_EQ(s.Duration(), 2);
    Frames(5);
    EXPECT_EQ(Y(go), 0);
    Frames(5);
    EXPECT_EQ(Y(go), 2);
    EXPECT_EQ(X(go), 0);
    Frames(9);
    EXPECT_TRUE(events.empty());
    Frames(1);
    EXPECT_EQ(X(go), 10);
    EXPECT_EQ(events, std::vector<std::string>{"end"});
}

TEST_F(SequenceTest, ATweensOwnDelayShiftsItsPlaceOnTheTimeline) {
    GameObject& go = Make();
    Sequence s = Tween::Sequence().Append(LinearX(go, 10, 1).SetDelay(0.5f)).SetDelay(0.3f);
    // The tween's own delay is part of the timeline, 0.5 + 1 s; the sequence's delay is not
    // counted.
    EXPECT_EQ(s.Duration(), 1.5f);
    Frames(8);
    EXPECT_NEAR(X(go), 0, 1e-4f) << "0.3 s of sequence delay, then 0.5 s of the tween's";
    Frames(5);
    EXPECT_NEAR(X(go), 5, 1e-4f);
}

TEST_F(SequenceTest, CallbacksFireOnceWhenTheTimelinePassesThem) {
    GameObject& go = Make();
    Tween::Sequence()
        .InsertCallback(0, Note("zero"))
        .Append(LinearX(go, 1, 0.2f).OnComplete(Note("move done")))
        .AppendCallback(Note("after move"))
        .AppendInterval(0.2f)
        .AppendCallback(Note("end"))
        .OnComplete(Note("sequence done"));
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"zero"});
    // The move ends at 0.2 s, where a callback is due too: the tween's completion comes first,
    // then the callback. Running on well past the end at 0.4 s shows that nothing fires twice.
    Frames(10);
    const std::vector<std::string> expected = {"zero", "move done", "after move", "end",
                                               "sequence done"};
    EXPECT_EQ(events, expected);
}

TEST_F(SequenceTest, OneEaseBendsTheWholeTimeline) {
    struct Case {
        const char* name;
        std::optional<Ease> ease;
        float atOne, atOneAndHalf;
    };
    // Two linear moves, 0 to 5 and 5 to 10, of 1 s each.
    const std::vector<Case> cases = {
        {"linear unless set", std::nullopt, 5, 7.5f},
        {"in-quad: the timeline is at 0.25 and 0.5625 of its length", Ease::InQuad, 2.5f, 5.625f},
    };
    // In-quad at half time gives 0.25, which is 0.5 s on the timeline and x 2.5. At three quarters
    // it gives 0.5625, or 1.125 s, an eighth into the second move: 5 + 5 * 0.125 = 5.625.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make();
        Sequence s = Tween::Sequence().Append(LinearX(go, 5, 1)).Append(LinearX(go, 10, 1));
        if (c.ease) s.SetEase(*c.ease);
        Frames(10);
        EXPECT_NEAR(X(go), c.atOne, 1e-4f);
        Frames(5);
        EXPECT_NEAR(X(go), c.atOneAndHalf, 1e-4f);
        Frames(5);
        EXPECT_EQ(X(go), 10);
    }
}

// [SECTION] Loops

TEST_F(SequenceTest, LoopsReplayTheTimelineAndItsCallbacks) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        int frames;
        float x;
        int atStart, atEnd;
        bool active;
    };
    // A linear move 0 to 10 in 0.5 s between a callback at 0 and one at the end.
    const std::vector<Case> cases = {
        {"restart: back to the start value", 3, LoopType::Restart, 6, 2, 2, 1, true},
        {"restart, done", 3, LoopType::Restart, 15, 10, 3, 3, false},
        {"endless restart", -1, LoopType::Restart, 21, 2, 5, 4, true},
        {"yoyo: on the way back", 2, LoopType::Yoyo, 7, 6, 1, 1, true},
        {"yoyo, home", 2, LoopType::Yoyo, 10, 0, 2, 1, false},
    };
    // A loop lasts five frames. Frame 6 is 0.1 s into the second, so x is 2 and the start callback
    // has run twice; frame 21 is as far into the fifth. A yoyo passes the timeline backwards: the
    // end callback runs once, at the turn, and the start callback again on arriving home.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make();
        // The callbacks hold references to these counters, so the Kill below must come before they
        // go out of scope; the endless case would otherwise keep writing to them.
        int atStart = 0, atEnd = 0;
        Sequence s = Tween::Sequence()
                         .AppendCallback([&] { ++atStart; })
                         .Append(LinearX(go, 10, 0.5f))
                         .AppendCallback([&] { ++atEnd; })
                         .SetLoops(c.loops, c.type);
        Frames(c.frames);
        EXPECT_NEAR(X(go), c.x, 1e-4f);
        EXPECT_EQ(atStart, c.atStart);
        EXPECT_EQ(atEnd, c.atEnd);
        EXPECT_EQ(s.IsActive(), c.active);
        s.Kill();
    }
}

TEST_F(SequenceTest, ANestedSequencePlaysInsideItsParentOnEveryLoop) {
    GameObject& go = Make();
    int innerStarts = 0;
    Sequence inner = Tween::Sequence()
                         .AppendCallback([&] { ++innerStarts; })
                         .Append(LinearX(go, 4, 0.5f))
                         .Append(LinearX(go, 8, 0.5f));
    Sequence outer = Tween::Sequence()
                         .Append(Tween::MoveY(go.transform(), 1, 0.5f).SetEase(Ease::Linear))
                         .Append(inner)
                         .SetLoops(2);
    EXPECT_EQ(outer.Duration(), 1.5f);
    // The inner sequence fills 0.5 to 1.5 s of each loop. Frame 12 is 0.2 s into its second move:
    // 4 + 4 * 0.4 = 5.6. Frame 17 is 0.2 s into the second loop, before the inner part is reached.
    Frames(12);
    EXPECT_NEAR(X(go), 5.6f, 1e-4f);
    EXPECT_EQ(Y(go), 1);
    Frames(5);
    EXPECT_EQ(X(go), 0) << "the second loop starts from the start values";
    EXPECT_NEAR(Y(go), 0.4f, 1e-4f);
    Frames(20);
    EXPECT_EQ(X(go), 8);
    EXPECT_EQ(innerStarts, 2);
    EXPECT_FALSE(outer.IsActive());
}

// [SECTION] Kills, targets and time

TEST_F(SequenceTest, KillingBySequenceIdStopsItsChildrenWithoutCompletingAnything) {
    GameObject& go = Make();
    Tween first = LinearX(go, 10, 1).OnComplete(Note("first done"));
    Tween::Sequence()
        .Append(first)
        .AppendCallback(Note("between"))
        .Append(LinearX(go, 20, 1))
        .SetId("intro")
        .OnComplete(Note("sequence done"))
        .OnKill(Note("killed"));
    Frames(5);
    EXPECT_TRUE(Tween::IsTweening("intro"));
    // The sequence counts as one; its children are not counted.
    EXPECT_EQ(Tween::Kill("intro"), 1);
    // Enough frames to finish both moves if anything were still running.
    Frames(20);
    EXPECT_NEAR(X(go), 5, 1e-4f);
    EXPECT_EQ(events, std::vector<std::string>{"killed"});
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(Tween::IsTweening("intro"));
}

TEST_F(SequenceTest, ASequenceMayKillItselfFromItsOwnCallbacks) {
    struct Case {
        const char* name;
        bool fromChild;  // from a child's OnComplete instead of a sequence callback
    };
    for (const Case& c :
         std::vector<Case>{{"sequence callback", false}, {"child's completion", true}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        GameObject& go = Make();
        // Declared before the callbacks that capture it by reference and assigned after, so they
        // see the finished sequence when they run. A copy taken here would be an empty handle.
        Sequence s;
        Tween first = LinearX(go, 10, 0.5f);
        if (c.fromChild) first.OnComplete([&] { s.Kill(); });
        s = Tween::Sequence()
                .Append(first)
                .AppendCallback([&] {
                    events.push_back("callback");
                    if (!c.fromChild) s.Kill();
                })
                .Append(LinearX(go, 20, 0.5f).OnStart(Note("second started")))
                .OnComplete(Note("sequence done"))
                .OnKill(Note("killed"));
        // At 0.5 s the child's completion and the sequence callback fall together. Completion
        // comes first, so a kill there keeps the callback from running; a kill in the callback
        // keeps the second move from starting.
        Frames(15);
        EXPECT_EQ(X(go), 10);
        const std::vector<std::string> expected =
            c.fromChild ? std::vector<std::string>{"killed"}
                        : std::vector<std::string>{"callback", "killed"};
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(s.IsActive());
    }
}

TEST_F(SequenceTest, AChildWhoseTargetGoesIsDroppedAndTheSequencePlaysOn) {
    struct Case {
        const char* name;
        bool destroy;  // otherwise KillTarget
        int at;        // frame at which the second object goes
    };
    // The second move plays in frames 11 to 20, so frame 3 is before its turn and frame 13 within
    // it.
    const std::vector<Case> cases = {
        {"destroyed before its turn", true, 3},
        {"destroyed while it plays", true, 13},
        {"its target killed", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        GameObject& a = Make();
        GameObject& b = Make();
        Tween second = LinearX(b, 10, 1).OnComplete(Note("second done"));
        Sequence s = Tween::Sequence()
                         .Append(LinearX(a, 10, 1))
                         .AppendCallback(Note("between"))
                         .Append(second)
                         .AppendCallback(Note("end"))
                         .OnComplete(Note("sequence done"));
        Frames(c.at);
        if (c.destroy)
            scene.Destroy(b);
        else
            Tween::KillTarget(b);
        // Makes 25 frames in all, past the sequence's 2 s, whenever the object goes.
        Frames(25 - c.at);
        EXPECT_EQ(X(a), 10);
        // After Destroy the reference b is dead, so it is read only where KillTarget was used.
        if (!c.destroy) {
            EXPECT_EQ(X(b), 0);
        }
        // "second done" is absent: a dropped child does not count as completed.
        const std::vector<std::string> expected = {"between", "end", "sequence done"};
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(second.IsActive());
        EXPECT_FALSE(s.IsActive());
    }
}

TEST_F(SequenceTest, AnUnscaledSequenceRunsWhileTheTimeScaleIsZero) {
    GameObject& go = Make();
    GameObject& still = Make();
    Tween::Sequence().Append(LinearX(go, 10, 0.5f)).AppendCallback(Note("done")).SetUpdate(true);
    Tween::Sequence().Append(LinearX(still, 10, 0.5f));
    // Stops the second sequence only; SetUpdate(true) puts the first on unscaled time, and six
    // frames take it past its 0.5 s.
    Time::SetTimeScale(0);
    Frames(6);
    EXPECT_EQ(X(go), 10);
    EXPECT_EQ(X(still), 0);
    EXPECT_EQ(events, std::vector<std::string>{"done"});
}

TEST_F(SequenceTest, CompletingASequenceRendersTheEndAndRunsWhatItPasses) {
    GameObject& go = Make();
    Sequence s = Tween::Sequence()
                     .Append(LinearX(go, 4, 1))
                     .AppendCallback(Note("middle"))
                     .Append(LinearX(go, 9, 1))
                     .OnComplete(Note("done"));
    Frames(3);
    // Takes effect within the call, as no frame runs before the checks. The callback still ahead
    // at 1 s runs first, then the completion.
    s.Complete();
    EXPECT_EQ(X(go), 9);
    const std::vector<std::string> expected = {"middle", "done"};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, ADelayedCallRunsOnceAfterItsDelayUnlessKilled) {
    int calls = 0, killedCalls = 0;
    // The returned handle is dropped and the call still runs; only an explicit Kill cancels it.
    Tween::DelayedCall(0.3f, [&] { ++calls; });
    Tween killed = Tween::DelayedCall(0.3f, [&] { ++killedCalls; });
    // Both calls are due at frame 3, so the kill has to come before that.
    Frames(2);
    EXPECT_EQ(calls, 0);
    killed.Kill();
    Frames(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(killedCalls, 0);
}

// [SECTION] Refused edits

TEST_F(SequenceTest, EditsThatCannotWorkAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::function<void(Sequence&, GameObject&)> edit;
        const char* message;
    };
    // A tween outside a sequence starts by itself in the next frame, which is how a case gets a
    // started one. One already taken by another sequence is refused even before it starts.
    const std::vector<Case> cases = {
        {"adding to a started sequence",
         [this](Sequence& s, GameObject& go) {
             Frames(1);
             s.Append(LinearX(go, 1, 1));
         },
         "already started"},
        {"adding a started tween",
         [this](Sequence& s, GameObject& go) {
             s.Pause();  // so that only the tween has started
             Tween t = LinearX(go, 1, 1);
             Frames(1);
             s.Append(t);
         },
         "already started or is in another sequence"},
        {"adding a tween of another sequence",
         [this](Sequence& s, GameObject& go) {
             Tween t = LinearX(go, 1, 1);
             Tween::Sequence().Append(t);
             s.Join(t);
         },
         "already started or is in another sequence"},
        {"adding a sequence to itself", [](Sequence& s, GameObject&) { s.Append(s); }, "to itself"},
        {"adding an ended tween", [](Sequence& s, GameObject&) { s.Append(Tween()); },
         "has ended or was never made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make();
        // One second outlasts the single frame that some edits run, so the sequence is still
        // active when edited.
        Sequence s = Tween::Sequence().AppendInterval(1);
        // Made after the sequence, so it counts only what the edit logs.
        LogCapture log;
        c.edit(s, go);
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(s.Duration(), 1) << "the sequence is unchanged";
        s.Kill();
    }
}

}  // namespace
}  // namespace engine::testing
