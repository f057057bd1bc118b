/*
 * Checks which parts of the screen an inverted mask image may draw on. The fixture lays a
 * full-screen image under a small mask, Quads builds the canvas's draw list and keeps its quads,
 * and Drawn asks whether any quad's clip rectangle lets a point through. One test expects a hole
 * where the mask is, and the other a single unclipped quad once the mask is disabled.
 */
#include "ui/InvertedMaskUI.h"

#include <gtest/gtest.h>

#include <variant>

#include "UiTestScene.h"
#include "engine/render/DrawList2D.h"

namespace uitest {
namespace {

// A full-screen inverted image under a 200×200 mask at the centre.
class InvertedMaskUITest : public UiTestScene {
protected:
    InvertedMaskUITest() {
        mask = &Rect("Mask", {0, 0}, {200, 200});
        mask->gameObject().AddComponent<engine::RectMask2D>();
        // The cover is a child of the mask, which is what puts it under the mask's clipping.
        engine::RectTransform& cover = Rect("Cover", {0, 0}, {1080, 1920}, &mask->gameObject());
        image = &cover.gameObject().AddComponent<InvertedMaskUI>();
        image->color = {0, 0, 0, 0.7f};
    }
    std::vector<engine::DrawQuad> Quads() const {
        engine::DrawList2D list;
        engine::Canvas::BuildAll(scene, list);
        // The quads are copied out because the draw list ends with this call.
        std::vector<engine::DrawQuad> out;
        for (auto& item : list.items)
            if (auto* q = std::get_if<engine::DrawQuad>(&item)) out.push_back(*q);
        return out;
    }
    // Whether any quad's scissor lets the screen point (draw space) through.
    static bool Drawn(const std::vector<engine::DrawQuad>& quads, engine::Vec2 p) {
        // Only the clip is tested, not the quad's own area. That is enough here because the cover
        // fills the screen.
        for (auto& q : quads)
            if (!q.clipped || q.clip.Contains(p)) return true;
        return false;
    }

    engine::RectTransform* mask = nullptr;
    InvertedMaskUI* image = nullptr;
};

TEST_F(InvertedMaskUITest, ItIsDrawnEverywhereButInsideTheMask) {
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 4u) << "one band on each side of the mask";
    // The mask covers 100×100 pixels around the screen's centre (270, 480).
    EXPECT_FALSE(Drawn(quads, {270, 480}));
    // 45 pixels from the centre on both axes, so just inside the mask's half size of 50.
    EXPECT_FALSE(Drawn(quads, {315, 525}));
    // One point in a corner and one on each side of the mask.
    for (engine::Vec2 p : {engine::Vec2{10, 10}, engine::Vec2{270, 100}, engine::Vec2{270, 900},
                           engine::Vec2{500, 480}, engine::Vec2{100, 480}})
        EXPECT_TRUE(Drawn(quads, p)) << p.x << "," << p.y;
}

TEST_F(InvertedMaskUITest, WithoutAMaskItIsAPlainImage) {
    mask->gameObject().GetComponent<engine::RectMask2D>()->SetEnabled(false);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FALSE(quads[0].clipped);
}

}  // namespace
}  // namespace uitest
