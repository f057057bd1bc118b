// InvertedMaskUI: an interface image drawn only outside the area of the mask
// above it, the reverse of a masked image (a dark overlay with a hole where
// the tutorial points, for instance).
//
// The canvas masks by rectangles (RectMask2D), so the reverse is the image
// drawn once per band of the screen around the mask's rectangle, each band a
// scissor: no per-request copy of anything is made, and the image keeps the
// draw data of a plain Image. Outside any mask it draws as a plain image.
// Raycasts still follow the mask's rule (inside only).
#pragma once

#include "engine/ui/Image.h"

class InvertedMaskUI : public engine::Image {
    ENGINE_COMPONENT(InvertedMaskUI)

public:
    template <class V>
    void Reflect(V& v) {
        Image::Reflect(v);
    }

    void Populate(engine::DrawList2D& list, const engine::GraphicContext& context,
                  const engine::Canvas& canvas) const override;
};
