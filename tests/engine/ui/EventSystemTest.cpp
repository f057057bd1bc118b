/*
 * Feeds injected mouse and touch input to an EventSystem on the fixture's canvas and compares the
 * handler calls that come out. The recording components append text lines to one log owned by the
 * Events fixture, so calls on different objects form a single sequence whose order can be checked.
 * Injected input takes effect when a frame is stepped, so a gesture is written as a series of
 * frames. The raycast test steps no frames and queries the hit list directly.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace engine::test {
namespace {

using Lines = std::vector<std::string>;

// Records the presses it receives as "<object>:<event>".
class PressTarget : public Component,
                    public IPointerDownHandler,
                    public IPointerUpHandler,
                    public IPointerClickHandler,
                    public IPointerExitHandler {
    ENGINE_COMPONENT(PressTarget)
public:
    Lines* log = nullptr;
    void OnPointerDown(PointerEventData& d) override { Write("down", d); }
    void OnPointerUp(PointerEventData& d) override { Write("up", d); }
    void OnPointerClick(PointerEventData& d) override { Write("click", d); }
    void OnPointerExit(PointerEventData& d) override { Write("exit", d); }

private:
    void Write(const char* what, const PointerEventData& d) {
        std::string line = gameObject().name + ":" + what;
        // Mouse lines carry no suffix, while a touch adds its pointer id, as in "Left:down#0".
        if (d.pointerId != PointerEventData::kMousePointerId) line += "#" + std::to_string(d.pointerId);
        log->push_back(line);
    }
};

// Records the drags it receives.
class DragTarget : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
    ENGINE_COMPONENT(DragTarget)
public:
    Lines* log = nullptr;
    Vec2 moved{0};
    void OnBeginDrag(PointerEventData&) override { log->push_back(gameObject().name + ":begin"); }
    void OnDrag(PointerEventData& d) override {
        moved += d.delta;
        log->push_back(gameObject().name + ":drag");
    }
    void OnEndDrag(PointerEventData&) override { log->push_back(gameObject().name + ":end"); }
};

class Events : public UiFixture {
protected:
    Events() {
        system = &scene.CreateGameObject("EventSystem").AddComponent<EventSystem>();
    }
    PressTarget& Presses(GameObject& go) {
        auto& t = go.AddComponent<PressTarget>();
        t.log = &log;
        return t;
    }
    DragTarget& Drags(GameObject& go) {
        auto& t = go.AddComponent<DragTarget>();
        t.log = &log;
        return t;
    }
    // One frame with the mouse at a canvas-unit offset from the centre.
    void Mouse(Vec2 canvasOffset, bool down) {
        // Offsets are halved into pixels, so {0, 40} lands 20 pixels above the centre. Calling
        // this twice with the same arguments gives a second frame without movement.
        input().InjectMouse(Screenpoint(canvasOffset), down);
        Frame();
    }
    std::vector<std::string> HitNames(Vec2 canvasOffset) {
        std::vector<std::string> names;
        for (const RaycastResult& r : EventSystem::RaycastAll(scene, Screenpoint(canvasOffset)))
            names.push_back(r.gameObject->name);
        return names;
    }

    EventSystem* system = nullptr;
    Lines log;
};

TEST_F(Events, RaycastReturnsEveryGraphicUnderThePointTopMostFirst) {
    Image& back = Box("Back", {0, 0}, {400, 400});
    Box("Child", {0, 0}, {100, 100}, &back.gameObject());
    Box("Front", {50, 0}, {200, 200});
    Box("NotATarget", {0, 0}, {400, 400}).raycastTarget = false;
    Image& blocked = Box("Blocked", {0, 0}, {400, 400});
    blocked.gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false;
    Box("Inactive", {0, 0}, {400, 400}).gameObject().SetActive(false);
    Image& dot = Box("Dot", {0, 0}, {100, 100});
    dot.circle = true;

    // A second canvas sorted above the first, though created after it.
    GameObject& overlay = scene.CreateGameObject("Overlay");
    overlay.AddComponent<RectTransform>();
    overlay.AddComponent<Canvas>().sortingOrder = 5;
    GameObject& popup = scene.CreateGameObject("Popup", &overlay.transform());
    popup.AddComponent<RectTransform>().sizeDelta = {60, 60};
    popup.AddComponent<Image>();

    struct Case {
        Vec2 at;
        std::vector<std::string> hits;
    };
    // At {45, 45} the popup, reaching 30 units, is missed, and the dot's radius of 50 is less than
    // the distance of about 63.6. A child is listed before its parent. NotATarget, Blocked and
    // Inactive stay out although their squares cover the first three points.
    std::vector<Case> cases = {
        {{0, 0}, {"Popup", "Dot", "Front", "Child", "Back"}},
        {{45, 45}, {"Front", "Child", "Back"}},  // inside the dot's square, outside its circle
        {{-150, 0}, {"Back"}},
        {{0, 300}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(HitNames(c.at), c.hits) << c.at.x << "," << c.at.y;
    // Raycasts answer whether or not the event system is on.
    system->SetEnabled(false);
    EXPECT_EQ(HitNames({-150, 0}), std::vector<std::string>{"Back"});
}

TEST_F(Events, PressesGoToTheNearestAncestorThatHandlesThem) {
    // Only the button handles presses. The icon is the topmost hit at the centre, so the event has
    // to climb from Icon through Label to Button.
    GameObject& button = Box("Button", {0, 0}, {300, 100}).gameObject();
    Presses(button);
    Image& label = Box("Label", {0, 0}, {200, 80}, &button);
    Box("Icon", {0, 0}, {40, 40}, &label.gameObject());

    struct Case {
        const char* gesture;
        Vec2 press, release;
        Lines expected;
    };
    // Sliding off logs exit before up because the move and the release fall in separate frames. A
    // press at {0, 400} hits nothing, so releasing over the button gives neither up nor click,
    // just the exit when the mouse is parked.
    std::vector<Case> cases = {
        {"tap on the icon", {0, 0}, {0, 0}, {"Button:down", "Button:up", "Button:click", "Button:exit"}},
        {"press and slide off", {0, 0}, {0, 400}, {"Button:down", "Button:exit", "Button:up"}},
        {"press beside, release on it", {0, 400}, {0, 0}, {"Button:exit"}},
    };
    for (const Case& c : cases) {
        log.clear();
        Mouse(c.press, true);
        Mouse(c.release, true);
        Mouse(c.release, false);
        Mouse({0, 900}, false);  // park the mouse away: it leaves what it is over
        EXPECT_EQ(log, c.expected) << c.gesture;
    }
}

TEST_F(Events, MouseLeavingAHeldButtonIsAnExitAndNoClick) {
    GameObject& button = Box("Button", {0, 0}, {300, 100}).gameObject();
    Presses(button);
    Mouse({0, 0}, true);
    Mouse({0, 300}, true);
    Mouse({0, 0}, true);  // coming back does not restore the click
    Mouse({0, 0}, false);
    EXPECT_EQ(log, (Lines{"Button:down", "Button:exit", "Button:up", "Button:click"}));
}

TEST_F(Events, DragsGoToTheNearestDragHandlerAndLetThePressGo) {
    GameObject& list = Box("List", {0, 0}, {600, 600}).gameObject();
    Drags(list);
    // Has no Image, so a raycast does not return it; it gets the drag as the nearest ancestor of
    // Item with a drag handler, ahead of List.
    GameObject& inner = Rect("Inner", {0, 0}, {600, 600}, &list).gameObject();
    DragTarget& innerDrags = Drags(inner);
    GameObject& item = Box("Item", {0, 0}, {200, 100}, &inner).gameObject();
    Presses(item);

    Mouse({0, 0}, true);
    Mouse({0, 10}, true);  // 5 pixels: below the 10-pixel threshold
    EXPECT_EQ(log, (Lines{"Item:down"}));
    // Crossing the threshold gives begin, up on the item and the first drag within this one frame.
    // The item's top edge is 50 units from the centre, so the pointer leaves it in the next frame,
    // at 60.
    Mouse({0, 40}, true);  // 20 pixels from the press
    Mouse({0, 60}, true);
    Mouse({0, 60}, true);  // no movement, no drag event
    Mouse({0, 80}, false);
    // The item also hears the pointer leave it once the drag has carried it off.
    EXPECT_EQ(log, (Lines{"Item:down", "Inner:begin", "Item:up", "Inner:drag", "Item:exit", "Inner:drag",
                          "Inner:drag", "Inner:end"}));
    // The deltas are 15, 10 and 10 pixels: from 10 to 40 units, 40 to 60, and 60 to 80 in the
    // release frame. The 5 pixels moved below the threshold are not counted.
    EXPECT_EQ(innerDrags.moved, Vec2(0, 35));  // from the first dragged frame on, in pixels
}

TEST_F(Events, SwitchingTheSystemOffEndsWhatIsInProgressWithoutAClick) {
    GameObject& button = Box("Button", {0, 0}, {300, 100}).gameObject();
    Presses(button);
    Drags(button);
    Mouse({0, 0}, true);
    Mouse({0, 40}, true);
    log.clear();
    system->SetEnabled(false);
    // Here one object handles both press and drag, so the press outlives the start of the drag and
    // its up arrives only now. The calls come from inside SetEnabled, with no frame stepped in
    // between.
    EXPECT_EQ(log, (Lines{"Button:exit", "Button:end", "Button:up"}));
    log.clear();
    Mouse({0, 0}, false);  // released while off
    system->SetEnabled(true);
    Mouse({0, 0}, false);
    EXPECT_EQ(log, Lines{});
}

TEST_F(Events, EachFingerIsItsOwnPointerAndACanceledTouchNeverClicks) {
    GameObject& left = Box("Left", {-300, 0}, {200, 200}).gameObject();
    GameObject& right = Box("Right", {300, 0}, {200, 200}).gameObject();
    Presses(left);
    Presses(right);
    input().InjectTouch(11, TouchPhase::Began, Screenpoint({-300, 0}));
    Frame();
    input().InjectTouch(12, TouchPhase::Began, Screenpoint({300, 0}));
    Frame();
    EXPECT_TRUE(system->IsPointerOverGameObject());  // the first finger is the default pointer
    input().InjectTouch(11, TouchPhase::Ended, Screenpoint({-300, 0}));
    Frame();
    input().InjectTouch(12, TouchPhase::Canceled, Screenpoint({300, 0}));
    Frame();
    // Touch ids 11 and 12 show up as pointer ids 0 and 1. A finger that ends gives up, click,
    // exit, whereas a canceled one gives exit, then up.
    EXPECT_EQ(log, (Lines{"Left:down#0", "Right:down#1", "Left:up#0", "Left:click#0", "Left:exit#0", "Right:exit#1",
                          "Right:up#1"}));
}

TEST_F(Events, TheDefaultPointerIsTheFirstTouchElseTheMouse) {
    Box("Panel", {0, 0}, {200, 200});
    input().InjectMouse(Screenpoint({0, 500}), false);
    Frame();
    EXPECT_FALSE(system->IsPointerOverGameObject());
    input().InjectTouch(1, TouchPhase::Began, Screenpoint({0, 0}));
    Frame();
    EXPECT_TRUE(system->IsPointerOverGameObject());
    // The mouse still rests 500 units up, outside the panel, so asking for it by id gives a
    // different answer from the default pointer.
    EXPECT_FALSE(system->IsPointerOverGameObject(PointerEventData::kMousePointerId));
    EXPECT_EQ(EventSystem::current(), system);
}

}  // namespace
}  // namespace engine::test
