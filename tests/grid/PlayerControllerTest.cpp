/*
 * Runs the pointer-driven merge in a small live scene and checks it from the press to the fused
 * item. A press starts a queue in player->currentQueue, held frames cast into the grid and add
 * items or meet an obstacle, and the release merges. When the flight ends, the fixture's OnMerged
 * subscription appends the fused object to `merged`. Tests that loop over a table keep one scene
 * for all their cases, so they reset cells, haptics, `merged` and input themselves, a merge having
 * switched input off. The last two tests build a queue directly instead of dragging.
 */
#include "grid/PlayerController.h"

#include <gtest/gtest.h>

#include "engine/render/Debug.h"
#include "engine/render/RenderQueue.h"

#include "engine/core/Log.h"
#include "grid/MergeFixture.h"

namespace merge_test {
namespace {

using engine::Vec2;
using engine::Vec3;
using Haptic = PlayerController::Haptic;
using ObstacleKind = PlayerController::ObstacleKind;

// Compares component by component with a small tolerance, since positions come out of averages and
// tweens. The checks are non-fatal, so one call can report several components that are off.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// Empty() aims at (-4, 5) in the grid's plane. Cell centres span -1.5 to 1.5 both ways, so the
// point lies 2.5 to the side of the nearest column and 3.5 above the top row.
class PlayerControllerTest : public MergeFixture {
protected:
    // A screen point over no item or obstacle.
    Vec2 Empty() const { return ScreenAt({-4, 5, 10}); }
};

// [SECTION] A drag from press to fused item

TEST_F(PlayerControllerTest, ADragThroughThreeItemsFusesThemIntoOneItemOfTheSumAtTheActiveColumn) {
    struct Case {
        const char* device;
        bool touch;
    };
    for (const Case& c : {Case{"mouse", false}, Case{"touch", true}}) {
        SCOPED_TRACE(c.device);
        // The scene outlives a pass, so the touch pass would otherwise start with the mouse pass's
        // haptics, merge list and cleared cells. Input has to be switched on again because the
        // first merge left it off.
        for (int i = 0; i < 9; ++i) CellAt(i).Detach();
        merged.clear();
        engine::platform::Haptics::Device().ClearPlayed();
        player->Clear();
        player->SetIsEnabled(true);
        touch = c.touch;
        // Declared inside the loop, so the error line logged in the mouse pass cannot satisfy the
        // check in the touch pass.
        engine::LogCapture log;

        // Levels 2, 5 and 1 in cells 0, 1 (bottom row) and 4 (middle): centre height -1.
        TestItem& a = PlaceItem(0, 2);
        TestItem& b = PlaceItem(1, 5);
        TestItem& d = PlaceItem(4, 1);
        TestItem& untouched = PlaceItem(8, 1);
        Frame();
        // Three points make eight frames: a press and a hold on the first, then three holds for
        // each of the other two. The button is still down afterwards, so the queue can be read
        // before it merges. Three light impacts over those frames show that the feedback comes
        // once per item, not per frame.
        DragThrough({CellPoint(0), CellPoint(1), CellPoint(4)});
        EXPECT_TRUE(path->IsActive());
        EXPECT_FALSE(path->points.empty()) << "the trail follows the finger";
        ASSERT_NE(player->currentQueue, nullptr);
        EXPECT_EQ(player->currentQueue->mergeables, (std::vector<IMergeable*>{&a, &b, &d}));
        EXPECT_EQ(Count(Haptic::LightImpact), 3);

        Release(ScreenAt(CellPoint(4)));
        EXPECT_TRUE(player->currentQueue->IsFinished());
        EXPECT_FALSE(player->IsEnabled()) << "a merge switches input off";
        EXPECT_FALSE(path->IsActive());
        EXPECT_TRUE(path->points.empty());
        EXPECT_TRUE(line->positions.empty()) << "the line is cleared with the trail";

        // These two waits bracket the landing: 0.25 s is 15 frames and 0.1 s is 6 more, so the
        // merge must arrive after frame 15 and by frame 21 from the release. The 0.4 s waits in
        // the other tests, 24 frames, rely on this.
        Seconds(0.25f);
        EXPECT_TRUE(merged.empty()) << "still in the air";
        Seconds(0.1f);
        ASSERT_EQ(merged.size(), 1u);
        engine::GameObject& fused = *merged[0];
        auto& item = *fused.GetComponent<TestItem>();
        EXPECT_EQ(item.level, 8);
        EXPECT_TRUE(item.falling);
        // 8 is past the two-step ladder: the last step's template, with the error line.
        EXPECT_EQ(item.kind, "Blade");
        EXPECT_TRUE(log.Contains("No prefab found for this level"));
        // Only x and z come from the column point (3, 4, 10). The height is the average of the
        // three items' cells, (-1.5 - 1.5 + 0) / 3 = -1, not the column's 4.
        ExpectNear(fused.transform().position(), {kColumnPoint.x, -1, kColumnPoint.z},
                   "column top at the centre's height");
        EXPECT_EQ(fused.transform().parent(), &levelObject->transform());
        EXPECT_EQ(Count(Haptic::MediumImpact), 1);

        Frame();
        for (int i : {0, 1, 4}) EXPECT_TRUE(CellAt(i).IsFree()) << "cell " << i;
        // Cell 8 is the control: its item was never on the path, so it must keep its cell and get
        // no pulse.
        EXPECT_FALSE(CellAt(8).IsFree());
        EXPECT_EQ(untouched.popups, 0);
        std::vector<Cell*> cleared;
        for (const auto& cell : player->PreviouslyClearedCells()) cleared.push_back(cell.Get());
        // The cleared cells are listed in the order the drag took them, and they stay readable
        // after the queue's flight is over.
        EXPECT_EQ(cleared, (std::vector<Cell*>{&CellAt(0), &CellAt(1), &CellAt(4)}));
        EXPECT_EQ(player->FlyingQueuesCount(), 0u);
        scene.Destroy(fused);
        scene.Destroy(untouched.gameObject());
        Frame();
    }
}

// The ladder has one step for level 1 and one for level 2. Sums 1 and 2 match directly. Sum 3
// wraps to 3 % 2 = 1 and gives a Dagger. Sum 4 wraps to 0, which no step covers, so the last
// step's Blade is used and the error is logged. Wrapping picks the template only: the fused item
// keeps the full sum as its level.
TEST_F(PlayerControllerTest, TheFusedItemComesFromTheLadderStepOfTheSum) {
    struct Case {
        std::vector<int> levels;
        const char* kind;
        bool errorLine;
    };
    // Two steps: sums above two wrap around the ladder's length first.
    const std::vector<Case> cases = {
        {{1}, "Dagger", false},
        {{1, 1}, "Blade", false},
        {{2, 1}, "Dagger", false},
        {{2, 2}, "Blade", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels.size() * 10 + static_cast<std::size_t>(c.levels.back()));
        merged.clear();
        player->SetIsEnabled(true);
        engine::LogCapture log;
        std::vector<Vec3> route;
        int sum = 0;
        // Level i goes into cell i of the bottom row, and the route visits the cells in the same
        // order. A case needs at least one level, because DragThrough reads the route's first
        // point.
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            PlaceItem(static_cast<int>(i), c.levels[i]);
            route.push_back(CellPoint(static_cast<int>(i)));
            sum += c.levels[i];
        }
        Frame();
        DragThrough(route);
        Release(ScreenAt(route.back()));
        Seconds(0.4f);
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_EQ(merged[0]->GetComponent<TestItem>()->level, sum);
        EXPECT_EQ(merged[0]->GetComponent<TestItem>()->kind, c.kind);
        EXPECT_EQ(log.Contains("No prefab found for this level"), c.errorLine);
        scene.Destroy(*merged[0]);
        Frame();
    }
}

TEST_F(PlayerControllerTest, PassingOverAnItemAgainAddsItOnceAndPulsesItWhileTheCastRestsOnIt) {
    TestItem& a = PlaceItem(0, 2);
    TestItem& b = PlaceItem(1, 3);
    Frame();
    // The path goes back over cell 0 and stops there. Joining is counted by the light impacts,
    // which stay at two, while pulses go on for as long as the cast rests on an item. The exact
    // number of pulses depends on which frames touch it, so only a lower bound is checked. Adding
    // the first item twice would give level 7 instead of 5.
    DragThrough({CellPoint(0), CellPoint(1), CellPoint(0)});
    EXPECT_EQ(player->currentQueue->mergeables, (std::vector<IMergeable*>{&a, &b}));
    EXPECT_EQ(Count(Haptic::LightImpact), 2);
    EXPECT_GE(a.popups, 3) << "every held frame on the item pulses it";
    Release(ScreenAt(CellPoint(0)));
    Seconds(0.4f);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->GetComponent<TestItem>()->level, 5);
}

