#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/GlyphAtlas.h"

namespace engine {
namespace {

constexpr int P = GlyphAtlas::kSpread;

// The glyph's coverage as the atlas sees it: rendered at the base size,
// trimmed to its ink, padded by the spread on every side.
struct Coverage {
    std::vector<float> values;
    int width = 0, height = 0;
};

Coverage RenderCoverage(TTF_Font* font, char32_t c) {
    Coverage out;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
    if (!rendered) return out;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    auto alphaAt = [&](int x, int y) {
        return static_cast<const std::uint8_t*>(surface->pixels)[y * surface->pitch + x * 4 + 3];
    };
    int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            if (alphaAt(x, y) > 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    out.width = x1 - x0 + 1 + 2 * P;
    out.height = y1 - y0 + 1 + 2 * P;
    out.values.assign(std::size_t(out.width) * std::size_t(out.height), 0.0f);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            out.values[std::size_t(y - y0 + P) * std::size_t(out.width) + std::size_t(x - x0 + P)] =
                alphaAt(x, y) / 255.0f;
    SDL_FreeSurface(surface);
    return out;
}

// The reference field: for each pixel, a direct search of the window of
// the spread for the nearest pixel on the other side of the edge, with
// everything beyond the box counted as outside.
std::vector<std::uint8_t> WindowSearchField(const Coverage& c) {
    std::vector<std::uint8_t> out;
    auto at = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 0.0f;
        return c.values[std::size_t(y) * std::size_t(c.width) + std::size_t(x)];
    };
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float cov = at(x, y);
            const bool inside = cov >= 0.5f;
            float best = float(P * P * 2);
            for (int dy = -P; dy <= P; ++dy)
                for (int dx = -P; dx <= P; ++dx)
                    if ((at(x + dx, y + dy) >= 0.5f) != inside) best = std::min(best, float(dx * dx + dy * dy));
            const float d = std::sqrt(best) - 0.5f;
            float signedDistance = inside ? d : -d;
            if (cov > 0.0f && cov < 1.0f) signedDistance = cov - 0.5f;
            const float value = std::clamp(0.5f + signedDistance / float(2 * P), 0.0f, 1.0f);
            out.push_back(static_cast<std::uint8_t>(value * 255.0f + 0.5f));
        }
    return out;
}

// The atlas's field, read back out of its texture (rows stored bottom up).
std::vector<std::uint8_t> AtlasField(const GlyphAtlas& atlas, const Glyph& g) {
    const Texture& tex = atlas.texture();
    const int ax = int(std::lround(g.uv.x * float(tex.width())));
    const int ay = int(std::lround((1.0f - g.uv.y) * float(tex.height())));
    std::vector<std::uint8_t> out;
    for (int y = 0; y < int(g.size.y); ++y)
        for (int x = 0; x < int(g.size.x); ++x)
            out.push_back(tex.pixels()[std::size_t(tex.height() - 1 - (ay + y)) * std::size_t(tex.width()) +
                                       std::size_t(ax + x)]);
    return out;
}

// Holes (O 8 % @), strokes thinner than the spread (i . —), ink filling its
// box to the padding on every side (the block), crossing strokes (×, W) and
// the fallback glyph: byte for byte what the window search gives.
TEST(GlyphAtlas, DistanceFieldEqualsTheWindowSearch) {
    GlyphAtlas& atlas = GlyphAtlas::Get();
    ASSERT_TRUE(atlas.loaded());
    TTF_Font* font = TTF_OpenFont(Font::Path(), int(GlyphAtlas::kBaseSize));
    ASSERT_NE(font, nullptr);
    for (char32_t c : {U'O', U'8', U'%', U'@', U'i', U'.', U'W', U'g', U'\u2014', U'\u00D7', U'\u2588', U'\uFFFD'}) {
        SCOPED_TRACE("U+" + std::to_string(int(c)));
        const Coverage coverage = RenderCoverage(font, c);
        ASSERT_GT(coverage.width, 2 * P);
        const Glyph& g = atlas.Find(c);
        ASSERT_EQ(int(g.size.x), coverage.width);
        ASSERT_EQ(int(g.size.y), coverage.height);
        EXPECT_EQ(AtlasField(atlas, g), WindowSearchField(coverage));
    }
    TTF_CloseFont(font);
}

}  // namespace
}  // namespace engine
