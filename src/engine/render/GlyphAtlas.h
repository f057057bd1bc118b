// GlyphAtlas: the game font's glyphs, rendered once through SDL_ttf at a base
// size and stored as a signed distance field in one texture, so text of any
// size and outline draws from the same atlas (the field's 0.5 level is the
// glyph's edge; lower levels grow it for the outline). Font::Measure and the
// GL back end share its metrics, so measured and drawn text always agree.
// Internal to the render module; not thread-safe (the main thread owns it).
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Glyph {
    Vec2 offset{0};   // top-left of the quad from the pen at the baseline, base pixels, y down
    Vec2 size{0};     // quad size in base pixels (0 for blank glyphs)
    Vec4 uv{0};       // u0, v0 (top), u1, v1 (bottom) in the atlas
    float advance = 0;
};

class GlyphAtlas {
public:
    static constexpr float kBaseSize = 48;   // pixels the glyphs are rendered at
    static constexpr int kSpread = 6;        // distance field reach in base pixels

    static GlyphAtlas& Get();

    const Glyph& Find(char32_t c);
    float Kerning(char32_t previous, char32_t c);
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }    // negative, below the baseline
    float lineSkip() const { return lineSkip_; }
    bool loaded() const { return font_ != nullptr; }
    const Texture& texture() const { return *texture_; }

    // Decodes UTF-8; invalid bytes read as U+FFFD.
    static std::vector<char32_t> Decode(std::string_view text);
    // The width of each line ('\n' ends one) at `scale` times the base size,
    // kerning included: the one measure of text, so drawn text fits its box.
    std::vector<float> LineWidths(const std::vector<char32_t>& codepoints, float scale);

    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;
    ~GlyphAtlas();

private:
    GlyphAtlas();
    bool Place(int w, int h, int& x, int& y);

    void* font_ = nullptr;  // TTF_Font
    float ascent_ = 0, descent_ = 0, lineSkip_ = 0;
    std::shared_ptr<Texture> texture_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
};

}  // namespace engine
