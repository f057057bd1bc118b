// The blit on a real GL context: each pass of a full-target quad, the tint of
// the effect material, a target of another size, and what it refuses.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/render/GlBlit.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

// Leak checks are off for this executable (GlBackendGlTest.cpp says why).

namespace engine {
namespace {

class GlBlitTest : public ::testing::Test {
protected:
    GlBlitTest() : app(Config()) {}
    static platform::AppConfig Config() {
        platform::AppConfig config;
        config.mode = platform::Mode::Offscreen;
        config.width = 32;
        config.height = 32;
        config.saveDir = ::testing::TempDir() + "forgefall_gl_blit_saves";
        return config;
    }
    void SetUp() override { ASSERT_TRUE(app.Open()); }
    platform::App app;
};

// Left half red, right half blue, 4×2 texels, sampled without blending.
Texture Halves() {
    Texture t(4, 2);
    t.linearFilter = false;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) t.SetPixel(x, y, x < 2 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1));
    return t;
}

void ExpectNear(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 0.01f);
    EXPECT_NEAR(got.g, want.g, 0.01f);
    EXPECT_NEAR(got.b, want.b, 0.01f);
    EXPECT_NEAR(got.a, want.a, 0.01f);
}

TEST_F(GlBlitTest, EachPassDrawsTheSourceThroughTheTintIntoAllOfTheTarget) {
    struct Case {
        int pass;
        Color left, right;  // of an 8×4 target
    };
    Material fx("unlit");
    fx.SetColor({1, 1, 1, 0.5f});
    for (Case c : {Case{0, {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}},
                   Case{1, {0.2126f, 0.2126f, 0.2126f, 0.5f}, {0.0722f, 0.0722f, 0.0722f, 0.5f}}}) {
        SCOPED_TRACE(c.pass);
        Texture dest(8, 4, {0, 1, 0, 1});
        const auto version = dest.version();
        ASSERT_TRUE(GlBlit::Blit(Halves(), dest, fx, c.pass));
        EXPECT_NE(dest.version(), version);
        for (int y = 0; y < 4; ++y) {
            ExpectNear(dest.GetPixel(0, y), c.left);
            ExpectNear(dest.GetPixel(3, y), c.left);
            ExpectNear(dest.GetPixel(4, y), c.right);
            ExpectNear(dest.GetPixel(7, y), c.right);
        }
    }
}

TEST_F(GlBlitTest, AnUnknownPassOrAnAlphaTargetLeavesTheTargetAlone) {
    Material fx("unlit");
    Texture dest(2, 2, {0, 1, 0, 1});
    LogCapture log;
    EXPECT_FALSE(GlBlit::Blit(Halves(), dest, fx, 2));
    EXPECT_FALSE(GlBlit::Blit(Halves(), dest, fx, -1));
    auto alpha = Texture::AlphaOnly(2, 2);
    EXPECT_FALSE(GlBlit::Blit(Halves(), *alpha, fx, 0));
    ExpectNear(dest.GetPixel(1, 1), {0, 1, 0, 1});
    EXPECT_EQ(log.Count("blit: no pass"), 2u);
    EXPECT_EQ(log.Count("blit: the target keeps alpha only"), 1u);
}

}  // namespace
}  // namespace engine
