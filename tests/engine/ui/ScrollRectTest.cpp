#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace engine::test {
namespace {

// A button that keeps its press but lets the scroll view around it scroll.
class ScrollingButton : public Component,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IBeginDragHandler,
                        public IDragHandler,
                        public IEndDragHandler {
    ENGINE_COMPONENT(ScrollingButton)
public:
    Ref<ScrollRect> parentScrollRect;
    int downs = 0, ups = 0;
    void OnPointerDown(PointerEventData&) override { ++downs; }
    void OnPointerUp(PointerEventData&) override { ++ups; }
    void OnBeginDrag(PointerEventData& d) override {
        if (parentScrollRect) parentScrollRect->OnBeginDrag(d);
    }
    void OnDrag(PointerEventData& d) override {
        if (parentScrollRect) parentScrollRect->OnDrag(d);
    }
    void OnEndDrag(PointerEventData& d) override {
        if (parentScrollRect) parentScrollRect->OnEndDrag(d);
    }
};

// A 400×400 view with a 400×1200 list hanging from its top edge: the list
// can travel 800 units up.
class Scrolling : public UiFixture {
protected:
    Scrolling() {
        scene.CreateGameObject("EventSystem").AddComponent<EventSystem>();
        Image& viewImage = Box("View", {0, 0}, {400, 400});
        view = &viewImage.gameObject();
        view->AddComponent<RectMask2D>();
        scroll = &view->AddComponent<ScrollRect>();
        content = &Rect("Content", {0, 0}, {0, 1200}, view);
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        scroll->content = content;
        scroll->horizontal = false;
        Frame();
    }
    float Y() const { return content->anchoredPosition.y; }

    // Press at `from` (canvas units from the centre), pass the drag threshold,
    // then move the finger by `by` in `steps` frames; optionally release.
    void Drag(Vec2 from, Vec2 by, int steps, bool release = true) {
        input().InjectMouse(Screenpoint(from), true);
        Frame();
        Vec2 start = from + Vec2(0, by.y < 0 ? -40 : 40);  // the drag begins here
        input().InjectMouse(Screenpoint(start), true);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            input().InjectMouse(Screenpoint(start + by * (static_cast<float>(i) / static_cast<float>(steps))), true);
            Frame();
        }
        if (release) {
            input().InjectMouse(Screenpoint(start + by), false);
            Frame();
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    GameObject* view = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(Scrolling, EdgesHoldByMovementType) {
    using M = ScrollRect::MovementType;
    // Pulling the list 200 units down past its top edge, finger still held, then let go.
    const float rubber = (1 - 1 / (200 * 0.55f / 400 + 1)) * 400;
    struct Case {
        const char* name;
        M type;
        float pulled;   // the list's position while still held
        float settled;  // two seconds after release
    };
    std::vector<Case> cases = {
        {"clamped stops at the edge", M::Clamped, 0, 0},
        {"elastic gives less than the finger and springs back", M::Elastic, -200 + (200 - rubber), 0},
        {"unrestricted follows the finger", M::Unrestricted, -200, -200},
    };
    for (const Case& c : cases) {
        content->anchoredPosition = {0, 0};
        scroll->movementType = c.type;
        scroll->inertia = false;
        Drag({0, 0}, {0, -200}, 4, false);
        EXPECT_NEAR(Y(), c.pulled, 1e-2f) << c.name;
        input().InjectMouse(Screenpoint({0, -240}), false);
        Frames(120);
        EXPECT_NEAR(Y(), c.settled, 0.5f) << c.name;
        EXPECT_FALSE(scroll->dragging());
    }
}

TEST_F(Scrolling, ClampedContentNeverPassesEitherEnd) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    Drag({0, -100}, {0, 2000}, 5);
    EXPECT_NEAR(Y(), 800, 1e-2f);
    Frames(60);  // inertia does not carry it further
    EXPECT_NEAR(Y(), 800, 1e-2f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
}

TEST_F(Scrolling, AFlingGlidesOnAndComesToRestInsideTheBounds) {
    Drag({0, -150}, {0, 300}, 3);  // fast: 100 units a frame
    float released = Y();
    Frame();
    EXPECT_GT(Y(), released);  // still moving after the finger left
    EXPECT_GT(scroll->velocity().y, 0);
    float speed = scroll->velocity().y;
    Frame();
    EXPECT_LT(scroll->velocity().y, speed);  // slowing down
    Frames(600);
    EXPECT_EQ(scroll->velocity(), Vec2(0));
    EXPECT_GE(Y(), -0.5f);
    EXPECT_LE(Y(), 800.5f);

    // A press stops a glide at once.
    content->anchoredPosition = {0, 300};
    scroll->SetVelocity({0, 2000});
    input().InjectMouse(Screenpoint({0, 0}), true);
    Frame();
    EXPECT_EQ(scroll->velocity(), Vec2(0));
}

TEST_F(Scrolling, ContentSmallerThanTheViewStaysInPlace) {
    content->sizeDelta = {0, 200};
    for (auto type : {ScrollRect::MovementType::Clamped, ScrollRect::MovementType::Elastic}) {
        scroll->movementType = type;
        Drag({0, -100}, {0, 150}, 3);
        Frames(120);
        EXPECT_NEAR(Y(), 0, 0.5f);
        EXPECT_EQ(scroll->normalizedPosition().y, 0);
    }
}

TEST_F(Scrolling, NormalizedPositionRunsFromBottomToTop) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
    struct Case {
        float normalized, anchoredY;
    };
    std::vector<Case> cases = {{0, 800}, {0.5f, 400}, {1, 0}, {0.25f, 600}};
    int changes = 0;
    scroll->onValueChanged.Subscribe([&](Vec2) { ++changes; });
    for (const Case& c : cases) {
        scroll->SetVerticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(Y(), c.anchoredY, 1e-2f) << c.normalized;
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalized, 1e-4f);
    }
    EXPECT_EQ(changes, static_cast<int>(cases.size()));
}

TEST_F(Scrolling, ADragStartedOnAButtonScrollsTheViewThroughTheButton) {
    // Centred 150 units below the view's centre (the list's own centre is 400 below).
    Image& item = Box("Item", {0, 250}, {300, 100}, &content->gameObject());
    auto& button = item.gameObject().AddComponent<ScrollingButton>();
    scroll->inertia = false;
    // Without forwarding the button swallows the drag.
    Drag({0, -150}, {0, 200}, 4);
    EXPECT_NEAR(Y(), 0, 1e-3f);
    EXPECT_EQ(button.downs, 1);
    EXPECT_EQ(button.ups, 1);

    button.parentScrollRect = scroll;
    Drag({0, -150}, {0, 200}, 4);
    EXPECT_NEAR(Y(), 200, 1e-2f);
    EXPECT_EQ(button.downs, 2);
    EXPECT_EQ(button.ups, 2);  // the button keeps its press to the end

    // A disabled scroll view does not move; the button sits 200 units higher now.
    scroll->SetEnabled(false);
    Drag({0, 50}, {0, 200}, 4);
    EXPECT_NEAR(Y(), 200, 1e-2f);
}

}  // namespace
}  // namespace engine::test
