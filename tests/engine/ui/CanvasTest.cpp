/*
 * Checks canvas scaling, rectangle layout, the draw list and text fitting with exact numbers and
 * without a renderer. A test sets up objects under a canvas, asks for corners or builds a draw
 * list, and compares the result with pixels worked out by hand. Apart from the scaling tests, the
 * numbers assume a 1080×1920 unit canvas on a 540×960 pixel screen, so each canvas unit is half a
 * pixel. Screen positions count up from the bottom, draw list positions count down from the top.
 * The screen size is global state, so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "UiFixture.h"
#include "engine/core/EnumNames.h"
#include "engine/ui/Text.h"

namespace engine::test {
namespace {

// The two ratios are blended as a geometric mean, not an arithmetic one. For 1920×1080 at match
// 0.5 they are 1.778 and 0.5625, whose product is 1, so the scale is 1; a plain average would give
// 1.17. Match 0 uses the width alone and match 1 the height alone.
TEST(CanvasScale, BlendsWidthAndHeightRatiosByMatch) {
    struct Case {
        int w, h;
        float match;
        float expected;
    };
    std::vector<Case> cases = {
        {1080, 1920, 0.5f, 1.0f},  {540, 960, 0.5f, 0.5f},   {540, 960, 0.0f, 0.5f},
        {1080, 2340, 0.0f, 1.0f},  {1080, 2340, 1.0f, 2340.0f / 1920}, {1080, 2340, 0.5f, std::sqrt(2340.0f / 1920)},
        {1920, 1080, 0.5f, std::sqrt((1920.0f / 1080) * (1080.0f / 1920))},
    };
    Scene scene;
    auto& c = scene.CreateGameObject("Canvas").AddComponent<Canvas>();
    for (const Case& k : cases) {
        Screen::SetSize(k.w, k.h);
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.scaleFactor(), k.expected, 1e-5f) << k.w << "x" << k.h << " match " << k.match;
    }
    // Restores the size that the pixel values in the layout and drawing tests are based on.
    Screen::SetSize(540, 960);
}

// Expand fits the whole reference on the screen, Shrink fills the screen with it.
TEST(CanvasScale, ExpandTakesTheSmallerRatioAndShrinkTheLarger) {
    // For 768×1024 the ratios are 0.711 by width and 0.533 by height, so Expand takes the second
    // and Shrink the first.
    struct Case {
        int w, h;
        Canvas::ScreenMatchMode mode;
        float expected;
    };
    using M = Canvas::ScreenMatchMode;
    const std::vector<Case> cases = {
        {540, 960, M::Expand, 0.5f},           {540, 1200, M::Expand, 0.5f},  // a taller phone: by the width
        {768, 1024, M::Expand, 1024.0f / 1920}, {768, 1024, M::Shrink, 768.0f / 1080},
        {540, 1200, M::Shrink, 1200.0f / 1920},
    };
    Scene scene;
    auto& c = scene.CreateGameObject("Canvas").AddComponent<Canvas>();
    c.matchWidthOrHeight = 1;  // ignored by both modes
    for (const Case& k : cases) {
        Screen::SetSize(k.w, k.h);
        c.screenMatchMode = k.mode;
        EXPECT_NEAR(c.scaleFactor(), k.expected, 1e-5f) << k.w << "x" << k.h;
        // The size is in canvas units: 540×1200 at 0.5 is 1080×2400, so the reference fits. Shrink
        // may cut it off, 768×1024 leaving only 1440 units of height, so its bound is 0. The small
        // slack absorbs rounding in the division.
        EXPECT_GE(c.size().x + 1e-3f, k.mode == M::Expand ? 1080.0f : 0.0f) << "the reference width fits";
        EXPECT_GE(c.size().y + 1e-3f, k.mode == M::Expand ? 1920.0f : 0.0f) << "the reference height fits";
    }
    Screen::SetSize(540, 960);
}

using Layout = UiFixture;

// The size is added to the span between the anchors. With equal anchors it is the size itself; for
// the stretched row, 1080 - 40 = 1040 units are 520 pixels, from 10 to 530. The pivot says which
// point of the rectangle sits at the position, so (0, 1) hangs it down and to the right from
// there.
TEST_F(Layout, AnchorsOffsetsAndPivotPlaceTheRectangleOnScreen) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Vec2 bottomLeft, topRight;  // screen pixels, bottom-left origin
    };
    // The canvas is 1080×1920 units drawn at half scale on 540×960 pixels.
    std::vector<Case> cases = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {220, 455}, {320, 505}},
        {"moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -200}, {200, 100}, {270, 355}, {370, 405}},
        {"pivot at a corner", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {200, 100}, {270, 430}, {370, 480}},
        {"top-left anchor", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 100}, {5, 905}, {55, 955}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -80}, {10, 20}, {530, 940}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 150}, {0, 300}, {0, 75}, {540, 225}},
    };
    for (const Case& c : cases) {
        RectTransform& rt = Rect(c.name, c.position, c.size);
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        // Corners 0 and 2 are the bottom left and the top right. They are read after the anchors
        // and pivot were changed, so the layout has to follow the current values.
        auto corners = rt.GetWorldCorners();
        EXPECT_NEAR(corners[0].x, c.bottomLeft.x, 1e-3f) << c.name;
        EXPECT_NEAR(corners[0].y, c.bottomLeft.y, 1e-3f) << c.name;
        EXPECT_NEAR(corners[2].x, c.topRight.x, 1e-3f) << c.name;
        EXPECT_NEAR(corners[2].y, c.topRight.y, 1e-3f) << c.name;
    }
}

TEST_F(Layout, ChildrenFollowTheParentsRectangleScaleAndRotation) {
    RectTransform& parent = Rect("Parent", {0, 0}, {400, 400});
    parent.transform().SetLocalScale(Vec3(0.5f));
    RectTransform& child = Rect("Child", {0, 0}, {0, 0}, &parent.gameObject());
    child.anchorMin = {0.5f, 0};
    // With a size of zero the child fills exactly its anchor span, so all its numbers come from
    // the parent.
    child.anchorMax = {1, 1};  // right half of the parent
    auto corners = child.GetWorldCorners();
    // Parent: 400 units at scale 0.5 = 100 px square around the centre (270, 480).
    EXPECT_NEAR(corners[0].x, 270, 1e-3f);
    EXPECT_NEAR(corners[0].y, 430, 1e-3f);
    EXPECT_NEAR(corners[2].x, 320, 1e-3f);
    EXPECT_NEAR(corners[2].y, 530, 1e-3f);

    parent.transform().SetLocalScale(Vec3(1));
    parent.transform().SetLocalEulerAngles({0, 0, 90});  // counter-clockwise a quarter turn
    // The point is 100 pixels or 200 units above the parent's centre, which after the turn is x =
    // 200 in the parent. The child's centre lies at x = 100, leaving (100, 0).
    Vec2 local = child.ScreenToLocal({270, 580});  // straight above the centre = the child's right side
    EXPECT_NEAR(local.x, 100, 1e-2f);
    EXPECT_NEAR(local.y, 0, 1e-2f);
}

TEST_F(Layout, MovingOneEdgeKeepsTheOther) {
    RectTransform& rt = Rect("Content", {0, 0}, {0, 0});
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    // A pivot off the centre makes position and size depend on each other unevenly. Setting the
    // lower edge to 150 takes a size of -150 and a position of 112.5: 112.5 + 0.25 * 150 = 150
    // below, and 112.5 - 0.75 * 150 = 0 above.
    rt.pivot = {0.5f, 0.25f};
    rt.SetOffsetMin({0, 150});  // leave room for a banner at the bottom
    EXPECT_EQ(rt.offsetMin(), Vec2(0, 150));
    EXPECT_EQ(rt.offsetMax(), Vec2(0, 0));
    rt.SetOffsetMax({-20, -30});
    EXPECT_EQ(rt.offsetMin(), Vec2(0, 150));
    EXPECT_EQ(rt.offsetMax(), Vec2(-20, -30));
    EXPECT_NEAR(rt.rect().height, 1920 - 180, 1e-3f);
    // The anchors still span the full 1080 units, so the size has to become -580 for the rectangle
    // to be 500 wide.
    rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 500);
    EXPECT_NEAR(rt.rect().width, 500, 1e-3f);
}

// [SECTION] Drawing

using Drawing = UiFixture;

// Throws if the index is out of range or the item is not a quad, so a wrong list fails the test.
// The reference points into the list and is no longer valid after Clear.
const DrawQuad& QuadAt(const DrawList2D& list, std::size_t i) { return std::get<DrawQuad>(list.items.at(i)); }
// Maps a corner of the unit square to pixels. The third component of 1 is what lets the
// translation in the matrix take effect.
Vec2 Apply(const glm::mat3& m, Vec2 unit) { return Vec2(m * glm::vec3(unit, 1)); }

// A parent is drawn before its children, and those before the parent's next sibling, so later
// quads cover earlier ones. The inactive object and the disabled image leave no quad, hence three
// items out of five boxes.
TEST_F(Drawing, QuadsComeInHierarchyOrderWithTopLeftPixelTransforms) {
    Image& back = Box("Back", {0, 0}, {200, 100});
    Image& child = Box("Child", {0, 0}, {50, 50}, &back.gameObject());
    Image& front = Box("Front", {300, 0}, {100, 100});
    back.color = {1, 0, 0, 1};
    child.color = {0, 1, 0, 1};
    front.color = {0, 0, 1, 1};
    Box("Hidden", {0, 0}, {10, 10}).gameObject().SetActive(false);
    Box("Disabled", {0, 0}, {10, 10}).SetEnabled(false);

    DrawList2D list;
    Canvas::BuildAll(scene, list);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(QuadAt(list, 0).color, back.color);
    EXPECT_EQ(QuadAt(list, 1).color, child.color);
    EXPECT_EQ(QuadAt(list, 2).color, front.color);
    // Back: 100×50 px centred on (270, 480) from the bottom = (270, 480) from the top.
    const DrawQuad& q = QuadAt(list, 0);
    EXPECT_EQ(Apply(q.transform, {0, 0}), Vec2(220, 455));  // top-left
    EXPECT_EQ(Apply(q.transform, {1, 1}), Vec2(320, 505));  // bottom-right
    EXPECT_EQ(q.size, Vec2(100, 50));
    // Front sits 150 px right of the centre and higher up means a smaller y.
    Rect("Raised", {0, 200}, {100, 100}).gameObject().AddComponent<Image>();
    // Starting from an empty list makes index 3 the fourth quad of this build. Raised by 200
    // units, its centre is 480 - 100 = 380 pixels from the top, and half of its 50 pixels above
    // that is 355.
    list.Clear();
    Canvas::BuildAll(scene, list);
    EXPECT_EQ(Apply(QuadAt(list, 3).transform, {0, 0}), Vec2(245, 355));
}

// Alpha is the product of the groups on the way up and the image's own colour: 0.5 * 0.5 * 0.8 =
// 0.2. The group that ignores its parents starts afresh and keeps 0.3.
TEST_F(Drawing, CanvasGroupsMultiplyAlphaUnlessOneIgnoresItsParents) {
    RectTransform& outer = Rect("Outer", {0, 0}, {100, 100});
    outer.gameObject().AddComponent<CanvasGroup>().alpha = 0.5f;
    RectTransform& inner = Rect("Inner", {0, 0}, {100, 100}, &outer.gameObject());
    inner.gameObject().AddComponent<CanvasGroup>().alpha = 0.5f;
    Image& faded = inner.gameObject().AddComponent<Image>();
    faded.color.a = 0.8f;
    RectTransform& own = Rect("Own", {0, 0}, {100, 100}, &outer.gameObject());
    auto& group = own.gameObject().AddComponent<CanvasGroup>();
    group.alpha = 0.3f;
    group.ignoreParentGroups = true;
    own.gameObject().AddComponent<Image>();
    Image& invisible = Box("Invisible", {0, 0}, {10, 10}, &outer.gameObject());
    invisible.color.a = 0;  // nothing to draw, but still a raycast target

    DrawList2D list;
    canvas->Build(list);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_NEAR(QuadAt(list, 0).color.a, 0.2f, 1e-6f);
    EXPECT_NEAR(QuadAt(list, 1).color.a, 0.3f, 1e-6f);
    // The group alpha alone, without the image's 0.8.
    EXPECT_NEAR(CanvasGroup::AlphaOf(inner.gameObject()), 0.25f, 1e-6f);
    EXPECT_EQ(EventSystem::RaycastAll(scene, Screenpoint({0, 0})).front().gameObject, &invisible.gameObject());
}

// Lengths are given in canvas units and arrive in pixels, so radius and outline are halved. The
// empty bar must be left out altogether, which leaves three quads from four images.
TEST_F(Drawing, ImageShapesAndFillsReachTheDrawList) {
    Image& round = Box("Round", {0, 0}, {200, 100});
    round.cornerRadius = 20;
    round.outlineWidth = 4;
    round.outlineColor = {1, 1, 0, 1};
    Image& dot = Box("Dot", {0, 0}, {50, 50});
    dot.circle = true;
    Image& bar = Box("Bar", {0, 0}, {300, 20});
    bar.type = Image::Type::Filled;
    bar.fillMethod = Image::FillMethod::Horizontal;
    bar.fillOrigin = Image::Right;
    bar.SetFillAmount(1.5f);  // clamped
    Image& empty = Box("Empty", {0, 0}, {300, 20});
    empty.type = Image::Type::Filled;
    empty.fillAmount = 0;  // draws nothing

    DrawList2D list;
    canvas->Build(list);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_FLOAT_EQ(QuadAt(list, 0).cornerRadius, 10);  // canvas units at half scale
    EXPECT_FLOAT_EQ(QuadAt(list, 0).outlineWidth, 2);
    EXPECT_EQ(QuadAt(list, 0).outlineColor, round.outlineColor);
    EXPECT_TRUE(QuadAt(list, 1).circle);
    EXPECT_EQ(QuadAt(list, 2).fill, FillMethod::Horizontal);
    EXPECT_EQ(QuadAt(list, 2).fillOrigin, 1);
    EXPECT_FLOAT_EQ(QuadAt(list, 2).fillAmount, 1);
}

TEST_F(Drawing, SlicedImagesWithATextureDrawNineCellsAndKeepTheirCorners) {
    Image& panel = Box("Panel", {0, 0}, {200, 100});
    panel.type = Image::Type::Sliced;
    static const int kTextureToken = 0;
    // Only a pointer that is not null is needed for the panel to count as textured. There is no
    // Texture behind it, so building the list must not read through it.
    panel.texture = reinterpret_cast<const Texture*>(&kTextureToken);
    panel.sliceBorderMin = panel.sliceBorderMax = {20, 20};
    panel.sliceUvMin = panel.sliceUvMax = {0.25f, 0.25f};
    DrawList2D list;
    canvas->Build(list);
    ASSERT_EQ(list.items.size(), 9u);
    const DrawQuad& topLeft = QuadAt(list, 0);
    EXPECT_EQ(topLeft.size, Vec2(10, 10));  // 20 units at half scale
    EXPECT_EQ(Apply(topLeft.transform, {0, 0}), Vec2(220, 455));
    EXPECT_EQ(topLeft.uv, Vec4(0, 0, 0.25f, 0.25f));
    // The centre loses a border on both sides: 200 - 40 = 160 units by 100 - 40 = 60 units, or 80
    // by 30 pixels. The corners keep their 10 pixels whatever the size of the panel.
    EXPECT_EQ(QuadAt(list, 4).size, Vec2(80, 30));  // the stretched centre

    panel.texture = nullptr;  // without a texture it is one (rounded) rectangle
    list.Clear();
    canvas->Build(list);
    EXPECT_EQ(list.items.size(), 1u);
}

// The quad is not cut; it carries the mask's rectangle with it. The view itself has no image, so
// the item is the only quad.
TEST_F(Drawing, MasksClipTheirDescendantsDrawingAndRaycasts) {
    RectTransform& view = Rect("View", {0, 0}, {200, 200});
    view.gameObject().AddComponent<RectMask2D>();
    Box("Item", {0, 100}, {100, 100}, &view.gameObject());
    DrawList2D list;
    canvas->Build(list);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_TRUE(QuadAt(list, 0).clipped);
    ScreenRect clip = QuadAt(list, 0).clip;
    EXPECT_EQ(Vec4(clip.x, clip.y, clip.width, clip.height), Vec4(220, 430, 100, 100));
    // The item's upper half sticks out of the view: no hits there.
    EXPECT_FALSE(EventSystem::RaycastAll(scene, Screenpoint({0, 90})).empty());
    EXPECT_TRUE(EventSystem::RaycastAll(scene, Screenpoint({0, 120})).empty());
}

// [SECTION] Texts

using Texts = UiFixture;

TEST_F(Texts, BestFitPicksTheLargestSizeThatFitsThroughTheMeasureSeam) {
    int calls = 0;
    // A fake font: every character is as wide as the size, lines are 1.2 sizes tall.
    canvas->measure = [&](std::string_view s, float px) {
        ++calls;
        TextMetrics m;
        m.lineHeight = 1.2f * px;
        m.size = {static_cast<float>(s.size()) * px, m.lineHeight};
        return m;
    };
    struct Case {
        const char* text;
        Vec2 rect;  // canvas units
        int minSize, maxSize, expected;
    };
    std::vector<Case> cases = {
        {"ABCD", {400, 200}, 10, 200, 100},  // width-bound: 4 × 100 = 400
        {"AB", {400, 60}, 10, 200, 50},      // height-bound: 1.2 × 50 = 60
        {"ABCDEFGHIJ", {50, 50}, 10, 40, 10},  // nothing fits: the minimum
        {"A", {400, 400}, 10, 40, 40},       // everything fits: the maximum
    };
    for (const Case& c : cases) {
        Text& t = Rect(c.text, {0, 0}, c.rect).gameObject().AddComponent<Text>();
        t.text = c.text;
        t.bestFit = true;
        t.minSize = c.minSize;
        t.maxSize = c.maxSize;
        DrawList2D list;
        canvas->Build(list);
        const DrawText& drawn = std::get<DrawText>(list.items.back());
        // The expected sizes are canvas units, and the list holds pixels, so 100 becomes 50. When
        // even the minimum is too large, the text is still drawn at that minimum.
        EXPECT_FLOAT_EQ(drawn.fontSize, static_cast<float>(c.expected) * 0.5f) << c.text;
        // Switched off so that the next row's text is the only one drawn and measured.
        t.gameObject().SetActive(false);
    }
    // Drawing again with nothing changed measures nothing again.
    Text& stable = Rect("Stable", {0, 0}, {400, 200}).gameObject().AddComponent<Text>();
    stable.text = "ABCD";
    stable.bestFit = true;
    stable.maxSize = 200;
    DrawList2D list;
    canvas->Build(list);
    // The first build had to measure. If the fitted size were not remembered, the second build
    // would raise the count.
    int before = calls;
    canvas->Build(list);
    EXPECT_EQ(calls, before);
}

// One anchor value is split into a horizontal and a vertical alignment. The group sits on the same
// object as the text and still counts: 0.5 * 0.5 = 0.25. Font size, outline and box are all halved
// to pixels.
TEST_F(Texts, AlignmentOutlineAndAlphaReachTheDrawList) {
    Text& t = Rect("Label", {0, 0}, {400, 100}).gameObject().AddComponent<Text>();
    t.text = "Level 3";
    t.fontSize = 60;
    t.alignment = TextAnchor::LowerRight;
    t.outlineWidth = 6;
    t.color = {1, 1, 1, 0.5f};
    t.gameObject().AddComponent<CanvasGroup>().alpha = 0.5f;
    DrawList2D list;
    canvas->Build(list);
    ASSERT_EQ(list.items.size(), 1u);
    const DrawText& d = std::get<DrawText>(list.items[0]);
    EXPECT_EQ(d.text, "Level 3");
    EXPECT_FLOAT_EQ(d.fontSize, 30);
    EXPECT_FLOAT_EQ(d.outlineWidth, 3);
    EXPECT_FLOAT_EQ(d.color.a, 0.25f);
    EXPECT_EQ(d.align, TextAlign::Right);
    EXPECT_EQ(d.valign, TextVAlign::Bottom);
    EXPECT_EQ(d.size, Vec2(200, 50));
}

// Looking up a name gives an optional, so an unknown name, or one that differs only in case, is an
// empty result and not some default value.
TEST(EnumNames, NamesAndValuesRoundTrip) {
    EXPECT_EQ(NameOf(Image::Type::Sliced), "Sliced");
    EXPECT_EQ(EnumFromName<TextAnchor>("LowerRight"), TextAnchor::LowerRight);
    EXPECT_EQ(EnumFromName<Image::FillMethod>("radial360"), std::nullopt);  // names are exact
}

}  // namespace
}  // namespace engine::test