TEST_F(PlayerControllerTest, InDevelopmentViewsTheCastMarksItsHitPointForOneFrame) {
    PlaceItem(0, 2);
    Frame();
    // This switch is static and would carry over into later tests, so it goes off again before the
    // first check.
    engine::Debug::SetDevelopmentViews(true);
    Press(ScreenAt(CellPoint(0)));
    Hold(ScreenAt(CellPoint(0)));  // the cast runs while the pointer is held
    engine::RenderQueue queue;
    engine::Debug::Collect(queue, 1);
    engine::Debug::SetDevelopmentViews(false);
    int green = 0;
    engine::Vec3 top{0};
    // Only the first green line supplies the point to compare; the rest are just counted. With
    // cell 0 at height -1.5, the expected height is about -1.3.
    for (const auto& drawn : queue.lines)
        if (drawn.color == engine::Color(0, 1, 0, 1)) {
            if (green == 0) top = drawn.points.at(0);  // the up point of the first axis
            ++green;
        }
    EXPECT_EQ(green, 15);
    // 0.2 above where the cast met the item, which sits on the cell.
    EXPECT_NEAR(top.x, CellPoint(0).x, 0.6f);
    EXPECT_NEAR(top.y, CellPoint(0).y + 0.2f, 0.6f);
    EXPECT_EQ(engine::Debug::pendingCount(), 0u) << "one frame only";
}

