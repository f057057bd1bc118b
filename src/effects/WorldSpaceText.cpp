/*
 * Turns the label into one text draw appended to the render queue, copying its current values; an
 * empty or fully transparent label adds nothing.
 */
#include "effects/WorldSpaceText.h"

#include "engine/core/Transform.h"

void WorldSpaceText::Submit(engine::RenderQueue& queue, const engine::Camera&) {
    if (text.empty() || color.a <= 0) return;
    engine::WorldTextDraw draw;
    draw.model = transform().localToWorldMatrix();
    draw.text = text;
    draw.fontSize = fontSize;
    draw.color = color;
    draw.outlineWidth = outlineWidth;
    draw.outlineColor = outlineColor;
    queue.texts.push_back(std::move(draw));
}
