// The GL back end's sprites and UI (GlBackendImpl.h). Sprites are camera-
// facing quads built on this thread each frame: lines (a quad per segment,
// widths and colours along the line), world text (a quad per glyph of the
// signed-distance atlas) and billboards; they are drawn in three passes, in
// the scene's depth, over the see-through meshes, and on top. The UI's 2D
// list is drawn last over everything, in screen pixels, batched until the
// texture or the clip rectangle changes.
//
// [SECTION] index: Sprites, Lines, World text, Billboards, Sprite passes, UI.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/detail/GlBackendImpl.h"

namespace engine {

using namespace gl;

namespace {

// Pixels a plain rectangle must cover to be drawn with the plain program.
constexpr float kPlainUiPixels = 128 * 128;

// The third coordinate of 1 lets the matrix's last column move the point. The result's third
// component is dropped without a divide, so the matrix must be affine.
Vec2 Apply(const glm::mat3& m, Vec2 p) { return Vec2(m * glm::vec3(p, 1)); }

}  // namespace

// [SECTION] Sprites

void GlBackend::Impl::PushQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 uv, Vec4 color, Vec4 ca, Vec4 outline, Vec2 sdf) {
    // a b c d: bottom-left, bottom-right, top-right, top-left
    SpriteVertex va{a, {uv.x, uv.y}, color, outline, sdf};
    SpriteVertex vb{b, {uv.z, uv.y}, color, outline, sdf};
    // The far pair takes the second colour. BuildLines passes the segment's start as a and b and
    // its end as c and d, which makes the gradient run along the line.
    SpriteVertex vc{c, {uv.z, uv.w}, ca, outline, sdf};
    SpriteVertex vd{d, {uv.x, uv.w}, ca, outline, sdf};
    // Two triangles that share the diagonal from a to c, written out without indices, since
    // DrawSprites uses glDrawArrays. Run offsets and counts are in these vertices, six to a quad.
    sprites.insert(sprites.end(), {va, vb, vc, va, vc, vd});
}

// Call it after the vertices are pushed, as the start is counted back from the end: with 18
// vertices stored, 6 of them new, the run starts at 12. Joining just the last run keeps both the
// drawing order and the vertices contiguous. The runFloor test stops a run from growing across the
// start of a pass, which would draw the new sprites in the earlier one.
void GlBackend::Impl::AddRun(const Texture* t, bool additive, int vertices) {
    if (spriteRuns.size() > runFloor && spriteRuns.back().texture == t && spriteRuns.back().additive == additive)
        spriteRuns.back().count += vertices;
    else
        spriteRuns.push_back({t, additive, int(sprites.size()) - vertices, vertices});
}

// [SECTION] Lines

void GlBackend::Impl::BuildLines(const std::vector<LineDraw>& lines, bool overlay, Vec3 eye) {
    for (const LineDraw& l : lines) {
        if (l.overlay != overlay || l.points.size() < 2) continue;
        // A copy, so that a loop can be closed by repeating its first point. The closing segment
        // then counts towards the total length as well.
        std::vector<Vec3> pts = l.points;
        if (l.loop) pts.push_back(pts.front());
        float total = 0;
        for (std::size_t i = 1; i < pts.size(); ++i) total += glm::length(pts[i] - pts[i - 1]);
        float walked = 0;
        float endWidth = l.endWidth.value_or(l.width);
        Color endColor = l.endColor.value_or(l.color);
        std::size_t before = sprites.size();
        for (std::size_t i = 1; i < pts.size(); ++i) {
            Vec3 p0 = pts[i - 1], p1 = pts[i];
            float len = glm::length(p1 - p0);
            if (len < 1e-6f) continue;
            // Width and colour follow the distance walked and not the point's index. Points at 0,
            // 1 and 4 along an axis give a total of 4, so the first segment covers 0 to 0.25 and
            // the second 0.25 to 1.
            float t0 = total > 0 ? walked / total : 0, t1 = total > 0 ? (walked + len) / total : 1;
            walked += len;
            Vec3 dir = (p1 - p0) / len;
            // At right angles to both the segment and the view ray to its middle, which turns the
            // quad's flat side to the camera.
            Vec3 side = glm::cross(dir, glm::normalize((p0 + p1) * 0.5f - eye));
            // A segment pointing straight at the eye has no such direction, and normalising a zero
            // vector would put NaN into the vertices. The length is already added to walked, so
            // the rest of the line keeps its gradient.
            if (glm::length(side) < 1e-6f) continue;
            side = glm::normalize(side);
            float w0 = math::LerpUnclamped(l.width, endWidth, t0) * 0.5f;
            float w1 = math::LerpUnclamped(l.width, endWidth, t1) * 0.5f;
            Vec4 c0 = V(Color::Lerp(l.color, endColor, t0)), c1 = V(Color::Lerp(l.color, endColor, t1));
            PushQuad(p0 - side * w0, p0 + side * w0, p1 + side * w1, p1 - side * w1, {0, 0, 1, 1}, c0, c1,
                     Vec4(0), {-1, -1});
        }
        AddRun(nullptr, false, int(sprites.size() - before));
    }
}

