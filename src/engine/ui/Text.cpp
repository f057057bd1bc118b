/*
 * Turns a label into one draw item. Populate leaves early when nothing would show, derives the
 * scale from the drawn rectangle and passes both to ResolvedFontSize, which keeps its last best
 * fit in a mutable cache so that const drawing can reuse it.
 */
#include "engine/ui/Text.h"

#include <algorithm>

namespace engine {
namespace {
// Relies on the enum running row by row: LowerCenter is 7, so 7 % 3 = 1 gives centre and 7 / 3 = 2
// gives bottom. Reordering TextAnchor breaks both functions.
TextAlign HorizontalOf(TextAnchor a) {
    switch (static_cast<int>(a) % 3) {
        case 0: return TextAlign::Left;
        case 1: return TextAlign::Center;
        default: return TextAlign::Right;
    }
}
TextVAlign VerticalOf(TextAnchor a) {
    switch (static_cast<int>(a) / 3) {
        case 0: return TextVAlign::Top;
        case 1: return TextVAlign::Middle;
        default: return TextVAlign::Bottom;
    }
}
}  // namespace

int Text::ResolvedFontSize(const Canvas& canvas, Vec2 rectPixels, float pixelsPerUnit) const {
    if (!bestFit) return fontSize;
    if (fit_.text == text && fit_.rect == rectPixels && fit_.pixelsPerUnit == pixelsPerUnit &&
        fit_.minSize == minSize && fit_.maxSize == maxSize)
        return fit_.size;
    // Swapped limits are put in order, and sizes below 1 are not tried.
    int lo = std::max(1, std::min(minSize, maxSize));
    int hi = std::max(lo, std::max(minSize, maxSize));
    auto fits = [&](int size) {
        TextMetrics m = canvas.MeasureText(text, static_cast<float>(size) * pixelsPerUnit);
        // Half a pixel of slack: measured sizes are rounded to whole pixels.
        return m.size.x <= rectPixels.x + 0.5f && m.size.y <= rectPixels.y + 0.5f;
    };
    int best = lo;
    if (fits(lo)) {
        int a = lo, b = hi;  // fits(a) holds; find the largest size that fits
        while (a < b) {
            // Rounds up so the range always shrinks: with a = 10 and b = 11, rounding down would
            // retry 10 forever.
            int mid = a + (b - a + 1) / 2;
            if (fits(mid)) a = mid;
            else b = mid - 1;
        }
        best = a;
    }
    fit_ = {text, rectPixels, pixelsPerUnit, minSize, maxSize, best};
    return best;
}

void Text::Populate(DrawList2D& list, const GraphicContext& context, const Canvas& canvas) const {
    const Rect& r = context.layout.rect;
    if (text.empty() || r.width <= 0 || r.height <= 0) return;
    Color fill = color;
    fill.a *= context.alpha;
    Color line = outlineColor;
    line.a *= context.alpha;
    bool showOutline = outlineWidth > 0 && line.a > 0;
    if (fill.a <= 0 && !showOutline) return;

    DrawText t;
    t.transform = UnitToDraw(context.layout, r);
    t.size = DrawSize(t.transform);
    // A rectangle 50 units high drawn 100 pixels high gives 2, so font size 32 is drawn at 64.
    float pixelsPerUnit = t.size.y / r.height;
    t.text = text;
    t.fontSize = static_cast<float>(ResolvedFontSize(canvas, t.size, pixelsPerUnit)) * pixelsPerUnit;
    t.color = fill;
    if (showOutline) {
        t.outlineWidth = outlineWidth * pixelsPerUnit;
        t.outlineColor = line;
    }
    t.align = HorizontalOf(alignment);
    t.valign = VerticalOf(alignment);
    t.clipped = context.clipped;
    if (context.clipped) t.clip = ClipToDraw(context.clip);
    list.items.emplace_back(std::move(t));
}

}  // namespace engine
