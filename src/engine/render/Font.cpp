#include "engine/render/Font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GlyphAtlas.h"

namespace engine {

namespace {
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
TTF_Font* AsFont(void* p) { return static_cast<TTF_Font*>(p); }

// Stands for "no feature on this line"; far above any real squared distance
// in a glyph box, and small enough that adding a squared offset stays exact.
constexpr double kFar = 1e12;

// 1-D squared distance transform: d[q] = min over v of (q - v)^2 + f[v],
// as the lower envelope of those parabolas (v: their apexes left to right,
// z: where each one starts to be the lowest).
void LowerEnvelope(const std::vector<double>& f, std::vector<double>& d, std::vector<int>& v, std::vector<double>& z) {
    const int n = int(f.size());
    v.assign(std::size_t(n), 0);
    z.assign(std::size_t(n) + 1, 0);
    int k = 0;
    z[0] = -HUGE_VAL;
    z[1] = HUGE_VAL;
    auto meet = [&](int q, int p) {
        return ((f[std::size_t(q)] + double(q) * q) - (f[std::size_t(p)] + double(p) * p)) / (2.0 * (q - p));
    };
    for (int q = 1; q < n; ++q) {
        double s = meet(q, v[std::size_t(k)]);
        while (s <= z[std::size_t(k)]) {
            --k;
            s = meet(q, v[std::size_t(k)]);
        }
        ++k;
        v[std::size_t(k)] = q;
        z[std::size_t(k)] = s;
        z[std::size_t(k) + 1] = HUGE_VAL;
    }
    d.resize(std::size_t(n));
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[std::size_t(k) + 1] < q) ++k;
        const double dq = double(q - v[std::size_t(k)]);
        d[std::size_t(q)] = dq * dq + f[std::size_t(v[std::size_t(k)])];
    }
}

// Exact squared distance from every pixel of a w x h grid to the nearest one
// where `feature` holds (kFar or more when there is none): columns first,
// then rows over the column results.
std::vector<double> SquaredDistances(const std::vector<bool>& feature, int w, int h) {
    std::vector<double> grid(feature.size());
    std::vector<double> f, d, z;
    std::vector<int> v;
    f.resize(std::size_t(h));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[std::size_t(y)] = feature[std::size_t(y) * std::size_t(w) + std::size_t(x)] ? 0.0 : kFar;
        LowerEnvelope(f, d, v, z);
        for (int y = 0; y < h; ++y) grid[std::size_t(y) * std::size_t(w) + std::size_t(x)] = d[std::size_t(y)];
    }
    f.resize(std::size_t(w));
    for (int y = 0; y < h; ++y) {
        const auto row = grid.begin() + std::ptrdiff_t(y) * w;
        std::copy(row, row + w, f.begin());
        LowerEnvelope(f, d, v, z);
        std::copy(d.begin(), d.end(), row);
    }
    return grid;
}
}  // namespace

const char* Font::Path() { return kFontPath; }

TextMetrics Font::Measure(std::string_view text, float pixelSize) {
    GlyphAtlas& atlas = GlyphAtlas::Get();
    float scale = pixelSize / GlyphAtlas::kBaseSize;
    TextMetrics m;
    m.lineHeight = atlas.lineSkip() * scale;
    if (text.empty()) return m;
    const std::vector<float> widths = atlas.LineWidths(GlyphAtlas::Decode(text), scale);
    m.size = {*std::max_element(widths.begin(), widths.end()), m.lineHeight * float(widths.size())};
    return m;
}

// [SECTION] GlyphAtlas

GlyphAtlas& GlyphAtlas::Get() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas() : texture_(Texture::AlphaOnly(1024, 1024)) {
    texture_->linearFilter = true;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error("render", "FONT: SDL_ttf failed to start: {0}", TTF_GetError());
        return;
    }
    font_ = TTF_OpenFont(kFontPath, int(kBaseSize));
    if (!font_) {
        Log::Error("render", "FONT: [{0}] failed to load: {1}", kFontPath, TTF_GetError());
        lineSkip_ = kBaseSize * 1.2f;
        ascent_ = kBaseSize * 0.9f;
        descent_ = -kBaseSize * 0.3f;
        return;
    }
    TTF_SetFontKerning(AsFont(font_), 1);
    ascent_ = float(TTF_FontAscent(AsFont(font_)));
    descent_ = float(TTF_FontDescent(AsFont(font_)));
    lineSkip_ = float(TTF_FontLineSkip(AsFont(font_)));
}

GlyphAtlas::~GlyphAtlas() {
    if (font_ && TTF_WasInit()) TTF_CloseFont(AsFont(font_));
}

std::vector<char32_t> GlyphAtlas::Decode(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : char32_t(b & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + std::size_t(k) >= s.size()) {
                ok = false;
                break;
            }
            auto n = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(extra) + 1;
    }
    return out;
}