// [SECTION] World text

void GlBackend::Impl::BuildTexts(const std::vector<WorldTextDraw>& texts) {
    GlyphAtlas& atlas = GlyphAtlas::Get();
    for (const WorldTextDraw& t : texts) {
        std::size_t before = sprites.size();
        // Layout is done in pixels and scaled down at the end, so a line of 64 pixels at font size
        // 32 is 2 units wide. From size 1 upwards, the font size therefore cancels out of the
        // glyphs' size in the world, which t.model decides; it still sets how thick an outline of
        // a given width looks.
        float unit = 1.0f / std::max(1.0f, t.fontSize);  // world units per pixel at the draw size
        float scale = t.fontSize / GlyphAtlas::kBaseSize;
        TextMetrics m = Font::Measure(t.text, t.fontSize);
        auto codepoints = GlyphAtlas::Decode(t.text);
        // Lines centred on the origin, x right and y up in the text's plane.
        const std::vector<float> lineWidths = atlas.LineWidths(codepoints, scale);
        float edge = 0.5f;
        // Turns the outline's pixels into a step of the distance field: first to atlas pixels,
        // then to a share of the field's full range. At scale 0.5 and with a spread of 8, for
        // instance, 2 pixels are 4 in the atlas and 4 / 16 = 0.25 of the range, so the outline
        // edge is 0.25. The floor keeps very wide outlines above zero, the field's lowest value.
        float outlineEdge = t.outlineWidth > 0
                                ? std::max(0.02f, 0.5f - (t.outlineWidth / scale) / float(2 * GlyphAtlas::kSpread))
                                : edge;
        float top = m.size.y * 0.5f;
        int line = 0;
        float penX = -lineWidths[0] * 0.5f;
        float baseline = top - atlas.ascent() * scale;
        char32_t prev = 0;
        for (char32_t c : codepoints) {
            if (c == '\n') {
                ++line;
                penX = -lineWidths[std::size_t(line)] * 0.5f;
                baseline -= m.lineHeight;
                // Clearing prev keeps the last letter of one line from being kerned against the
                // first of the next.
                prev = 0;
                continue;
            }
            const Glyph& g = atlas.Find(c);
            penX += atlas.Kerning(prev, c) * scale;
            prev = c;
            // Glyphs with no width, such as a space, push no quad but still advance the pen below.
            if (g.size.x > 0) {
                float x0 = penX + g.offset.x * scale, x1 = x0 + g.size.x * scale;
                // Glyph offsets count downwards while this plane's y goes up, hence the minus.
                // With baseline 0, scale 1, an offset of -20 and a height of 25, the quad spans
                // from -5 to 20. The texture rect is passed with its y and w swapped for the same
                // reason, as PushQuad expects the bottom edge first.
                float y1 = baseline - g.offset.y * scale, y0 = y1 - g.size.y * scale;
                auto w = [&](float x, float y) { return Vec3(t.model * Vec4(x * unit, y * unit, 0, 1)); };
                PushQuad(w(x0, y0), w(x1, y0), w(x1, y1), w(x0, y1), {g.uv.x, g.uv.w, g.uv.z, g.uv.y},
                         V(t.color), V(t.color), V(t.outlineColor), {edge, outlineEdge});
            }
            penX += g.advance * scale;
        }
        AddRun(&atlas.texture(), false, int(sprites.size() - before));
    }
}

