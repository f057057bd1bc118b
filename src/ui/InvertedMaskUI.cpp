/*
 * Draws an image outside its mask by recording it once, unclipped, into a private list and
 * replaying the quads in up to four screen bands around the mask.
 */
#include "ui/InvertedMaskUI.h"

#include <array>
#include <variant>

#include "engine/core/Screen.h"

void InvertedMaskUI::Populate(engine::DrawList2D& list, const engine::GraphicContext& context,
                              const engine::Canvas& canvas) const {
    if (!context.clipped) {
        Image::Populate(list, context, canvas);
        return;
    }
    engine::GraphicContext open = context;
    open.clipped = false;
    engine::DrawList2D own;
    Image::Populate(own, open, canvas);

    const engine::ScreenRect m = ClipToDraw(context.clip);
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // The bands do not overlap, so a translucent image is not blended twice. On a 100 by 200
    // screen with a mask at (20, 50) sized 40 by 60, left is 20 wide, right starts at 60, top is
    // 50 high and bottom starts at 110.
    const std::array<engine::ScreenRect, 4> bands = {{
        {0, 0, m.x, h},                                        // left
        {m.x + m.width, 0, w - (m.x + m.width), h},            // right
        {m.x, 0, m.width, m.y},                                // top
        {m.x, m.y + m.height, m.width, h - (m.y + m.height)},  // bottom
    }};
    for (const engine::ScreenRect& band : bands) {
        // A mask that reaches a screen edge leaves no band on that side.
        if (band.width <= 0 || band.height <= 0) continue;
        for (const auto& item : own.items) {
            const auto* quad = std::get_if<engine::DrawQuad>(&item);
            // Draw items other than quads are not copied.
            if (!quad) continue;
            engine::DrawQuad q = *quad;
            q.clipped = true;
            q.clip = band;
            list.items.emplace_back(q);
        }
    }
}
