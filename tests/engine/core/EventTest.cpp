// Events are raised over a snapshot: handlers may unsubscribe themselves or
// others, or subscribe new ones, while the event is being raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Scene.h"

namespace engine::testing {
namespace {

// The two handlers record the same value with opposite signs, so `got` shows which one ran as well
// as what it received: raising 3 leaves 3 from OnValue and -3 from OnOther.
struct Listener : Component {
    ENGINE_COMPONENT(Listener)
public:
    std::vector<int> got;
    void OnValue(int v) { got.push_back(v); }
    void OnOther(int v) { got.push_back(-v); }
};

TEST(Event, RaisesInSubscriptionOrder) {
    Event<int> e;
    std::string order;
    e.Subscribe([&](int) { order += "a"; });
    e.Subscribe([&](int) { order += "b"; });
    e.Subscribe([&](int) { order += "c"; });
    e.Raise(1);
    EXPECT_EQ(order, "abc");
}

TEST(Event, HandlerUnsubscribingItselfDuringRaise) {
    Event<> e;
    std::string order;
    // Declared before the handler so the lambda can capture it by reference. The token is assigned
    // once Subscribe returns, which is before the first Raise reads it.
    EventToken self{};
    e.Subscribe([&] { order += "a"; });
    self = e.Subscribe([&] {
        order += "b";
        e.Unsubscribe(self);
    });
    e.Subscribe([&] { order += "c"; });
    e.Raise();
    EXPECT_EQ(order, "abc") << "the rest of the snapshot still runs";
    order.clear();
    e.Raise();
    EXPECT_EQ(order, "ac");
}

TEST(Event, HandlerAddedDuringRaiseWaitsForTheNextRaise) {
    Event<> e;
    int late = 0;
    bool added = false;
    e.Subscribe([&] {
        // The flag limits this to one late subscriber, since the outer handler runs again on the
        // second Raise.
        if (!added) e.Subscribe([&] { ++late; });
        added = true;
    });
    e.Raise();
    EXPECT_EQ(late, 0);
    e.Raise();
    EXPECT_EQ(late, 1);
}

TEST(Event, MemberHandlersUnsubscribeByIdentityAndSkipDestroyedOwners) {
    Scene scene;
    auto& a = scene.CreateGameObject("A").AddComponent<Listener>();
    auto& b = scene.CreateGameObject("B").AddComponent<Listener>();
    Event<int> e;
    e.Subscribe(&a, &Listener::OnValue);
    e.Subscribe(&a, &Listener::OnOther);
    e.Subscribe(&b, &Listener::OnValue);

    // Both the owner and the method must match. Matching on the owner alone would leave a.got
    // empty after the Raise, and matching nothing would leave {3, -3}.
    e.Unsubscribe(&a, &Listener::OnOther);
    e.Raise(3);
    EXPECT_EQ(a.got, std::vector<int>{3});
    EXPECT_EQ(b.got, std::vector<int>{3});

    // Destroy only marks the object and the Step frees it, so both must come before the next
    // Raise. The reference `b` dangles from then on, which is why only `a` is checked below.
    scene.Destroy(b.gameObject());
    scene.Step(0.02f);  // b is freed; its subscription must not run
    e.Raise(4);
    EXPECT_EQ(a.got, (std::vector<int>{3, 4}));
    // Three were subscribed, one was unsubscribed and one lost its owner, which leaves 1.
    EXPECT_EQ(e.SubscriberCount(), 1u);
}

TEST(Event, RemoveAllAndCopiesStartEmpty) {
    Event<> e;
    int n = 0;
    e.Subscribe([&] { ++n; });
    Event<> copy = e;
    copy.Raise();
    EXPECT_EQ(n, 0) << "a copied object's events start with no subscribers";
    e.RemoveAll();
    e.Raise();
    EXPECT_EQ(n, 0);
}

// A class that raises its own event and hands outsiders the subscribe-only face.
class Door {
public:
    // The reference points into the Door, so callers may use it only while the door lives.
    Sink<int>& OnOpened() { return onOpened_; }
    void Open(int by) { onOpened_.Raise(by); }

private:
    Event<int> onOpened_;
};

TEST(Event, ConnectionsEndTheirSubscriptionWhenDestroyedResetOrMovedOver) {
    Door door;
    std::vector<std::string> got;
    {
        Connection a = door.OnOpened().Connect([&](int v) { got.push_back("a" + std::to_string(v)); });
        Connection b = door.OnOpened().Connect([&](int v) { got.push_back("b" + std::to_string(v)); });
        door.Open(1);
        Connection moved = std::move(a);  // still one subscription, now owned by `moved`
        EXPECT_FALSE(a.IsConnected());
        EXPECT_TRUE(moved.IsConnected());
        door.Open(2);
        b.Reset();
        EXPECT_FALSE(b.IsConnected());
        door.Open(3);
        moved = door.OnOpened().Connect([&](int v) { got.push_back("c" + std::to_string(v)); });
        door.Open(4);  // assigning over `moved` ended a's subscription
    }
    door.Open(5);
    // Value 1 reaches a and b, 2 still reaches both after the move, 3 finds b reset, and 4 reaches
    // only c. The block's end destroys `moved`, so 5 reaches nobody.
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3", "c4"}));
    EXPECT_FALSE(door.OnOpened().HasSubscribers());
}

TEST(Event, MemberConnectionsKeepIdentityAndOutlivingTheEventIsHarmless) {
    Scene scene;
    auto& a = scene.CreateGameObject("A").AddComponent<Listener>();
    // Declared outside the door's block so that it outlives the event it is connected to.
    Connection kept;
    {
        Door door;
        kept = door.OnOpened().Connect(&a, &Listener::OnValue);
        door.OnOpened().Subscribe(&a, &Listener::OnOther);
        door.Open(2);
        door.OnOpened().Unsubscribe(&a, &Listener::OnOther);  // the plain one, by identity
        door.Open(3);
        EXPECT_EQ(a.got, (std::vector<int>{2, -2, 3}));
        EXPECT_TRUE(kept.IsConnected());
    }
    EXPECT_FALSE(kept.IsConnected());
    kept.Reset();  // the event is gone: nothing to do, nothing touched
}

TEST(Event, AHandlerMayEndItsOwnConnectionWhileRaised) {
    Event<> e;
    int n = 0;
    Connection self;
    // Captured by reference because the connection exists only after Connect returns. Resetting it
    // ends the subscription while its handler is still running, so the second Raise adds nothing
    // to n.
    self = e.Connect([&] {
        ++n;
        self.Reset();
    });
    e.Raise();
    e.Raise();
    EXPECT_EQ(n, 1);
}

TEST(Event, ConnectionsListsEndTogetherAndACopyStartsWithNone) {
    Door door;
    int heard = 0;
    Connections list;
    list += door.OnOpened().Connect([&](int) { ++heard; });
    list += door.OnOpened().Connect([&](int) { ++heard; });
    Connections copy = list;  // a cloned component listens only once enabled itself
    EXPECT_TRUE(copy.empty());
    door.Open(1);
    // One call per original connection; had the copy subscribed too, the count would be higher.
    EXPECT_EQ(heard, 2);
    list.Clear();
    door.Open(2);
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(door.OnOpened().HasSubscribers());
}

// At namespace scope the event outlives each test's scene, so a handler left behind would keep
// references to locals of a finished test.
ClassEvent<int> gClassWide;

TEST(Event, ClassEventsAreClearedWhenASceneIsTornDown) {
    int n = 0;
    {
        Scene scene;
        gClassWide.Subscribe([&](int) { ++n; });
        gClassWide.Raise(1);
    }
    // n is still in scope here, so a surviving handler would show up as 2.
    gClassWide.Raise(1);
    EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace engine::testing
