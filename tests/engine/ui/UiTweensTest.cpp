// UI tween targets reach their end values and die with their widget.
#include "UiFixture.h"
#include "engine/ui/UiTweens.h"

namespace engine::test {
namespace {

class UiTweens : public UiFixture {};

TEST_F(UiTweens, EachTargetReachesItsEndValue) {
    Image& image = Box("Panel", {0, 0}, {100, 100});
    auto& group = image.gameObject().AddComponent<CanvasGroup>();
    auto& rt = *image.gameObject().GetComponent<RectTransform>();
    // DoFade and DoColor both drive the image's alpha and both end at 0.25, so the check holds
    // whichever writes last.
    ui::DoFade(image, 0.25f, 0.5f);
    ui::DoColor(image, Color(1, 0, 0, 0.25f), 0.5f);
    ui::DoFade(group, 0, 0.5f);
    ui::DoAnchorPos(rt, {40, -80}, 0.5f);
    ui::DoFillAmount(image, 0.5f, 0.5f);
    // 40 frames last about 0.67 seconds, enough for tweens of 0.5.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(image.GetColor(), Color(1, 0, 0, 0.25f));
    EXPECT_FLOAT_EQ(group.GetAlpha(), 0);
    EXPECT_EQ(rt.GetAnchoredPosition(), Vec2(40, -80));
    EXPECT_FLOAT_EQ(image.GetFillAmount(), 0.5f);
}

TEST_F(UiTweens, DestroyedWidgetKillsItsTween) {
    Image& image = Box("Panel", {0, 0}, {100, 100});
    bool completed = false;
    ui::DoFade(image, 0, 0.5f).OnComplete([&] { completed = true; });
    Frame();
    scene.Destroy(image.gameObject());
    // These frames run past the tween's 0.5 seconds, so a tween that outlived its image would have
    // completed by now. The zero count shows it was also removed from the manager.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_FALSE(completed);
    EXPECT_EQ(scene.Service<TweenManager>().ActiveCount(), 0u);
}

}  // namespace
}  // namespace engine::test
