// The UI's 2D list drawn for real: shapes, fills and clips land on the
// pixels their rects name (top-left origin), with nothing else in the frame,
// and large plain rectangles keep the list's order.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Scene.h"
#include "engine/platform/App.h"

extern "C" const char* __asan_default_options();

namespace engine {
namespace {

glm::mat3 Rect(float x, float y, float w, float h) {
    // The columns are the x axis, the y axis and the origin, so the unit square's corner (1, 1)
    // lands on (x + w, y + h).
    return glm::mat3(glm::vec3(w, 0, 0), glm::vec3(0, h, 0), glm::vec3(x, y, 1));
}

// A 200 x 200 offscreen window.
platform::AppConfig Config() {
    platform::AppConfig config;
    config.mode = platform::Mode::Offscreen;
    config.width = 200;
    config.height = 200;
    config.saveDir = ::testing::TempDir() + "forgefall_ui_saves";
    return config;
}

DrawQuad Quad(float x, float y, float w, float h, Color c) {
    DrawQuad q;
    q.transform = Rect(x, y, w, h);
    // Repeats the scale held in the transform; the two must agree.
    q.size = {w, h};
    q.color = c;
    return q;
}

TEST(UiDraw, ShapesFillsAndClipsCoverExactlyTheirPixels) {
    platform::App app(Config());
    ASSERT_TRUE(app.Open());

    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    DrawList2D ui;
    DrawQuad rounded = Quad(10, 10, 80, 40, red);
    rounded.cornerRadius = 15;
    ui.items.push_back(rounded);
    DrawQuad circle = Quad(110, 10, 60, 60, blue);
    circle.circle = true;
    circle.outlineWidth = 5;
    circle.outlineColor = white;
    ui.items.push_back(circle);
    DrawQuad half = Quad(10, 100, 80, 40, red);
    half.fill = FillMethod::Horizontal;
    half.fillAmount = 0.5f;
    ui.items.push_back(half);
    DrawQuad quarter = Quad(110, 100, 60, 60, blue);
    quarter.fill = FillMethod::Radial360;
    quarter.fillAmount = 0.25f;
    quarter.fillOrigin = 2;  // from the top, clockwise: the top-right quarter
    ui.items.push_back(quarter);
    DrawQuad clipped = Quad(10, 160, 180, 30, white);
    clipped.clipped = true;
    clipped.clip = {10, 160, 50, 30};
    ui.items.push_back(clipped);
    app.uiSource = [&] { return &ui; };

    Scene scene;  // no camera: the frame is the clear colour and the UI
    app.Run(scene, 1);
    PixelImage shot;
    ASSERT_TRUE(app.backend().ReadPixels(shot));

    struct Probe {
        const char* what;
        int x, y;
        Color expected;
    };
    const Color none{0, 0, 0, 1};
    std::vector<Probe> probes = {
        {"rounded rect middle", 50, 30, red},
        {"rounded rect's cut corner", 11, 11, none},
        {"rounded rect's straight edge", 50, 11, red},
        {"circle centre", 140, 40, blue},
        {"circle's outline", 140, 12, white},
        {"outside the circle in its square", 112, 12, none},
        {"horizontal fill: the left half", 30, 120, red},
        {"horizontal fill: not the right half", 70, 120, none},
        {"radial fill: top-right quarter", 155, 115, blue},
        {"radial fill: not the top-left", 125, 115, none},
        {"radial fill: not the bottom-right", 155, 145, none},
        {"inside the clip", 30, 175, white},
        {"clipped away", 120, 175, none},
    };
    for (const Probe& p : probes) {
        Color c = shot.At(p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, 0.1f) << p.what;
        EXPECT_NEAR(c.g, p.expected.g, 0.1f) << p.what;
        EXPECT_NEAR(c.b, p.expected.b, 0.1f) << p.what;
    }
}

// Large plain rectangles, and the insides of large rounded ones, are drawn
// with a program of their own, in runs between the others': the order of the
// list still decides what covers what, a veil's alpha still blends, a clip
// still cuts it and a panel shows no seam.
TEST(UiDraw, LargePlainRectanglesKeepTheListsOrder) {
    platform::App app(Config());
    ASSERT_TRUE(app.Open());

    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    DrawList2D ui;
    DrawQuad under = Quad(10, 10, 60, 60, red);
    under.cornerRadius = 8;
    ui.items.push_back(under);
    ui.items.push_back(Quad(0, 0, 200, 200, {0, 0, 0, 0.5f}));  // a veil over all so far
    DrawQuad over = Quad(20, 20, 30, 30, blue);
    over.cornerRadius = 4;
    ui.items.push_back(over);
    DrawQuad band = Quad(0, 120, 200, 80, green);  // large and plain, clipped to its left half
    band.clipped = true;
    band.clip = {0, 120, 100, 80};
    ui.items.push_back(band);
    DrawQuad top = Quad(60, 140, 20, 20, red);  // small, over the band
    ui.items.push_back(top);
    // A large rounded, outlined panel: its inside is drawn apart from its
    // edges, the seam must not show.
    DrawQuad panel = Quad(105, 5, 90, 90, blue);
    panel.cornerRadius = 20;
    panel.outlineWidth = 4;
    panel.outlineColor = {1, 1, 1, 1};
    ui.items.push_back(panel);
    app.uiSource = [&] { return &ui; };

    Scene scene;
    app.Run(scene, 1);
    PixelImage shot;
    ASSERT_TRUE(app.backend().ReadPixels(shot));
    struct Probe {
        const char* what;
        int x, y;
        Color expected;
    };
    const Color none{0, 0, 0, 1};
    const std::vector<Probe> probes = {
        {"the red square, dimmed by the veil over it", 60, 60, {0.5f, 0, 0, 1}},
        {"the blue square, drawn after the veil", 35, 35, blue},
        {"the band inside its clip", 30, 180, green},
        {"the band clipped away", 150, 180, none},
        {"the small square over the band", 70, 150, red},
        {"the panel's inside", 150, 50, blue},
        {"the panel's inside where its edge band ends", 128, 50, blue},
        {"the panel's outline", 107, 50, {1, 1, 1, 1}},
        {"the panel's rounded corner", 106, 6, none},
    };
    for (const Probe& p : probes) {
        Color c = shot.At(p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, 0.1f) << p.what;
        EXPECT_NEAR(c.g, p.expected.g, 0.1f) << p.what;
        EXPECT_NEAR(c.b, p.expected.b, 0.1f) << p.what;
    }
}

}  // namespace
}  // namespace engine