std::vector<float> GlyphAtlas::LineWidths(const std::vector<char32_t>& codepoints, float scale) {
    std::vector<float> widths(1, 0.0f);
    char32_t previous = 0;
    for (char32_t c : codepoints) {
        if (c == '\n') {
            widths.push_back(0);
            previous = 0;
            continue;
        }
        widths.back() += (Kerning(previous, c) + Find(c).advance) * scale;
        previous = c;
    }
    return widths;
}

float GlyphAtlas::Kerning(char32_t previous, char32_t c) {
    if (!font_ || previous == 0) return 0;
    return float(TTF_GetFontKerningSizeGlyphs32(AsFont(font_), previous, c));
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    int size = texture_->width();
    if (penX_ + w + 1 > size) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    if (penY_ + h + 1 > texture_->height()) return false;
    x = penX_;
    y = penY_;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    return true;
}

const Glyph& GlyphAtlas::Find(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    Glyph& g = glyphs_[c];
    if (!font_) {
        g.advance = kBaseSize * 0.55f;
        return g;
    }
    TTF_Font* font = AsFont(font_);
    if (!TTF_GlyphIsProvided32(font, c) && c != 0xFFFD) {
        const Glyph& fallback = Find(0xFFFD);
        g = fallback;
        return g;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance);
    g.advance = float(advance);
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
    if (!rendered) return g;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!surface) return g;

    // Trim to the inked pixels; the glyph's metrics say where they sit.
    auto alphaAt = [&](int x, int y) {
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        return row[x * 4 + 3];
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
    if (x1 < 0) {
        SDL_FreeSurface(surface);
        return g;
    }
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const int P = kSpread;
    int W = w + 2 * P, H = h + 2 * P;
    int ax = 0, ay = 0;
    if (!Place(W, H, ax, ay)) {
        Log::Warning("render", "FONT: the glyph atlas is full; U+{0} is not drawn", int(c));
        SDL_FreeSurface(surface);
        return g;
    }
    std::vector<float> coverage(std::size_t(W) * std::size_t(H), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            coverage[std::size_t(y + P) * std::size_t(W) + std::size_t(x + P)] = alphaAt(x + x0, y + y0) / 255.0f;
    SDL_FreeSurface(surface);

    // Signed distance to the nearest pixel on the other side of the edge, up
    // to the spread; anti-aliased coverage refines it. The transform is
    // unbounded, yet the field saturates from d = P on, and anything outside
    // the (2P+1)^2 window is at least (P+1)^2 away, so it gives what a search
    // of that window gives. One ring of outside pixels around the box keeps
    // "beyond the box is outside"; pixels further out are never nearer than
    // that ring. Distances are capped where an empty window leaves them.
    const int GW = W + 2, GH = H + 2;
    std::vector<bool> inside(std::size_t(GW) * std::size_t(GH), false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            inside[std::size_t(y + 1) * std::size_t(GW) + std::size_t(x + 1)] =
                coverage[std::size_t(y) * std::size_t(W) + std::size_t(x)] >= 0.5f;
    std::vector<bool> outside(inside.size());
    std::transform(inside.begin(), inside.end(), outside.begin(), [](bool b) { return !b; });
    const std::vector<double> toOutside = SquaredDistances(outside, GW, GH);
    const std::vector<double> toInside = SquaredDistances(inside, GW, GH);
    const float cap = float(P * P * 2);
    Texture& tex = *texture_;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float cov = coverage[std::size_t(y) * std::size_t(W) + std::size_t(x)];
            const std::size_t gi = std::size_t(y + 1) * std::size_t(GW) + std::size_t(x + 1);
            bool isInside = inside[gi];
            float best = float(std::min(double(cap), isInside ? toOutside[gi] : toInside[gi]));
            float d = std::sqrt(best) - 0.5f;
            float signedDistance = isInside ? d : -d;
            if (cov > 0.0f && cov < 1.0f) signedDistance = (cov - 0.5f);
            float value = std::clamp(0.5f + signedDistance / float(2 * P), 0.0f, 1.0f);
            // Atlas rows are stored bottom to top; glyph row y is atlas row (top - y).
            int tx = ax + x, ty = tex.height() - 1 - (ay + y);
            std::size_t i = std::size_t(ty) * std::size_t(tex.width()) + std::size_t(tx);
            tex.pixels()[i] = static_cast<std::uint8_t>(value * 255.0f + 0.5f);
        }
    tex.MarkChanged();

    float size = float(tex.width());
    g.size = {float(W), float(H)};
    g.offset = {float(minx - P), float(-maxy - P)};
    // v runs bottom to top; the quad's top edge is the higher v.
    g.uv = {float(ax) / size, 1.0f - float(ay) / float(tex.height()), float(ax + W) / size,
            1.0f - float(ay + H) / float(tex.height())};
    return g;
}

}  // namespace engine
