#include <gtest/gtest.h>

#include "engine/render/Texture.h"

namespace engine {
namespace {

// An alpha-only texture stores one byte a texel yet reads back as white with
// its alpha, and ignores writes outside the image like an RGBA one.
TEST(Texture, AlphaOnlyKeepsOneByteATexel) {
    auto t = Texture::AlphaOnly(3, 2, 0.0f);
    ASSERT_TRUE(t->alphaOnly());
    EXPECT_EQ(t->channels(), 1);
    EXPECT_EQ(t->pixels().size(), 6u);

    t->SetPixel(2, 1, Color{0.2f, 0.4f, 0.6f, 1.0f});
    t->SetPixel(3, 1, Color{1, 1, 1, 1});   // outside: ignored
    t->SetPixel(-1, 0, Color{1, 1, 1, 1});  // outside: ignored
    EXPECT_EQ(t->pixels()[1 * 3 + 2], 255);
    Color c = t->GetPixel(2, 1);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    int inked = 0;
    for (std::uint8_t a : t->pixels()) inked += a != 0;
    EXPECT_EQ(inked, 1);

    Texture rgba(3, 2, Color{1, 0, 0, 0.5f});
    EXPECT_FALSE(rgba.alphaOnly());
    EXPECT_EQ(rgba.pixels().size(), 24u);
    EXPECT_NEAR(rgba.GetPixel(0, 0).a, 0.5f, 1.0f / 255);
    EXPECT_FLOAT_EQ(rgba.GetPixel(0, 0).g, 0.0f);
}

}  // namespace
}  // namespace engine