// [SECTION] Billboards

void GlBackend::Impl::BuildBillboards(const std::vector<BillboardDraw>& billboards, const Camera& cam) {
    Vec3 eye = cam.transform().position();
    Vec3 right = cam.transform().right(), up = cam.transform().up(), forward = cam.transform().forward();
    std::vector<int> order;
    order.reserve(billboards.size());
    for (std::size_t i = 0; i < billboards.size(); ++i)
        if (!billboards[i].additive) order.push_back(int(i));
    // Far to near, as alpha blending needs what lies behind to be drawn already. Depth is measured
    // along the view direction, which suits quads that lie parallel to the screen.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return glm::dot(billboards[std::size_t(a)].position - eye, forward) >
               glm::dot(billboards[std::size_t(b)].position - eye, forward);
    });
    std::vector<int> additive;
    for (std::size_t i = 0; i < billboards.size(); ++i)
        if (billboards[i].additive) additive.push_back(int(i));
    // Adding light gives the same sum in any order, so these are grouped by texture instead, which
    // lets AddRun merge them into fewer draws. The pointer order means nothing beyond the
    // grouping.
    std::stable_sort(additive.begin(), additive.end(), [&](int a, int b) {
        return billboards[std::size_t(a)].texture < billboards[std::size_t(b)].texture;
    });
    order.insert(order.end(), additive.begin(), additive.end());
    for (int i : order) {
        const BillboardDraw& b = billboards[std::size_t(i)];
        float r = b.rotation * math::kDeg2Rad;
        // Half the quad's sides, turned within the camera's plane. At 90 degrees rx points along
        // up and ry along minus right, so a positive rotation turns the picture counterclockwise
        // on screen.
        Vec3 rx = (right * std::cos(r) + up * std::sin(r)) * (b.size * 0.5f);
        Vec3 ry = (up * std::cos(r) - right * std::sin(r)) * (b.size * 0.5f);
        Vec4 c = V(b.color);
        PushQuad(b.position - rx - ry, b.position + rx - ry, b.position + rx + ry, b.position - rx + ry,
                 {0, 0, 1, 1}, c, c, Vec4(0), {-1, -1});
        AddRun(b.texture ? b.texture : &dot, b.additive, 6);
    }
}

// [SECTION] Sprite passes

void GlBackend::Impl::BeginSpritePass(int pass) {
    // A pass ends where the next begins, and DrawSprites reads the entry after its own. Passes
    // must therefore be begun in rising order, with one more entry set after the last of them.
    // Raising runFloor along with it closes the runs of the pass before.
    spritePass[pass] = spriteRuns.size();
    runFloor = spriteRuns.size();
}

