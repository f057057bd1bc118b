/*
 * Turns an image's settings into draw-list quads: up to nine for a textured slice with borders,
 * otherwise one that can carry rounding, an outline or a partial fill. Populate first drops what
 * would not show, then takes its texture from ResolvedTexture, which falls back on a resolver
 * shared by all images. HitTest is independent of the drawing and looks only at the rectangle or
 * the circle.
 */
#include "engine/ui/Image.h"

#include <algorithm>

namespace engine {
namespace {
Image::SpriteResolver& Resolver() {
    static Image::SpriteResolver r;
    return r;
}

FillMethod ToDraw(Image::FillMethod m) {
    switch (m) {
        case Image::FillMethod::Horizontal: return FillMethod::Horizontal;
        case Image::FillMethod::Vertical: return FillMethod::Vertical;
        case Image::FillMethod::Radial360: return FillMethod::Radial360;
    }
    return FillMethod::None;
}
}  // namespace

// The field is public and can be set without this clamp, so Populate clamps again.
void Image::SetFillAmount(float amount) { fillAmount = math::Clamp01(amount); }

void Image::SetSpriteResolver(SpriteResolver resolver) { Resolver() = std::move(resolver); }

const Texture* Image::ResolvedTexture() const {
    if (texture) return texture;
    // Calling an empty std::function throws, so without a resolver the image is drawn untextured.
    if (!sprite.empty() && Resolver()) return Resolver()(sprite);
    return nullptr;
}

void Image::Populate(DrawList2D& list, const GraphicContext& context, const Canvas&) const {
    const Rect& r = context.layout.rect;
    // Also keeps the divisions for pixelsPerUnit below from dividing by zero.
    if (r.width <= 0 || r.height <= 0) return;
    Color fillColor = color;
    fillColor.a *= context.alpha;
    Color lineColor = outlineColor;
    lineColor.a *= context.alpha;
    bool showOutline = outlineWidth > 0 && lineColor.a > 0;
    if (fillColor.a <= 0 && !showOutline) return;
    float amount = math::Clamp01(fillAmount);
    if (type == Type::Filled && amount <= 0) return;

    const Texture* tex = ResolvedTexture();
    glm::mat3 whole = UnitToDraw(context.layout, r);
    Vec2 pixels = DrawSize(whole);
    // The smaller of the two axis scales: 100 by 50 units shown at 200 by 150 pixels gives min(2,
    // 3) = 2.
    float pixelsPerUnit = std::min(pixels.x / r.width, pixels.y / r.height);

    auto quad = [&](const glm::mat3& transform, Vec4 uv) {
        DrawQuad q;
        q.transform = transform;
        q.size = DrawSize(transform);
        q.color = fillColor;
        q.texture = tex;
        q.uv = uv;
        q.clipped = context.clipped;
        if (context.clipped) q.clip = ClipToDraw(context.clip);
        return q;
    };

    Vec4 border = glm::max(Vec4(sliceBorderMin, sliceBorderMax), Vec4(0));  // left, bottom, right, top
    Vec4 sliceUv(sliceUvMin, sliceUvMax);
    bool sliced = type == Type::Sliced && tex && (border.x + border.y + border.z + border.w) > 0;
    if (sliced) {
        // Borders that do not fit shrink together, as a small button keeps its corners' shape.
        float sx = border.x + border.z > r.width ? r.width / (border.x + border.z) : 1;
        // Borders of 30 and 30 in a height of 40 scale by 2/3 to 20 each, which leaves no middle
        // row.
        float sy = border.y + border.w > r.height ? r.height / (border.y + border.w) : 1;
        float xs[4] = {r.x, r.x + border.x * sx, r.x + r.width - border.z * sx, r.x + r.width};
        float ys[4] = {r.y, r.y + border.y * sy, r.y + r.height - border.w * sy, r.y + r.height};
        float us[4] = {0, sliceUv.x, 1 - sliceUv.z, 1};
        // Index 0 is the bottom edge, so v starts at 1; a top fraction of 0.25 makes the top row
        // span v 0 to 0.25.
        float vs[4] = {1, 1 - sliceUv.y, sliceUv.w, 0};  // texture v runs down from the top
        for (int row = 2; row >= 0; --row) {
            for (int col = 0; col < 3; ++col) {
                auto c = static_cast<std::size_t>(col);
                auto w = static_cast<std::size_t>(row);
                Rect cell{xs[c], ys[w], xs[c + 1] - xs[c], ys[w + 1] - ys[w]};
                // A zero border or a squeezed-out middle leaves cells without area.
                if (cell.width <= 0 || cell.height <= 0) continue;
                list.items.emplace_back(quad(UnitToDraw(context.layout, cell), {us[c], vs[w + 1], us[c + 1], vs[w]}));
            }
        }
        return;
    }

    DrawQuad q = quad(whole, {0, 0, 1, 1});
    q.cornerRadius = circle ? 0 : std::max(0.0f, cornerRadius) * pixelsPerUnit;
    q.circle = circle;
    if (showOutline) {
        q.outlineWidth = outlineWidth * pixelsPerUnit;
        q.outlineColor = lineColor;
    }
    if (type == Type::Filled) {
        q.fill = ToDraw(fillMethod);
        q.fillAmount = amount;
        q.fillOrigin = fillOrigin;
        q.fillClockwise = fillClockwise;
    }
    list.items.emplace_back(q);
}

bool Image::HitTest(Vec2 local, const Rect& rect) const {
    if (!circle) return rect.Contains(local);
    Vec2 half = rect.size() * 0.5f;
    if (half.x <= 0 || half.y <= 0) return false;
    // Dividing by the half size turns the inscribed ellipse into a unit circle: in a 100 by 50
    // rectangle, an offset of (40, 20) becomes (0.8, 0.8), whose squared length 1.28 misses.
    Vec2 d = (local - rect.center()) / half;
    return glm::dot(d, d) <= 1.0f;
}

}  // namespace engine