// [SECTION] Presses that start no drag

TEST_F(PlayerControllerTest, ATapWithNothingUnderItDoesNothing) {
    TestItem& a = PlaceItem(0, 2);
    Frame();
    Press(Empty());
    Hold(Empty());
    Release(Empty());
    // Half a second is 30 frames, longer than a flight, so a merge started by mistake would have
    // landed by now.
    Seconds(0.5f);
    EXPECT_TRUE(merged.empty());
    EXPECT_TRUE(engine::platform::Haptics::Device().played().empty());
    EXPECT_TRUE(player->IsEnabled());
    EXPECT_FALSE(path->IsActive());
    EXPECT_TRUE(path->points.empty());
    EXPECT_TRUE(player->PreviouslyClearedCells().empty());
    EXPECT_FALSE(CellAt(0).IsFree());
    EXPECT_EQ(a.popups, 0);
}

TEST_F(PlayerControllerTest, OnlyAPressOnTheSceneOrThroughTheHintStartsADrag) {
    struct Case {
        const char* name;
        bool overButton, overHint, enabled, level;
        bool collects;
    };
    const std::vector<Case> cases = {
        {"on the scene", false, false, true, true, true},
        {"on a button over the grid", true, false, true, true, false},
        {"on the hint over the grid", false, true, true, true, true},
        {"with input switched off", false, false, false, true, false},
        {"without a level", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        merged.clear();
        engine::platform::Haptics::Device().ClearPlayed();
        PlaceItem(0, 1);
        PlaceItem(1, 1);
        engine::RectTransform* panel = nullptr;
        if (c.overButton || c.overHint) {
            // The panel covers only cell 0: it reaches 30 pixels from the centre, while cell 1 is
            // more than 100 pixels away. The drag soon leaves the button and still collects
            // nothing, so where the press lands decides for the whole stroke. Button and hint are
            // the same kind of image; only the hint is listed in pressThroughUi.
            panel = &Panel(c.overHint ? "Hint" : "Button", ScreenAt(CellPoint(0)), 60);
            if (c.overHint) player->pressThroughUi = {panel};
        }
        player->SetIsEnabled(c.enabled);
        // The level object stays current in this case; what it loses is its merge data, and that
        // alone is enough to keep a drag from starting.
        if (!c.level) liveLevel->SetMergeQueueData(nullptr);
        Frame();

        DragThrough({CellPoint(0), CellPoint(1)});
        EXPECT_EQ(Count(Haptic::LightImpact), c.collects ? 2 : 0);
        EXPECT_EQ(path->IsActive(), c.collects) << "the trail starts only with a drag";
        Release(ScreenAt(CellPoint(1)));
        Seconds(0.4f);
        EXPECT_EQ(merged.size(), c.collects ? 1u : 0u);

        liveLevel->SetMergeQueueData(data);
        // The list is emptied before the panel is destroyed, so it does not go on naming a dead
        // object.
        player->pressThroughUi.clear();
        if (panel) scene.Destroy(panel->gameObject());
        // Cases that collect nothing leave their items in the cells. They must go before the next
        // case places new ones in cells 0 and 1.
        for (int i = 0; i < 9; ++i)
            if (!CellAt(i).IsFree()) scene.Destroy(CellAt(i).Child()->Transform().gameObject());
        for (auto& m : merged) scene.Destroy(*m);
        Frame();
    }
}

// [SECTION] What a hit joins

TEST_F(PlayerControllerTest, AHitJoinsOnlyALiveItemInALiveCell) {
    struct Case {
        const char* name;
        std::function<void(TestItem&)> prepare;
        bool colliderOnChild;
        int layer;
        bool joins;
    };
    const std::vector<Case> cases = {
        {"an item", [](TestItem&) {}, false, kItemsLayer, true},
        {"an item hit on its model", [](TestItem&) {}, true, kItemsLayer, true},
        {"an item on a layer the cast leaves out", [](TestItem&) {}, false, kItemsLayer + 1, false},
        {"an item being destroyed", [this](TestItem& i) { scene.Destroy(i.gameObject()); }, false,
         kItemsLayer, false},
        {"an item taken out of its cell",
         [](TestItem& i) {
             // Both links are cut here, to the cell and to the parent transform. The next case
             // clears only the item's own cell pointer, while the cell still holds the item.
             i.Cell()->Detach();
             i.transform().SetParent(nullptr);
         },
         false, kItemsLayer, false},
        {"an item that lost its cell", [](TestItem& i) { i.SetCell(nullptr); }, false, kItemsLayer,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::platform::Haptics::Device().ClearPlayed();
        TestItem& item = PlaceItem(4, 3, c.colliderOnChild, c.layer);
        // The item reference may be dead by the time of the clean-up, since one case destroys it.
        // This handle can still be asked whether the object is alive.
        const engine::Ref<engine::GameObject> object = &item.gameObject();
        Frame();
        Press(ScreenAt(CellPoint(4)));
        // The change is made after the press but before the first held frame, which is when the
        // cast runs. The drag has therefore begun normally, and only the hit itself is judged. The
        // second hold shows that a valid item is not added again.
        c.prepare(item);
        Hold(ScreenAt(CellPoint(4)));
        Hold(ScreenAt(CellPoint(4)));
        EXPECT_EQ(player->currentQueue->mergeables.size(), c.joins ? 1u : 0u);
        EXPECT_EQ(Count(Haptic::LightImpact), c.joins ? 1 : 0);
        EXPECT_EQ(player->PreviouslyClearedCells().size(), c.joins ? 1u : 0u);
        // Let go without a merge, so the next case starts clean.
        player->currentQueue->DestroyQueue();
        // The queue has already been destroyed, so this release merges nothing and input stays on
        // for the next case.
        Release(Empty());
        if (object.IsAlive()) scene.Destroy(*object);
        player->Clear();
        CellAt(4).Detach();
        Frame();
    }
}

TEST_F(PlayerControllerTest, AHitOnSomethingThatIsNeitherItemNorObstacleIsIgnored) {
    engine::GameObject& stray = scene.CreateGameObject("Stray");
    stray.layer = kItemsLayer;
    stray.transform().SetPosition(CellPoint(4));
    stray.AddComponent<engine::SphereCollider>();
    // This object carries the "Obstacle" tag but has no obstacle component, so the tag alone must
    // not end the drag. Had either stray object ended it, the item in cell 3, last on the route,
    // would not have joined.
    engine::GameObject& untagged = scene.CreateGameObject("Tagged but no obstacle");
    untagged.tag = "Obstacle";
    untagged.layer = kItemsLayer;
    untagged.transform().SetPosition(CellPoint(5));
    untagged.AddComponent<engine::SphereCollider>().radius = 0.4f;
    PlaceItem(3, 2);
    Frame();
    DragThrough({CellPoint(4), CellPoint(5), CellPoint(3)});
    ASSERT_NE(player->currentQueue, nullptr) << "the drag goes on";
    EXPECT_EQ(player->currentQueue->mergeables.size(), 1u);
    EXPECT_EQ(Count(Haptic::Failure), 0);
}

// [SECTION] Obstacles end the drag

TEST_F(PlayerControllerTest,
       AnObstacleEndsTheDragDynamiteThrowsTheItemsAwayAnyOtherMergesThemAtOnce) {
    struct Case {
        const char* name;
        ObstacleKind kind;
        int collected;
        bool merges;
    };
    const std::vector<Case> cases = {
        {"metal block after two items", ObstacleKind::Other, 2, true},
        {"dynamite after two items", ObstacleKind::Dynamite, 2, false},
        {"metal block with nothing collected", ObstacleKind::Other, 0, false},
        {"dynamite with nothing collected", ObstacleKind::Dynamite, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        merged.clear();
        engine::platform::Haptics::Device().ClearPlayed();
        player->SetIsEnabled(true);
        PlaceItem(0, 2);
        PlaceItem(1, 3);
        TestObstacle& obstacle = PlaceObstacle(2, c.kind);
        TestItem& after = PlaceItem(5, 4);
        Frame();
        std::vector<Vec3> route;
        for (int i = 0; i < c.collected; ++i) route.push_back(CellPoint(i));
        // With nothing to collect first, the press lands on the obstacle itself, so the drag ends
        // with an empty queue. Neither kind merges then, and input stays on.
        if (route.empty()) {
            Press(ScreenAt(CellPoint(2)));
            Hold(ScreenAt(CellPoint(2)));
        } else {
            route.push_back(CellPoint(2));
            DragThrough(route);
        }
        // A longer route holds two frames on the obstacle's cell, and still only one pulse is
        // allowed. An obstacle leaves currentQueue null, whereas a release leaves the finished
        // queue in place.
        EXPECT_EQ(obstacle.popups, 1) << "the drag ends at the first touch";
        EXPECT_EQ(player->currentQueue, nullptr);
        EXPECT_EQ(Count(Haptic::Failure), 1);
        EXPECT_FALSE(path->IsActive());
        EXPECT_TRUE(path->points.empty());
        EXPECT_EQ(player->IsEnabled(), !c.merges) << "only a merge switches input off";

        // Still held: the finger moves on over another item, then lets go.
        Hold(ScreenAt(CellPoint(5)));
        // Where nothing merged, input is still on, yet the held finger must not start a new drag
        // without a new press. The merged level checked below is 2 + 3 = 5; picking up this item
        // as well would make it 9.
        Hold(ScreenAt(CellPoint(5)));
        Release(ScreenAt(CellPoint(5)));
        Seconds(0.4f);
        EXPECT_EQ(after.popups, 0);
        EXPECT_EQ(merged.size(), c.merges ? 1u : 0u);
        if (c.merges) {
            EXPECT_EQ(merged[0]->GetComponent<TestItem>()->level, 5);
        }
        for (int i = 0; i < c.collected; ++i) EXPECT_TRUE(CellAt(i).IsFree()) << "cell " << i;
        EXPECT_FALSE(CellAt(2).IsFree()) << "the obstacle stays unless it removes itself";

        for (int i = 0; i < 9; ++i)
            if (!CellAt(i).IsFree()) scene.Destroy(CellAt(i).Child()->Transform().gameObject());
        for (auto& m : merged) scene.Destroy(*m);
        Frame();
    }
}

// [SECTION] Flights

struct FlightCase {
    // The name becomes part of the generated test name, where GoogleTest accepts no spaces.
    const char* name;
    // Runs 0.1 s into the flight of items 0 and 1.
    void (*meanwhile)(MergeFixture& f, std::vector<TestItem*>& items);
    bool fused;
    float untilSeconds;  // after `meanwhile`, before the checks
};

class PlayerControllerFlightTest : public MergeFixture,
                                   public ::testing::WithParamInterface<FlightCase> {};

TEST_P(PlayerControllerFlightTest, AMergeInTheAirEndsWithoutLeavingInputOffOrAQueueBehind) {
    const FlightCase& c = GetParam();
    std::vector<TestItem*> items = {&PlaceItem(0, 1), &PlaceItem(1, 1)};
    // Handles rather than the raw pointers in `items`, which dangle once the merge has destroyed
    // the flown objects.
    const std::vector<engine::Ref<engine::GameObject>> flown = {&items[0]->gameObject(),
                                                                &items[1]->gameObject()};
    PlaceItem(8, 4);
    // Read now because one case destroys the level and the grid with it. Both items lie in the
    // bottom row, so their average height is -1.5.
    const float height = CellPoint(0).y;
    Frame();
    DragThrough({CellPoint(0), CellPoint(1)});
    Release(ScreenAt(CellPoint(1)));
    Seconds(0.1f);
    c.meanwhile(*this, items);
    Seconds(c.untilSeconds);

    EXPECT_EQ(merged.size(), c.fused ? 1u : 0u);
    EXPECT_EQ(player->FlyingQueuesCount(), 0u) << "a finished flight lets its queue go";
    if (c.fused) {
        EXPECT_EQ(merged[0]->GetComponent<TestItem>()->level, 2);
        ExpectNear(merged[0]->transform().position(), {kColumnPoint.x, height, kColumnPoint.z},
                   "at the column");
    }
    Frame();
    for (const auto& item : flown) EXPECT_FALSE(item) << "the flown items are gone";
}

const FlightCase kFlightCases[] = {
    {"ANewDragReplacesTheQueue",
     [](MergeFixture& f, std::vector<TestItem*>& items) {
         // The first merge switched input off, so a second drag during the flight needs it
         // switched back on by hand.
         f.player->SetIsEnabled(true);
         // The new drag starts on an item in the air, then reaches a waiting one.
         f.Press(f.ScreenAt(items[0]->transform().position()));
         // The position is read again for each call because the item keeps moving. An item already
         // in flight must not join: the total of 3 impacts is two from the first drag and one for
         // cell 8.
         f.Hold(f.ScreenAt(items[0]->transform().position()));
         f.Hold(f.ScreenAt(items[0]->transform().position()));
         f.Hold(f.ScreenAt(f.CellPoint(8)));
         ASSERT_NE(f.player->currentQueue, nullptr);
         EXPECT_EQ(f.player->currentQueue->mergeables.size(), 1u)
             << "the new drag has only its own item";
         EXPECT_EQ(f.Count(PlayerController::Haptic::LightImpact), 3);
         EXPECT_EQ(f.player->FlyingQueuesCount(), 1u);
     },
     true, 0.2f},
    {"TheLastItemVanishes",
     [](MergeFixture& f, std::vector<TestItem*>& items) {
         // The checks run only 6 + 2 = 8 frames after the release, well before a normal landing.
         // Losing the last item must therefore complete the merge early, still at the column and
         // still at level 2, with the lost item counted in the sum.
         f.scene.Destroy(items.back()->gameObject());
     },
     true, 2 * MergeFixture::kFrame},
    {"TheLevelGoes",
     [](MergeFixture& f, std::vector<TestItem*>&) { f.scene.Destroy(*f.levelObject); }, false,
     0.3f},
};
INSTANTIATE_TEST_SUITE_P(Flights, PlayerControllerFlightTest, ::testing::ValuesIn(kFlightCases),
                         [](const ::testing::TestParamInfo<FlightCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(PlayerControllerTest, ALadderWithNoStepAtAllDropsTheItemsAndGivesInputBack) {
    // Without any step there is no last template to fall back on either. The items are still used
    // up and their cells freed, but nothing is announced through OnMerged.
    data->ranges.clear();
    engine::LogCapture log;
    PlaceItem(0, 1);
    PlaceItem(1, 1);
    Frame();
    DragThrough({CellPoint(0), CellPoint(1)});
    Release(ScreenAt(CellPoint(1)));
    Seconds(0.4f);
    EXPECT_TRUE(merged.empty());
    EXPECT_TRUE(log.Contains("no item to make for level 2"));
    EXPECT_TRUE(player->IsEnabled()) << "nothing falls, so nothing else would switch input on";
    EXPECT_TRUE(CellAt(0).IsFree());
    EXPECT_TRUE(CellAt(1).IsFree());
}

// [SECTION] The queue itself

TEST_F(PlayerControllerTest, TheCentreIsTheAverageOfTheItemsStillThereAndZeroForNone) {
    PlayerController::MergeQueue queue(*data);
    EXPECT_EQ(queue.Center(), Vec3(0));
    // Merging an empty queue changes nothing: it stays unfinished and input stays on.
    queue.Merge();
    EXPECT_FALSE(queue.IsFinished()) << "an empty queue has nothing to merge";
    EXPECT_TRUE(player->IsEnabled());

    TestItem& a = PlaceItem(0, 1);
    TestItem& b = PlaceItem(1, 1);
    TestItem& d = PlaceItem(5, 1);
    queue.Add(a);
    queue.Add(b);
    queue.Add(d);
    ExpectNear(queue.Center(), (CellPoint(0) + CellPoint(1) + CellPoint(5)) / 3.0f, "three items");
    // No frame runs between this and the next line, so the queue must leave out an item as soon as
    // its destruction is requested. The centre moves from (0, -1, 10) to (-0.75, -1.5, 10).
    scene.Destroy(d.gameObject());
    ExpectNear(queue.Center(), (CellPoint(0) + CellPoint(1)) * 0.5f, "a destroyed item left out");
}

TEST_F(PlayerControllerTest, AFinishedQueueTakesNothingMoreAndMergesOnce) {
    PlayerController::MergeQueue queue(*data);
    TestItem& a = PlaceItem(0, 1);
    TestItem& b = PlaceItem(1, 1);
    queue.Add(a);
    queue.Merge();
    ASSERT_TRUE(queue.IsFinished());
    // Both calls come after the merge has begun and must have no effect: the second item stays
    // out, and only one fused item is reported when the flight ends.
    queue.Add(b);
    queue.Merge();
    EXPECT_EQ(queue.mergeables.size(), 1u);
    Seconds(0.4f);
    EXPECT_EQ(merged.size(), 1u);
}

}  // namespace
}  // namespace merge_test