// Expects the sprite vertices to be in the slot's buffer and blending to be enabled, since it sets
// just the blend function. An empty pass returns before touching any GL state.
void GlBackend::Impl::DrawSprites(int pass, float fog) {
    if (spritePass[pass] == spritePass[pass + 1]) return;
    glUseProgram(spriteProgram);
    glUniform1f(spriteFog, fog);
    glBindVertexArray(slot->spriteVao);
    for (std::size_t r = spritePass[pass]; r < spritePass[pass + 1]; ++r) {
        const SpriteRun& run = spriteRuns[r];
        if (run.count <= 0) continue;
        BindTexture(0, run.texture);
        // The additive function adds colour weighted by its alpha and leaves the target's own
        // alpha as it was.
        if (run.additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
        ++drawCalls;
    }
    // Whatever is drawn next finds ordinary alpha blending again, even when the last run was
    // additive.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// [SECTION] UI

void GlBackend::Impl::AddUiRun(const Texture* t, bool clipped, const ScreenRect& clip, int vertices, bool plain) {
    // The clip rectangle counts just for clipped runs, so leftover values in an unclipped item do
    // not split a batch. As in AddRun, joining is limited to the last run: later items must cover
    // earlier ones.
    auto same = [&](const UiRun& r) {
        return r.texture == t && r.clipped == clipped && r.plain == plain &&
               (!clipped || (r.clip.x == clip.x && r.clip.y == clip.y && r.clip.width == clip.width &&
                             r.clip.height == clip.height));
    };
    if (!uiRuns.empty() && same(uiRuns.back()))
        uiRuns.back().count += vertices;
    else
        uiRuns.push_back({t, clipped, clip, int(ui.size()) - vertices, vertices, plain});
}

void GlBackend::Impl::UiQuad(const glm::mat3& m, Vec2 size, Vec2 u0, Vec2 u1, Vec4 uv, Vec4 color, Vec4 outline, Vec4 shape,
            Vec4 fill) {
    // u0/u1: the part of the unit square to cover (top-left, bottom-right),
    // uv: the texture rect of the whole unit square (v0 at the bottom).
    Vec2 half = size * 0.5f;
    // u runs from the top-left of the unit square, so v is flipped: u.y = 0 takes uv.w. Since
    // everything is worked out from the whole rectangle, a part of it crops the texture instead of
    // squeezing it, and keeps its place relative to the rounded corners and outline.
    auto vert = [&](Vec2 u) {
        Vec2 texUv{math::LerpUnclamped(uv.x, uv.z, u.x), math::LerpUnclamped(uv.w, uv.y, u.y)};
        return UiVertex{Apply(m, u), (u - Vec2(0.5f)) * size, half, texUv, color, outline, shape, fill};
    };
    UiVertex a = vert(u0), b = vert({u1.x, u0.y}), c = vert(u1), d = vert({u0.x, u1.y});
    ui.insert(ui.end(), {a, b, c, a, c, d});
}

void GlBackend::Impl::BuildUiQuad(const DrawQuad& q) {
    Vec2 u0{0}, u1{1};
    float amount = std::clamp(q.fillAmount, 0.0f, 1.0f);
    Vec4 fill{0};
    switch (q.fill) {
        case FillMethod::Horizontal:
            // Trims the quad from the side opposite its origin: an amount of 0.25 covers 0.75 to 1
            // with origin 1, and 0 to 0.25 otherwise.
            if (q.fillOrigin == 1)
                u0.x = 1 - amount;
            else
                u1.x = amount;
            break;
        case FillMethod::Vertical:
            if (q.fillOrigin == 1)
                u1.y = amount;  // from the top edge down
            else
                u0.y = 1 - amount;
            break;
        case FillMethod::Radial360: {
            // Start angles for bottom, right, top and left, in the y-up sense in which kUiFragment
            // measures them. The clamp keeps an odd origin inside the table. The trailing 1
            // switches the radial test on.
            static const float origins[4] = {-math::kPi / 2, 0, math::kPi / 2, math::kPi};
            fill = {amount, origins[std::clamp(q.fillOrigin, 0, 3)], q.fillClockwise ? 1.0f : -1.0f, 1};
            break;
        }
        case FillMethod::None: break;
    }
    if (amount <= 0 && q.fill != FillMethod::None) return;
    Vec4 shape{q.cornerRadius, q.outlineWidth, q.circle ? 1.0f : 0.0f, q.texture ? 1.0f : 0.0f};
    // A large rectangle with nothing but its colour (and texture) takes the
    // plain program; small ones stay in the run around them, as a draw of
    // their own would cost more than their pixels. A large rounded or
    // outlined one is cut in five: the band along its edges keeps the shape's
    // program, the inside (which that program would fill with the plain
    // colour anyway) takes the plain one.
    Vec2 extent = glm::abs(Vec2(q.transform[0])) + glm::abs(Vec2(q.transform[1]));
    // fill.w is set for radial fills alone, so a horizontal or vertical fill still counts as
    // simple: it is a smaller rectangle that needs no test per pixel.
    bool simple = !q.circle && fill.w == 0;
    std::size_t before = ui.size();
    if (simple && q.cornerRadius <= 0 && q.outlineWidth <= 0) {
        UiQuad(q.transform, q.size, u0, u1, q.uv, V(q.color), V(q.outlineColor), shape, fill);
        AddUiRun(q.texture, q.clipped, q.clip, int(ui.size() - before), extent.x * extent.y >= kPlainUiPixels);
        return;
    }
    // The band's width in the quad's own units: the corner or outline, and
    // two screen pixels for the anti-aliased edge.
    Vec2 scale = extent / glm::max(q.size, Vec2(1e-4f));
    // One screen pixel in the quad's units, by the axis that is scaled least. A quad 100 wide
    // shown over 200 pixels has scale 2 and pixel 0.5; with a radius of 10 the band is 10 + 1 + 1
    // = 12, an inset of 0.12.
    float pixel = 1 / std::max(1e-4f, std::min(scale.x, scale.y));
    float band = std::max(q.cornerRadius, q.outlineWidth) + 2 * pixel + 1;
    Vec2 inset{band / std::max(1e-4f, q.size.x), band / std::max(1e-4f, q.size.y)};
    Vec2 inner = (u1 - u0 - 2.0f * inset) * extent;
    if (!simple || q.fill != FillMethod::None || inner.x <= 0 || inner.y <= 0 || inner.x * inner.y < kPlainUiPixels) {
        UiQuad(q.transform, q.size, u0, u1, q.uv, V(q.color), V(q.outlineColor), shape, fill);
        AddUiRun(q.texture, q.clipped, q.clip, int(ui.size() - before));
        return;
    }
    Vec2 a = u0 + inset, b = u1 - inset;
    // Top and bottom strips take the full width, and the side strips just the height between them.
    // No two pieces overlap, since a translucent colour would blend twice there and show as a
    // darker or denser seam.
    UiQuad(q.transform, q.size, u0, {u1.x, a.y}, q.uv, V(q.color), V(q.outlineColor), shape, fill);
    UiQuad(q.transform, q.size, {u0.x, b.y}, u1, q.uv, V(q.color), V(q.outlineColor), shape, fill);
    UiQuad(q.transform, q.size, {u0.x, a.y}, {a.x, b.y}, q.uv, V(q.color), V(q.outlineColor), shape, fill);
    UiQuad(q.transform, q.size, {b.x, a.y}, {u1.x, b.y}, q.uv, V(q.color), V(q.outlineColor), shape, fill);
    AddUiRun(q.texture, q.clipped, q.clip, int(ui.size() - before));
    before = ui.size();
    UiQuad(q.transform, q.size, a, b, q.uv, V(q.color), V(q.outlineColor), shape, fill);
    AddUiRun(q.texture, q.clipped, q.clip, int(ui.size() - before), true);
}

void GlBackend::Impl::BuildUiText(const DrawText& t) {
    if (t.text.empty()) return;
    GlyphAtlas& atlas = GlyphAtlas::Get();
    float scale = t.fontSize / GlyphAtlas::kBaseSize;
    auto codepoints = GlyphAtlas::Decode(t.text);
    const std::vector<float> widths = atlas.LineWidths(codepoints, scale);
    float lineHeight = atlas.lineSkip() * scale;
    float height = lineHeight * float(widths.size());
    Vec2 box = t.size;
    // y grows downwards here. Text 40 high in a box of 100 starts at 30 when centred; text taller
    // than its box gets a negative start and spills over both ends evenly.
    float top = t.valign == TextVAlign::Top ? 0 : t.valign == TextVAlign::Bottom ? box.y - height : (box.y - height) * 0.5f;
    auto lineStart = [&](std::size_t line) {
        float w = widths[line];
        return t.align == TextAlign::Left ? 0 : t.align == TextAlign::Right ? box.x - w : (box.x - w) * 0.5f;
    };
    float edge = 0.5f;
    float outlineEdge = t.outlineWidth > 0
                            ? std::max(0.02f, 0.5f - (t.outlineWidth / scale) / float(2 * GlyphAtlas::kSpread))
                            : edge;
    // Pixels of the text's rect to the unit square its transform expects.
    Vec2 toUnit{box.x > 0 ? 1 / box.x : 1, box.y > 0 ? 1 / box.y : 1};
    std::size_t line = 0;
    float penX = lineStart(0);
    float baseline = top + atlas.ascent() * scale;
    char32_t prev = 0;
    std::size_t before = ui.size();
    for (char32_t c : codepoints) {
        if (c == '\n') {
            ++line;
            penX = lineStart(line);
            baseline += lineHeight;
            prev = 0;
            continue;
        }
        const Glyph& g = atlas.Find(c);
        penX += atlas.Kerning(prev, c) * scale;
        prev = c;
        if (g.size.x > 0) {
            Vec2 p0{penX + g.offset.x * scale, baseline + g.offset.y * scale};
            Vec2 p1 = p0 + g.size * scale;
            auto vert = [&](Vec2 p, Vec2 uv) {
                // Kind 2 sends the pixel to the text branch of kUiFragment, which reads the two
                // edges from the shape's first values and ignores the local position, half size
                // and fill.
                return UiVertex{Apply(t.transform, p * toUnit), Vec2(0), Vec2(1), uv, V(t.color),
                                V(t.outlineColor), Vec4(edge, outlineEdge, 2, 0), Vec4(0)};
            };
            UiVertex a = vert(p0, {g.uv.x, g.uv.y}), b = vert({p1.x, p0.y}, {g.uv.z, g.uv.y}),
                     c2 = vert(p1, {g.uv.z, g.uv.w}), d = vert({p0.x, p1.y}, {g.uv.x, g.uv.w});
            ui.insert(ui.end(), {a, b, c2, a, c2, d});
        }
        penX += g.advance * scale;
    }
    // Text samples the atlas on its own unit, so it joins the run of the
    // shapes around it.
    if (ui.size() > before) {
        // An unclipped run of the full UI program can take text whatever its texture is. Otherwise
        // AddUiRun decides, and is handed the last run's texture so that equal clip rectangles can
        // still merge. A plain run cannot take text, because its shader does not know the distance
        // field.
        if (!uiRuns.empty() && uiRuns.back().clipped == t.clipped && !t.clipped && !uiRuns.back().plain)
            uiRuns.back().count += int(ui.size() - before);
        else
            AddUiRun(uiRuns.empty() ? nullptr : uiRuns.back().texture, t.clipped, t.clip, int(ui.size() - before));
    }
}

void GlBackend::Impl::DrawUi(const DrawList2D& list, int width, int height) {
    ui.clear();
    uiRuns.clear();
    for (const auto& item : list.items) {
        if (auto* q = std::get_if<DrawQuad>(&item))
            BuildUiQuad(*q);
        else if (auto* t = std::get_if<DrawText>(&item))
            BuildUiText(*t);
    }
    if (ui.empty()) return;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Vec2 screen{float(std::max(1, Screen::width())), float(std::max(1, Screen::height()))};
    // A uniform is set on the program in use, so both programs get the screen size before the
    // loop. uiProgram is bound last, which is what plain = false below records.
    glUseProgram(uiPlainProgram);
    glUniform2f(uiPlainScreen, screen.x, screen.y);
    glUseProgram(uiProgram);
    glUniform2f(uiScreen, screen.x, screen.y);
    bool plain = false;
    glBindVertexArray(slot->uiVao);
    Upload(slot->ui, GL_ARRAY_BUFFER, ui.data(), ui.size() * sizeof(UiVertex));
    // The atlas stays on unit 1 for the whole list while the runs change unit 0.
    BindTexture(1, &GlyphAtlas::Get().texture());
    // Clip rectangles are in Screen's units and the scissor is in target pixels: a target 2560
    // wide for a Screen of 1280 gives 2.
    float sx = float(width) / float(std::max(1, Screen::width()));
    float sy = float(height) / float(std::max(1, Screen::height()));
    for (const UiRun& r : uiRuns) {
        if (r.count <= 0) continue;
        if (r.plain != plain) glUseProgram((plain = r.plain) ? uiPlainProgram : uiProgram);
        BindTexture(0, r.texture);
        if (r.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // GL counts the scissor from the bottom: in a target 1080 high at scale 1, a clip at y
            // 100 and 200 high starts at 1080 - 300 = 780. Sizes are held at zero or above, as GL
            // rejects negative ones with an error and would keep the previous rectangle.
            glScissor(GLint(r.clip.x * sx), GLint(float(height) - (r.clip.y + r.clip.height) * sy),
                      GLsizei(std::max(0.0f, r.clip.width * sx)), GLsizei(std::max(0.0f, r.clip.height * sy)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, r.first, r.count);
        ++drawCalls;
    }
    // The scissor also limits glClear, so leaving it on could cut the next frame's clear down to
    // the last clip rectangle.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

}  // namespace engine
